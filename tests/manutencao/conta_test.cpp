// The account the program runs as against the owner of the first Explorer: the comparison of the two
// lines, the per-account tweak count, and the answer over the simulated PC's own account and processes.
#include <gtest/gtest.h>

#include "manutencao/conta.hpp"
#include "pc_de_manutencao.hpp"

namespace quelmo::teste {
namespace {

using Estado = manutencao::ComparacaoDeContas::Estado;

// Shared by the line table and by the command's last case, so both answers have to carry this
// sentence byte for byte.
constexpr std::string_view SEM_EXPLORER =
    "não há um Explorer rodando nesta sessão, então não dá para saber que conta está na frente da máquina.";
constexpr std::string_view ILEGIVEL = "o Windows respondeu de um jeito que não deu para ler.";

TEST(CompararContas, LinhasDaResposta) {
  // The first useful line of `saida` is the program's account and the second is the Explorer's
  // owner. `primeiro` is the text expected in whichever field the state fills.
  struct Caso {
    bool rodou;
    std::string saida;
    Estado estado;
    std::string primeiro;  // usuario, processo or motivo
  };
  // Blank lines are dropped before counting: two accounts are compared, one alone means no
  // Explorer, none or three is unreadable. CRLF is stripped and ASCII case ignored, so PC\joao
  // equals pc\JOAO and the first spelling is kept. É and é stay different because the folding
  // stops at ASCII. A lone backslash is a line without a name, which has its own message.
  const Caso casos[] = {
      {true, "PC\\joao\r\npc\\JOAO\r\n", Estado::Mesma, "PC\\joao"},
      {true, "PC\\joao\nOUTRO\\joao\n", Estado::Diferente, "PC\\joao"},
      {true, "PC\\É\nPC\\é\n", Estado::Diferente, "PC\\É"},
      {true, "\n  \nPC\\joao\r\n\t\r\n", Estado::NaoDeuParaLer, std::string(SEM_EXPLORER)},
      {true, "PC\\a\n\nPC\\a\nPC\\b\n", Estado::NaoDeuParaLer, std::string(ILEGIVEL)},
      {true, "", Estado::NaoDeuParaLer, std::string(ILEGIVEL)},
      {true, "PC\\joao\n\\\n", Estado::NaoDeuParaLer, "o Windows não respondeu o nome de uma das contas."},
      {false, "PC\\joao\nPC\\joao\n", Estado::NaoDeuParaLer,
       "não deu para perguntar ao Windows quem está com a sessão aberta."},
  };
  for (const auto& c : casos) {
    const auto r = manutencao::comparar_contas(c.rodou, c.saida);
    EXPECT_EQ(r.estado, c.estado) << c.saida;
    // Mesma fills `usuario`, Diferente fills `processo` and the failed state fills `motivo`;
    // reading another field would compare text that this state does not promise.
    const std::string& primeiro =
        r.estado == Estado::Mesma ? r.usuario : r.estado == Estado::Diferente ? r.processo : r.motivo;
    EXPECT_EQ(primeiro, c.primeiro) << c.saida;
  }
}

// The same 17 is expected in the command's `ajustes_por_conta` and inside its explanation, so a
// catalogue change that moves the count has to be followed in those places too.
TEST(AjustesPorConta, ContaEntradasComGravacaoNoHkcu) { EXPECT_EQ(manutencao::contar_ajustes_por_conta(), 17u); }

class ContaNoPc : public PcDeManutencao {
 protected:
  explicit ContaNoPc(MaquinaDeTeste m) : PcDeManutencao(std::move(m)) {}
};

// Builds the factory machine with one Explorer per name in `donos`, in that order. An empty list
// leaves a session with no Explorer at all.
MaquinaDeTeste com_explorer(std::string conta_do_programa, std::vector<std::string> donos) {
  return MaquinaDeTeste("windows11-de-fabrica").com([=](sim::EstadoDaMaquina& e) {
    e.conta_do_programa = conta_do_programa;
    // The factory Explorers go first; one left in the list would come before the new ones and
    // become the first owner found.
    std::erase_if(e.processos, [](const sim::ProcessoSimulado& p) { return p.nome == "explorer.exe"; });
    std::uint32_t pid = 7100;
    for (const auto& d : donos) {
      sim::ProcessoSimulado p;
      p.pid = pid++;
      p.nome = "explorer.exe";
      p.caminho = R"(C:\Windows\explorer.exe)";
      p.usuario = d;
      e.processos.push_back(p);
    }
  });
}

struct CasoDeConta {
  std::string conta_do_programa;
  std::vector<std::string> donos;
  // Compared with the text of `dump()`, so spacing, key order and escaped backslashes all count.
  std::string esperado;  // the "conta" object
};

class ContaPeloComando : public ContaNoPc, public ::testing::WithParamInterface<CasoDeConta> {
 protected:
  // GoogleTest sets the parameter before it builds the fixture, which is why GetParam() can
  // already shape the machine here.
  ContaPeloComando() : ContaNoPc(com_explorer(GetParam().conta_do_programa, GetParam().donos)) {}
};

TEST_P(ContaPeloComando, ComparaComODonoDoPrimeiroExplorer) {
  auto r = chamar("conta_que_esta_rodando");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ((*r)["conta"].dump(), GetParam().esperado);
  EXPECT_EQ((*r)["ajustes_por_conta"], 17);
  if (GetParam().conta_do_programa == "PC-JOGADOR\\admin") {
    const std::string texto = (*r)["explicacao"];
    EXPECT_TRUE(texto.starts_with("ATENÇÃO: o QUELMO está rodando pela conta PC-JOGADOR\\admin, e quem está usando o "
                                  "computador é PC-JOGADOR\\jogador."))
        << texto;
    EXPECT_NE(texto.find(".\n\n17 ajustes deste catálogo são por CONTA"), std::string::npos) << texto;
    EXPECT_NE(texto.find("vai estar certo: ele confere a conta que está gravando, que é a errada.\n\nO que resolve: "),
              std::string::npos)
        << texto;
  }
}

// An owner without a domain, "jogador", comes back as PC-JOGADOR\jogador. An empty program account
// leaves the program running as PC-JOGADOR\jogador; with the owners "outro" and "jogador" the
// answer is still Diferente, because the second Explorer is not consulted even though it would
// match.
INSTANTIATE_TEST_SUITE_P(
    Casos, ContaPeloComando,
    ::testing::Values(
        CasoDeConta{"PC-JOGADOR\\jogador", {"pc-jogador\\JOGADOR"}, R"({"estado":"Mesma","usuario":"PC-JOGADOR\\jogador"})"},
        CasoDeConta{"PC-JOGADOR\\admin", {"jogador"},
                    R"({"estado":"Diferente","processo":"PC-JOGADOR\\admin","shell":"PC-JOGADOR\\jogador"})"},
        CasoDeConta{"", {"outro", "jogador"},
                    R"({"estado":"Diferente","processo":"PC-JOGADOR\\jogador","shell":"PC-JOGADOR\\outro"})"},
        CasoDeConta{"", {}, std::string(R"({"estado":"NaoDeuParaLer","motivo":")") + std::string(SEM_EXPLORER) + "\"}"}));

}  // namespace
}  // namespace quelmo::teste
