#pragma once
// The device-level roads to display colours: NVIDIA digital vibrance, the AMD driver's per-monitor
// custom colour, and a display's gamma ramp. No colour state is kept here; every vibrance and ADLX
// call runs under the driver deadline, so a hung driver fails that call and holds no lock of ours.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/resultado.hpp"
#include "so/driver_nvidia.hpp"

namespace quelmo::driver {

enum class TipoDeCorAmd : std::uint32_t { Saturacao = 0, Matiz = 1, Brilho = 2, Contraste = 3, Temperatura = 4 };
// "Saturacao", "Matiz", "Brilho", "Contraste", "Temperatura": the names kept in cores-originais.json.
std::string_view texto_da_cor_amd(TipoDeCorAmd tipo);
std::optional<TipoDeCorAmd> cor_amd_do_texto(std::string_view texto);

struct FaixaDeCor {
  bool suportado = false;
  std::int32_t atual = 0;
  std::int32_t minimo = 0;
  std::int32_t maximo = 0;
  std::int32_t passo = 1;  // at least 1
  bool operator==(const FaixaDeCor&) const = default;
};

struct CoresAmdDoMonitor {
  std::uint64_t posicao = 0;  // the place in the driver's display list: the monitor id
  std::string nome;           // "Monitor" when the driver gives none
  FaixaDeCor saturacao, matiz, brilho, contraste, temperatura;
  const FaixaDeCor& faixa(TipoDeCorAmd tipo) const;
  bool operator==(const CoresAmdDoMonitor&) const = default;
};

// The NVIDIA outputs 0..7 whose handle and vibrance read, ascending; empty without the vibrance
// functions (loaded once per driver library, never retried).
std::vector<std::uint32_t> listar_saidas_nvidia_com_vibracao();
// The output's handle, then its vibrance; none when either fails.
std::optional<so::VibracaoNvidia> ler_vibracao_da_saida(std::uint32_t indice);
// The handle asked again, then the level set (only currentLevel filled); false when either fails.
bool definir_vibracao_da_saida(std::uint32_t indice, std::int32_t nivel);

Resultado<std::vector<CoresAmdDoMonitor>> ler_cores_amd_dos_monitores();
// Limited to the driver's range and aligned down to its step; the list and range are read anew.
Resultado<void> ajustar_cor_amd_do_monitor(std::uint64_t monitor, TipoDeCorAmd tipo, std::int32_t valor);

// 768 words; none when there is no device context or the read fails.
std::optional<std::vector<std::uint16_t>> ler_rampa_do_monitor(std::string_view dispositivo);
// False for a ramp that is not 768 words, without a device context, or when Windows refuses it.
bool definir_rampa_do_monitor(std::string_view dispositivo, std::span<const std::uint16_t> rampa);

}  // namespace quelmo::driver
