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
  float3 c = T1.SampleLevel(Linear, pos.xy * texelDestino, 0).rgb;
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
