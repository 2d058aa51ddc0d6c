#pragma once
// What the power features know of the processor and the machine: the CPUID facts, the machine
// model built once per process (vendor, generation, who steers the clock, the core classes), and the
// snapshot that adds the active plan and the mains state at each call.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "acesso/resumo_do_sistema.hpp"
#include "base/json.hpp"
#include "base/registro.hpp"

namespace quelmo::energia {

struct CpuId {
  std::string fabricante_bruto;
  std::uint32_t familia = 0;
  std::uint32_t modelo = 0;
  bool hibrido = false;
  bool hwp = false;
  bool hwp_epp = false;
  bool nucleos_preferidos_intel = false;
  bool cppc = false;
  bool operator==(const CpuId&) const = default;
};

using FabricanteDaCpu = acesso::FabricanteDaCpu;
enum class ArquiteturaDaCpu : std::uint8_t {
  IntelLegada, IntelModerna, IntelHibrida, AmdLegada, Zen2, Zen3, Zen4, Zen5Mais, Desconhecida
};
enum class ControleDaCpu : std::uint8_t { HardwareHwp, HardwareCppc, SistemaOperacional };
enum class FormatoDaMaquina : std::uint8_t { Notebook, Desktop };

std::string_view nome_da_arquitetura(ArquiteturaDaCpu a);
std::string_view nome_do_controle(ControleDaCpu c);
std::string_view nome_do_formato(FormatoDaMaquina f);

struct TopologiaDaCpu {
  std::uint32_t nucleos_fisicos = 0;
  std::uint32_t processadores_logicos = 0;
  std::vector<std::pair<std::uint8_t, std::uint32_t>> classes;  // ascending by class
  bool operator==(const TopologiaDaCpu&) const = default;
};

struct RetratoDeEnergia {
  std::string cpu;
  FabricanteDaCpu fabricante = FabricanteDaCpu::Outro;
  ArquiteturaDaCpu arquitetura = ArquiteturaDaCpu::Desconhecida;
  ControleDaCpu controle = ControleDaCpu::SistemaOperacional;
  CpuId cpuid;
  TopologiaDaCpu topologia;
  FormatoDaMaquina formato = FormatoDaMaquina::Desktop;
  std::optional<bool> na_tomada;
  std::uint32_t build_do_windows = 0;
  bool modern_standby = false;
  std::optional<std::string> plano_ativo;
  std::optional<std::string> plano_ativo_nome;
  bool operator==(const RetratoDeEnergia&) const = default;
};

// CPUID afresh at every call.
CpuId ler_cpuid();

struct ClasseDaCpu {
  FabricanteDaCpu fabricante;
  ArquiteturaDaCpu arquitetura;
  ControleDaCpu controle;
  bool operator==(const ClasseDaCpu&) const = default;
};
ClasseDaCpu classificar_cpu(const CpuId& c);

// The RelationProcessorCore records as Windows lays them out.
TopologiaDaCpu topologia_dos_registros(std::span<const std::uint8_t> registros);
// Both calls of the topology query; the neutral topology when either fails or the size is 0.
TopologiaDaCpu ler_topologia();

// The machine part of the snapshot, the three live fields empty. Callers go through retrato_de_energia.
RetratoDeEnergia montar_modelo_da_maquina();
// The model (built once per run, on the run's platform) with the active plan, its name and the mains
// state.
RetratoDeEnergia retrato_de_energia();

std::optional<std::uint32_t> geracao_ryzen_pelo_nome(std::string_view nome);

}  // namespace quelmo::energia

QUELMO_VARIANTES(quelmo::energia::ArquiteturaDaCpu,
    "IntelLegada", "IntelModerna", "IntelHibrida", "AmdLegada", "Zen2", "Zen3", "Zen4", "Zen5Mais", "Desconhecida");
QUELMO_VARIANTES(quelmo::energia::ControleDaCpu, "HardwareHwp", "HardwareCppc", "SistemaOperacional");
QUELMO_VARIANTES(quelmo::energia::FormatoDaMaquina, "Notebook", "Desktop");
QUELMO_DESCRICAO(quelmo::energia::CpuId) {
  static inline const auto campos = std::tuple{
      campo("fabricante_bruto", &R::fabricante_bruto),
      campo("familia", &R::familia),
      campo("modelo", &R::modelo),
      campo("hibrido", &R::hibrido),
      campo("hwp", &R::hwp),
      campo("hwp_epp", &R::hwp_epp),
      campo("nucleos_preferidos_intel", &R::nucleos_preferidos_intel),
      campo("cppc", &R::cppc),
  };
};
QUELMO_DESCRICAO(quelmo::energia::TopologiaDaCpu) {
  static inline const auto campos = std::tuple{
      campo("nucleos_fisicos", &R::nucleos_fisicos),
      campo("processadores_logicos", &R::processadores_logicos),
      campo("classes", &R::classes),  // [classe, quantos]
  };
};
QUELMO_DESCRICAO(quelmo::energia::RetratoDeEnergia) {
  static inline const auto campos = std::tuple{
      campo("cpu", &R::cpu),
      campo("fabricante", &R::fabricante),
      campo("arquitetura", &R::arquitetura),
      campo("controle", &R::controle),
      campo("cpuid", &R::cpuid),
      campo("topologia", &R::topologia),
      campo("formato", &R::formato),
      campo("na_tomada", &R::na_tomada),
      campo("build_do_windows", &R::build_do_windows),
      campo("modern_standby", &R::modern_standby),
      campo("plano_ativo", &R::plano_ativo),
      campo("plano_ativo_nome", &R::plano_ativo_nome),
  };
};
