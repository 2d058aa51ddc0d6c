/*
 * Works out the geometry of a window with a thin resize frame, decides which page messages may act
 * on it, and builds the settings and texts for its web view. Logical sizes become device pixels
 * through one rounding helper, and the frame width from medidas_da_borda enters both the minimum
 * bounds and the first placement. Page messages pass one shared parser, which compares origins
 * before reading the JSON; the two public request functions then narrow the name it yields. The
 * functions keep no state between calls.
 */
#include "casca/moldura_propria.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "base/json.hpp"
#include "so/pastas.hpp"

namespace quelmo::casca {

namespace {
// A zero or negative scale counts as 1.0. Halves round away from zero: 5 logical pixels at 1.5 are
// 7.5 and give 8.
std::int32_t px(double logicos, double escala) {
  return static_cast<std::int32_t>(std::lround(logicos * (escala > 0 ? escala : 1.0)));
}
std::int32_t largura_de(so::Retangulo r) { return r.direita - r.esquerda; }
std::int32_t altura_de(so::Retangulo r) { return r.baixo - r.topo; }
}  // namespace

MedidasDaBorda medidas_da_borda(double escala, bool maximizada) {
  // Zero measures make regiao_no_ponto answer Dentro for every point, so a maximised window has no
  // resizing edge.
  if (maximizada) return {};
  // At a very small scale the frame would round to 0, which means "no frame"; the floor of 1 keeps
  // the window resizable.
  return {std::max(1, px(BORDA_DE_REDIMENSIONAR, escala)), px(CANTO_DE_REDIMENSIONAR, escala)};
}

RegiaoDaJanela regiao_no_ponto(std::int32_t largura, std::int32_t altura, std::int32_t x, std::int32_t y,
                               MedidasDaBorda m) {
  // Coordinates run from 0 to largura - 1 and altura - 1; a point at x == largura is already
  // outside.
  if (m.borda <= 0 || x < 0 || y < 0 || x >= largura || y >= altura) return RegiaoDaJanela::Dentro;
  // A corner shorter than the frame is thick would leave part of the corner square counting as a
  // plain edge.
  const std::int32_t canto = std::max(m.canto, m.borda);
  const bool esquerda = x < m.borda, direita = x >= largura - m.borda;
  const bool topo = y < m.borda, baixo = y >= altura - m.borda;
  // Past this line the point is on at least one edge, which is why the last return needs to test
  // only topo.
  if (!esquerda && !direita && !topo && !baixo) return RegiaoDaJanela::Dentro;
  // Along the frame, near a corner counts as the corner: the frame alone would be a target of a few pixels.
  const bool perto_da_esquerda = x < canto, perto_da_direita = x >= largura - canto;
  const bool perto_do_topo = y < canto, perto_de_baixo = y >= altura - canto;
  // In an 800x600 window with frame 4 and corner 16, (10, 2) and (2, 10) are both TopoEsquerda,
  // while (10, 10) already left as Dentro. When a window is so small that corners overlap, the
  // order of these tests decides, top left first.
  if ((topo && perto_da_esquerda) || (esquerda && perto_do_topo)) return RegiaoDaJanela::TopoEsquerda;
  if ((topo && perto_da_direita) || (direita && perto_do_topo)) return RegiaoDaJanela::TopoDireita;
  if ((baixo && perto_da_esquerda) || (esquerda && perto_de_baixo)) return RegiaoDaJanela::BaixoEsquerda;
  if ((baixo && perto_da_direita) || (direita && perto_de_baixo)) return RegiaoDaJanela::BaixoDireita;
  if (esquerda) return RegiaoDaJanela::Esquerda;
  if (direita) return RegiaoDaJanela::Direita;
  return topo ? RegiaoDaJanela::Topo : RegiaoDaJanela::Baixo;
}

LimitesDaJanela limites_da_janela(const DefinicaoDaJanela& d, double escala, so::Retangulo monitor,
                                  so::Retangulo trabalho) {
  // Measured as not maximised whatever the window's present state, so the minimum includes the
  // frame it has once restored.
  const auto borda = medidas_da_borda(escala, false).borda;
  LimitesDaJanela l;
  // A minimum of 400 at scale 1.5 gives 600 plus two frames of 6, so 612. An absent minimum counts
  // as 0 and leaves only the frame.
  l.largura_minima = px(d.largura_minima.value_or(0), escala) + 2 * borda;
  l.altura_minima = px(d.altura_minima.value_or(0), escala) + 2 * borda;
  // With a monitor starting at 1920 and its work area at 1980, this is 60, not 1980.
  l.x_maximizada = trabalho.esquerda - monitor.esquerda;
  l.y_maximizada = trabalho.topo - monitor.topo;
  l.largura_maximizada = largura_de(trabalho);
  l.altura_maximizada = altura_de(trabalho);
  return l;
}

so::Retangulo lugar_centralizado(const DefinicaoDaJanela& d, double escala, so::Retangulo trabalho, double largura,
                                 double altura) {
  const auto borda = medidas_da_borda(escala, false).borda;
  // The work area stands in for the monitor because only the minimums, which don't depend on
  // either rectangle, are used.
  const auto limites = limites_da_janela(d, escala, trabalho, trabalho);
  // The cap to the work area comes first and the minimum last, so the minimum wins when the two
  // conflict.
  const std::int32_t w =
      std::max(std::min(px(largura, escala) + 2 * borda, largura_de(trabalho)), limites.largura_minima);
  const std::int32_t h = std::max(std::min(px(altura, escala) + 2 * borda, altura_de(trabalho)), limites.altura_minima);
  // A width of 1008 in a work area of 1920 leaves 912, so the left margin is 456. If the minimum
  // exceeds the work area the margin is negative and the window overhangs both sides.
  const std::int32_t x = trabalho.esquerda + (largura_de(trabalho) - w) / 2;
  const std::int32_t y = trabalho.topo + (altura_de(trabalho) - h) / 2;
  return {x, y, x + w, y + h};
}

// Cuts at the first `/`, `?` or `#` after the host, or keeps the whole text when there is none.
// Text without `://` gives an empty origin, which is why pedido_da_janela refuses an empty page
// origin: two empty ones would compare equal.
std::string origem_do_endereco(std::string_view endereco) {
  const auto esquema = endereco.find("://");
  if (esquema == std::string_view::npos) return {};
  const auto fim = endereco.find_first_of("/?#", esquema + 3);
  return std::string(endereco.substr(0, fim));
}

namespace {
// The window operation's name a message of the page's own origin asks for.
std::optional<std::string> pedido_da_janela(std::string_view origem_da_pagina, std::string_view origem_da_mensagem,
                                            std::string_view texto) {
  // A page of another origin (a link followed, a frame) asks nothing of the window.
  if (origem_da_pagina.empty() || origem_do_endereco(origem_da_mensagem) != origem_da_pagina) return std::nullopt;
  auto j = json::analisar(texto);
  // The order counts: the size is known before anything is indexed, and both types before
  // get<std::string>, which throws on a non-string.
  if (!j || !j->is_array() || j->size() != 2 || !(*j)[0].is_string() || !(*j)[1].is_string()) return std::nullopt;
  if ((*j)[0].get<std::string>() != "janela") return std::nullopt;
  return (*j)[1].get<std::string>();
}
}  // namespace

// origem_da_pagina must already be cut to an origin, since only the message's side is cut before
// comparing. The name must then be a known operation and one the context permits for the main
// window.
std::optional<OperacaoDaJanela> pedido_da_pagina(const ContextoDaAplicacao& contexto, std::string_view origem_da_pagina,
                                                 std::string_view origem_da_mensagem, std::string_view texto) {
  const auto nome = pedido_da_janela(origem_da_pagina, origem_da_mensagem, texto);
  if (!nome) return std::nullopt;
  const auto operacao = operacao_pelo_nome(*nome);
  if (!operacao || !operacao_permitida(contexto, JANELA_PRINCIPAL, *operacao)) return std::nullopt;
  return operacao;
}

bool pedido_de_estado(std::string_view origem_da_pagina, std::string_view origem_da_mensagem, std::string_view texto) {
  // A refused message is nullopt, which compares unequal to the text and gives false.
  return pedido_da_janela(origem_da_pagina, origem_da_mensagem, texto) == "estado";
}

std::string resposta_de_estado(const EstadoDaJanelaPropria& e) {
  // The guarded scale is both the divisor and the value reported, so 1500 pixels at 1.5 are told
  // as 1000, and a scale of 0 can't divide by zero.
  const double escala = e.escala > 0 ? e.escala : 1.0;
  nlohmann::ordered_json estado{{"maximizada", e.maximizada},
                                {"focada", e.focada},
                                {"largura", std::lround(e.largura_px / escala)},
                                {"altura", std::lround(e.altura_px / escala)},
                                {"escala", escala}};
  return json::escrever_json_compacto(nlohmann::ordered_json::array({"janela", "estado", std::move(estado)}));
}

AjustesDaVista ajustes_da_vista(const DefinicaoDaJanela& d, bool oficial) {
  AjustesDaVista a;
  a.ferramentas_do_desenvolvedor = !oficial;
  a.menu_do_navegador = false;
  a.atalhos_do_navegador = false;
  a.zoom = d.atalhos_de_zoom;
  a.barra_de_status = false;
  a.mensagens_da_pagina = true;
  return a;
}

std::string pasta_de_dados_do_webview2() { return base::obter_pasta_de_dados() + "\\webview2"; }

std::string caminho_do_carregador_do_webview2(std::string_view programa) {
  const auto barra = programa.find_last_of("\\/");
  // The separator is kept in the folder part, so the file name can be appended directly.
  const std::string_view pasta = barra == std::string_view::npos ? std::string_view{} : programa.substr(0, barra + 1);
  return std::string(pasta) + std::string(ARQUIVO_DO_CARREGADOR_DO_WEBVIEW2);
}

std::string texto_sem_webview2(std::string_view etapa, std::uint32_t codigo) {
  struct Motivo {
    std::uint32_t codigo;
    std::string_view texto;
  };
  static constexpr Motivo MOTIVOS[] = {
      {0x80070002u, "o runtime do WebView2 não está instalado neste PC"},
      {0x8007007Eu, "o arquivo não está ao lado do quelmo.exe"},
      {0x800700C1u, "o arquivo não é um WebView2Loader.dll de 64 bits"},
  };
  // This wording stays for a code absent from the table. In the message, the width of 10 counts
  // the `0x`, so a code of 5 prints as 0x00000005.
  std::string_view motivo = "o WebView2 recusou";
  for (const auto& m : MOTIVOS)
    if (m.codigo == codigo) motivo = m.texto;
  return fmt::format(
      "console: sem WebView2 ({}: {}, código {:#010x}); a janela abre no Microsoft Edge. Com o runtime do "
      "WebView2 da Microsoft instalado, o QUELMO abre na sua própria janela",
      etapa, motivo, codigo);
}

}  // namespace quelmo::casca
