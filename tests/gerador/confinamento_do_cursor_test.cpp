// The cursor clip and the system cursor given back exactly as they were found.
#include <gtest/gtest.h>

#include "gerador/confinamento.hpp"
#include "so/plataforma.hpp"
#include "simulado/telas/estado_janelas.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"

namespace quelmo::gerador {
namespace {

namespace sim = so::simulado;

// Runs the cursor clip, the hidden system cursor and the game window queries against a simulated
// machine. The fixture builds that machine and puts its platform in force, so the code under test
// and the checks both reach the same simulated desktop through `so::janelas()`. Each test sets up
// a state, calls the generator's function and reads the result back from the desktop or from a
// copy of the machine's state.
class Confinamento : public ::testing::Test {
 protected:
  void SetUp() override {
    pc_ = sim::MaquinaDeTeste().criar();
    guarda_.emplace(pc_.plataforma);
    desktop_ = *so::janelas()->clip_do_cursor();
  }
  so::Retangulo clip() { return *so::janelas()->clip_do_cursor(); }
  sim::MaquinaPronta pc_;
  // Optional because the guard needs a platform that exists only once `SetUp` has run. Declared
  // after `pc_`, so it is destroyed first, while the machine is still alive.
  std::optional<so::GuardaDePlataforma> guarda_;
  so::Retangulo desktop_;
};

TEST_F(Confinamento, DuasVezesGuardaAPrimeiraESoltarDevolve) {
  const so::Retangulo dos_outros{0, 0, 800, 600};  // another program's clip, in force before
  ASSERT_TRUE(so::janelas()->prender_cursor(dos_outros));
  ClipDoCursor c;
  confinar_cursor(c, {100, 100, 640, 360});
  // The area is given as position and size, the clip as edges: 100 + 640 = 740 and 100 + 360 =
  // 460.
  EXPECT_EQ(clip(), (so::Retangulo{100, 100, 740, 460}));
  // Confining again without a release must not save the generator's own clip, or the release below
  // would give back {100, 100, 740, 460} instead of the other program's.
  confinar_cursor(c, {200, 200, 640, 360});
  EXPECT_EQ(clip(), (so::Retangulo{200, 200, 840, 560}));
  soltar_cursor(c);
  EXPECT_EQ(clip(), dos_outros);
  // A second release, or one without a confinement, changes nothing.
  ASSERT_TRUE(so::janelas()->prender_cursor({1, 2, 3, 4}));
  soltar_cursor(c);
  ClipDoCursor nunca;
  soltar_cursor(nunca);
  EXPECT_EQ(clip(), (so::Retangulo{1, 2, 3, 4}));
}

TEST_F(Confinamento, CursorDoSistemaSoNoEstadoIniciado) {
  struct Caso {
    CursorDoSistema::Estado estado;
    bool escondido;
    bool lupa_depois;
    bool escondido_depois;
  };
  for (const Caso& c : {Caso{CursorDoSistema::Iniciado, true, false, false},
                        Caso{CursorDoSistema::Iniciado, false, false, false},
                        Caso{CursorDoSistema::Falhou, true, true, true},
                        Caso{CursorDoSistema::SemLupa, true, true, true}}) {
    so::Janelas& j = *so::janelas();
    ASSERT_TRUE(j.iniciar_lupa());
    ASSERT_TRUE(j.mostrar_cursor_do_sistema(!c.escondido));
    CursorDoSistema cursor{c.estado, c.escondido};
    devolver_cursor_do_sistema(cursor);
    // The copy is taken before the clean-up at the end of the loop, so it shows only what the
    // function under test did.
    const auto e = pc_.maquina->copia();
    EXPECT_EQ(e.janelas.lupa, c.lupa_depois) << int(c.estado);
    EXPECT_EQ(e.janelas.cursor_escondido, c.escondido_depois) << int(c.estado);
    EXPECT_EQ(cursor.escondido, c.escondido_depois) << int(c.estado);
    // The Falhou and SemLupa cases leave the magnifier running, so it is closed here before the
    // next case starts it again.
    j.encerrar_lupa();
  }
}

TEST_F(Confinamento, PrimeiroPlanoEAreaDoCliente) {
  std::uint32_t pid = 0;
  std::uint64_t janela = 0;
  const std::int64_t t = so::relogio().utc_ns();
  ASSERT_TRUE(pc_.maquina->mudar([&](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
    pid = sim::abrir_programa_com_janela(e, "jogo.exe", "C:\\Jogo.exe", t, 0, {100, 50, 900, 650}, true);
    janela = e.janelas.primeiro_plano;
    return {};
  }));
  EXPECT_TRUE(jogo_em_primeiro_plano(pid));
  EXPECT_FALSE(jogo_em_primeiro_plano(pid + 1));
  // Edges become position and size: 900 - 100 = 800 and 650 - 50 = 600.
  EXPECT_EQ(area_cliente_na_tela(janela), (AreaDoGerador{100, 50, 800, 600}));
  EXPECT_FALSE(area_cliente_na_tela(janela + 12345));
}

}  // namespace
}  // namespace quelmo::gerador
