#pragma once
// Whether the machine's disks or battery are wearing out, in Windows' own words: each disk's health
// status, its reliability counters (wear, temperature, errors, hours) and the battery's capacity
// against its design. Judges only what Windows reports; touches nothing.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostico/achado_do_exame.hpp"

namespace quelmo::relatorios {

using diagnostico::AchadoDoExame;

struct ExameDeDiscoEBateria {
  std::vector<AchadoDoExame> achados;  // Critical first, stable
  // The disks were listed but their counters were hidden from a process that is not elevated.
  bool disco_exige_admin = false;
  bool operator==(const ExameDeDiscoEBateria&) const = default;
};

struct RawDisk {
  std::optional<std::string> FriendlyName, MediaType, HealthStatus;
  std::optional<double> SizeGb;
  bool operator==(const RawDisk&) const = default;
};
struct RawReliability {
  std::optional<std::string> DeviceId;
  std::optional<std::uint32_t> Wear, Temperature;
  std::optional<std::uint64_t> ReadErrorsTotal, WriteErrorsTotal, PowerOnHours;
  bool operator==(const RawReliability&) const = default;
};
struct RawBattery {
  std::optional<std::uint64_t> Designed, FullCharged;
  bool operator==(const RawBattery&) const = default;
};

// One JSON value: an array of records (objects, or arrays of the fields in order) for the disks and
// counters, one record for the battery. Anything unreadable gives nothing.
std::optional<std::vector<RawDisk>> interpretar_discos(std::string_view saida);
std::optional<std::vector<RawReliability>> interpretar_contadores_dos_discos(std::string_view saida);
std::optional<RawBattery> interpretar_bateria(std::string_view saida);

// The disk findings of the two answers (none: no answer) appended to `achados`; the value of
// `disco_exige_admin`.
bool avaliar_saude_dos_discos(const std::optional<std::vector<RawDisk>>& discos,
                              const std::optional<std::vector<RawReliability>>& contadores, bool elevado,
                              std::vector<AchadoDoExame>& achados);
ExameDeDiscoEBateria avaliar_disco_e_bateria(const std::optional<std::vector<RawDisk>>& discos,
                                             const std::optional<std::vector<RawReliability>>& contadores,
                                             bool elevado, const std::optional<RawBattery>& bateria);

// Asks Windows afresh: up to three PowerShell runs of 120 s and the process's elevation. Never fails.
bool examinar_saude_dos_discos(std::vector<AchadoDoExame>& achados);
ExameDeDiscoEBateria examinar_disco_e_bateria();

}  // namespace quelmo::relatorios
