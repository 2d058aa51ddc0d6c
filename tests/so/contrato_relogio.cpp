#include <algorithm>
#include <atomic>
#include <thread>

#include "so/contrato.hpp"

namespace quelmo::testes {
namespace {

using namespace std::chrono_literals;

struct Leitura {
  so::Duracao antes, depois;  // monotonic time on either side of the other reading
  std::int64_t outro;
};

Leitura ler_utc(so::Relogio& r) {
  Leitura l;
  l.antes = r.monotonico();
  l.outro = r.utc_ns();
  l.depois = r.monotonico();
  return l;
}

Leitura ler_qpc(so::Relogio& r) {
  Leitura l;
  l.antes = r.monotonico();
  l.outro = r.qpc();
  l.depois = r.monotonico();
  return l;
}

// The other clock's advance must lie between the monotonic advances its readings were taken within,
// give or take `folga` (rate corrections of the real UTC clock, QPC's tick).
void avancam_juntos(const Leitura& a, const Leitura& b, std::int64_t avanco_do_outro_ns, so::Duracao folga) {
  const auto minimo = b.antes - a.depois - folga;
  const auto maximo = b.depois - a.antes + folga;
  EXPECT_GE(so::Duracao(avanco_do_outro_ns), minimo);
  EXPECT_LE(so::Duracao(avanco_do_outro_ns), maximo);
}

}  // namespace

TEST_P(ContratoDoRelogio, DormirAvancaOMonotonicoPeloMenosOPedido) {
  for (const so::Duracao d : {so::Duracao(0), so::Duracao(1ms), so::Duracao(20ms), so::Duracao(200ms)}) {
    SCOPED_TRACE(d.count());
    const auto antes = relogio().monotonico();
    relogio().dormir(d);
    EXPECT_GE(relogio().monotonico() - antes, d);
  }
}

TEST_P(ContratoDoRelogio, EsperarEsgotaSemAvisoEVoltaQuandoAvisado) {
  std::mutex m;
  std::condition_variable cv;
  bool pronto = false;
  {
    std::unique_lock t(m);
    const auto antes = relogio().monotonico();
    EXPECT_FALSE(relogio().esperar(cv, t, 50ms, [&] { return pronto; }));
    EXPECT_GE(relogio().monotonico() - antes, 50ms);
  }
  std::thread avisa([&] {
    relogio().dormir(20ms);
    {
      std::lock_guard g(m);
      pronto = true;
    }
    cv.notify_all();
  });
  // Ten minutes of real time however fast this clock runs (600 s of a clock at ×1000 pass in 0.6 s,
  // less than a loaded machine may take to start the thread): only the notice may end this wait.
  const auto por_segundo_real = std::max<std::int64_t>(
      1, std::chrono::nanoseconds(1s).count() / std::max<std::int64_t>(1, relogio().em_tempo_real(1s).count()));
  {
    std::unique_lock t(m);
    EXPECT_TRUE(relogio().esperar(cv, t, so::Duracao(600s) * por_segundo_real, [&] { return pronto; }));
  }
  avisa.join();
}

TEST_P(ContratoDoRelogio, UtcEMonotonicoAvancamJuntos) {
  const auto a = ler_utc(relogio());
  relogio().dormir(100ms);
  const auto b = ler_utc(relogio());
  const auto avanco = b.outro - a.outro;
  avancam_juntos(a, b, avanco, 2ms + (b.depois - a.antes) / 100);
  EXPECT_GT(a.outro, std::int64_t{1'600'000'000} * 1'000'000'000) << "UTC antes de 2020";
}

TEST_P(ContratoDoRelogio, QpcAcompanhaOMonotonico) {
  const auto frequencia = relogio().qpc_frequencia();
  ASSERT_GT(frequencia, 0);
  const auto a = ler_qpc(relogio());
  relogio().dormir(50ms);
  const auto b = ler_qpc(relogio());
  const auto ns = static_cast<std::int64_t>(static_cast<long double>(b.outro - a.outro) * 1e9L / frequencia);
  avancam_juntos(a, b, ns, so::Duracao(2 * 1'000'000'000 / frequencia + 1));
}

TEST_P(ContratoDoRelogio, DeslocamentoLocalEmSegundosDeUmFusoDeVerdade) {
  const auto d = relogio().deslocamento_local_s(relogio().utc_ns());
  EXPECT_LE(d, 14 * 3600);
  EXPECT_GE(d, -12 * 3600);
  EXPECT_EQ(d % 900, 0) << "fusos de hoje andam de 15 em 15 minutos";
}

}  // namespace quelmo::testes
