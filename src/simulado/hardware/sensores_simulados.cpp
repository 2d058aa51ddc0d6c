/*
 * Answers NVML calls from the simulated machine's state, its hardware list and the load computed
 * for its cards. A caller loads the library by path, starts it, asks for a device handle by index
 * and then reads sensors with that handle. Two flags under one mutex keep that order: function
 * lookup needs the load, the device calls need load and start. Sensor reads share one step that
 * checks the flags, applies the call's fault rule, checks the handle and computes the card's load
 * for the current machine time.
 */
#include "simulado/hardware/sensores_simulados.hpp"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "simulado/hardware/contadores_simulados.hpp"
#include "simulado/maquina/contexto.hpp"
#include "simulado/hardware/drivers_simulados.hpp"
#include "simulado/hardware/hardware_simulado.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/registro/registro_guardado.hpp"

namespace quelmo::so::simulado {
namespace {

// Goes by the PCI vendor id inside the hardware id; the match is case-sensitive, so "ven_10de"
// does not count.
bool e_nvidia(const PlacaSimulada& p) { return p.id_pnp.find("VEN_10DE") != std::string::npos; }

}  // namespace

std::string caminho_do_nvml_simulado(Maquina& m) {
  auto definido = m.consultar([](const EstadoDaMaquina& e) { return e.contadores.nvml; });
  // A path set in the state wins even when it is empty, which takes the library away from a
  // machine that has an NVIDIA card.
  if (definido) return *definido;
  for (const auto& p : ler_hardware(m).placas)
    if (e_nvidia(p)) return R"(C:\Windows\System32\nvml.dll)";
  return "";
}

namespace {

// ---- NVML ----

class SensoresSimulados : public SensoresNvidia {
 public:
  explicit SensoresSimulados(std::shared_ptr<Maquina> m) : m_(std::move(m)) {}

  // Once a load has succeeded, later calls return true whatever path they give and no longer look
  // at the fault rule.
  bool carregar_biblioteca(std::string_view caminho) override {
    std::lock_guard g(trava_);
    if (carregada_) return true;
    if (efeito_em_codigo(*m_, "nvml.carregar", caminho)) return false;
    const std::string onde = caminho_do_nvml_simulado(*m_);
    // The empty test comes first so that an empty request cannot match a machine without the
    // library.
    carregada_ = !onde.empty() && mesmo_nome(onde, caminho);
    return carregada_;
  }

  bool tem_funcao(std::string_view nome) override {
    {
      std::lock_guard g(trava_);
      if (!carregada_) return false;
    }
    // The two clock-reason names depend on the state, so a machine can offer the old one, the new
    // one, both or neither; the other names come from the fixed list.
    const auto k = m_->consultar([](const EstadoDaMaquina& e) { return e.contadores; });
    if (nome == "nvmlDeviceGetCurrentClocksThrottleReasons") return k.nvml_motivos_antigos;
    if (nome == "nvmlDeviceGetCurrentClocksEventReasons") return k.nvml_motivos_novos;
    static constexpr std::string_view CONHECIDAS[] = {
        "nvmlInit_v2", "nvmlDeviceGetHandleByIndex_v2", "nvmlDeviceGetTemperature", "nvmlDeviceGetClockInfo",
        "nvmlDeviceGetPowerUsage", "nvmlDeviceGetEnforcedPowerLimit", "nvmlDeviceGetUtilizationRates",
        "nvmlShutdown"};
    return std::find(std::begin(CONHECIDAS), std::end(CONHECIDAS), nome) != std::end(CONHECIDAS);
  }

  // The lock is released while the machine is queried and taken again to set the flag. A fault
  // rule is answered before the driver's state is looked at.
  RetornoNvml iniciar() override {
    {
      std::lock_guard g(trava_);
      if (!carregada_) return NVML_ERROR_UNINITIALIZED;
    }
    if (auto f = efeito_em_codigo(*m_, "nvml.iniciar", "*")) return *f;
    if (ler_nvidia_simulada(*m_).carga != 0) return NVML_ERROR_DRIVER_NOT_LOADED;
    std::lock_guard g(trava_);
    iniciada_ = true;
    return NVML_SUCCESS;
  }

  RetornoNvml dispositivo_por_indice(std::uint32_t indice, DispositivoNvml& d) override {
    d = 0;
    if (auto r = pronta("nvml.dispositivo")) return *r;
    if (indice >= placas_nvidia().size()) return NVML_ERROR_INVALID_ARGUMENT;
    // Handles are the index among NVIDIA cards plus one, leaving 0 invalid. With an Intel card
    // first and an NVIDIA card second, index 0 gives handle 1, which ler maps to card 1 of the
    // full list.
    d = indice + 1;
    return NVML_SUCCESS;
  }

  RetornoNvml temperatura(DispositivoNvml d, std::uint32_t sensor, std::uint32_t& c) override {
    PlacaCarregada p;
    if (auto r = ler(d, "nvml.temperatura", p)) return *r;
    if (sensor != NVML_TEMPERATURE_GPU) return NVML_ERROR_INVALID_ARGUMENT;
    c = static_cast<std::uint32_t>(std::lround(p.temperatura_c));
    return NVML_SUCCESS;
  }

  RetornoNvml clock(DispositivoNvml d, std::uint32_t tipo, std::uint32_t& mhz) override {
    PlacaCarregada p;
    if (auto r = ler(d, "nvml.clock", p)) return *r;
    // Types 0 to 3 are accepted and all get the same clock.
    if (tipo > 3) return NVML_ERROR_INVALID_ARGUMENT;
    mhz = static_cast<std::uint32_t>(std::lround(p.clock_mhz));
    return NVML_SUCCESS;
  }

  RetornoNvml potencia(DispositivoNvml d, std::uint32_t& mw) override {
    PlacaCarregada p;
    if (auto r = ler(d, "nvml.potencia", p)) return *r;
    // Watts become milliwatts before rounding: 215.4 W gives 215400.
    mw = static_cast<std::uint32_t>(std::lround(p.potencia_w * 1000));
    return NVML_SUCCESS;
  }

  RetornoNvml limite_de_potencia(DispositivoNvml d, std::uint32_t& mw) override {
    PlacaCarregada p;
    // The load in p is not used here; ler runs for its checks and the fault rule, and the limit
    // comes from the state.
    if (auto r = ler(d, "nvml.limite", p)) return *r;
    mw = m_->consultar([](const EstadoDaMaquina& e) { return e.contadores.nvml_limite_mw; });
    return NVML_SUCCESS;
  }

  RetornoNvml utilizacao(DispositivoNvml d, std::uint32_t& gpu, std::uint32_t& memoria) override {
    PlacaCarregada p;
    if (auto r = ler(d, "nvml.utilizacao", p)) return *r;
    gpu = static_cast<std::uint32_t>(std::lround(std::clamp(p.uso_3d_pct, 0.0, 100.0)));
    // Memory use is derived as 60% of the 3D use: 80% gives 48.
    memoria = static_cast<std::uint32_t>(std::lround(std::clamp(p.uso_3d_pct * 0.6, 0.0, 100.0)));
    return NVML_SUCCESS;
  }

  RetornoNvml motivos_do_clock(DispositivoNvml d, bool eventos, std::uint64_t& mascara) override {
    PlacaCarregada p;
    if (auto r = ler(d, "nvml.motivos", p)) return *r;
    const auto k = m_->consultar([](const EstadoDaMaquina& e) { return e.contadores; });
    // The flag says which of the two function names the caller went through, and that name must
    // exist on this machine.
    if (eventos ? !k.nvml_motivos_novos : !k.nvml_motivos_antigos) return NVML_ERROR_FUNCTION_NOT_FOUND;
    mascara = k.nvml_motivos | (p.uso_3d_pct < 5 ? 0x1ull : 0ull);  // GpuIdle
    // When the sequence has a value for this moment it replaces the whole mask, the idle bit
    // included.
    if (const auto v = valor_da_sequencia(k.motivos_da_placa, m_->agora_utc_ns())) mascara = static_cast<std::uint64_t>(*v);
    return NVML_SUCCESS;
  }

 private:
  // A position in the result is a handle minus one; the value stored there is the card's index in
  // the full list.
  std::vector<std::size_t> placas_nvidia() {
    std::vector<std::size_t> r;
    const auto h = ler_hardware(*m_);
    for (std::size_t i = 0; i < h.placas.size(); ++i)
      if (e_nvidia(h.placas[i])) r.push_back(i);
    return r;
  }

  // No value means the call may go on; otherwise the value is the code to return.
  std::optional<RetornoNvml> pronta(std::string_view operacao) {
    {
      std::lock_guard g(trava_);
      if (!carregada_ || !iniciada_) return NVML_ERROR_UNINITIALIZED;
    }
    if (auto f = efeito_em_codigo(*m_, operacao, "*")) return *f;
    return std::nullopt;
  }

  // On failure p keeps its defaults and the returned code goes straight to the caller.
  std::optional<RetornoNvml> ler(DispositivoNvml d, std::string_view operacao, PlacaCarregada& p) {
    if (auto r = pronta(operacao)) return r;
    const auto nvidia = placas_nvidia();
    if (d == 0 || d > nvidia.size()) return NVML_ERROR_INVALID_ARGUMENT;
    const auto agora = m_->agora_utc_ns();
    const HardwareSimulado h = ler_hardware(*m_);
    m_->ler([&](const EstadoDaMaquina& e) { p = carga_da_maquina(e, h, agora).placas.at(nvidia[d - 1]); });
    return std::nullopt;
  }

  std::shared_ptr<Maquina> m_;
  // Guards the two flags below, which go from false to true and are not reset by any method here.
  std::mutex trava_;
  bool carregada_ = false;
  bool iniciada_ = false;
};

}  // namespace

std::shared_ptr<SensoresNvidia> criar_sensores_nvidia_simulados(std::shared_ptr<Maquina> maquina) {
  return std::make_shared<SensoresSimulados>(std::move(maquina));
}

}  // namespace quelmo::so::simulado
