// The WLAN client of RedeWin32, over wlanapi.dll loaded from System32 by the few entry points it uses.
#include <cstring>
#include <mutex>

#include "so/win32/comum_win32.hpp"
#include "so/win32/rede_win32.hpp"

namespace quelmo::so::win32 {

// Keeps wlanapi.dll loaded together with the entry points resolved from it. The pointers are valid
// only while the DLL stays loaded, so whoever calls through them holds this object by shared_ptr,
// and the last owner to let go unloads the library.
struct BibliotecaWlan {
  HMODULE dll = nullptr;
  decltype(&WlanOpenHandle) abrir = nullptr;
  decltype(&WlanCloseHandle) fechar = nullptr;
  decltype(&WlanEnumInterfaces) enumerar = nullptr;
  decltype(&WlanQueryInterface) consultar = nullptr;
  decltype(&WlanGetNetworkBssList) lista_bss = nullptr;
  decltype(&WlanSetInterface) definir = nullptr;
  decltype(&WlanFreeMemory) liberar = nullptr;
  ~BibliotecaWlan() {
    if (dll) FreeLibrary(dll);
  }
};

namespace {

template <class F>
F entrada(HMODULE m, const char* nome) {
  // A name the DLL does not export gives null here, which carregar_wlan checks once for the whole
  // set.
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(m, nome)));
}

GUID para_guid(const Guid& g) {
  GUID r;
  r.Data1 = g.d1;
  r.Data2 = g.d2;
  r.Data3 = g.d3;
  // The first three parts are integers and are assigned as such; the last eight bytes are a plain
  // array, so they are copied in order with no byte swapping.
  std::memcpy(r.Data4, g.d4.data(), 8);
  return r;
}

Guid de_guid(const GUID& g) {
  Guid r;
  r.d1 = g.Data1;
  r.d2 = g.Data2;
  r.d3 = g.Data3;
  std::memcpy(r.d4.data(), g.Data4, 8);
  return r;
}

std::vector<std::uint8_t> ssid_de(const DOT11_SSID& s) {
  // The length comes from the driver, so it is capped at the array's 32 bytes before it is used as
  // an end pointer. A zero length, as a hidden network reports, gives an empty vector.
  const auto n = std::min<ULONG>(s.uSSIDLength, DOT11_SSID_MAX_LENGTH);
  return std::vector<std::uint8_t>(s.ucSSID, s.ucSSID + n);
}

// One open WLAN handle and the library it was opened through. What Windows allocates for an answer
// is copied into the program's own types and then released with the library's own free function.
class ClienteWlanWin32 : public ClienteWlan {
 public:
  ClienteWlanWin32(std::shared_ptr<BibliotecaWlan> b, HANDLE h) : b_(std::move(b)), h_(h) {}
  // The destructor's body runs before b_ is released, so the DLL is still loaded when the handle
  // is closed.
  ~ClienteWlanWin32() override { b_->fechar(h_, nullptr); }

  ResultadoDoSo<std::vector<Guid>> interfaces() override {
    WLAN_INTERFACE_INFO_LIST* lista = nullptr;
    if (const DWORD e = b_->enumerar(h_, nullptr, &lista); e != ERROR_SUCCESS) return erro(e);
    std::vector<Guid> r;
    for (DWORD i = 0; lista && i < lista->dwNumberOfItems; ++i) r.push_back(de_guid(lista->InterfaceInfo[i].InterfaceGuid));
    if (lista) b_->liberar(lista);
    return r;
  }

  ResultadoDoSo<std::optional<ConexaoWlan>> conexao_atual(const Guid& interface) override {
    const GUID g = para_guid(interface);
    DWORD tamanho = 0;
    void* dados = nullptr;
    const DWORD e = b_->consultar(h_, &g, wlan_intf_opcode_current_connection, nullptr, &tamanho, &dados, nullptr);
    if (e != ERROR_SUCCESS) return erro(e);
    // Success with no data is an empty optional, kept apart from a refusal by Windows, which
    // returns the error code.
    if (!dados) return std::optional<ConexaoWlan>();
    std::optional<ConexaoWlan> r;
    // A block shorter than the structure is not read: the result stays empty, and the block is
    // still freed below.
    if (tamanho >= sizeof(WLAN_CONNECTION_ATTRIBUTES)) {
      const auto& a = static_cast<const WLAN_CONNECTION_ATTRIBUTES*>(dados)->wlanAssociationAttributes;
      ConexaoWlan c;
      c.ssid = ssid_de(a.dot11Ssid);
      std::memcpy(c.bssid.data(), a.dot11Bssid, 6);
      c.tipo_phy = static_cast<std::uint32_t>(a.dot11PhyType);
      c.qualidade = a.wlanSignalQuality;
      c.recepcao_kbps = a.ulRxRate;
      c.envio_kbps = a.ulTxRate;
      r = std::move(c);
    }
    b_->liberar(dados);
    return r;
  }

  ResultadoDoSo<std::optional<std::vector<EntradaBss>>> lista_bss(const Guid& interface) override {
    const GUID g = para_guid(interface);
    WLAN_BSS_LIST* lista = nullptr;
    // A null SSID asks for the networks of every name, and the BSS type is left open too.
    const DWORD e = b_->lista_bss(h_, &g, nullptr, dot11_BSS_type_any, FALSE, nullptr, &lista);
    if (e != ERROR_SUCCESS) return erro(e);
    if (!lista) return std::optional<std::vector<EntradaBss>>();
    std::vector<EntradaBss> r;
    for (DWORD i = 0; i < lista->dwNumberOfItems; ++i) {
      const WLAN_BSS_ENTRY& b = lista->wlanBssEntries[i];
      EntradaBss x;
      x.ssid = ssid_de(b.dot11Ssid);
      std::memcpy(x.bssid.data(), b.dot11Bssid, 6);
      x.frequencia_khz = b.ulChCenterFrequency;
      x.rssi_dbm = b.lRssi;
      r.push_back(std::move(x));
    }
    b_->liberar(lista);
    return std::optional(std::move(r));
  }

  ResultadoDoSo<void> varredura_de_fundo(const Guid& interface, bool ligada) override {
    const GUID g = para_guid(interface);
    // Windows expects its four-byte BOOL for this setting, so the one-byte bool is widened before
    // its address and size are passed.
    BOOL valor = ligada ? TRUE : FALSE;
    const DWORD e =
        b_->definir(h_, &g, wlan_intf_opcode_background_scan_enabled, sizeof valor, &valor, nullptr);
    if (e != ERROR_SUCCESS) return erro(e);
    return {};
  }

 private:
  std::shared_ptr<BibliotecaWlan> b_;
  HANDLE h_;
};

std::shared_ptr<BibliotecaWlan> carregar_wlan() {
  auto b = std::make_shared<BibliotecaWlan>();
  // From System32 only: a wlanapi.dll beside the program is never the one loaded.
  b->dll = LoadLibraryExW(L"wlanapi.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (!b->dll) return nullptr;
  b->abrir = entrada<decltype(b->abrir)>(b->dll, "WlanOpenHandle");
  b->fechar = entrada<decltype(b->fechar)>(b->dll, "WlanCloseHandle");
  b->enumerar = entrada<decltype(b->enumerar)>(b->dll, "WlanEnumInterfaces");
  b->consultar = entrada<decltype(b->consultar)>(b->dll, "WlanQueryInterface");
  b->lista_bss = entrada<decltype(b->lista_bss)>(b->dll, "WlanGetNetworkBssList");
  b->definir = entrada<decltype(b->definir)>(b->dll, "WlanSetInterface");
  b->liberar = entrada<decltype(b->liberar)>(b->dll, "WlanFreeMemory");
  // All seven entries are required, so the client never has to test a pointer before calling it.
  // Returning null destroys b, which unloads the DLL.
  if (!b->abrir || !b->fechar || !b->enumerar || !b->consultar || !b->lista_bss || !b->definir || !b->liberar)
    return nullptr;
  return b;
}

}  // namespace

ResultadoDoSo<std::unique_ptr<ClienteWlan>> RedeWin32::abrir_wlan() {
  {
    static std::mutex trava;
    std::lock_guard g(trava);
    // A library that loaded is reused by later calls. After a failed load wlan_ stays null, so the
    // next call tries again.
    if (!wlan_) wlan_ = carregar_wlan();
  }
  if (!wlan_) return erro(ERRO_NAO_SUPORTADO);
  DWORD versao = 0;
  HANDLE h = nullptr;
  if (const DWORD e = wlan_->abrir(2, nullptr, &versao, &h); e != ERROR_SUCCESS) return erro(e);
  // The client takes over the handle and closes it, and its share of the library keeps the DLL
  // loaded meanwhile.
  return std::unique_ptr<ClienteWlan>(std::make_unique<ClienteWlanWin32>(wlan_, h));
}

}  // namespace quelmo::so::win32
