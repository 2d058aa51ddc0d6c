/*
 * Runs the generator's passes on the graphics device: it takes captured frames, estimates the
 * movement between the last two and draws a real or an in-between frame into a window. A caller
 * prepares the textures for a size, feeds real frames, asks for the movement once two are held,
 * and then presents. Frames live in two-slot rings indexed by atual_, and a new preparation sets
 * reais_ to zero, so passes that need an earlier frame wait until there is one. Scaling and cursor
 * textures are held apart from the prepared set and outlive it.
 */
#include "gerador/gpu_do_gerador.hpp"

#include <fmt/format.h>

#include <cmath>
#include <cstring>

#include "frame_boost/escala.hpp"
#include "gerador/comparacao.hpp"
#include "gerador/cronometro.hpp"
#include "gerador/cursor.hpp"
#include "gerador/tamanhos.hpp"
#include "so/plataforma.hpp"

namespace quelmo::gerador {

namespace {

// Indexed by the value of EntradaDoShader, so both orders must agree: a name out of place would
// load one pass's program into another pass's slot.
constexpr std::string_view NOMES_DAS_ENTRADAS[ENTRADAS_DO_SHADER] = {
    "VS",       "Luma",       "Grossa",    "Fina",      "Suave",      "Escolha",      "Mascara",
    "Final",    "FinalSuave", "Copia",     "Entrada",   "Diferenca",  "Camera",       "CameraMin",
    "LumaMeia", "Busca",      "Amplia",    "Gradiente", "DisPedaco",  "DisDenso",     "FinalDenso",
    "Consistencia", "FinalBidirecional", "Easu", "Rcas", "Cursor"};

so::Janela2d cheia(const Textura& t) { return {0, 0, t.largura, t.altura}; }

// A side of zero counts as 1, which keeps the division finite.
void inverso(float (&destino)[2], std::uint32_t largura, std::uint32_t altura) {
  destino[0] = 1.0f / static_cast<float>(std::max<std::uint32_t>(largura, 1));
  destino[1] = 1.0f / static_cast<float>(std::max<std::uint32_t>(altura, 1));
}
void inverso(float (&destino)[2], const Textura& t) { inverso(destino, t.largura, t.altura); }

void tamanho(std::int32_t (&destino)[2], std::uint32_t largura, std::uint32_t altura) {
  destino[0] = static_cast<std::int32_t>(largura);
  destino[1] = static_cast<std::int32_t>(altura);
}
void tamanho(std::int32_t (&destino)[2], const Textura& t) { tamanho(destino, t.largura, t.altura); }

// Adds up the mip levels, halving each side down to 1: a 4x2 texture with four-byte texels and
// three levels counts 32 + 8 + 4 = 44 bytes. A level count of 0 in the description is replaced by
// the one from mips_para.
std::size_t bytes_da_textura(const so::DescricaoDeTextura& d) {
  const std::size_t texel = d.formato == so::FormatoDaPlaca::Rgba16f ? 8 : d.formato == so::FormatoDaPlaca::R16f ? 2 : 4;
  std::size_t w = d.largura, h = d.altura, n = 0;
  const std::uint32_t niveis = d.mips == 0 ? mips_para({d.largura, d.altura}) : d.mips;
  for (std::uint32_t m = 0; m < niveis; ++m, w = std::max<std::size_t>(1, w / 2), h = std::max<std::size_t>(1, h / 2))
    n += w * h * texel;
  return n;
}

bool inverter_copia() { return ajustes_do_processo().inverter; }

}  // namespace

std::string_view nome_da_entrada(EntradaDoShader e) { return NOMES_DAS_ENTRADAS[static_cast<std::size_t>(e)]; }

// Must match how each entry is run: the two compute entries go through despachar and the others
// through desenhar, so moving a pass from one to the other means changing its stage here as well.
so::EstagioDoShader estagio_da_entrada(EntradaDoShader e) {
  if (e == EntradaDoShader::VS) return so::EstagioDoShader::Vertice;
  if (e == EntradaDoShader::Busca || e == EntradaDoShader::DisPedaco) return so::EstagioDoShader::Computacao;
  return so::EstagioDoShader::Pixel;
}

struct GpuDoGerador::Recursos {
  std::vector<so::IdDaPlaca> todos;
  std::size_t bytes = 0;
  // Stays empty for an unrotated SDR capture, and passo_de_entrada takes that emptiness as the
  // sign to copy straight into its target.
  Textura bruta;
  std::array<Textura, 2> anel, luma4, luma16, luma8, luma2;
  std::array<std::array<Textura, 2>, 4> gradiente;
  Textura candidatos, camera, grossa, fina, suave, amplia;
  std::array<Textura, 4> busca, sim_pedaco, sim_denso;
  std::array<Textura, 4> frente_pedaco, frente_denso, tras_pedaco, tras_denso;  // first two levels used
  Textura consistencia, escolha;
  // This pair has its own index, mascara_, and does not follow the frame slots.
  std::array<Textura, 2> mascara;
  // Scratch copies for quadro_repetido, apart from the ring so that testing a capture leaves the
  // stored frames untouched.
  Textura dup_copia, dup_luma4, dup_luma16, dup_diferenca, dup_leitura;
};

// The object owns each shader as soon as it is stored, so when a later one fails, returning
// destroys g and its destructor releases those already made.
Resultado<std::unique_ptr<GpuDoGerador>> GpuDoGerador::criar(std::shared_ptr<so::DispositivoDaPlaca> placa,
                                                             std::string_view programa) {
  std::unique_ptr<GpuDoGerador> g(new GpuDoGerador());
  g->placa_ = std::move(placa);
  for (std::size_t i = 0; i < ENTRADAS_DO_SHADER; ++i) {
    const auto e = static_cast<EntradaDoShader>(i);
    auto s = g->placa_->criar_shader(programa, nome_da_entrada(e), estagio_da_entrada(e));
    if (!s) {
      const auto& f = s.error();
      // An entry that compiled but was refused afterwards has no compiler text worth adding, so
      // only the message is passed on.
      if (f.compilou) return falha(fmt::format("{}: {}", nome_da_entrada(e), f.mensagem));
      return falha(fmt::format("shader {} não compilou: {} {}", nome_da_entrada(e), f.mensagem, f.texto_do_compilador));
    }
    g->shaders_[i] = *s;
  }
  g->flags = flags_de_variante_do_ambiente();
  g->niveis_dis = ajustes_do_processo().niveis_dis;
  return g;
}

// placa_ is a shared pointer held by this object, so the device is still alive while the ids are
// handed back.
GpuDoGerador::~GpuDoGerador() {
  if (recursos_) liberar_recursos(*recursos_);
  for (auto* t : {&escala_entrada_, &escala_saida_, &cursor_}) {
    if (t->id) placa_->liberar(t->id);
  }
  for (const auto& l : leituras_) placa_->liberar(l.copia.id);
  for (auto s : shaders_) {
    if (s) placa_->liberar(s);
  }
}

// Only the list is emptied. The Textura fields keep their old ids, so the set must be dropped or
// replaced right after this call.
void GpuDoGerador::liberar_recursos(Recursos& r) {
  for (auto id : r.todos) placa_->liberar(id);
  r.todos.clear();
}

std::size_t GpuDoGerador::texturas_preparadas() const { return recursos_ ? recursos_->todos.size() : 0; }

// Worked out from the texture descriptions, not asked of the device; shaders are not counted.
std::size_t GpuDoGerador::bytes_na_placa() const {
  std::size_t n = (recursos_ ? recursos_->bytes : 0) + bytes_da_escala_ + bytes_do_cursor_;
  for (const auto& l : leituras_)
    n += bytes_da_textura({.largura = l.copia.largura, .altura = l.copia.altura, .formato = l.formato});
  return n;
}

// Builds a complete new set before giving up the old one, so a failure leaves the earlier
// preparation usable, at the price of both sets being in memory for a moment. Success discards the
// stored frames, and two new ones are needed before movement can be estimated again.
Resultado<void> GpuDoGerador::preparar(std::uint32_t w, std::uint32_t h, bool hdr, std::uint32_t rotacao) {
  // The same size, colour mode and rotation keep the textures and the ring, so repeating the call
  // does not lose the frames held.
  if (estado_ != EstadoDaPreparacao::NaoPreparado && w == largura_ && h == altura_ &&
      (estado_ == EstadoDaPreparacao::PreparadoHdr) == hdr && rotacao == rotacao_) {
    return {};
  }
  const auto tam = tamanhos_do_gerador(w, h);
  const auto f = hdr ? so::FormatoDaPlaca::Rgba16f : so::FormatoDaPlaca::Bgra8;
  // HDR or rotated captures pass through the Entrada shader, which needs a raw copy to read from.
  const bool com_bruta = hdr || rotacao != 0;
  auto novo = std::make_unique<Recursos>();
  std::string erro;
  // The error sticks: after the first failure the remaining calls do nothing, so the list below
  // needs no test after each texture and the first message is the one returned.
  const auto fazer = [&](Textura& t, Tamanho s, so::FormatoDaPlaca formato, std::string papel,
                         so::DescricaoDeTextura d = {}, std::string_view contexto = "textura") {
    if (!erro.empty()) return;
    d.largura = s.largura;
    d.altura = s.altura;
    d.formato = formato;
    auto id = placa_->criar_textura(d, {}, papel);
    if (!id) {
      erro = fmt::format("{}: {}", contexto, id.error());
      return;
    }
    t = {*id, s.largura, s.altura};
    novo->todos.push_back(*id);
    novo->bytes += bytes_da_textura(d);
  };
  const so::DescricaoDeTextura so_leitura_em_shader{.alvo = false};
  // The ring images are drawn into only when a raw capture stands before them; otherwise they just
  // receive a copy and need not be render targets.
  const so::DescricaoDeTextura alvo_se_bruta{.alvo = com_bruta};
  // For the textures that despachar fills, which need compute write access instead of a render
  // target.
  const so::DescricaoDeTextura fluxo{.alvo = false, .escrita = true};
  // For the two textures whose mip chain is generated after they are drawn.
  const so::DescricaoDeTextura com_mips{.mips = 0, .gerar_mips = true};
  const auto R16 = so::FormatoDaPlaca::R16f, RGBA = so::FormatoDaPlaca::Rgba16f;
  if (com_bruta) {
    // An odd rotation swaps the sides: for a 1920x1080 image, the raw capture is 1080x1920.
    const Tamanho bruta = rotacao % 2 == 1 ? Tamanho{h, w} : Tamanho{w, h};
    fazer(novo->bruta, bruta, f, "captura_bruta", so_leitura_em_shader);
  }
  for (std::uint32_t s = 0; s < 2; ++s) {
    const auto n = std::to_string(s);
    fazer(novo->anel[s], tam.imagem, f, "anel" + n, alvo_se_bruta);
    fazer(novo->luma4[s], tam.quarto, R16, "luma4_" + n);
    fazer(novo->luma16[s], tam.dezesseis, R16, "luma16_" + n);
    fazer(novo->luma8[s], tam.oitavo, R16, "luma8_" + n);
    fazer(novo->luma2[s], tam.meio, R16, "luma2_" + n);
  }
  for (std::uint32_t k = 0; k < 4; ++k) {
    for (std::uint32_t s = 0; s < 2; ++s) {
      fazer(novo->gradiente[k][s], tam.niveis[k], RGBA, fmt::format("gradiente{}_{}", k, s));
    }
  }
  // Camera fills this 25x25 grid, and CameraMin then reduces it to the single texel of camera.
  fazer(novo->candidatos, {25, 25}, RGBA, "candidatos_da_camera");
  fazer(novo->camera, {1, 1}, RGBA, "camera");
  fazer(novo->grossa, tam.dezesseis, RGBA, "grossa");
  fazer(novo->fina, tam.oitavo, RGBA, "fina");
  fazer(novo->suave, tam.oitavo, RGBA, "suave");
  fazer(novo->amplia, tam.oitavo, RGBA, "amplia");
  for (std::uint32_t k = 0; k < 4; ++k) {
    fazer(novo->busca[k], tam.blocos[k], RGBA, fmt::format("busca{}", k), fluxo, "textura do fluxo");
    fazer(novo->sim_pedaco[k], tam.pedacos[k], RGBA, fmt::format("pedacos{}", k), fluxo, "textura do fluxo");
    fazer(novo->sim_denso[k], tam.niveis[k], RGBA, fmt::format("denso{}", k));
  }
  for (std::uint32_t k = 0; k < 2; ++k) {
    fazer(novo->frente_pedaco[k], tam.pedacos[k], RGBA, fmt::format("frente_pedacos{}", k), fluxo, "textura do fluxo");
    fazer(novo->frente_denso[k], tam.niveis[k], RGBA, fmt::format("frente_denso{}", k));
    fazer(novo->tras_pedaco[k], tam.pedacos[k], RGBA, fmt::format("tras_pedacos{}", k), fluxo, "textura do fluxo");
    fazer(novo->tras_denso[k], tam.niveis[k], RGBA, fmt::format("tras_denso{}", k));
  }
  fazer(novo->consistencia, tam.oitavo, RGBA, "consistencia", com_mips, "textura com mips");
  fazer(novo->escolha, tam.meio, RGBA, "escolha");
  fazer(novo->mascara[0], tam.meio, R16, "mascara0");
  fazer(novo->mascara[1], tam.meio, R16, "mascara1");
  fazer(novo->dup_copia, tam.imagem, f, "repetido_copia", alvo_se_bruta);
  fazer(novo->dup_luma4, tam.quarto, R16, "repetido_luma4");
  fazer(novo->dup_luma16, tam.dezesseis, R16, "repetido_luma16");
  fazer(novo->dup_diferenca, tam.quarto, R16, "repetido_diferenca", com_mips, "textura com mips");
  fazer(novo->dup_leitura, {1, 1}, R16, "repetido_leitura", so::DescricaoDeTextura{.alvo = false, .leitura = true},
        "leitura");
  // Recursos does not free its textures when destroyed, so those made before the failure are
  // released by hand.
  if (!erro.empty()) {
    liberar_recursos(*novo);
    return falha(erro);
  }
  if (recursos_) liberar_recursos(*recursos_);
  recursos_ = std::move(novo);
  largura_ = w;
  altura_ = h;
  rotacao_ = rotacao;
  // Kept so that quadro_repetido can find the last level of the difference texture, which has this
  // same size.
  mips_da_diferenca_ = mips_para(tam.quarto);
  estado_ = hdr ? EstadoDaPreparacao::PreparadoHdr : EstadoDaPreparacao::PreparadoSdr;
  mascara_ = 0;
  // atual_ needs no reset: with no frames held, the next one is written to whichever slot it
  // names.
  reais_ = 0;
  return {};
}

// Needs a successful preparar first, since the input texture takes the prepared size and both
// textures take the prepared colour format. w and h are the enlarged size.
Resultado<void> GpuDoGerador::preparar_a_escala(std::uint32_t w, std::uint32_t h) {
  if (estado_ == EstadoDaPreparacao::NaoPreparado) return falha("escala antes de preparar o gerador");
  if (escala_entrada_ && escala_entrada_.largura == largura_ && escala_entrada_.altura == altura_ &&
      escala_saida_.largura == w && escala_saida_.altura == h) {
    return {};
  }
  const so::DescricaoDeTextura d{.formato = estado_ == EstadoDaPreparacao::PreparadoHdr ? so::FormatoDaPlaca::Rgba16f
                                                                                          : so::FormatoDaPlaca::Bgra8};
  auto de = d, ds = d;
  de.largura = largura_, de.altura = altura_;
  ds.largura = w, ds.altura = h;
  auto entrada = placa_->criar_textura(de, {}, "escala_entrada");
  if (!entrada) return falha("textura: " + entrada.error());
  auto saida = placa_->criar_textura(ds, {}, "escala_saida");
  // The old pair is still in place here, so undoing the first texture is enough to leave the
  // earlier scaling as it was.
  if (!saida) {
    placa_->liberar(*entrada);
    return falha("textura: " + saida.error());
  }
  if (escala_entrada_) placa_->liberar(escala_entrada_.id);
  if (escala_saida_) placa_->liberar(escala_saida_.id);
  escala_entrada_ = {*entrada, largura_, altura_};
  escala_saida_ = {*saida, w, h};
  bytes_da_escala_ = bytes_da_textura(de) + bytes_da_textura(ds);
  return {};
}

// Expects rows packed without padding, four bytes per pixel: a 32x32 shape must be exactly 4096
// bytes. The vector is taken by value because its pixels are changed in place before the upload.
Resultado<void> GpuDoGerador::subir_forma_do_cursor(std::vector<std::uint8_t> bgra, std::uint32_t w, std::uint32_t h) {
  if (bgra.size() != std::size_t{w} * h * 4) return falha("forma do cursor");
  // The blend adds the source whole, so edges stay free of dark fringes once enlarged.
  premultiplicar(bgra);
  so::DescricaoDeTextura d{.largura = w, .altura = h, .formato = so::FormatoDaPlaca::Bgra8, .alvo = false};
  auto id = placa_->criar_textura(d, std::as_bytes(std::span(bgra)), "cursor");
  if (!id) return falha("forma do cursor: " + id.error());
  // The old shape is released only once the new one exists, so a failed upload keeps the cursor
  // already in use.
  if (cursor_) placa_->liberar(cursor_.id);
  cursor_ = {*id, w, h};
  bytes_do_cursor_ = bytes_da_textura(d);
  return {};
}

// Common path of the pixel passes. Inputs are bound in the order listed, so their position must
// match the slot the shader reads, and an empty Textura can be listed to hold a slot. p is a copy,
// so the caller's parameters do not change.
void GpuDoGerador::desenhar(EntradaDoShader e, const Textura& alvo, so::Janela2d viewport,
                            std::initializer_list<Textura> origens, Parametros p, so::MisturaDaPlaca mistura) {
  // Set here for each pass, whatever the caller left in it: 1 only when prepared for HDR and not
  // composing the encoded image that feeds the scaler.
  p.hdr = estado_ == EstadoDaPreparacao::PreparadoHdr && !saida_codificada_ ? 1.0f : 0.0f;
  so::PasseDePixel passe;
  passe.shader = shaders_[static_cast<std::size_t>(e)];
  passe.alvo = alvo.id;
  passe.viewport = viewport;
  std::size_t i = 0;
  for (const auto& o : origens) passe.origens.at(i++) = o.id;
  // The parameters travel as raw bytes, so the field order and padding of Parametros are part of
  // the agreement with the shaders.
  std::memcpy(passe.parametros.data(), &p, sizeof p);
  passe.mistura = mistura;
  placa_->desenhar(passe);
}

// The compute counterpart of desenhar, writing to saida. gx and gy are thread group counts; both
// uses in this class pass the output's width and height, which gives one group per output texel.
void GpuDoGerador::despachar(EntradaDoShader e, const Textura& saida, std::uint32_t gx, std::uint32_t gy,
                             std::initializer_list<Textura> origens, Parametros p) {
  p.hdr = estado_ == EstadoDaPreparacao::PreparadoHdr && !saida_codificada_ ? 1.0f : 0.0f;
  so::PasseDeComputacao passe;
  passe.shader = shaders_[static_cast<std::size_t>(e)];
  passe.saida = saida.id;
  passe.grupos_x = gx;
  passe.grupos_y = gy;
  std::size_t i = 0;
  for (const auto& o : origens) passe.origens.at(i++) = o.id;
  std::memcpy(passe.parametros.data(), &p, sizeof p);
  placa_->despachar(passe);
}

// Brings the area of the capture into alvo, directly or through the raw texture and the Entrada
// shader. The corners of the area must not be negative, because the unsigned casts would wrap to
// huge coordinates. preparar must have run, since recursos_ is used without a test.
void GpuDoGerador::passo_de_entrada(so::IdDaPlaca captura, const Retangulo& a, const Textura& alvo) {
  const so::Caixa caixa{static_cast<std::uint32_t>(a.x), static_cast<std::uint32_t>(a.y),
                        static_cast<std::uint32_t>(a.x + a.largura), static_cast<std::uint32_t>(a.y + a.altura)};
  auto& r = *recursos_;
  if (!r.bruta) {
    placa_->copiar(captura, caixa, alvo.id);
    return;
  }
  placa_->copiar(captura, caixa, r.bruta.id);
  Parametros p;
  tamanho(p.tamanho_origem, alvo);
  p.rotacao = static_cast<float>(rotacao_);
  desenhar(EntradaDoShader::Entrada, alvo, cheia(alvo), {r.bruta}, p);
}

// The second reduction reads the result of the first, so the order is fixed: image to a quarter,
// then the quarter to a sixteenth.
void GpuDoGerador::passo_de_luma(const Textura& imagem, const Textura& quarto, const Textura& dezesseis) {
  Parametros p;
  inverso(p.texel_origem, imagem);
  desenhar(EntradaDoShader::Luma, quarto, cheia(quarto), {imagem}, p);
  Parametros q;
  inverso(q.texel_origem, quarto);
  tamanho(q.tamanho_aux, 1, 1);
  desenhar(EntradaDoShader::Luma, dezesseis, cheia(dezesseis), {quarto}, q);
}

// Stores a capture as the newest real frame together with the reductions and gradients that the
// movement passes will read. These are computed once, on arrival, and serve again when the frame
// has become the previous one. Until the last lines, atual_ still names the earlier frame and b
// the new one.
void GpuDoGerador::receber_quadro_real(so::IdDaPlaca captura, const Retangulo& area) {
  if (estado_ == EstadoDaPreparacao::NaoPreparado) return;
  auto& r = *recursos_;
  // The first frame goes into the current slot and later ones alternate: starting from slot 0, the
  // frames land in 0, 1, 0, each overwriting the older of the two.
  const std::uint32_t b = reais_ == 0 ? atual_ : 1 - atual_;
  passo_de_entrada(captura, area, r.anel[b]);
  // In copy-only mode just the image is stored; the luma, gradient and mask textures keep their
  // earlier content.
  if (!so_copia) {
    passo_de_luma(r.anel[b], r.luma4[b], r.luma16[b]);
    if (flags.busca_por_blocos || flags.dis) {
      // The half-size luma feeds the finest level alone, which the block search always reaches and
      // DIS reaches only with four levels.
      if (flags.busca_por_blocos || niveis_dis == 4) {
        Parametros p;
        inverso(p.texel_origem, r.anel[b]);
        desenhar(EntradaDoShader::LumaMeia, r.luma2[b], cheia(r.luma2[b]), {r.anel[b]}, p);
      }
      Parametros p;
      inverso(p.texel_origem, r.luma4[b]);
      tamanho(p.tamanho_aux, 1, 1);
      desenhar(EntradaDoShader::LumaMeia, r.luma8[b], cheia(r.luma8[b]), {r.luma4[b]}, p);
    }
    if (flags.dis) {
      // Ordered from coarse to fine, so that index k names the same level here, in gradiente and
      // in the flow arrays.
      const std::array<Textura, 4> lumas = {r.luma16[b], r.luma8[b], r.luma4[b], r.luma2[b]};
      for (std::uint32_t k = 0; k < niveis_dis && k < 4; ++k) {
        Parametros p;
        tamanho(p.tamanho_origem, lumas[k]);
        desenhar(EntradaDoShader::Gradiente, r.gradiente[k][b], cheia(r.gradiente[k][b]), {lumas[k]}, p);
      }
    }
    if (reais_ >= 1) {
      // The new mask is built from the previous one, and a texture cannot be read and drawn into
      // in the same pass, so the two take turns and mascara_ flips after the draw.
      const std::uint32_t nova = 1 - mascara_;
      Parametros p;
      inverso(p.texel_destino, largura_, altura_);
      desenhar(EntradaDoShader::Mascara, r.mascara[nova], cheia(r.mascara[nova]),
               {r.anel[1 - b], r.anel[b], r.mascara[mascara_]}, p);
      mascara_ = nova;
    }
  }
  atual_ = b;
  ++reais_;
}

// Estimates a flow field from coarse to fine. At each level a compute pass solves the patches and
// a pixel pass spreads them into a dense field, which the next level takes as its starting point,
// so levels cannot be reordered or run apart. direcao is only handed to the shaders; the caller
// picks matching output arrays so that one direction does not overwrite another.
void GpuDoGerador::fluxo_denso(std::uint32_t direcao, std::uint32_t niveis, const std::array<Textura, 4>& pedacos,
                               const std::array<Textura, 4>& densos) {
  auto& r = *recursos_;
  const std::uint32_t anterior = 1 - atual_;
  const auto& a = ajustes_do_processo();
  static constexpr float escalas[] = {16, 8, 4, 2};
  for (std::uint32_t k = 0; k < niveis; ++k) {
    const Textura& ga = r.gradiente[k][anterior];
    const Textura& gb = r.gradiente[k][atual_];
    // Level 0 has no coarser field to start from and begins with the camera movement.
    const Textura& cima = k == 0 ? r.camera : densos[k - 1];
    Parametros p;
    inverso(p.texel_origem, ga);
    tamanho(p.tamanho_origem, ga);
    p.lambda = escalas[k];
    // Parametros is shared by all passes, and its fields are reused: here limiar_erro carries the
    // entry of raios_dis, faixa_erro the iterations and rotacao the direction, unrelated to what
    // the composing passes put there.
    p.limiar_erro = a.raios_dis[k];
    p.faixa_erro = a.triplo_dis.iteracoes;
    p.rotacao = static_cast<float>(direcao);
    p.ajuste_fluxo[0] = a.triplo_dis.amortecimento;
    p.ajuste_fluxo[1] = a.triplo_dis.folga;
    // Stays off at level 0 whatever the setting.
    p.extra[0] = k > 0 && propagacao_ligada_no_ambiente() ? 1.0f : 0.0f;
    despachar(EntradaDoShader::DisPedaco, pedacos[k], pedacos[k].largura, pedacos[k].altura, {ga, gb, cima, r.camera},
              p);
    Parametros q;
    inverso(q.texel_origem, ga);
    tamanho(q.tamanho_origem, ga);
    tamanho(q.tamanho_aux, pedacos[k]);
    q.lambda = escalas[k];
    q.rotacao = static_cast<float>(direcao);
    desenhar(EntradaDoShader::DisDenso, densos[k], cheia(densos[k]), {ga, gb, pedacos[k]}, q);
  }
}

// Works on the two frames in the ring and leaves a field for compor_quadro. The camera estimate
// comes first because each of the three methods below starts from it. The block search and the
// last method end in suave, while DIS ends in the dense fields. It should run after a new frame is
// received and before a generated one is composed, or the field belongs to an older pair.
void GpuDoGerador::estimar_movimento() {
  if (estado_ == EstadoDaPreparacao::NaoPreparado || reais_ < 2) return;
  auto& r = *recursos_;
  const std::uint32_t ant = 1 - atual_, cur = atual_;
  {
    Parametros p;
    tamanho(p.tamanho_origem, r.luma16[ant]);
    desenhar(EntradaDoShader::Camera, r.candidatos, {0, 0, 25, 25}, {r.luma16[ant], r.luma16[cur]}, p);
    desenhar(EntradaDoShader::CameraMin, r.camera, {0, 0, 1, 1}, {r.candidatos}, Parametros{});
  }
  if (flags.busca_por_blocos) {
    const std::array<Textura, 4> la = {r.luma16[ant], r.luma8[ant], r.luma4[ant], r.luma2[ant]};
    const std::array<Textura, 4> lb = {r.luma16[cur], r.luma8[cur], r.luma4[cur], r.luma2[cur]};
    static constexpr float escalas[] = {16, 8, 4, 2};
    const auto par = ajustes_do_processo().par_da_busca;
    for (std::uint32_t k = 0; k < 4; ++k) {
      // Each level refines the result of the one above it, so the loop must go from the
      // sixteenth-size luma to the half-size one.
      const Textura& acima = k == 0 ? r.camera : r.busca[k - 1];
      Parametros p;
      tamanho(p.tamanho_origem, la[k]);
      tamanho(p.tamanho_aux, acima);
      p.lambda = escalas[k];
      // Set to 1 on the last, finest level only.
      p.limiar_erro = k == 3 ? 1.0f : 0.0f;
      p.ajuste_fluxo[0] = par.penalidade;
      p.ajuste_fluxo[1] = par.vantagem;
      despachar(EntradaDoShader::Busca, r.busca[k], r.busca[k].largura, r.busca[k].altura, {la[k], lb[k], acima}, p);
    }
    Parametros p;
    inverso(p.texel_origem, r.luma2[ant]);
    tamanho(p.tamanho_origem, r.luma2[ant]);
    tamanho(p.tamanho_aux, r.busca[3]);
    // Brings the finest block result to the eighth-size field that Suave then filters into suave.
    desenhar(EntradaDoShader::Amplia, r.amplia, cheia(r.amplia), {r.busca[3], r.luma2[ant], r.luma2[cur]}, p);
    Parametros q;
    tamanho(q.tamanho_origem, r.amplia);
    desenhar(EntradaDoShader::Suave, r.suave, cheia(r.suave), {r.amplia}, q);
    return;
  }
  if (flags.dis) {
    // Capped at 4, the length of the level arrays.
    fluxo_denso(0, std::min<std::uint32_t>(niveis_dis, 4), r.sim_pedaco, r.sim_denso);
    if (flags.oclusao) {
      // Two more fields, with directions 1 and 2, stop after two levels. Their second level is at
      // index 1, which is what the consistency pass compares.
      fluxo_denso(1, 2, r.frente_pedaco, r.frente_denso);
      fluxo_denso(2, 2, r.tras_pedaco, r.tras_denso);
      Parametros p;
      inverso(p.texel_destino, largura_, altura_);
      tamanho(p.tamanho_origem, r.consistencia);
      desenhar(EntradaDoShader::Consistencia, r.consistencia, cheia(r.consistencia),
               {r.frente_denso[1], r.tras_denso[1]}, p);
      // Must follow the draw, since the smaller levels are derived from the one just written.
      placa_->gerar_mips(r.consistencia.id);
    }
    return;
  }
  // Default method, used when neither flag is set: a coarse field at a sixteenth, started from the
  // camera movement, guides a finer one computed from the quarter-size luma, which is then
  // smoothed.
  Parametros p;
  tamanho(p.tamanho_origem, r.luma16[ant]);
  tamanho(p.tamanho_aux, 1, 1);
  p.lambda = 0.02f;
  desenhar(EntradaDoShader::Grossa, r.grossa, cheia(r.grossa), {r.luma16[ant], r.luma16[cur], r.camera}, p);
  Parametros q;
  tamanho(q.tamanho_origem, r.luma4[ant]);
  tamanho(q.tamanho_aux, r.grossa);
  q.lambda = 0.02f;
  desenhar(EntradaDoShader::Fina, r.fina, cheia(r.fina), {r.luma4[ant], r.luma4[cur], r.grossa}, q);
  Parametros s;
  tamanho(s.tamanho_origem, r.fina);
  desenhar(EntradaDoShader::Suave, r.suave, cheia(r.suave), {r.fina}, s);
}

// Tells whether a capture equals the newest stored frame, and must be asked before that capture is
// received. The capture is reduced into the scratch textures, its quarter-size luma is compared
// with the stored one, and the mean difference is read back from the smallest mip. The stored luma
// is filled only while so_copia is off.
bool GpuDoGerador::quadro_repetido(so::IdDaPlaca captura, const Retangulo& area, std::uint64_t& iguais) {
  if (!captura || estado_ == EstadoDaPreparacao::NaoPreparado || reais_ == 0) return false;
  auto& r = *recursos_;
  passo_de_entrada(captura, area, r.dup_copia);
  passo_de_luma(r.dup_copia, r.dup_luma4, r.dup_luma16);
  desenhar(EntradaDoShader::Diferenca, r.dup_diferenca, cheia(r.dup_diferenca), {r.dup_luma4, r.luma4[atual_]},
           Parametros{});
  placa_->gerar_mips(r.dup_diferenca.id);
  // Levels count from 0, so with 10 levels the single averaged texel is level 9.
  placa_->copiar_mip(r.dup_diferenca.id, mips_da_diferenca_ > 0 ? mips_da_diferenca_ - 1 : 0, r.dup_leitura.id);
  const auto lido = placa_->ler(r.dup_leitura.id);
  // A failed read counts as a new frame, so an error never drops one.
  if (!lido || lido->size() < 2) return false;
  std::uint16_t meia;
  // The texture holds 16-bit floats, so the two bytes are converted before they can be compared.
  std::memcpy(&meia, lido->data(), 2);
  const float media = meia_para_float(meia);
  // A NaN compares false and keeps the frame.
  if (!(media < 2e-6f)) return false;
  ++iguais;
  return true;
}

// Draws into the top-left w by h pixels of alvo: an in-between frame at position t, or the newest
// real one. A generated frame asked for before two real ones are held falls through to the plain
// copy.
void GpuDoGerador::compor_quadro(const Textura& alvo, std::uint32_t w, std::uint32_t h, bool gerado, float t) {
  if (estado_ == EstadoDaPreparacao::NaoPreparado) return;
  auto& r = *recursos_;
  const Textura& A = r.anel[1 - atual_];
  const Textura& B = r.anel[atual_];
  Parametros p;
  inverso(p.texel_destino, w, h);
  if (gerado && reais_ >= 2) {
    p.t = t;
    p.limiar_erro = 0.04f;
    p.faixa_erro = 0.06f;
    const so::Janela2d vp{0, 0, w, h};
    if (flags.dis) {
      // Picks the finest level that was computed: with niveis_dis 3 that is index 2.
      const Textura& campo = r.sim_denso[std::clamp<std::uint32_t>(niveis_dis, 1, 4) - 1];
      desenhar(flags.oclusao ? EntradaDoShader::FinalBidirecional : EntradaDoShader::FinalDenso, alvo, vp,
               {A, B, campo, r.mascara[mascara_], r.consistencia}, p);
    } else if (flags.final_suave) {
      desenhar(EntradaDoShader::FinalSuave, alvo, vp, {A, B, r.suave, r.mascara[mascara_]}, p);
    } else {
      // Without DIS or the smooth final, a half-size Escolha pass runs first and its result
      // replaces the movement field as input of Final.
      Parametros e;
      inverso(e.texel_destino, w, h);
      tamanho(e.tamanho_aux, r.suave);
      e.t = t;
      desenhar(EntradaDoShader::Escolha, r.escolha, cheia(r.escolha), {A, B, r.suave}, e);
      // The negative value is how this setting reaches the Final shader; otherwise the field keeps
      // its default.
      if (ver_vetores_no_ambiente()) p.ajuste_fluxo[0] = -1.0f;
      desenhar(EntradaDoShader::Final, alvo, vp, {A, B, r.escolha, r.mascara[mascara_]}, p);
    }
    return;
  }
  p.lambda = inverter_copia() ? -1.0f : 0.0f;
  tamanho(p.tamanho_origem, B);
  // The empty first input leaves slot 0 vacant and puts B in slot 1, the slot it also has in the
  // passes that blend A and B.
  desenhar(EntradaDoShader::Copia, alvo, {0, 0, w, h}, {Textura{}, B}, p);
}

// Draws one frame, serves a pending comparison and then shows the result. Only the drawing is
// timed; the readback and the wait of the presentation stay outside the measurement. A window
// without a back buffer is skipped entirely.
void GpuDoGerador::apresentar_quadro(JanelaDeApresentacao& janela, bool gerado, float t, CronometroDaPlaca* cronometro) {
  if (!janela.back_buffer) return;
  const auto produzir = [&] {
    if (!janela.escala) {
      compor_quadro(janela.back_buffer, janela.back_buffer.largura, janela.back_buffer.altura, gerado, t);
      return;
    }
    // A fitted rectangle with negative sides is cut to zero before the unsigned cast, which would
    // otherwise give an enormous viewport.
    const auto ex = static_cast<std::uint32_t>(std::max(janela.encaixe.largura, 0));
    const auto ey = static_cast<std::uint32_t>(std::max(janela.encaixe.altura, 0));
    if (!escala_entrada_ || estado_ == EstadoDaPreparacao::NaoPreparado) {
      compor_quadro(janela.back_buffer, ex, ey, gerado, t);
    } else {
      // While this is set, desenhar passes hdr as 0, so composing and Easu both work on encoded
      // colour. It must be cleared before Rcas and the cursor, which draw into the back buffer.
      saida_codificada_ = true;
      // Composed at the game's own size; Easu then enlarges it to escala_saida_, and Rcas sharpens
      // that into the fitted rectangle.
      compor_quadro(escala_entrada_, largura_, altura_, gerado, t);
      Parametros e;
      inverso(e.texel_destino, escala_saida_);
      tamanho(e.tamanho_origem, largura_, altura_);
      desenhar(EntradaDoShader::Easu, escala_saida_, cheia(escala_saida_), {escala_entrada_}, e);
      saida_codificada_ = false;
      // Rcas covers only the fitted rectangle, so the borders are blackened first: a 1920x1080
      // image in a 1920x1200 window leaves 60 rows above and 60 below.
      placa_->limpar(janela.back_buffer.id, {0, 0, 0, 1});
      Parametros rc;
      tamanho(rc.tamanho_origem, escala_saida_);
      // The setting is in powers of two: 0 gives 1.0, 1 gives 0.5 and 2 gives 0.25.
      rc.lambda = std::exp2(-frame_boost::nitidez_da_escala());
      rc.extra[0] = static_cast<float>(janela.encaixe.x);
      rc.extra[1] = static_cast<float>(janela.encaixe.y);
      desenhar(EntradaDoShader::Rcas, janela.back_buffer,
               {static_cast<std::uint32_t>(std::max(janela.encaixe.x, 0)),
                static_cast<std::uint32_t>(std::max(janela.encaixe.y, 0)), ex, ey},
               {escala_saida_}, rc);
    }
    // Drawn last, over the finished image, so the scaling passes do not enlarge or sharpen it.
    // Without scaling this point is not reached.
    if (janela.cursor_visivel && cursor_) {
      Parametros c;
      c.extra[0] = static_cast<float>(janela.cursor.x);
      c.extra[1] = static_cast<float>(janela.cursor.y);
      c.extra[2] = static_cast<float>(janela.cursor.largura);
      c.extra[3] = static_cast<float>(janela.cursor.altura);
      desenhar(EntradaDoShader::Cursor, janela.back_buffer,
               {static_cast<std::uint32_t>(std::max(janela.cursor.x, 0)),
                static_cast<std::uint32_t>(std::max(janela.cursor.y, 0)),
                static_cast<std::uint32_t>(janela.cursor.largura), static_cast<std::uint32_t>(janela.cursor.altura)},
               {cursor_}, c, so::MisturaDaPlaca::Premultiplicada);
    }
  };
  if (cronometro) {
    cronometro->medir(produzir);
  } else {
    produzir();
  }
  // Has to come before the presentation, after which the back buffer may no longer hold this
  // image. Generated frames are left out, so the comparison shows a real one.
  if (janela.escala && !gerado && janela.visivel) servir_comparacao(janela);
  if (janela.apresentar) janela.apresentar(janela.com_espera ? 1 : 0);
}

// Reads a texture as 8-bit BGRA. Bgra8 goes straight into destino, where potencia has no effect,
// while half floats pass through meias_ and are converted with that exponent. An unsupported
// format is refused before destino is touched; after a failed Bgra8 read its size has changed but
// its pixels are not valid.
Resultado<void> GpuDoGerador::ler_textura_para_bgra(const Textura& t, so::FormatoDaPlaca formato, float potencia,
                                                    Pixels& destino) {
  if (formato != so::FormatoDaPlaca::Bgra8 && formato != so::FormatoDaPlaca::Rgba16f) {
    return falha("formato sem diagnóstico");
  }
  const std::size_t n = std::size_t{t.largura} * t.altura * 4;
  if (formato == so::FormatoDaPlaca::Rgba16f) {
    // n is the size in BGRA bytes, and a half-float texel takes eight bytes instead of four: a 4x2
    // image needs 32 and 64.
    meias_.resize(2 * n);
    if (auto r = ler_imagem(t, formato, meias_); !r) return r;
    meias_para_bgra(meias_, t.largura, t.altura, potencia, destino);
    return {};
  }
  destino.largura = t.largura;
  destino.altura = t.altura;
  destino.bgra.resize(n);
  return ler_imagem(t, formato, std::as_writable_bytes(std::span(destino.bgra)));
}

// Tries the device's direct read first and falls back to copying into a readable texture. bytes
// must be sized for the whole image in the given format.
Resultado<void> GpuDoGerador::ler_imagem(const Textura& t, so::FormatoDaPlaca formato, std::span<std::byte> bytes) {
  const so::Caixa caixa{0, 0, t.largura, t.altura};
  if (placa_->ler_imagem_em(t.id, caixa, bytes)) return {};
  // One CPU copy per size and format, kept: a fresh one costs the allocation and its page faults.
  LeituraGuardada* guardada = nullptr;
  for (auto& l : leituras_) {
    if (l.copia.largura == t.largura && l.copia.altura == t.altura && l.formato == formato) guardada = &l;
  }
  if (!guardada) {
    const so::DescricaoDeTextura d{.largura = t.largura, .altura = t.altura, .formato = formato, .alvo = false,
                                   .leitura = true};
    auto copia = placa_->criar_textura(d, {}, "leitura_para_bgra");
    if (!copia) return falha(copia.error());
    // The comparison reads two sizes at most; a third replaces the oldest.
    if (leituras_.size() >= 2) {
      // The entry holds a plain id, so erasing it without this release would leak the texture.
      placa_->liberar(leituras_.front().copia.id);
      leituras_.erase(leituras_.begin());
    }
    leituras_.push_back({{*copia, t.largura, t.altura}, formato});
    // Taken after the insertion, because growing or erasing the vector would invalidate an earlier
    // pointer.
    guardada = &leituras_.back();
  }
  placa_->copiar(t.id, caixa, guardada->copia.id);
  if (auto r = placa_->ler_em(guardada->copia.id, bytes); !r) return falha(r.error());
  return {};
}

// Answers a request for a pair of pictures, the game image before scaling and the same part of the
// screen after it. Without a pending request it returns before any readback, so ordinary frames do
// not pay for one. If either read fails, nothing is delivered.
void GpuDoGerador::servir_comparacao(const JanelaDeApresentacao& janela) {
  auto& slot = frame_boost::comparacao_da_escala();
  if (!escala_entrada_ || !slot.pedida()) return;
  const auto formato_do_jogo =
      estado_ == EstadoDaPreparacao::PreparadoHdr ? so::FormatoDaPlaca::Rgba16f : so::FormatoDaPlaca::Bgra8;
  // The game image holds encoded colour; the back buffer is linear on an HDR desktop.
  if (!ler_textura_para_bgra(escala_entrada_, formato_do_jogo, 1.0f, jogo_lido_) ||
      !ler_textura_para_bgra(janela.back_buffer, janela.formato, 1.0f / 2.2f, tela_lida_)) {
    return;
  }
  const Pixels* jogo = &jogo_lido_;
  const Pixels* tela = &tela_lida_;
  const auto w = static_cast<std::uint32_t>(std::max(janela.encaixe.largura, 0));
  const auto h = static_cast<std::uint32_t>(std::max(janela.encaixe.altura, 0));
  // The regions are chosen within the game image and the fitted image, not the whole back buffer,
  // whose borders hold no picture.
  const auto regioes = regioes_da_comparacao(jogo->largura, jogo->altura, w, h);
  const auto parte_do_jogo = recortar_pixels(jogo->bgra, jogo->largura, jogo->altura, regioes.jogo);
  // The screen region is relative to the fitted rectangle, so it is placed inside the back buffer
  // through encaixe before cutting.
  const auto parte_da_tela = recortar_pixels(
      tela->bgra, tela->largura, tela->altura,
      recorte_dentro(tela->largura, tela->altura, janela.encaixe, regioes.tela));
  // Along with the two bitmaps go the full sizes of both images, since the cut pieces alone do not
  // tell them.
  slot.entregar({bmp_de_32_bits(parte_do_jogo.largura, parte_do_jogo.altura, parte_do_jogo.bgra),
                 bmp_de_32_bits(parte_da_tela.largura, parte_da_tela.altura, parte_da_tela.bgra), jogo->largura,
                 jogo->altura, w, h});
}

}  // namespace quelmo::gerador
