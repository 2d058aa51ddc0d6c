// The frame generator's shader program. Every pass is a full-screen triangle into one target, or a
// compute dispatch into SaidaDoFluxo; all read the one constant block below.

cbuffer Parametros : register(b0) {
  float2 texelDestino;
  float2 texelOrigem;
  int2 tamanhoOrigem;
  int2 tamanhoAux;
  float t;
  float lambda;
  float limiarErro;
  float faixaErro;
  float hdr;
  float rotacao;
  float2 ajusteFluxo;
  float4 extra;
};

Texture2D<float4> T0 : register(t0);
Texture2D<float4> T1 : register(t1);
Texture2D<float4> T2 : register(t2);
Texture2D<float4> T3 : register(t3);
Texture2D<float4> T4 : register(t4);
SamplerState Linear : register(s0);
RWTexture2D<float4> SaidaDoFluxo : register(u0);

static const float3 PESOS_LUMA = float3(0.299, 0.587, 0.114);
static const float RCAS_LIMITE = 0.25 - 1.0 / 16.0;

// Thresholds everywhere are set on encoded colour; only presented images go back to linear light.
float3 Sair(float3 c) {
  if (hdr > 0.5) return pow(max(c, 0.0), 2.2);
  return c;
}

int2 Prender(int2 p) { return clamp(p, int2(0, 0), tamanhoOrigem - 1); }
float Ler0(int2 p) { return T0.Load(int3(Prender(p), 0)).r; }
float Ler1(int2 p) { return T1.Load(int3(Prender(p), 0)).r; }

float4 VS(uint id : SV_VertexID) : SV_Position {
  float2 uv = float2((id << 1) & 2, id & 2);
  return float4(2.0 * uv.x - 1.0, 1.0 - 2.0 * uv.y, 0.0, 1.0);
}

float LumaDe(float4 c) { return tamanhoAux.x == 1 ? c.r : dot(c.rgb, PESOS_LUMA); }

float4 Luma(float4 pos : SV_Position) : SV_Target {
  float2 p = floor(pos.xy);
  float2 centro = (4.0 * p + 2.0) * texelOrigem;
  float soma = 0;
  [unroll] for (int i = 0; i < 4; ++i) {
    float2 d = float2((i & 1) ? 1.0 : -1.0, (i & 2) ? 1.0 : -1.0) * texelOrigem;
    soma += LumaDe(T0.SampleLevel(Linear, centro + d, 0));
  }
  return float4(soma * 0.25, 0, 0, 1);
}

float4 LumaMeia(float4 pos : SV_Position) : SV_Target {
  float2 p = floor(pos.xy);
  return float4(LumaDe(T0.SampleLevel(Linear, (2.0 * p + 1.0) * texelOrigem, 0)), 0, 0, 1);
}

float4 Diferenca(float4 pos : SV_Position) : SV_Target {
  int3 q = int3(pos.xy, 0);
  return float4(abs(T0.Load(q).r - T1.Load(q).r), 0, 0, 1);
}

float4 Camera(float4 pos : SV_Position) : SV_Target {
  int2 u = int2(pos.xy) - 12;
  int2 lo = tamanhoOrigem / 16;
  int2 hi = tamanhoOrigem - lo;
  float soma = 0;
  float n = 0;
  [loop] for (int y = lo.y; y < hi.y; y += 2) {
    [loop] for (int x = lo.x; x < hi.x; x += 2) {
      int2 p = int2(x, y);
      if (abs(Ler0(p) - Ler1(p)) < 0.03) continue;
      soma += abs(Ler0(p - u) - Ler1(p + u));
      n += 1;
    }
  }
  return float4(n > 0 ? soma / n : 0, 0, 0, 1);
}

float4 CameraMin(float4 pos : SV_Position) : SV_Target {
  float parado = T0.Load(int3(12, 12, 0)).r;
  float melhor = 1e30;
  int2 u = int2(0, 0);
  [loop] for (int y = 0; y < 25; ++y) {
    [loop] for (int x = 0; x < 25; ++x) {
      float e = T0.Load(int3(x, y, 0)).r;
      if (e < melhor) {
        melhor = e;
        u = int2(x, y) - 12;
      }
    }
  }
  if (parado <= melhor * 1.02) u = int2(0, 0);
  return float4(float2(u) * 32.0, melhor, 1);
}

float4 Entrada(float4 pos : SV_Position) : SV_Target {
  int2 p = int2(pos.xy);
  int2 s = tamanhoOrigem;
  int2 q = p;
  if (rotacao > 0.5 && rotacao < 1.5) q = int2(p.y, s.x - 1 - p.x);
  else if (rotacao > 1.5 && rotacao < 2.5) q = int2(s.x - 1 - p.x, s.y - 1 - p.y);
  else if (rotacao > 2.5) q = int2(s.y - 1 - p.y, p.x);
  float3 c = T0.Load(int3(q, 0)).rgb;
  if (hdr > 0.5) c = pow(max(c, 0.0), 1.0 / 2.2);
  return float4(c, 1);
}

float4 Mascara(float4 pos : SV_Position) : SV_Target {
  float2 uv = (floor(pos.xy) + 0.5) * 2.0 * texelDestino;
  float3 d = abs(T0.SampleLevel(Linear, uv, 0).rgb - T1.SampleLevel(Linear, uv, 0).rgb);
  float parado = dot(d, PESOS_LUMA) < 0.008 ? 1.0 : 0.0;
  float antigo = T2.Load(int3(pos.xy, 0)).r;
  return float4(antigo + 0.08 * (parado - antigo), 0, 0, 1);
}

float4 Copia(float4 pos : SV_Position) : SV_Target {
  // At the image's own size every sample falls on a texel centre, where a load gives the same for less.
  float3 c;
  if (all(int2(round(1.0 / texelDestino)) == tamanhoOrigem)) c = T1.Load(int3(pos.xy, 0)).rgb;
  else c = T1.SampleLevel(Linear, pos.xy * texelDestino, 0).rgb;
  return float4(Sair(lambda < 0 ? 1.0 - c : c), 1);
}

float4 Gradiente(float4 pos : SV_Position) : SV_Target {
  int2 p = int2(pos.xy);
  float c = Ler0(p);
  float dx = 0.5 * (Ler0(p + int2(1, 0)) - Ler0(p - int2(1, 0)));
  float dy = 0.5 * (Ler0(p + int2(0, 1)) - Ler0(p - int2(0, 1)));
  return float4(c, dx, dy, 1);
}

float Tolerancia(float2 v) { return 3.0 + 0.15 * length(v); }

float4 Consistencia(float4 pos : SV_Position) : SV_Target {
  float2 uv = (floor(pos.xy) + 0.5) / float2(tamanhoOrigem);
  float2 f = T0.SampleLevel(Linear, uv, 0).xy;
  float2 bq = T1.SampleLevel(Linear, uv + f * texelDestino, 0).xy;
  float2 b = T1.SampleLevel(Linear, uv, 0).xy;
  float2 fq = T0.SampleLevel(Linear, uv - b * texelDestino, 0).xy;
  float erroA = length(f - bq) / Tolerancia(f);
  float erroB = length(b - fq) / Tolerancia(b);
  return float4(saturate(2.0 - erroA), saturate(2.0 - erroB), 0, 1);
}

float3 LerRcas(int2 p) { return T0.Load(int3(Prender(p), 0)).rgb; }

float4 Rcas(float4 pos : SV_Position) : SV_Target {
  int2 p = int2(floor(pos.xy) - extra.xy);
  float3 b = LerRcas(p + int2(0, -1));
  float3 d = LerRcas(p + int2(-1, 0));
  float3 c = LerRcas(p);
  float3 f = LerRcas(p + int2(1, 0));
  float3 h = LerRcas(p + int2(0, 1));
  float3 mn4 = min(min(b, d), min(f, h));
  float3 mx4 = max(max(b, d), max(f, h));
  float3 hitMin = min(mn4, c) / max(4.0 * mx4, 1.0 / 32768.0);
  float3 hitMax = (1.0 - max(mx4, c)) / min(4.0 * mn4 - 4.0, -1.0 / 32768.0);
  float3 lobos = max(-hitMin, hitMax);
  float lobo = max(-RCAS_LIMITE, min(max(lobos.r, max(lobos.g, lobos.b)), 0.0)) * lambda;
  float3 cor = (lobo * (b + d + f + h) + c) / (4.0 * lobo + 1.0);
  return float4(Sair(cor), 1);
}

float4 Cursor(float4 pos : SV_Position) : SV_Target {
  float2 uv = (pos.xy - extra.xy) / extra.zw;
  float4 c = T0.SampleLevel(Linear, uv, 0);
  return float4(Sair(c.rgb), c.a);
}

// ---- Composition shared by the in-between passes ----

static const float2 CRUZ[5] = {float2(0, 0), float2(1, 0), float2(-1, 0), float2(0, 1), float2(0, -1)};
static const float2 TAPS[5] = {float2(0, 0), float2(2, 0), float2(-2, 0), float2(0, 2), float2(0, -2)};
static const float CORTE_TOTAL = 0.25;
static const float CORTE_FAIXA = 0.15;

float3 LerA(float2 uv) { return T0.SampleLevel(Linear, uv, 0).rgb; }
float3 LerB(float2 uv) { return T1.SampleLevel(Linear, uv, 0).rgb; }

// Catmull-Rom in nine linear taps: a linear sample between two pixels is the blend of the two real
// frames again, so a slow pan would gain nothing over blending them.
struct Cubica {
  float2 p0, p12, p3, w0, w12, w3;
};
Cubica PesosCubicos(float2 uv, float2 tamanho) {
  float2 p = uv * tamanho;
  float2 c = floor(p - 0.5) + 0.5;
  float2 f = p - c;
  float2 w0 = f * (-0.5 + f * (1.0 - 0.5 * f));
  float2 w1 = 1.0 + f * f * (-2.5 + 1.5 * f);
  float2 w2 = f * (0.5 + f * (2.0 - 1.5 * f));
  Cubica k;
  k.w0 = w0;
  k.w12 = w1 + w2;
  k.w3 = f * f * (-0.5 + 0.5 * f);
  k.p0 = (c - 1.0) / tamanho;
  k.p12 = (c + w2 / k.w12) / tamanho;
  k.p3 = (c + 2.0) / tamanho;
  return k;
}
// The four corner taps weigh under a percent together and are left out, the rest renormalised.
#define SOMA_CUBICA(LER, k)                                                                              \
  ((LER(float2(k.p12.x, k.p0.y)) * k.w12.x * k.w0.y + LER(float2(k.p0.x, k.p12.y)) * k.w0.x * k.w12.y +  \
    LER(float2(k.p12.x, k.p12.y)) * k.w12.x * k.w12.y + LER(float2(k.p3.x, k.p12.y)) * k.w3.x * k.w12.y + \
    LER(float2(k.p12.x, k.p3.y)) * k.w12.x * k.w3.y) /                                                   \
   (k.w12.x * k.w0.y + k.w0.x * k.w12.y + k.w12.x * k.w12.y + k.w3.x * k.w12.y + k.w12.x * k.w3.y))
float3 CubicaA(float2 uv) {
  float2 tamanho;
  T0.GetDimensions(tamanho.x, tamanho.y);
  Cubica k = PesosCubicos(uv, tamanho);
  return saturate(SOMA_CUBICA(LerA, k));
}
float3 CubicaB(float2 uv) {
  float2 tamanho;
  T1.GetDimensions(tamanho.x, tamanho.y);
  Cubica k = PesosCubicos(uv, tamanho);
  return saturate(SOMA_CUBICA(LerB, k));
}
float Diferente(float3 a, float3 b) { return dot(abs(a - b), PESOS_LUMA); }
float2 Antes(float2 uv, float2 v) { return uv - v * texelDestino * t; }
float2 Depois(float2 uv, float2 v) { return uv + v * texelDestino * (1.0 - t); }

// Interface pixels keep the real frame and still ones blend the two, which is the newest frame where
// nothing changed and closer to the true instant where one level of noise did; true when `cor` (encoded)
// was set.
bool Fixos(int2 p, float3 A0, float3 B0, out float3 cor) {
  cor = float3(0, 0, 0);
  if (T3.Load(int3(p / 2, 0)).r > 0.5) {
    cor = t < 0.5 ? A0 : B0;
    return true;
  }
  if (dot(abs(A0 - B0), float3(0.3333, 0.3333, 0.3333)) < 0.004) {
    cor = lerp(A0, B0, t);
    return true;
  }
  return false;
}

// As the match's error `z` grows the pixel leans to the nearer frame's match, and past that band to the
// nearer real frame itself.
float4 Recuar(float3 a, float3 b, float3 A0, float3 B0, float z) {
  float recuo = saturate((z - limiarErro) / faixaErro);
  float3 cor = lerp(lerp(a, b, t), t < 0.5 ? a : b, recuo);
  float perdido = saturate((z - (limiarErro + faixaErro)) / faixaErro);
  return float4(Sair(lerp(cor, t < 0.5 ? A0 : B0, perdido)), 1);
}

float4 Escolha(float4 pos : SV_Position) : SV_Target {
  float2 P = (floor(pos.xy) + 0.5) * 2.0;
  float2 uv = P * texelDestino;
  int2 celula = int2(P) / 8;
  float melhor = 1e30;
  float2 escolhido = float2(0, 0);
  [unroll] for (int k = 0; k < 6; ++k) {
    float2 v = k < 5 ? T2.Load(int3(clamp(celula + int2(CRUZ[k]), int2(0, 0), tamanhoAux - 1), 0)).xy : float2(0, 0);
    float e = 0;
    [unroll] for (int n = 0; n < 5; ++n) {
      float2 o = TAPS[n] * texelDestino;
      e += Diferente(LerA(Antes(uv + o, v)), LerB(Depois(uv + o, v)));
    }
    e *= 0.2;
    if (k == 0) e -= 0.004;
    if (e < melhor) {
      melhor = e;
      escolhido = v;
    }
  }
  return float4(escolhido, max(melhor, 0.0), 1);
}

float4 Final(float4 pos : SV_Position) : SV_Target {
  int2 p = int2(pos.xy);
  float2 uv = (float2(p) + 0.5) * texelDestino;
  float3 A0 = LerA(uv), B0 = LerB(uv);
  int2 m = p / 2;
  if (ajusteFluxo.x < -0.5) {
    float2 v = T2.Load(int3(m, 0)).xy;
    return float4(saturate(0.5 + v.x / 64.0), saturate(0.5 + v.y / 64.0), 0.5, 1);
  }
  float3 fixo;
  if (Fixos(p, A0, B0, fixo)) return float4(Sair(fixo), 1);
  int2 grade = int2(ceil(0.5 / texelDestino));
  float4 escolha = T2.Load(int3(m, 0));
  float3 a = LerA(Antes(uv, escolha.xy)), b = LerB(Depois(uv, escolha.xy));
  float melhor = Diferente(a, b) - 0.01;
  [unroll] for (int k = 1; k < 5; ++k) {
    float4 outra = T2.Load(int3(clamp(m + int2(CRUZ[k]), int2(0, 0), grade - 1), 0));
    float3 oa = LerA(Antes(uv, outra.xy)), ob = LerB(Depois(uv, outra.xy));
    float e = Diferente(oa, ob);
    if (e < melhor) {
      melhor = e;
      escolha = outra;
      a = oa;
      b = ob;
    }
  }
  return Recuar(a, b, A0, B0, escolha.z);
}

float4 FinalSuave(float4 pos : SV_Position) : SV_Target {
  int2 p = int2(pos.xy);
  float2 uv = (float2(p) + 0.5) * texelDestino;
  float3 A0 = LerA(uv), B0 = LerB(uv);
  float3 fixo;
  if (Fixos(p, A0, B0, fixo)) return float4(Sair(fixo), 1);
  float2 v = T2.SampleLevel(Linear, uv, 0).xy;
  float3 a = LerA(Antes(uv, v)), b = LerB(Depois(uv, v));
  float w = saturate((Diferente(a, b) - limiarErro) / faixaErro);
  return float4(Sair(lerp(lerp(a, b, t), t < 0.5 ? a : b, w)), 1);
}

// ---- Dense inverse search ----

groupshared float4 somas[64];
groupshared float4 parciais[16];
groupshared float4 parciais2[16];
groupshared float4 totais[4];
// The widest search, 17 × 17 candidates: a column sum each, then their totals.
groupshared float colunas[289 * 8];
groupshared float candidatos[289];
static uint metade = 0;

// A patch per group of eight threads, a column of it per thread: a CPU device runs the eight as one
// vector and each shared access as a scalar per lane, so a group total is the column's own loop, one
// write per thread and one thread adding the eight, with two barriers. Sums use the two halves of the
// arrays in turn, so a half is written again only after the next sum's first barrier, when its readers
// are done. Callers put as many terms as they can into one call.
void Somar2(uint x, float4 a, float4 b, out float4 ta, out float4 tb) {
  uint base = metade * 8;
  uint total = metade * 2;
  metade = 1 - metade;
  parciais[base + x] = a;
  parciais2[base + x] = b;
  GroupMemoryBarrierWithGroupSync();
  if (x == 0) {
    float4 sa = float4(0, 0, 0, 0), sb = float4(0, 0, 0, 0);
    [unroll] for (uint m = 0; m < 8; ++m) {
      sa += parciais[base + m];
      sb += parciais2[base + m];
    }
    totais[total] = sa;
    totais[total + 1] = sb;
  }
  GroupMemoryBarrierWithGroupSync();
  ta = totais[total];
  tb = totais[total + 1];
}

float4 Somar(uint x, float4 a) {
  float4 ta, tb;
  Somar2(x, a, float4(0, 0, 0, 0), ta, tb);
  return ta;
}

float2 PesosDaDirecao() {
  if (rotacao > 1.5) return float2(2, 0);
  if (rotacao > 0.5) return float2(0, 2);
  return float2(1, 1);
}

float4 AmostraA(float2 q) { return T0.SampleLevel(Linear, q * texelOrigem, 0); }
float4 AmostraB(float2 q) { return T1.SampleLevel(Linear, q * texelOrigem, 0); }

// A term of the patch error of a half-displacement u at pixel q.
float TermoDoPedaco(float2 q, float2 u, float2 k) {
  float d = AmostraB(q + k.y * u).r - AmostraA(q - k.x * u).r;
  return d * d;
}

// The same for a whole-texel u: q ± u then falls on texel centres, where a load gives what the
// filter would (clamped as the sampler's edge is) for a fraction of its cost.
float TermoInteiro(int2 p, int2 u, int2 k) {
  float d = Ler1(p + k.y * u) - Ler0(p - k.x * u);
  return d * d;
}

// The centre of row y of column x of patch g, and its texel.
int2 TexelDoPedaco(int2 g, uint x, int y) { return 4 * g + int2(x, y); }
float2 NoPedaco(int2 g, uint x, int y) { return float2(TexelDoPedaco(g, x, y)) + 0.5; }

[numthreads(8, 1, 1)]
void DisPedaco(uint3 grupo : SV_GroupID, uint3 local : SV_GroupThreadID) {
  int2 contagem = int2((max(tamanhoOrigem - 8, 0) + 3) / 4 + 1);
  int2 g = int2(grupo.xy);
  if (any(g >= contagem)) return;
  uint x = local.x;
  float2 c = float2(4 * g) + 4.0;
  float2 k = PesosDaDirecao();
  int2 ki = int2(k);
  float s2 = 2.0 * lambda;
  float folga = ajusteFluxo.y;

  // Candidates do not depend on one another's errors, so one sum scores several; they are still
  // taken in their order.
  float2 u = T2.SampleLevel(Linear, c * texelOrigem, 0).xy / s2;
  // The camera's vector is whole texels at every level (CameraMin's steps times a power of two).
  float2 uc = T3.Load(int3(0, 0, 0)).xy / s2;
  float4 coluna = float4(0, 0, 0, 0);
  [unroll] for (int y = 0; y < 8; ++y) {
    int2 p = TexelDoPedaco(g, x, y);
    coluna += float4(TermoDoPedaco(NoPedaco(g, x, y), u, k), TermoInteiro(p, int2(0, 0), ki), TermoInteiro(p, int2(uc), ki), 0);
  }
  float4 iniciais = Somar(x, coluna);
  float melhor = iniciais.x;
  float e0 = iniciais.y;
  // The slack is absolute: on a patch whose whole stationary error is below it, a slow pan would never
  // beat standing still, so it never takes more than half of that error.
  float parado = e0 * 0.85 - min(folga, 0.5 * e0);
  if (parado < melhor) {
    melhor = parado;
    u = float2(0, 0);
  }
  if (iniciais.z < melhor) {
    melhor = iniciais.z;
    u = uc;
  }
  if (extra.x > 0.5) {
    float2 v[4];
    [unroll] for (int n = 0; n < 4; ++n) v[n] = T2.SampleLevel(Linear, (c + CRUZ[n + 1] * 8.0) * texelOrigem, 0).xy / s2;
    float4 termos = float4(0, 0, 0, 0);
    [unroll] for (int y = 0; y < 8; ++y) {
      float2 q = NoPedaco(g, x, y);
      termos += float4(TermoDoPedaco(q, v[0], k), TermoDoPedaco(q, v[1], k), TermoDoPedaco(q, v[2], k),
                       TermoDoPedaco(q, v[3], k));
    }
    float4 erros = Somar(x, termos);
    [unroll] for (int m = 0; m < 4; ++m) {
      if (erros[m] < melhor) {
        melhor = erros[m];
        u = v[m];
      }
    }
  }
  // The settings' reader keeps the radius within 8, as much as the arrays hold.
  int raio = min(int(limiarErro), 8);
  if (raio > 0) {
    // Each candidate's column sums go to shared memory at once and the totals are added column by
    // column, in the same order as every other group sum.
    float2 base = round(u);
    int lado = 2 * raio + 1;
    int total = lado * lado;
    // From one dy to the next a column's taps move by whole rows, ki.x up in A and ki.y down in B, so a
    // step loads the two rows a side that may come in and slides the rest.
    [loop] for (int dx = -raio; dx <= raio; ++dx) {
      int2 v = int2(base) + int2(dx, -raio);
      int2 pa = TexelDoPedaco(g, x, 0) - ki.x * v, pb = TexelDoPedaco(g, x, 0) + ki.y * v;
      float a[8], b[8];
      [unroll] for (int y = 0; y < 8; ++y) {
        a[y] = Ler0(pa + int2(0, y));
        b[y] = Ler1(pb + int2(0, y));
      }
      [loop] for (int dy = -raio; dy <= raio; ++dy) {
        float s = 0;
        [unroll] for (int y = 0; y < 8; ++y) {
          float d = b[y] - a[y];
          s += d * d;
        }
        colunas[((dy + raio) * lado + dx + raio) * 8 + x] = s;
        pa.y -= ki.x;
        pb.y += ki.y;
        float a0 = Ler0(pa), a1 = Ler0(pa + int2(0, 1));
        float b6 = Ler1(pb + int2(0, 6)), b7 = Ler1(pb + int2(0, 7));
        [unroll] for (int ya = 7; ya >= 0; --ya) {
          float um = ya >= 1 ? a[max(ya - 1, 0)] : a0;
          float dois = ya >= 2 ? a[max(ya - 2, 0)] : (ya == 1 ? a1 : a0);
          a[ya] = ki.x == 0 ? a[ya] : (ki.x == 1 ? um : dois);
        }
        [unroll] for (int yb = 0; yb < 8; ++yb) {
          float um = yb <= 6 ? b[min(yb + 1, 7)] : b7;
          float dois = yb <= 5 ? b[min(yb + 2, 7)] : (yb == 6 ? b6 : b7);
          b[yb] = ki.y == 0 ? b[yb] : (ki.y == 1 ? um : dois);
        }
      }
    }
    GroupMemoryBarrierWithGroupSync();
    [loop] for (int m = int(x); m < total; m += 8) {
      float s = 0;
      [unroll] for (int j = 0; j < 8; ++j) s += colunas[m * 8 + j];
      candidatos[m] = s;
    }
    GroupMemoryBarrierWithGroupSync();
    [loop] for (int n = 0; n < total; ++n) {
      int dx = n % lado - raio, dy = n / lado - raio;
      float e = candidatos[n] * (1.0 + 0.01 * (abs(dx) + abs(dy)));
      if (e < melhor) {
        melhor = e;
        u = base + float2(dx, dy);
      }
    }
  }
  float2 u0 = u;
  int iteracoes = int(faixaErro);
  // The first refinement step samples at u0, so its sum of squared residuals is the start error.
  float inicio = e0;
  if (iteracoes <= 0) {
    float soma = 0;
    [unroll] for (int y = 0; y < 8; ++y) soma += TermoDoPedaco(NoPedaco(g, x, y), u0, k);
    float e = Somar(x, float4(soma, 0, 0, 0)).x;
    if (any(u0 != float2(0, 0))) inicio = e;
  }
  [loop] for (int it = 0; it < iteracoes; ++it) {
    float4 sa = float4(0, 0, 0, 0), sb = float4(0, 0, 0, 0);
    [unroll] for (int y = 0; y < 8; ++y) {
      float2 q = NoPedaco(g, x, y);
      float4 a = AmostraA(q - k.x * u);
      float4 b = AmostraB(q + k.y * u);
      float r = b.r - a.r;
      float2 j = k.y * b.gb + k.x * a.gb;
      sa += float4(j.x * j.x, j.x * j.y, j.y * j.y, j.x * r);
      sb += float4(j.y * r, r * r, 0, 0);
    }
    float4 s, s_;
    Somar2(x, sa, sb, s, s_);
    if (it == 0 && any(u0 != float2(0, 0))) inicio = s_.y;
    float2 gr = float2(s.w, s_.x);
    float h11 = s.x + ajusteFluxo.x, h12 = s.y, h22 = s.z;
    float det = h11 * h22 - h12 * h12;
    if (det < 1e-10) break;
    float2 du = -float2(h22 * gr.x - h12 * gr.y, h11 * gr.y - h12 * gr.x) / det;
    du = clamp(du, -1.0, 1.0);
    u += du;
    if (dot(du, du) < 0.0001) break;
  }
  float soma = 0;
  [unroll] for (int y = 0; y < 8; ++y) soma += TermoDoPedaco(NoPedaco(g, x, y), u, k);
  float fim = Somar(x, float4(soma, 0, 0, 0)).x;
  if (fim > inicio) {
    u = u0;
    fim = inicio;
  }
  if (parado <= fim) u = float2(0, 0);
  if (x == 0) SaidaDoFluxo[g] = float4(u * s2, 0, 1);
}

float4 DisDenso(float4 pos : SV_Position) : SV_Target {
  int2 p = int2(pos.xy);
  float2 q = float2(p) + 0.5;
  int2 n = tamanhoAux;
  int2 de = max(p - 4, 0) / 4;
  int2 ate = min(p / 4, n - 1);
  float2 k = PesosDaDirecao();
  float s2 = 2.0 * lambda;
  float2 soma = float2(0, 0);
  float pesos = 0;
  // At most two patches a side cover a pixel: a fixed two by two with the absent ones left out costs a
  // CPU device less than loops whose bounds differ from pixel to pixel.
  [unroll] for (int j = 0; j < 2; ++j) {
    [unroll] for (int i = 0; i < 2; ++i) {
      int2 c = de + int2(i, j);
      float2 v = T2.Load(int3(min(c, ate), 0)).xy;
      float2 u = v / s2;
      float d = abs(AmostraB(q + k.y * u).r - AmostraA(q - k.x * u).r);
      float w = 1.0 / max(d, 0.01);
      if (all(c <= ate)) {
        soma += v * w;
        pesos += w;
      }
    }
  }
  return float4(pesos > 0 ? soma / pesos : float2(0, 0), 0, 1);
}

float ErroEmCruz(float2 uv, float2 v) {
  static const float2 D[5] = {float2(0, 0), float2(1.5, 0), float2(-1.5, 0), float2(0, 1.5), float2(0, -1.5)};
  float e = 0;
  [unroll] for (int n = 0; n < 5; ++n) {
    float2 ponto = uv + D[n] * texelDestino;
    e += Diferente(LerA(Antes(ponto, v)), LerB(Depois(ponto, v)));
  }
  return e * 0.2;
}

// The field's own vector, or a neighbour's or none when that fits the two frames better.
float2 EscolherVetor(float2 uv, out float erro) {
  float2 v = T2.SampleLevel(Linear, uv, 0).xy;
  float melhor = ErroEmCruz(uv, v) - 0.005;
  [unroll] for (int n = 0; n < 5; ++n) {
    float2 c = n < 4 ? T2.SampleLevel(Linear, uv + CRUZ[n + 1] * 8.0 * texelDestino, 0).xy : float2(0, 0);
    float e = ErroEmCruz(uv, c);
    if (e < melhor) {
      melhor = e;
      v = c;
    }
  }
  erro = max(melhor, 0.0);
  return v;
}

float4 FinalDenso(float4 pos : SV_Position) : SV_Target {
  int2 p = int2(pos.xy);
  float2 uv = (float2(p) + 0.5) * texelDestino;
  float3 A0 = LerA(uv), B0 = LerB(uv);
  float3 fixo;
  if (Fixos(p, A0, B0, fixo)) return float4(Sair(fixo), 1);
  float z;
  float2 v = EscolherVetor(uv, z);
  float3 a = LerA(Antes(uv, v)), b = LerB(Depois(uv, v));
  return Recuar(a, b, A0, B0, z);
}

float4 FinalBidirecional(float4 pos : SV_Position) : SV_Target {
  int2 p = int2(pos.xy);
  float2 uv = (float2(p) + 0.5) * texelDestino;
  float3 A0 = LerA(uv), B0 = LerB(uv);
  // One way out: a CPU device runs every branch, and the encoding is the dearest part of each.
  float3 cor;
  if (!Fixos(p, A0, B0, cor)) {
    float3 real = t < 0.5 ? A0 : B0;
    // The mean of the whole map is its last mip, one texel: a load there is what a sample past the chain
    // gives, without the filter's two levels of four taps.
    uint largura, altura, niveis;
    T4.GetDimensions(0, largura, altura, niveis);
    float2 pares = T4.Load(int3(0, 0, niveis - 1)).xy;
    float corte = saturate((CORTE_TOTAL + CORTE_FAIXA - min(pares.x, pares.y)) / CORTE_FAIXA);
    if (corte >= 1) {
      cor = real;
    } else {
      float erro;
      float2 v = EscolherVetor(uv, erro);
      float perdido = saturate((erro - (limiarErro + faixaErro)) / faixaErro);
      float recuo = max(perdido, corte);
      // A vector that fits nowhere shows the real frame whatever the taps along it hold.
      if (recuo >= 1) {
        cor = real;
      } else {
        float2 pa = Antes(uv, v), pb = Depois(uv, v);
        float3 a = CubicaA(pa), b = CubicaB(pb);
        float existeA = T4.SampleLevel(Linear, pa, 0).x;
        float existeB = T4.SampleLevel(Linear, pb, 0).y;
        float wA = (1.0 - t) * existeA, wB = t * existeB;
        cor = t < 0.5 ? a : b;
        if (wA + wB >= 0.02) {
          float3 oclusao = (a * wA + b * wB) / (wA + wB);
          float3 parado = lerp(A0, B0, t);
          float3 mediana = max(min(a, b), min(max(a, b), parado));
          cor = lerp(oclusao, mediana, existeA * existeB);
        }
        cor = lerp(cor, real, recuo);
      }
    }
  }
  return float4(Sair(cor), 1);
}

// ---- Block searches ----

// The member with the smallest sum of distances to all; the first of equal sums wins.
float2 Mediana9(float2 v[9]) {
  float melhor = 1e30;
  float2 m = v[0];
  [unroll] for (int i = 0; i < 9; ++i) {
    float s = 0;
    [unroll] for (int j = 0; j < 9; ++j) s += length(v[i] - v[j]);
    if (s < melhor) {
      melhor = s;
      m = v[i];
    }
  }
  return m;
}

float2 VetorEm2(int2 p) { return T2.Load(int3(clamp(p, int2(0, 0), tamanhoAux - 1), 0)).xy; }

float4 Grossa(float4 pos : SV_Position) : SV_Target {
  int2 p = int2(pos.xy);
  float2 inicios[2] = {float2(0, 0), round(VetorEm2(p / 4) / 32.0)};
  float melhor = 1e30, parado = 1e30;
  float2 u = float2(0, 0);
  [loop] for (int k = 0; k < 2; ++k) {
    [loop] for (int uy = -4; uy <= 4; ++uy) {
      [loop] for (int ux = -4; ux <= 4; ++ux) {
        float2 c = inicios[k] + float2(ux, uy);
        int2 ci = int2(c);
        float s = 0;
        [loop] for (int dy = -2; dy <= 2; ++dy)
          [loop] for (int dx = -2; dx <= 2; ++dx) s += abs(Ler0(p + int2(dx, dy) - ci) - Ler1(p + int2(dx, dy) + ci));
        s += lambda * 0.5 * (abs(c.x - inicios[k].x) + abs(c.y - inicios[k].y));
        if (all(c == float2(0, 0))) parado = min(parado, s);
        if (s < melhor) {
          melhor = s;
          u = c;
        }
      }
    }
  }
  if (parado <= melhor * 1.01 + 0.001) u = float2(0, 0);
  return float4(u * 32.0, melhor, 1);
}

float Sad4(int2 c, float2 u) {
  int2 ui = int2(u);
  float s = 0;
  [unroll] for (int dy = -2; dy <= 1; ++dy)
    [unroll] for (int dx = -2; dx <= 1; ++dx) s += abs(Ler0(c + int2(dx, dy) - ui) - Ler1(c + int2(dx, dy) + ui));
  return s;
}

float Fracao(float menos, float mais, float s0) {
  float curvatura = menos + mais - 2.0 * s0;
  return curvatura > 0.0001 ? clamp(0.5 * (menos - mais) / curvatura, -0.5, 0.5) : 0.0;
}

float4 Fina(float4 pos : SV_Position) : SV_Target {
  int2 q = int2(pos.xy);
  int2 c = 2 * q + 1;
  int2 qg = q / 2;
  int2 lado = int2((q.x & 1) ? 1 : -1, (q.y & 1) ? 1 : -1);
  float2 previsoes[4] = {float2(0, 0), round(VetorEm2(qg) / 8.0), round(VetorEm2(qg + int2(lado.x, 0)) / 8.0),
                         round(VetorEm2(qg + int2(0, lado.y)) / 8.0)};
  float melhor = 1e30;
  float2 u = float2(0, 0);
  [loop] for (int k = 0; k < 4; ++k) {
    [unroll] for (int uy = -1; uy <= 1; ++uy) {
      [unroll] for (int ux = -1; ux <= 1; ++ux) {
        float2 v = previsoes[k] + float2(ux, uy);
        float s = Sad4(c, v) + lambda * 0.5 * (abs(v.x) + abs(v.y));
        if (s < melhor) {
          melhor = s;
          u = v;
        }
      }
    }
  }
  if (melhor > Sad4(c, float2(0, 0)) * 0.85 - 0.02) u = float2(0, 0);
  float s0 = Sad4(c, u);
  float2 f = float2(Fracao(Sad4(c, u - float2(1, 0)), Sad4(c, u + float2(1, 0)), s0),
                    Fracao(Sad4(c, u - float2(0, 1)), Sad4(c, u + float2(0, 1)), s0));
  return float4((u + f) * 8.0, melhor, 1);
}

float4 Suave(float4 pos : SV_Position) : SV_Target {
  int2 p = int2(pos.xy);
  float2 v[9];
  [unroll] for (int i = 0; i < 9; ++i) {
    int2 q = clamp(p + int2(i % 3 - 1, i / 3 - 1), int2(0, 0), tamanhoOrigem - 1);
    v[i] = T0.Load(int3(q, 0)).xy;
  }
  return float4(Mediana9(v), 0, 1);
}

groupshared float janelaA[576];
groupshared float janelaB[576];
groupshared float notas[64];
groupshared int indices[64];
groupshared float2 previsao;

float SadDoBloco(int2 canto, float2 u) {
  int2 ui = int2(u);
  float s = 0;
  [loop] for (int y = 0; y < 8; ++y)
    [loop] for (int x = 0; x < 8; ++x) s += abs(Ler0(canto + int2(x, y) - ui) - Ler1(canto + int2(x, y) + ui));
  return s;
}

float SadDaJanela(int2 d) {
  float s = 0;
  [loop] for (int y = 0; y < 8; ++y) {
    [loop] for (int x = 0; x < 8; ++x) {
      int2 a = int2(x, y) + 8 - d;
      int2 b = int2(x, y) + 8 + d;
      s += abs(janelaA[a.y * 24 + a.x] - janelaB[b.y * 24 + b.x]);
    }
  }
  return s;
}

[numthreads(8, 8, 1)]
void Busca(uint3 grupo : SV_GroupID, uint3 local : SV_GroupThreadID) {
  uint j = local.y * 8 + local.x;
  int2 bloco = int2(grupo.xy);
  int2 canto = bloco * 8;
  float escala = lambda;
  if (j < 6) {
    int2 pai = bloco / 2;
    int2 lado = int2((bloco.x & 1) ? 1 : -1, (bloco.y & 1) ? 1 : -1);
    float2 v;
    if (j == 0) v = VetorEm2(pai);
    else if (j == 1) v = VetorEm2(pai + int2(lado.x, 0));
    else if (j == 2) v = VetorEm2(pai + int2(0, lado.y));
    else if (j == 3) v = VetorEm2(pai + lado);
    else if (j == 4) {
      float2 m[9];
      [unroll] for (int i = 0; i < 9; ++i) m[i] = VetorEm2(pai + int2(i % 3 - 1, i / 3 - 1));
      v = Mediana9(m);
    } else v = float2(0, 0);
    float2 u = round(v / (2.0 * escala));
    float s = SadDoBloco(canto, u);
    if (j == 4) s -= ajusteFluxo.y;
    if (j == 5) s = s * 0.85 - 0.08;
    notas[j] = s;
    somas[j] = float4(u, 0, 0);
  }
  GroupMemoryBarrierWithGroupSync();
  if (j == 0) {
    float melhor = notas[4];
    float2 u0 = somas[4].xy;
    const int ordem[5] = {0, 1, 2, 3, 5};
    [unroll] for (int n = 0; n < 5; ++n) {
      if (notas[ordem[n]] < melhor) {
        melhor = notas[ordem[n]];
        u0 = somas[ordem[n]].xy;
      }
    }
    previsao = u0;
  }
  GroupMemoryBarrierWithGroupSync();
  float2 u0 = previsao;
  int2 u0i = int2(u0);
  for (uint i = j; i < 576; i += 64) {
    int2 q = int2(i % 24, i / 24) - 8;
    janelaA[i] = Ler0(canto + q - u0i);
    janelaB[i] = Ler1(canto + q + u0i);
  }
  GroupMemoryBarrierWithGroupSync();
  float melhor = 1e9;
  int indice = 144;
  for (uint k = j; k < 289; k += 64) {
    int2 d = int2(k % 17, k / 17) - 8;
    float s = SadDaJanela(d) + ajusteFluxo.x * (abs(d.x) + abs(d.y));
    if (s < melhor) {
      melhor = s;
      indice = int(k);
    }
  }
  notas[j] = melhor;
  indices[j] = indice;
  GroupMemoryBarrierWithGroupSync();
  [unroll] for (uint passo = 32; passo > 0; passo >>= 1) {
    if (j < passo && notas[j + passo] < notas[j]) {
      notas[j] = notas[j + passo];
      indices[j] = indices[j + passo];
    }
    GroupMemoryBarrierWithGroupSync();
  }
  if (j != 0) return;
  int2 d = int2(indices[0] % 17, indices[0] / 17) - 8;
  float s0 = notas[0];
  float2 f = float2(0, 0);
  if (abs(d.x) < 8 && abs(d.y) < 8) {
    f = float2(Fracao(SadDaJanela(d - int2(1, 0)), SadDaJanela(d + int2(1, 0)), s0),
               Fracao(SadDaJanela(d - int2(0, 1)), SadDaJanela(d + int2(0, 1)), s0));
  }
  float2 u = u0 + float2(d) + f;
  if (limiarErro > 0.5 && s0 > SadDoBloco(canto, float2(0, 0)) * 0.85 - 0.08) u = float2(0, 0);
  SaidaDoFluxo[bloco] = float4(u * 2.0 * escala, s0, 1);
}

float NotaDaCelula(int2 c, float2 v) {
  float2 u = v * 0.25;
  float s = 0;
  [loop] for (int y = -1; y <= 4; ++y) {
    [loop] for (int x = -1; x <= 4; ++x) {
      float2 q = float2(c + int2(x, y)) + 0.5;
      s += abs(T1.SampleLevel(Linear, (q - u) * texelOrigem, 0).r - T2.SampleLevel(Linear, (q + u) * texelOrigem, 0).r);
    }
  }
  return s;
}

float4 Amplia(float4 pos : SV_Position) : SV_Target {
  int2 q = int2(pos.xy);
  int2 c = 4 * q;
  int2 p = q / 2;
  float2 v[9];
  [unroll] for (int i = 0; i < 9; ++i) {
    v[i] = T0.Load(int3(clamp(p + int2(i % 3 - 1, i / 3 - 1), int2(0, 0), tamanhoAux - 1), 0)).xy;
  }
  float2 escolhido = Mediana9(v);
  float melhor = NotaDaCelula(c, escolhido) - 0.01;
  [loop] for (int n = 0; n < 9; ++n) {
    float s = NotaDaCelula(c, v[n]);
    if (s < melhor) {
      melhor = s;
      escolhido = v[n];
    }
  }
  if (NotaDaCelula(c, float2(0, 0)) * 0.85 - 0.045 <= melhor) escolhido = float2(0, 0);
  return float4(escolhido, 0, 1);
}

// ---- Edge-adaptive upscale ----

float3 LerEasu(int2 p) { return T0.Load(int3(Prender(p), 0)).rgb; }
float LumaEasu(float3 c) { return 0.5 * c.b + 0.5 * c.r + c.g; }

void DirecaoEasu(inout float2 dir, inout float len, float w, float lA, float lB, float lC, float lD, float lE) {
  float dc = lD - lC, cb = lC - lB;
  float lenX = 1.0 / max(max(abs(dc), abs(cb)), 1.0 / 32768.0);
  float dirX = lD - lB;
  dir.x += dirX * w;
  lenX = saturate(abs(dirX) * lenX);
  len += lenX * lenX * w;
  float ec = lE - lC, ca = lC - lA;
  float lenY = 1.0 / max(max(abs(ec), abs(ca)), 1.0 / 32768.0);
  float dirY = lE - lA;
  dir.y += dirY * w;
  lenY = saturate(abs(dirY) * lenY);
  len += lenY * lenY * w;
}

void TapEasu(inout float3 cor, inout float peso, float2 off, float2 dir, float2 len2, float lob, float clp, float3 c) {
  float2 v = float2(off.x * dir.x + off.y * dir.y, off.x * -dir.y + off.y * dir.x) * len2;
  float d2 = min(dot(v, v), clp);
  float wB = 0.4 * d2 - 1.0;
  float wA = lob * d2 - 1.0;
  wB *= wB;
  wA *= wA;
  wB = 25.0 / 16.0 * wB - (25.0 / 16.0 - 1.0);
  float w = wB * wA;
  cor += c * w;
  peso += w;
}

float4 Easu(float4 pos : SV_Position) : SV_Target {
  float2 escala = float2(tamanhoOrigem) * texelDestino;
  float2 pp = floor(pos.xy) * escala + (0.5 * escala - 0.5);
  float2 fp = floor(pp);
  pp -= fp;
  int2 o = int2(fp);
  float3 b = LerEasu(o + int2(0, -1)), c = LerEasu(o + int2(1, -1));
  float3 e = LerEasu(o + int2(-1, 0)), f = LerEasu(o), g = LerEasu(o + int2(1, 0)), h = LerEasu(o + int2(2, 0));
  float3 i = LerEasu(o + int2(-1, 1)), j = LerEasu(o + int2(0, 1)), k = LerEasu(o + int2(1, 1));
  float3 l = LerEasu(o + int2(2, 1));
  float3 n = LerEasu(o + int2(0, 2)), oo = LerEasu(o + int2(1, 2));
  float bL = LumaEasu(b), cL = LumaEasu(c), eL = LumaEasu(e), fL = LumaEasu(f), gL = LumaEasu(g), hL = LumaEasu(h);
  float iL = LumaEasu(i), jL = LumaEasu(j), kL = LumaEasu(k), lL = LumaEasu(l), nL = LumaEasu(n), oL = LumaEasu(oo);
  float2 dir = float2(0, 0);
  float len = 0;
  DirecaoEasu(dir, len, (1.0 - pp.x) * (1.0 - pp.y), bL, eL, fL, gL, jL);
  DirecaoEasu(dir, len, pp.x * (1.0 - pp.y), cL, fL, gL, hL, kL);
  DirecaoEasu(dir, len, (1.0 - pp.x) * pp.y, fL, iL, jL, kL, nL);
  DirecaoEasu(dir, len, pp.x * pp.y, gL, jL, kL, lL, oL);
  float dirR = dot(dir, dir);
  bool zero = dirR < 1.0 / 32768.0;
  dirR = zero ? 1.0 : rsqrt(dirR);
  dir.x = zero ? 1.0 : dir.x;
  dir *= dirR;
  len = len * 0.5;
  len *= len;
  float stretch = dot(dir, dir) / max(abs(dir.x), abs(dir.y));
  float2 len2 = float2(1.0 + (stretch - 1.0) * len, 1.0 - 0.5 * len);
  float lob = 0.5 + ((1.0 / 4.0 - 0.04) - 0.5) * len;
  float clp = 1.0 / lob;
  float3 cor = float3(0, 0, 0);
  float peso = 0;
  TapEasu(cor, peso, float2(0, -1) - pp, dir, len2, lob, clp, b);
  TapEasu(cor, peso, float2(1, -1) - pp, dir, len2, lob, clp, c);
  TapEasu(cor, peso, float2(-1, 1) - pp, dir, len2, lob, clp, i);
  TapEasu(cor, peso, float2(0, 1) - pp, dir, len2, lob, clp, j);
  TapEasu(cor, peso, float2(0, 0) - pp, dir, len2, lob, clp, f);
  TapEasu(cor, peso, float2(-1, 0) - pp, dir, len2, lob, clp, e);
  TapEasu(cor, peso, float2(1, 1) - pp, dir, len2, lob, clp, k);
  TapEasu(cor, peso, float2(2, 1) - pp, dir, len2, lob, clp, l);
  TapEasu(cor, peso, float2(2, 0) - pp, dir, len2, lob, clp, h);
  TapEasu(cor, peso, float2(1, 0) - pp, dir, len2, lob, clp, g);
  TapEasu(cor, peso, float2(1, 2) - pp, dir, len2, lob, clp, oo);
  TapEasu(cor, peso, float2(0, 2) - pp, dir, len2, lob, clp, n);
  float3 menor = min(min(f, g), min(j, k));
  float3 maior = max(max(f, g), max(j, k));
  return float4(min(maior, max(menor, cor / peso)), 1);
}
