#pragma once
// The simulated PC's graphics cards, displays, monitors, physical disks and chassis: what the display
// calls and the CIM classes answer from. It lives beside the machine state, in <machine>/hardware.json,
// and is made from the machine's state the first time a platform opens the machine (the cards'
// registry values are written then too, where their keys are missing, as a driver install leaves them).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "so/erros.hpp"
#include "so/registro_do_windows.hpp"
#include "so/telas.hpp"

namespace quelmo::so::simulado {

class Maquina;
struct EstadoDaMaquina;

struct PlacaSimulada {
  std::string nome;                 // DriverDesc, Win32_VideoController.Name
  std::string id_pnp;               // hardware id: "PCI\VEN_10DE&DEV_2786&SUBSYS_40D01458&REV_A1"
  std::string classe = "0000";      // its subkey of CHAVE_DA_CLASSE_DE_VIDEO
  std::string video;                // "{guid}" of its SYSTEM\CurrentControlSet\Control\Video\{guid}\0000 key
  std::uint64_t memoria_bytes = 0;  // dedicated memory (HardwareInformation.qwMemorySize)
  // Win32_VideoController.AdapterRAM: 32 bits, so big cards report 4293918720; none: derived from memoria_bytes.
  std::optional<std::uint32_t> adapter_ram;
};

// Win32_VideoController.AdapterRAM of a card.
std::uint32_t adapter_ram_de(const PlacaSimulada& placa);

struct MonitorSimulado {
  std::string fabricante = "GSM";  // EDID manufacturer id, three letters
  std::uint16_t produto = 0x5BBF;
  std::string nome;                                // EDID monitor name descriptor (up to 13 characters)
  std::string instancia;                           // device instance id; empty: made from fabricante and produto
  std::string descricao = "Monitor PnP genérico";  // its DeviceString
  bool ativo = true;
  std::vector<std::uint8_t> edid;  // empty: made from the fields above and the display's current mode
};

struct TelaSimulada {
  std::string dispositivo;                          // "\\.\DISPLAY1"
  std::size_t placa = 0;                            // index of the card that drives it
  std::uint32_t estado = TELA_NA_AREA_DE_TRABALHO;  // StateFlags
  std::optional<ModoDeTela> atual;                  // none: its current mode cannot be read
  // The mode stored in the registry, which a restart (or a change with no mode) puts back on screen;
  // none in a file: the current one.
  std::optional<ModoDeTela> guardado;
  std::vector<ModoDeTela> modos;                    // in the order EnumDisplaySettingsExW gives them
  std::vector<MonitorSimulado> monitores;
  bool hdr = false;  // the desktop is composed in FP16 (Windows' HDR on)
};

struct DiscoSimulado {
  std::uint32_t numero = 0;         // MSFT_PhysicalDisk.DeviceId / Get-Disk Number
  std::uint16_t tipo_de_midia = 4;  // MSFT_PhysicalDisk.MediaType: 0 unspecified, 3 HDD, 4 SSD, 5 SCM
  std::string letras;               // drive letters of its partitions ("CD")
  std::string modelo;               // Win32_DiskDrive.Model; empty: one made from the medium
};

// Win32_DiskDrive.Model of a disk.
std::string modelo_do_disco(const DiscoSimulado& disco);

struct HardwareSimulado {
  std::vector<PlacaSimulada> placas;
  std::vector<TelaSimulada> telas;
  std::vector<DiscoSimulado> discos;
  std::uint32_t tipo_do_sistema = 1;  // Win32_ComputerSystem.PCSystemType (1 desktop, 2 mobile)
  std::uint32_t baterias = 0;         // Win32_Battery instances
  // SHQueryUserNotificationState (QUNS_*); a restart brings back QUNS_ACCEPTS_NOTIFICATIONS.
  std::uint32_t notificacao = QUNS_ACCEPTS_NOTIFICATIONS;
  // The Storage Management service behind the MSFT_* classes; modified builds often switch it off,
  // and then those queries find nothing.
  bool servico_de_armazenamento = true;
};

// What a machine of this state has when nothing was set: one card and one monitor (a notebook gets
// its integrated panel), one disk per volume, a mobile chassis and one battery when it has a battery.
HardwareSimulado hardware_padrao(const EstadoDaMaquina& estado);

// The machine's hardware (hardware.json, or the default when the file is missing or unreadable).
HardwareSimulado ler_hardware(Maquina& maquina);
// Replaces it, and writes its cards' registry values (DriverDesc, MatchingDeviceId,
// HardwareInformation.qwMemorySize and HardwareInformation.MemorySize under the class and video keys).
ResultadoDoSo<void> definir_hardware(Maquina& maquina, const HardwareSimulado& hardware);
// At a platform's start: writes the default when the machine has no hardware.json yet; registry keys
// that already exist are left as they are.
void preparar_hardware(Maquina& maquina);
// What a restart does to the displays: each one shows its stored mode again, and no full-screen game
// is left running.
void reiniciar_telas(Maquina& maquina);

// "DISPLAY\GSM5BBF\5&1a2b3c4d&0&UID4352" for a monitor without an explicit instance id.
std::string instancia_do_monitor(const MonitorSimulado& monitor, std::size_t tela, std::size_t indice);
// A 128-byte EDID base block: header, manufacturer and product, the preferred mode's detailed timing,
// the name descriptor (0xFC), range limits and a serial descriptor, with its checksum.
std::vector<std::uint8_t> montar_edid(const MonitorSimulado& monitor, const ModoDeTela& preferido);
// The name descriptor (0xFC) of an EDID, trimmed; empty when it has none.
std::string nome_no_edid(const std::vector<std::uint8_t>& edid);
// The monitor's EDID as its display would hand it out.
std::vector<std::uint8_t> edid_do_monitor(const TelaSimulada& tela, const MonitorSimulado& monitor);

}  // namespace quelmo::so::simulado
