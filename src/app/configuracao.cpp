/*
 * Runs the start-up sequence on the application handle and answers the tray's events.
 * configurar_aplicacao publishes the handle, then interleaves the run's numbered steps with the
 * local ones: window size, web view watcher, tray, log lines, session-end hook, paused programs
 * and switched-off tweaks. The local steps return nothing, so one that finds no window or fails
 * ends early and the sequence goes on. The tray's menu ids are set here and compared again in its
 * handler. Parsing the token is kept apart from reading its file.
 */
#include "app/configuracao.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>

#include "app/ganchos.hpp"
#include "app/humor_da_bandeja.hpp"
#include "app/inicio.hpp"
#include "app/janela_principal.hpp"
#include "app/saida.hpp"
#include "app/suspensos.hpp"
#include "app/vigia_do_webview.hpp"
#include "base/json.hpp"
#include "base/textos.hpp"
#include "casca/casca.hpp"
#include "comandos/execucao.hpp"
#include "comunidade/publicado.hpp"
#include "so/arquivo_de_estado.hpp"
#include "so/log.hpp"
#include "so/pastas.hpp"
#include "so/plataforma.hpp"

namespace quelmo::app {

using base::NivelDoLog;

namespace {

constexpr double PARTE_DA_LARGURA = 0.66;
constexpr double PARTE_DA_ALTURA = 0.75;
constexpr double LARGURA_MINIMA = 900;
constexpr double ALTURA_MINIMA = 640;
constexpr std::string_view MARCA_DO_TOKEN = "\"token\"";
constexpr std::size_t MENOR_TOKEN = 16;

void anotar(NivelDoLog nivel, std::string_view texto) { base::anotar_no_log(nivel, texto); }


// The watcher goes in only after the window has accepted reporting view failures; a refusal is
// logged and ends this step alone.
void ligar_vigia(const std::shared_ptr<casca::Aplicacao>& aplicacao) {
  auto janela = aplicacao->janela(casca::JANELA_PRINCIPAL);
  if (!janela) return;
  if (auto r = janela->vigiar_falhas_da_vista(); !r) {
    anotar(NivelDoLog::Warn, "vigia do WebView2 não ligou: " + r.error());
    return;
  }
  ligar_vigia_do_webview(aplicacao);
}

// Without a recorded opening instant no line is written, since there is nothing to measure from.
void anotar_abertura() {
  const auto inicio = instante_de_abertura();
  if (!inicio) return;
  anotar(NivelDoLog::Info, fmt::format("abertura: janela pedida em {} ms", ms_reais_desde(*inicio)));
}

// The end of the Windows session reaches the main window's procedure, through a subclass of the
// program's own; a window that is not a Win32 one leaves it to the other safety nets (the exit
// sequence, the next start).
void ligar_devolucao_por_fim_de_sessao(casca::Aplicacao& aplicacao) {
  auto janela = aplicacao.janela(casca::JANELA_PRINCIPAL);
  if (!janela) return;
  const auto nativa = janela->janela_win32();
  if (!nativa) {
    anotar(NivelDoLog::Info, "Não consegui obter a janela para a devolução por fim de sessão: " + nativa.error());
    return;
  }
  // The platform may have no window support, so the pointer is tested before the call; that case
  // and a refused subclass share one log line.
  so::Janelas* janelas = so::janelas();
  if (!janelas || !janelas->subclassificar_para_fim_da_sessao(*nativa, tratar_fim_da_sessao))
    anotar(NivelDoLog::Info,
           "Não consegui ligar a devolução por fim de sessão do Windows — as outras redes de segurança continuam de "
           "pé.");
}

}  // namespace

// Works in logical pixels: 1920 × 1080 at scale 1 gives 1267.2 × 810. At scale 1.5 the monitor
// measures 1280 × 720, its shares of 844.8 × 540 fall under the minimum, and the result is 900 ×
// 640.
Tamanho tamanho_inicial(const casca::Monitor& monitor) {
  // A scale of zero or less counts as 1, which keeps the divisions below defined.
  const double escala = monitor.escala > 0 ? monitor.escala : 1.0;
  const double w = monitor.largura_px / escala;
  const double h = monitor.altura_px / escala;
  // The monitor's own size is applied last and so wins over the minimum: on a logical height of
  // 512 the minimum of 640 is cut back to 512. std::clamp would not do, as its lower bound may not
  // exceed the upper one.
  return {std::min(std::max(PARTE_DA_LARGURA * w, LARGURA_MINIMA), w),
          std::min(std::max(PARTE_DA_ALTURA * h, ALTURA_MINIMA), h)};
}

// Looks only at the first "token" key, quotes included. After "token" "0123456789abcdef" the 16
// digits are returned; 15 digits, a missing closing quote or one character that is not hexadecimal
// gives nothing, never a shortened value.
std::optional<std::string> extrair_token_do_cs2(std::string_view texto) {
  const auto marca = texto.find(MARCA_DO_TOKEN);
  if (marca == std::string_view::npos) return std::nullopt;
  std::string_view pedaco = texto.substr(marca + MARCA_DO_TOKEN.size());
  // The search stops at the next "token", so that a key with no value does not take the following
  // key for its value: in "token" "token" "0123456789abcdef" only a blank is left here, and the
  // answer is empty.
  if (const auto proxima = pedaco.find(MARCA_DO_TOKEN); proxima != std::string_view::npos)
    pedaco = pedaco.substr(0, proxima);
  const auto abre = pedaco.find('"');
  if (abre == std::string_view::npos) return std::nullopt;
  const auto fecha = pedaco.find('"', abre + 1);
  if (fecha == std::string_view::npos) return std::nullopt;
  const std::string_view valor = pedaco.substr(abre + 1, fecha - abre - 1);
  if (valor.size() < MENOR_TOKEN) return std::nullopt;
  // The cast matters: std::isxdigit is undefined for a negative char, which a byte above 127 can
  // be.
  if (!std::all_of(valor.begin(), valor.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
    return std::nullopt;
  return std::string(valor);
}

// Each failure ends quietly and leaves the stored token as it was: no game folder, an unreadable
// file, text that is not UTF-8, or no acceptable token.
void recuperar_token_do_cs2() {
  const auto pasta = achar_pasta_do_cs2();
  if (!pasta) return;
  auto texto = so::arquivos().ler(montar_caminho_do_cfg_do_cs2(*pasta));
  if (!texto || !base::utf8_valido(*texto)) return;
  if (auto token = extrair_token_do_cs2(*texto)) guardar_token_do_cs2(std::move(*token));
}

// Without a window or a monitor reading, the window keeps the size it already has.
void tamanho_inicial_da_janela(casca::Aplicacao& aplicacao) {
  auto janela = aplicacao.janela(casca::JANELA_PRINCIPAL);
  if (!janela) return;
  auto monitor = janela->monitor_atual();
  if (!monitor) return;
  const Tamanho t = tamanho_inicial(*monitor);
  (void)janela->definir_tamanho(t.largura, t.altura);
  (void)janela->centralizar();
}

void criar_bandeja(casca::Aplicacao& aplicacao) {
  casca::DefinicaoDaBandeja bandeja;
  bandeja.id = std::string(ID_DA_BANDEJA);
  bandeja.dica = "QUELMO";
  // The ids "abrir" and "sair" must match the ones tratar_menu_da_bandeja compares; an id it does
  // not know does nothing.
  bandeja.menu = {{"abrir", "Abrir o QUELMO"}, {"sair", "Sair (o FPS na tela e o Frame Boost desligam)"}};
  // A left click does not open the menu because tratar_clique_na_bandeja uses it to show the
  // window.
  bandeja.menu_no_clique_esquerdo = false;
  const FiguraDaBandeja& neutra = figura_do_humor("");
  bandeja.figura_rgba = neutra.rgba;
  bandeja.largura = neutra.largura;
  bandeja.altura = neutra.altura;
  if (auto r = aplicacao.criar_bandeja(bandeja); !r) anotar(NivelDoLog::Warn, "bandeja: " + r.error());
}

// Names are logged only when something was given back; a failure and an empty list both end
// without a line.
void devolver_pausados_na_abertura() {
  auto devolvidos = devolver_suspensos_sem_trava();
  if (!devolvidos || devolvidos->empty()) return;
  std::string nomes;
  for (const auto& s : *devolvidos) {
    if (!nomes.empty()) nomes += ", ";
    nomes += s.visivel;
  }
  anotar(NivelDoLog::Info, "Devolvi programas que tinham ficado pausados: " + nomes);
}

// Always replaces the list in memory, with an empty one when no value could be loaded, and filters
// the names before they take effect.
void carregar_ajustes_desligados() {
  base::ComoLerEstado como;
  // Only a successful refresh writes the file again: until then the damaged one stays aside, whole.
  como.aviso = [](std::string_view nome, std::string_view, std::string_view guardado) {
    return fmt::format("ajustes desligados: {} não se lia; ficou guardado como {}", nome, guardado);
  };
  const auto lido = base::carregar_estado_como<std::vector<std::string>>(
      comunidade::obter_caminho_dos_ajustes_desligados(),
      [](std::string_view texto) -> Resultado<std::vector<std::string>> {
        auto j = json::analisar(texto);
        if (!j) return std::unexpected(std::move(j.error()));
        // One element that is not a string rejects the whole list, so a damaged file is never half
        // applied. An empty array passes and means that nothing is switched off.
        if (!j->is_array() || !std::all_of(j->begin(), j->end(), [](const auto& e) { return e.is_string(); }))
          return falha("não é uma lista de nomes");
        std::vector<std::string> nomes;
        for (const auto& e : *j) nomes.push_back(e.get<std::string>());
        return nomes;
      },
      como);
  substituir_ajustes_desligados(filtrar_ajustes_desligados(lido.valor.value_or(std::vector<std::string>{})));
}

// The order is part of the behaviour. Results of the numbered steps are ignored here, so a step
// that does not start holds back none of the later ones.
void configurar_aplicacao(const std::shared_ptr<casca::Aplicacao>& aplicacao, const std::shared_ptr<Execucao>& execucao) {
  const auto iniciar_etapa = [&](int etapa, const std::shared_ptr<casca::Aplicacao>& a) {
    (void)execucao->iniciar_etapa(etapa, a);
  };
  (void)publicar_app_global(aplicacao);
  // The handle is published before this first step, so that work started by the steps can already
  // look it up.
  iniciar_etapa(2, aplicacao);
  iniciar_etapa(3, aplicacao);
  // Step 4, the token read back, runs first thing in the listener's task of step 5.
  iniciar_etapa(5, aplicacao);
  tamanho_inicial_da_janela(*aplicacao);
  ligar_vigia(aplicacao);
  criar_bandeja(*aplicacao);
  anotar(NivelDoLog::Info, LINHA_DE_INICIO);
  anotar_abertura();
  iniciar_etapa(11, aplicacao);
  ligar_devolucao_por_fim_de_sessao(*aplicacao);
  devolver_pausados_na_abertura();
  iniciar_etapa(14, aplicacao);
  carregar_ajustes_desligados();
  iniciar_etapa(16, aplicacao);
  iniciar_etapa(17, aplicacao);
  iniciar_etapa(18, aplicacao);
}

void tratar_menu_da_bandeja(casca::Aplicacao& aplicacao, std::string_view id) {
  if (id == "abrir") {
    mostrar_janela_principal(aplicacao);
  } else if (id == "sair") {
    // When the platform does not take the exit request, the exit sequence is run directly, so
    // choosing to leave still ends the program.
    if (!aplicacao.pedir_saida(0)) sair_direto_com_a_sequencia(aplicacao, 0);
  }
}

// Reacts to the release of the left button only; a press and its release would otherwise show the
// window twice.
void tratar_clique_na_bandeja(casca::Aplicacao& aplicacao, const casca::EventoDaBandeja& evento) {
  if (evento.tipo == casca::TipoDeEventoDaBandeja::Clique && evento.botao == casca::BotaoDoMouse::Esquerdo &&
      evento.estado == casca::EstadoDoBotao::Solto)
    mostrar_janela_principal(aplicacao);
}

}  // namespace quelmo::app
