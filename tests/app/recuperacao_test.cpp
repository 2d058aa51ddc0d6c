/*
 * Runs the startup recovery against a simulated PC whose previous run was cut short, then checks
 * the active power plan, the marker files and the log. A marker file names the plan to reactivate;
 * success deletes it, failure keeps it and raises a counter stored in a separate file, and the
 * third failure sets the marker aside. Most tests go through the real steps, while a few inject
 * their own to check order, log wording and isolation from exceptions. Powercfg runs are counted
 * to prove when it was not called.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "comandos/execucao.hpp"
#include "ambiente_do_app.hpp"
#include "app/recuperacao.hpp"
#include "comandos/tarefas.hpp"
#include "comum/danos_de_estado.hpp"
#include "medicao/presentmon.hpp"
#include "so/plataforma.hpp"
#include "simulado/processos/contagem_de_execucoes.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/registro/registro_guardado.hpp"

namespace quelmo::teste {
namespace {

using app::DesfechoDaEtapa;
using namespace std::chrono_literals;

constexpr std::string_view PLANO_DO_QUELMO = "6a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d";
// The GUID Windows gives its built-in Balanced plan.
constexpr std::string_view EQUILIBRADO = "381b4222-f694-41f0-9685-ff5bb260df2e";

// The value `ActivePowerScheme` in this key names the plan in force, and each plan is a subkey
// named after its GUID.
constexpr std::string_view ESQUEMAS = R"(SYSTEM\CurrentControlSet\Control\Power\User\PowerSchemes)";

// Balanced active and the product's plan among the schemes, both answered by the machine's own powercfg.
so::simulado::MaquinaDeTeste com_o_plano_do_quelmo() {
  using so::simulado::valor_sz;
  // A `std::string` copy, because the subkey paths below are built with `+`, which a `string_view`
  // does not offer here.
  const std::string esquemas(ESQUEMAS);
  so::simulado::MaquinaDeTeste m;
  m.valor(so::Raiz::HKLM, esquemas, "ActivePowerScheme", valor_sz(EQUILIBRADO));
  m.valor(so::Raiz::HKLM, esquemas + "\\" + std::string(EQUILIBRADO), "FriendlyName", valor_sz("Equilibrado"));
  m.valor(so::Raiz::HKLM, esquemas + "\\" + std::string(PLANO_DO_QUELMO), "FriendlyName", valor_sz("QUELMO"));
  return m;
}

class Recuperacao : public ComMaquina {
 protected:
  // Resets the run counter so that `vezes_do_powercfg` reports this test's runs alone.
  Recuperacao() : ComMaquina(com_o_plano_do_quelmo()) { so::simulado::zerar_contagem_de_execucoes(); }

  std::uint64_t vezes_do_powercfg() {
    const auto c = so::simulado::contagem_de_execucoes();
    const auto i = c.por_nome.find("powercfg.exe");
    // A program that never ran has no entry in the map, which counts as zero.
    return i == c.por_nome.end() ? 0 : i->second;
  }

  // Reads the registry instead of asking powercfg, so checking the plan does not change the run
  // count that some tests compare.
  std::string plano_ativo() {
    return pc_.maquina->consultar([](const so::simulado::EstadoDaMaquina& e) {
      const auto* v = so::simulado::ler_valor(e.registro, so::Raiz::HKLM, ESQUEMAS, "ActivePowerScheme");
      return v ? so::simulado::texto_do_valor(*v).value_or("") : "";
    });
  }

  // Switches the plan behind the application's back, writing the registry directly and adding no
  // powercfg run.
  void ativar_no_windows(std::string_view guid) {
    ASSERT_TRUE(pc_.maquina->mudar([&](so::simulado::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
      so::simulado::definir_valor(e.registro, so::Raiz::HKLM, ESQUEMAS, "ActivePowerScheme",
                                  so::simulado::valor_sz(guid));
      return {};
    }));
  }

  // The next powercfg run answers success and does nothing, as a switch Windows accepts and then
  // ignores; the check that follows meets the machine's own powercfg again.
  void ignorar_a_proxima_troca() {
    // The rule is used up by one run, so a test that needs several failed starts calls this again
    // before each `recuperar`.
    so::simulado::RegraDeFalha r{"processo.iniciar", "powercfg.exe", {}, 1};
    r.efeito.tipo = so::simulado::EfeitoDeFalha::Tipo::Saida;
    ASSERT_TRUE(pc_.maquina->anotar([&](so::simulado::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
      e.falhas.push_back(r);
      return {};
    }));
  }

  // This overload runs the real steps with the fixture's execution object; the one below takes
  // steps supplied by the test.
  void recuperar() { app::recuperar_trabalho_interrompido(execucao_); }
  void recuperar(const app::EtapasDaRecuperacao& e) { app::recuperar_trabalho_interrompido(e, app::runtime()); }

  std::string marcador() { return no_dados(app::MARCADOR_DA_PROVA_ALTERNADA); }

  app::Execucao execucao_;
};

TEST(FormaDeResultado, EscapaComoOTextoDeDepuracao) {
  const std::vector<std::pair<DesfechoDaEtapa, std::string>> casos = {
      {DesfechoDaEtapa::feito(), "Ok(())"},
      {DesfechoDaEtapa::feito("plano de antes de volta"), R"(Ok("plano de antes de volta"))"},
      {DesfechoDaEtapa::feito(R"(aspas " e \ barra)"), R"(Ok("aspas \" e \\ barra"))"},
      {DesfechoDaEtapa::falhou("linha\nnova\tcom\r"), R"(Err("linha\nnova\tcom\r"))"},
      {DesfechoDaEtapa::falhou("\x1b[31m vermelho\x7f"), R"(Err("\u{1b}[31m vermelho\u{7f}"))"},
      {DesfechoDaEtapa::falhou("ação \xc2\x85 fim"), R"(Err("ação \u{85} fim"))"},
      {DesfechoDaEtapa::falhou(""), R"(Err(""))"},
  };
  for (const auto& [desfecho, texto] : casos) EXPECT_EQ(app::em_forma_de_resultado(desfecho), texto);
}

// Each rejected form breaks one rule: surrounding braces, 35 characters, a missing first hyphen,
// the letter `g`, a space in place of the last hyphen. The third is padded back to 36 characters,
// so length alone cannot reject it. Uppercase digits are accepted.
TEST(Guid, SoOFormatoDeTrintaESeisCaracteres) {
  const std::vector<std::pair<std::string, bool>> casos = {
      {std::string(EQUILIBRADO), true},
      {"381B4222-F694-41F0-9685-FF5BB260DF2E", true},
      {"{381b4222-f694-41f0-9685-ff5bb260df2e}", false},
      {"381b4222-f694-41f0-9685-ff5bb260df2", false},
      {"381b4222f694-41f0-9685-ff5bb260df2e0", false},
      {"381b4222-f694-41f0-9685-ff5bb260df2g", false},
      {"381b4222-f694-41f0-9685 ff5bb260df2e", false},
      {"", false},
  };
  for (const auto& [texto, guid] : casos) EXPECT_EQ(app::e_guid(texto), guid) << texto;
}

TEST_F(Recuperacao, MaquinaLimpaNaoAnotaNada) {
  recuperar();
  EXPECT_TRUE(textos_do_log().empty());
  EXPECT_EQ(vezes_do_powercfg(), 0u);
  EXPECT_FALSE(existe(no_dados(app::ARQUIVO_DE_TENTATIVAS)));
}

TEST_F(Recuperacao, ProvaAlternadaReativaOPlanoDoMarcadorEApagaOMarcador) {
  // The line ending must be trimmed before the GUID check, since the text is 38 characters long
  // with it.
  escrever(marcador(), std::string(PLANO_DO_QUELMO) + "\r\n");
  recuperar();
  EXPECT_EQ(plano_ativo(), PLANO_DO_QUELMO);
  EXPECT_EQ(textos_do_log(),
            (std::vector<std::string>{"prova alternada interrompida: plano do QUELMO reativado na abertura: Ok(())"}));
  EXPECT_FALSE(existe(marcador()));
}

// In safe mode the step is put off, not failed: powercfg does not run, nothing is logged and the
// marker remains for a later start.
TEST_F(Recuperacao, ModoSeguroNaoTrocaOPlanoEGuardaOMarcador) {
  escrever(marcador(), std::string(PLANO_DO_QUELMO) + "\n");
  execucao_.instalar_modo_seguro([] { return true; });
  recuperar();
  execucao_.instalar_modo_seguro([] { return false; });
  EXPECT_EQ(vezes_do_powercfg(), 0u);
  EXPECT_EQ(plano_ativo(), EQUILIBRADO);
  EXPECT_TRUE(existe(marcador()));
  EXPECT_TRUE(textos_do_log().empty());
  // The first start out of safe mode does it.
  recuperar();
  EXPECT_EQ(plano_ativo(), PLANO_DO_QUELMO);
  EXPECT_FALSE(existe(marcador()));
}

TEST_F(Recuperacao, MarcadorQueNaoEGuidNuncaChegaAoPowercfg) {
  // The first two begin with a valid GUID, so accepting a matching prefix or just the first line
  // would let the rest through. The whole content has to be one GUID.
  const std::string conteudos[] = {
      std::string(EQUILIBRADO) + " & calc.exe",
      std::string(EQUILIBRADO) + "\n/hibernate off",
      "/setactive SCHEME_MIN",
      "{" + std::string(EQUILIBRADO) + "}",
      "",
  };
  for (const auto& conteudo : conteudos) {
    SCOPED_TRACE(conteudo);
    escrever(marcador(), conteudo);
    recuperar();
    EXPECT_FALSE(existe(marcador()));
  }
  EXPECT_EQ(vezes_do_powercfg(), 0u);
  EXPECT_EQ(plano_ativo(), EQUILIBRADO);
  // Each set aside with a warning, never deleted: the marker is the only trace of the proof.
  const auto linhas = log();
  ASSERT_EQ(linhas.size(), std::size(conteudos));
  for (const auto& l : linhas) {
    EXPECT_EQ(l.nivel, "WARN");
    EXPECT_TRUE(l.texto.starts_with("prova_alternada_em_andamento.txt ilegível (")) << l.texto;
    // The warning ends with the name of the set-aside copy, so the text after the last space is
    // the file to look for.
    const auto guardado = l.texto.substr(l.texto.rfind(' ') + 1);
    EXPECT_TRUE(existe(no_dados(guardado))) << guardado;
  }
}

TEST_F(Recuperacao, AtivacaoQueFalhaGuardaOMarcadorPorTresAberturasEDepoisOPoeDeLado) {
  escrever(marcador(), PLANO_DO_QUELMO);
  // Powercfg reported success, so this error can only come from reading the active plan afterwards
  // and comparing it with the requested one.
  const std::string linha = std::string("prova alternada interrompida: plano do QUELMO reativado na abertura: ") +
                            "Err(\"O Windows aceitou trocar o plano, mas o ativo continua " + std::string(EQUILIBRADO) +
                            ".\")";
  // Two failed starts keep the marker. The third, below, reaches the limit, which gives four log
  // lines: three failures and the warning about the abandoned marker.
  for (int i = 0; i < 2; ++i) {
    ignorar_a_proxima_troca();
    recuperar();
  }
  EXPECT_TRUE(existe(marcador()));
  EXPECT_EQ(textos_do_log(), (std::vector<std::string>{linha, linha}));

  ignorar_a_proxima_troca();
  recuperar();
  EXPECT_EQ(plano_ativo(), EQUILIBRADO);
  EXPECT_FALSE(existe(marcador()));
  EXPECT_TRUE(existe(marcador() + ".abandonado"));
  const auto l = log();
  ASSERT_EQ(l.size(), 4u);
  EXPECT_EQ(l[2].texto, linha);
  EXPECT_EQ(l[3].nivel, "WARN");
  EXPECT_NE(l[3].texto.find("prova_alternada_em_andamento.txt"), std::string::npos) << l[3].texto;

  // The next start has nothing left to try.
  const auto antes = vezes_do_powercfg();
  recuperar();
  EXPECT_EQ(vezes_do_powercfg(), antes);
  EXPECT_EQ(log().size(), 4u);
  EXPECT_FALSE(existe(no_dados(app::ARQUIVO_DE_TENTATIVAS)));
}

// An older abandoned marker is never replaced by the next one.
TEST_F(Recuperacao, MarcadorAbandonadoNaoSubstituiOAnterior) {
  escrever(marcador() + ".abandonado", "de uma vez anterior");
  // Starts the count at 2, so the single failure below is already the third and triggers the
  // abandonment.
  escrever(no_dados(app::ARQUIVO_DE_TENTATIVAS), R"({"prova_alternada_em_andamento.txt":2})");
  escrever(marcador(), PLANO_DO_QUELMO);
  ignorar_a_proxima_troca();
  recuperar();
  EXPECT_FALSE(existe(marcador()));
  EXPECT_EQ(lido(marcador() + ".abandonado"), "de uma vez anterior");
  // The earlier file keeps its name and content, and the new one takes the next free suffix, `-2`.
  EXPECT_EQ(lido(marcador() + ".abandonado-2"), std::string(PLANO_DO_QUELMO));
  const auto l = log();
  ASSERT_FALSE(l.empty());
  EXPECT_TRUE(l.back().texto.ends_with("guardei o marcador em " + marcador() + ".abandonado-2")) << l.back().texto;
}

// A count that does not read is set aside with a warning and counting starts from one beside it.
TEST_F(Recuperacao, TentativasIlegiveisFicamDeLadoComAviso) {
  const std::string arquivo = no_dados(app::ARQUIVO_DE_TENTATIVAS);
  // Extends the shared list of damages with content specific to this file: empty text, an array
  // instead of an object, a count given as text, a negative count and a repeated key. Such content
  // must not be taken as a usable count.
  auto danos = danos_de_estado();
  for (const char* t : {"", "[]", R"({"prova_alternada_em_andamento.txt":"2"})", R"({"prova_alternada_em_andamento.txt":-1})",
                        R"({"a":1,"a":2})"})
    danos.push_back({t, [t](so::simulado::Maquina&, const std::string& c) { plantar_bytes(c, t); }});
  // An injected failure, because a count is written only when a step fails. The other steps stay
  // unset, so the marker file and powercfg play no part here.
  const app::EtapasDaRecuperacao falha_a_prova{.prova_alternada = [] { return DesfechoDaEtapa::falhou("powercfg sumiu"); }};
  for (const auto& d : danos) {
    SCOPED_TRACE(d.nome);
    quelmo::teste::esvaziar_o_log();
    d.plantar(*pc_.maquina, arquivo);
    // Taken before recovery runs, so the copy can be compared with the file in the form it had
    // when damaged.
    const auto antes = so::arquivos().metadados(arquivo);
    ASSERT_TRUE(antes);
    recuperar(falha_a_prova);
    const auto copias = copias_ilegiveis(arquivo);
    ASSERT_EQ(copias.size(), 1u);
    quelmo::teste::esperar_a_mesma_forma(*antes, no_dados(copias[0]));
    bool avisou = false;
    for (const auto& l : log())
      avisou |= l.nivel == "WARN" && l.texto.starts_with("recuperacao_tentativas.json ilegível (") &&
                l.texto.ends_with("guardei como " + copias[0]);
    EXPECT_TRUE(avisou) << ::testing::PrintToString(log());
    // Counting restarts at 1 for the failure just injected, so a damaged count cannot bring the
    // abandonment forward.
    EXPECT_EQ(lido(arquivo), R"({"prova_alternada_em_andamento.txt":1})");
    // Some damages may involve a link. If its target exists, its bytes must be intact; if it does
    // not, the fallback makes the comparison pass.
    EXPECT_EQ(lido(std::string(ALVO_DO_LINK)).value_or(std::string(BYTES_DO_ALVO)), BYTES_DO_ALVO);
    // Removes this round's damage so that the next one again expects exactly one copy.
    limpar_dano(*pc_.maquina, arquivo);
  }
}

TEST_F(Recuperacao, UmSucessoZeraAsTentativas) {
  escrever(marcador(), PLANO_DO_QUELMO);
  for (int i = 0; i < 2; ++i) {
    ignorar_a_proxima_troca();
    recuperar();
  }
  recuperar();
  EXPECT_EQ(plano_ativo(), PLANO_DO_QUELMO);
  EXPECT_FALSE(existe(marcador()));
  EXPECT_FALSE(existe(no_dados(app::ARQUIVO_DE_TENTATIVAS)));
  escrever(marcador(), PLANO_DO_QUELMO);
  // The product's plan is active after the success above. Without going back to Balanced, the
  // ignored switch would still find the requested plan in force and count as a success.
  ativar_no_windows(EQUILIBRADO);
  ignorar_a_proxima_troca();
  recuperar();
  EXPECT_TRUE(existe(marcador()));  // one failure after a success is the first again, not the third
}

// The returned texts reach the log in different forms. The engine and alternating-proof steps are
// logged as `Ok(...)` or `Err(...)`, and stay at INFO even on failure; scale and Turbo are logged
// as plain text; the last step warns on failure. The cursor step returns nothing and has no line.
TEST_F(Recuperacao, EtapasEmOrdemCadaUmaComSuaLinha) {
  std::vector<std::string> ordem;
  app::EtapasDaRecuperacao e{
      .teste_do_motor = [&] { ordem.push_back("motor"); return DesfechoDaEtapa::feito("Plano Equilibrado de volta"); },
      .prova_alternada = [&] { ordem.push_back("prova"); return DesfechoDaEtapa::falhou("powercfg sumiu"); },
      .cursor = [&] { ordem.push_back("cursor"); },
      .escala = [&] { ordem.push_back("escala"); return DesfechoDaEtapa::feito("o jogo da escala anterior já fechou"); },
      .prova_do_turbo = [&] { ordem.push_back("turbo"); return DesfechoDaEtapa::feito("nada a devolver"); },
      .travada = [&] { ordem.push_back("travada"); return DesfechoDaEtapa::falhou("a anotação ficou para a próxima"); },
  };
  recuperar(e);
  EXPECT_EQ(ordem, (std::vector<std::string>{"motor", "prova", "cursor", "escala", "turbo", "travada"}));
  EXPECT_EQ(log(), (std::vector<LinhaDoLog>{
                       {"INFO", "motor de energia: teste interrompido desfeito na abertura: Ok(\"Plano Equilibrado de volta\")"},
                       {"INFO", "prova alternada interrompida: plano do QUELMO reativado na abertura: Err(\"powercfg sumiu\")"},
                       {"INFO", "escala interrompida, na abertura: o jogo da escala anterior já fechou"},
                       {"INFO", "prova do Turbo interrompida, na abertura: nada a devolver"},
                       {"WARN", "teste da travada, na abertura: a anotação ficou para a próxima"},
                   }));
}

TEST_F(Recuperacao, EtapaQueCaiNaoParaAsOutrasESoATravadaAvisa) {
  std::vector<std::string> ordem;
  // The return type is spelled out because a lambda that only throws would be deduced as returning
  // void and would not fit a step that returns a `DesfechoDaEtapa`.
  auto cai = [](const char* o) { return [o]() -> DesfechoDaEtapa { throw std::runtime_error(o); }; };
  app::EtapasDaRecuperacao e{
      .teste_do_motor = cai("motor"),
      .prova_alternada = [&] { ordem.push_back("prova"); return DesfechoDaEtapa::nada(); },
      .cursor = [] { throw std::runtime_error("cursor"); },
      .escala = cai("escala"),
      .prova_do_turbo = [&] { ordem.push_back("turbo"); return DesfechoDaEtapa::nada(); },
      .travada = cai("travada"),
  };
  recuperar(e);
  // The two steps that did not throw still ran, in their usual order, although steps before and
  // between them failed.
  EXPECT_EQ(ordem, (std::vector<std::string>{"prova", "turbo"}));
  std::vector<LinhaDoLog> avisos;
  for (const auto& l : log())
    if (l.nivel != "ERROR") avisos.push_back(l);  // the crash records of the failed workers
  // Once the crash records are filtered out, one line remains: of the four steps that threw, only
  // the last adds a warning of its own.
  ASSERT_EQ(avisos.size(), 1u);
  EXPECT_EQ(avisos[0].nivel, "WARN");
  EXPECT_EQ(avisos[0].texto.rfind("teste da travada: a devolução na abertura caiu: ", 0), 0u) << avisos[0].texto;
}

// ---- The frame-capture session a killed run left open ----

std::vector<std::string> sessoes_de_captura(so::simulado::Maquina& m) {
  return m.consultar([](const so::simulado::EstadoDaMaquina& e) {
    std::vector<std::string> r;
    for (const auto& s : e.quadros.sessoes_do_presentmon) r.push_back(s.nome);
    return r;
  });
}

// Produces the leftover by really starting a capture in the simulated PC and killing it, not by
// planting a session in the state.
TEST_F(Recuperacao, SessaoDeCapturaDeixadaPorUmaExecucaoMortaSaiNaAbertura) {
  auto caminho = medicao::presentmon_para_rodar("sem o PresentMon");
  ASSERT_TRUE(caminho) << caminho.error();
  so::PedidoDeProcesso pedido;
  pedido.programa = *caminho;
  pedido.argumentos = medicao::argumentos_da_captura(so::processos().pid_proprio(), 60);
  auto filho = so::processos().iniciar(pedido);
  ASSERT_TRUE(filho);
  // The header comes once the session is taken: the capture runs, and dies with the run.
  ASSERT_FALSE((*filho)->ler_saida().empty());
  (*filho)->matar_arvore();
  // Waits for the process to end before looking, so the session found below belongs to a dead
  // process and not to a capture still running.
  ASSERT_TRUE((*filho)->esperar(60s));
  filho->reset();
  // Confirms the starting condition: the session outlives the process that opened it. Without this
  // check, the empty list after recovery would prove nothing.
  ASSERT_EQ(sessoes_de_captura(*pc_.maquina), std::vector<std::string>{"QUELMO"});

  recuperar();
  EXPECT_EQ(sessoes_de_captura(*pc_.maquina), std::vector<std::string>{});
  EXPECT_EQ(log(), std::vector<LinhaDoLog>{});  // nothing to tell the person
}

}  // namespace
}  // namespace quelmo::teste
