// The installed memory: channel keys and counts, the findings, the strict reading of the module and
// slot queries, and the command over machine templates whose firmware reports the kit's rating or the
// JEDEC speed.
#include "hardware/memoria_instalada.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "comandos/comandos.hpp"
#include "app/despacho.hpp"
#include "app/registro_de_comandos.hpp"
#include "casca/casca.hpp"
#include "comando_de_teste.hpp"
#include "maquina_de_hardware.hpp"

namespace quelmo::hardware {
namespace {

// The unsigned 64-bit literal matters: 8 * GIB is 2^33, which a 32-bit product could not hold.
constexpr std::uint64_t GIB = 1ull << 30;

// The arguments follow the field order of MemoryModule, since the return is a plain aggregate
// initialisation: locator, bank label, rated speed, configured speed, capacity. Leaving out the
// speeds keeps the speed findings out of a case that is only about channels.
MemoryModule pente(std::optional<std::string> local, std::optional<std::string> banco = std::nullopt,
                   std::optional<std::uint32_t> nominal = std::nullopt, std::optional<std::uint32_t> rodando = std::nullopt,
                   std::optional<std::uint64_t> bytes = 8 * GIB) {
  return {std::move(local), std::move(banco), nominal, rodando, bytes};
}

TEST(ChaveDoCanal, PelaEtiquetaDoSlotOuDoBanco) {
  // The key is the upper-cased label with its DIMM segment dropped and the remaining segments
  // joined again, so "channelb-dimm0-extra" gives "CHANNELB-EXTRA". Keeping the controller prefix
  // stops equal channel names on two controllers from merging. The bank label is consulted only
  // when the locator is absent.
  const struct {
    MemoryModule m;
    std::optional<std::string> chave;
  } casos[] = {
      {pente("ChannelA-DIMM0"), "CHANNELA"},
      {pente("Controller0-ChannelA-DIMM1"), "CONTROLLER0-CHANNELA"},
      {pente("channelb-dimm0-extra"), "CHANNELB-EXTRA"},
      // A locator without channel wins over a bank label that has one.
      {pente("DIMM 0", "P0 CHANNEL A"), std::nullopt},
      {pente(std::nullopt, "P0 CHANNEL A"), "P0 CHANNEL A"},
      {pente(std::nullopt, std::nullopt), std::nullopt},
  };
  for (const auto& c : casos) EXPECT_EQ(chave_do_canal(c.m), c.chave) << c.m.DeviceLocator.value_or("-");
}

TEST(ContarCanais, ChavesDistintasOuPentesAteDois) {
  // Distinct keys are counted when the modules have them. Without keys the count is the number of
  // modules capped at two: one gives 1, four give 2. In "sem chaves" the bank labels differ, yet
  // they yield no key because each module has a locator.
  const struct {
    const char* caso;
    std::vector<MemoryModule> pentes;
    std::uint32_t canais;
  } casos[] = {
      {"dois canais", {pente("ChannelA-DIMM0"), pente("ChannelB-DIMM0")}, 2},
      {"mesmo canal", {pente("Controller0-ChannelA-DIMM0"), pente("Controller0-ChannelA-DIMM1")}, 1},
      {"sem chaves", {pente("DIMM 0", "P0 CHANNEL A"), pente("DIMM 1", "P0 CHANNEL B")}, 2},
      {"quatro slots sem chaves", {pente("DIMM 0"), pente("DIMM 1"), pente("DIMM 2"), pente("DIMM 3")}, 2},
      {"um pente", {pente(std::nullopt, std::nullopt)}, 1},
      {"nenhum", {}, 0},
  };
  for (const auto& c : casos) EXPECT_EQ(contar_canais_de_memoria(c.pentes), c.canais) << c.caso;
}

// One row of the findings table. An empty slots value stands for a count that could not be read,
// and ids is compared in order, so the channel finding has to come before the speed one.
struct CasoDeAchados {
  const char* caso;
  std::vector<MemoryModule> pentes;
  std::optional<std::uint32_t> slots;
  std::vector<std::string> ids;
  std::string medido;  // of the first finding, when given
};

TEST(AchadosDaMemoria, CanalEVelocidade) {
  // The single-channel finding needs a known slot count above one: a lone module with slots
  // unread, or on a one-slot board, gets no channel finding. For speed, the highest rating among
  // the modules is set against the highest configured speed, even from different modules: 3200 and
  // 2133 give memory_xmp_off. A gap of 1 MHz still counts as rated, 2 MHz does not, and a missing
  // side gives no speed finding.
  const CasoDeAchados casos[] = {
      {"canal duplo", {pente("ChannelA-DIMM0"), pente("ChannelB-DIMM0")}, 4, {"memory_dual_channel"},
       "2 pentes ocupando 2 canais."},
      {"canal único em 4 slots",
       {pente("Controller0-ChannelA-DIMM0"), pente("Controller0-ChannelA-DIMM1")},
       4,
       {"memory_single_channel"},
       "2 pente de 16 GB em 4 slots da placa, ocupando 1 canal."},
      {"15,6 GiB aparece como 16 GB",
       {pente(std::nullopt, std::nullopt, std::nullopt, std::nullopt, static_cast<std::uint64_t>(15.6 * GIB))},
       2,
       {"memory_single_channel"},
       "1 pente de 16 GB em 2 slots da placa, ocupando 1 canal."},
      {"um pente sem slots lidos", {pente(std::nullopt, std::nullopt, 3200, 3200, 16 * GIB)}, std::nullopt,
       {"memory_at_rated_speed"}, "Rodando a 3200 MHz, o nominal do pente."},
      {"um pente numa placa de 1 slot", {pente(std::nullopt)}, 1, {}, ""},
      {"1 MHz abaixo ainda é nominal", {pente("ChannelA-DIMM0", {}, 3200, 3199), pente("ChannelB-DIMM0", {}, 3200, 3199)},
       2, {"memory_dual_channel", "memory_at_rated_speed"}, ""},
      {"2 MHz abaixo é perfil desligado", {pente("ChannelA-DIMM0", {}, 3200, 3198)}, 2,
       {"memory_single_channel", "memory_xmp_off"}, ""},
      {"o maior de cada lado", {pente("DIMM 0", {}, 3200, std::nullopt), pente("DIMM 1", {}, std::nullopt, 2133)}, 2,
       {"memory_dual_channel", "memory_xmp_off"}, ""},
      {"velocidade sem a configurada", {pente("DIMM 0", {}, 3200, std::nullopt)}, 1, {}, ""},
  };
  for (const auto& c : casos) {
    const auto achados = achados_da_memoria(c.pentes, c.slots);
    std::vector<std::string> ids;
    for (const auto& a : achados) ids.push_back(a.id);
    EXPECT_EQ(ids, c.ids) << c.caso;
    // The ids check above does not stop the test, so the list may be empty here and front() has to
    // be guarded.
    if (!c.medido.empty() && !achados.empty()) {
      EXPECT_EQ(achados.front().measured, c.medido) << c.caso;
    }
  }
}

TEST(AchadosDaMemoria, TextosDoPerfilDesligadoEDoNominal) {
  // One module on a one-slot board produces no channel finding, which leaves the speed finding
  // alone at index 0.
  const auto baixo = achados_da_memoria({pente("DIMM 0", {}, 3200, 3198)}, 1);
  ASSERT_EQ(baixo.size(), 1u);
  EXPECT_EQ(baixo[0].measured, "Rodando a 3198 MHz; o pente é de 3200 MHz.");
  EXPECT_NE(baixo[0].advice.find("São 2 MHz de banda de memória parados."), std::string::npos);
  EXPECT_EQ(baixo[0].severity, Gravidade::Critical);
  EXPECT_EQ(baixo[0].fix_location, OndeCorrigir::Bios);

  // Firmware that reports the JEDEC speed as the rating cannot tell an inactive profile apart: the
  // wording must say the rating is the firmware's.
  const auto nominal = achados_da_memoria({pente("DIMM 0", {}, 4800, 4800)}, 1);
  ASSERT_EQ(nominal.size(), 1u);
  EXPECT_NE(nominal[0].advice.find("JEDEC"), std::string::npos);
  // An ordered_json dump compares the key order as well as the values. The advice is copied from
  // the result itself, so its wording is covered only by the JEDEC search above.
  EXPECT_EQ(achado_para_json(nominal[0]).dump(),
            nlohmann::ordered_json({{"id", "memory_at_rated_speed"},
                                    {"title", "Memória na velocidade nominal"},
                                    {"measured", "Rodando a 4800 MHz, o nominal do pente."},
                                    {"advice", nominal[0].advice},
                                    {"severity", "Ok"},
                                    {"fix_location", "None"}})
                .dump());
}

TEST(InterpretarPentes, SoUmaListaDeObjetosBemFormada) {
  // An empty list is a valid answer of zero modules, while empty output is a failed reading.
  // Missing or null fields are accepted and unknown ones such as PartNumber ignored, but one field
  // of the wrong type or range rejects the whole answer: 4294967296 is 2^32, one more than a
  // 32-bit speed can hold. Only whitespace may surround the list.
  const struct {
    const char* saida;
    std::optional<std::size_t> pentes;
  } casos[] = {
      {R"([{"DeviceLocator":"DIMM 0","BankLabel":null,"Speed":3200,"ConfiguredClockSpeed":3200,"Capacity":17179869184,"PartNumber":"X"}])", 1},
      {"\r\n  [{},{\"Capacity\":1}]\r\n", 2},
      {"[]", 0},
      {R"({"DeviceLocator":"DIMM 0"})", std::nullopt},
      {R"([{"Speed":"3200"}])", std::nullopt},
      {R"([{"Speed":4294967296}])", std::nullopt},
      {R"([{"Capacity":-1}])", std::nullopt},
      {R"([{}] lixo)", std::nullopt},
      {R"([{}])" "\n[]", std::nullopt},
      {"[{", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : casos) {
    const auto r = interpretar_pentes(c.saida);
    EXPECT_EQ(r.has_value(), c.pentes.has_value()) << c.saida;
    if (r && c.pentes) {
      EXPECT_EQ(r->size(), *c.pentes) << c.saida;
    }
  }
  // Fields absent from the JSON stay empty instead of becoming zero, here the bank label and the
  // configured speed.
  EXPECT_EQ(interpretar_pentes(R"([{"DeviceLocator":"A","Speed":3200,"Capacity":8589934592}])"),
            (std::vector<MemoryModule>{{"A", std::nullopt, 3200, std::nullopt, 8589934592}}));
}

TEST(InterpretarSlots, UmNumeroSoVale) {
  // Surrounding whitespace and a plus sign are tolerated. Two numbers are refused, neither added
  // up nor cut down to the first.
  const struct {
    const char* saida;
    std::optional<std::uint32_t> slots;
  } casos[] = {
      {"4\r\n", 4}, {" +2 ", 2}, {"2\r\n2\r\n", std::nullopt}, {"", std::nullopt},
      {"4294967296", std::nullopt}, {"-1", std::nullopt}, {"quatro", std::nullopt},
  };
  for (const auto& c : casos) EXPECT_EQ(interpretar_slots(c.saida), c.slots) << c.saida;
}

// ---- Over simulated machines, through the command ----

class MemoriaNaMaquina : public teste::ComMaquinaDeHardware {
 protected:
  nlohmann::ordered_json memoria_instalada() { return teste::json_do_comando("memoria_instalada"); }
  // Keeps the order of the findings, which the comparisons below depend on.
  static std::vector<std::string> ids(const std::vector<AchadoDeHardware>& achados) {
    std::vector<std::string> r;
    for (const auto& a : achados) r.push_back(a.id);
    return r;
  }
};

TEST_F(MemoriaNaMaquina, FirmwareQueInformaONominalDoKit) {
  // mhz carries the configured speed, 4800, not the kit's rating of 6000 that appears in the
  // finding below.
  EXPECT_EQ(memoria_instalada().dump(), R"({"slots":4,"pentes_gb":[16.0,16.0],"canais":2,"mhz":4800})");
  const auto achados = checar_memoria_instalada();
  ASSERT_TRUE(achados);
  EXPECT_EQ(ids(*achados), (std::vector<std::string>{"memory_dual_channel", "memory_xmp_off"}));
  EXPECT_EQ((*achados)[1].measured, "Rodando a 4800 MHz; o pente é de 6000 MHz.");
}

TEST_F(MemoriaNaMaquina, FirmwareQueInformaAVelocidadeJedec) {
  usar(so::simulado::MaquinaDeTeste("desktop-amd"));
  // "DIMM 1" locators carry no channel: the two modules count as two channels.
  EXPECT_EQ(memoria_instalada().dump(), R"({"slots":4,"pentes_gb":[16.0,16.0],"canais":2,"mhz":4800})");
  const auto achados = checar_memoria_instalada();
  ASSERT_TRUE(achados);
  // The command's answer equals that of the other template; only the rating differs. Here it
  // matches the running 4800 MHz, so the finding is the nominal one.
  EXPECT_EQ(ids(*achados), (std::vector<std::string>{"memory_dual_channel", "memory_at_rated_speed"}));
}

TEST_F(MemoriaNaMaquina, QuatroPentesSemCanalNaoSaoQuatroCanais) {
  // The template's modules are replaced as a whole, so exactly four remain, none with a channel in
  // its locator.
  usar(so::simulado::MaquinaDeTeste("desktop-gamer").com([](so::simulado::EstadoDaMaquina& e) {
    std::vector<so::simulado::PenteSimulado> p;
    for (int i = 0; i < 4; ++i) p.push_back({"DIMM " + std::to_string(i), std::nullopt, 3600, 3600, 8 * GIB, ""});
    e.placa_e_memoria.pentes = p;
  }));
  EXPECT_EQ(memoria_instalada()["canais"], 2);
}

TEST_F(MemoriaNaMaquina, ConsultasQueFalham) {
  using so::simulado::EfeitoDeFalha;
  const EfeitoDeFalha quebrado{EfeitoDeFalha::Tipo::Saida, {}, "Get-CimInstance : Falha genérica", 1};
  usar(so::simulado::MaquinaDeTeste("desktop-nvidia")
           .falha({"powershell.script", "pentes_de_memoria", quebrado})
           .falha({"powershell.script", "slots_de_memoria", quebrado}));
  // With both queries failing the command still answers, with nulls and an empty list, whereas the
  // check returns an error instead of an empty list of findings.
  EXPECT_EQ(memoria_instalada().dump(), R"({"slots":null,"pentes_gb":[],"canais":0,"mhz":null})");
  EXPECT_EQ(checar_memoria_instalada(), std::unexpected(std::string(PENTES_ILEGIVEIS)));

  // Only the slot count unreadable: the speed finding stays, the single-channel one cannot be told.
  usar(so::simulado::MaquinaDeTeste("desktop-nvidia")
           .com([](so::simulado::EstadoDaMaquina& e) {
             // A single module on one channel would get the single-channel finding if more than
             // one slot were reported, so its absence below comes from the failed slot query. The
             // machine is built anew, so the earlier module fault is gone.
             e.placa_e_memoria.pentes = {{"ChannelA-DIMM0", std::nullopt, 3200, 3200, 16 * GIB, ""}};
           })
           .falha({"powershell.script", "slots_de_memoria", quebrado}));
  const auto achados = checar_memoria_instalada();
  ASSERT_TRUE(achados);
  EXPECT_EQ(ids(*achados), std::vector<std::string>{"memory_at_rated_speed"});
}

}  // namespace
}  // namespace quelmo::hardware
