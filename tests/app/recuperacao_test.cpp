#include <gtest/gtest.h>

#include <mutex>
#include <stdexcept>

#include "ambiente_do_app.hpp"
#include "app/recuperacao.hpp"
#include "app/tarefas.hpp"
#include "so/simulado/ferramentas.hpp"

namespace quelmo::teste {
namespace {

using app::DesfechoDaEtapa;

constexpr std::string_view PLANO_DO_QUELMO = "6a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d";
constexpr std::string_view EQUILIBRADO = "381b4222-f694-41f0-9685-ff5bb260df2e";

// powercfg as the recovery meets it: /setactive switches the plan (unless told to ignore it),
// /getactivescheme prints the active one as the Portuguese tool does.
struct Powercfg {
  std::mutex trava;
  std::string ativo{EQUILIBRADO};
  bool ignora_troca = false;
  std::vector<std::vector<std::string>> chamadas;
};

Powercfg& powercfg() {
  static Powercfg p;
  return p;
}

void registrar_powercfg() {
  so::simulado::registrar_ferramenta(
      "powercfg.exe", [](const so::PedidoDeProcesso& pedido, so::simulado::Maquina&, so::simulado::SaidaDoSubstituto& saida) {
        auto& p = powercfg();
        std::lock_guard g(p.trava);
        p.chamadas.push_back(pedido.argumentos);
        if (pedido.argumentos.size() == 2 && pedido.argumentos[0] == "/setactive") {
          if (!p.ignora_troca) p.ativo = pedido.argumentos[1];
          return std::uint32_t{0};
        }
        if (pedido.argumentos.size() == 1 && pedido.argumentos[0] == "/getactivescheme") {
          saida.escrever_texto("GUID do Esquema de Energia: " + p.ativo + "  (Equilibrado)\r\n");
          return std::uint32_t{0};
        }
        return so::simulado::recusar(saida, "powercfg: argumentos que o teste não conhece");
      });
}

class Recuperacao : public ComMaquina {
 protected:
  Recuperacao() {
    registrar_powercfg();
    std::lock_guard g(powercfg().trava);
    powercfg().ativo = std::string(EQUILIBRADO);
    powercfg().ignora_troca = false;
    powercfg().chamadas.clear();
  }

  std::vector<std::vector<std::string>> chamadas() {
    std::lock_guard g(powercfg().trava);
    return powercfg().chamadas;
  }

  void recuperar() { app::recuperar_trabalho_interrompido(); }
  void recuperar(const app::EtapasDaRecuperacao& e) { app::recuperar_trabalho_interrompido(e, app::runtime()); }

  std::string marcador() { return no_dados(app::MARCADOR_DA_PROVA_ALTERNADA); }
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
  EXPECT_TRUE(chamadas().empty());
  EXPECT_FALSE(existe(no_dados(app::ARQUIVO_DE_TENTATIVAS)));
}

TEST_F(Recuperacao, ProvaAlternadaReativaOPlanoDoMarcadorEApagaOMarcador) {
  escrever(marcador(), std::string(PLANO_DO_QUELMO) + "\r\n");
  recuperar();
  EXPECT_EQ(chamadas(), (std::vector<std::vector<std::string>>{{"/setactive", std::string(PLANO_DO_QUELMO)},
                                                                 {"/getactivescheme"}}));
  EXPECT_EQ(textos_do_log(),
            (std::vector<std::string>{"prova alternada interrompida: plano do QUELMO reativado na abertura: Ok(())"}));
  EXPECT_FALSE(existe(marcador()));
}

TEST_F(Recuperacao, MarcadorQueNaoEGuidNuncaChegaAoPowercfg) {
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
  EXPECT_TRUE(chamadas().empty());
  EXPECT_TRUE(textos_do_log().empty());
}

TEST_F(Recuperacao, AtivacaoQueFalhaGuardaOMarcadorPorTresAberturasEDepoisOPoeDeLado) {
  powercfg().ignora_troca = true;
  escrever(marcador(), PLANO_DO_QUELMO);
  const std::string linha = std::string("prova alternada interrompida: plano do QUELMO reativado na abertura: ") +
                            "Err(\"O Windows aceitou trocar o plano, mas o ativo continua " + std::string(EQUILIBRADO) +
                            ".\")";
  recuperar();
  recuperar();
  EXPECT_TRUE(existe(marcador()));
  EXPECT_EQ(textos_do_log(), (std::vector<std::string>{linha, linha}));

  recuperar();
  EXPECT_FALSE(existe(marcador()));
  EXPECT_TRUE(existe(marcador() + ".abandonado"));
  const auto l = log();
  ASSERT_EQ(l.size(), 4u);
  EXPECT_EQ(l[2].texto, linha);
  EXPECT_EQ(l[3].nivel, "WARN");
  EXPECT_NE(l[3].texto.find("prova_alternada_em_andamento.txt"), std::string::npos) << l[3].texto;

  // The next start has nothing left to try.
  recuperar();
  EXPECT_EQ(log().size(), 4u);
  EXPECT_FALSE(existe(no_dados(app::ARQUIVO_DE_TENTATIVAS)));
}

TEST_F(Recuperacao, UmSucessoZeraAsTentativas) {
  escrever(marcador(), PLANO_DO_QUELMO);
  powercfg().ignora_troca = true;
  recuperar();
  recuperar();
  powercfg().ignora_troca = false;
  recuperar();
  EXPECT_FALSE(existe(marcador()));
  EXPECT_FALSE(existe(no_dados(app::ARQUIVO_DE_TENTATIVAS)));
  escrever(marcador(), PLANO_DO_QUELMO);
  powercfg().ativo = std::string(EQUILIBRADO);
  powercfg().ignora_troca = true;
  recuperar();
  EXPECT_TRUE(existe(marcador()));  // one failure after a success is the first again, not the third
}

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
  EXPECT_EQ(ordem, (std::vector<std::string>{"prova", "turbo"}));
  std::vector<LinhaDoLog> avisos;
  for (const auto& l : log())
    if (l.nivel != "ERROR") avisos.push_back(l);  // the crash records of the failed workers
  ASSERT_EQ(avisos.size(), 1u);
  EXPECT_EQ(avisos[0].nivel, "WARN");
  EXPECT_EQ(avisos[0].texto.rfind("teste da travada: a devolução na abertura caiu: ", 0), 0u) << avisos[0].texto;
}

}  // namespace
}  // namespace quelmo::teste
