#include "overlay/desenho_do_cartao.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

namespace quelmo::overlay {

namespace {

using base::CaixaDoTexto;
using base::Forma;
using base::Rgba;
using base::Texto;
using base::Trecho;

constexpr Rgba branco(double alfa = 1.0) { return {255, 255, 255, static_cast<std::uint8_t>(alfa * 255 + 0.5)}; }

// Ascent and descent per em of the style sheet's first font of each mode (Geist's from its own tables,
// Segoe UI's for the compact card), as the browser places baselines with them.
struct Metricas {
  double ascendente, descendente;
};
constexpr Metricas GEIST{1.005, 0.295};
constexpr Metricas SEGOE_UI{2210.0 / 2048, 514.0 / 2048};

// A run's line box as the browser rounds it: ascent and descent to whole pixels, the leading split
// with its upper half rounded down. `altura`: the line height (none: normal).
struct CaixaDaLinha {
  double altura, base;
};
CaixaDaLinha caixa_da_linha(Metricas m, double px, std::optional<double> altura = std::nullopt) {
  const double a = std::round(m.ascendente * px), d = std::round(m.descendente * px);
  const double l = altura.value_or(a + d);
  return {l, std::floor((l - (a + d)) / 2) + a};
}

// The page positions its pictures (the mascot's svg) on whole pixels.
double no_pixel(double v) { return std::floor(v + 0.5); }

double normal_cdf(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }

// The mascot in a `lado` square at (x, y), drawn on the page's 200-unit view box. Lit: amber, with the
// page's glow (a drop shadow of 4 px in rgba(240, 160, 32, .9), `s` device pixels each) as discs of
// falling alpha beneath it.
void mascote(std::vector<base::Peca>& pecas, double x, double y, double lado, bool aceso, double s) {
  const double k = lado / 200;
  const double cx = x + 100 * k, cy = y + 100 * k, r = 92 * k;
  if (aceso) {
    const double SIGMA = 2.0 * s, PASSO = 0.5 * s, ALCANCE = 4.5 * s;
    double coberto = 0;  // alpha laid so far, outermost band first
    for (double fora = ALCANCE; fora > 0; fora -= PASSO) {
      const double alvo = 0.9 * normal_cdf(-(fora - PASSO / 2) / SIGMA);
      const double a = 1 - (1 - alvo) / (1 - coberto);
      coberto = alvo;
      pecas.push_back(Forma{.cx = cx, .cy = cy, .meia_largura = r + fora, .meia_altura = r + fora, .raio = r + fora,
                            .preenchimento = Rgba{240, 160, 32, static_cast<std::uint8_t>(std::lround(a * 255))}});
    }
  }
  const Rgba corpo = aceso ? Rgba{0xf0, 0xa0, 0x20, 255} : Rgba{0xf2, 0xf2, 0xf3, 255};
  pecas.push_back(Forma{.cx = cx, .cy = cy, .meia_largura = r, .meia_altura = r, .raio = r, .preenchimento = corpo});
  pecas.push_back(Forma{.cx = cx, .cy = cy, .meia_largura = 91 * k, .meia_altura = 91 * k, .raio = 91 * k,
                        .traco = Rgba{0, 0, 0, 46}, .espessura_do_traco = 3 * k});
  for (const auto& [ox, oy] : {std::pair{86.0, 112.0}, {130.0, 88.0}})
    pecas.push_back(Forma{.cx = x + ox * k, .cy = y + oy * k, .meia_largura = 15 * k, .meia_altura = 28 * k,
                          .raio = 15 * k, .angulo_graus = -33, .preenchimento = Rgba{0x0b, 0x0b, 0x0c, 255}});
}

Trecho trecho(std::string texto, double px, int peso, Rgba cor) {
  return {.texto = std::move(texto), .tamanho_px = px, .peso = peso, .cor = cor};
}

// The platform's measure of a piece, else the estimate of each run.
double medida(const Texto& t, const base::MedidorDeTexto& medir) {
  if (medir) {
    const double m = medir(t);
    if (std::isfinite(m)) return m;
  }
  double total = 0;
  for (const auto& r : t.trechos) total += r.espaco_antes + largura_estimada(r.texto, r.tamanho_px, r.espacamento);
  return total;
}

// The compact card: a line like a game's own counter, no frame; the mascot only while lit. `s`: device
// pixels per logical unit.
void compacto(base::Desenho& d, const CartaoDoFps& c, double s, const base::MedidorDeTexto& medir) {
  const double ESQUERDA = 6 * s, TOPO = 7 * s, PX = 15 * s, ESPACAMENTO = 0.15 * s, LADO = 15 * s, MARGEM = 6 * s;
  const Rgba cor{0xec, 0xec, 0xec, 255};
  const auto numero = caixa_da_linha(SEGOE_UI, PX, PX);  // line-height 1
  const auto unidade = caixa_da_linha(SEGOE_UI, PX);
  const double linha = std::max({numero.altura, unidade.altura, c.aceso ? LADO : 0.0});
  const double base_numero = TOPO + (linha - numero.altura) / 2 + numero.base;
  const double base_unidade = TOPO + (linha - unidade.altura) / 2 + unidade.base;
  Texto t{.x = ESQUERDA, .y_da_base = base_numero, .familia = "Segoe UI"};
  t.trechos.push_back(trecho(c.fps, PX, 400, cor));
  t.trechos.back().espacamento = ESPACAMENTO;
  t.trechos.push_back(trecho(c.unidade, PX, 400, cor));
  t.trechos.back().espacamento = ESPACAMENTO;
  t.trechos.back().desvio_da_base = base_unidade - base_numero;
  const double x = c.aceso ? ESQUERDA + medida(t, medir) + MARGEM : 0;
  d.pecas.emplace_back(std::move(t));
  if (c.aceso) mascote(d.pecas, no_pixel(x), no_pixel(TOPO + (linha - LADO) / 2), LADO, true, s);
}

// The detailed card: a framed box, its lines centred in it one under the other, 4 px apart.
void detalhado(base::Desenho& d, const CartaoDoFps& c, double s, const base::MedidorDeTexto& medir) {
  const double BORDA = 1 * s, PAD_X = 12 * s, PAD_Y = 8 * s, RAIO = 14 * s, INTERVALO = 4 * s;
  const double largura = d.largura, altura = d.altura;
  const double x0 = BORDA + PAD_X, x1 = largura - BORDA - PAD_X;
  const double y0 = BORDA + PAD_Y, h = altura - 2 * (BORDA + PAD_Y);
  d.pecas.push_back(Forma{.cx = largura / 2, .cy = altura / 2, .meia_largura = largura / 2, .meia_altura = altura / 2,
                          .raio = RAIO, .preenchimento = Rgba{6, 6, 8, 184}});
  // The border inside the box's edge, its stroke centred half a pixel in.
  d.pecas.push_back(Forma{.cx = largura / 2, .cy = altura / 2, .meia_largura = largura / 2 - BORDA / 2,
                          .meia_altura = altura / 2 - BORDA / 2, .raio = RAIO - BORDA / 2, .traco = branco(0.12),
                          .espessura_do_traco = BORDA});

  // The first line: the mascot, the number and its unit, the boost tag at the right end.
  const double MASCOTE = 22 * s, DEPOIS_DO_MASCOTE = 2 * s, VAO = 6 * s;
  const double PX_FPS = 26 * s, PX_UN = 11 * s, PX_BOOST = 10 * s, PAD_BOOST_X = 6 * s, PAD_BOOST_Y = 2 * s,
               BORDA_BOOST = 1 * s;
  const auto numero = caixa_da_linha(GEIST, PX_FPS, PX_FPS);  // line-height 1
  const auto unidade = caixa_da_linha(GEIST, PX_UN);
  const auto boost = caixa_da_linha(GEIST, PX_BOOST);
  const double altura_boost = boost.altura + 2 * (PAD_BOOST_Y + BORDA_BOOST);
  const double primeira = std::max({MASCOTE, numero.altura, unidade.altura, c.boost ? altura_boost : 0.0});

  // The lines under it: a figure line, or a note wrapped in lines 1.25 of its size apart.
  const double PX_MINI = 11.5 * s, PX_NOTA = 10.5 * s, ENTRELINHA_NOTA = 1.25;
  const auto mini = caixa_da_linha(GEIST, PX_MINI);
  const auto nota = caixa_da_linha(GEIST, PX_NOTA, PX_NOTA * ENTRELINHA_NOTA);
  std::vector<std::vector<std::string>> quebras;
  double total = primeira;
  for (const auto& l : c.linhas) {
    if (l.tipo == LinhaDoCartao::Tipo::Nota) {
      quebras.push_back(quebrar_em_linhas(l.texto, x1 - x0, [&](std::string_view linha) {
        return medida(Texto{.familia = "Geist", .trechos = {trecho(std::string(linha), PX_NOTA, 400, branco(0.6))}}, medir);
      }));
      total += INTERVALO + nota.altura * static_cast<double>(std::max<std::size_t>(quebras.back().size(), 1));
    } else {
      quebras.emplace_back();
      total += INTERVALO + mini.altura;
    }
  }
  double y = y0 + (h - total) / 2;

  mascote(d.pecas, no_pixel(x0), no_pixel(y + (primeira - MASCOTE) / 2), MASCOTE, c.aceso, s);
  const double base_numero = y + (primeira - numero.altura) / 2 + numero.base;
  Texto t{.x = x0 + MASCOTE + DEPOIS_DO_MASCOTE + VAO, .y_da_base = base_numero, .familia = "Geist"};
  t.trechos.push_back(trecho(c.fps, PX_FPS, 500, branco()));
  t.trechos.back().espacamento = -0.04 * PX_FPS;
  t.trechos.push_back(trecho(c.unidade, PX_UN, 400, branco(0.6)));
  t.trechos.back().espaco_antes = VAO;
  t.trechos.back().espacamento = 0.04 * PX_UN;
  t.trechos.back().desvio_da_base = y + (primeira - unidade.altura) / 2 + unidade.base - base_numero;
  d.pecas.emplace_back(std::move(t));
  if (c.boost) {
    d.pecas.emplace_back(Texto{.x = x1 - BORDA_BOOST - PAD_BOOST_X,
                               .y_da_base = y + (primeira - altura_boost) / 2 + BORDA_BOOST + PAD_BOOST_Y + boost.base,
                               .ancora = base::Ancora::Fim,
                               .familia = "Geist",
                               .trechos = {trecho(*c.boost, PX_BOOST, 400, branco())},
                               .caixa = CaixaDoTexto{.borda = branco(0.35), .espessura = BORDA_BOOST,
                                                     .folga_x = PAD_BOOST_X, .folga_y = PAD_BOOST_Y, .raio = 6 * s}});
  }
  y += primeira;

  for (std::size_t i = 0; i < c.linhas.size(); ++i) {
    const auto& l = c.linhas[i];
    y += INTERVALO;
    if (l.tipo == LinhaDoCartao::Tipo::Nota) {
      for (const auto& texto : quebras[i]) {
        d.pecas.emplace_back(Texto{.x = x0, .y_da_base = y + nota.base, .familia = "Geist",
                                   .trechos = {trecho(texto, PX_NOTA, 400, branco(0.6))}});
        y += nota.altura;
      }
      if (quebras[i].empty()) y += nota.altura;
      continue;
    }
    Texto m{.x = x0, .y_da_base = y + mini.base, .familia = "Geist"};
    m.trechos.push_back(trecho(l.texto + (l.forte ? " " : ""), PX_MINI, 400, branco(0.72)));
    if (l.forte) {
      m.trechos.push_back(trecho(*l.forte, PX_MINI, 500, branco()));
      if (!l.depois.empty()) m.trechos.push_back(trecho(l.depois, PX_MINI, 400, branco(0.72)));
    }
    d.pecas.emplace_back(std::move(m));
    y += mini.altura;
  }
}

// Code points of a UTF-8 text; a broken sequence counts byte by byte.
template <class F>
void por_caractere(std::string_view t, F&& f) {
  for (std::size_t i = 0; i < t.size();) {
    const auto b = static_cast<unsigned char>(t[i]);
    const std::size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
    char32_t c = n == 1 ? b : b & (0x7f >> n);
    std::size_t j = 1;
    for (; j < n && i + j < t.size() && (static_cast<unsigned char>(t[i + j]) & 0xc0) == 0x80; ++j)
      c = (c << 6) | (static_cast<unsigned char>(t[i + j]) & 0x3f);
    if (j < n) c = b, j = 1;
    f(c);
    i += j;
  }
}

// Ems of one character in a humanist UI sans, by class.
double largura_do_caractere(char32_t c) {
  switch (c) {
    case U' ': return 0.25;
    case U'.': case U',': case U':': case U';': case U'\'': case U'·': case U'!': case U'|': return 0.22;
    case U'1': return 0.4;
    case U'—': return 0.9;
    case U'%': case U'm': case U'w': case U'M': case U'W': return 0.85;
    case U'i': case U'j': case U'l': case U'I': return 0.26;
    case U'f': case U't': case U'r': return 0.38;
    default: break;
  }
  if (c >= U'0' && c <= U'9') return 0.6;
  if (c >= U'A' && c <= U'Z') return 0.68;
  if (c >= U'À' && c <= U'Þ') return 0.68;
  return 0.55;
}

}  // namespace

double largura_estimada(std::string_view utf8, double px, double espacamento) {
  double em = 0, n = 0;
  por_caractere(utf8, [&](char32_t c) {
    em += largura_do_caractere(c);
    ++n;
  });
  return em * px + n * espacamento;
}

std::vector<std::string> quebrar_em_linhas(std::string_view t, double px, double largura) {
  return quebrar_em_linhas(t, largura, [px](std::string_view linha) { return largura_estimada(linha, px); });
}

std::vector<std::string> quebrar_em_linhas(std::string_view t, double largura,
                                           const std::function<double(std::string_view)>& largura_de) {
  std::vector<std::string> linhas;
  std::string atual;
  std::size_t i = 0;
  while (i < t.size()) {
    const std::size_t fim = std::min(t.find(' ', i), t.size());
    const std::string_view palavra = t.substr(i, fim - i);
    i = fim + 1;
    if (palavra.empty()) continue;
    const std::string junto = atual.empty() ? std::string(palavra) : atual + " " + std::string(palavra);
    if (!atual.empty() && largura_de(junto) > largura) {
      linhas.push_back(std::move(atual));
      atual = std::string(palavra);
    } else {
      atual = junto;
    }
  }
  if (!atual.empty()) linhas.push_back(std::move(atual));
  return linhas;
}

base::Desenho desenho_do_cartao(const CartaoDoFps& c, double escala, const base::MedidorDeTexto& medir) {
  const double s = std::isfinite(escala) && escala > 0 ? escala : 1.0;
  const auto [largura, altura] = tamanho_do_cartao(c.compacto ? ModoDoOverlay::Minimo : ModoDoOverlay::Detalhado, s);
  base::Desenho d{.largura = largura, .altura = altura};
  if (c.compacto)
    compacto(d, c, s, medir);
  else
    detalhado(d, c, s, medir);
  return d;
}

}  // namespace quelmo::overlay
