// The one rule every feature asks before it touches another program.
#include <gtest/gtest.h>

#include "rede/intocaveis.hpp"

namespace quelmo::testes {
namespace {

TEST(Intocaveis, NomesDeProcessos) {
  const std::pair<const char*, bool> casos[] = {
      {"Discord.exe.exe", true}, {"DiscordPTB.exe", true}, {"Tool.EXE", false},
      // Identified as an anti-cheat by the access layer, though no name rule catches it.
      {"bedaisy.exe", true}, {"BEDaisy.EXE", true}, {"bedaisyzinho.exe", false},
      {"obs-browser-page", false}, {"obs browser", true}, {"dwmcore", false}, {"smss_x", true}, {"smssx", false},
      {"SGuard64.exe", true}, {"BEService_x64.exe", true}, {"mhyprot2", true}, {"PnkBstrA.exe", true},
      {"um ANTICHEAT qualquer", true}, {"", false}, {".exe", false}, {".exe.exe", false},
      {"steam.exe", false}, {"quelmo-ajudante.exe", true}, {"Brevane.exe", true}, {"explorer++.exe", true},
  };
  for (const auto& [nome, esperado] : casos) EXPECT_EQ(rede::e_programa_intocavel(nome), esperado) << nome;
}

}  // namespace
}  // namespace quelmo::testes
