/*
 * Describes the machine for the power code: CPU identity and features from CPUID, a class derived
 * from them, and core counts from the system's processor records. These parts do not change during
 * a run, so they are assembled once and kept with the platform object. Each snapshot copies that
 * model and adds the active scheme, its name and the power source, which are read anew on every
 * call.
 */
#include "energia/processador.hpp"

#include <bit>
#include <cstring>
#include <map>
#include <mutex>

#include "base/textos.hpp"
#include "energia/powercfg.hpp"
#include "so/plataforma.hpp"

namespace quelmo::energia {
namespace {

// Built once per run: kept by the run's platform, so another machine builds its own.
struct ModeloGuardado {
  // Guards `modelo` and is held while it is built, so two threads cannot build it twice.
  std::mutex trava;
  std::optional<RetratoDeEnergia> modelo;
};
ModeloGuardado& modelo_guardado() {
  return so::plataforma().pertences.obter<ModeloGuardado>([] { return std::make_shared<ModeloGuardado>(); });
}

bool bit(std::uint32_t v, unsigned n) { return (v >> n) & 1u; }

// Copies the bytes because the offset may not be aligned for T. There is no bounds check: the
// caller must know that `de` plus the size of T fits.
template <class T>
T ler_em(std::span<const std::uint8_t> b, std::size_t de) {
  T v{};
  std::memcpy(&v, b.data() + de, sizeof(T));
  return v;
}

}  // namespace

std::string_view nome_da_arquitetura(ArquiteturaDaCpu a) { return json::nome_da_variante(a); }
std::string_view nome_do_controle(ControleDaCpu c) { return json::nome_da_variante(c); }
std::string_view nome_do_formato(FormatoDaMaquina f) { return json::nome_da_variante(f); }

CpuId ler_cpuid() {
  auto& s = so::sistema();
  CpuId c;
  const auto f0 = s.cpuid(0, 0);
  std::string vendor(12, '\0');
  // The vendor text lies in EBX, EDX, ECX, in that order: "Genu", "ineI", "ntel".
  std::memcpy(vendor.data(), &f0.ebx, 4);
  std::memcpy(vendor.data() + 4, &f0.edx, 4);
  std::memcpy(vendor.data() + 8, &f0.ecx, 4);
  c.fabricante_bruto = base::utf8_com_substituicao(vendor);
  const auto eax = s.cpuid(1, 0).eax;
  const std::uint32_t familia = (eax >> 8) & 0xF, modelo = (eax >> 4) & 0xF;
  // The extended family counts only when the base family is 15, the extended model only for
  // families 6 and 15. For EAX 0x00A20F10 the family is 15 + 10 = 0x19 and the model 2 * 16 + 1 =
  // 0x21.
  c.familia = familia == 15 ? familia + ((eax >> 20) & 0xFF) : familia;
  c.modelo = familia == 6 || familia == 15 ? ((eax >> 16) & 0xF) * 16 + modelo : modelo;
  // A leaf above the reported maximum can return unrelated data, so its flags are then left as
  // they were. Extended leaves have a maximum of their own, asked for at 0x80000000.
  if (f0.eax >= 6) {
    const auto f6 = s.cpuid(6, 0).eax;
    c.hwp = bit(f6, 7);
    c.hwp_epp = bit(f6, 10);
    c.nucleos_preferidos_intel = bit(f6, 14);
  }
  if (f0.eax >= 7) c.hibrido = bit(s.cpuid(7, 0).edx, 15);
  if (s.cpuid(0x80000000u, 0).eax >= 0x80000008u) c.cppc = bit(s.cpuid(0x80000008u, 0).ebx, 27);
  return c;
}

ClasseDaCpu classificar_cpu(const CpuId& c) {
  ClasseDaCpu r{FabricanteDaCpu::Outro, ArquiteturaDaCpu::Desconhecida, ControleDaCpu::SistemaOperacional};
  if (c.fabricante_bruto.size() == 12 && c.fabricante_bruto == "GenuineIntel") {
    r.fabricante = FabricanteDaCpu::Intel;
    // Hybrid is tested first, so a hybrid CPU is classed as such with or without HWP.
    r.arquitetura = c.hibrido ? ArquiteturaDaCpu::IntelHibrida
                    : c.hwp   ? ArquiteturaDaCpu::IntelModerna
                              : ArquiteturaDaCpu::IntelLegada;
  } else if (c.fabricante_bruto.size() == 12 && c.fabricante_bruto == "AuthenticAMD") {
    r.fabricante = FabricanteDaCpu::Amd;
    // In family 0x19 the masks select models 0x10-0x1F, 0x60-0x7F and 0xA0-0xAF as Zen4. Model
    // 0x61 matches the second mask, while 0x21 matches none and is Zen3.
    const std::uint32_t m = c.modelo;
    if (c.familia == 0x17)
      r.arquitetura = m < 0x30 ? ArquiteturaDaCpu::AmdLegada : ArquiteturaDaCpu::Zen2;
    else if (c.familia == 0x19)
      r.arquitetura = (m & 0xF0) == 0x10 || (m & 0xE0) == 0x60 || (m & 0xF0) == 0xA0 ? ArquiteturaDaCpu::Zen4
                                                                                      : ArquiteturaDaCpu::Zen3;
    else
      r.arquitetura = c.familia > 0x19 ? ArquiteturaDaCpu::Zen5Mais : ArquiteturaDaCpu::AmdLegada;
  }
  // Hardware control needs both a suitable architecture and the feature bit; otherwise the
  // operating system keeps it.
  switch (r.arquitetura) {
    case ArquiteturaDaCpu::IntelModerna:
    case ArquiteturaDaCpu::IntelHibrida:
      if (c.hwp) r.controle = ControleDaCpu::HardwareHwp;
      break;
    case ArquiteturaDaCpu::Zen2:
    case ArquiteturaDaCpu::Zen3:
    case ArquiteturaDaCpu::Zen4:
    case ArquiteturaDaCpu::Zen5Mais:
      if (c.cppc) r.controle = ControleDaCpu::HardwareCppc;
      break;
    default: break;
  }
  return r;
}

TopologiaDaCpu topologia_dos_registros(std::span<const std::uint8_t> b) {
  TopologiaDaCpu t;
  std::map<std::uint8_t, std::uint32_t> por_classe;
  std::size_t pos = 0;
  // Each record describes one core: its size at byte 4, efficiency class at 9, group count at 30,
  // and 16-byte group masks from 32 on. A size of 0 would never advance, so it ends the walk.
  while (pos + 32 <= b.size()) {
    const auto registro = b.subspan(pos);
    const auto tamanho = ler_em<std::uint32_t>(registro, 4);
    if (tamanho == 0) break;
    ++t.nucleos_fisicos;
    ++por_classe[registro[9]];
    const auto grupos = ler_em<std::uint16_t>(registro, 30);
    for (std::size_t g = 0; g < grupos; ++g) {
      const std::size_t de = 32 + 16 * g;
      if (de + 8 > registro.size()) continue;
      // Each set bit is one logical processor: a mask of 0x3 adds 2.
      t.processadores_logicos += static_cast<std::uint32_t>(std::popcount(ler_em<std::uint64_t>(registro, de)));
    }
    pos += tamanho;
  }
  for (const auto& [c, n] : por_classe) t.classes.emplace_back(c, n);
  return t;
}

TopologiaDaCpu ler_topologia() {
  auto& s = so::sistema();
  std::uint32_t tamanho = 0;
  // The first call passes no buffer and is expected to fail with the needed size; any other answer
  // gives an empty topology.
  if (s.nucleos_do_processador(nullptr, tamanho) != so::ERRO_BUFFER_PEQUENO || tamanho == 0) return {};
  std::vector<std::uint8_t> buffer(tamanho, 0);
  if (s.nucleos_do_processador(buffer.data(), tamanho) != 0) return {};
  buffer.resize(std::min<std::size_t>(buffer.size(), tamanho));
  return topologia_dos_registros(buffer);
}

RetratoDeEnergia montar_modelo_da_maquina() {
  RetratoDeEnergia r;
  r.cpuid = ler_cpuid();
  const auto classe = classificar_cpu(r.cpuid);
  r.fabricante = classe.fabricante;
  r.arquitetura = classe.arquitetura;
  r.controle = classe.controle;
  const auto tipo = acesso::ler_tipo_da_maquina();
  r.cpu = tipo.cpu;
  r.build_do_windows = tipo.build_do_windows;
  r.formato = tipo.notebook ? FormatoDaMaquina::Notebook : FormatoDaMaquina::Desktop;
  r.modern_standby = tipo.modern_standby;
  r.topologia = ler_topologia();
  return r;
}

RetratoDeEnergia retrato_de_energia() {
  RetratoDeEnergia r;
  {
    // The lock covers only the model; it is released before powercfg runs below, which can take
    // long.
    auto& guardado = modelo_guardado();
    const std::lock_guard g(guardado.trava);
    if (!guardado.modelo) guardado.modelo = montar_modelo_da_maquina();
    r = *guardado.modelo;
  }
  if (auto a = ler_plano_ativo()) r.plano_ativo = *a;
  r.na_tomada = so::sistema().energia().na_tomada;
  if (r.plano_ativo) r.plano_ativo_nome = nome_do_plano(*r.plano_ativo);
  return r;
}

std::optional<std::uint32_t> geracao_ryzen_pelo_nome(std::string_view nome) {
  const std::string n = base::minusculas(nome);
  const auto i = n.find("ryzen");
  if (i == std::string::npos) return std::nullopt;
  std::size_t p = i;
  while (p < n.size()) {
    while (p < n.size() && !(n[p] >= '0' && n[p] <= '9')) ++p;
    const std::size_t ini = p;
    while (p < n.size() && n[p] >= '0' && n[p] <= '9') ++p;
    // Only a run of exactly four digits counts: in "ryzen 7 5800x" the lone 7 is passed over and
    // 5800 / 1000 gives 5. A name without such a run gives nothing.
    if (p - ini == 4) return static_cast<std::uint32_t>(std::stoul(n.substr(ini, 4))) / 1000;
  }
  return std::nullopt;
}

}  // namespace quelmo::energia
