// The program as a player starts it, a process of its own over the simulated PC, asked to quit while a
// save is half-way: the machine's disk holds the rename of a state file the program is writing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "quelmo_em_processo.hpp"

namespace quelmo::integracao {
namespace {

// Quit from the tray while a command's save has written its temporary and waits on its rename: the
// process lets the save reach its rename before it ends. It used to end at once, leaving the
// temporary behind and the wish unsaved.
TEST(FimDoProcesso, SairNoMeioDeUmaGravacaoDeixaElaTerminar) {
  MaquinaDoTeste pc;
  const std::string segura = pc.pasta() + "/segura-a-gravacao";
  std::ofstream(segura) << "enquanto eu existir, o disco não termina o rename\n";
  ASSERT_EQ(pc.quelmo_pc({"falha", "arquivos.renomear", "*fov-fivem.json", "segurar:segura-a-gravacao", "--vezes", "1"}), 0);

  auto q = pc.quelmo();
  q->escrever(R"(fov_fivem_definir {"posicao": 7})");
  ASSERT_TRUE(q->esperar_linha("máquina simulada: segurando uma chamada")) << q->saida();
  const auto marca = q->marca();
  q->escrever(":bandeja menu sair");
  // Until the save is let go the program must still be there, saying what it waits for; a program
  // that ended instead ends its output, and the wait below comes back empty.
  const auto esperando = q->esperar_linha("fim do processo: esperando ", marca);
  std::filesystem::remove(segura);
  EXPECT_EQ(q->esperar_fim(), 0);

  // The save reached its rename: the wish is on disk, no temporary beside it.
  const auto nota = MaquinaDoTeste::ler(pc.na_pasta_de_dados("fov-fivem.json"));
  EXPECT_NE(nota.value_or("<sem o arquivo>").find("\"pedido\": 7"), std::string::npos) << nota.value_or("<sem o arquivo>");
  for (const auto& e : std::filesystem::directory_iterator(pc.na_pasta_de_dados("")))
    EXPECT_EQ(e.path().filename().string().find(".novo-"), std::string::npos) << e.path();
  ASSERT_TRUE(esperando) << q->saida();
  // Nothing was left unfinished at the bound.
  const auto fim = q->linhas_do_log_com("fim do processo: ");
  ASSERT_EQ(fim.size(), 1u) << q->saida();
  EXPECT_TRUE(fim[0].starts_with("fim do processo: esperando ")) << fim[0];
}

}  // namespace
}  // namespace quelmo::integracao
