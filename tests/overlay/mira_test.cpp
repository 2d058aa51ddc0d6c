// The crosshair record: its reading from the page, the check and clamps, the page's JSON and
// fragment, and the Counter-Strike 2 line.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "base/textos.hpp"
#include "overlay/mira.hpp"

namespace quelmo::overlay {
namespace {

using nlohmann::json;

// The numbers are whole on purpose, as a page may send them; the reader has to take them for its
// floating-point fields.
const json PADRAO = {{"estilo", "cruz-ponto"}, {"cor", "#ffffff"}, {"tamanho", 10},   {"espessura", 2},
                     {"abertura", 4},          {"opacidade", 1},   {"contorno", true}};

// Runs a record through the whole chain of reading, check and line. A failed check comes back as
// text with "erro: " in front, so one string comparison covers both outcomes. An unreadable record
// fails the test and returns early, before the empty optional is used.
std::string cs2(json j) {
  auto m = mira_de_json(j);
  EXPECT_TRUE(m) << j.dump();
  if (!m) return {};
  auto c = conferir_mira(*m);
  if (!c) return "erro: " + c.error();
  return texto_cs2_da_mira(*c);
}

// Works on a copy of PADRAO: a known key is replaced and a new one added, which is how an unknown
// key gets into a record below.
json com(std::initializer_list<std::pair<const char*, json>> mudancas) {
  json j = PADRAO;
  for (const auto& [k, v] : mudancas) j[k] = v;
  return j;
}

// The part of the line after "<comando> ".
std::string valor_de(const std::string& linha, const std::string& comando) {
  // The space after the name keeps "cl_crosshaircolor" from matching "cl_crosshaircolor_r". The
  // last command has no ';' after it, so its value runs to the end of the line.
  const auto p = linha.find(comando + " ");
  if (p == std::string::npos) return "?";
  const auto fim = linha.find(';', p);
  return linha.substr(p + comando.size() + 1, fim == std::string::npos ? std::string::npos : fim - p - comando.size() - 1);
}

TEST(Mira, LinhaDoCs2) {
  EXPECT_EQ(cs2(PADRAO),
            "cl_crosshairstyle 4; cl_crosshairsize 5; cl_crosshairthickness 1; cl_crosshairgap 0; cl_crosshairdot 1; "
            "cl_crosshair_t 0; cl_crosshair_drawoutline 1; cl_crosshair_outlinethickness 1; cl_crosshaircolor 5; "
            "cl_crosshaircolor_r 255; cl_crosshaircolor_g 255; cl_crosshaircolor_b 255; cl_crosshairusealpha 1; "
            "cl_crosshairalpha 255");
  struct Caso {
    json mira;
    std::string comando, esperado;
  };
  // Size and thickness are halved and the gap is the opening minus 4, after the clamps: size 100
  // becomes 40 and gives 20, size 0 becomes 1 and gives 0.5, opening 99 becomes 20 and gives 16.
  // Opacity is scaled to 255 and rounded: 0.5 gives 127.5 and so 128, and 0 is first raised to
  // 0.1, giving 25.5 and so 26.
  const Caso casos[] = {
      {com({{"estilo", "ponto"}, {"tamanho", 30}}), "cl_crosshairsize", "0"},
      {com({{"estilo", "ponto"}}), "cl_crosshairdot", "1"},
      {com({{"estilo", "circulo"}}), "cl_crosshairdot", "1"},
      {com({{"estilo", "t"}}), "cl_crosshair_t", "1"},
      {com({{"estilo", "t"}}), "cl_crosshairdot", "0"},
      {com({{"estilo", "cruz"}}), "cl_crosshairdot", "0"},
      {com({{"cor", "#FF8000"}}), "cl_crosshaircolor_g", "128"},
      {com({{"cor", "#FF8000"}}), "cl_crosshaircolor_b", "0"},
      {com({{"opacidade", 0.5}}), "cl_crosshairalpha", "128"},
      {com({{"opacidade", 0}}), "cl_crosshairalpha", "26"},
      {com({{"tamanho", 100}}), "cl_crosshairsize", "20"},
      {com({{"tamanho", 0}}), "cl_crosshairsize", "0.5"},
      {com({{"espessura", 3}}), "cl_crosshairthickness", "1.5"},
      {com({{"abertura", 0}}), "cl_crosshairgap", "-4"},
      {com({{"abertura", 20}}), "cl_crosshairgap", "16"},
      {com({{"abertura", 4.5}}), "cl_crosshairgap", "0.5"},
      {com({{"abertura", 99}}), "cl_crosshairgap", "16"},
      {com({{"contorno", false}}), "cl_crosshair_drawoutline", "0"},
  };
  for (const auto& c : casos) EXPECT_EQ(valor_de(cs2(c.mira), c.comando), c.esperado) << c.mira.dump();
}

TEST(Mira, ConferenciaRecusaEstiloECor) {
  EXPECT_EQ(cs2(com({{"estilo", "Cruz"}})), "erro: estilo de mira desconhecido: Cruz");
  // The style is checked before the colour, so with both wrong the style's error is the one
  // returned.
  EXPECT_EQ(cs2(com({{"estilo", "Cruz"}, {"cor", "x"}})), "erro: estilo de mira desconhecido: Cruz");
  // Too short, no '#', a digit that is not hexadecimal, and a trailing space: the whole string has
  // to match.
  for (const char* cor : {"#fff", "ffffff", "#12345g", "#ffffff "})
    EXPECT_EQ(cs2(com({{"cor", cor}})), "erro: a cor da mira precisa ser #rrggbb") << cor;

  // Built by hand because JSON cannot carry NaN or infinity, which the check still has to turn
  // into finite numbers.
  Mira m;
  m.estilo = "cruz";
  m.cor = "#ABCDEF";
  m.tamanho = std::numeric_limits<double>::quiet_NaN();
  m.espessura = std::numeric_limits<double>::infinity();
  m.abertura = -3;
  m.opacidade = 7;
  const auto c = conferir_mira(m);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->cor, "#abcdef");
  EXPECT_EQ(c->tamanho, 1);
  EXPECT_EQ(c->espessura, 0.5) << "not finite: the lower bound";
  EXPECT_EQ(c->abertura, 0);
  EXPECT_EQ(c->opacidade, 1);
}

TEST(Mira, LeituraDoArgumento) {
  auto sem_esconder = mira_de_json(PADRAO);
  ASSERT_TRUE(sem_esconder);
  EXPECT_FALSE(sem_esconder->esconder_ao_mirar);
  auto extra = com({{"cor_da_pagina", "azul"}, {"tamanho", 10.0}});
  ASSERT_TRUE(mira_de_json(extra));
  EXPECT_EQ(*mira_de_json(extra), *sem_esconder) << "10 and 10.0 read alike; unknown keys ignored";
  // The record may also come as a list in field order. The eighth entry, esconder_ao_mirar, can be
  // missing, but the seven before it are required, as the list of six below shows.
  auto lista = mira_de_json(json::array({"t", "#000000", 1, 2, 3, 0.5, false, true}));
  ASSERT_TRUE(lista);
  EXPECT_TRUE(lista->esconder_ao_mirar);
  EXPECT_TRUE(mira_de_json(json::array({"t", "#000000", 1, 2, 3, 0.5, false})));

  json sem_contorno = PADRAO;
  sem_contorno.erase("contorno");
  for (const json& ruim : {sem_contorno, com({{"tamanho", "10"}}), com({{"contorno", 1}}),
                           json::array({"t", "#000000", 1, 2, 3, 0.5}), json("cruz"), json(nullptr)})
    EXPECT_FALSE(mira_de_json(ruim)) << ruim.dump();
}

TEST(Mira, JsonFragmentoENumeroCurto) {
  auto m = conferir_mira(*mira_de_json(com({{"opacidade", 0.5}})));
  ASSERT_TRUE(m);
  const std::string j = mira_em_json(*m);
  EXPECT_EQ(j,
            R"({"estilo":"cruz-ponto","cor":"#ffffff","tamanho":10.0,"espessura":2.0,"abertura":4.0,"opacidade":0.5,)"
            R"("contorno":true,"esconder_ao_mirar":false})");
  const std::string f = fragmento_da_mira(*m);
  // The fragment travels in the page's address, so it uses the URL form of base64 with no padding.
  // The lines below put back the usual letters and the '=' signs before decoding.
  EXPECT_EQ(f.find_first_of("+/="), std::string::npos);
  std::string padrao = f;
  for (char& c : padrao) c = c == '-' ? '+' : c == '_' ? '/' : c;
  while (padrao.size() % 4) padrao += '=';
  EXPECT_EQ(base::de_base64(padrao), j);

  // One decimal at most, and none for a whole number. 0.25 is an exact tie and goes to the even
  // digit, 0.2. -0.04 rounds to zero but keeps its sign, while -0.0 itself loses it.
  const std::pair<double, const char*> numeros[] = {{5.0, "5"},  {1.5, "1.5"}, {0.0, "0"},  {-4.0, "-4"},
                                                    {16.0, "16"}, {-0.04, "-0"}, {0.25, "0.2"}, {100, "100"}, {-0.0, "0"}};
  for (const auto& [x, t] : numeros) EXPECT_EQ(numero_curto(x), t) << x;
}

}  // namespace
}  // namespace quelmo::overlay
