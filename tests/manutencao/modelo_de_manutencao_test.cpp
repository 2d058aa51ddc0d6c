// The maintenance template as the console lists it: Run values of both hives with their switches,
// vendors' tasks beside Windows' own, and vendors' services beside Windows'.
#include <gtest/gtest.h>

#include "pc_de_manutencao.hpp"

namespace quelmo::teste {
namespace {

// Fixture over the machine named "manutencao"; its constructor passes that machine down the chain,
// so the base reads the history from it before a test body runs.
class ModeloDeManutencao : public PcDeManutencao {
 protected:
  ModeloDeManutencao() : PcDeManutencao(MaquinaDeTeste("manutencao")) {}

  // Flattens each row of a command's reply into one line, with the chosen fields joined by spaces
  // in the order given. A failed command is recorded and yields an empty list, so the caller's
  // comparison reports too.
  std::vector<std::string> campos(const std::string& comando, std::initializer_list<const char*> chaves) {
    auto r = chamar(comando);
    EXPECT_TRUE(r) << r.error();
    std::vector<std::string> linhas;
    if (!r) return linhas;
    for (const auto& e : *r) {
      std::string l;
      // Strings go in bare and other values through dump, so a missing protection reads null. The
      // row is const, so each key asked for must exist in it.
      for (const char* k : chaves) l += (l.empty() ? "" : " ") + (e[k].is_string() ? e[k].get<std::string>() : e[k].dump());
      linhas.push_back(l);
    }
    return linhas;
  }
};

TEST_F(ModeloDeManutencao, ListaOQueOPcTraz) {
  EXPECT_EQ(campos("list_startup", {"name", "hive", "enabled", "classe"}),
            (std::vector<std::string>{"Discord HKCU true Opcional", "OneDrive HKCU true Util",
                                      "RtkAudUService HKLM true Essencial", "SecurityHealth HKLM true Essencial",
                                      "Spotify HKCU false Opcional"}));
  EXPECT_EQ(campos("list_scheduled_tasks", {"path", "name", "enabled"}),
            (std::vector<std::string>{"\\MicrosoftEdgeUpdate\\ MicrosoftEdgeUpdateTaskMachineUA true",
                                      "\\Vendor\\ Update true", "\\ Telemetria false"}));
  EXPECT_EQ(campos("list_third_party_services", {"name", "start_mode", "protected"}),
            (std::vector<std::string>{
                "VendorUpdater Automatic null", "Xsvc Disabled null",
                "NVDisplay.ContainerLocalSystem Automatic O QUELMO não mexe em serviço de vídeo — o risco de "
                "estragar é maior que qualquer ganho."}));
}

}  // namespace
}  // namespace quelmo::teste
