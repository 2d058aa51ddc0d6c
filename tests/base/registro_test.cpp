#include "base/registro.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "comum/ida_e_volta.hpp"

namespace quelmo {
namespace {

enum class Modo : std::uint8_t { Rapido, Calmo, Desligado };

struct Parte {
  std::string nome;
  double peso = 0;
};

struct Amostra {
  std::uint64_t quando = 0;
  std::string nome;
  std::optional<double> nota;
  double escala = 1.0;
  Modo modo = Modo::Rapido;
  std::vector<Parte> partes;
  std::optional<std::string> motivo;
  std::uint32_t nivel = 0;
  json::JsonOrdenado outros;
};

struct Estrito {
  bool ligado = false;
};

// A type another room owns, with no reader or writer of its own: the record says how it is stored.
enum class Cor : std::uint8_t { Verde, Azul };
struct Pintura {
  Cor cor = Cor::Verde;
  std::optional<Cor> fundo;
};
Resultado<Cor> ler_cor(const json::Valor& v) {
  auto i = json::ler_indice_de_variante(v, std::array<std::string_view, 2>{"verde", "azul"});
  if (!i) return std::unexpected(std::move(i.error()));
  return static_cast<Cor>(*i);
}
json::JsonOrdenado escrever_cor(const Cor& c) { return c == Cor::Azul ? "azul" : "verde"; }
struct Exigido {
  std::optional<Modo> modo;
};

Resultado<std::uint32_t> ler_nivel(const json::Valor& v) {
  if (!v.e_texto()) return v.erro_tipo("a level name");
  const auto& s = v.json().get_ref<const std::string&>();
  if (s.size() != 2 || s[0] != 'N' || s[1] < '0' || s[1] > '9') return v.erro_valor("N0..N9");
  return static_cast<std::uint32_t>(s[1] - '0');
}
json::JsonOrdenado escrever_nivel(const std::uint32_t& n) { return "N" + std::to_string(n); }

}  // namespace

template <>
struct json::Variantes<Modo> {
  static constexpr std::array<std::string_view, 3> nomes{"Rapido", "Calmo", "Desligado"};
};
template <>
struct json::Descricao<Parte> {
  static constexpr std::string_view nome = "struct Parte";
  static inline const auto campos = std::tuple{json::campo("nome", &Parte::nome), json::campo("peso", &Parte::peso)};
};
template <>
struct json::Descricao<Amostra> {
  static inline const auto campos = std::tuple{
      json::campo("quando", &Amostra::quando),
      json::campo("nome", &Amostra::nome),
      json::campo("nota", &Amostra::nota),
      json::campo("escala", &Amostra::escala).ou(1.0),
      json::campo("modo", &Amostra::modo),
      json::campo("partes", &Amostra::partes).com_padrao(),
      json::campo("motivo", &Amostra::motivo).omitido_se_vazio(),
      json::campo("nivel", &Amostra::nivel).com(ler_nivel, escrever_nivel).ou(3),
      json::escrito<Amostra>("partes_n", [](const Amostra& a) { return json::JsonOrdenado(a.partes.size()); }),
      json::desconhecidos(&Amostra::outros),
  };
};
template <>
struct json::Descricao<Estrito> {
  static constexpr std::string_view nome = "struct Estrito";
  static constexpr bool recusar_desconhecidos = true;
  static inline const auto campos = std::tuple{json::campo("ligado", &Estrito::ligado)};
};
template <>
struct json::Descricao<Exigido> {
  static constexpr std::string_view nome = "struct Exigido";
  static inline const auto campos = std::tuple{json::campo("modo", &Exigido::modo).obrigatorio()};
};

template <>
struct json::Descricao<Pintura> {
  static constexpr std::string_view nome = "struct Pintura";
  static inline const auto campos = std::tuple{json::campo("cor", &Pintura::cor).com(ler_cor, escrever_cor),
                                               json::campo("fundo", &Pintura::fundo).com(ler_cor, escrever_cor)};
};

namespace {

TEST(Registro, OQueSeLeESeEscreveDeVoltaEOMesmoTexto) {
  for (std::string_view texto : {
           R"({"quando":7,"nome":"x","nota":2.5,"escala":0.5,"modo":"Desligado","partes":[{"nome":"a","peso":1.5}],"motivo":"m","nivel":"N4","partes_n":1})",
           R"({"quando":0,"nome":"","nota":null,"escala":1.0,"modo":"Rapido","partes":[],"nivel":"N3","partes_n":0})",
           // Keys this version does not know come back after its own, in the order they came.
           R"({"quando":1,"nome":"y","nota":null,"escala":1.0,"modo":"Calmo","partes":[],"nivel":"N0","partes_n":0,"zeta":[1],"alfa":{"b":true}})",
       })
    EXPECT_TRUE(testes::ida_e_volta<Amostra>(texto)) << texto;
  EXPECT_TRUE(testes::ida_e_volta<Pintura>(R"({"cor":"azul","fundo":null})"));
  EXPECT_TRUE(testes::ida_e_volta<Pintura>(R"({"cor":"verde","fundo":"azul"})"));
  auto p = json::ler_texto<Pintura>(R"({"cor":"rosa"})");
  ASSERT_FALSE(p);
  EXPECT_EQ(p.error(), "unknown variant `rosa`, expected `verde` or `azul` at line 1 column 13");
}

TEST(Registro, CamposQueFaltamTomamOPadraoDaDescricao) {
  auto a = json::ler_texto<Amostra>(R"({"modo":"Calmo","nome":"n","quando":3})");
  ASSERT_TRUE(a) << a.error();
  EXPECT_EQ(a->escala, 1.0);
  EXPECT_EQ(a->nivel, 3u);
  EXPECT_FALSE(a->nota);
  EXPECT_TRUE(a->partes.empty());
  EXPECT_EQ(json::escrever_json_compacto(json::escrever(*a)),
            R"({"quando":3,"nome":"n","nota":null,"escala":1.0,"modo":"Calmo","partes":[],"nivel":"N3","partes_n":0})");
}

TEST(Registro, OsErrosSaoOsDoLeitorDeObjeto) {
  struct Caso {
    std::string_view texto;
    std::string_view erro;
  };
  for (const Caso& c : {
           Caso{R"({"nome":"n","modo":"Rapido"})", "missing field `quando` at line 1 column 28"},
           // A description without a name of its own is named by its type, as serde names it.
           Caso{"7", "invalid type: integer `7`, expected struct Amostra at line 1 column 1"},
           Caso{R"({"quando":1,"nome":"n","modo":"Lento"})", "unknown variant `Lento`, expected one of `Rapido`, `Calmo`, `Desligado` at line 1 column 37"},
           Caso{R"({"quando":1,"nome":"n","modo":"Calmo","nivel":"X1"})", "invalid value: string \"X1\", expected N0..N9 at line 1 column 50"},
           Caso{R"({"quando":1,"nome":"n","modo":"Calmo","nivel":4})", "invalid type: integer `4`, expected a level name at line 1 column 47"},
           Caso{R"({"quando":-1,"nome":"n","modo":"Calmo"})", "invalid value: integer `-1`, expected u64 at line 1 column 12"},
       }) {
    auto a = json::ler_texto<Amostra>(c.texto);
    ASSERT_FALSE(a) << c.texto;
    EXPECT_EQ(a.error(), c.erro) << c.texto;
  }
  auto e = json::ler_texto<Estrito>(R"({"ligado":true,"cor":1})");
  ASSERT_FALSE(e);
  EXPECT_EQ(e.error(), "unknown field `cor`, expected `ligado` at line 1 column 20");
}

TEST(Registro, UmOpcionalObrigatorioExigeAChaveMasAceitaNulo) {
  EXPECT_TRUE(testes::ida_e_volta<Exigido>(R"({"modo":null})"));
  EXPECT_TRUE(testes::ida_e_volta<Exigido>(R"({"modo":"Calmo"})"));
  for (const auto& [texto, erro] : {std::pair{R"({})", "missing field `modo` at line 1 column 2"},
                                    std::pair{R"({"modo":"Lento"})",
                                              "unknown variant `Lento`, expected one of `Rapido`, `Calmo`, `Desligado` at line 1 column 15"}}) {
    auto e = json::ler_texto<Exigido>(texto);
    ASSERT_FALSE(e) << texto;
    EXPECT_EQ(e.error(), erro) << texto;
  }
}

struct Rotulo {
  std::string_view texto;
  std::optional<std::string_view> dica;
};
}  // namespace
template <>
struct json::Descricao<Rotulo> {
  static inline const auto campos = std::tuple{json::campo("texto", &Rotulo::texto), json::campo("dica", &Rotulo::dica)};
};
namespace {

TEST(Registro, UmaRespostaSobreTextosDoProgramaSoSeEscreve) {
  EXPECT_EQ(json::escrever_json_compacto(json::escrever(Rotulo{"a\"b", std::nullopt})), R"({"texto":"a\"b","dica":null})");
  EXPECT_EQ(json::escrever_json_compacto(json::escrever(Rotulo{"", "d"})), R"({"texto":"","dica":"d"})");
}

TEST(Registro, UmEnumSeEscrevePeloNomeQueOLeitorAceita) {
  for (Modo m : {Modo::Rapido, Modo::Calmo, Modo::Desligado}) {
    auto lido = json::ler_valor<Modo>(json::Json(json::escrever(m)));
    ASSERT_TRUE(lido);
    EXPECT_EQ(*lido, m);
  }
  EXPECT_EQ(json::nome_da_variante(Modo::Calmo), "Calmo");
  // A value cast from an integer no enumerator has takes the caller's name, not a read past the list.
  EXPECT_EQ(json::nome_da_variante_ou(Modo::Calmo, "?"), "Calmo");
  EXPECT_EQ(json::nome_da_variante_ou(static_cast<Modo>(3), "?"), "?");
}

TEST(Registro, OsCamposSeLeemNumLeitorMontadoPorFora) {
  // A tagged variant's reader: in the array form the fields come after the tag, and the texts name
  // the caller's record.
  auto ler = [](std::string_view texto) -> Resultado<Parte> {
    return json::ler_texto<Parte>(texto, [](const json::Valor& v) -> Resultado<Parte> {
      json::LeitorDeObjeto l(v, "struct variant Coisa::Parte");
      if (v.e_array()) l.comecar_no_elemento(1);
      Parte p;
      json::ler_campos_descritos(l, v, p);
      return l.concluir(std::move(p));
    });
  };
  for (std::string_view texto : {R"(["Parte","a",1.5])", R"({"tipo":"Parte","peso":1.5,"nome":"a"})"}) {
    auto p = ler(texto);
    ASSERT_TRUE(p) << texto << ": " << p.error();
    EXPECT_EQ(p->nome, "a");
    EXPECT_EQ(p->peso, 1.5);
  }
  auto curto = ler(R"(["Parte","a"])");
  ASSERT_FALSE(curto);
  EXPECT_EQ(curto.error(), "invalid length 1, expected struct variant Coisa::Parte with 2 elements at line 1 column 13");
}

}  // namespace
}  // namespace quelmo

namespace quelmo::teste_de_registro {
struct Aceso {
  std::uint32_t brilho = 0;
  std::string cor;
};
struct Apagado {};
enum class Lado : std::uint8_t { Esquerdo, Direito };
enum class Sinal : std::uint8_t { Verde, Vermelho };
struct Placa {
  Lado lado = Lado::Esquerdo;
  Sinal sinal = Sinal::Verde;
};
}  // namespace quelmo::teste_de_registro

QUELMO_VARIANTES(quelmo::teste_de_registro::Lado, "Esquerdo", "Direito");
QUELMO_VARIANTES_ESPERADO(quelmo::teste_de_registro::Sinal, "a signal name", "Verde", "Vermelho");
QUELMO_DESCRICAO(quelmo::teste_de_registro::Aceso) {
  static inline const auto campos = std::tuple{campo("brilho", &R::brilho), campo("cor", &R::cor)};
};
QUELMO_DESCRICAO(quelmo::teste_de_registro::Placa) {
  static inline const auto campos = std::tuple{campo("lado", &R::lado), campo("sinal", &R::sinal)};
};

namespace quelmo {
namespace {

TEST(Registro, AsMacrosDescrevemORegistroEOsNomesDosEnums) {
  using teste_de_registro::Placa;
  auto p = json::ler_texto<Placa>(R"({"sinal":"Vermelho","lado":"Direito"})");
  ASSERT_TRUE(p) << p.error();
  EXPECT_EQ(p->lado, teste_de_registro::Lado::Direito);
  EXPECT_EQ(p->sinal, teste_de_registro::Sinal::Vermelho);
  EXPECT_EQ(json::escrever_json_compacto(json::escrever(*p)), R"({"lado":"Direito","sinal":"Vermelho"})");

  struct Caso {
    std::string_view texto;
    std::string_view erro;
  };
  for (const Caso& c : {
           Caso{"7", "invalid type: integer `7`, expected struct Placa at line 1 column 1"},
           Caso{R"({"lado":"Meio","sinal":"Verde"})", "unknown variant `Meio`, expected `Esquerdo` or `Direito` at line 1 column 14"},
           Caso{R"({"lado":"Direito","sinal":1})", "invalid type: integer `1`, expected a signal name at line 1 column 27"},
       }) {
    auto e = json::ler_texto<Placa>(c.texto);
    ASSERT_FALSE(e) << c.texto;
    EXPECT_EQ(e.error(), c.erro) << c.texto;
  }
}

TEST(Registro, UmaVarianteEtiquetadaLevaONomeAntesDosCampos) {
  using teste_de_registro::Aceso;
  using teste_de_registro::Apagado;
  using Luz = std::variant<Apagado, Aceso>;
  const auto escrever = [](const Luz& l) {
    return json::escrever_json_compacto(json::escrever_etiquetado("estado", l, {"Apagado", "Aceso"}));
  };
  EXPECT_EQ(escrever(Aceso{7, "azul"}), R"({"estado":"Aceso","brilho":7,"cor":"azul"})");
  EXPECT_EQ(escrever(Apagado{}), R"({"estado":"Apagado"})");
}

}  // namespace
}  // namespace quelmo
