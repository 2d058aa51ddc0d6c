/*
 * Checks what the pages ask of the shell: the opening time, the program's clock and the logging of
 * screen errors. The tests call AberturaDaPagina and the functions directly, or send commands with
 * JSON arguments through chamar, and read the effects back from the log file. Two clocks are kept
 * apart: the real one, replaced by a fake that the tests advance, measures the opening, while the
 * machine's monotonic one answers relogio_do_programa.
 */
#include "app/pagina.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "ambiente_do_app.hpp"
#include "app/despacho.hpp"
#include "app/inicio.hpp"
#include "app/registro_de_comandos.hpp"
#include "comandos/comandos.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"
#include "so/log.hpp"
#include "so/plataforma.hpp"

namespace quelmo::app {
namespace {

using so::simulado::MaquinaDeTeste;

using Resposta = quelmo::teste::RespostaDoApp;

using quelmo::teste::chamar;

class Pagina : public quelmo::teste::ComPc {
 protected:
  // real_ is already built when this body runs, because members are initialised before it.
  Pagina() { pc_.plataforma->relogio_real = real_; }

  std::shared_ptr<quelmo::teste::RelogioRealFalso> real_ = std::make_shared<quelmo::teste::RelogioRealFalso>();

  std::vector<std::string> linhas_do_log() {
    std::vector<std::string> r;
    auto c = base::caminho_do_log();
    // A missing path becomes the same kind of error as an unreadable file, so one check covers
    // both and the list comes back empty.
    auto t = c ? so::arquivos().ler(*c) : so::ResultadoDoSo<std::string>(std::unexpected(0u));
    if (!t) return r;
    std::size_t inicio = 0;
    // Only text ended by a newline counts as a line: "a\nb" would give just "a".
    for (auto fim = t->find('\n'); fim != std::string::npos; inicio = fim + 1, fim = t->find('\n', inicio)) {
      const std::string linha = t->substr(inicio, fim - inicio);
      // "[stamp] [LEVEL] text": keep the level and the text.
      const auto p = linha.find("] [");
      // p is at the first bracket of "] [", so two characters on starts the level: "[stamp] [WARN]
      // x" gives "[WARN] x".
      r.push_back(p == std::string::npos ? linha : linha.substr(p + 2));
    }
    return r;
  }
};

// Halves round up (0.5 gives 1, 2.49 gives 2), negatives and NaN give 0, and values too large give
// the maximum. Limits must be checked before converting, since C++ leaves an out-of-range
// conversion from double to integer undefined. The last case is 2^64 - 2048, the largest double
// that still fits, and must come through exactly.
TEST(MilissegundosDaPagina, ArredondaESatura) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
  struct Caso {
    double ms;
    std::uint64_t esperado;
  } casos[] = {{1234.5, 1235}, {0.4, 0}, {0.5, 1}, {2.49, 2}, {-3, 0}, {-0.5, 0}, {nan, 0},
               {1e30, max},    {inf, max}, {-inf, 0}, {18446744073709549568.0, 18446744073709549568ull}};
  for (const auto& c : casos) EXPECT_EQ(milissegundos_saturados(c.ms), c.esperado) << c.ms;
}

TEST_F(Pagina, AberturaFixaUmaVezELogaCadaChamada) {
  AberturaDaPagina a;
  // Without a start instant nothing is returned, logged or fixed, so a later call can still set
  // the time.
  EXPECT_EQ(a.abertura_pronta(std::nullopt, 5.0), std::nullopt);
  EXPECT_TRUE(linhas_do_log().empty());
  EXPECT_EQ(a.tempo_de_abertura(), std::nullopt);

  const auto inicio = so::relogio_real().agora();
  real_->avancar(std::chrono::milliseconds(1500));
  const auto primeira = a.abertura_pronta(inicio, 1234.5);
  ASSERT_TRUE(primeira);
  // The time comes from the clock, 1500 ms after the start; the page's own 1234.5 goes only to the
  // log.
  EXPECT_EQ(*primeira, 1500u);
  real_->avancar(std::chrono::seconds(3));
  // The clock now stands at 4500 ms, but the first value is kept. Each call still logs, with its
  // own page time rounded, or with no parenthesis when there is none.
  EXPECT_EQ(a.abertura_pronta(inicio, 0.4), primeira);
  EXPECT_EQ(a.abertura_pronta(inicio, std::nullopt), primeira);
  EXPECT_EQ(a.tempo_de_abertura(), primeira);

  const std::string ms = std::to_string(*primeira);
  EXPECT_EQ(linhas_do_log(), (std::vector<std::string>{
                                 "[INFO] abertura: " + ms + " ms (página: 1235 ms da navegação ao primeiro desenho)",
                                 "[INFO] abertura: " + ms + " ms (página: 0 ms da navegação ao primeiro desenho)",
                                 "[INFO] abertura: " + ms + " ms",
                             }));
}

TEST_F(Pagina, RelogioAntesDoInicioDaZero) {
  AberturaDaPagina a;
  // A clock set back would give a negative span; it becomes 0 instead of wrapping to a huge
  // unsigned number.
  EXPECT_EQ(a.abertura_pronta(so::relogio_real().agora() + std::chrono::hours(1), std::nullopt), 0u);
}

// The pages count a run's progress by this clock: the machine's, whatever the host's did meanwhile.
TEST_F(Pagina, RelogioDoProgramaEODaMaquina) {
  const auto ler = [] {
    const Resposta r = chamar("relogio_do_programa", "{}");
    EXPECT_TRUE(r.ok) << r.texto;
    return std::stoll(r.texto);
  };
  const long long antes = ler();
  EXPECT_EQ(antes, std::chrono::duration_cast<std::chrono::milliseconds>(so::relogio().monotonico()).count());
  // The sleep moves the machine's clock by 2500 ms. The minute added to the real clock must not
  // show in the difference.
  so::relogio().dormir(std::chrono::milliseconds(2500));
  real_->avancar(std::chrono::minutes(1));
  EXPECT_EQ(ler() - antes, 2500);
}

TEST_F(Pagina, ChamadasSimultaneasRecebemOMesmoValor) {
  AberturaDaPagina a;
  const auto inicio = so::relogio_real().agora();
  // Sized before the threads start, and each thread writes its own slot, so the results need no
  // lock and are read after every join.
  std::vector<std::optional<std::uint64_t>> vistos(8);
  std::vector<std::thread> ts;
  for (std::size_t i = 0; i < vistos.size(); ++i)
    ts.emplace_back([&, i] { vistos[i] = a.abertura_pronta(inicio, std::nullopt); });
  for (auto& t : ts) t.join();
  for (const auto& v : vistos) EXPECT_EQ(v, vistos.front());
}

TEST_F(Pagina, ErroDaTela) {
  // Two bytes in UTF-8. The limit is 2000 characters, not bytes: 2000 of these (4000 bytes) are
  // kept whole, and an "x" after them is dropped.
  const std::string e_agudo = "\xC3\xA9";
  std::string dois_mil_largos;
  for (int i = 0; i < 2000; ++i) dois_mil_largos += e_agudo;
  struct Caso {
    std::string texto;
    std::string no_log;
  } casos[] = {
      {std::string(2500, 'a'), std::string(2000, 'a')},
      {dois_mil_largos, dois_mil_largos},
      {dois_mil_largos + "x", dois_mil_largos},
      {"", ""},
      {"falhou\n[2026-01-01 00:00:00.000] [ERROR] falso\x1b[31m", "falhou\\n[2026-01-01 00:00:00.000] [ERROR] falso\\u{1b}[31m"},
  };
  std::vector<std::string> esperadas;
  // Each text must give exactly one log line. The last one holds a newline and an escape
  // character, which are written out as visible text, so what looks like a second entry stays
  // inside the first.
  for (const auto& c : casos) {
    anotar_erro_da_tela(c.texto);
    esperadas.push_back("[WARN] tela: " + c.no_log);
  }
  EXPECT_EQ(linhas_do_log(), esperadas);
}

TEST_F(Pagina, ComandosLeemSeusArgumentos) {
  // Comes before the start instant is registered, so there is no time to give yet.
  EXPECT_EQ(chamar("abertura_pronta", "{}").texto, "null");
  registrar_instante_de_abertura();
  // An explicit null is accepted as no page time, unlike the quoted "12" below, which is refused
  // for its type.
  const auto primeira = chamar("abertura_pronta", R"({"paginaMs": null})");
  ASSERT_TRUE(primeira.ok);
  EXPECT_NE(primeira.texto, "null");
  EXPECT_EQ(chamar("abertura_pronta", R"({"paginaMs": 12})").texto, primeira.texto);

  const auto ruim = chamar("abertura_pronta", R"({"paginaMs": "12"})");
  EXPECT_FALSE(ruim.ok);
  EXPECT_TRUE(ruim.texto.starts_with("invalid args `paginaMs` for command `abertura_pronta`: ")) << ruim.texto;

  EXPECT_EQ(chamar("anotar_erro_da_tela", "{}").texto,
            "invalid args `texto` for command `anotar_erro_da_tela`: command anotar_erro_da_tela missing required key "
            "texto");
  const auto ok = chamar("anotar_erro_da_tela", R"({"texto": "x"})");
  EXPECT_TRUE(ok.ok);
  EXPECT_EQ(ok.texto, "null");
}

}  // namespace
}  // namespace quelmo::app
