// Applying a row as one journaled, undoable unit: every row of the table on the factory machine,
// the refusals, the rows that change nothing, a failure in the middle, a kill at every change, and
// the `apply_optimization` command.
#include <gtest/gtest.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "ajustes/aplicar.hpp"
#include "ajustes/niveis.hpp"
#include "ajustes/pc_de_aplicacao.hpp"
#include "app/registro_de_comandos.hpp"
#include "comandos/argumentos.hpp"
#include "comandos/comandos.hpp"
#include "comum/filho_de_teste.hpp"
#include "estado/estado.hpp"
#include "mudancas/desfazer.hpp"
#include "mudancas/pendencia.hpp"
#include "simulado/maquina/plataforma_simulada.hpp"
#include "so/tempo.hpp"

namespace quelmo::teste {
namespace {

namespace fs = std::filesystem;
using mudancas::HistoricoCarregado;
using mudancas::OptimizationResult;

constexpr std::string_view GAMEDVR_POLITICA = R"(SOFTWARE\Policies\Microsoft\Windows\GameDVR)";

bool ha_diario() { return static_cast<bool>(so::arquivos().metadados(mudancas::caminho_do_diario())); }

class Aplicar : public PcDeAplicacao {
 protected:
  explicit Aplicar(MaquinaDeTeste m = MaquinaDeTeste("windows11-de-fabrica")) : PcDeAplicacao(std::move(m)) {
    ajustes::preencher_ganchos_da_tabela(h_.ganchos);
  }

  HistoricoCarregado h_ = mudancas::ler_historico_de_mudancas();
};

// ---- Every row ----

TEST(CadaLinhaDaTabela, AplicaEDesfazDeixandoAMaquinaComoEstava) {
  for (const auto& linha : ajustes::tabela_de_ajustes()) {
    const std::string id(linha.id);
    SCOPED_TRACE(id);
    auto pc = MaquinaDeTeste("windows11-de-fabrica").criar();
    so::GuardaDePlataforma guarda(pc.plataforma);
    esquecer_o_lado_de_aplicar();
    auto h = mudancas::ler_historico_de_mudancas();
    ajustes::preencher_ganchos_da_tabela(h.ganchos);
    const std::string antes = retrato(*pc.maquina);

    auto r = ajustes::aplicar_ajuste_por_id(h, id);
    if (ajustes::retirado_de_fabrica(id)) {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error(), std::string(id) + " foi retirado do QUELMO: não mudou FPS nem fluidez em jogo. Se estiver aplicado, "
                                      "ainda dá para desfazer.");
      EXPECT_EQ(retrato(*pc.maquina), antes);
      EXPECT_TRUE(h.entradas.empty());
      continue;
    }
    ASSERT_TRUE(r) << r.error();
    EXPECT_TRUE(r->success) << r->message;
    EXPECT_TRUE(r->applied) << r->message;
    EXPECT_EQ(r->actions.size(), linha.actions.size());
    EXPECT_FALSE(ha_diario());
    ASSERT_EQ(h.entradas.size(), 1u);
    EXPECT_EQ(h.entradas[0].changes.size(), r->changes_count);

    auto desfeito = mudancas::desfazer_do_historico(id, h);
    ASSERT_TRUE(desfeito) << desfeito.error();
    EXPECT_TRUE(desfeito->success);
    EXPECT_EQ(retrato(*pc.maquina), antes);
    EXPECT_TRUE(h.entradas.empty());
    EXPECT_FALSE(ha_diario());
  }
}

// ---- Refusals and rows already in place ----

class Recusas : public Aplicar {};

TEST_F(Recusas, NadaEMexidoNemRegistrado) {
  ajustes::substituir_ajustes_desligados({"disable_gamedvr"});
  struct Caso {
    std::string id, erro;
  };
  for (const auto& c : std::vector<Caso>{
           {"Disable_gamedvr", "Unknown optimization: Disable_gamedvr"},
           {"disable_gamedvr",
            "disable_gamedvr está desligado pela equipe do QUELMO por enquanto: em parte dos PCs ele não se comportou "
            "bem. Se estiver aplicado, ainda dá para desfazer."},
           {"disable_telemetry",
            "disable_telemetry foi retirado do QUELMO: não mudou FPS nem fluidez em jogo. Se estiver aplicado, ainda dá "
            "para desfazer."},
       }) {
    SCOPED_TRACE(c.id);
    const std::string antes = retrato(*pc_.maquina);
    auto r = ajustes::aplicar_ajuste_por_id(h_, c.id);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), c.erro);
    EXPECT_EQ(retrato(*pc_.maquina), antes);
    EXPECT_TRUE(h_.entradas.empty());
    EXPECT_FALSE(ha_diario());
  }
}

TEST_F(Recusas, JaNoHistoricoRespondeAplicadaMesmoRetiradaOuDesligada) {
  ajustes::substituir_ajustes_desligados({"disable_gamedvr"});
  for (std::string id : {"disable_gamedvr", "disable_telemetry", "mpo_desligado"}) {
    SCOPED_TRACE(id);
    mudancas::AppliedOptimization e{id, id, 1, {}};
    ASSERT_TRUE(mudancas::registrar_no_historico(h_, e));
    const std::string antes = retrato(*pc_.maquina);
    auto r = ajustes::aplicar_ajuste_por_id(h_, id);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->message, "Vazezevção já estava aplicada.");
    EXPECT_TRUE(r->success && r->applied);
    EXPECT_EQ(r->changes_count, 0u);
    EXPECT_TRUE(r->actions.empty());
    EXPECT_EQ(retrato(*pc_.maquina), antes);
  }
  EXPECT_EQ(h_.entradas.size(), 3u);
}

class SemAdministrador : public Aplicar {
 protected:
  SemAdministrador() : Aplicar(MaquinaDeTeste("windows11-de-fabrica-sem-admin")) {}
};

TEST_F(SemAdministrador, LinhaQuePedeAdministradorERecusadaAntesDeTudo) {
  const std::string antes = retrato(*pc_.maquina);
  auto r = ajustes::aplicar_ajuste_por_id(h_, "disable_gamedvr");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "disable_gamedvr exige executar o programa como administrador.");
  EXPECT_EQ(retrato(*pc_.maquina), antes);
}

class SemMudanca : public Aplicar {};

TEST_F(SemMudanca, TudoJaNoAlvoRegistraSemMudancasESemDiario) {
  auto r = ajustes::aplicar_ajuste_por_id(h_, "accessibility_keys_off");
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(r->success && r->applied);
  EXPECT_EQ(r->changes_count, 0u);
  EXPECT_EQ(r->message, "Desligar teclas de acessibilidade acionadas sem querer aplicada.");
  ASSERT_EQ(h_.entradas.size(), 1u);
  EXPECT_TRUE(h_.entradas[0].changes.empty());
  EXPECT_FALSE(ha_diario());
}

struct CasoSemEfeito {
  std::string id;
  std::function<void(MaquinaDeTeste&)> preparar;
  std::string mensagem;
};

TEST(NadaChegouAoWindows, PuladaOuSemSuporteNaoFicaComoAplicada) {
  const std::vector<CasoSemEfeito> casos = {
      {"placa_no_clock_maximo",
       [](MaquinaDeTeste& m) {
         m.valor(so::Raiz::HKLM, R"(SYSTEM\CurrentControlSet\Control\Class\{4d36e968-e325-11ce-bfc1-08002be10318}\0000)",
                 "ProviderName", texto("Advanced Micro Devices, Inc."));
       },
       "Placa de vídeo NVIDIA sempre no clock máximo não foi aplicada: Não há placa NVIDIA neste PC. Nada foi alterado."},
      {"windowed_game_optimizations",
       [](MaquinaDeTeste& m) {
         m.valor(so::Raiz::HKLM, R"(SOFTWARE\Microsoft\Windows NT\CurrentVersion)", "CurrentBuildNumber", texto("19045"));
       },
       "Vazezevções para jogos em janela não foi aplicada: Esta opção só existe no Windows 11. Nada foi alterado."},
      {"bufferbloat_do_pacote",
       [](MaquinaDeTeste& m) {
         // Every change is announced to the journal and then refused by Windows.
         sim::EfeitoDeFalha recusa;
         recusa.tipo = sim::EfeitoDeFalha::Tipo::Saida;
         recusa.saida = "Recusado.";
         recusa.codigo_de_saida = 1;
         for (std::string script : {"setters.tcp", "setters.offload", "setters.adaptador"})
           m.falha(sim::RegraDeFalha{"powershell.script", script, recusa, 0});
       },
       ""},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.id);
    MaquinaDeTeste modelo("windows11-de-fabrica");
    c.preparar(modelo);
    auto pc = modelo.criar();
    so::GuardaDePlataforma guarda(pc.plataforma);
    esquecer_o_lado_de_aplicar();
    auto h = mudancas::ler_historico_de_mudancas();
    auto r = ajustes::aplicar_ajuste_por_id(h, c.id);
    ASSERT_TRUE(r) << r.error();
    EXPECT_FALSE(r->applied);
    if (!c.mensagem.empty()) {
      EXPECT_EQ(r->message, c.mensagem);
    }
    EXPECT_FALSE(ha_diario());
    EXPECT_FALSE(mudancas::lote_em_andamento()) << "o próximo ajuste não fica bloqueado";
    EXPECT_TRUE(h.entradas.empty()) << "continua disponível para o Vazezevr agora";
    EXPECT_FALSE(ajustes::ultimo_ajuste_quente()) << "nada ficou mais quente";
  }
}

// ---- Messages, flags and the thermal guard's slot ----

class Mensagens : public Aplicar {};

TEST_F(Mensagens, ReinicioEBarraDeTarefas) {
  auto reinicio = ajustes::aplicar_ajuste_por_id(h_, "gpu_hardware_scheduling");
  ASSERT_TRUE(reinicio) << reinicio.error();
  EXPECT_TRUE(reinicio->requires_restart);
  EXPECT_EQ(reinicio->message, "Agendamento de GPU por hardware aplicada. Reinicie o PC para o efeito valer.");

  auto barra = ajustes::aplicar_ajuste_por_id(h_, "disable_widgets");
  ASSERT_TRUE(barra) << barra.error();
  EXPECT_TRUE(barra->requires_logoff);
  EXPECT_FALSE(barra->requires_restart);
  EXPECT_EQ(barra->message,
            "Desligar os Widgets da barra de tarefas aplicada. O ajuste já está gravado; a barra de tarefas mostra a "
            "mudança depois de reiniciar o Explorador do Windows (pelo Gerenciador de Tarefas) ou de entrar de novo na "
            "conta.");
  EXPECT_EQ(barra->actions.at(0).message, barra->message.substr(barra->message.find("O ajuste")));
}

TEST_F(Mensagens, PlanoQuelmoAplicadoAvisaOGuardaTermico) {
  EXPECT_FALSE(ajustes::ultimo_ajuste_quente());
  const std::uint64_t antes = base::agora_unix();
  auto r = ajustes::aplicar_ajuste_por_id(h_, "plano_quelmo");
  const std::uint64_t depois = base::agora_unix();
  ASSERT_TRUE(r) << r.error();
  ASSERT_TRUE(r->success);
  auto quente = ajustes::ultimo_ajuste_quente();
  ASSERT_TRUE(quente);
  EXPECT_EQ(quente->nome, "Plano de energia QUELMO");
  EXPECT_GE(quente->prazo, antes + 1800);
  EXPECT_LE(quente->prazo, depois + 1800);
}

// ---- A failure in the middle ----

class FalhaNoMeio : public Aplicar {
 protected:
  FalhaNoMeio()
      : Aplicar(MaquinaDeTeste("windows11-de-fabrica")
                    .falha("registro.gravar", "HKLM\\" + std::string(GAMEDVR_POLITICA) + "\\AllowGameDVR",
                           so::ERRO_ACESSO_NEGADO, 1)) {}
};

TEST_F(FalhaNoMeio, AcaoTresFalhaEAsDuasMudancasDeAntesVoltam) {
  const std::string antes = retrato(*pc_.maquina);
  auto r = ajustes::aplicar_ajuste_por_id(h_, "disable_gamedvr");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().rfind("Desativar gravação em segundo plano (Game DVR): ", 0), 0u) << r.error();
  EXPECT_EQ(retrato(*pc_.maquina), antes);
  EXPECT_TRUE(h_.entradas.empty());
  EXPECT_FALSE(ha_diario());
  const auto linhas = log();
  EXPECT_TRUE(std::any_of(linhas.begin(), linhas.end(), [](const std::string& l) {
    return l.starts_with("WARN aplicar `disable_gamedvr`: ação 3/3 falhou (") &&
           l.ends_with("); desfazendo 2 mudança(s) já feitas");
  }));
  EXPECT_TRUE(std::any_of(linhas.begin(), linhas.end(),
                          [](const std::string& l) { return l.starts_with("WARN aplicar `disable_gamedvr`: falhou em"); }));
}

// ---- The journal ----

class Diario : public Aplicar {};

TEST_F(Diario, MudancaPelaMetadeDeOutroLoteImpedeAntesDeMexer) {
  mudancas::Pendencia outra;
  outra.id = "mpo_desligado";
  outra.nome = "outra";
  outra.mudancas = {mudancas::Hibernation{true}};
  auto c = mudancas::gravar_diario(outra);
  ASSERT_TRUE(c) << c.error();
  mudancas::largar_diario(*c);  // as a killed process leaves it
  const std::string antes = retrato(*pc_.maquina);
  auto r = ajustes::aplicar_ajuste_por_id(h_, "disable_gamedvr");
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find("ficou pela metade"), std::string::npos) << r.error();
  EXPECT_EQ(retrato(*pc_.maquina), antes) << "o jornal vem antes da primeira mudança";
  auto ainda = mudancas::ler_diario();
  ASSERT_TRUE(ainda && *ainda);
  EXPECT_EQ((*ainda)->id, "mpo_desligado") << "o jornal interrompido não é sobrescrito";
}

TEST_F(Diario, JornalQueNaoGravaNaoDeixaMudancaNemRegistro) {
  falhar(sim::RegraDeFalha{"arquivos.escrever", "*operacao-pendente*", {sim::EfeitoDeFalha::Tipo::Codigo, 112, "", 0}, 0});
  const std::string antes = retrato(*pc_.maquina);
  auto r = ajustes::aplicar_ajuste_por_id(h_, "disable_gamedvr");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().rfind("não consegui gravar o diário: ", 0), 0u) << r.error();
  EXPECT_EQ(retrato(*pc_.maquina), antes);
  EXPECT_TRUE(h_.entradas.empty());
  EXPECT_FALSE(mudancas::lote_em_andamento());
}

TEST_F(Diario, HistoricoQueNaoSalvaDeixaOJornalParaARecuperacao) {
  falhar(sim::RegraDeFalha{"arquivos.renomear", "*changes.json", {sim::EfeitoDeFalha::Tipo::Codigo, 112, "", 0}, 0});
  const std::string antes = retrato(*pc_.maquina);
  auto r = ajustes::aplicar_ajuste_por_id(h_, "disable_gamedvr");
  ASSERT_FALSE(r);
  ASSERT_TRUE(ha_diario());
  EXPECT_FALSE(mudancas::recusa_por_lote_em_andamento()) << "o lote não fica preso neste processo";
  auto diario = mudancas::ler_diario();
  ASSERT_TRUE(diario && *diario);
  EXPECT_EQ((*diario)->mudancas.size(), 3u);

  ASSERT_TRUE(pc_.maquina->anotar([](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
    e.falhas.clear();
    return {};
  }));
  auto recuperado = mudancas::terminar_pendencia(h_);
  ASSERT_TRUE(recuperado) << recuperado.error();
  EXPECT_EQ(retrato(*pc_.maquina), antes);
  EXPECT_FALSE(ha_diario());
}

// ---- The command ----

class Comando : public Aplicar {};

TEST_F(Comando, AplicaUmAjusteDeRegistroEGuardaNoHistorico) {
  app::TabelaDeComandos tabela;
  app::registrar_comandos_de_aplicar_ajustes(tabela);
  const app::LinhaDeComando* linha = tabela.achar("apply_optimization");
  ASSERT_NE(linha, nullptr);
  app::AppState estado;
  estado.historico.valor = mudancas::ler_historico_de_mudancas();

  auto chamar = [&](nlohmann::json argumentos) {
    app::ArgumentosDoComando a("apply_optimization", argumentos);
    app::ContextoDoComando c{estado, nullptr, a, *estado.execucao};
    return linha->tratador(c);
  };
  auto r = chamar({{"id", "disable_gamedvr"}});
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ((*r)["id"], "disable_gamedvr");
  EXPECT_EQ((*r)["success"], true);
  EXPECT_EQ((*r)["applied"], true);
  EXPECT_EQ((*r)["changes_count"], 3);
  EXPECT_EQ((*r)["actions"].size(), 3u);
  EXPECT_EQ((*r)["message"], "Desativar gravação em segundo plano (Game DVR) aplicada.");
  EXPECT_FALSE(ha_diario());
  ASSERT_EQ(estado.historico.valor.entradas.size(), 1u);
  EXPECT_EQ(estado.historico.valor.entradas[0].changes.size(), 3u);
  const auto gravado = mudancas::ler_historico_de_mudancas();
  ASSERT_EQ(gravado.entradas.size(), 1u) << "changes.json guardou a entrada";
  EXPECT_EQ(gravado.entradas[0], estado.historico.valor.entradas[0]);

  auto sem_id = chamar(nlohmann::json::object());
  ASSERT_FALSE(sem_id);
  EXPECT_EQ(sem_id.error(),
            "invalid args `id` for command `apply_optimization`: command apply_optimization missing required key id");
}

// ---- Killed at every change of the machine ----
//
// A child (this binary again) applies the row and is ended right after its N-th change to the machine
// (journal files included), for every N until it finishes. What it leaves must be a readable journal
// that the recovery can finish, or a history entry that the undo can take back, or an untouched
// machine; each road must end at the starting machine.

constexpr const char* kVarPasta = "QUELMO_TESTE_APLICAR_PASTA";
constexpr const char* kVarId = "QUELMO_TESTE_APLICAR_ID";

TEST(QuedaAoAplicar, DISABLED_Filho) {
  const char* pasta = std::getenv(kVarPasta);
  const char* id = std::getenv(kVarId);
  if (!pasta || !id) GTEST_SKIP();
  auto m = sim::abrir_maquina(pasta);
  if (!m) std::_Exit(10);
  so::GuardaDePlataforma guarda(sim::plataforma_simulada(*m));
  auto h = mudancas::ler_historico_de_mudancas();
  (void)ajustes::aplicar_ajuste_por_id(h, id);
  std::_Exit(0);
}

struct Apagar {
  std::string pasta;
  ~Apagar() { fs::remove_all(pasta); }
};

void matriz_de_quedas(const std::string& id) {
  int n = 1;
  for (bool terminou = false; !terminou; ++n) {
    ASSERT_LT(n, 500) << "a aplicação nunca terminou sem queda";
    SCOPED_TRACE("queda depois da mudança " + std::to_string(n));
    const std::string pasta =
        sim::pasta_temporaria_de_teste() + "/quelmo-aplicar-" + std::to_string(::getpid()) + "-" + id + "-" + std::to_string(n);
    fs::remove_all(pasta);
    const Apagar apagar{pasta};
    std::string antes;
    {
      auto pc = MaquinaDeTeste("windows11-de-fabrica").na_pasta(pasta).criar();
      so::GuardaDePlataforma guarda(pc.plataforma);
      antes = retrato(*pc.maquina);
    }
    const pid_t pid = iniciar_este_teste_como_filho(
        "QuedaAoAplicar.DISABLED_Filho", {"QUELMO_PC_QUEDA=", "QUELMO_TESTE_APLICAR_"},
        {std::string(kVarPasta) + "=" + pasta, std::string(kVarId) + "=" + id, "QUELMO_PC_QUEDA=" + std::to_string(n)});
    const int saida = esperar_filho(pid);
    ASSERT_TRUE(saida == 0 || saida == sim::CODIGO_DA_QUEDA) << saida;
    terminou = saida == 0;

    auto m = sim::abrir_maquina(pasta);
    ASSERT_TRUE(m) << m.error();
    so::GuardaDePlataforma guarda(sim::plataforma_simulada(*m));
    esquecer_o_lado_de_aplicar();
    auto h = mudancas::ler_historico_de_mudancas();
    ASSERT_EQ(h.estado.tipo, mudancas::EstadoDoHistorico::Tipo::Ok) << h.estado.motivo;
    auto diario = mudancas::ler_diario();
    ASSERT_TRUE(diario) << diario.error() << " (o jornal nunca fica pela metade)";
    const bool no_historico = !h.entradas.empty();
    if (*diario) {
      EXPECT_EQ((*diario)->id, id);
      auto r = mudancas::terminar_pendencia(h);
      ASSERT_TRUE(r) << r.error();
    } else if (no_historico) {
      EXPECT_TRUE(terminou || n > 1);
      ajustes::preencher_ganchos_da_tabela(h.ganchos);
      auto r = mudancas::desfazer_do_historico(id, h);
      ASSERT_TRUE(r) << r.error();
    }
    if (id == "plano_quelmo" && retrato(**m) != antes) {
      // Cut between copying the plan and naming it: the undo, which finds the product plan by its
      // name, leaves the unnamed copy; the next build takes that same copy up, so one more apply and
      // undo converge on the starting machine.
      ajustes::preencher_ganchos_da_tabela(h.ganchos);
      auto de_novo = ajustes::aplicar_ajuste_por_id(h, id);
      ASSERT_TRUE(de_novo) << de_novo.error();
      auto r = mudancas::desfazer_do_historico(id, h);
      ASSERT_TRUE(r) << r.error();
    }
    EXPECT_EQ(retrato(**m), antes) << (*diario ? "o jornal não tinha todas as mudanças"
                                               : no_historico ? "o histórico não tinha todas as mudanças"
                                                              : "mudança sem jornal nem histórico");
    EXPECT_TRUE(mudancas::ler_historico_de_mudancas().entradas.empty());
  }
}

TEST(QuedaAoAplicar, AjusteDeRegistroMortoEmCadaMudanca) { matriz_de_quedas("disable_gamedvr"); }
TEST(QuedaAoAplicar, RedeComPlacasMortaEmCadaMudanca) { matriz_de_quedas("bufferbloat_do_pacote"); }
TEST(QuedaAoAplicar, RegistroEBootMortoEmCadaMudanca) { matriz_de_quedas("disable_vbs"); }
TEST(QuedaAoAplicar, PlanoDeEnergiaMortoEmCadaMudanca) { matriz_de_quedas("plano_quelmo"); }

}  // namespace
}  // namespace quelmo::teste
