#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "so/win32/comum_win32.hpp"
#include "so/win32/nvidia_win32.hpp"
#include "so/win32/nvml_declaracoes.hpp"

namespace quelmo::so::win32 {
namespace {

template <class F>
F achar(HMODULE m, std::string_view nome) {
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(m, std::string(nome).c_str())));
}

struct FuncoesNvml {
  HMODULE dll = nullptr;
  nvml::Iniciar iniciar = nullptr;
  nvml::PorIndice por_indice = nullptr;
  nvml::Temperatura temperatura = nullptr;
  nvml::Clock clock = nullptr;
  nvml::Miliwatts potencia = nullptr;
  nvml::Miliwatts limite = nullptr;
  nvml::LerUtilizacao utilizacao = nullptr;
  nvml::Motivos motivos_antigos = nullptr;
  nvml::Motivos motivos_novos = nullptr;
};

nvml::Dispositivo dispositivo(DispositivoNvml d) { return reinterpret_cast<nvml::Dispositivo>(static_cast<std::uintptr_t>(d)); }

class SensoresNvidiaWin32 : public SensoresNvidia {
 public:
  bool carregar_biblioteca(std::string_view caminho) override {
    std::lock_guard g(trava_);
    if (f_.load()) return true;
    // Exactly that file; what it needs only from its own folder and System32.
    if (!caminho_absoluto(caminho)) return false;
    HMODULE m = LoadLibraryExW(largo(caminho).c_str(), nullptr,
                               LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!m) return false;
    // Never unloaded, as NVML is never shut down: the entry points live for the process.
    dono_ = std::make_unique<FuncoesNvml>();
    FuncoesNvml* f = dono_.get();
    f->dll = m;
    f->iniciar = achar<nvml::Iniciar>(m, nvml::INICIAR);
    f->por_indice = achar<nvml::PorIndice>(m, nvml::POR_INDICE);
    f->temperatura = achar<nvml::Temperatura>(m, nvml::TEMPERATURA);
    f->clock = achar<nvml::Clock>(m, nvml::CLOCK);
    f->potencia = achar<nvml::Miliwatts>(m, nvml::POTENCIA);
    f->limite = achar<nvml::Miliwatts>(m, nvml::LIMITE);
    f->utilizacao = achar<nvml::LerUtilizacao>(m, nvml::UTILIZACAO);
    f->motivos_antigos = achar<nvml::Motivos>(m, nvml::MOTIVOS_ANTIGOS);
    f->motivos_novos = achar<nvml::Motivos>(m, nvml::MOTIVOS_NOVOS);
    f_.store(f);
    return true;
  }

  bool tem_funcao(std::string_view nome) override {
    const FuncoesNvml* f = f_.load();
    return f && GetProcAddress(f->dll, std::string(nome).c_str()) != nullptr;
  }

  RetornoNvml iniciar() override {
    const FuncoesNvml* f = f_.load();
    return f && f->iniciar ? f->iniciar() : NVML_ERROR_FUNCTION_NOT_FOUND;
  }
  RetornoNvml dispositivo_por_indice(std::uint32_t indice, DispositivoNvml& d) override {
    d = 0;
    const FuncoesNvml* f = f_.load();
    if (!f || !f->por_indice) return NVML_ERROR_FUNCTION_NOT_FOUND;
    nvml::Dispositivo h = nullptr;
    const RetornoNvml r = f->por_indice(indice, &h);
    d = reinterpret_cast<std::uintptr_t>(h);
    return r;
  }
  RetornoNvml temperatura(DispositivoNvml d, std::uint32_t sensor, std::uint32_t& celsius) override {
    const FuncoesNvml* f = f_.load();
    return f && f->temperatura ? f->temperatura(dispositivo(d), sensor, &celsius) : NVML_ERROR_FUNCTION_NOT_FOUND;
  }
  RetornoNvml clock(DispositivoNvml d, std::uint32_t tipo, std::uint32_t& mhz) override {
    const FuncoesNvml* f = f_.load();
    return f && f->clock ? f->clock(dispositivo(d), tipo, &mhz) : NVML_ERROR_FUNCTION_NOT_FOUND;
  }
  RetornoNvml potencia(DispositivoNvml d, std::uint32_t& mw) override {
    const FuncoesNvml* f = f_.load();
    return f && f->potencia ? f->potencia(dispositivo(d), &mw) : NVML_ERROR_FUNCTION_NOT_FOUND;
  }
  RetornoNvml limite_de_potencia(DispositivoNvml d, std::uint32_t& mw) override {
    const FuncoesNvml* f = f_.load();
    return f && f->limite ? f->limite(dispositivo(d), &mw) : NVML_ERROR_FUNCTION_NOT_FOUND;
  }
  RetornoNvml utilizacao(DispositivoNvml d, std::uint32_t& gpu_pct, std::uint32_t& memoria_pct) override {
    const FuncoesNvml* f = f_.load();
    if (!f || !f->utilizacao) return NVML_ERROR_FUNCTION_NOT_FOUND;
    nvml::Utilizacao u{};
    const RetornoNvml r = f->utilizacao(dispositivo(d), &u);
    if (r == NVML_SUCCESS) {
      gpu_pct = u.gpu;
      memoria_pct = u.memoria;
    }
    return r;
  }
  RetornoNvml motivos_do_clock(DispositivoNvml d, bool eventos, std::uint64_t& mascara) override {
    const FuncoesNvml* f = f_.load();
    const nvml::Motivos m = !f ? nullptr : eventos ? f->motivos_novos : f->motivos_antigos;
    if (!m) return NVML_ERROR_FUNCTION_NOT_FOUND;
    unsigned long long v = 0;
    const RetornoNvml r = m(dispositivo(d), &v);
    if (r == NVML_SUCCESS) mascara = v;
    return r;
  }

 private:
  std::mutex trava_;
  std::unique_ptr<FuncoesNvml> dono_;
  std::atomic<const FuncoesNvml*> f_{nullptr};
};

}  // namespace

std::shared_ptr<SensoresNvidia> criar_sensores_nvidia_win32() { return std::make_shared<SensoresNvidiaWin32>(); }

}  // namespace quelmo::so::win32
