#include "comandos/execucao.hpp"
#include "app/inicio.hpp"

#include "acesso/relatorio_de_abertura.hpp"
#include "ajustes/condicoes.hpp"

#include <atomic>
#include <cstdio>
#include <mutex>

#include "app/configuracao.hpp"
#include "app/construcao_do_estado.hpp"
#include "app/despacho.hpp"
#include "app/ganchos.hpp"
#include "app/instancia.hpp"
#include "app/janela_principal.hpp"
#include "app/partidas.hpp"
#include "app/recuperacao.hpp"
#include "app/registro_de_comandos.hpp"
#include "app/restaurar_tudo.hpp"
#include "app/saida.hpp"
#include "app/sessao.hpp"
#include "app/vigia_da_biblioteca.hpp"
#include "app/vigia_de_sessoes.hpp"
#include "app/vigia_do_webview.hpp"
#include "base/textos.hpp"
#include "casca/casca.hpp"
#include "casca/contexto_da_aplicacao.hpp"
#include "casca/hospedeiros.hpp"
#include "comandos/tarefas.hpp"
#include "energia/comandos/energia_de_jogo_no_app.hpp"
#include "estado/estado.hpp"
#include "jogos/cs2_gsi.hpp"
#include "so/falhas.hpp"
#include "so/log.hpp"
#include "so/plataforma.hpp"

namespace quelmo::app {
namespace {

constexpr std::string_view ARG_RESTAURAR_TUDO = "--restaurar-tudo";
constexpr std::string_view ARG_DADOS = "--dados";

// Set once per run; a test's fresh machine is a fresh run with all empty.
struct CelulasDaAbertura {
  std::mutex trava_do_app;
  std::shared_ptr<casca::Aplicacao> app;
  std::mutex trava_do_instante;
  std::optional<so::Duracao> instante;
  std::mutex trava_dos_argumentos;
  std::vector<std::string> argumentos;
};
CelulasDaAbertura& celulas() {
  return so::plataforma().pertences.obter<CelulasDaAbertura>([] { return std::make_shared<CelulasDaAbertura>(); });
}

// The platform hands setup the application by reference and keeps it for the whole loop; the cell
// and the background pieces need a shared handle to it.
std::shared_ptr<casca::Aplicacao> compartilhar(casca::Aplicacao& aplicacao) {
  return std::shared_ptr<casca::Aplicacao>(&aplicacao, [](casca::Aplicacao*) {});
}

casca::Manipuladores montar_manipuladores(AppState& estado) {
  casca::Manipuladores m;
  m.despachar = criar_despachante(estado);
  m.configurar = [execucao = estado.execucao](casca::Aplicacao& aplicacao) {
    configurar_aplicacao(compartilhar(aplicacao), execucao);
  };
  m.evento_da_janela = tratar_evento_de_janela;
  m.evento_de_execucao = tratar_evento_de_execucao;
  m.clique_na_bandeja = [](const casca::EventoDaBandeja& evento) {
    if (auto app = app_global()) tratar_clique_na_bandeja(**app, evento);
  };
  m.menu_da_bandeja = [](std::string_view id) {
    if (auto app = app_global()) tratar_menu_da_bandeja(**app, id);
  };
  m.falha_do_webview = [](const casca::FalhaDoWebView& falha) {
    tratar_falha_do_webview(falha.codigo);
  };
  return m;
}

int rodar_console(const std::shared_ptr<Execucao>& execucao) {
  // From here on every panic on any thread leaves its crash file.
  base::instalar_gancho_de_panico();
  // Another instance runs: bring it forward and leave without a trace.
  if (!tomar_instancia_unica()) {
    trazer_para_frente_a_janela(casca::TITULO_DA_JANELA_PRINCIPAL);
    return 0;
  }
  abrir_sessao();
  execucao->instalar_modo_seguro([] { return modo_seguro_ligado().load(); });
  (void)registrar_instante_de_abertura();
  auto casca = casca::criar_casca(argumentos_do_processo());
  if (!casca) {
    std::fprintf(stderr, "quelmo: não foi possível montar a aplicação: %s\n", casca.error().c_str());
    return CODIGO_FALHA_INTERNA;
  }
  // The page's processes take the longest of the whole start: they start before the app's own setup.
  casca::abrir_janela_cedo(**casca);
  // Lives to the end of the process: detached tasks hold references to it until the very end.
  AppState* estado = construir_app_state(execucao).release();
  Execucao& ex = *execucao;
  registrar_turbo(ex, *estado);
  registrar_recuperacao(ex);
  registrar_vigia_de_sessoes(ex, estado);
  registrar_modo_dinamico(ex);
  registrar_energia_de_jogo(ex);
  registrar_nucleos_automaticos(ex);
  registrar_partidas(ex, *estado);
  registrar_vigia_da_biblioteca(ex, *estado);
  registrar_cores_na_abertura(ex);
  registrar_guarda_termica(ex);
  registrar_ajudas_de_rede(ex);
  registrar_configuracao_publicada(ex);
  (void)ex.registrar_tarefa("relatar_sistema_na_abertura",
                            [](Execucao&, const std::shared_ptr<casca::Aplicacao>&) { acesso::relatar_sistema_na_abertura(); });
  // The token is read back on the listener's own task, before it binds: finding the game scans the
  // game libraries, no work for the window thread.
  (void)ex.registrar_tarefa("escutar_estado_do_cs2", [](Execucao&, const std::shared_ptr<casca::Aplicacao>&) {
    recuperar_token_do_cs2();
    jogos::ouvir_o_cs2([](std::function<void()> f) { lancar_tarefa("atender_conexao_do_cs2", std::move(f)); });
  });
  // Warms the Game DVR condition so the first list or "optimise now" does not wait on the registry.
  (void)ex.registrar_tarefa("ler_game_dvr_na_abertura", [](Execucao&, const std::shared_ptr<casca::Aplicacao>&) {
    (void)rodar_bloqueante("ler_game_dvr_na_abertura", std::chrono::seconds(60), [] {
      ajustes::ler_e_guardar_estado_do_ajuste(ajustes::ClasseDoAjuste::CondicaoGameDvr);
    });
  });
  casca::Manipuladores manipuladores = montar_manipuladores(*estado);
  // Whichever host runs, a sign-out gives back what the program holds; the listener ends with the loop.
  const auto fim_da_sessao = escutar_fim_da_sessao();
  // The loop runs setup once, then the window, tray and run events until the exit sequence.
  return (*casca)->rodar(std::move(manipuladores));
}

}  // namespace

std::vector<std::string> argumentos_do_processo() {
  auto& c = celulas();
  std::lock_guard g(c.trava_dos_argumentos);
  return c.argumentos;
}

ModoDeInicio ler_linha_de_comando(const std::vector<std::string>& argumentos) {
  using Tipo = ModoDeInicio::Tipo;
  const std::size_t n = argumentos.size() <= 1 ? 0 : argumentos.size() - 1;
  if (n == 0 || argumentos[1] != ARG_RESTAURAR_TUDO) return {};
  if (n == 1) return {Tipo::RestaurarTudo, std::nullopt, {}};
  if (n == 3 && argumentos[2] == ARG_DADOS) {
    if (base::e_absoluto_windows(argumentos[3])) return {Tipo::RestaurarTudo, argumentos[3], {}};
    return {Tipo::Recusado, std::nullopt, std::string(ARG_DADOS) + " precisa de uma pasta absoluta"};
  }
  return {Tipo::Recusado, std::nullopt,
          std::string("uso: ") + std::string(ARG_RESTAURAR_TUDO) + " [" + std::string(ARG_DADOS) + " <pasta>]"};
}

Resultado<std::shared_ptr<casca::Aplicacao>> app_global() {
  auto& c = celulas();
  std::lock_guard g(c.trava_do_app);
  if (!c.app) return falha(std::string(TEXTO_AINDA_ABRINDO));
  return c.app;
}

bool publicar_app_global(std::shared_ptr<casca::Aplicacao> aplicacao) {
  auto& c = celulas();
  std::lock_guard g(c.trava_do_app);
  if (c.app || !aplicacao) return false;
  c.app = std::move(aplicacao);
  instalar_saida_de_eventos([app = c.app](std::string_view nome, const std::string& carga) { app->emitir(nome, carga); });
  return true;
}

std::optional<so::Duracao> instante_de_abertura() {
  auto& c = celulas();
  std::lock_guard g(c.trava_do_instante);
  return c.instante;
}

bool registrar_instante_de_abertura() {
  auto& c = celulas();
  std::lock_guard g(c.trava_do_instante);
  if (c.instante) return false;
  c.instante = so::relogio_real().agora();
  return true;
}

std::uint64_t ms_reais_desde(so::Duracao instante) {
  const auto decorrido = so::relogio_real().agora() - instante;
  if (decorrido.count() < 0) return 0;
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(decorrido).count());
}

int run(const std::vector<std::string>& argumentos) {
  {
    auto& c = celulas();
    std::lock_guard g(c.trava_dos_argumentos);
    c.argumentos.assign(argumentos.size() > 1 ? argumentos.begin() + 1 : argumentos.end(), argumentos.end());
  }
  const ModoDeInicio modo = ler_linha_de_comando(argumentos);
  // This run's context: the console's state and every background piece hold it to the end.
  auto execucao = std::make_shared<Execucao>();
  // The match pieces' records, for the uninstaller's run as for the console's.
  preencher_partidas(*execucao);
  switch (modo.tipo) {
    case ModoDeInicio::Tipo::Recusado:
      base::anotar_no_log(base::NivelDoLog::Warn, "argumento recusado: " + modo.motivo);
      return CODIGO_ARGUMENTO_RECUSADO;
    case ModoDeInicio::Tipo::RestaurarTudo:
      base::instalar_gancho_de_panico();
      return restaurar_tudo_pela_desinstalacao(modo.dados);
    case ModoDeInicio::Tipo::Console:
      break;
  }
  return rodar_console(execucao);
}

}  // namespace quelmo::app
