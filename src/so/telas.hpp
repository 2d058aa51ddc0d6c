#pragma once
// Display devices and their modes (EnumDisplayDevicesW, EnumDisplaySettingsExW) and the monitors'
// EDID bytes (the Device Parameters\EDID value of the monitor's device instance).
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "so/erros.hpp"

namespace quelmo::so {

// DISPLAY_DEVICEW, its texts read up to their first NUL.
struct DispositivoDeTela {
  std::string nome;          // DeviceName: "\\.\DISPLAY1" (a display), "\\.\DISPLAY1\Monitor0" (its monitor)
  std::string descricao;     // DeviceString
  std::uint32_t estado = 0;  // StateFlags
  // DeviceID: the adapter's hardware id ("PCI\VEN_10DE&DEV_2786&..."); for a monitor asked with
  // TELA_NOME_DA_INTERFACE, its interface path ("\\?\DISPLAY#GSM5BBF#5&1a2b3c4d&0&UID4352#{e6f07b5f-...}").
  std::string id;
  // DeviceKey: the driver's registry key ("\Registry\Machine\System\CurrentControlSet\Control\Video\{...}\0000").
  std::string chave;
};

// StateFlags.
inline constexpr std::uint32_t TELA_NA_AREA_DE_TRABALHO =
    0x1;                                              // DISPLAY_DEVICE_ATTACHED_TO_DESKTOP (ACTIVE for a monitor)
inline constexpr std::uint32_t TELA_PRINCIPAL = 0x4;  // DISPLAY_DEVICE_PRIMARY_DEVICE
inline constexpr std::uint32_t TELA_ESPELHO = 0x8;    // DISPLAY_DEVICE_MIRRORING_DRIVER
// EnumDisplayDevicesW flag: monitors answer with their device interface path in DeviceID.
inline constexpr std::uint32_t TELA_NOME_DA_INTERFACE = 0x1;  // EDD_GET_DEVICE_INTERFACE_NAME

// DEVMODEW, the display fields.
struct ModoDeTela {
  std::uint32_t largura = 0;  // dmPelsWidth
  std::uint32_t altura = 0;   // dmPelsHeight
  std::uint32_t bits = 32;    // dmBitsPerPel
  std::uint32_t hz = 0;       // dmDisplayFrequency
  std::int32_t x = 0, y = 0;  // dmPosition
  std::uint32_t flags = 0;       // dmDisplayFlags (DM_INTERLACED, ...)
  std::uint32_t orientacao = 0;  // dmDisplayOrientation
  bool operator==(const ModoDeTela&) const = default;
};

// A DEVMODEW for ChangeDisplaySettingsExW: the mode and which of its fields are set (dmFields),
// with dmDisplayFlags and dmDisplayOrientation.
struct PedidoDeModo {
  ModoDeTela modo;
  std::uint32_t flags_de_exibicao = 0;  // dmDisplayFlags
  std::uint32_t orientacao = 0;         // dmDisplayOrientation
  std::uint32_t campos = 0;             // DM_* bits
  bool operator==(const PedidoDeModo&) const = default;
};

inline constexpr std::uint32_t DM_POSITION = 0x00000020;
inline constexpr std::uint32_t DM_DISPLAYORIENTATION = 0x00000080;
inline constexpr std::uint32_t DM_BITSPERPEL = 0x00040000;
inline constexpr std::uint32_t DM_PELSWIDTH = 0x00080000;
inline constexpr std::uint32_t DM_PELSHEIGHT = 0x00100000;
inline constexpr std::uint32_t DM_DISPLAYFLAGS = 0x00200000;
inline constexpr std::uint32_t DM_DISPLAYFREQUENCY = 0x00400000;

// dmDisplayFlags.
inline constexpr std::uint32_t DM_INTERLACED = 0x00000002;

inline constexpr std::uint32_t CDS_UPDATEREGISTRY = 0x00000001;
inline constexpr std::uint32_t CDS_TEST = 0x00000002;
inline constexpr std::uint32_t CDS_NORESET = 0x10000000;

inline constexpr std::int32_t DISP_CHANGE_SUCCESSFUL = 0;
inline constexpr std::int32_t DISP_CHANGE_RESTART = 1;
inline constexpr std::int32_t DISP_CHANGE_FAILED = -1;
inline constexpr std::int32_t DISP_CHANGE_BADMODE = -2;
inline constexpr std::int32_t DISP_CHANGE_NOTUPDATED = -3;
inline constexpr std::int32_t DISP_CHANGE_BADFLAGS = -4;
inline constexpr std::int32_t DISP_CHANGE_BADPARAM = -5;
inline constexpr std::int32_t DISP_CHANGE_BADDUALVIEW = -6;

inline constexpr std::int32_t MODO_ATUAL = -1;  // ENUM_CURRENT_SETTINGS

// SHQueryUserNotificationState answers (QUERY_USER_NOTIFICATION_STATE).
inline constexpr std::uint32_t QUNS_NOT_PRESENT = 1;
inline constexpr std::uint32_t QUNS_BUSY = 2;
inline constexpr std::uint32_t QUNS_RUNNING_D3D_FULL_SCREEN = 3;
inline constexpr std::uint32_t QUNS_PRESENTATION_MODE = 4;
inline constexpr std::uint32_t QUNS_ACCEPTS_NOTIFICATIONS = 5;
inline constexpr std::uint32_t QUNS_QUIET_TIME = 6;
inline constexpr std::uint32_t QUNS_APP = 7;

class Telas {
 public:
  virtual ~Telas() = default;
  // EnumDisplayDevicesW: the displays (no `pai`) or the monitors of one display (`pai` = its
  // DeviceName), by index; nothing past the last one.
  virtual std::optional<DispositivoDeTela> dispositivo(std::optional<std::string_view> pai, std::uint32_t indice,
                                                       std::uint32_t flags) = 0;
  // EnumDisplaySettingsExW: mode `numero` (0, 1, ...) of a display, or MODO_ATUAL; nothing past the last.
  virtual std::optional<ModoDeTela> modo(std::string_view dispositivo, std::int32_t numero) = 0;
  // The EDID block(s) of a monitor by its device instance id ("DISPLAY\GSM5BBF\5&1a2b3c4d&0&UID4352").
  virtual ResultadoDoSo<std::vector<std::uint8_t>> edid(std::string_view instancia) = 0;
  // ChangeDisplaySettingsExW(dispositivo, modo, NULL, flags, NULL): a DISP_CHANGE_* code. Without
  // CDS_UPDATEREGISTRY the mode is on screen only (a restart brings the stored one back); with
  // CDS_NORESET it is stored without switching; CDS_TEST changes nothing; no mode (NULL) puts the
  // stored mode back on screen. Back ends without displays refuse.
  virtual std::int32_t mudar_modo(std::string_view /*dispositivo*/, const PedidoDeModo* /*modo*/,
                                  std::uint32_t /*flags*/) {
    return DISP_CHANGE_FAILED;
  }
  // CreateDCW(NULL, dispositivo, NULL, NULL), GetDeviceGammaRamp into 768 words (256 red, 256 green,
  // 256 blue), DeleteDC. Back ends without displays refuse.
  virtual ResultadoDoSo<std::vector<std::uint16_t>> ler_rampa(std::string_view /*dispositivo*/) {
    return std::unexpected(ERRO_NAO_SUPORTADO);
  }
  // CreateDCW, SetDeviceGammaRamp with the 768 words, DeleteDC: false without a context or when refused.
  virtual bool definir_rampa(std::string_view /*dispositivo*/, std::span<const std::uint16_t> /*rampa*/) {
    return false;
  }
  // SHQueryUserNotificationState: a QUNS_* value. Back ends that cannot ask say so.
  virtual ResultadoDoSo<std::uint32_t> estado_de_notificacao() { return std::unexpected(ERRO_NAO_SUPORTADO); }
};

}  // namespace quelmo::so
