// Every record this area stores or reads back, through its reader and writer.
#include <gtest/gtest.h>

#include "comum/ida_e_volta.hpp"
#include "hardware/perfil.hpp"

namespace quelmo::hardware {
namespace {

TEST(IdaEVolta, RegistrosDoHardware) {
  EXPECT_TRUE(testes::ida_e_volta<PerfilDeHardware>(
      R"({"processador":"CPU","nucleos_logicos":16,"memoria_gb":31.9,"disco_do_sistema":"SSD",)"
      R"("placa":{"nome":"GPU","fabricante":"Amd","familia":"Rx7000","driver":"31.0"},)"
      R"("telas":[{"nome":"T","dispositivo":"\\\\.\\DISPLAY2","principal":true,"largura":2560,"altura":1440,"hz_atual":144,"hz_maximo":165,"vrr":"Provavel"}],)"
      R"("windows_build":22631,"windows_modificado":{"nome":"W","autor":"a"},"lido_em":1765800000})"));
}

}  // namespace
}  // namespace quelmo::hardware
