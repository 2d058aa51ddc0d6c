#include "medicao/sondas_de_carga.hpp"

#include <atomic>
#include <chrono>

#include "so/plataforma.hpp"

namespace quelmo::medicao {

namespace {

double segundos(so::Duracao d) { return std::chrono::duration<double>(d).count(); }

// timeBeginPeriod(1) for the life of the object, matched by exactly one timeEndPeriod(1).
class PeriodoDe1ms {
 public:
  PeriodoDe1ms() { so::relogio().periodo_de_1ms(true); }
  ~PeriodoDe1ms() { so::relogio().periodo_de_1ms(false); }
  PeriodoDe1ms(const PeriodoDe1ms&) = delete;
  PeriodoDe1ms& operator=(const PeriodoDe1ms&) = delete;
};

}  // namespace

std::uint64_t passo_de_carga(std::uint64_t x) {
  for (int i = 0; i < 2000; ++i) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    x *= 0x9E3779B97F4A7C15ull;
  }
  // The value is taken as used, so the work cannot be optimised away.
  asm volatile("" : : "r"(x) : "memory");
  return x;
}

std::vector<std::vector<double>> sondar_resposta_do_processador() {
  if (auto* c = so::carga()) return c->rajadas_de_resposta();
  auto& relogio = so::relogio();
  std::vector<std::vector<double>> rodadas(5);
  for (auto& r : rodadas) r.reserve(200);
  std::uint64_t x = SEMENTE_DA_CARGA;
  for (auto& rodada : rodadas) {
    relogio.dormir(std::chrono::milliseconds(1500));
    for (int janela = 0; janela < 200; ++janela) {
      const auto inicio = relogio.monotonico();
      std::uint64_t unidades = 0;
      so::Duracao passado{0};
      do {
        x = passo_de_carga(x);
        ++unidades;
        passado = relogio.monotonico() - inicio;
      } while (passado < std::chrono::milliseconds(2));
      rodada.push_back(static_cast<double>(unidades) * 0.002 / segundos(passado));
    }
  }
  return rodadas;
}

RajadasMedidas sondar_rajadas(std::uint32_t segundos_pedidos, std::uint32_t unidades) {
  if (auto* c = so::carga()) {
    auto t = c->carga_em_tiques(segundos_pedidos, unidades);
    return RajadasMedidas{t.por_segundo, std::move(t.duracoes_ms)};
  }
  auto& relogio = so::relogio();
  RajadasMedidas r;
  PeriodoDe1ms periodo;
  std::uint64_t x = SEMENTE_DA_CARGA;
  r.ciclos_ms.reserve(static_cast<std::size_t>(segundos_pedidos) * 200);
  const auto inicio = relogio.monotonico();
  auto marca = inicio;
  while (std::chrono::duration_cast<std::chrono::seconds>(relogio.monotonico() - inicio).count() <
         static_cast<std::int64_t>(segundos_pedidos)) {
    for (std::uint32_t i = 0; i < unidades; ++i) x = passo_de_carga(x);
    relogio.dormir(std::chrono::milliseconds(3));
    const auto agora = relogio.monotonico();
    r.ciclos_ms.push_back(std::chrono::duration<double, std::milli>(agora - marca).count());
    marca = agora;
  }
  const double total = segundos(relogio.monotonico() - inicio);
  r.ciclos_por_segundo = total > 0 ? static_cast<double>(r.ciclos_ms.size()) / total : 0;
  return r;
}

}  // namespace quelmo::medicao
