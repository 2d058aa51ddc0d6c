// The program's command table against the list of page commands it is built from, read here as the
// console's tests read it: every registered row must match its entry (subsystem, answer shape, inputs
// in order), and a table with a handler too many, too few or twice is refused.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "comandos/comandos.hpp"

namespace quelmo::app {
namespace {

enum class FormaEsperada { SV, SVE, AV, AVE, A };

struct LinhaEsperada {
  std::string nome;
  int subsistema;
  FormaEsperada forma;
  std::vector<std::string> entradas;  // "AppState", "application handle", then argument keys
};

// The one list, which the build reads into the table and the console's own tests read too.
const std::vector<LinhaEsperada>& linhas_esperadas() {
  static const std::vector<LinhaEsperada> linhas = [] {
    const auto caminho = std::filesystem::path(__FILE__).parent_path() / "../../src/comandos/lista_de_comandos.json";
    std::ifstream f(caminho);
    if (!f) throw std::runtime_error("sem " + caminho.string());
    const auto dados = nlohmann::json::parse(f);
    static const std::map<std::string, FormaEsperada> FORMAS{{"SV", FormaEsperada::SV},   {"SVE", FormaEsperada::SVE},
                                                             {"AV", FormaEsperada::AV},   {"AVE", FormaEsperada::AVE},
                                                             {"A", FormaEsperada::A}};
    std::vector<LinhaEsperada> v;
    for (const auto& l : dados.at("comandos"))
      v.push_back({l.at("nome").get<std::string>(), l.at("subsistema").get<int>(),
                   FORMAS.at(l.at("forma").get<std::string>()), l.at("entradas").get<std::vector<std::string>>()});
    return v;
  }();
  return linhas;
}

bool forma_confere(FormaEsperada esperada, Forma registrada) {
  switch (esperada) {
    case FormaEsperada::SV: return registrada == Forma::SincronoValor;
    case FormaEsperada::SVE: return registrada == Forma::SincronoValorOuErro;
    case FormaEsperada::AV: return registrada == Forma::AssincronoValor;
    case FormaEsperada::AVE: return registrada == Forma::AssincronoValorOuErro;
    // Whether these can end with an error is their subsystem's call.
    case FormaEsperada::A:
      return registrada == Forma::AssincronoValor || registrada == Forma::AssincronoValorOuErro;
  }
  return false;
}

// The list itself: a slip in transcribing it would let a wrong row pass.
TEST(ListaDeComandos, NomesUnicosNasFormasENosTamanhosDaTabela) {
  std::set<std::string> nomes;
  std::map<FormaEsperada, int> por_forma;
  int com_estado = 0, com_alca = 0;
  for (const auto& l : linhas_esperadas()) {
    const std::string& nome = l.nome;
    EXPECT_TRUE(nomes.insert(nome).second) << nome;
    const auto n = nome.size();
    EXPECT_TRUE(n == 5 || (n >= 8 && n <= 30) || n == 36) << nome;
    for (char c : nome) EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_') << nome;
    ++por_forma[l.forma];
    for (const auto& e : l.entradas) {
      com_estado += e == "AppState";
      com_alca += e == "application handle";
    }
  }
  EXPECT_EQ(nomes.size(), 263u);  // with tela_prazo_da_troca and relogio_do_programa
  // niveis_de_vazezevcao reads the machine on the blocking pool: asynchronous, with the state.
  EXPECT_EQ(por_forma[FormaEsperada::SV], 35);
  EXPECT_EQ(por_forma[FormaEsperada::SVE], 79);
  EXPECT_EQ(por_forma[FormaEsperada::AV], 4);
  EXPECT_EQ(por_forma[FormaEsperada::AVE], 142);
  EXPECT_EQ(por_forma[FormaEsperada::A], 3);
  EXPECT_EQ(com_estado, 68);  // 66, descartar_pendencia, which takes the history lock, and niveis_de_vazezevcao
  EXPECT_EQ(com_alca, 3);
}

TEST(TabelaDeComandos, CadaComandoRegistradoConfereComSuaLinha) {
  std::map<std::string, const LinhaEsperada*, std::less<>> por_nome;
  for (const auto& l : linhas_esperadas()) por_nome[l.nome] = &l;

  const auto& tabela = tabela_de_comandos();
  for (const auto& r : tabela.linhas()) {
    SCOPED_TRACE(r.nome);
    auto it = por_nome.find(r.nome);
    ASSERT_NE(it, por_nome.end()) << "comando fora da lista: " << r.nome;
    EXPECT_EQ(r.subsistema, it->second->subsistema);
    EXPECT_TRUE(forma_confere(it->second->forma, r.forma)) << static_cast<int>(r.forma);
    EXPECT_EQ(r.entradas, it->second->entradas);
    EXPECT_TRUE(static_cast<bool>(r.tratador));
    EXPECT_EQ(tabela.achar(r.nome), &r);
  }
  std::printf("[ tabela   ] %zu de %zu comandos registrados\n", tabela.linhas().size(), linhas_esperadas().size());
}

// What would stop the program at its first command: each fault named, the table left as if the faulty
// registration had not happened.
TEST(TabelaDeComandos, RecusaONomeForaDaListaORepetidoEOSemTratador) {
  const Tratador tratador = [](ContextoDoComando&) -> Resultado<nlohmann::ordered_json> { return nullptr; };
  struct Caso {
    const char* descricao;
    std::string sem;                // a listed name left without a handler
    std::vector<std::string> mais;  // registered after every other listed name, with no handler
    std::vector<std::string> defeitos;
    int linhas_a_menos;
  };
  const Caso casos[] = {
      {"cada nome da lista uma vez", "", {}, {}, 0},
      {"um nome sem tratador", "gerador_desligar", {}, {"comando da lista sem tratador: gerador_desligar"}, 1},
      {"um nome duas vezes", "", {"flags_ler"}, {"comando registrado duas vezes: flags_ler"}, 0},
      {"nomes que a lista não tem",
       "",
       {"flags_lerr", "Flags_ler", ""},
       {"comando fora da lista de comandos: flags_lerr", "comando fora da lista de comandos: Flags_ler",
        "comando fora da lista de comandos: "},
       0},
      {"tudo junto",
       "zeb_perguntar",
       {"zeb_perguntar", "zeb_perguntar", "zeb"},
       {"comando registrado duas vezes: zeb_perguntar", "comando fora da lista de comandos: zeb"},
       0},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.descricao);
    TabelaDeComandos t;
    for (const auto& l : linhas_esperadas())
      if (l.nome != c.sem) t.registrar(NomeListado(l.nome), tratador);
    for (const auto& n : c.mais) t.registrar(NomeListado(n), {});
    EXPECT_EQ(t.defeitos(), c.defeitos);
    EXPECT_EQ(t.linhas().size(), linhas_esperadas().size() - c.linhas_a_menos);
    for (const auto& l : t.linhas()) EXPECT_EQ(static_cast<bool>(l.tratador), l.nome != c.sem) << l.nome;
    for (const auto& n : c.mais) EXPECT_EQ(t.achar(n) != nullptr, achar_na_lista(n) != nullptr) << n;
  }
}

// Lookup over the real set of names: each found as itself, none by a near spelling.
TEST(TabelaDeComandos, AchaSoONomeExatoEntreOsNomesReais) {
  TabelaDeComandos t;
  for (const auto& l : linhas_esperadas())
    t.registrar(NomeListado(l.nome), {});
  for (const auto& l : linhas_esperadas()) {
    const std::string& nome = l.nome;
    const auto* achada = t.achar(nome);
    ASSERT_NE(achada, nullptr) << nome;
    EXPECT_EQ(achada->nome, nome);

    std::string maiuscula = nome;
    maiuscula[0] = static_cast<char>(maiuscula[0] - 'a' + 'A');
    std::string hifen = nome;
    for (char& c : hifen)
      if (c == '_') c = '-';
    for (const std::string& quase : {maiuscula, nome + " ", " " + nome, nome.substr(0, nome.size() - 1), hifen}) {
      if (quase == nome) continue;
      EXPECT_EQ(t.achar(quase), nullptr) << "'" << quase << "'";
    }
  }
}

}  // namespace
}  // namespace quelmo::app
