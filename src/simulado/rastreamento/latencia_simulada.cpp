/*
 * Stores the latency block of the simulated machine's state as JSON and turns the mice it
 * describes into raw input reports. A window first registers under its machine's folder; after
 * that each wait returns the reports that fall between the last tick read and the present one.
 * Reports are computed from the report index and the device number, so nothing runs between calls.
 * The table of registered windows is shared by the whole process and guarded by its own mutex.
 */
#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <stdexcept>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "simulado/maquina/campos_do_estado.hpp"
#include "simulado/maquina/contexto.hpp"
#include "simulado/rastreamento/entrada_simulada.hpp"
#include "simulado/rastreamento/estado_latencia.hpp"

namespace quelmo::so::simulado {

// A string that matches none of these pairs reads as the first one, Movendo.
NLOHMANN_JSON_SERIALIZE_ENUM(MovimentoDoMouse, {{MovimentoDoMouse::Movendo, "movendo"},
                                                {MovimentoDoMouse::Parado, "parado"},
                                                {MovimentoDoMouse::Rajadas, "rajadas"}})
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(DriverSimulado, caminho, base, tamanho, dpc_por_ms, isr_por_ms,
                                                duracao_us, carregado)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(ChamadaRoteirizada, modulo, rotina, duracao_us, momento_s, isr)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(MouseSimulado, dispositivo, taxa_hz, tremor_us, movimento, so_botoes)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(EstadoDaLatencia, drivers, chamadas, sem_rundown,
                                                relogio_do_cabecalho, eventos_perdidos, buffers_perdidos,
                                                logger_proprio_sem_suporte, logger_do_kernel_ocupado,
                                                sessoes_abertas, mouses)

void latencia_para_json(const EstadoDaLatencia& l, nlohmann::ordered_json& estado) {
  // A block equal to the default is not written, so an untouched state gains no "latencia" key.
  if (l == EstadoDaLatencia{}) return;
  // The field macros serve the plain json type; the state file is the ordered one.
  estado["latencia"] = nlohmann::ordered_json::parse(nlohmann::json(l).dump());
}

void latencia_de_json(const nlohmann::ordered_json& estado, EstadoDaLatencia& l) {
  // With no block, `l` keeps whatever the caller put in it.
  const auto* j = bloco_do_estado(estado, "latencia");
  if (!j) return;
  try {
    l = nlohmann::json::parse(j->dump()).get<EstadoDaLatencia>();
  } catch (const nlohmann::json::exception& e) {
    // Wraps the library's error so that the message names the field of the state it came from.
    throw std::runtime_error(fmt::format("campo $.latencia: {}", e.what()));
  }
}

namespace {

class JanelaDeEntradaSimulada;

// The raw-input registration is the process's; one per machine folder here.
struct RegistrosDeEntrada {
  std::mutex m;
  // The pointers own nothing; a window takes its own entry out when destroyed.
  std::map<std::string, JanelaDeEntradaSimulada*> por_maquina;
};
RegistrosDeEntrada& registros_de_entrada() {
  // Never freed, so a window destroyed during static destruction still finds a live mutex.
  static auto* r = new RegistrosDeEntrada;
  return *r;
}

// A fixed spread in [-1, 1] per report, so runs repeat.
double espalhar(std::uint64_t dispositivo, std::int64_t k) {
  std::uint64_t x = dispositivo * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint64_t>(k) * 0xBF58476D1CE4E5B9ull;
  x ^= x >> 31;
  x *= 0x94D049BB133111EBull;
  x ^= x >> 29;
  // The remainder runs from 0 to 2,000,000: 500,000 gives -0.5 and 2,000,000 gives 1.0.
  return static_cast<double>(x % 2'000'001) / 1'000'000.0 - 1.0;
}

bool mexendo(MovimentoDoMouse m, double t_s) {
  switch (m) {
    case MovimentoDoMouse::Movendo:
      return true;
    case MovimentoDoMouse::Parado:
      return false;
    case MovimentoDoMouse::Rajadas:
      return std::fmod(t_s, 0.5) < 0.02;  // 20 ms of movement every half second
  }
  return false;
}

class JanelaDeEntradaSimulada : public JanelaDeEntrada {
 public:
  explicit JanelaDeEntradaSimulada(std::shared_ptr<ContextoDaPlataforma> c) : c_(std::move(c)) {}
  ~JanelaDeEntradaSimulada() override {
    std::lock_guard g(registros_de_entrada().m);
    auto& r = registros_de_entrada().por_maquina;
    // Another window may have registered for the same folder since; its entry must stay.
    if (auto it = r.find(c_->maquina->pasta()); it != r.end() && it->second == this) r.erase(it);
  }

  ResultadoDoSo<void> registrar_mouse() override {
    if (auto f = efeito_em_codigo(*c_->maquina, "entrada.registrar", "*")) return std::unexpected(*f);
    std::lock_guard g(registros_de_entrada().m);
    registros_de_entrada().por_maquina[c_->maquina->pasta()] = this;
    // Reading starts at the moment of registration, so no earlier movement is reported.
    lido_ate_ = c_->maquina->relogio().qpc();
    return {};
  }

  ResultadoDoSo<void> remover_mouse() override {
    std::lock_guard g(registros_de_entrada().m);
    registros_de_entrada().por_maquina.erase(c_->maquina->pasta());
    return {};
  }

  std::vector<RelatoBruto> esperar_entrada(std::uint32_t ms) override {
    Relogio& r = c_->maquina->relogio();
    // Sleeps 20 ms at most, before the lock is taken: a request for 500 ms returns early and may
    // be empty.
    r.dormir(std::chrono::milliseconds(std::min<std::uint32_t>(ms, 20)));
    const std::int64_t agora = r.qpc(), f = r.qpc_frequencia();
    std::vector<RelatoBruto> saida;
    {
      std::lock_guard g(registros_de_entrada().m);
      auto& reg = registros_de_entrada().por_maquina;
      auto it = reg.find(c_->maquina->pasta());
      if (it == reg.end() || it->second != this || f <= 0) {
        // The mark advances here too, so time spent unregistered is not reported later.
        lido_ate_ = agora;
        return saida;
      }
    }
    const auto mouses = c_->maquina->consultar([](const EstadoDaMaquina& e) { return e.latencia.mouses; });
    for (const auto& m : mouses) {
      // Written as a negation so that NaN is skipped along with zero and negative rates.
      if (!(m.taxa_hz > 0)) continue;
      const double periodo = static_cast<double>(f) / m.taxa_hz;  // ticks
      // Starts one report early, since jitter can push it past the mark. At 10 MHz and 1000 Hz a
      // period is 10,000 ticks, so a mark of 1,234,567 starts at k = 122.
      const auto primeiro = static_cast<std::int64_t>(std::floor(static_cast<double>(lido_ate_) / periodo)) - 1;
      for (std::int64_t k = std::max<std::int64_t>(primeiro, 0);; ++k) {
        const double base = static_cast<double>(k) * periodo;
        const double t = base + espalhar(m.dispositivo, k) * m.tremor_us * static_cast<double>(f) / 1e6;
        // Tests the unjittered time, which grows with k, and goes one period beyond now because
        // jitter can pull a report back.
        if (base > static_cast<double>(agora) + periodo) break;
        const auto qpc = static_cast<std::int64_t>(t);
        // The window excludes its start and includes its end, so a report on the boundary is not
        // delivered twice.
        if (qpc <= lido_ate_ || qpc > agora) continue;
        if (!mexendo(m.movimento, static_cast<double>(qpc) / static_cast<double>(f))) continue;
        RelatoBruto rel;
        rel.dispositivo = m.dispositivo;
        rel.qpc = qpc;
        if (!m.so_botoes) rel.dx = 1 + static_cast<std::int32_t>(k % 3);
        saida.push_back(rel);
      }
    }
    // Reports were made mouse by mouse; sorting interleaves the devices by time.
    std::stable_sort(saida.begin(), saida.end(), [](const RelatoBruto& a, const RelatoBruto& b) { return a.qpc < b.qpc; });
    lido_ate_ = agora;
    return saida;
  }

 private:
  std::shared_ptr<ContextoDaPlataforma> c_;
  // Counter tick up to which the reports have already been handed out.
  std::int64_t lido_ate_ = 0;
};

class EntradaSimulada : public EntradaBruta {
 public:
  explicit EntradaSimulada(std::shared_ptr<ContextoDaPlataforma> c) : c_(std::move(c)) {}
  ResultadoDoSo<std::unique_ptr<JanelaDeEntrada>> criar_janela() override {
    if (auto f = efeito_em_codigo(*c_->maquina, "entrada.criar_janela", "*")) return std::unexpected(*f);
    return std::unique_ptr<JanelaDeEntrada>(std::make_unique<JanelaDeEntradaSimulada>(c_));
  }

 private:
  std::shared_ptr<ContextoDaPlataforma> c_;
};

}  // namespace

std::shared_ptr<EntradaBruta> criar_entrada_simulada(std::shared_ptr<ContextoDaPlataforma> c) {
  return std::make_shared<EntradaSimulada>(std::move(c));
}

}  // namespace quelmo::so::simulado
