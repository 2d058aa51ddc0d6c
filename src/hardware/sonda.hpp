#pragma once
// The hardware probe: fills a PerfilDeHardware from the machine's basic facts, the video
// controllers, the displays with their EDID verdicts and the registry, saves it to hardware.json and
// remembers it. None of it fails: what cannot be read leaves its fallback value.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hardware/edid.hpp"
#include "hardware/perfil.hpp"

namespace quelmo::hardware {

// Probe now, save, remember, return. Slow: PowerShell queries of up to 120 s each.
PerfilDeHardware ler_perfil_de_hardware();
// The remembered profile when its probe is under 600 s old (whole seconds), else a probe.
PerfilDeHardware perfil_de_hardware_recente();

inline constexpr std::int64_t VALIDADE_DO_PERFIL_S = 600;
// Whether a profile probed at `instante` is still fresh at `agora` (a clock that went back counts as fresh).
bool perfil_ainda_vale(so::Duracao instante, so::Duracao agora);

// The card the system works with, with its driver. Never fails.
Placa listar_placas_de_video();

// One line of the video-controller query: "Name|DriverVersion".
struct LinhaDePlaca {
  std::string nome;
  std::string driver;
  bool operator==(const LinhaDePlaca&) const = default;
};
std::vector<LinhaDePlaca> interpretar_placas_de_video(std::string_view saida);
// The chosen card of the lines, with its driver as Windows reports it.
Placa placa_das_linhas(const std::vector<LinhaDePlaca>& linhas);

struct PlacaClassificada {
  std::string nome;  // trimmed
  FabricanteDaPlaca fabricante = FabricanteDaPlaca::Desconhecido;
  FamiliaDaPlaca familia = FamiliaDaPlaca::Desconhecida;
  bool operator==(const PlacaClassificada&) const = default;
};
PlacaClassificada classificar_placa(std::string_view nome);
// 2 for NVIDIA, AMD and Intel Arc, 1 for other Intel, 0 for an unknown card.
int classe_da_placa(FabricanteDaPlaca fabricante, FamiliaDaPlaca familia);
// The names joined by " + ": the best-ranked piece, the later one between equals; `driver` none.
Placa escolher_placa(std::string_view nomes);

// The decimal number that follows the first occurrence of `palavra` (after white space), or none.
std::optional<std::uint32_t> numero_apos_a_palavra(std::string_view nome, std::string_view palavra);

// An NVIDIA driver in NVIDIA's numbering: the last five digits as "ddd.dd" (32.0.15.6094 → 560.94);
// fewer than five digits leave the text as it is.
std::string driver_na_numeracao_da_nvidia(std::string_view driver);

// CurrentBuildNumber: decimal digits, optionally after one "+", trimmed, within 32 bits.
std::optional<std::uint32_t> build_do_texto(std::string_view texto);

// GiB rounded to one decimal, halves away from zero.
double memoria_arredondada(double gib);

// Puts each EDID verdict on its monitor: first by the monitor's hardware id (`ids`, one per display,
// empty when unknown), then by name (neither empty, one containing the other, letter case aside),
// then a lone monitor with a lone record.
void casar_vrr(std::vector<Tela>& telas, const std::vector<std::string>& ids, const std::vector<EdidDoMonitor>& edids);

}  // namespace quelmo::hardware
