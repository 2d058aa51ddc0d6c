// One action against the machine: the registry kind, the verification vocabulary, the journal seen
// before every write, and the facts of a managed machine.
#include <gtest/gtest.h>

#include "acesso/registro.hpp"
#include "ajustes/executor.hpp"
#include "ajustes/pc_de_aplicacao.hpp"
#include "mudancas/executor.hpp"

namespace quelmo::teste {
namespace {

using ajustes::Conferencia;
using ajustes::MudancasDoAjuste;
using ajustes::acao::Registry;
using mudancas::ActionResult;
using mudancas::ActionStatus;
using mudancas::ChangeRecord;
using mudancas::PreviousValue;
using mudancas::RegistryValue;
namespace dado = ajustes::dado;

constexpr std::string_view DSH = R"(SOFTWARE\Policies\Microsoft\Dsh)";
constexpr std::string_view CHAVE_DO_MOUSE = R"(Control Panel\Mouse)";
constexpr std::string_view CHAVE_MOUCLASS = R"(SYSTEM\CurrentControlSet\Services\mouclass\Parameters)";
constexpr std::string_view GAMEDVR = R"(SOFTWARE\Policies\Microsoft\Windows\GameDVR)";
const std::string CHAVE_DA_BARRA =
    "O ajuste já está gravado; a barra de tarefas mostra a mudança depois de reiniciar o Explorador do Windows (pelo "
    "Gerenciador de Tarefas) ou de entrar de novo na conta.";

struct CasoDeRegistro {
  std::string nome;
  std::function<void(MaquinaDeTeste&)> preparar;
  Registry acao;
  ActionStatus status;
  std::optional<std::string> antes, depois;
  std::size_t mudancas;
  std::optional<std::string> nota;
  std::optional<std::string> erro;  // part of the error text
  std::optional<std::string> motivo;
  bool chave_da_tabela = true;  // a key the change model puts back (the HKCU services path is none)
};

TEST(AcaoDeRegistro, LeGravaSoOQueFaltaERegistraOQueOUndoPrecisa) {
  const std::vector<CasoDeRegistro> casos = {
      {"DWORD que já está no alvo",
       nullptr,
       {"HKLM", R"(SYSTEM\CurrentControlSet\Control\PriorityControl)", "Win32PrioritySeparation", dado::Dword{2}},
       ActionStatus::AlreadyOptimized, "2", "2", 0, std::nullopt, std::nullopt, std::nullopt},
      {"texto 0 sobre um DWORD 0 é outro tipo e é regravado",
       [](MaquinaDeTeste& m) { m.valor(so::Raiz::HKCU, std::string(CHAVE_DO_MOUSE), "MouseSpeed", dword(0)); },
       {"HKCU", CHAVE_DO_MOUSE, "MouseSpeed", dado::Text{"0"}},
       ActionStatus::Verified, "0", "\"0\"", 1, std::nullopt, std::nullopt, std::nullopt},
      {"texto 0 sobre o texto 0",
       [](MaquinaDeTeste& m) { m.valor(so::Raiz::HKCU, std::string(CHAVE_DO_MOUSE), "MouseSpeed", texto("0")); },
       {"HKCU", CHAVE_DO_MOUSE, "MouseSpeed", dado::Text{"0"}},
       ActionStatus::AlreadyOptimized, "\"0\"", "\"0\"", 0, std::nullopt, std::nullopt, std::nullopt},
      {"chave de serviço que este Windows não tem",
       [](MaquinaDeTeste& m) { m = sem_chave(m, so::Raiz::HKLM, R"(SYSTEM\CurrentControlSet\Services\mouclass)"); },
       {"HKLM", CHAVE_MOUCLASS, "MouseDataQueueSize", dado::Dword{30}},
       ActionStatus::Unsupported, std::nullopt, std::nullopt, 0, std::nullopt, std::nullopt,
       "O serviço mouclass não existe neste Windows."},
      {"o mesmo caminho no HKCU é gravado",
       [](MaquinaDeTeste& m) { m = sem_chave(m, so::Raiz::HKLM, R"(SYSTEM\CurrentControlSet\Services\mouclass)"); },
       {"HKCU", CHAVE_MOUCLASS, "MouseDataQueueSize", dado::Dword{30}},
       ActionStatus::Verified, "inexistente (a chave sumiu)", "30", 1, std::nullopt, std::nullopt, std::nullopt, false},
      {"chave nova que só mostra efeito na barra de tarefas",
       nullptr,
       {"HKLM", DSH, "AllowNewsAndInterests", dado::Dword{0}},
       ActionStatus::Verified, "inexistente (a chave sumiu)", "0", 1, CHAVE_DA_BARRA, std::nullopt, std::nullopt},
      {"gravação recusada não deixa registro nem chave criada",
       [](MaquinaDeTeste& m) {
         m.falha("registro.gravar", "HKLM\\" + std::string(GAMEDVR) + "\\AllowGameDVR", so::ERRO_ACESSO_NEGADO);
       },
       {"HKLM", GAMEDVR, "AllowGameDVR", dado::Dword{0}},
       ActionStatus::Verified, "inexistente (a chave sumiu)", std::nullopt, 0, std::nullopt, "AllowGameDVR",
       std::nullopt},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    MaquinaDeTeste modelo("windows11-de-fabrica");
    if (c.preparar) c.preparar(modelo);
    auto pc = modelo.criar();
    so::GuardaDePlataforma guarda(pc.plataforma);
    esquecer_o_lado_de_aplicar();
    const std::string antes = retrato(*pc.maquina);

    auto e = executar(c.acao);
    EXPECT_EQ(e.r.status, c.status);
    EXPECT_EQ(e.r.before_value, c.antes);
    EXPECT_EQ(e.r.after_value, c.depois);
    EXPECT_EQ(e.r.unsupported_reason, c.motivo);
    ASSERT_EQ(e.mudancas.size(), c.mudancas);
    if (c.erro) {
      ASSERT_FALSE(e.resposta);
      EXPECT_NE(e.resposta.error().find(*c.erro), std::string::npos) << e.resposta.error();
    } else {
      ASSERT_TRUE(e.resposta) << e.resposta.error();
      EXPECT_EQ(*e.resposta, c.nota);
    }
    if (c.mudancas == 0 && (c.status != ActionStatus::Verified || c.erro)) {
      EXPECT_EQ(retrato(*pc.maquina), antes) << "nada devia mudar";
    }
    // What was recorded is exactly what puts the machine back.
    if (c.chave_da_tabela) {
      ASSERT_TRUE(mudancas::reverter_mudanca(e.mudancas));
    } else {
      for (const auto& m : e.mudancas) ASSERT_TRUE(mudancas::reverter_um_registro(m));
    }
    EXPECT_EQ(retrato(*pc.maquina), antes);
  }
}

TEST(AcaoDeRegistro, TextoGravadoSobreDwordFicaComoTexto) {
  auto pc = MaquinaDeTeste("windows11-de-fabrica").valor(so::Raiz::HKCU, std::string(CHAVE_DO_MOUSE), "MouseSpeed", dword(0)).criar();
  so::GuardaDePlataforma guarda(pc.plataforma);
  esquecer_o_lado_de_aplicar();
  auto e = executar(Registry{"HKCU", CHAVE_DO_MOUSE, "MouseSpeed", dado::Text{"0"}});
  ASSERT_TRUE(e.resposta);
  ASSERT_EQ(e.mudancas.size(), 1u);
  EXPECT_EQ(std::get<RegistryValue>(e.mudancas[0]).previous, PreviousValue::de_dword(0));
  EXPECT_EQ(pc.maquina->consultar([](const sim::EstadoDaMaquina& s) {
    const auto* v = valor_na(s, so::Raiz::HKCU, CHAVE_DO_MOUSE, "MouseSpeed");
    return v ? *v : so::ValorDoRegistro{};
  }),
            texto("0"));
}

class ReleituraDoRegistro : public PcDeAplicacao {};

TEST_F(ReleituraDoRegistro, OutroProgramaReescrevendoFalhaAAcaoEMantemORegistro) {
  ComRegistroTeimoso teimoso(pc_.plataforma, so::Raiz::HKLM, std::string(DSH), "AllowNewsAndInterests");
  teimoso.registro->reescrito = dword(1);
  auto e = executar(Registry{"HKLM", DSH, "AllowNewsAndInterests", dado::Dword{0}});
  EXPECT_EQ(e.r.status, ActionStatus::VerificationFailed);
  ASSERT_FALSE(e.resposta);
  EXPECT_EQ(e.resposta.error(),
            "O Windows aceitou a gravação de AllowNewsAndInterests, mas ao reler o valor é 1. Costuma ser política de "
            "domínio ou outro programa reescrevendo a chave. Nada ficou aplicado.");
  ASSERT_EQ(e.mudancas.size(), 1u) << "o registro fica, para o undo devolver o valor de antes";
  EXPECT_EQ(std::get<RegistryValue>(e.mudancas[0]).previous.kind, mudancas::TipoDeValorAnterior::AbsentKey);
}

TEST_F(ReleituraDoRegistro, SemReleituraNaoConfirmaEJuntaANotaDaBarra) {
  ComRegistroTeimoso teimoso(pc_.plataforma, so::Raiz::HKLM, std::string(DSH), "AllowNewsAndInterests");
  teimoso.registro->sem_reler = true;
  auto e = executar(Registry{"HKLM", DSH, "AllowNewsAndInterests", dado::Dword{0}});
  EXPECT_EQ(e.r.status, ActionStatus::NotConfirmed);
  ASSERT_TRUE(e.resposta);
  EXPECT_EQ(*e.resposta,
            "AllowNewsAndInterests foi gravado, mas não foi possível reler para confirmar. " + CHAVE_DA_BARRA);
  EXPECT_EQ(e.r.after_value, std::nullopt);
  EXPECT_EQ(e.mudancas.size(), 1u);
}

TEST(AcaoDeRegistro, SoOPainelDeControleDoUsuarioEPropagado) {
  struct Caso {
    std::string hive;
    bool propaga;
  };
  for (const auto& c : {Caso{"HKCU", true}, Caso{"HKLM", false}}) {
    SCOPED_TRACE(c.hive);
    auto pc = MaquinaDeTeste("windows11-de-fabrica").criar();
    so::GuardaDePlataforma guarda(pc.plataforma);
    esquecer_o_lado_de_aplicar();
    auto e = executar(Registry{c.hive, CHAVE_DO_MOUSE, "MouseSensitivity", dado::Text{"12"}});
    ASSERT_TRUE(e.resposta) << e.resposta.error();
    const auto chamadas = sim::parametros_do_sistema_anotados();
    const bool mouse = std::any_of(chamadas.begin(), chamadas.end(), [](const so::ChamadaDeParametros& p) {
      return p.acao == so::SPI_SETMOUSE;
    });
    EXPECT_EQ(mouse, c.propaga);
  }
}

class DiarioAntesDaGravacao : public PcDeAplicacao {};

TEST_F(DiarioAntesDaGravacao, OJornalConheceAMudancaAntesDoWindows) {
  const std::vector<ChangeRecord> anteriores = {mudancas::Hibernation{true}};
  std::vector<std::vector<ChangeRecord>> vistos;
  std::vector<std::optional<std::uint32_t>> na_maquina;
  MudancasDoAjuste m([&](const std::vector<ChangeRecord>& lista) -> Resultado<void> {
    vistos.push_back(lista);
    na_maquina.push_back(ler([](const sim::EstadoDaMaquina& e) -> std::optional<std::uint32_t> {
      const auto* v = valor_na(e, so::Raiz::HKLM, R"(SYSTEM\CurrentControlSet\Control\PriorityControl)",
                               "Win32PrioritySeparation");
      return v ? sim::dword_do_valor(*v) : std::nullopt;
    }));
    return {};
  });
  m.anotar(anteriores[0]);
  ActionResult r;
  auto x = ajustes::executar_acao(
      Registry{"HKLM", R"(SYSTEM\CurrentControlSet\Control\PriorityControl)", "Win32PrioritySeparation", dado::Dword{38}},
      m, r);
  ASSERT_TRUE(x) << x.error();
  ASSERT_EQ(vistos.size(), 1u);
  const RegistryValue esperado{"HKLM", R"(SYSTEM\CurrentControlSet\Control\PriorityControl)", "Win32PrioritySeparation",
                               PreviousValue::de_dword(2)};
  EXPECT_EQ(vistos[0], (std::vector<ChangeRecord>{anteriores[0], esperado}));
  EXPECT_EQ(na_maquina[0], 2u) << "o jornal é gravado antes da mudança";
  EXPECT_EQ(m.lista(), vistos[0]);
}

TEST_F(DiarioAntesDaGravacao, JornalQueFalhaImpedeAGravacao) {
  const std::string antes = retrato(*pc_.maquina);
  MudancasDoAjuste m([](const std::vector<ChangeRecord>&) -> Resultado<void> {
    return falha("não consegui gravar o diário: disco cheio");
  });
  ActionResult r;
  auto x = ajustes::executar_acao(Registry{"HKLM", DSH, "AllowNewsAndInterests", dado::Dword{0}}, m, r);
  ASSERT_FALSE(x);
  EXPECT_EQ(x.error(), "não consegui gravar o diário: disco cheio");
  EXPECT_EQ(m.erro_do_diario(), x.error());
  EXPECT_TRUE(m.vazia());
  EXPECT_EQ(retrato(*pc_.maquina), antes);
}

TEST(Conferencia, TextosDoQueFoiRelido) {
  EXPECT_EQ(ajustes::comparar_texto_relido("off", std::nullopt), Conferencia::nao_leu());
  EXPECT_EQ(ajustes::comparar_texto_relido("off", std::string("off")), Conferencia::confere());
  EXPECT_EQ(ajustes::comparar_texto_relido("off", std::string(R"(a"b\c)")), Conferencia::difere(R"("a\"b\\c")"));
  EXPECT_EQ(ajustes::comparar_estado_relido(false, ajustes::Ligado::Sim), Conferencia::difere("true"));
  EXPECT_EQ(ajustes::comparar_com_o_alvo(dado::Text{"0"}, PreviousValue::de_dword(0)), Conferencia::difere("0"));
  EXPECT_EQ(ajustes::comparar_com_o_alvo(dado::Dword{0}, PreviousValue::absent_key()),
            Conferencia::difere("inexistente (a chave sumiu)"));
  EXPECT_EQ(ajustes::comparar_com_o_alvo(dado::Dword{0}, falha("negado")), Conferencia::nao_leu());

  auto nao_leu = ajustes::resultado_da_conferencia(Conferencia::nao_leu(), "a hibernação");
  ASSERT_TRUE(nao_leu);
  EXPECT_EQ(*nao_leu, "a hibernação foi alterado, mas não foi possível reler para confirmar.");
  auto difere = ajustes::resultado_da_conferencia(Conferencia::difere("\"auto\""), "o hipervisor no boot");
  ASSERT_FALSE(difere);
  EXPECT_EQ(difere.error(), "O Windows aceitou o comando, mas ao reler o hipervisor no boot continua \"auto\". Nada ficou aplicado.");
}

TEST(MaquinaGerenciada, QuemMontouOWindowsApareceNoMotivo) {
  struct Caso {
    std::string nome;
    std::optional<std::string> dono;
    std::string quem;
  };
  for (const auto& c : {Caso{"de fábrica", std::nullopt, "outra pessoa"},
                        Caso{"modificado", std::string("Vento OS 11 by Fulano"), "Vento OS 11 / Fulano"}}) {
    SCOPED_TRACE(c.nome);
    MaquinaDeTeste modelo("windows11-de-fabrica");
    if (c.dono)
      modelo.valor(so::Raiz::HKLM, R"(SOFTWARE\Microsoft\Windows NT\CurrentVersion)", "RegisteredOwner", texto(*c.dono));
    auto pc = modelo.criar();
    so::GuardaDePlataforma guarda(pc.plataforma);
    esquecer_o_lado_de_aplicar();
    EXPECT_EQ(ajustes::windows_modificado(), c.dono.has_value());
    ActionResult r;
    r.status = ActionStatus::UserOrOemManaged;
    ajustes::explicar_status_gerenciado(r);
    EXPECT_EQ(r.unsupported_reason, "Este Windows foi montado por " + c.quem +
                                        " e vem sem esta parte. Num Windows de fábrica ela existe — não é limitação do "
                                        "seu computador.");
  }
  ActionResult bloqueado;
  bloqueado.status = ActionStatus::BlockedByPolicy;
  bloqueado.message = "Falhou.";
  ajustes::explicar_status_gerenciado(bloqueado);
  EXPECT_EQ(bloqueado.message,
            "Falhou. Esta máquina tem política de grupo aplicada, e é ela que costuma reescrever este valor. Quem pode "
            "mudar isso é quem administra o computador.");
}

TEST(MaquinaGerenciada, APoliticaDeGrupoELidaUmaVezPorExecucao) {
  constexpr std::string_view HISTORICO = R"(SOFTWARE\Microsoft\Windows\CurrentVersion\Group Policy\History)";
  auto pc = MaquinaDeTeste("windows11-de-fabrica")
                .valor(so::Raiz::HKLM, std::string(HISTORICO) + R"(\{35378EAC-683F-11D2-A89A-00C04FBBCFA2})", "Versao",
                       dword(1))
                .criar();
  so::GuardaDePlataforma guarda(pc.plataforma);
  esquecer_o_lado_de_aplicar();
  EXPECT_TRUE(ajustes::politica_de_grupo_presente());
  ASSERT_TRUE(pc.maquina->mudar([&](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
    sim::apagar_chave(e.registro, so::Raiz::HKLM, HISTORICO);
    return {};
  }));
  EXPECT_TRUE(ajustes::politica_de_grupo_presente()) << "o fato é lido uma vez e guardado";
  // The program started again on the same machine.
  so::GuardaDePlataforma outra_execucao(std::make_shared<so::Plataforma>(*pc.plataforma));
  EXPECT_FALSE(ajustes::politica_de_grupo_presente());
}

}  // namespace
}  // namespace quelmo::teste
