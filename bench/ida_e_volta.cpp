// Round trip of one trivial command (modo_seguro {}) through the program's real dispatcher, over the
// http host on one keep-alive connection and over the terminal host on a pair of pipes. Each
// iteration is one call; p50_us and p99_us are the per-call percentiles after a warm-up.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <ext/stdio_filebuf.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <istream>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/construcao_do_estado.hpp"
#include "app/despacho.hpp"
#include "casca/casca.hpp"
#include "casca/hospedeiros.hpp"
#include "estado/estado.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"
#include "so/plataforma.hpp"

namespace {

namespace casca = quelmo::casca;
namespace sim = quelmo::so::simulado;
using Relogio = std::chrono::steady_clock;

constexpr int AQUECIMENTO = 500;
constexpr int CHAMADAS = 5000;

// The percentiles, in microseconds, as counters of the run.
void anotar_percentis(benchmark::State& state, std::vector<double> amostras) {
  if (amostras.empty()) return;
  std::sort(amostras.begin(), amostras.end());
  auto p = [&](double q) { return amostras[static_cast<std::size_t>(q * static_cast<double>(amostras.size() - 1))]; };
  state.counters["p50_us"] = p(0.50);
  state.counters["p99_us"] = p(0.99);
  state.counters["max_us"] = amostras.back();
}

double micros(Relogio::time_point a, Relogio::time_point b) {
  return std::chrono::duration<double, std::micro>(b - a).count();
}

// The simulated PC, the program's state and its dispatcher, as the process start-up builds them.
struct Programa {
  sim::MaquinaPronta pc = sim::MaquinaDeTeste().criar();
  quelmo::so::GuardaDePlataforma guarda{pc.plataforma};
  std::unique_ptr<quelmo::app::AppState> estado = quelmo::app::construir_app_state();

  casca::Manipuladores manipuladores(std::function<void(casca::Aplicacao&)> configurar = {}) {
    casca::Manipuladores m;
    m.despachar = quelmo::app::criar_despachante(*estado);
    m.configurar = std::move(configurar);
    return m;
  }
};

void ModoSeguroPeloHttp(benchmark::State& state) {
  Programa programa;
  std::promise<std::pair<std::uint16_t, std::string>> aberto;
  std::promise<casca::Aplicacao*> configurado;
  std::ostringstream saida;
  casca::OpcoesDoHttp o;
  o.saida = &saida;
  o.ao_abrir = [&](std::uint16_t porta, const std::string& segredo) { aberto.set_value({porta, segredo}); };
  auto host = casca::criar_casca_http(std::move(o));
  std::thread loop([&] { host->rodar(programa.manipuladores([&](casca::Aplicacao& a) { configurado.set_value(&a); })); });
  const auto [porta, segredo] = aberto.get_future().get();
  casca::Aplicacao* app = configurado.get_future().get();

  httplib::Client cliente("127.0.0.1", porta);
  cliente.set_keep_alive(true);
  // A browser's fetch runs with Nagle off; the client side is set the same so only the host is measured.
  cliente.set_tcp_nodelay(true);
  std::atomic<int> conexoes{0};
  cliente.set_socket_options([&](socket_t) { conexoes.fetch_add(1); });
  const httplib::Headers cabecalhos{{"Origin", "http://127.0.0.1:" + std::to_string(porta)},
                                    {"Authorization", "Bearer " + segredo}};
  auto chamar = [&] {
    auto r = cliente.Post("/__quelmo/invocar/modo_seguro", cabecalhos, "{}", "application/json");
    return r && r->status == 200 && r->body.starts_with("{\"ok\":");
  };

  bool falhou = false;
  for (int i = 0; i < AQUECIMENTO && !falhou; ++i) falhou = !chamar();
  const int conexoes_antes = conexoes.load();
  std::vector<double> amostras;
  amostras.reserve(CHAMADAS);
  for (auto _ : state) {
    if (falhou) {
      state.SkipWithError("a chamada pelo http falhou");
      break;
    }
    const auto a = Relogio::now();
    falhou = !chamar();
    amostras.push_back(micros(a, Relogio::now()));
  }
  anotar_percentis(state, std::move(amostras));
  state.counters["conexoes_novas"] = conexoes.load() - conexoes_antes;

  cliente.stop();
  (void)app->pedir_saida(std::nullopt);
  loop.join();
}
BENCHMARK(ModoSeguroPeloHttp)->Iterations(CHAMADAS)->Unit(benchmark::kMicrosecond)->UseRealTime();

// One direction of a POSIX pipe.
struct Cano {
  int ler = -1, escrever = -1;
  Cano() {
    int fd[2];
    if (::pipe(fd) == 0) {
      ler = fd[0];
      escrever = fd[1];
    }
  }
};

void ModoSeguroPeloTerminal(benchmark::State& state) {
  Programa programa;
  Cano entrada, saida;
  __gnu_cxx::stdio_filebuf<char> buf_entrada(entrada.ler, std::ios::in);
  __gnu_cxx::stdio_filebuf<char> buf_saida(saida.escrever, std::ios::out);
  std::istream in(&buf_entrada);
  std::ostream out(&buf_saida);
  auto host = casca::criar_casca_terminal(in, out);
  std::thread loop([&] { host->rodar(programa.manipuladores()); });

  // Reads the host's output until the answer line; log and event lines are passed over.
  std::string pendente;
  auto resposta = [&]() -> bool {
    char bloco[4096];
    for (;;) {
      for (auto fim = pendente.find('\n'); fim != std::string::npos; fim = pendente.find('\n')) {
        const bool e_ela = pendente.starts_with("ok modo_seguro ");
        const bool erro = pendente.starts_with("erro modo_seguro ");
        pendente.erase(0, fim + 1);
        if (e_ela || erro) return e_ela;
      }
      const auto n = ::read(saida.ler, bloco, sizeof bloco);
      if (n <= 0) return false;
      pendente.append(bloco, static_cast<std::size_t>(n));
    }
  };
  constexpr std::string_view LINHA = "modo_seguro {}\n";
  auto chamar = [&] {
    return ::write(entrada.escrever, LINHA.data(), LINHA.size()) == static_cast<ssize_t>(LINHA.size()) && resposta();
  };

  bool falhou = false;
  for (int i = 0; i < AQUECIMENTO && !falhou; ++i) falhou = !chamar();
  std::vector<double> amostras;
  amostras.reserve(CHAMADAS);
  for (auto _ : state) {
    if (falhou) {
      state.SkipWithError("a chamada pelo terminal falhou");
      break;
    }
    const auto a = Relogio::now();
    falhou = !chamar();
    amostras.push_back(micros(a, Relogio::now()));
  }
  anotar_percentis(state, std::move(amostras));

  // End of input is the host's exit request; its last lines are drained so it never blocks writing.
  ::close(entrada.escrever);
  std::thread dreno([&] {
    char bloco[4096];
    while (::read(saida.ler, bloco, sizeof bloco) > 0) {
    }
  });
  loop.join();
  out.flush();
  buf_saida.close();
  dreno.join();
  ::close(saida.ler);
}
BENCHMARK(ModoSeguroPeloTerminal)->Iterations(CHAMADAS)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
