// Calmed programs: their record in governador.json, giving them back by pid and start time, what
// stays owed, and the sentences that tell the player what could not go back.
#include <gtest/gtest.h>

#include <functional>

#include "pc_da_partida.hpp"
#include "partida/governador.hpp"

namespace quelmo::teste {
namespace {

using partida::Acalmado;
using partida::Eco;

// The control and state pair that acalmado() switches on. Cases that expect EcoQoS to be left
// alone compare against this same value.
constexpr so::EstadoEcoQos ECO_LIGADO{1, 1};

// The expected JSON is compared as one whole string, so key order, spacing and the shape of each
// Eco kind are all fixed here. Anterior is written as an object because it carries the two old
// masks; NaoMexido and Legado carry nothing and are written as bare strings.
TEST(NotaDoGovernador, TextoIdaEVolta) {
  const std::vector<Acalmado> lista = {
      {9001, "Discord.exe", 1765000000, 32, Eco{Eco::Tipo::Anterior, 4, 4}},
      {9005, "Spotify.exe", 1765000001, 32768, Eco{Eco::Tipo::NaoMexido}},
      {9007, "Steam.exe", 1765000002, 16384, Eco{Eco::Tipo::Legado}},
  };
  const std::string t = partida::texto_dos_acalmados(lista);
  EXPECT_EQ(t,
            R"([{"pid":9001,"nome":"Discord.exe","inicio":1765000000,"prioridade_anterior":32,"ecoqos":{"Anterior":)"
            R"({"control":4,"state":4}}},{"pid":9005,"nome":"Spotify.exe","inicio":1765000001,"prioridade_anterior":32768,)"
            R"("ecoqos":"NaoMexido"},{"pid":9007,"nome":"Steam.exe","inicio":1765000002,"prioridade_anterior":16384,)"
            R"("ecoqos":"Legado"}])");
  EXPECT_EQ(partida::ler_texto_dos_acalmados(t), lista);
  // A record of an older version without the key.
  auto velho = partida::ler_texto_dos_acalmados(R"([{"pid":1,"nome":"a","inicio":2,"prioridade_anterior":32,"x":[]}])");
  // An assertion that stops the test, because the next line dereferences the result.
  ASSERT_TRUE(velho) << velho.error();
  // A missing "ecoqos" key reads as Legado, and the unknown key "x" is passed over instead of
  // making the record unreadable.
  EXPECT_EQ(velho->at(0).ecoqos.tipo, Eco::Tipo::Legado);
  // Only "ecoqos" may be absent. A record without its pid or previous priority is refused, as are
  // Anterior without its masks, a lone object in place of the list, broken JSON, a negative pid
  // and a repeated key.
  for (const char* ruim :
       {R"([{"pid":1,"nome":"a","inicio":2}])", R"([{"nome":"a","inicio":2,"prioridade_anterior":32}])",
        R"([{"pid":1,"nome":"a","inicio":2,"prioridade_anterior":32,"ecoqos":"Anterior"}])", R"({"pid":1})", "[{]",
        R"([{"pid":-1,"nome":"a","inicio":2,"prioridade_anterior":32}])",
        R"([{"pid":1,"pid":1,"nome":"a","inicio":2,"prioridade_anterior":32}])"})
    EXPECT_FALSE(partida::ler_texto_dos_acalmados(ruim)) << ruim;
}

// A free function because the fixture passes its result to the base constructor, before the
// fixture's own members can be used.
MaquinaDeTeste com_fundo() {
  MaquinaDeTeste m("windows11-de-fabrica");
  m.processo("Discord.exe", R"(C:\Users\jogador\AppData\Local\Discord\Discord.exe)")
      .processo("Spotify.exe", R"(C:\Users\jogador\AppData\Roaming\Spotify\Spotify.exe)");
  return m;
}

class Devolucao : public PcDaPartida {
 protected:
  Devolucao() : PcDaPartida(com_fundo()) {}

  // A failed process listing counts as an empty one. A name that isn't found marks the test as
  // failed but still returns a zeroed record, since gtest's fatal assertions can't be used in a
  // function that returns a value.
  so::InformacaoDeProcesso processo(const std::string& nome) {
    for (const auto& p : so::informacao().processos().value_or(std::vector<so::InformacaoDeProcesso>{}))
      if (p.nome == nome) return p;
    ADD_FAILURE() << nome;
    return {};
  }
  // As the governor leaves a program: idle priority, EcoQoS on; the record holds what it had.
  Acalmado acalmado(const std::string& nome, std::uint32_t prioridade = so::PRIORIDADE_NORMAL, Eco eco = {Eco::Tipo::Anterior, 0, 0}) {
    // The pid and start time come from the running process, so the record matches it. The previous
    // priority and Eco come from the caller instead, which lets a case note values the process
    // never had.
    const auto p = processo(nome);
    EXPECT_TRUE(so::controle().definir_prioridade(p.pid, so::PRIORIDADE_OCIOSA));
    EXPECT_TRUE(so::controle().definir_ecoqos(p.pid, ECO_LIGADO));
    return {p.pid, nome, p.inicio_unix, prioridade, eco};
  }
  // A failed read turns into priority 0 or empty masks. No compared case expects priority 0, so a
  // failed priority read can't pass for a correct result.
  std::pair<std::uint32_t, so::EstadoEcoQos> como_esta(const std::string& nome) {
    const auto pid = processo(nome).pid;
    return {so::controle().prioridade(pid).value_or(0), so::controle().ecoqos(pid).value_or(so::EstadoEcoQos{})};
  }
};

TEST_F(Devolucao, PorCaso) {
  using Par = std::pair<std::uint32_t, so::EstadoEcoQos>;
  struct Caso {
    std::string nome;
    // A function, not a ready list, so that building the table changes no process. Each case calms
    // its program only when its turn comes.
    std::function<std::vector<Acalmado>()> preparar;
    std::uint32_t devolvidos, ja_fechados, nao_devolvidos;
    Par discord;  // how Discord.exe is left
    std::string aviso = {};  // a WARN line that must be there
  };
  const Par OCIOSO_ECO{so::PRIORIDADE_OCIOSA, ECO_LIGADO};
  // Each case hands over one record, so its three counts add up to 1. A case with an empty Par,
  // like the one for a closed program, skips the check on Discord.exe.
  const std::vector<Caso> casos = {
      {"devolvido", [&] { return std::vector{acalmado("Discord.exe")}; }, 1, 0, 0, {so::PRIORIDADE_NORMAL, {0, 0}}},
      {"pid reusado por outro processo",
       [&] {
         auto a = acalmado("Discord.exe");
         // One second of difference is enough: the pid exists, but the record counts as already
         // closed and the running process keeps its idle priority and EcoQoS.
         a.inicio -= 1;
         return std::vector{a};
       },
       0, 1, 0, OCIOSO_ECO},
      {"processo que acabou", [&] { return std::vector<Acalmado>{{424242, "Fechado.exe", 1, 32, {}}}; }, 0, 1, 0, {}},
      {"não abre",
       [&] {
         auto lista = std::vector{acalmado("Discord.exe")};
         falhar(sim::RegraDeFalha{"controle.abrir", "Discord.exe", {}, 0});
         return lista;
       },
       0, 0, 1, OCIOSO_ECO, "WARN governador: não consegui devolver Discord.exe"},
      {"recusa a prioridade, o EcoQoS volta mesmo assim",
       [&] {
         auto lista = std::vector{acalmado("Discord.exe")};
         // The rule comes after acalmado(), which sets the priority itself and would otherwise be
         // refused too.
         falhar(sim::RegraDeFalha{"controle.definir_prioridade", "Discord.exe", {}, 0});
         return lista;
       },
       0, 0, 1, {so::PRIORIDADE_OCIOSA, {0, 0}}},
      {"recusa o EcoQoS",
       [&] {
         auto lista = std::vector{acalmado("Discord.exe")};
         // The mirror of the case above: the priority goes back and EcoQoS stays on. Half a return
         // still counts as not returned.
         falhar(sim::RegraDeFalha{"controle.definir_ecoqos", "Discord.exe", {}, 0});
         return lista;
       },
       0, 0, 1, {so::PRIORIDADE_NORMAL, ECO_LIGADO}},
      {"registro antigo: as duas máscaras zeradas",
       [&] { return std::vector{acalmado("Discord.exe", so::PRIORIDADE_NORMAL, {Eco::Tipo::Legado})}; }, 1, 0, 0,
       {so::PRIORIDADE_NORMAL, {0, 0}}},
      {"EcoQoS não mexido fica como está",
       [&] { return std::vector{acalmado("Discord.exe", so::PRIORIDADE_ACIMA_DO_NORMAL, {Eco::Tipo::NaoMexido})}; }, 1, 0,
       0, {so::PRIORIDADE_ACIMA_DO_NORMAL, ECO_LIGADO}},
      {"tempo real anotado volta como normal",
       [&] { return std::vector{acalmado("Discord.exe", so::PRIORIDADE_TEMPO_REAL)}; }, 1, 0, 0,
       {so::PRIORIDADE_NORMAL, {0, 0}}, "WARN governador: a prioridade anotada de Discord.exe (256) não é uma classe comum"},
      {"só os bits do governador voltam",
       [&] { return std::vector{acalmado("Discord.exe", so::PRIORIDADE_NORMAL, {Eco::Tipo::Anterior, 0xFF, 0x0F})}; }, 1,
       0, 0, {so::PRIORIDADE_NORMAL, {0x5, 0x5}}, "WARN governador: o EcoQoS anotado de Discord.exe tinha bits"},
  };
  // All cases share one machine, and acalmado() puts Discord.exe back to idle with EcoQoS on each
  // time. In the last case the noted masks 0xFF and 0x0F both come back as 0x5, so only bits 1 and
  // 4 get through.
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    const auto lista = c.preparar();
    const auto d = partida::devolver_acalmados(lista);
    EXPECT_EQ(d.devolvidos, c.devolvidos);
    EXPECT_EQ(d.ja_fechados, c.ja_fechados);
    EXPECT_EQ(d.nao_devolvidos.size(), c.nao_devolvidos);
    if (c.nao_devolvidos) { EXPECT_EQ(d.nao_devolvidos, lista); }  // unchanged, to be tried again
    EXPECT_FALSE(d.erro_ao_gravar);
    if (c.discord != Par{}) { EXPECT_EQ(como_esta("Discord.exe"), c.discord); }
    if (!c.aviso.empty()) { EXPECT_TRUE(no_log_comecando(c.aviso)); }
    // Without this, a planted failure would still be active when the next case calls acalmado().
    sem_falhas();
  }
  EXPECT_EQ(partida::devolver_acalmados({}).devolvidos, 0u);
}

TEST_F(Devolucao, TudoDoGovernadorFicaDevendoSoOQueFalhou) {
  const auto caminho = *partida::montar_caminho_do_governador();
  partida::EstadoDoGovernador e;
  // Calmed before the failure rule is planted, and kept in a variable because the same record is
  // expected back unchanged below.
  const Acalmado spotify = acalmado("Spotify.exe");
  e.pendentes = {spotify, {424242, "Fechado.exe", 1, 32, {}}};
  e.acalmados = {acalmado("Discord.exe")};
  e.teria_agido = true;
  e.tabela.emplace();
  falhar(sim::RegraDeFalha{"controle.definir_ecoqos", "Spotify.exe", {}, 0});
  // Both lists are given back in one call. Of the three records, Discord.exe returns, Fechado.exe
  // is already closed and Spotify.exe stays owed, so it alone remains in pendentes and in the
  // file.
  auto d = partida::devolver_tudo_do_governador(e);
  EXPECT_EQ(d.devolvidos, 1u);
  EXPECT_EQ(d.ja_fechados, 1u);
  EXPECT_EQ(d.nao_devolvidos, std::vector<Acalmado>{spotify});
  EXPECT_FALSE(d.erro_ao_gravar);
  EXPECT_EQ(e.pendentes, std::vector<Acalmado>{spotify});
  EXPECT_TRUE(e.acalmados.empty());
  EXPECT_FALSE(e.teria_agido);
  EXPECT_FALSE(e.tabela);
  EXPECT_EQ(so::arquivos().ler(caminho).value_or(""), partida::texto_dos_acalmados({spotify}));

  // The same state is used again, so this second call starts from the Spotify.exe record that the
  // first one left in pendentes.
  sem_falhas();
  d = partida::devolver_tudo_do_governador(e);
  EXPECT_EQ(d.devolvidos, 1u);
  EXPECT_FALSE(so::arquivos().ler(caminho));  // nothing owed: no file
  // Nothing owed and no file: still no error.
  d = partida::devolver_tudo_do_governador(e);
  EXPECT_FALSE(d.erro_ao_gravar);
}

TEST_F(Devolucao, ArquivoIlegivelNuncaESobrescrito) {
  gravar("governador.json", "[{]");
  // Calming was asked for, but an unreadable record forces MODO_PARADO. The game and its pid are
  // kept.
  auto e = partida::carregar_governador(partida::MODO_ACALMA, "cs2.exe", 77);
  EXPECT_EQ(e.modo, partida::MODO_PARADO);
  EXPECT_EQ(e.jogo, "cs2.exe");
  EXPECT_EQ(e.pid_do_jogo, 77u);
  ASSERT_TRUE(e.erro_de_leitura);
  EXPECT_TRUE(e.erro_de_leitura->starts_with(caminho("governador.json") + " ilegível: ")) << *e.erro_de_leitura;
  EXPECT_TRUE(no_log_comecando("WARN governador: " + caminho("governador.json") + " ilegível: "));
  e.acalmados = {acalmado("Discord.exe")};
  // Programs held in memory still go back. The reading error is passed on as erro_ao_gravar and
  // the file keeps its bytes, since overwriting it would lose whatever it lists.
  const auto d = partida::devolver_tudo_do_governador(e);
  EXPECT_EQ(d.devolvidos, 1u);
  EXPECT_EQ(d.erro_ao_gravar, e.erro_de_leitura);
  EXPECT_EQ(ler_arquivo("governador.json"), "[{]");

  gravar("governador.json", partida::texto_dos_acalmados({{1, "a.exe", 2, 32, {}}}));
  // With a readable file the requested mode stands, and its records load as pendentes.
  e = partida::carregar_governador(partida::MODO_SO_ANOTA, std::nullopt, 0);
  EXPECT_EQ(e.modo, partida::MODO_SO_ANOTA);
  EXPECT_EQ(e.pendentes.size(), 1u);
  EXPECT_FALSE(e.erro_de_leitura);
}

TEST(TextoDosNaoDevolvidos, PorCaso) {
  partida::DevolucaoDosAcalmados d;
  EXPECT_EQ(partida::descrever_acalmados_nao_devolvidos(d), "");
  d.nao_devolvidos = {{1, "a.exe", 1, 32, {}}, {2, "b.exe", 1, 32, {}}};
  EXPECT_EQ(partida::descrever_acalmados_nao_devolvidos(d),
            "O Windows não deixou devolver ao normal: a.exe, b.exe. Continuam em prioridade baixa. Estão anotados, e o "
            "QUELMO tenta de novo quando o próximo jogo fechar e na próxima abertura.");
  // The same two programs, but the promise to try again gives way to advice to restart, because
  // the saved list can no longer be relied on.
  d.erro_ao_gravar = "Acesso negado.";
  EXPECT_EQ(partida::descrever_acalmados_nao_devolvidos(d),
            "O Windows não deixou devolver ao normal: a.exe, b.exe. Continuam em prioridade baixa. E não consegui ler ou "
            "gravar a lista do que foi acalmado (Acesso negado.): o que estiver nela pode não voltar sozinho — reiniciar o "
            "PC devolve tudo.");
  // With no program names left, the text about the list stands alone and keeps its opening "E".
  d.nao_devolvidos.clear();
  EXPECT_EQ(partida::descrever_acalmados_nao_devolvidos(d),
            "E não consegui ler ou gravar a lista do que foi acalmado (Acesso negado.): o que estiver nela pode não voltar "
            "sozinho — reiniciar o PC devolve tudo.");
}

}  // namespace
}  // namespace quelmo::teste
