#pragma once
// The BIOS sheet: the processor with its loaded microcode, Memory Integrity, the firmware's share of
// the last boot, and the known defects a firmware setting or update fixes. What cannot be read is a
// sentence in `lacunas`, never a failure of the whole sheet.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "base/resultado.hpp"

namespace quelmo::hardware {

inline constexpr std::uint64_t LIMITE_DA_SONDA_DA_BIOS_S = 20;

struct LeituraDoFirmware {
  std::optional<std::string> cpu;
  std::optional<std::uint32_t> modelo;
  std::optional<std::uint32_t> microcodigo;
  std::optional<bool> integridade_de_memoria;
  std::optional<double> tempo_da_bios_s;
  std::vector<std::string> lacunas;
  bool operator==(const LeituraDoFirmware&) const = default;
};

struct DefeitoConhecido {
  enum class Tipo : std::uint8_t { MicrocodigoIntelAntigo, BootLentoAm5, BootLento };
  Tipo tipo = Tipo::BootLento;
  std::uint32_t valor = 0;  // `atual` for the microcode, `segundos` for a slow boot
  bool operator==(const DefeitoConhecido&) const = default;
};

struct FichaDaBios {
  LeituraDoFirmware leitura;
  std::vector<DefeitoConhecido> defeitos;
  bool notebook = false;
  bool operator==(const FichaDaBios&) const = default;
};

// The highest microcode revision of the affected desktop chips that still needs the update.
inline constexpr std::uint32_t ULTIMO_MICROCODIGO_AFETADO = 0x12E;
inline constexpr double BOOT_LENTO_ACIMA_DE_S = 15.0;

// Runs the probe and builds the sheet; never fails.
FichaDaBios ler_ficha_da_bios();
// The sheet from the probe's standard output; none when the output is not usable.
std::optional<FichaDaBios> ficha_da_saida(std::string_view saida);
// The sheet of a probe that failed: nulls and one gap.
FichaDaBios ficha_sem_leitura();

// "Intel64 Family 6 Model 183 Stepping 1" → 183.
std::optional<std::uint32_t> modelo_do_identificador(std::string_view identificador);
// At most one microcode defect, then one boot defect.
std::vector<DefeitoConhecido> checar_processador_intel(const LeituraDoFirmware& leitura);
bool e_processador_de_notebook(std::string_view nome);
// The Ryzen generation by name: the first run of exactly four digits after "ryzen", divided by 1000.
std::optional<std::uint32_t> geracao_ryzen_pelo_nome(std::string_view nome);

json::JsonOrdenado ficha_para_json(const FichaDaBios& f);

// "QUELMO - ficha da BIOS - <%Y-%m-%d %Hh%M>.txt" for the local time now.
std::string nome_do_arquivo_da_ficha();
// Writes `texto` as it is into `pasta` (the Desktop folder) and answers the file's full path.
Resultado<std::string> salvar_ficha_da_bios(std::string_view texto, std::string_view pasta);
inline constexpr std::size_t MAIOR_FICHA_BYTES = 65536;

}  // namespace quelmo::hardware
