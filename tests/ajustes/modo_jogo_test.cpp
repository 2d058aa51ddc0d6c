// Game mode from the console: the switch, the status and the reset of the governor's note, through
// the page commands over a factory PC with two background programs (and a game, where said).
#include <algorithm>
#include <functional>

#include "ajustes/comandos_de_mudancas.hpp"
#include "base/textos.hpp"
#include "comum/danos_de_estado.hpp"
#include "mudancas/restaurar_tudo_partes.hpp"
#include "partida/governador.hpp"
#include "so/log.hpp"
#include "so/pastas.hpp"

namespace quelmo::teste {
namespace {

using partida::Acalmado;
using partida::Eco;
using nlohmann::json;

constexpr std::uint32_t OCIOSA = so::PRIORIDADE_OCIOSA;
constexpr so::EstadoEcoQos ECO_LIGADO{1, 1};

MaquinaDeTeste pc_com_fundo(bool com_jogo) {
  MaquinaDeTeste m("windows11-de-fabrica");
  m.processo("Discord.exe", R"(C:\Users\jogador\AppData\Local\Discord\Discord.exe)")
      .processo("Spotify.exe", R"(C:\Users\jogador\AppData\Roaming\Spotify\Spotify.exe)");
  if (com_jogo) m.processo("cs2.exe", R"(D:\Steam\steamapps\common\Counter-Strike Global Offensive\game\bin\win64\cs2.exe)");
  return m;
}

const app::TabelaDeComandos& tabela_do_modo_jogo() {
  static const app::TabelaDeComandos t = [] {
    app::TabelaDeComandos x;
    app::registrar_comandos_de_modo_jogo(x);
    return x;
  }();
  return t;
}

class ModoJogo : public ComandosDeMudancas {
 protected:
  explicit ModoJogo(bool com_jogo = false) : ComandosDeMudancas(pc_com_fundo(com_jogo)) { limpar(); }
  ~ModoJogo() override { limpar(); }

  void limpar() { mudancas::modo_jogo_pelo_turbo = false; }

  Resultado<nlohmann::ordered_json> pedir(const std::string& comando, json argumentos = json::object()) {
    const app::LinhaDeComando* linha = tabela_do_modo_jogo().achar(comando);
    if (!linha) return falha("sem a linha " + comando);
    app::ArgumentosDoComando a(comando, argumentos);
    app::ContextoDoComando c{estado_, nullptr, a, *estado_.execucao};
    return linha->tratador(c);
  }

  std::string nota() { return base::juntar_caminho(base::obter_pasta_de_dados(), "governador.json"); }
  void escrever_nota(const std::string& texto) {
    ASSERT_TRUE(so::arquivos().criar_pastas(base::obter_pasta_de_dados()));
    ASSERT_TRUE(so::arquivos().escrever(nota(), texto));
  }
  std::optional<std::string> ler_nota() {
    auto t = so::arquivos().ler(nota());
    return t ? std::optional<std::string>(*t) : std::nullopt;
  }
  std::vector<std::string> deixadas_de_lado() {
    std::vector<std::string> r;
    auto l = so::arquivos().listar(base::obter_pasta_de_dados());
    if (l)
      for (const auto& e : *l)
        if (e.nome.starts_with("governador.ilegivel-") && e.nome.ends_with(".json")) r.push_back(e.nome);
    return r;
  }

  // The program as the governor left it: priority idle, EcoQoS on; the record holds what it had.
  Acalmado acalmado(const std::string& nome) {
    Acalmado a{0, nome, 0, so::PRIORIDADE_NORMAL, Eco{Eco::Tipo::Anterior, 0, 0}};
    for (const auto& p : so::informacao().processos().value_or(std::vector<so::InformacaoDeProcesso>{}))
      if (p.nome == nome) {
        a.pid = p.pid;
        a.inicio = p.inicio_unix;
      }
    EXPECT_NE(a.pid, 0u) << nome;
    EXPECT_TRUE(so::controle().definir_prioridade(a.pid, OCIOSA));
    EXPECT_TRUE(so::controle().definir_ecoqos(a.pid, ECO_LIGADO));
    return a;
  }
  // A record whose process has ended (its pid now belongs to nobody).
  static Acalmado encerrado(const std::string& nome) { return {424242, nome, 1, so::PRIORIDADE_NORMAL, {}}; }

  std::pair<std::uint32_t, so::EstadoEcoQos> como_esta(const std::string& nome) {
    for (const auto& p : so::informacao().processos().value_or(std::vector<so::InformacaoDeProcesso>{}))
      if (p.nome == nome)
        return {so::controle().prioridade(p.pid).value_or(0), so::controle().ecoqos(p.pid).value_or(so::EstadoEcoQos{})};
    return {};
  }

  void anotar_modo_jogo_no_historico(std::vector<mudancas::ChangeRecord> mudancas = {}) {
    ASSERT_TRUE(mudancas::registrar_no_historico(
        estado_.historico.valor, {std::string(mudancas::CHAVE_DO_MODO_JOGO), "Modo jogo: energia", 1765000000, mudancas}));
  }
};

class ModoJogoComJogo : public ModoJogo {
 protected:
  ModoJogoComJogo() : ModoJogo(true) {}
};

TEST_F(ModoJogo, ZerarPorCaso) {
  struct Caso {
    std::string nome;
    std::function<void()> preparar;
    std::string resposta;  // "erro: <text>" for an error
    bool nota_fica;        // governador.json still there afterwards
    bool deixada_de_lado = false;
  };
  const std::string NADA = "Não havia nada anotado: o modo jogo já estava livre.";
  const std::string ESTRAGADA =
      "Modo jogo zerado. A anotação estava estragada e foi guardada à parte. Algum programa que tenha ficado em modo "
      "econômico volta ao normal quando for reaberto, ou quando o PC reiniciar.";
  const std::string DESLIGUE = "erro: Desligue o modo jogo antes de zerar.";
  const std::vector<Caso> casos = {
      {"modo jogo ligado pela entrada do histórico",
       [&] {
         escrever_nota(partida::texto_dos_acalmados({acalmado("Discord.exe")}));
         anotar_modo_jogo_no_historico();
       },
       DESLIGUE, true},
      {"modo jogo ligado pelo governador",
       [&] {
         escrever_nota(partida::texto_dos_acalmados({acalmado("Discord.exe")}));
         partida::slot_do_governador().estado.emplace();
       },
       DESLIGUE, true},
      {"sem nota", [] {}, NADA, false},
      {"lista vazia", [&] { escrever_nota("[]"); }, NADA, false},
      {"arquivo de zero bytes", [&] { escrever_nota(""); }, ESTRAGADA, false, true},
      {"JSON inválido", [&] { escrever_nota("[{\"pid\": 1,"); }, ESTRAGADA, false, true},
      {"chave repetida", [&] { escrever_nota(R"([{"pid":1,"pid":2,"nome":"a","inicio":1,"prioridade_anterior":32}])"); },
       ESTRAGADA, false, true},
      {"todos os processos já acabaram",
       [&] { escrever_nota(partida::texto_dos_acalmados({encerrado("Discord.exe"), encerrado("Spotify.exe")})); },
       "Modo jogo zerado. 0 programa(s) voltaram ao normal.", false},
      {"um devolvido, um recusado pelo Windows, um encerrado",
       [&] {
         escrever_nota(partida::texto_dos_acalmados(
             {acalmado("Discord.exe"), acalmado("Spotify.exe"), encerrado("Steam.exe")}));
         falhar(sim::RegraDeFalha{"controle.definir_prioridade", "Spotify.exe", {}, 0});
       },
       "Modo jogo zerado. 1 programa(s) voltaram ao normal; Spotify.exe o Windows não deixou devolver agora e volta(m) "
       "ao normal quando for(em) reaberto(s).",
       false},
      {"nota que não se apaga depois da devolução",
       [&] {
         escrever_nota(partida::texto_dos_acalmados({acalmado("Discord.exe")}));
         falhar(sim::RegraDeFalha{"arquivos.apagar", "*governador.json", {}, 0});
       },
       "erro: não consegui apagar governador.json: ", true},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    c.preparar();
    const auto antes = ler_nota();

    auto r = pedir("zerar_modo_jogo");
    if (c.resposta.starts_with("erro: ")) {
      ASSERT_FALSE(r) << r->dump();
      EXPECT_TRUE(r.error().starts_with(c.resposta.substr(6))) << r.error();
    } else {
      ASSERT_TRUE(r) << r.error();
      EXPECT_EQ(*r, c.resposta);
    }
    EXPECT_EQ(ler_nota().has_value(), c.nota_fica);
    if (c.resposta == DESLIGUE) {
      EXPECT_EQ(ler_nota(), antes);
    }
    ASSERT_EQ(deixadas_de_lado().size(), c.deixada_de_lado ? 1u : 0u);
    if (c.deixada_de_lado) {
      EXPECT_EQ(so::arquivos().ler(base::juntar_caminho(base::obter_pasta_de_dados(), deixadas_de_lado()[0])).value_or("?"),
                *antes);
    }

    // Clean slate for the next case.
    ASSERT_TRUE(pc_.maquina->anotar([](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
      e.falhas.clear();
      return {};
    }));
    (void)so::arquivos().apagar(nota());
    for (const auto& n : deixadas_de_lado()) (void)so::arquivos().apagar(base::juntar_caminho(base::obter_pasta_de_dados(), n));
    (void)mudancas::tirar_do_historico(estado_.historico.valor, mudancas::CHAVE_DO_MODO_JOGO);
    {
      auto& slot = partida::slot_do_governador();
      std::lock_guard g(slot.trava);
      slot.estado.reset();
    }
    limpar();
  }
}

// Clearing sets each damaged note aside whole, with a warning, beside any older copy; one that cannot
// be moved stays where it is instead of being deleted.
TEST_F(ModoJogo, ZerarPoeDeLadoCadaNotaDanificadaENuncaAApaga) {
  const std::string ESTRAGADA =
      "Modo jogo zerado. A anotação estava estragada e foi guardada à parte. Algum programa que tenha ficado em modo "
      "econômico volta ao normal quando for reaberto, ou quando o PC reiniciar.";
  std::vector<std::string> vistas;
  for (const auto& d : danos_de_estado()) {
    SCOPED_TRACE(d.nome);
    quelmo::teste::esvaziar_o_log();
    d.plantar(*pc_.maquina, nota());
    const auto antes = so::arquivos().metadados(nota());
    ASSERT_TRUE(antes);
    auto r = pedir("zerar_modo_jogo");
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(*r, ESTRAGADA);
    EXPECT_FALSE(so::arquivos().metadados(nota()));
    const auto copias = deixadas_de_lado();
    ASSERT_EQ(copias.size(), vistas.size() + 1);
    std::string nova;
    for (const auto& c : copias)
      if (std::find(vistas.begin(), vistas.end(), c) == vistas.end()) nova = c;
    vistas.push_back(nova);
    const auto depois = so::arquivos().metadados(base::juntar_caminho(base::obter_pasta_de_dados(), nova));
    ASSERT_TRUE(depois);
    EXPECT_EQ(depois->tamanho, antes->tamanho);
    EXPECT_EQ(depois->pasta, antes->pasta);
    EXPECT_EQ(depois->link, antes->link);
    const std::string log = so::arquivos().ler(*base::caminho_do_log()).value_or("");
    EXPECT_NE(log.find("[WARN] governador.json ilegível ("), std::string::npos) << log;
    EXPECT_NE(log.find("guardei como " + nova + "\n"), std::string::npos) << log;
    EXPECT_EQ(so::arquivos().ler(ALVO_DO_LINK).value_or(std::string(BYTES_DO_ALVO)), BYTES_DO_ALVO);
  }

  escrever_nota("[{\"pid\": 1,");
  falhar(sim::RegraDeFalha{"arquivos.renomear", "*governador.json", {}, 0});
  auto r = pedir("zerar_modo_jogo");
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("não consegui tirar governador.json do caminho: ")) << r.error();
  EXPECT_EQ(ler_nota(), "[{\"pid\": 1,");
}

TEST_F(ModoJogo, ZerarDevolvePrioridadeEEcoQosDeAntes) {
  escrever_nota(partida::texto_dos_acalmados({acalmado("Discord.exe"), acalmado("Spotify.exe")}));
  auto r = pedir("zerar_modo_jogo");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, "Modo jogo zerado. 2 programa(s) voltaram ao normal.");
  for (const char* n : {"Discord.exe", "Spotify.exe"}) {
    EXPECT_EQ(como_esta(n).first, so::PRIORIDADE_NORMAL) << n;
    EXPECT_EQ(como_esta(n).second, (so::EstadoEcoQos{0, 0})) << n;
  }
}

// Without APPDATA the data folder is the one under HOME: a note left there is still cleared.
class ModoJogoSemAppdata : public ModoJogo {
 protected:
  ModoJogoSemAppdata() {
    so::sistema().definir_ambiente("APPDATA", std::nullopt);
    so::sistema().definir_ambiente("HOME", R"(C:\Users\jogador)");
  }
};

TEST_F(ModoJogoSemAppdata, ZerarUsaAPastaDeDados) {
  ASSERT_FALSE(base::obter_pasta_de_dados_appdata());
  escrever_nota(partida::texto_dos_acalmados({acalmado("Discord.exe")}));
  auto r = pedir("zerar_modo_jogo");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, "Modo jogo zerado. 1 programa(s) voltaram ao normal.");
  EXPECT_FALSE(ler_nota());
}

TEST_F(ModoJogo, LigarSemJogoFalhaEDesligaOTurboMesmoAssim) {
  mudancas::modo_jogo_pelo_turbo = true;
  auto r = pedir("set_game_mode", {{"active", true}});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Nenhum jogo aberto agora. O modo age enquanto um jogo está rodando.");
  EXPECT_FALSE(mudancas::modo_jogo_pelo_turbo.load());
  EXPECT_FALSE(partida::slot_do_governador().estado.has_value());
}

TEST_F(ModoJogo, StatusSemJogo) {
  auto s = pedir("game_mode_status");
  ASSERT_TRUE(s) << s.error();
  EXPECT_EQ(s->dump(), R"({"game_running":false,"game":null,"active":false,"applied":[]})");
  // The history's entry alone counts as on.
  anotar_modo_jogo_no_historico();
  s = pedir("game_mode_status");
  ASSERT_TRUE(s) << s.error();
  EXPECT_EQ(s->dump(), R"({"game_running":false,"game":null,"active":true,"applied":[]})");
}

TEST_F(ModoJogo, DesligarDevolveONotadoEOPlanoDoHistorico) {
  escrever_nota(partida::texto_dos_acalmados({acalmado("Discord.exe"), encerrado("Steam.exe")}));
  anotar_modo_jogo_no_historico({mudancas::PowerPlan{"381b4222-f694-41f0-9685-ff5bb260df2e"}});
  auto r = pedir("set_game_mode", {{"active", false}});
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, "Modo jogo desligado. 1 programa(s) voltaram ao normal. O plano de energia voltou ao de antes.");
  EXPECT_FALSE(ler_nota());
  EXPECT_TRUE(ids_no_historico().empty());
  EXPECT_EQ(como_esta("Discord.exe").first, so::PRIORIDADE_NORMAL);

  r = pedir("set_game_mode", {{"active", false}});
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, "Modo jogo desligado.");
}

TEST_F(ModoJogo, DesligarComRecusaDoWindowsFicaDevendo) {
  const Acalmado spotify = acalmado("Spotify.exe");
  escrever_nota(partida::texto_dos_acalmados({acalmado("Discord.exe"), spotify}));
  falhar(sim::RegraDeFalha{"controle.definir_ecoqos", "Spotify.exe", {}, 0});
  auto r = pedir("set_game_mode", {{"active", false}});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(),
            "Modo jogo desligado só em parte. 1 programa(s) voltaram ao normal. O Windows não deixou devolver ao normal: "
            "Spotify.exe. Continuam em prioridade baixa. Estão anotados, e o QUELMO tenta de novo quando o próximo jogo "
            "fechar e na próxima abertura.");
  EXPECT_EQ(ler_nota(), partida::texto_dos_acalmados({spotify}));
}

TEST_F(ModoJogoComJogo, LigarStatusZerarRecusadoEDesligar) {
  auto r = pedir("set_game_mode", {{"active", true}});
  ASSERT_TRUE(r) << r.error();
  // A game never governed: a comparison session, and nothing on this machine competes with it.
  EXPECT_EQ(*r,
            "Partida de comparação: nesta partida o governador não mexe em nada, para o QUELMO medir Counter-Strike 2 sem "
            "ele e conferir que ele não tira FPS. Nada em segundo plano está disputando processador com Counter-Strike 2 "
            "agora.");
  // A second call finds nothing new to say.
  r = pedir("set_game_mode", {{"active", true}});
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, "Modo jogo ligado para Counter-Strike 2.");

  auto s = pedir("game_mode_status");
  ASSERT_TRUE(s) << s.error();
  EXPECT_EQ(s->dump(), R"({"game_running":true,"game":"Counter-Strike 2","active":true,"applied":[]})");

  auto z = pedir("zerar_modo_jogo");
  ASSERT_FALSE(z);
  EXPECT_EQ(z.error(), "Desligue o modo jogo antes de zerar.");

  r = pedir("set_game_mode", {{"active", false}});
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, "Modo jogo desligado.");
  s = pedir("game_mode_status");
  ASSERT_TRUE(s) << s.error();
  EXPECT_EQ((*s)["active"], false);
}

}  // namespace
}  // namespace quelmo::teste
