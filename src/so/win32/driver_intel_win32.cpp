#include "so/win32/driver_intel_win32.hpp"

#include <atomic>
#include <cstring>
#include <vector>

#include "so/win32/igcl_declaracoes.hpp"
#include "so/win32/windows.hpp"

namespace quelmo::so::win32 {
namespace {

class IntelWin32 : public DriverIntel {
 public:
  std::uint32_t carregar() override {
    // The system folder only: a ControlLib.dll beside the program or on the search path is never taken.
    // Never freed, whatever the open gives: its pointers and what ctlInit started live with the process.
    HMODULE m = LoadLibraryExW(L"ControlLib.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!m) return 1;
    auto achar = [&](const char* nome) { return reinterpret_cast<void (*)()>(GetProcAddress(m, nome)); };
    const auto init = achar("ctlInit");
    const auto enumerar = init ? achar("ctlEnumerateDevices") : nullptr;
    const auto get_set = enumerar ? achar("ctlGetSet3DFeature") : nullptr;
    if (!get_set) return 2;
    init_ = reinterpret_cast<igcl::ctlInit_t>(init);
    enumerar_ = reinterpret_cast<igcl::ctlEnumerateDevices_t>(enumerar);
    get_set_.store(reinterpret_cast<igcl::ctlGetSet3DFeature_t>(get_set));
    return 0;
  }

  ResultadoIgcl iniciar() override {
    if (!init_) return CTL_RESULT_ERROR_NOT_INITIALIZED;
    // Every byte set, padding too: the driver gets exactly what the record says.
    igcl::ctl_init_args_t a;
    std::memset(&a, 0, sizeof a);
    a.Size = sizeof a;
    a.Version = 0;
    a.AppVersion = igcl::VERSAO_DO_APLICATIVO;
    igcl::ctl_api_handle_t h = nullptr;
    const ResultadoIgcl r = init_(&a, &h);
    if (r != CTL_RESULT_SUCCESS) return r;
    // Success without a handle is no start at all.
    if (!h) return CTL_RESULT_ERROR_NOT_INITIALIZED;
    api_ = h;
    return CTL_RESULT_SUCCESS;
  }

  ResultadoIgcl contar_adaptadores(std::uint32_t& quantos) override {
    quantos = 0;
    if (!api_) return CTL_RESULT_ERROR_NOT_INITIALIZED;
    return enumerar_(api_, &quantos, nullptr);
  }

  ResultadoIgcl listar_adaptadores(std::uint32_t quantos, std::vector<AdaptadorIntel>& adaptadores) override {
    adaptadores.clear();
    if (!api_) return CTL_RESULT_ERROR_NOT_INITIALIZED;
    std::vector<igcl::ctl_device_adapter_handle_t> lista(quantos, nullptr);
    std::uint32_t n = quantos;
    const ResultadoIgcl r = enumerar_(api_, &n, lista.data());
    // The array is what was asked for: a larger count in answer lists nothing more.
    for (auto h : lista) adaptadores.push_back(reinterpret_cast<std::uintptr_t>(h));
    return r;
  }

  void usar_adaptador(AdaptadorIntel a) override { adaptador_.store(a); }

  ResultadoIgcl get_set_3d(Pedido3dIntel& p) override {
    const auto get_set = get_set_.load();
    const AdaptadorIntel a = adaptador_.load();
    if (!get_set || a == 0) return CTL_RESULT_ERROR_NOT_INITIALIZED;
    // The length is a signed byte.
    if (p.aplicacao.size() > 127) return CTL_RESULT_ERROR_INVALID_ARGUMENT;
    std::vector<char> nome(p.aplicacao.begin(), p.aplicacao.end());
    nome.push_back('\0');
    igcl::ctl_3d_feature_getset_t f;
    std::memset(&f, 0, sizeof f);
    f.Size = p.tamanho;
    f.Version = p.versao;
    f.FeatureType = p.recurso;
    f.ApplicationName = nome.data();
    f.ApplicationNameLength = static_cast<std::int8_t>(p.aplicacao.size());
    f.bSet = p.definir;
    f.ValueType = p.tipo_de_valor;
    static_assert(sizeof f.Value == sizeof p.valor);
    std::memcpy(&f.Value, &p.valor, sizeof p.valor);
    f.CustomValueSize = static_cast<std::int32_t>(p.tamanho_dos_dados);
    f.pCustomValue = nullptr;
    const ResultadoIgcl r = get_set(reinterpret_cast<igcl::ctl_device_adapter_handle_t>(a), &f);
    if (r == CTL_RESULT_SUCCESS && !p.definir) {
      std::memcpy(&p.valor, &f.Value, sizeof p.valor);
      // Every form but the enum starts with a one-byte bool: the three bytes after it are padding,
      // whatever the driver left in them, and the bool is 0 or 1 whatever byte it wrote.
      if (p.tipo_de_valor != CTL_PROPERTY_VALUE_TYPE_ENUM) {
        unsigned char ligado = 0;
        std::memcpy(&ligado, &f.Value, 1);
        p.valor = (p.valor & ~0xFFFFFFFFull) | (ligado != 0 ? 1u : 0u);
      }
    }
    return r;
  }

 private:
  igcl::ctlInit_t init_ = nullptr;
  igcl::ctlEnumerateDevices_t enumerar_ = nullptr;
  igcl::ctl_api_handle_t api_ = nullptr;
  // Read by a call's own thread, which may outlive the caller that opened the library.
  std::atomic<igcl::ctlGetSet3DFeature_t> get_set_{nullptr};
  std::atomic<AdaptadorIntel> adaptador_{0};
};

}  // namespace

std::shared_ptr<DriverIntel> criar_driver_intel_win32() { return std::make_shared<IntelWin32>(); }

}  // namespace quelmo::so::win32
