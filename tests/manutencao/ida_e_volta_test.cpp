// Every answer this area writes in a repeated shape, through its reader and writer.
#include <gtest/gtest.h>

#include "comum/ida_e_volta.hpp"
#include "manutencao/inicializacao.hpp"
#include "manutencao/limpeza.hpp"
#include "manutencao/programas_dispensaveis.hpp"
#include "manutencao/servicos_de_terceiros.hpp"
#include "manutencao/sistema_e_pontos.hpp"
#include "manutencao/tarefas_agendadas.hpp"

namespace quelmo::manutencao {
namespace {

// The samples carry values away from the defaults, such as true flags, nonzero counts and filled
// lists, so a field dropped on the way through has something to lose.
TEST(IdaEVolta, RespostasDaManutencao) {
  // The raw string keeps the JSON escapes as they are: the command holds real quotes and
  // backslashes once parsed, and must be escaped again when written.
  EXPECT_TRUE(testes::ida_e_volta<StartupEntry>(
      R"({"name":"Discord","command":"\"C:\\D\\Update.exe\" --processStart Discord.exe","executable":"discord.exe",)"
      R"("hive":"HKLM","enabled":false,"classe":"Opcional"})"));
  EXPECT_TRUE(testes::ida_e_volta<ScheduledTaskInfo>(
      R"({"name":"Atualizador","path":"\\Fabricante\\","author":"Fabricante","enabled":false,"microsoft":true})"));
  // `protected` is a text, the reason, and not a flag. 12.5 has an exact binary form, so the
  // comparison does not hang on rounding, while an integer field would lose the half.
  EXPECT_TRUE(testes::ida_e_volta<ServiceInfo>(
      R"({"name":"FabSvc","display_name":"Serviço do fabricante","path":"C:\\Fab\\svc.exe","start_mode":"Manual",)"
      R"("running":true,"ram_mb":12.5,"protected":"não mexa"})"));
  EXPECT_TRUE(testes::ida_e_volta<MedidaDaLimpeza>(
      R"({"id":"temp_windows","nome":"Temporários do Windows","explica":"e","bytes":4096,"arquivos":3,)"
      R"("precisa_admin":true,"sem_acesso":["C:\\Windows\\Temp\\x"]})"));
  EXPECT_TRUE(testes::ida_e_volta<ResultadoDaLimpeza>(
      R"({"bytes_liberados":4096,"apagados":3,"ficaram":1,"sem_acesso":["C:\\Windows\\Temp\\x"]})"));
  // One point inside the list makes the nested type go through its own reader and writer as well.
  EXPECT_TRUE(testes::ida_e_volta<RestoreStatus>(
      R"({"available":true,"message":"m","points":[{"sequence":7,"description":"QUELMO - ponto manual","created_at":"31/01/2024 23:59"}]})"));
  EXPECT_TRUE(testes::ida_e_volta<BloatwareReport>(
      R"({"items":[{"name":"Trial","publisher":"P","kind":"TrialSecurity","size_mb":250.5,"reason":"r",)"
      R"("package":"P.Trial_1.0_x64__abc","removable_here":true}],"total_mb":250.5,"unmeasured":2,"programs_scanned":90,)"
      R"("lacunas":["l"]})"));
}

}  // namespace
}  // namespace quelmo::manutencao
