// The disk and battery probe: the findings of each answer with their bands and order, the strict
// reading of the three answers, and the probe over the simulated PC with and without elevation.
#include "relatorios/disco_e_bateria.hpp"

#include <gtest/gtest.h>

#include "so/plataforma.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"

namespace quelmo::relatorios {
namespace {

using diagnostico::Severity;
using S = Severity;
using Discos = std::optional<std::vector<RawDisk>>;
using Contadores = std::optional<std::vector<RawReliability>>;

// Reduces a finding to what the table compares; titles and texts are checked in a separate test.
struct Visto {
  std::string id;
  Severity severity;
  bool operator==(const Visto&) const = default;
};
// GoogleTest finds this through argument-dependent lookup, so it must stay in the namespace of
// Visto. Without it a mismatch would be printed as raw bytes.
void PrintTo(const Visto& v, std::ostream* os) { *os << v.id << "/" << static_cast<int>(v.severity); }

std::vector<Visto> vistos(const ExameDeDiscoEBateria& e) {
  std::vector<Visto> r;
  for (const auto& a : e.achados) r.push_back({a.id, a.severity});
  return r;
}

RawDisk disco(const char* estado, const char* nome = "NVMe SSD 1TB") { return {nome, "SSD", estado, 932}; }
// An empty optional means that the counter was not reported, which is different from a reported 0.
RawReliability contador(const char* dev, std::optional<std::uint32_t> desgaste, std::optional<std::uint32_t> temp,
                        std::optional<std::uint64_t> lidos, std::optional<std::uint64_t> gravados,
                        std::optional<std::uint64_t> horas) {
  return {dev, desgaste, temp, lidos, gravados, horas};
}

// Findings are sorted by severity, and those of equal severity keep the order in which they were
// produced: battery, disk states, then the counters device by device. In the bands row "b" has its
// wear at Critical and its temperature at Important, so its two findings end up apart, with the
// wear of "a" between them.
TEST(ExameDeDisco, AchadosDeCadaRespostaEmOrdem) {
  const struct {
    const char* caso;
    // No value means that the disks could not be read, which yields disk_nao_verificado and
    // ignores any counters, even a wear of 95. An empty vector means that there are none, which is
    // no fault and can end in no_data.
    Discos discos;
    // Wear is Important from 70 and Critical from 90, and temperature gives a finding from 60.
    // Read and write errors are added up; if one of the two is missing the sum is unknown, and
    // disk_errors_naosei takes its place. Zero hours produce no finding.
    Contadores contadores;
    // Decides what empty counters mean when disks were found: without elevation they are expected
    // and raise disco_exige_admin, with elevation they count as not verified.
    bool elevado;
    // Full charge over design capacity: 24950 of 50000 is 49.9% and Critical, while exactly half
    // is Important. A design capacity of 0 cannot be divided by, so it gives no finding, and
    // neither does a missing value.
    std::optional<RawBattery> bateria;
    // The number in a disk_status id is the disk's position in the answer. Disks with an unknown
    // or absent state give no finding but still use up a number, hence disk_status_2.
    std::vector<Visto> achados;
    bool exige_admin;
  } casos[] = {
      {"dois discos saudáveis",
       std::vector{disco("Healthy"), disco("Healthy")},
       std::vector{contador("0", 10, 40, 0, 0, 100), contador("1", 10, 40, 0, 0, 200)},
       true,
       std::nullopt,
       {{"disk_status_0", S::Ok}, {"disk_status_1", S::Ok}, {"disk_wear_0", S::Ok}, {"disk_hours_0", S::Ok},
        {"disk_wear_1", S::Ok}, {"disk_hours_1", S::Ok}},
       false},
      {"estado desconhecido não tira o número do próximo",
       std::vector{disco("Unknown"), RawDisk{}, disco("Warning")},
       std::vector{contador("2", std::nullopt, std::nullopt, 0, 0, 0)},
       true,
       std::nullopt,
       {{"disk_status_2", S::Critical}},
       false},
      {"faixas de desgaste e temperatura",
       std::vector{disco("Unhealthy")},
       std::vector{contador("a", 89, 59, 0, 0, 0), contador("b", 90, 60, 0, 0, 0), contador("c", 69, 0, 0, 0, 0),
                   contador("d", 70, 0, 0, 0, 0)},
       true,
       std::nullopt,
       {{"disk_status_0", S::Critical}, {"disk_wear_b", S::Critical}, {"disk_wear_a", S::Important},
        {"disk_temp_b", S::Important}, {"disk_wear_d", S::Important}, {"disk_wear_c", S::Ok}},
       false},
      {"erros somados, e um contador que falta",
       std::vector{disco("Healthy")},
       std::vector{contador("0", std::nullopt, std::nullopt, 3, 0, 0),
                   contador("1", std::nullopt, std::nullopt, 0, std::nullopt, 0)},
       true,
       std::nullopt,
       {{"disk_errors_0", S::Critical}, {"disk_status_0", S::Ok}, {"disk_errors_naosei_1", S::Ok}},
       false},
      {"contadores escondidos sem administrador", std::vector{disco("Healthy")}, std::vector<RawReliability>{}, false,
       std::nullopt, {{"disk_status_0", S::Ok}}, true},
      {"contadores vazios como administrador", std::vector{disco("Healthy")}, std::vector<RawReliability>{}, true,
       std::nullopt, {{"disk_nao_verificado", S::Important}, {"disk_status_0", S::Ok}}, false},
      {"discos ilegíveis mesmo com contadores", std::nullopt, std::vector{contador("0", 95, 70, 1, 1, 1)}, false,
       std::nullopt, {{"disk_nao_verificado", S::Important}}, false},
      {"nenhum disco e nenhuma bateria", std::vector<RawDisk>{}, std::nullopt, false, std::nullopt,
       {{"no_data", S::Ok}}, false},
      {"bateria crítica vem antes do disco", std::vector{disco("Healthy")}, std::vector<RawReliability>{}, false,
       RawBattery{50000, 24950}, {{"battery_health", S::Critical}, {"disk_status_0", S::Ok}}, true},
      {"bateria em exatamente metade", std::vector<RawDisk>{}, std::nullopt, false, RawBattery{50000, 25000},
       {{"battery_health", S::Important}}, false},
      {"bateria acima do projetado", std::vector<RawDisk>{}, std::nullopt, false, RawBattery{50000, 51000},
       {{"battery_health", S::Ok}}, false},
      {"capacidade projetada zero", std::vector<RawDisk>{}, std::nullopt, false, RawBattery{0, 40000},
       {{"no_data", S::Ok}}, false},
      {"só uma capacidade", std::vector<RawDisk>{}, std::nullopt, false, RawBattery{50000, std::nullopt},
       {{"no_data", S::Ok}}, false},
  };
  for (const auto& c : casos) {
    const auto e = avaliar_disco_e_bateria(c.discos, c.contadores, c.elevado, c.bateria);
    EXPECT_EQ(vistos(e), c.achados) << c.caso;
    EXPECT_EQ(e.disco_exige_admin, c.exige_admin) << c.caso;
  }
}

// Two blank disks come first, so the third keeps index 2 and, lacking a name, is titled with that
// number. The battery finding leads the list because it is the one Critical result.
TEST(ExameDeDisco, TextosMedidos) {
  const auto e = avaliar_disco_e_bateria(std::vector{RawDisk{}, RawDisk{}, RawDisk{std::nullopt, "HDD", "Healthy", 1863.4}},
                                         std::vector{contador("0", 12, 40, 0, 0, 8760)}, true, RawBattery{50000, 24950});
  ASSERT_EQ(e.achados.size(), 4u);
  EXPECT_EQ(e.achados[0].measured, "50% da capacidade de fábrica (24950 de 50000 mWh).");  // 49.9 shows as 50
  EXPECT_EQ(e.achados[1].title, "Disco: Disco 2");
  // The size of 1863.4 is shown without decimals.
  EXPECT_EQ(e.achados[1].measured, "HDD de 1863 GB, estado relatado pelo Windows.");
  EXPECT_EQ(e.achados[2].measured, "12% da vida projetada consumida.");
  EXPECT_EQ(e.achados[2].advice, "12% da vida útil consumida. O disco está com folga.");
  // 8760 hours are 365 days of 24 hours, thus 1.0 year, written with a decimal comma as in the
  // rest of the Portuguese text.
  EXPECT_EQ(e.achados[3].measured, "8760 horas ligado (1,0 anos de uso contínuo).");
}

// One bad value refuses the whole answer rather than dropping a field or an element, so a damaged
// reply is never half used.
TEST(ExameDeDisco, LeituraEstritaDasRespostas) {
  EXPECT_EQ(interpretar_discos(R"( [{"FriendlyName":"X","MediaType":"SSD","HealthStatus":"Healthy","SizeGb":932}] )"),
            (Discos{std::vector{RawDisk{"X", "SSD", "Healthy", 932}}}));
  // An element may also be an array, whose values are then taken by position in the order of the
  // named fields.
  EXPECT_EQ(interpretar_discos(R"([["X",null,"Warning",1.5]])"), (Discos{std::vector{RawDisk{"X", std::nullopt, "Warning", 1.5}}}));
  // Windows PowerShell 5.1 writes the media type and the health as MSFT_PhysicalDisk's numbers.
  const struct {
    const char* saida;
    // An unlisted media type such as 7 is kept as text, and a health code of 5 reads as Unknown.
    // Negative, fractional and boolean values are refused.
    Discos esperado;
  } numeros[] = {
      {R"([{"FriendlyName":"X","MediaType":4,"HealthStatus":0,"SizeGb":932}])", std::vector{RawDisk{"X", "SSD", "Healthy", 932}}},
      {R"([{"MediaType":3,"HealthStatus":1}])", std::vector{RawDisk{std::nullopt, "HDD", "Warning", std::nullopt}}},
      {R"([{"MediaType":0,"HealthStatus":2}])", std::vector{RawDisk{std::nullopt, "Unspecified", "Unhealthy", std::nullopt}}},
      {R"([{"MediaType":5,"HealthStatus":5}])", std::vector{RawDisk{std::nullopt, "SCM", "Unknown", std::nullopt}}},
      {R"([{"MediaType":7}])", std::vector{RawDisk{std::nullopt, "7", std::nullopt, std::nullopt}}},
      {R"([{"MediaType":-1}])", std::nullopt},
      {R"([{"HealthStatus":1.5}])", std::nullopt},
      {R"([{"HealthStatus":true}])", std::nullopt},
  };
  for (const auto& c : numeros) EXPECT_EQ(interpretar_discos(c.saida), c.esperado) << c.saida;
  // A lone object is not accepted as a list of one disk.
  EXPECT_EQ(interpretar_discos(R"({"FriendlyName":"X"})"), std::nullopt);
  // A quoted number is not converted.
  EXPECT_EQ(interpretar_discos(R"([{"SizeGb":"932"}])"), std::nullopt);
  const struct {
    const char* saida;
    // An unlisted key such as X is ignored, but a repeated key or text after the array refuses the
    // answer. 4294967296 is 2^32, one past what the 32-bit wear can hold, and 18446744073709551616
    // is 2^64, one past the 64-bit hours.
    Contadores esperado;
  } contadores[] = {
      {R"([{"DeviceId":"0","Wear":3,"Temperature":38,"ReadErrorsTotal":0,"WriteErrorsTotal":0,"PowerOnHours":9,"X":1}])",
       std::vector{contador("0", 3, 38, 0, 0, 9)}},
      {R"([["0",null,null,null,null,null]])", std::vector{contador("0", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt)}},
      {R"([{"Wear":-1}])", std::nullopt},
      {R"([{"Wear":1.5}])", std::nullopt},
      {R"([{"Wear":4294967296}])", std::nullopt},
      {R"([{"PowerOnHours":18446744073709551616}])", std::nullopt},
      {R"([{"Wear":1,"Wear":2}])", std::nullopt},
      {R"([] x)", std::nullopt},
  };
  for (const auto& c : contadores) EXPECT_EQ(interpretar_contadores_dos_discos(c.saida), c.esperado) << c.saida;
  // The battery answer is a single object or a flat pair, unlike the lists above, and the same
  // strictness applies: a negative capacity or a repeated key refuses it.
  EXPECT_EQ(interpretar_bateria(R"({"Designed":50000,"FullCharged":24950})"), (RawBattery{50000, 24950}));
  EXPECT_EQ(interpretar_bateria(R"([50000,24950])"), (RawBattery{50000, 24950}));
  EXPECT_EQ(interpretar_bateria(R"({"Designed":-5,"FullCharged":1})"), std::nullopt);
  EXPECT_EQ(interpretar_bateria(R"({"Designed":5,"Designed":5})"), std::nullopt);
}

// Takes the machine by value so that a test can configure it in one expression. The result is
// returned by value and remains usable after the simulated PC is gone.
ExameDeDiscoEBateria examinar_no(so::simulado::MaquinaDeTeste m) {
  auto pc = m.criar();
  // The probe takes no arguments and reaches the simulated PC through this guard. Declared after
  // pc, the guard is destroyed first, while the platform it refers to still exists.
  so::GuardaDePlataforma guarda(pc.plataforma);
  auto r = examinar_disco_e_bateria();
  return r;
}

// Covers the whole path from the simulated scripts through the parsers to the findings, where the
// tests above feed those stages by hand.
TEST(ExameDeDiscoNoPc, DesktopNotebookESemAdministrador) {
  auto e = examinar_no(so::simulado::MaquinaDeTeste("desktop-gamer"));
  EXPECT_FALSE(e.disco_exige_admin);
  // Checked first because the loop below would pass on an empty list and front() needs at least
  // one element.
  ASSERT_FALSE(e.achados.empty());
  for (const auto& a : e.achados) EXPECT_EQ(a.severity, S::Ok) << a.id;
  EXPECT_EQ(e.achados.front().id, "disk_status_0");

  // The same PC without elevation: the states of the disks are still readable, but the counters
  // are hidden, so the findings on wear, errors and hours disappear and the flag is raised.
  e = examinar_no(so::simulado::MaquinaDeTeste("desktop-gamer").elevado(false));
  EXPECT_TRUE(e.disco_exige_admin);
  for (const auto& a : e.achados) EXPECT_TRUE(a.id.starts_with("disk_status_")) << a.id;

  e = examinar_no(so::simulado::MaquinaDeTeste("notebook-bateria-gasta"));
  ASSERT_FALSE(e.achados.empty());
  // The worn battery is Critical, so it comes ahead of whatever the disks report.
  EXPECT_EQ(e.achados.front().id, "battery_health");
  EXPECT_EQ(e.achados.front().severity, S::Critical);

  // Only the script that lists the physical disks fails. The counters may still answer, but
  // without the disks they are not used, and a single finding remains.
  e = examinar_no(so::simulado::MaquinaDeTeste("desktop-gamer").falha("powershell.script", "relatorios.discos_fisicos",
                                                                      so::ERRO_ACESSO_NEGADO));
  EXPECT_EQ(vistos(e), (std::vector<Visto>{{"disk_nao_verificado", S::Important}}));
}

}  // namespace
}  // namespace quelmo::relatorios
