// The QUELMO_FG_* switches: what each text turns into, and the bounds that keep a stray value from
// hanging the card.
#include <gtest/gtest.h>

#include "gerador/chaves.hpp"

namespace quelmo::gerador {
namespace {

using V = ValorDoAmbiente;
const V ausente = std::nullopt;
// The length is given explicitly, and neither byte can occur in UTF-8 text. It stands for a
// variable that is set but unreadable as text.
const V nao_utf8 = std::string_view("\xff\xfe", 2);

TEST(ChavesDoGerador, NiveisDoFluxoDenso) {
  // Only whole numbers from 1 to 4 are taken, and anything else falls back to 3 rather than being
  // clamped: 5 gives 3, not 4. A leading plus is accepted, a leading space is not.
  const std::pair<V, std::uint32_t> casos[] = {
      {ausente, 3}, {"4", 4}, {"+2", 2}, {" 2", 3}, {"0", 3}, {"5", 3}, {"-1", 3}, {"", 3}, {"+", 3},
      {"1", 1},     {"2x", 3}, {"99999999999999999999999", 3}, {nao_utf8, 3}};
  for (const auto& [v, n] : casos) EXPECT_EQ(ler_niveis_dis(v), n) << (v ? *v : "(ausente)");
}

TEST(ChavesDoGerador, RaiosPorNivelComLimite) {
  struct Caso {
    V v;
    std::array<float, 4> raios;
    bool limitado;
  };
  // Each position stands alone: an empty, unreadable or NaN entry keeps its own default from 2, 2,
  // 0, 0, and a fifth entry is ignored. Numbers are held between 0 and 8, infinity included, and
  // only that clamping sets limitado. So "-3,inf" gives 0 and 8 with the flag set, while "nan"
  // gives the default without it.
  const Caso casos[] = {
      {ausente, {2, 2, 0, 0}, false},     {"3", {3, 2, 0, 0}, false},          {",,1", {2, 2, 1, 0}, false},
      {"1,x,1,1,9", {1, 2, 1, 1}, false}, {" 1.5 , 4 ", {1.5f, 4, 0, 0}, false},
      {"1e9", {8, 2, 0, 0}, true},        {"-3,inf", {0, 8, 0, 0}, true},      {"nan", {2, 2, 0, 0}, false},
  };
  for (const auto& c : casos) {
    const auto r = ler_raios_dis(c.v);
    EXPECT_EQ(r.valor, c.raios) << *c.v;
    EXPECT_EQ(r.limitado, c.limitado) << *c.v;
  }
}

TEST(ChavesDoGerador, TriploDoFluxoDensoTodosOuNenhum) {
  struct Caso {
    V v;
    TriploDis t;
    bool limitado;
  };
  const TriploDis padrao{};
  // One missing, unreadable or non-finite value among the first three discards the whole triple,
  // so infinity means the default here, not the upper limit as in the radii. Finite values out of
  // range are clamped and flagged: 1e6 becomes 32 and negatives become 0.
  const Caso casos[] = {
      {"0.1,4,0.3", {0.1f, 4, 0.3f}, false}, {"0.1,4", padrao, false},       {"0.1,4,x", padrao, false},
      {"0.1,4,0.3,7", {0.1f, 4, 0.3f}, false}, {ausente, padrao, false},    {"0.1,1e6,0.3", {0.1f, 32, 0.3f}, true},
      {"-1,4,-0.5", {0, 4, 0}, true},        {"inf,4,0.3", padrao, false},   {"0.1,nan,0.3", padrao, false},
  };
  for (const auto& c : casos) {
    const auto r = ler_triplo_dis(c.v);
    EXPECT_EQ(r.valor, c.t) << (c.v ? *c.v : "(ausente)");
    EXPECT_EQ(r.limitado, c.limitado) << (c.v ? *c.v : "(ausente)");
  }
}

TEST(ChavesDoGerador, ParDaBusca) {
  EXPECT_EQ(ler_par_da_busca(" 0.05 , 0.2 "), (ParDaBusca{0.05f, 0.2f}));
  EXPECT_EQ(ler_par_da_busca("0.05"), ParDaBusca{});
  // Only the first two entries are read, so junk after them does not spoil the pair. A missing or
  // empty second entry does, and both values return to the default.
  EXPECT_EQ(ler_par_da_busca("0.05,0.2,lixo"), (ParDaBusca{0.05f, 0.2f}));
  EXPECT_EQ(ler_par_da_busca("0.05,"), ParDaBusca{});
}

TEST(ChavesDoGerador, FlagsDeVarianteSaoExatas) {
  struct Caso {
    V busca, final, oclusao;
    FlagsDeVariante f;
  };
  // Texts must match exactly, case included: "Blocos" behaves as if unset, while "antiga" turns
  // off both of the first two flags. Occlusion is on unless the text is exactly "0", so "00"
  // leaves it on.
  const Caso casos[] = {
      {ausente, ausente, ausente, {false, true, false, true}},
      {"blocos", ausente, ausente, {true, false, false, true}},
      {"Blocos", ausente, ausente, {false, true, false, true}},
      {"antiga", "suave", ausente, {false, false, true, true}},
      {ausente, "suave", "0", {false, true, true, false}},
      {ausente, ausente, "00", {false, true, false, true}},
      {nao_utf8, ausente, nao_utf8, {false, true, false, true}},
  };
  for (const auto& c : casos) EXPECT_EQ(flags_de_variante(c.busca, c.final, c.oclusao), c.f);
  EXPECT_FALSE(propagacao_ligada("0"));
  for (V v : {V("00"), V("no"), V(""), ausente}) EXPECT_TRUE(propagacao_ligada(v));
}

}  // namespace
}  // namespace quelmo::gerador
