#pragma once
// The installed memory modules: the plain facts for the hardware screen (slots, module sizes,
// channels, speed) and the findings the BIOS guide, the low-FPS explanation and the machine diagnosis
// read (single or dual channel, memory below the modules' rated speed).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "base/registro.hpp"
#include "base/resultado.hpp"
#include "jogos/analise_da_config.hpp"

namespace quelmo::hardware {

// One module as Win32_PhysicalMemory reports it; every field may be missing.
struct MemoryModule {
  std::optional<std::string> DeviceLocator;
  std::optional<std::string> BankLabel;
  std::optional<std::uint32_t> Speed;                 // rated MHz, as the firmware reports it
  std::optional<std::uint32_t> ConfiguredClockSpeed;  // running MHz
  std::optional<std::uint64_t> Capacity;              // bytes
  bool operator==(const MemoryModule&) const = default;
};

// A finding's severity and fix place are the ones every finding of the program speaks.
using Gravidade = jogos::Severity;
using OndeCorrigir = jogos::FixLocation;

struct AchadoDeHardware {
  std::string id;
  std::string title;
  std::string measured;
  std::string advice;
  Gravidade severity = Gravidade::Ok;
  OndeCorrigir fix_location = OndeCorrigir::None;
  bool operator==(const AchadoDeHardware&) const = default;
};
// Keys in field order, the enumerations by name.
json::JsonOrdenado achado_para_json(const AchadoDeHardware& a);

inline constexpr std::string_view PENTES_ILEGIVEIS =
    "Não foi possível ler os pentes de memória desta máquina, então não sabemos se ela está em canal único "
    "nem se o perfil de velocidade está ativo.";

// The script's whole output when it ran, succeeded and printed something besides white space.
std::optional<std::string> ler_saida_do_powershell(std::string_view script);

// The modules' script output (a JSON array of modules) read strictly; nothing for anything else.
std::optional<std::vector<MemoryModule>> interpretar_pentes(std::string_view saida);
// One unsigned 32-bit decimal (optional leading '+') after trimming; nothing for anything else.
std::optional<std::uint32_t> interpretar_slots(std::string_view saida);

std::optional<std::vector<MemoryModule>> ler_pentes_de_memoria();
std::optional<std::uint32_t> ler_quantidade_de_slots();

// "Controller0-ChannelA-DIMM1" → "CONTROLLER0-CHANNELA"; nothing without "CHANNEL".
std::optional<std::string> chave_do_canal(const MemoryModule& m);
// Distinct channel keys. Without any key the modules' count, but never more than 2: a board that
// names its slots "DIMM 0".."DIMM 3" does not have four channels.
std::uint32_t contar_canais_de_memoria(const std::vector<MemoryModule>& pentes);

struct MemoriaInstalada {
  std::optional<std::uint32_t> slots;
  std::vector<double> pentes_gb;  // GiB, unrounded, in the order read
  std::uint32_t canais = 0;
  std::optional<std::uint32_t> mhz;
  bool operator==(const MemoriaInstalada&) const = default;
};
MemoriaInstalada resumir_memoria(const std::vector<MemoryModule>& pentes, std::optional<std::uint32_t> slots);
// The command's answer; never fails.
MemoriaInstalada ler_memoria_instalada();

// The findings of the modules and the board's slot count (none counts as 0): channel, then speed.
std::vector<AchadoDeHardware> achados_da_memoria(const std::vector<MemoryModule>& pentes,
                                                 std::optional<std::uint32_t> slots);
// The findings, or PENTES_ILEGIVEIS when the modules cannot be read. Queries PowerShell every call.
Resultado<std::vector<AchadoDeHardware>> checar_memoria_instalada();

}  // namespace quelmo::hardware

QUELMO_DESCRICAO(quelmo::hardware::MemoriaInstalada) {
  static inline const auto campos = std::tuple{
      campo("slots", &R::slots),
      campo("pentes_gb", &R::pentes_gb),
      campo("canais", &R::canais),
      campo("mhz", &R::mhz),
  };
};
