#include "so/win32/telas_win32.hpp"

#include "so/registro_do_windows.hpp"
#include "so/win32/comum_win32.hpp"
#include "so/win32/registro_win32.hpp"

namespace quelmo::so::win32 {
namespace {

// A fixed WCHAR field, up to its first NUL (a driver may fill it to the end without one).
template <std::size_t N>
std::string campo(const WCHAR (&c)[N]) {
  std::size_t n = 0;
  while (n < N && c[n]) ++n;
  return estreito(std::wstring_view(c, n));
}

// A device context of one display, deleted once.
class ContextoDaTela {
 public:
  explicit ContextoDaTela(std::string_view dispositivo)
      : dc_(CreateDCW(nullptr, largo(dispositivo).c_str(), nullptr, nullptr)) {}
  ~ContextoDaTela() {
    if (dc_) DeleteDC(dc_);
  }
  ContextoDaTela(const ContextoDaTela&) = delete;
  ContextoDaTela& operator=(const ContextoDaTela&) = delete;
  HDC get() const { return dc_; }

 private:
  HDC dc_;
};

}  // namespace

std::optional<DispositivoDeTela> TelasWin32::dispositivo(std::optional<std::string_view> pai, std::uint32_t indice,
                                                         std::uint32_t flags) {
  const std::wstring nome_do_pai = pai ? largo(*pai) : std::wstring();
  DISPLAY_DEVICEW d{};
  d.cb = sizeof d;
  if (!EnumDisplayDevicesW(pai ? nome_do_pai.c_str() : nullptr, indice, &d, flags)) return std::nullopt;
  return DispositivoDeTela{.nome = campo(d.DeviceName),
                           .descricao = campo(d.DeviceString),
                           .estado = d.StateFlags,
                           .id = campo(d.DeviceID),
                           .chave = campo(d.DeviceKey)};
}

std::optional<ModoDeTela> TelasWin32::modo(std::string_view dispositivo, std::int32_t numero) {
  if (numero < 0 && numero != MODO_ATUAL) return std::nullopt;
  DEVMODEW m{};
  m.dmSize = sizeof m;
  const DWORD qual = numero == MODO_ATUAL ? ENUM_CURRENT_SETTINGS : static_cast<DWORD>(numero);
  if (!EnumDisplaySettingsExW(largo(dispositivo).c_str(), qual, &m, 0)) return std::nullopt;
  return ModoDeTela{.largura = m.dmPelsWidth,
                    .altura = m.dmPelsHeight,
                    .bits = m.dmBitsPerPel,
                    .hz = m.dmDisplayFrequency,
                    .x = m.dmPosition.x,
                    .y = m.dmPosition.y,
                    .flags = m.dmDisplayFlags,
                    .orientacao = m.dmDisplayOrientation};
}

ResultadoDoSo<std::vector<std::uint8_t>> TelasWin32::edid(std::string_view instancia) {
  if (instancia.empty()) return erro(ERRO_PARAMETRO_INVALIDO);
  RegistroWin32 r;
  auto v = r.ler(Raiz::HKLM, "SYSTEM\\CurrentControlSet\\Enum\\" + std::string(instancia) + "\\Device Parameters",
                 "EDID");
  if (!v) return std::unexpected(v.error());
  return std::move(v->dados);
}

std::int32_t TelasWin32::mudar_modo(std::string_view dispositivo, const PedidoDeModo* pedido, std::uint32_t flags) {
  DEVMODEW m{};
  m.dmSize = sizeof m;
  if (pedido) {
    m.dmFields = pedido->campos;
    m.dmPelsWidth = pedido->modo.largura;
    m.dmPelsHeight = pedido->modo.altura;
    m.dmBitsPerPel = pedido->modo.bits;
    m.dmDisplayFrequency = pedido->modo.hz;
    m.dmPosition = POINTL{pedido->modo.x, pedido->modo.y};
    m.dmDisplayFlags = pedido->flags_de_exibicao;
    m.dmDisplayOrientation = pedido->orientacao;
  }
  return ChangeDisplaySettingsExW(largo(dispositivo).c_str(), pedido ? &m : nullptr, nullptr, flags, nullptr);
}

ResultadoDoSo<std::vector<std::uint16_t>> TelasWin32::ler_rampa(std::string_view dispositivo) {
  ContextoDaTela dc(dispositivo);
  if (!dc.get()) return ultimo_erro();
  std::vector<std::uint16_t> rampa(768);
  if (!GetDeviceGammaRamp(dc.get(), rampa.data())) {
    const DWORD e = GetLastError();
    return erro(e ? e : ERRO_NAO_SUPORTADO);
  }
  return rampa;
}

bool TelasWin32::definir_rampa(std::string_view dispositivo, std::span<const std::uint16_t> rampa) {
  if (rampa.size() != 768) return false;
  ContextoDaTela dc(dispositivo);
  // SetDeviceGammaRamp takes a non-const pointer and only reads through it.
  std::vector<std::uint16_t> copia(rampa.begin(), rampa.end());
  return dc.get() && SetDeviceGammaRamp(dc.get(), copia.data());
}

ResultadoDoSo<std::uint32_t> TelasWin32::estado_de_notificacao() {
  QUERY_USER_NOTIFICATION_STATE q{};
  const HRESULT hr = SHQueryUserNotificationState(&q);
  if (FAILED(hr)) return erro(static_cast<CodigoDoSo>(hr));
  return static_cast<std::uint32_t>(q);
}

}  // namespace quelmo::so::win32
