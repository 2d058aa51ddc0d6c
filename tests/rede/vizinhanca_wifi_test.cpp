// Band and channel of a centre frequency, the neighbourhood of the user's channel and the channel
// suggestion, over hand-made lists of heard access points.
#include <gtest/gtest.h>

#include "rede/vizinhanca_wifi.hpp"

namespace quelmo::testes {
namespace {

using rede::Banda;
using rede::BandaECanal;
using rede::EntradaDaLista;
using rede::MelhorCanal;

// The frequency is rounded to the nearest MHz before the lookup: 2,411,500 kHz becomes 2412 and
// channel 1, while 2,411,499 becomes 2411 and matches nothing. Channel 14 sits at 2484, off the 5
// MHz grid. In the 6 GHz band 5955 gives (5955 - 5950) / 5 = 1, yet 5935 is channel 2, a special
// case below channel 1.
TEST(BandaECanal, PelaFrequenciaCentral) {
  struct Caso {
    std::uint32_t khz;
    std::optional<BandaECanal> esperado;
  } casos[] = {
      {2'412'000, BandaECanal{Banda::G2_4, 1}},   {2'437'000, BandaECanal{Banda::G2_4, 6}},
      {2'472'000, BandaECanal{Banda::G2_4, 13}},  {2'484'000, BandaECanal{Banda::G2_4, 14}},
      {2'411'500, BandaECanal{Banda::G2_4, 1}},   {2'411'499, std::nullopt},
      {2'400'000, std::nullopt},                  {5'180'000, BandaECanal{Banda::G5, 36}},
      {5'825'000, BandaECanal{Banda::G5, 165}},   {5'935'000, BandaECanal{Banda::G6, 2}},
      {5'955'000, BandaECanal{Banda::G6, 1}},     {7'115'000, BandaECanal{Banda::G6, 233}},
      {7'115'500, std::nullopt},                  {5'900'000, std::nullopt},
      {0, std::nullopt},
  };
  for (const auto& c : casos) EXPECT_EQ(rede::banda_e_canal_da_frequencia(c.khz), c.esperado) << c.khz;
}

// Holds for channels 1 to 13: channel 6 gives 2407 + 30 = 2437 MHz. Channel 14 would come out as
// 2477, which is wrong.
std::uint32_t khz_24(std::uint32_t canal) { return (2407 + 5 * canal) * 1000; }
std::uint32_t khz_5(std::uint32_t canal) { return (5000 + 5 * canal) * 1000; }

// The addresses differ in their last byte alone, so ids must not repeat within a list if the
// entries are to be distinct access points.
EntradaDaLista ap(std::string ssid, std::uint32_t khz, std::uint8_t id) {
  return {std::move(ssid), khz, -60, {0x10, 0x20, 0x30, 0x40, 0x50, id}};
}

// Shares no byte with the addresses made by ap, so none of those can be taken for the user's own.
const rede::Bssid MEU_BSSID{0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};

std::vector<EntradaDaLista> vizinhos_24(std::initializer_list<std::uint32_t> canais) {
  std::vector<EntradaDaLista> v;
  std::uint8_t id = 1;
  // The comma keeps the increment inside the unbraced loop, after the name and address have used
  // the same id. A repeated channel thus yields separate access points.
  for (auto c : canais) v.push_back(ap("Vizinho " + std::to_string(id), khz_24(c), id)), ++id;
  return v;
}

// In the first row channels 3 and 9 overlap 6, while 1 and 11, five away, do not. Channel 6
// therefore competes with 4 networks and channels 1 and 11 with 2, and the tie goes to 1. With one
// network fewer on channel 6 it is 3 against 2, and a gain of one is not enough for a suggestion.
TEST(Vizinhanca, ContagemESugestaoPorLista) {
  std::vector<EntradaDaLista> com_o_meu = vizinhos_24({1, 3, 9, 11});
  com_o_meu.push_back({"Casa", khz_24(6), -40, MEU_BSSID});      // my own access point: never counted
  com_o_meu.push_back(ap("Casa", khz_24(6), 99));                // my network's second access point
  std::vector<EntradaDaLista> seis_ghz{ap("A", 5'955'000, 1), ap("B", 5'955'000, 2), ap("C", 5'955'000, 3),
                                       ap("D", 5'955'000, 4)};
  std::vector<EntradaDaLista> sem_banda = vizinhos_24({6, 6, 6, 6});
  sem_banda.push_back(ap("Velho", 2'400'000, 50));
  std::vector<EntradaDaLista> outra_banda = vizinhos_24({6, 6, 6, 6});
  outra_banda.push_back(ap("Cinco", khz_5(36), 51));
  struct Caso {
    const char* nome;
    BandaECanal meu;
    std::vector<EntradaDaLista> entradas;
    // On 5 GHz a neighbour on 40 does not overlap 36, so it appears in the total alone.
    std::uint32_t mesmo, sobrepostas, total;
    std::optional<MelhorCanal> sugestao;
  } casos[] = {
      {"1, 3, 6, 6, 9, 11 em 2,4 GHz canal 6", {Banda::G2_4, 6}, vizinhos_24({1, 3, 6, 6, 9, 11}), 2, 2, 6,
       MelhorCanal{1, 2, 4}},
      {"uma rede a menos no canal 6", {Banda::G2_4, 6}, vizinhos_24({1, 3, 6, 9, 11}), 1, 2, 5, std::nullopt},
      {"5 GHz 36 com 36, 36 e 40", {Banda::G5, 36},
       {ap("a", khz_5(36), 1), ap("b", khz_5(36), 2), ap("c", khz_5(40), 3)}, 2, 0, 3, MelhorCanal{44, 0, 2}},
      {"o meu AP some; o segundo AP da minha rede conta na vizinhança mas não na disputa", {Banda::G2_4, 6},
       com_o_meu, 1, 2, 5, std::nullopt},
      {"6 GHz conta mas nunca sugere", {Banda::G6, 1}, seis_ghz, 4, 0, 4, std::nullopt},
      {"uma rede sem banda só entra no total", {Banda::G2_4, 6}, sem_banda, 4, 0, 5, MelhorCanal{1, 0, 4}},
      {"uma rede de outra banda só entra no total", {Banda::G2_4, 6}, outra_banda, 4, 0, 5, MelhorCanal{1, 0, 4}},
      {"sem vizinhos", {Banda::G2_4, 6}, {}, 0, 0, 0, std::nullopt},
      {"já no melhor canal", {Banda::G2_4, 1}, vizinhos_24({6, 6, 6, 11}), 0, 0, 4, std::nullopt},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    const auto v = rede::contar_vizinhanca(MEU_BSSID, c.meu, c.entradas);
    EXPECT_EQ(v.mesmo_canal, c.mesmo);
    EXPECT_EQ(v.sobrepostas, c.sobrepostas);
    EXPECT_EQ(v.total_ouvidas, c.total);
    // The neighbourhood count leaves out the user's own access point by address, whereas the
    // suggestion leaves out the user's networks by name.
    EXPECT_EQ(rede::sugerir_melhor_canal("Casa", c.meu, c.entradas), c.sugestao);
  }
}

TEST(Vizinhanca, SemSsidProprioTodaRedeEAlheia) {
  // A hidden own network: its other access points are foreign too.
  std::vector<EntradaDaLista> v{ap("", khz_24(6), 1), ap("", khz_24(6), 2), ap("x", khz_24(6), 3),
                                ap("y", khz_24(6), 4)};
  EXPECT_EQ(rede::sugerir_melhor_canal("", {Banda::G2_4, 6}, v), (MelhorCanal{1, 0, 4}));
  // With "x" as the own name, that one network leaves the contest and the count on channel 6 falls
  // from 4 to 3.
  EXPECT_EQ(rede::sugerir_melhor_canal("x", {Banda::G2_4, 6}, v), (MelhorCanal{1, 0, 3}));
}

}  // namespace
}  // namespace quelmo::testes
