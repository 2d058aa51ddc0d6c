/*
 * Measures how far the ping rises while the line is loaded, and sums the result up in one class
 * per loaded phase and one sentence. medir_fila pings the idle line first; that median is the
 * baseline medir_fase subtracts from each loaded phase, and without it the test stops before any
 * load runs. Each load then runs on the calling thread while a second thread pings, and both must
 * end before the next phase starts. Loads are plain callables, which is how
 * medir_fila_pela_internet binds the two HTTPS ones to a single client.
 */
#include "rede/fila.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <future>

#include "rede/pedidos_https.hpp"
#include "so/https.hpp"
#include "so/plataforma.hpp"

namespace quelmo::rede {
namespace {

using namespace std::chrono_literals;

constexpr double LIMITE_BOA = 30;
constexpr double LIMITE_ATENCAO = 100;
// At or below this throughput the line was not filled, so a rise in ping would say nothing about
// its queue.
constexpr double CARGA_MINIMA_MBPS = 0.5;
// Equal to the ping window medir_fila opens beside each load; that one is a literal of its own, so
// the two must change together.
constexpr so::Duracao JANELA_DA_CARGA = 8s;
constexpr so::Duracao LIMITE_DO_PEDIDO = 12s;
constexpr so::Duracao ESPERA_POR_PEDACO = 2s;
constexpr std::size_t BYTES_DO_ENVIO = 4'000'000;
// The download asks for 250 MB; nothing past that is read.
constexpr std::size_t BYTES_DO_DOWNLOAD = 250'000'000;

// Decimal megabits: 4,000,000 bytes in 8 s give 4 Mb/s. No bytes, or no time passed, gives no
// value instead of 0 or a division by zero.
std::optional<double> vazao_mbps(std::size_t bytes, so::Duracao passado) {
  const double s = std::chrono::duration<double>(passado).count();
  if (s <= 0 || bytes == 0) return std::nullopt;
  return static_cast<double>(bytes) * 8 / s / 1e6;
}

double perda_da_serie(const SerieDePing& s) {
  // Avoids 0/0; a loss of 0 therefore does not prove that pings were answered.
  if (s.empty()) return 0;
  const auto perdidos = std::count_if(s.begin(), s.end(), [](const auto& x) { return !x.has_value(); });
  return 100.0 * static_cast<double>(perdidos) / static_cast<double>(s.size());
}

// A series from a worker that could not run or ended abnormally is empty.
SerieDePing aguardar_pings(std::future<SerieDePing>& f) {
  try {
    // Blocks until the worker ends and rethrows what it threw. It also empties the future, so each
    // one can be waited for only once.
    return f.get();
  } catch (...) {
    return {};
  }
}

std::future<SerieDePing> pingar_em_paralelo(so::Duracao d) {
  // The capture reads the caller's platform before the thread starts, and the worker installs it
  // for itself. A deferred launch would ping only at get(), after the load had ended.
  return std::async(std::launch::async, [p = so::plataforma_atual(), d] {
    so::PlataformaDaThread fixa(p);
    return pingar_por(d);
  });
}

// A load that is empty or throws counts as one without throughput: the phase keeps its ping and
// loss but gets no class.
std::optional<double> carga_protegida(const CargaDaFila& carga) {
  try {
    return carga ? carga() : std::nullopt;
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace

ClasseDaFila classe_da_fila(double a_mais_ms) {
  // Both limits belong to the milder class: 30 is Boa, 30.1 and 100 are Atencao, 100.1 is Ruim.
  if (a_mais_ms <= LIMITE_BOA) return ClasseDaFila::Boa;
  if (a_mais_ms <= LIMITE_ATENCAO) return ClasseDaFila::Atencao;
  return ClasseDaFila::Ruim;
}

MedidaDaFase medir_fase(const SerieDePing& serie, std::optional<double> mbps, double ping_parado_ms) {
  MedidaDaFase f;
  f.ping_ms = mediana_dos_pings(serie);
  f.perda_pct = perda_da_serie(serie);
  f.mbps = mbps;
  // With 20 ms idle, 45 ms at 50 Mb/s is a rise of 25 and Boa; the same ping at 0.3 Mb/s leaves
  // rise and class empty.
  if (f.ping_ms && f.mbps && *f.mbps > CARGA_MINIMA_MBPS) {
    f.a_mais_ms = std::max(*f.ping_ms - ping_parado_ms, 0.0);
    f.classe = classe_da_fila(*f.a_mais_ms);
  }
  return f;
}

std::string frase_da_fila(const MedidaDaFase& baixando, const MedidaDaFase& enviando) {
  // One measured phase is enough to go on; the other then counts as a rise of 0.
  if (!baixando.a_mais_ms && !enviando.a_mais_ms)
    return "Não deu para encher a linha (sem conexão com o servidor de teste): o teste não mediu a fila.";
  const double w = std::max(baixando.a_mais_ms.value_or(0), enviando.a_mais_ms.value_or(0));
  // Whole milliseconds, a half going to the even neighbour.
  const std::string n = fmt::format("{:.0f}", std::nearbyint(w));
  // The choice uses the unrounded rise: 30.4 prints as 30 but takes the middle sentence.
  if (w <= LIMITE_BOA)
    return "A sua internet aguenta carga: o ping sobe no máximo " + n +
           " ms com a linha cheia. Jogar com alguém baixando não pesa.";
  const std::string fase =
      enviando.a_mais_ms.value_or(0) >= baixando.a_mais_ms.value_or(0) ? " enviando" : " baixando";
  if (w <= LIMITE_ATENCAO)
    return "Com a linha cheia o ping sobe " + n + " ms" + fase +
           ". Dá para sentir em jogo competitivo: segure os downloads e o envio de fundo durante a partida "
           "(Durante o jogo, na tela inicial).";
  return "É fila no modem (bufferbloat): com a linha cheia o ping sobe " + n + " ms" + fase +
         ". Nenhum ajuste do PC resolve isso; o que resolve é ligar o SQM (\"QoS inteligente\") no roteador, ou "
         "limitar a velocidade a uns 90% do plano. No PC, segure o envio de fundo durante o jogo.";
}

Resultado<ResultadoDaFila> medir_fila(const CargaDaFila& baixar, const CargaDaFila& enviar) {
  auto f = pingar_em_paralelo(5s);
  // The idle window has to finish before any load begins, or the baseline would already contain
  // the queue.
  const SerieDePing parada = aguardar_pings(f);
  const auto mediana = mediana_dos_pings(parada);
  if (!mediana)
    return std::unexpected("O " + alvo_do_ping().texto() +
                           " não respondeu ao ping: sem internet, ou a rede bloqueia ping. O teste precisa dos dois.");
  ResultadoDaFila r;
  r.parado.ping_ms = mediana;
  r.parado.perda_pct = perda_da_serie(parada);
  // The pairs hold pointers, so each pass writes straight into r.
  for (auto [carga, fase] : {std::pair{&baixar, &r.baixando}, std::pair{&enviar, &r.enviando}}) {
    // The ping window is never cut short: a load that ends early leaves an idle line to ping.
    auto pings = pingar_em_paralelo(8s);
    const auto mbps = carga_protegida(*carga);
    const SerieDePing serie = aguardar_pings(pings);
    *fase = medir_fase(serie, mbps, *mediana);
  }
  r.frase = frase_da_fila(r.baixando, r.enviando);
  return r;
}

std::optional<double> medir_download(so::ClienteHttps& cliente, std::string_view host) {
  auto& relogio = so::relogio();
  const auto inicio = relogio.monotonico();
  std::size_t total = 0;
  so::PedidoHttps p = pedido_da_rede("GET", "https://" + std::string(host) + "/__down?bytes=250000000", LIMITE_DO_PEDIDO,
                                     BYTES_DO_DOWNLOAD);
  p.espera_por_pedaco = ESPERA_POR_PEDACO;
  p.ao_receber = [&](std::string_view pedaco) {
    total += pedaco.size();
    // Time is checked only when a piece arrives. The piece that crosses 8 s is still counted,
    // which is fair because the real elapsed time is the divisor.
    return relogio.monotonico() - inicio < JANELA_DA_CARGA;
  };
  // Every byte that came counts, whatever ended the transfer: the status is not looked at.
  (void)cliente.pedir(p);
  return vazao_mbps(total, relogio.monotonico() - inicio);
}

std::optional<double> medir_envio(so::ClienteHttps& cliente, std::string_view host) {
  auto& relogio = so::relogio();
  const auto inicio = relogio.monotonico();
  const std::string zeros(BYTES_DO_ENVIO, '\0');
  std::size_t total = 0;
  for (;;) {
    const auto passado = relogio.monotonico() - inicio;
    if (passado >= JANELA_DA_CARGA) break;
    // A request gets what is left of the window plus one second: 9 s at the start, 1.5 s when 7.5
    // s have passed.
    so::PedidoHttps p = pedido_da_rede("POST", "https://" + std::string(host) + "/__up",
                                       std::min(LIMITE_DO_PEDIDO, JANELA_DA_CARGA - passado + 1s), 64 << 10);
    p.corpo = zeros;
    p.cabecalhos.emplace_back("Content-Type", "application/octet-stream");
    // The acknowledgement's body is not wanted.
    p.ao_receber = [](std::string_view) { return false; };
    const auto r = cliente.pedir(p);
    // A failed block adds no bytes, but its time still counts: two acknowledged blocks and a
    // failure ending at 5 s give 12.8 Mb/s.
    if (!r || r->status < 200 || r->status > 299) break;
    total += BYTES_DO_ENVIO;
  }
  return vazao_mbps(total, relogio.monotonico() - inicio);
}

Resultado<ResultadoDaFila> medir_fila_pela_internet() {
  std::shared_ptr<so::ClienteHttps> cliente = so::plataforma_atual() ? so::plataforma().https : nullptr;
  if (!cliente) return std::unexpected(std::string("não consegui preparar a conexão"));
  const std::string host(host_do_teste_de_velocidade());
  // Capturing by reference works because medir_fila returns only after both loads have ended;
  // cliente shares ownership for the whole run.
  return medir_fila([&] { return medir_download(*cliente, host); }, [&] { return medir_envio(*cliente, host); });
}

}  // namespace quelmo::rede
