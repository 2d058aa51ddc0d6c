/*
 * Reads Windows performance counters through PDH and describes the graphics adapters through DXGI.
 * Queries and counters cross the interface as plain integers, 0 meaning none, and become PDH
 * handles again at each call. The order is to open a query, add counters, collect, then read one
 * value or the array of instances; closing the query also frees its counters.
 */
#include "so/win32/contadores_win32.hpp"

#include <cstring>

#include "so/win32/comum_win32.hpp"

namespace quelmo::so::win32 {
namespace {

template <class H>
H handle(std::uint64_t v) {
  return reinterpret_cast<H>(static_cast<std::uintptr_t>(v));
}
template <class H>
std::uint64_t numero(H h) {
  return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(h));
}

// Releases a COM interface once.
template <class T>
class Com {
 public:
  Com() = default;
  ~Com() {
    if (p_) p_->Release();
  }
  Com(const Com&) = delete;
  Com& operator=(const Com&) = delete;
  T* operator->() const { return p_; }
  T* get() const { return p_; }
  // Hands out the address without releasing what is held, so it is meant for a holder that is
  // still empty.
  void** receber() { return reinterpret_cast<void**>(&p_); }
  T** receber_tipado() { return &p_; }

 private:
  T* p_ = nullptr;
};

}  // namespace

StatusPdh ContadoresWin32::abrir_consulta(ConsultaPdh& consulta) {
  PDH_HQUERY q = nullptr;
  const PDH_STATUS s = PdhOpenQueryW(nullptr, 0, &q);
  consulta = s == ERROR_SUCCESS ? numero(q) : 0;
  return static_cast<StatusPdh>(s);
}

StatusPdh ContadoresWin32::adicionar_contador(ConsultaPdh consulta, std::string_view caminho, ContadorPdh& contador) {
  PDH_HCOUNTER c = nullptr;
  // The English variant takes the path in English whatever the language of Windows, so one path
  // works on every PC.
  const PDH_STATUS s = PdhAddEnglishCounterW(handle<PDH_HQUERY>(consulta), largo(caminho).c_str(), 0, &c);
  contador = s == ERROR_SUCCESS ? numero(c) : 0;
  return static_cast<StatusPdh>(s);
}

StatusPdh ContadoresWin32::coletar(ConsultaPdh consulta) {
  return static_cast<StatusPdh>(PdhCollectQueryData(handle<PDH_HQUERY>(consulta)));
}

StatusPdh ContadoresWin32::valor(ContadorPdh contador, std::uint32_t formato, ValorPdh& saida) {
  PDH_FMT_COUNTERVALUE v{};
  const PDH_STATUS s = PdhGetFormattedCounterValue(handle<PDH_HCOUNTER>(contador), formato, nullptr, &v);
  saida.status = static_cast<StatusPdh>(v.CStatus);
  saida.valor = v.doubleValue;
  // When the call fails, v may still hold its initial zeros, and a CStatus of 0 would read as
  // valid data; the call's own status replaces it.
  if (s != ERROR_SUCCESS) saida.status = static_cast<StatusPdh>(s);
  return static_cast<StatusPdh>(s);
}

StatusPdh ContadoresWin32::valores(ContadorPdh contador, std::uint32_t formato, std::vector<ItemDoContador>& itens) {
  // The library's buffer is kept per thread: a sampler that asks every second allocates once.
  thread_local std::vector<std::uint64_t> buffer;
  const auto c = handle<PDH_HCOUNTER>(contador);
  StatusPdh s = PDH_MORE_DATA;
  DWORD quantos = 0;
  // Instances may appear between the size question and the read: ask again while they do.
  for (int tentativa = 0; tentativa < 8 && s == PDH_MORE_DATA; ++tentativa) {
    DWORD bytes = static_cast<DWORD>(buffer.size() * sizeof(std::uint64_t));
    quantos = 0;
    s = static_cast<StatusPdh>(PdhGetFormattedCounterArrayW(
        c, formato, &bytes, &quantos,
        buffer.empty() ? nullptr : reinterpret_cast<PDH_FMT_COUNTERVALUE_ITEM_W*>(buffer.data())));
    // The size comes back in bytes while the buffer counts 8-byte units, which also keep the items
    // aligned: 100 bytes give 100 / 8 + 1 = 13 units, or 104 bytes.
    if (s == PDH_MORE_DATA) buffer.resize(bytes / sizeof(std::uint64_t) + 1);
  }
  // On failure, eight rounds of PDH_MORE_DATA included, itens keeps what the caller had in it.
  if (s != PDH_OK) return s;
  const auto* lidos = reinterpret_cast<const PDH_FMT_COUNTERVALUE_ITEM_W*>(buffer.data());
  // The szName pointers lead into the shared buffer, which the next call on this thread
  // overwrites, so the names are copied out.
  itens.resize(quantos);
  for (DWORD i = 0; i < quantos; ++i) {
    ItemDoContador& item = itens[i];
    item.sem_nome = lidos[i].szName == nullptr;
    if (item.sem_nome)
      item.nome.clear();
    else
      item.nome.assign(reinterpret_cast<const char16_t*>(lidos[i].szName));
    item.status = static_cast<StatusPdh>(lidos[i].FmtValue.CStatus);
    item.valor = lidos[i].FmtValue.doubleValue;
  }
  return PDH_OK;
}

StatusPdh ContadoresWin32::fechar_consulta(ConsultaPdh consulta) {
  return static_cast<StatusPdh>(PdhCloseQuery(handle<PDH_HQUERY>(consulta)));
}

std::int32_t ContadoresWin32::adaptadores_dxgi(std::vector<AdaptadorDxgi>& saida) {
  saida.clear();
  Com<IDXGIFactory1> fabrica;
  const HRESULT hr = CreateDXGIFactory1(__uuidof(IDXGIFactory1), fabrica.receber());
  if (FAILED(hr)) return static_cast<std::int32_t>(hr);
  for (UINT i = 0;; ++i) {
    Com<IDXGIAdapter1> a;
    // Any failure ends the list, normally because i has passed the last adapter; what was read
    // until then still counts as success.
    if (FAILED(fabrica->EnumAdapters1(i, a.receber_tipado()))) break;
    AdaptadorDxgi r;
    DXGI_ADAPTER_DESC1 d{};
    r.hr_da_descricao = static_cast<std::int32_t>(a->GetDesc1(&d));
    if (SUCCEEDED(r.hr_da_descricao)) {
      // The whole fixed array is copied, so descricao includes the terminating zero and whatever
      // follows it.
      r.descricao.assign(reinterpret_cast<const char16_t*>(d.Description), std::size(d.Description));
      r.id_do_fabricante = d.VendorId;
      r.id_do_dispositivo = d.DeviceId;
      r.memoria_de_video = d.DedicatedVideoMemory;
      r.memoria_de_sistema = d.DedicatedSystemMemory;
      r.memoria_compartilhada = d.SharedSystemMemory;
      r.luid_alto = d.AdapterLuid.HighPart;
      r.luid_baixo = d.AdapterLuid.LowPart;
      r.flags = d.Flags;
    }
    LARGE_INTEGER versao{};
    // A failure here is recorded in the entry and does not drop the adapter from the list.
    r.hr_da_versao = static_cast<std::int32_t>(a->CheckInterfaceSupport(__uuidof(IDXGIDevice), &versao));
    if (SUCCEEDED(r.hr_da_versao)) r.versao_do_driver = static_cast<std::uint64_t>(versao.QuadPart);
    saida.push_back(std::move(r));
  }
  return 0;
}

}  // namespace quelmo::so::win32
