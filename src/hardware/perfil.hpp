#pragma once
// The machine's hardware profile: the record every feature reads, its JSON forms, the file
// hardware.json that keeps it between runs, and the process-wide slot with the last probe's result.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "acesso/resumo_do_sistema.hpp"
#include "base/json.hpp"
#include "base/registro.hpp"
#include "base/resultado.hpp"
#include "so/relogio.hpp"

namespace quelmo::hardware {

enum class FabricanteDaPlaca : std::uint8_t { Nvidia, Amd, Intel, Desconhecido };
enum class FamiliaDaPlaca : std::uint8_t {
  Rtx50,
  Rtx40,
  Rtx30,
  Rtx20,
  GtxOuAnterior,
  Rx9000,
  Rx7000,
  Rx6000,
  RxAnterior,
  Arc,
  IntelIntegrada,
  Desconhecida,
};
enum class VrrDaTela : std::uint8_t { Anunciado, Provavel, NaoAnunciado, Desconhecido };

// The JSON names: "Nvidia", "Rtx40", "Anunciado", ...
std::string_view nome_de(FabricanteDaPlaca f);
std::string_view nome_de(FamiliaDaPlaca f);
std::string_view nome_de(VrrDaTela v);

struct Placa {
  std::string nome;  // empty when no card could be listed
  FabricanteDaPlaca fabricante = FabricanteDaPlaca::Desconhecido;
  FamiliaDaPlaca familia = FamiliaDaPlaca::Desconhecida;
  std::optional<std::string> driver;
  bool operator==(const Placa&) const = default;
};

struct Tela {
  std::string nome;
  std::string dispositivo;  // "\\.\DISPLAY1"
  bool principal = false;
  std::uint32_t largura = 0;
  std::uint32_t altura = 0;
  std::uint32_t hz_atual = 0;
  std::uint32_t hz_maximo = 0;
  VrrDaTela vrr = VrrDaTela::Desconhecido;
  bool operator==(const Tela&) const = default;
};

using acesso::WindowsModificado;

inline constexpr std::string_view DISCO_SSD = "SSD";
inline constexpr std::string_view DISCO_HD = "HD";
inline constexpr std::string_view DISCO_NAO_IDENTIFICADO = "não identificado";

struct PerfilDeHardware {
  std::string processador;
  std::uint64_t nucleos_logicos = 0;
  double memoria_gb = 0;         // one decimal
  std::string disco_do_sistema;  // DISCO_SSD, DISCO_HD or DISCO_NAO_IDENTIFICADO
  Placa placa;
  std::vector<Tela> telas;
  std::optional<std::uint32_t> windows_build;
  std::optional<WindowsModificado> windows_modificado;
  std::uint64_t lido_em = 0;  // Unix seconds
  bool operator==(const PerfilDeHardware&) const = default;
};

// hardware.json's form: two-space indent, one key per line.
std::string perfil_em_texto_indentado(const PerfilDeHardware& p);

// The strict reading of a stored profile: missing required keys, repeated keys, wrong types, numbers
// out of their width and misspelt enum words all make the text unreadable; unknown keys are skipped.
Resultado<PerfilDeHardware> perfil_de_texto(std::string_view texto);

// %APPDATA%\brevane\hardware.json, else %HOME%\brevane\..., else .\brevane\hardware.json. Creates nothing.
std::string caminho_do_hardware_json();

// Saves through a sibling temporary file renamed over the target; failures are swallowed, and the old
// file stays. An elevated process never writes under the current folder.
void gravar_hardware_json(const PerfilDeHardware& perfil);

// The remembered profile of any age, else the readable hardware.json, else nothing. Never probes.
std::optional<PerfilDeHardware> ler_hardware_json();

// ---- The slot of the last probe ----

struct PerfilLembrado {
  PerfilDeHardware perfil;
  so::Duracao instante{};  // the monotonic clock at the probe
};

std::optional<PerfilLembrado> copiar_ultimo_perfil_de_hardware();
// Kept by the run's platform.
void guardar_ultimo_perfil_de_hardware(PerfilDeHardware perfil, so::Duracao instante);

}  // namespace quelmo::hardware

QUELMO_VARIANTES(quelmo::hardware::FabricanteDaPlaca, "Nvidia", "Amd", "Intel", "Desconhecido");
QUELMO_VARIANTES(quelmo::hardware::FamiliaDaPlaca,
    "Rtx50", "Rtx40", "Rtx30", "Rtx20", "GtxOuAnterior", "Rx9000", "Rx7000", "Rx6000", "RxAnterior", "Arc",
    "IntelIntegrada", "Desconhecida");
QUELMO_VARIANTES(quelmo::hardware::VrrDaTela, "Anunciado", "Provavel", "NaoAnunciado", "Desconhecido");
QUELMO_DESCRICAO(quelmo::hardware::Placa) {
  static inline const auto campos = std::tuple{
      campo("nome", &R::nome), campo("fabricante", &R::fabricante), campo("familia", &R::familia), campo("driver", &R::driver)};
};
QUELMO_DESCRICAO(quelmo::hardware::Tela) {
  static inline const auto campos = std::tuple{
      campo("nome", &R::nome),         campo("dispositivo", &R::dispositivo), campo("principal", &R::principal),
      campo("largura", &R::largura),   campo("altura", &R::altura),           campo("hz_atual", &R::hz_atual),
      campo("hz_maximo", &R::hz_maximo), campo("vrr", &R::vrr),
  };
};
// Stored only inside the profile.
QUELMO_DESCRICAO(quelmo::acesso::WindowsModificado) {
  static inline const auto campos = std::tuple{campo("nome", &R::nome), campo("autor", &R::autor)};
};
QUELMO_DESCRICAO(quelmo::hardware::PerfilDeHardware) {
  static inline const auto campos = std::tuple{
      campo("processador", &R::processador),
      campo("nucleos_logicos", &R::nucleos_logicos),
      campo("memoria_gb", &R::memoria_gb),
      campo("disco_do_sistema", &R::disco_do_sistema),
      campo("placa", &R::placa),
      campo("telas", &R::telas),
      campo("windows_build", &R::windows_build),
      campo("windows_modificado", &R::windows_modificado),
      campo("lido_em", &R::lido_em),
  };
};
