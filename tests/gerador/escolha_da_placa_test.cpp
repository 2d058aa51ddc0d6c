// The generator's device goes on the adapter the capture reports: the Vulkan device with that LUID,
// else the one with that UUID, else the first with a line that says so; and the simulated capture asks
// for the LUID of the card under the display.
#include <gtest/gtest.h>

#include <vector>

#include "so/plataforma.hpp"
#include "simulado/hardware/contadores_simulados.hpp"
#include "simulado/hardware/hardware_simulado.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"
#include "simulado/maquina/plataforma_simulada.hpp"
#include "so/vulkan/escolha_da_placa.hpp"

namespace quelmo::so::vulkan {
namespace {

namespace sim = so::simulado;

// Checks how the Vulkan device is matched to the card the capture names. The first tests need no
// card: `bytes_do_luid` turns a LUID into the byte form Vulkan reports, and `escolher_dispositivo`
// picks from a made-up list. The last one goes through the simulated capture, with a callback in
// place of device creation that records the identity asked for.
TEST(EscolhaDaPlaca, LuidNosBytesDoVulkan) {
  // The low half comes first, each half little-endian: 0x0000C5F1 gives F1 C5 00 00, then
  // 0x80000002 gives 02 00 00 80.
  const std::array<std::uint8_t, 8> esperado{0xF1, 0xC5, 0x00, 0x00, 0x02, 0x00, 0x00, 0x80};
  EXPECT_EQ(bytes_do_luid({static_cast<std::int32_t>(0x80000002u), 0x0000C5F1}), esperado);
}

TEST(EscolhaDaPlaca, PeloLuidPelaUuidOuAPrimeira) {
  const LuidDaPlaca nvidia{0, 0x0000C5F1}, intel{0, 0x0000C891};
  std::array<std::uint8_t, 16> uuid_amd{};
  uuid_amd[0] = 0xAD;
  // Its only nonzero byte is the last, which `visto` never sets, so no device in the list has it.
  std::array<std::uint8_t, 16> uuid_de_ninguem{};
  uuid_de_ninguem[15] = 1;
  const auto visto = [](std::string nome, std::optional<LuidDaPlaca> luid, std::uint8_t uuid0) {
    DispositivoVisto v{std::move(nome), luid.has_value()};
    if (luid) v.luid = bytes_do_luid(*luid);
    v.uuid[0] = uuid0;
    return v;
  };
  // The CPU rasteriser first, as loaders often list it; the Intel device's LUID is there but not valid.
  DispositivoVisto intel_sem_luid = visto("Intel", std::nullopt, 0x17);
  // The bytes equal the LUID asked for below, but the valid flag stays false. Comparing bytes
  // alone would pick index 1 instead of falling back to 0.
  intel_sem_luid.luid = bytes_do_luid(intel);
  const std::vector<DispositivoVisto> vistos = {visto("llvmpipe", std::nullopt, 0x01), intel_sem_luid,
                                                visto("NVIDIA", nvidia, 0x10), visto("AMD", LuidDaPlaca{0, 0x11}, 0xAD)};
  struct Caso {
    const char* nome;
    IdentidadeDaPlaca pedida;
    std::size_t indice;
    bool casou;
    const char* linha;
  };
  // The LUID is tried first, so asking for the NVIDIA LUID with the AMD UUID gives index 2, not 3.
  // The UUID decides only when no valid LUID matches. Falling back to the first device leaves
  // `casou` false, and the line says what was missing.
  const Caso casos[] = {
      {"pelo LUID", {nvidia, std::nullopt}, 2, true, "gerador: placa Vulkan NVIDIA pelo LUID 0x00000000_0x0000C5F1"},
      {"o LUID manda sobre a UUID", {nvidia, uuid_amd}, 2, true,
       "gerador: placa Vulkan NVIDIA pelo LUID 0x00000000_0x0000C5F1"},
      {"LUID que não vale não casa", {intel, std::nullopt}, 0, false,
       "gerador: nenhuma placa Vulkan com o LUID 0x00000000_0x0000C891; vai na primeira, llvmpipe"},
      {"pela UUID sem LUID", {intel, uuid_amd}, 3, true,
       "gerador: placa Vulkan AMD pela UUID, nenhuma com o LUID pedido"},
      {"UUID de ninguém", {std::nullopt, uuid_de_ninguem}, 0, false,
       "gerador: nenhuma placa Vulkan com a UUID pedida; vai na primeira, llvmpipe"},
      {"nada pedido", {}, 0, false, "gerador: placa Vulkan llvmpipe, a primeira (nenhuma pedida)"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    const auto e = escolher_dispositivo(vistos, c.pedida);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->indice, c.indice);
    EXPECT_EQ(e->casou, c.casou);
    EXPECT_EQ(e->linha, c.linha);
  }
  // With no devices there is no first one to fall back on, so the result is empty.
  EXPECT_FALSE(escolher_dispositivo({}, {nvidia, std::nullopt}));
}

TEST(EscolhaDaPlaca, ACapturaPedeOLuidDaPlacaDaTela) {
  std::vector<IdentidadeDaPlaca> pedidas;
  sim::OpcoesDaPlataforma o;
  // Refusing after recording is enough here: the test looks at the request, and both openings
  // below are expected to fail.
  o.placa = [&](const IdentidadeDaPlaca& i) -> ResultadoDaPlaca<std::shared_ptr<DispositivoDaPlaca>> {
    pedidas.push_back(i);
    return std::unexpected("sem placa aqui");
  };
  auto pc = sim::MaquinaDeTeste().opcoes(o).criar();
  GuardaDePlataforma guarda(pc.plataforma);
  sim::HardwareSimulado h = sim::ler_hardware(*pc.maquina);
  ASSERT_FALSE(h.telas.empty());
  // Makes sure there are two cards, copying the first if needed, and puts the display on the
  // second. A capture that just took card 0 would then ask for the wrong LUID.
  h.placas.resize(2, h.placas.empty() ? sim::PlacaSimulada{} : h.placas[0]);
  h.telas.resize(1);
  h.telas[0].placa = 1;
  ASSERT_TRUE(sim::definir_hardware(*pc.maquina, h));
  const std::string dispositivo = h.telas[0].dispositivo;
  ASSERT_NE(so::captura(), nullptr);
  EXPECT_FALSE(so::captura()->abrir_placa(dispositivo));
  EXPECT_FALSE(so::captura()->abrir_placa("\\\\.\\DISPLAY9"));
  // The unknown display reaches the callback as well, so there are two requests, in call order.
  ASSERT_EQ(pedidas.size(), 2u);
  ASSERT_TRUE(pedidas[0].luid);
  EXPECT_EQ(*pedidas[0].luid, (LuidDaPlaca{0, sim::luid_baixo_da_placa(1)}));
  std::vector<AdaptadorDxgi> lista;
  ASSERT_EQ(so::contadores()->adaptadores_dxgi(lista), 0);
  // Must stop the test on failure, as the next line reads the second entry.
  ASSERT_GT(lista.size(), 1u);
  EXPECT_EQ(lista[1].luid_baixo, pedidas[0].luid->baixo) << "o mesmo LUID que a lista de adaptadores dá";
  EXPECT_FALSE(pedidas[1].luid) << "tela desconhecida: nenhuma placa pedida";
}

}  // namespace
}  // namespace quelmo::so::vulkan
