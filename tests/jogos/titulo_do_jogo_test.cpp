#include "jogos/titulo_do_jogo.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace quelmo::jogos {
namespace {

TEST(TituloDoJogo, NomeQueOJogadorConhecePelaChaveDoJogo) {
  const std::vector<JogoVisto> vistos = {
      {"Elden Ring", R"(C:\Games\ELDEN RING\Game\eldenring.exe)", 1, 2, 3},
      {"  ", R"(C:\Jogos\branco.exe)", 1, 2, 1},
      {"Outro Nome", R"(C:\Jogos\cs2.exe)", 1, 2, 1},
  };
  struct Caso {
    const char* executavel;
    const char* titulo;
  } casos[] = {
      {"cs2.exe", "Counter-Strike 2"},
      {"CS2.EXE", "Counter-Strike 2"},
      {"cs2", "Counter-Strike 2"},  // the key itself
      {R"(C:\Program Files (x86)\Steam\steamapps\common\Counter-Strike Global Offensive\game\bin\win64\cs2.exe)",
       "Counter-Strike 2"},
      {"FiveM_b2944_GTAProcess.exe", "FiveM"},
      {"r5apex_dx12.exe", "Apex Legends"},  // in the catalogue, not among the known executables
      {"dota2.exe", "Dota 2"},              // among the known executables only
      {"gta5", "GTA V"},
      {"eldenring.exe", "Elden Ring"},  // seen running
      {"EldenRing", "Elden Ring"},
      {"branco.exe", "branco"},  // a blank name seen is no title
      {"MeuJogo.exe", "MeuJogo"},
      {"MeuJogo", "MeuJogo"},
      {"", ""},
  };
  for (const auto& c : casos) EXPECT_EQ(titulo_do_jogo(c.executavel, vistos), c.titulo) << c.executavel;
}

}  // namespace
}  // namespace quelmo::jogos
