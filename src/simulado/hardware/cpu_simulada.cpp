/*
 * Works out which processor the simulated machine shows and which Windows power settings go with
 * it, both from the recorded EstadoDaMaquina. cpu_efetiva starts from vendor defaults, lays the
 * template's optional values over them and settles the list of cores. Its result feeds the CPUID
 * answers, the core records and the choice of settings in ajustes_de_energia. Nothing is cached,
 * so a change in the state shows in the next call. The JSON pair stores only what the template
 * fixes, never the derived values.
 */
#include "simulado/hardware/cpu_simulada.hpp"

#include <bit>
#include <cstring>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "base/textos.hpp"
#include "simulado/maquina/campos_do_estado.hpp"
#include "simulado/maquina/estado.hpp"

namespace quelmo::so::simulado {
namespace {

using JsonDaCpu = nlohmann::ordered_json;

// Lays out the cores when the template lists none, handing out logical processors in order from 0.
// A hybrid with 16 bits in mascara_desempenho and 24 physical cores gets 8 cores of class 1 with
// two processors each, then 16 of class 0 with one each, 32 processors in all.
std::vector<NucleoDoModelo> nucleos_derivados(const Processador& p) {
  std::vector<NucleoDoModelo> r;
  std::uint32_t proximo = 0;  // the next logical processor, across groups of 64
  // Appends one core that takes the next `fios` processors. The order of the calls decides the
  // numbering, so cores added first hold the lowest processors.
  auto juntar = [&](std::uint8_t classe, std::uint32_t fios) {
    NucleoDoModelo n;
    n.classe = classe;
    // The group comes from the core's first processor and the bit wraps at 64: a two-thread core
    // starting at processor 66 lands in group 1 with bits 2 and 3, mask 0xC.
    n.grupo = static_cast<std::uint16_t>(proximo / 64);
    for (std::uint32_t i = 0; i < fios; ++i) n.mascara |= 1ull << ((proximo + i) % 64);
    proximo += fios;
    r.push_back(n);
  };
  // With no physical cores there is nothing to lay out, and the division further down would be by
  // zero.
  if (p.fisicos == 0) return r;
  if (p.hibrido) {
    // The performance cores hold the mask's processors two by two; the others have one each.
    const std::uint32_t desempenho = static_cast<std::uint32_t>(std::popcount(p.mascara_desempenho)) / 2;
    // The bound on p.fisicos keeps a mask with too many bits from adding more cores than the
    // machine has; the loop after it then adds none.
    for (std::uint32_t i = 0; i < desempenho && i < p.fisicos; ++i) juntar(1, 2);
    for (std::uint32_t i = desempenho; i < p.fisicos; ++i) juntar(0, 1);
    return r;
  }
  // Each core gets the same whole number of threads, at least one: 12 logical over 6 physical
  // gives 2, so the last core holds bits 10 and 11. A logicos of 0 still gives 1.
  const std::uint32_t fios = std::max<std::uint32_t>(1, p.logicos / p.fisicos);
  for (std::uint32_t i = 0; i < p.fisicos; ++i) juntar(0, fios);
  return r;
}

// Packs family and model the way CPUID leaf 1 returns them in EAX, with the stepping fixed at 1.
// Family 0x19 and model 0x61 split into base 15, extended family 10, model 1 and extended model 6,
// which gives 0xA60F11. Family 6 with model 0xB7 gives 0xB0671.
std::uint32_t folha_1(std::uint32_t familia, std::uint32_t modelo) {
  // The base field has four bits, so a family from 15 up puts 15 there and the remainder in the
  // extended field.
  const std::uint32_t base = familia >= 15 ? 15 : familia;
  const std::uint32_t estendida = familia >= 15 ? familia - 15 : 0;
  // For other base families the extended model stays 0 and the model's upper four bits are
  // dropped.
  const bool com_modelo_estendido = base == 6 || base == 15;
  const std::uint32_t m = modelo & 0xF;
  const std::uint32_t me = com_modelo_estendido ? (modelo >> 4) & 0xF : 0;
  return (estendida << 20) | (me << 16) | (base << 8) | (m << 4) | 0x1;
}

// Packs four characters of the vendor name, from position `de`, into one register with the first
// in the lowest byte: "Genu" becomes 0x756E6547. Positions past the end of a short name are filled
// with spaces, so the name may have any length.
std::uint32_t bytes_do_fabricante(std::string_view t, std::size_t de) {
  std::uint32_t v = 0;
  // The step through unsigned char keeps a character above 0x7F from being sign-extended over the
  // other bytes.
  for (std::size_t i = 0; i < 4; ++i)
    v |= static_cast<std::uint32_t>(static_cast<unsigned char>(de + i < t.size() ? t[de + i] : ' ')) << (8 * i);
  return v;
}

// A missing or null key leaves v as it was. A value of the wrong type throws from get, and
// cpu_do_modelo_de_json turns that into an error naming the block.
template <class T>
void ler_opcional_da_cpu(const JsonDaCpu& j, const char* nome, std::optional<T>& v) {
  if (auto it = j.find(nome); it != j.end() && !it->is_null()) v = it->get<T>();
}

// Every one optional: a template names only what it fixes.
const auto CAMPOS_DA_CPU = std::tuple{
    Campo{"familia", &CpuDoModelo::familia},
    Campo{"modelo", &CpuDoModelo::modelo},
    Campo{"hwp", &CpuDoModelo::hwp},
    Campo{"hwp_epp", &CpuDoModelo::hwp_epp},
    Campo{"preferidos", &CpuDoModelo::preferidos},
    Campo{"cppc", &CpuDoModelo::cppc},
    Campo{"hibrido", &CpuDoModelo::hibrido},
    Campo{"maior_folha", &CpuDoModelo::maior_folha},
    Campo{"maior_folha_estendida", &CpuDoModelo::maior_folha_estendida},
};

}  // namespace

// Resolves each property in two layers: a default chosen by the vendor name, then the template's
// value when it has one. The vendor is compared exactly, so another spelling falls to the last
// branch.
CpuEfetiva cpu_efetiva(const EstadoDaMaquina& e) {
  const Processador& p = e.processador;
  const CpuDoModelo& m = e.cpu;
  CpuEfetiva c;
  c.fabricante = p.fabricante;
  if (p.fabricante == "GenuineIntel") {
    c.familia = 6;
    c.modelo = p.hibrido ? 0xB7 : 0xA5;
    c.hwp = c.hwp_epp = true;
  } else if (p.fabricante == "AuthenticAMD") {
    c.familia = 0x19;
    c.modelo = 0x61;
    c.cppc = true;
  } else {
    // Any other vendor gets just a family; its feature flags keep the initial values of CpuEfetiva
    // unless the template sets them.
    c.familia = 6;
  }
  // By default a hybrid layout counts only for Intel, but the template may still set the flag for
  // another vendor.
  c.hibrido = p.hibrido && p.fabricante == "GenuineIntel";
  c.familia = m.familia.value_or(c.familia);
  c.modelo = m.modelo.value_or(c.modelo);
  c.hwp = m.hwp.value_or(c.hwp);
  // Has to come after the hwp line, since the default depends on the final hwp: an Intel template
  // that only turns hwp off loses hwp_epp too. An explicit hwp_epp wins either way.
  c.hwp_epp = m.hwp_epp.value_or(c.hwp_epp && c.hwp);
  c.preferidos = m.preferidos.value_or(c.preferidos);
  c.cppc = m.cppc.value_or(c.cppc);
  c.hibrido = m.hibrido.value_or(c.hibrido);
  c.maior_folha = m.maior_folha.value_or(c.maior_folha);
  c.maior_folha_estendida = m.maior_folha_estendida.value_or(c.maior_folha_estendida);
  // A list in the template replaces the derived one whole, even when it is empty. The derived list
  // is built from the Processador, so overriding hibrido alone does not change the cores.
  c.nucleos = m.nucleos ? *m.nucleos : nucleos_derivados(p);
  return c;
}

// Answers one CPUID query from the resolved processor. Only the registers a leaf sets here are
// filled; the rest keep their initial values, as they do for leaves the switch doesn't list.
RegistrosDaCpuid registros_da_cpuid(const CpuEfetiva& c, std::uint32_t folha, std::uint32_t subfolha) {
  RegistrosDaCpuid r;
  // Basic and extended leaves have separate limits. A leaf above its own limit returns before the
  // switch, so lowering maior_folha below 6 hides the power features even when their flags are
  // set.
  if (folha < 0x80000000u && folha > c.maior_folha) return r;
  if (folha >= 0x80000000u && folha > c.maior_folha_estendida) return r;
  switch (folha) {
    case 0:
      r.eax = c.maior_folha;
      // CPUID spells the vendor in the order EBX, EDX, ECX, so the middle four characters go to
      // EDX: "Genu", "ineI", "ntel".
      r.ebx = bytes_do_fabricante(c.fabricante, 0);
      r.edx = bytes_do_fabricante(c.fabricante, 4);
      r.ecx = bytes_do_fabricante(c.fabricante, 8);
      break;
    case 1: r.eax = folha_1(c.familia, c.modelo); break;
    case 6:
      // Bit 2 is set whatever the flags say. With hwp and hwp_epp on and preferidos off the
      // register is 0x80 + 0x400 + 0x4 = 0x484.
      r.eax = (c.hwp ? 1u << 7 : 0) | (c.hwp_epp ? 1u << 10 : 0) | (c.preferidos ? 1u << 14 : 0) | 0x4;
      break;
    case 7:
      // The hybrid flag is bit 15 of EDX and belongs to subleaf 0 alone.
      if (subfolha == 0) r.edx = c.hibrido ? 1u << 15 : 0;
      break;
    case 0x80000000u: r.eax = c.maior_folha_estendida; break;
    case 0x80000008u: r.ebx = c.cppc ? 1u << 27 : 0; break;
    default: break;
  }
  return r;
}

// Writes one 48-byte record per core, back to back, in the 64-bit layout of Windows'
// SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX. A reader steps from one to the next by the size stored
// in each. Without cores the buffer is empty.
std::vector<std::uint8_t> registros_dos_nucleos(const CpuEfetiva& c) {
  std::vector<std::uint8_t> r;
  for (const auto& n : c.nucleos) {
    const std::size_t ini = r.size();
    r.resize(ini + 48, 0);
    // The pointer is taken again after each resize, because growing the vector may move its bytes.
    std::uint8_t* p = r.data() + ini;
    // Relation 0 is RelationProcessorCore, and the size must equal the bytes added by the resize
    // above.
    const std::uint32_t relacao = 0, tamanho = 48;
    const std::uint16_t grupos = 1;
    std::memcpy(p, &relacao, 4);
    std::memcpy(p + 4, &tamanho, 4);
    // The SMT flag follows the mask, so a core with a single processor gets 0.
    p[8] = std::popcount(n.mascara) > 1 ? 1 : 0;  // LTP_PC_SMT
    p[9] = n.classe;
    // The group count sits at offset 30, after the reserved bytes, and the single mask and its
    // group follow at 32 and 40. Bytes not written stay zero from the resize.
    std::memcpy(p + 30, &grupos, 2);
    std::memcpy(p + 32, &n.mascara, 8);
    std::memcpy(p + 40, &n.grupo, 2);
  }
  return r;
}

// An untouched model writes no "cpu" key at all, and a partly set one writes only the fields that
// hold a value, so reading it back leaves the others to the defaults of cpu_efetiva.
void cpu_do_modelo_para_json(const CpuDoModelo& c, JsonDaCpu& estado) {
  if (c == CpuDoModelo{}) return;
  JsonDaCpu j = JsonDaCpu::object();
  para_cada_campo(c, CAMPOS_DA_CPU, [&j](const char* nome, const auto& v) {
    if (v) j[nome] = *v;
  });
  // Tests whether the list is present, not whether it has entries: a set but empty list is saved
  // as [] and stays distinct from no list.
  if (c.nucleos) {
    JsonDaCpu l = JsonDaCpu::array();
    for (const auto& n : *c.nucleos) l.push_back({{"classe", n.classe}, {"grupo", n.grupo}, {"mascara", n.mascara}});
    j["nucleos"] = std::move(l);
  }
  estado["cpu"] = std::move(j);
}

// Reads the block back over c. Without a block c is left alone, and fields the block omits keep
// their current values.
void cpu_do_modelo_de_json(const JsonDaCpu& estado, CpuDoModelo& c) {
  const JsonDaCpu* bloco = bloco_do_estado(estado, "cpu");
  if (!bloco) return;
  const JsonDaCpu& j = *bloco;
  try {
    para_cada_campo(c, CAMPOS_DA_CPU, [&j](const char* nome, auto& v) { ler_opcional_da_cpu(j, nome, v); });
    if (auto n = j.find("nucleos"); n != j.end() && !n->is_null()) {
      // Filled aside and moved in at the end, so a bad entry never leaves half a list. "classe"
      // and "mascara" are required; a missing "grupo" means group 0.
      std::vector<NucleoDoModelo> l;
      for (const auto& x : *n)
        l.push_back({x.at("classe").get<std::uint8_t>(), x.value("grupo", std::uint16_t{0}),
                     x.at("mascara").get<std::uint64_t>()});
      c.nucleos = std::move(l);
    }
  } catch (const nlohmann::json::exception& e) {
    // Callers get a std::runtime_error that names the block instead of the library's own exception
    // type.
    throw std::runtime_error(std::string("campo $.cpu: ") + e.what());
  }
}

// ---- Power settings ----

namespace {
// These GUIDs link each setting to its subgroup: subgrupos_de_energia and ajustes_de_energia must
// use the same constant for the same subgroup.
constexpr std::string_view SUB_DO_PROCESSADOR = "54533251-82be-4824-96c1-47b60b740d00";
constexpr std::string_view SUB_DO_PCIE = "501a4d13-42af-4429-9fd1-a8218c268e20";
constexpr std::string_view SUB_DO_USB = "2a737441-1930-4402-8d77-b2bebba308a3";
constexpr std::string_view SUB_DO_DISCO = "0012ee47-9041-4b5d-9b77-535fba8b1442";
constexpr std::string_view SUB_DO_GRAFICO = "5fb4938d-1ee8-4b0f-9a3c-5036b0ab995c";
constexpr std::string_view SUB_DO_SEM_FIO = "19cbb8fa-5279-450e-9fac-8a3d5fedd0c1";
constexpr std::string_view SUB_DE_MULTIMIDIA = "9596fb26-9850-41fd-ac3e-f7c3c00afd4b";
constexpr std::string_view SUB_DE_SUSPENSAO = "238c9fa8-0aad-41ed-83f4-97be242c8f20";

// The defaults come row after row, as the catalogue's table holds them.
void preencher_padrao(AjusteDoCatalogo& a, std::initializer_list<std::uint32_t> p) {
  // One value is taken for each cell of padrao with no check on the length, so a list shorter than
  // the table would be read past its end. The calls below each pass six.
  auto it = p.begin();
  for (auto& linha : a.padrao)
    for (auto& v : linha) v = *it++;
}

// Builds a numeric setting running from 0 to max, with a unit and no list of values. The subgroup
// defaults to the processor, so settings elsewhere must name theirs.
AjusteDoCatalogo ajuste_de_faixa(std::string_view guid, std::string_view alias, std::string_view en, std::string_view pt,
                       std::uint32_t max, std::string_view un_en, std::string_view un_pt,
                       std::initializer_list<std::uint32_t> p, std::string_view sub = SUB_DO_PROCESSADOR) {
  AjusteDoCatalogo a{sub, guid, alias, en, pt, {}, 0, max, 1, un_en, un_pt, {}};
  preencher_padrao(a, p);
  return a;
}

// Builds a setting chosen from named values; its range stays 0 to 0 and it has no unit.
AjusteDoCatalogo ajuste_de_lista(std::string_view guid, std::string_view alias, std::string_view en, std::string_view pt,
                       std::vector<ValorPossivel> v, std::initializer_list<std::uint32_t> p,
                       std::string_view sub = SUB_DO_PROCESSADOR) {
  AjusteDoCatalogo a{sub, guid, alias, en, pt, std::move(v), 0, 0, 1, {}, {}, {}};
  preencher_padrao(a, p);
  return a;
}

const std::vector<ValorPossivel> VALORES_DESLIGADO_LIGADO = {{0, "Disabled", "Desabilitado"}, {1, "Enabled", "Habilitado"}};
const std::vector<ValorPossivel> VALORES_DE_POLITICA = {{0, "Ideal", "Ideal"}, {1, "Single", "Único"}, {2, "Rocket", "Foguete"},
                                             {3, "Ideal Aggressive", "Ideal agressivo"}};
constexpr std::string_view INTERVALOS_EN = "Time check intervals", INTERVALOS_PT = "Intervalos de verificação de tempo";
}  // namespace

// Each entry pairs a subgroup with its alias and its English and Portuguese names. An empty alias
// marks a subgroup that has none.
std::vector<SubgrupoDoCatalogo> subgrupos_de_energia() {
  return {
      {SUB_DO_DISCO, "SUB_DISK", "Hard disk", "Disco rígido"},
      {SUB_DO_USB, "", "USB settings", "Configurações de USB"},
      {SUB_DO_PCIE, "SUB_PCIEXPRESS", "PCI Express", "PCI Express"},
      {SUB_DO_PROCESSADOR, "SUB_PROCESSOR", "Processor power management", "Gerenciamento de energia do processador"},
      {SUB_DO_GRAFICO, "", "Graphics settings", "Configurações de gráficos"},
      {SUB_DO_SEM_FIO, "", "Wireless Adapter Settings", "Configurações do Adaptador Sem Fio"},
      {SUB_DE_MULTIMIDIA, "", "Multimedia settings", "Configurações de multimídia"},
      {SUB_DE_SUSPENSAO, "SUB_SLEEP", "Sleep", "Suspender"},
  };
}

// Builds the whole catalogue for this machine. Some entries depend on the resolved processor, so
// two machines may have different lists, and a position in the list doesn't identify a setting.
std::vector<AjusteDoCatalogo> ajustes_de_energia(const EstadoDaMaquina& e) {
  const CpuEfetiva c = cpu_efetiva(e);
  // Either vendor's mechanism is enough: by default Intel brings hwp and AMD brings cppc.
  const bool controle_de_hardware = c.hwp || c.cppc;
  // Both tests are needed, as a template can set hibrido on a processor of another vendor.
  const bool hibrido_intel = c.hibrido && c.fabricante == "GenuineIntel";
  std::vector<AjusteDoCatalogo> r;
  r.push_back(ajuste_de_faixa("6738e2c4-e8a5-4a42-b16a-e040e769756e", "DISKIDLE", "Turn off hard disk after",
                    "Desligar disco rígido após", 0xFFFFFFFF, "Seconds", "Segundos", {1200, 600, 1200, 600, 600, 300},
                    SUB_DO_DISCO));
  r.push_back(ajuste_de_lista("48e6b7a6-50f5-4782-a5d4-53bb8f07e226", "", "USB selective suspend setting",
                    "Configuração de suspensão seletiva de USB", VALORES_DESLIGADO_LIGADO, {1, 1, 1, 1, 1, 1}, SUB_DO_USB));
  r.push_back(ajuste_de_lista("ee12f906-d277-404b-b6da-e5fa1a576df5", "ASPM", "Link State Power Management",
                    "Gerenciamento de Energia de Estado de Link",
                    {{0, "Off", "Desativado"}, {1, "Moderate power savings", "Economia de energia moderada"},
                     {2, "Maximum power savings", "Economia máxima de energia"}},
                    {1, 2, 0, 2, 2, 2}, SUB_DO_PCIE));
  // Adds a setting and, on a hybrid Intel processor, a twin for the second class of cores. The
  // copy changes only GUID and alias, so names, limits and defaults match: PERFEPP ending in 6863
  // is followed by PERFEPP1 ending in 6864.
  auto par = [&](AjusteDoCatalogo a, std::string_view guid1, std::string_view alias1) {
    r.push_back(a);
    if (!hibrido_intel) return;
    a.guid = guid1;
    a.alias = alias1;
    r.push_back(a);
  };
  r.push_back(ajuste_de_faixa("893dee8e-2bef-41e0-89c6-b55d0929964c", "PROCTHROTTLEMIN", "Minimum processor state",
                    "Estado mínimo do processador", 100, "%", "%", {5, 5, 100, 5, 5, 5}));
  r.push_back(ajuste_de_faixa("bc5038f7-23e0-4960-96da-33abaf5935ec", "PROCTHROTTLEMAX", "Maximum processor state",
                    "Estado máximo do processador", 100, "%", "%", {100, 100, 100, 100, 100, 70}));
  // Windows takes 0 here as no frequency cap, which is the default in all six cells.
  r.push_back(ajuste_de_faixa("75b0ae3f-bce0-45a7-8c89-c9611c25e100", "PROCFREQMAX", "Maximum processor frequency",
                    "Frequência máxima do processador", 0xFFFFFFFF, "MHz", "MHz", {0, 0, 0, 0, 0, 0}));
  r.push_back(ajuste_de_lista("94d3a615-a899-4ac5-ae2b-e4d8f634367f", "SYSCOOLPOL", "System cooling policy",
                    "Política de resfriamento do sistema", {{0, "Passive", "Passivo"}, {1, "Active", "Ativo"}},
                    {1, 0, 1, 1, 0, 0}));
  r.push_back(ajuste_de_lista("be337238-0d82-4146-a960-4f3749d470c7", "PERFBOOSTMODE", "Processor performance boost mode",
                    "Modo de aumento de desempenho do processador",
                    {{0, "Disabled", "Desabilitado"}, {1, "Enabled", "Habilitado"}, {2, "Aggressive", "Agressivo"},
                     {3, "Efficient Enabled", "Eficiente habilitado"}, {4, "Efficient Aggressive", "Eficiente agressivo"}},
                    {2, 2, 2, 2, 1, 1}));
  // Without hardware control these settings are absent from the catalogue, so looking them up
  // gives nothing rather than a default.
  if (controle_de_hardware) {
    par(ajuste_de_faixa("36687f9e-e3a5-4dbf-b1dc-15eb381c6863", "PERFEPP", "Processor energy performance preference policy",
              "Política de preferência de desempenho de energia do processador", 100, "%", "%", {33, 50, 0, 0, 50, 70}),
        "36687f9e-e3a5-4dbf-b1dc-15eb381c6864", "PERFEPP1");
    r.push_back(ajuste_de_lista("8baa4a8a-14c6-4451-8e8b-14bdbd197537", "PERFAUTONOMOUS",
                      "Processor autonomous activity window mode", "Modo autônomo de desempenho do processador",
                      VALORES_DESLIGADO_LIGADO, {1, 1, 1, 1, 1, 1}));
  }
  par(ajuste_de_faixa("06cadf0e-64ed-448a-8927-ce7bf90eb35d", "PERFINCTHRESHOLD", "Processor performance increase threshold",
            "Limite de aumento de desempenho do processador", 100, "%", "%", {60, 90, 30, 30, 90, 90}),
      "06cadf0e-64ed-448a-8927-ce7bf90eb35e", "PERFINCTHRESHOLD1");
  par(ajuste_de_faixa("984cf492-3bed-4488-a8f9-4286c97bf5aa", "PERFINCTIME", "Processor performance increase time",
            "Tempo de aumento de desempenho do processador", 100, INTERVALOS_EN, INTERVALOS_PT, {3, 3, 1, 1, 3, 3}),
      "984cf492-3bed-4488-a8f9-4286c97bf5ab", "PERFINCTIME1");
  par(ajuste_de_lista("465e1f50-b610-473a-ab58-00d1077dc418", "PERFINCPOL", "Processor performance increase policy",
            "Política de aumento de desempenho do processador", VALORES_DE_POLITICA, {0, 0, 2, 2, 0, 0}),
      "465e1f50-b610-473a-ab58-00d1077dc419", "PERFINCPOL1");
  par(ajuste_de_lista("40fbefc7-2e9d-4d25-a185-0cfd8574bac6", "PERFDECPOL", "Processor performance decrease policy",
            "Política de redução de desempenho do processador",
            {{0, "Ideal", "Ideal"}, {1, "Single", "Único"}, {2, "Rocket", "Foguete"}}, {1, 1, 1, 1, 2, 2}),
      "40fbefc7-2e9d-4d25-a185-0cfd8574bac7", "PERFDECPOL1");
  par(ajuste_de_faixa("d8edeb9b-95cf-4f95-a73c-b061973693c8", "PERFDECTIME", "Processor performance decrease time",
            "Tempo de redução de desempenho do processador", 100, INTERVALOS_EN, INTERVALOS_PT, {1, 1, 1, 1, 1, 1}),
      "d8edeb9b-95cf-4f95-a73c-b061973693c9", "PERFDECTIME1");
  par(ajuste_de_faixa("0cc5b647-c1df-4637-891a-dec35c318583", "CPMINCORES", "Processor performance core parking min cores",
            "Mínimo de núcleos de estacionamento de núcleo do desempenho do processador", 100, "%", "%",
            {10, 10, 100, 100, 5, 5}),
      "0cc5b647-c1df-4637-891a-dec35c318584", "CPMINCORES1");
  // Pushed directly instead of through par: the two parking times have a single entry even on a
  // hybrid processor.
  r.push_back(ajuste_de_faixa("2ddd5a84-5a71-437e-912a-db0b8c788732", "CPINCREASETIME",
                    "Processor performance core parking increase time",
                    "Tempo de aumento do estacionamento de núcleo do desempenho do processador", 100, INTERVALOS_EN,
                    INTERVALOS_PT, {1, 1, 1, 1, 1, 1}));
  r.push_back(ajuste_de_faixa("dfd10d17-d5eb-45dd-877a-9a34ddd15c82", "CPDECREASETIME",
                    "Processor performance core parking decrease time",
                    "Tempo de redução do estacionamento de núcleo do desempenho do processador", 100, INTERVALOS_EN,
                    INTERVALOS_PT, {1, 1, 1, 1, 1, 1}));
  par(ajuste_de_faixa("619b7505-003b-4e82-b7a6-4dd29c300971", "LATENCYHINTPERF", "Latency sensitivity hint processor performance",
            "Dica de sensibilidade de latência para desempenho do processador", 100, "%", "%", {99, 99, 100, 100, 0, 0}),
      "619b7505-003b-4e82-b7a6-4dd29c300972", "LATENCYHINTPERF1");
  par(ajuste_de_faixa("616cdaa5-695e-4545-97ad-97dc2d1bdd88", "LATENCYHINTUNPARK", "Latency sensitivity hint min unparked cores",
            "Dica de sensibilidade de latência para núcleos mínimos não estacionados", 100, "%", "%",
            {100, 100, 100, 100, 0, 0}),
      "616cdaa5-695e-4545-97ad-97dc2d1bdd89", "LATENCYHINTUNPARK1");
  r.push_back(ajuste_de_lista("dd848b2a-8a5d-4451-9ae2-39cd41658f6c", "", "GPU preference policy",
                    "Política de preferência de GPU",
                    {{0, "None", "Nenhuma"}, {1, "Prefer power saving GPU", "Preferir a GPU econômica"}},
                    {0, 0, 0, 0, 1, 1}, SUB_DO_GRAFICO));
  r.push_back(ajuste_de_lista("12bbebe6-58d6-4636-95bb-3217ef867c1a", "", "Power Saving Mode", "Modo de Economia de Energia",
                    {{0, "Maximum Performance", "Desempenho Máximo"}, {1, "Low Power Saving", "Baixa Economia de Energia"},
                     {2, "Medium Power Saving", "Média Economia de Energia"},
                     {3, "Maximum Power Saving", "Economia Máxima de Energia"}},
                    {0, 2, 0, 0, 2, 3}, SUB_DO_SEM_FIO));
  r.push_back(ajuste_de_lista("03680956-93bc-4294-bba6-4e0f09bb717f", "", "When sharing media",
                    "Ao compartilhar mídia",
                    {{0, "Allow the computer to sleep", "Permitir que o computador seja suspenso"},
                     {1, "Prevent idling to sleep", "Impedir ociosidade para suspensão"},
                     {2, "Allow the computer to enter Away Mode", "Permitir que o computador entre em Modo Ausente"}},
                    {1, 0, 1, 0, 0, 0}, SUB_DE_MULTIMIDIA));
  // The times are in seconds, so 1800 and 900 are 30 and 15 minutes; 0 means the machine doesn't
  // go to sleep by itself.
  r.push_back(ajuste_de_faixa("29f6c1db-86da-48c5-9fdb-f2b67b1f44da", "STANDBYIDLE", "Sleep after", "Suspender após",
                    0xFFFFFFFF, "Seconds", "Segundos", {1800, 900, 0, 0, 900, 600}, SUB_DE_SUSPENSAO));
  if (hibrido_intel)
    r.push_back(ajuste_de_lista("93b8b6dc-0698-4d1c-9ee4-0644e900c85d", "SCHEDPOLICY", "Heterogeneous thread scheduling policy",
                      "Política de agendamento de threads heterogêneos",
                      {{0, "All processors", "Todos os processadores"},
                       {1, "Performant processors", "Processadores de desempenho"},
                       {2, "Prefer performant processors", "Preferir processadores de desempenho"},
                       {3, "Efficient processors", "Processadores eficientes"},
                       {4, "Prefer efficient processors", "Preferir processadores eficientes"},
                       {5, "Automatic", "Automático"}},
                      {5, 5, 5, 5, 5, 5}));
  return r;
}

// Finds a setting by subgroup and GUID together, ignoring letter case. A right GUID under the
// wrong subgroup gives nullopt, and so does a setting this processor doesn't have.
std::optional<AjusteDoCatalogo> ajuste_do_catalogo(const EstadoDaMaquina& e, std::string_view subgrupo,
                                                   std::string_view guid) {
  // The list is rebuilt for each lookup and dies with the loop, so the match is returned as a
  // copy. Code with many lookups does better to call ajustes_de_energia once.
  for (auto& a : ajustes_de_energia(e))
    if (base::iguais_sem_caixa_ascii(a.subgrupo, subgrupo) && base::iguais_sem_caixa_ascii(a.guid, guid)) return a;
  return std::nullopt;
}

// Gives the index of the defaults for a power plan. Two plan GUIDs have their own, in either
// letter case; any other text, including a custom plan's GUID or an empty string, gets 0.
std::size_t indice_do_padrao(std::string_view esquema) {
  if (base::iguais_sem_caixa_ascii(esquema, "8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c")) return 1;
  if (base::iguais_sem_caixa_ascii(esquema, "a1841308-3541-4fab-bc81-f71556f20b4a")) return 2;
  return 0;
}

}  // namespace quelmo::so::simulado
