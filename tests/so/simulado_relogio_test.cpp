// The simulated PC's clock that waits for the program: its time stands still while a thread of the
// test can run, and moves to the nearest deadline, exactly, once every thread waits.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <thread>
#include <vector>

#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"
#include "simulado/maquina/processo_parado.hpp"
#include "simulado/maquina/relogio_da_maquina.hpp"

namespace quelmo::testes {
namespace {

namespace sim = so::simulado;
using namespace std::chrono_literals;

// Work that only the processor does: no call that could block.
std::uint64_t trabalhar(std::uint64_t voltas) {
  volatile std::uint64_t x = 0x9e3779b97f4a7c15ull;
  for (std::uint64_t i = 0; i < voltas; ++i) x = x * 6364136223846793005ull + 1442695040888963407ull;
  return x;
}

TEST(RelogioQueEsperaPeloPrograma, CadaDorminhocoAcordaNoInstanteExatoDoSeuPrazo) {
  auto pc = sim::MaquinaDeTeste().criar();
  auto& relogio = *pc.plataforma->relogio;
  const auto inicio = relogio.monotonico();
  const auto utc = relogio.utc_ns();
  const std::vector<so::Duracao> pedidos = {3s, 1s, 2500ms, 1s, 60s};
  std::vector<so::Duracao> acordou(pedidos.size());
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < pedidos.size(); ++i)
    threads.emplace_back([&, i] {
      relogio.dormir(pedidos[i]);
      acordou[i] = relogio.monotonico() - inicio;
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(acordou, pedidos);
  EXPECT_EQ(relogio.monotonico() - inicio, 60s);
  EXPECT_EQ(relogio.utc_ns() - utc, std::int64_t{60'000'000'000});
}

TEST(RelogioQueEsperaPeloPrograma, OTempoNaoPassaEnquantoUmaThreadTrabalha) {
  auto pc = sim::MaquinaDeTeste().criar();
  auto& relogio = *pc.plataforma->relogio;
  const auto inicio = relogio.monotonico();
  std::atomic<bool> acordou{false};
  std::thread dorminhoco([&] {
    relogio.dormir(1ms);
    acordou = true;
  });
  // However long this takes on a loaded host, the sleeper's millisecond never comes while it runs.
  const auto x = trabalhar(30'000'000);
  EXPECT_FALSE(acordou.load()) << x;
  EXPECT_EQ(relogio.monotonico(), inicio);
  dorminhoco.join();
  EXPECT_EQ(relogio.monotonico() - inicio, 1ms);
}

std::size_t descritores_abertos() {
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                                std::filesystem::directory_iterator{}));
}

// Past the threads whose /proc files the clock keeps open, the rest are opened at each look: a look
// that stops at such a thread, busy, must not leave its files open, or the process runs out of them.
TEST(RelogioQueEsperaPeloPrograma, MuitasThreadsETrabalhoNaUltimaNaoDeixamArquivosAbertos) {
  auto pc = sim::MaquinaDeTeste().criar();
  auto& relogio = *pc.plataforma->relogio;
  std::mutex m;
  std::condition_variable cv;
  bool soltar = false;
  std::vector<std::thread> paradas;
  for (int i = 0; i < 140; ++i)
    paradas.emplace_back([&] {
      std::unique_lock t(m);
      cv.wait(t, [&] { return soltar; });
    });
  // A first jump: every thread looked at once, the kept files opened.
  relogio.dormir(1ms);
  const auto antes = descritores_abertos();
  const auto inicio = relogio.monotonico();
  std::thread ultima([] { trabalhar(50'000'000); });
  relogio.dormir(1ms);
  ultima.join();
  EXPECT_EQ(relogio.monotonico() - inicio, 1ms);
  EXPECT_EQ(descritores_abertos(), antes);
  {
    std::lock_guard g(m);
    soltar = true;
  }
  cv.notify_all();
  for (auto& t : paradas) t.join();
}

TEST(RelogioQueEsperaPeloPrograma, EsperaNumaVariavelDoChamadorTerminaNoAvisoOuNoPrazoExato) {
  auto pc = sim::MaquinaDeTeste().criar();
  auto& relogio = *pc.plataforma->relogio;
  std::mutex m;
  std::condition_variable cv;
  bool pronto = false;
  const auto inicio = relogio.monotonico();
  {
    std::unique_lock t(m);
    EXPECT_FALSE(relogio.esperar(cv, t, 90s, [&] { return pronto; }));
    EXPECT_EQ(relogio.monotonico() - inicio, 90s);
  }
  std::thread avisa([&] {
    relogio.dormir(20ms);
    trabalhar(5'000'000);
    {
      std::lock_guard g(m);
      pronto = true;
    }
    cv.notify_all();
  });
  {
    std::unique_lock t(m);
    EXPECT_TRUE(relogio.esperar(cv, t, 1h, [&] { return pronto; }));
    EXPECT_EQ(relogio.monotonico() - inicio, 90s + 20ms);
  }
  avisa.join();
}

TEST(RelogioQueEsperaPeloPrograma, AvancarDeForaAcordaQuemJaChegouAoPrazo) {
  auto pc = sim::MaquinaDeTeste().criar();
  auto& relogio = dynamic_cast<sim::RelogioDaMaquina&>(pc.maquina->relogio());
  ASSERT_TRUE(relogio.virtual_());
  const auto inicio = relogio.monotonico();
  so::Duracao acordou{};
  std::thread t([&] {
    relogio.dormir(10min);
    acordou = relogio.monotonico() - inicio;
  });
  // This millisecond passes only once the other thread waits too: its ten minutes are then asked.
  relogio.dormir(1ms);
  relogio.avancar_ate(inicio + 1h);
  t.join();
  EXPECT_EQ(acordou, 1h);
}

TEST(RelogioQueEsperaPeloPrograma, DeParedeQuandoOTestePede) {
  auto pc = sim::MaquinaDeTeste().relogio_de_parede().criar();
  auto& relogio = dynamic_cast<sim::RelogioDaMaquina&>(pc.maquina->relogio());
  EXPECT_FALSE(relogio.virtual_());
}

// Another process over the same folder (a child the test started) gets the clock the test chose.
TEST(RelogioQueEsperaPeloPrograma, QuemReabreAPastaFicaNoMesmoRelogio) {
  for (const bool de_parede : {false, true}) {
    SCOPED_TRACE(de_parede ? "de parede" : "virtual");
    sim::MaquinaDeTeste teste;
    if (de_parede) teste.relogio_de_parede();
    auto pc = teste.criar();
    auto outra = sim::abrir_maquina(pc.pasta);
    ASSERT_TRUE(outra) << outra.error();
    EXPECT_EQ(dynamic_cast<sim::RelogioDaMaquina&>((*outra)->relogio()).virtual_(), !de_parede);
  }
}

pid_t tid_proprio() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

// The thread's state letter as the kernel shows it.
char estado_da_thread(pid_t tid) {
  std::ifstream f("/proc/self/task/" + std::to_string(tid) + "/stat");
  const std::string linha((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  const auto fecha = linha.rfind(')');
  return fecha == std::string::npos || fecha + 2 >= linha.size() ? '?' : linha[fecha + 2];
}

// The judge of the clock that waits: one thread of the test asleep, the test's own thread counted as a
// clock's. Asleep waiting for another thread or for input, the program waits for time; asleep in a
// write whose reader outside has not taken it, it is still at work (a slow reader of its output must
// not carry its time on).
TEST(ProcessoParado, UmaThreadAdormecidaSoNaoContaComoParadaNumaEscritaAindaNaoLida) {
  struct Caso {
    const char* nome;
    bool parado;
    std::function<void(int ler, int escrever)> dormir;  // on the thread, until `soltar` runs
    std::function<void(int ler, int escrever)> soltar;
  };
  std::mutex m;
  std::condition_variable cv;
  bool aviso = false;
  int capacidade = 0;
  const std::vector<Caso> casos = {
      {"espera um aviso", true,
       [&](int, int) {
         std::unique_lock t(m);
         cv.wait(t, [&] { return aviso; });
       },
       [&](int, int) {
         {
           std::lock_guard g(m);
           aviso = true;
         }
         cv.notify_all();
       }},
      {"lê um cano vazio", true,
       [](int ler, int) {
         char c;
         (void)!::read(ler, &c, 1);
       },
       [](int, int escrever) { (void)!::write(escrever, "x", 1); }},
      {"escreve num cano cheio", false,
       [&](int, int escrever) {
         const std::string bytes(static_cast<std::size_t>(capacidade) + 1, 'x');
         (void)!::write(escrever, bytes.data(), bytes.size());
       },
       [&](int ler, int) {
         std::string buf(static_cast<std::size_t>(capacidade) + 1, '\0');
         for (std::size_t lidos = 0; lidos < buf.size();) {
           const auto n = ::read(ler, buf.data(), buf.size() - lidos);
           if (n <= 0) break;
           lidos += static_cast<std::size_t>(n);
         }
       }},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    int cano[2];
    ASSERT_EQ(::pipe2(cano, O_CLOEXEC), 0);
    capacidade = ::fcntl(cano[1], F_SETPIPE_SZ, 4096);
    ASSERT_GT(capacidade, 0);
    std::atomic<pid_t> tid{0};
    std::thread t([&] {
      tid = tid_proprio();
      c.dormir(cano[0], cano[1]);
    });
    while (tid.load() == 0) std::this_thread::yield();
    // Asleep in its call: the one it makes right after telling its tid.
    while (estado_da_thread(tid.load()) != 'S') std::this_thread::yield();
    sim::contar_como_relogio(tid_proprio(), true);
    const bool parado = sim::processo_parado();
    sim::contar_como_relogio(tid_proprio(), false);
    EXPECT_EQ(parado, c.parado);
    c.soltar(cano[0], cano[1]);
    t.join();
    ::close(cano[0]);
    ::close(cano[1]);
  }
}

}  // namespace
}  // namespace quelmo::testes
