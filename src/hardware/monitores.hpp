#pragma once
// Every monitor on the desktop with all the modes Windows lists for it, its current mode and the
// timings its EDID announces (what the monitor says it can run, which a cable or port may not carry).
// Read afresh at every call, straight from the display calls and the registry; nothing is kept.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "hardware/edid.hpp"
#include "mudancas/modo_de_video.hpp"

namespace quelmo::hardware {

// One mode as EnumDisplaySettingsExW lists it.
struct ModoListado {
  std::uint32_t largura = 0;
  std::uint32_t altura = 0;
  std::uint32_t bits = 0;
  std::uint32_t hz = 0;
  bool entrelacado = false;
  bool operator==(const ModoListado&) const = default;
};

// {largura, altura, mhz}: one timing the EDID announces, its rate in millihertz.
using TemporizacaoDaEdid = edid::Temporizacao;

// What became of a monitor's EDID.
struct LeituraDaEdid {
  // Timings, name, native timing (the first detailed timing) and the range-limits maximum.
  using Lida = edid::EdidLida;
  struct NaoAchada {
    bool operator==(const NaoAchada&) const = default;
  };
  // It exists but could not be read, or is not an EDID; `texto` says why.
  struct Ilegivel {
    std::string texto;
    bool operator==(const Ilegivel&) const = default;
  };

  std::variant<NaoAchada, Lida, Ilegivel> valor = NaoAchada{};

  const Lida* lida() const { return std::get_if<Lida>(&valor); }
  const Ilegivel* ilegivel() const { return std::get_if<Ilegivel>(&valor); }
  bool nao_achada() const { return std::holds_alternative<NaoAchada>(valor); }
  bool operator==(const LeituraDaEdid&) const = default;
};

struct MonitorComModos {
  std::string dispositivo;          // the adapter's DeviceName ("\\.\DISPLAY1"), what every display call takes
  std::string nome;                 // the monitor's DeviceString, or the adapter's when that is blank
  std::vector<ModoListado> modos;   // in enumeration order, no exact repeats
  LeituraDaEdid edid;
  std::optional<mudancas::ModoDeVideo> atual;  // none when Windows did not give the current mode
  bool principal = false;
  bool operator==(const MonitorComModos&) const = default;
};

// The name the player knows the monitor by, the one Tela shows: its EDID's, else the listed name.
std::string nome_do_monitor(const MonitorComModos& m);

// One record per display adapter attached to the desktop (mirroring drivers left out), in the order
// Windows enumerates them. Never fails: what cannot be read stays in its record.
std::vector<MonitorComModos> listar_monitores_com_modos();

// The EDID of a monitor from its device interface path ("\\?\DISPLAY#GSM5BBF#5&1a2b&0&UID4352#{...}").
LeituraDaEdid ler_edid_da_interface(std::string_view caminho_da_interface);

// The timing view of EDID bytes: `Ilegivel` when they are too short or lack the header.
LeituraDaEdid ler_edid_dos_bytes(edid::Bytes valor);

}  // namespace quelmo::hardware
