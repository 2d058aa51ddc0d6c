// The pictures handed to the windows over a game: a window the program draws has its picture before it
// is first shown, and a new one beside every script the page gets.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "comum/esperar_no_relogio.hpp"
#include "hardware/jogo_aberto.hpp"
#include "overlay/cartao_de_fps.hpp"
#include "overlay/config_do_overlay.hpp"
#include "overlay/desenho_da_mira.hpp"
#include "overlay/desenho_do_cartao.hpp"
#include "overlay/mira.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"
#include "simulado/telas/estado_janelas.hpp"
#include "so/plataforma.hpp"

namespace quelmo::overlay {
namespace {

namespace sim = so::simulado;

// What the windows were asked, in order: the requests by name, the scripts and the pictures.
struct Pedidos {
  // The windows write from the overlay's side while the test polls, so the lists are changed and
  // copied under this lock.
  std::mutex trava;
  // Sizes, positions and scripts carry their values in the text, as in "tamanho 330x156", and the
  // tests search by prefix.
  std::vector<std::string> feitos;
  // One picture for each "desenhar" in the list above, in the same order, so the count of those
  // before a place in that list is an index here.
  std::vector<base::Desenho> desenhos;
  double escala = 1.0;  // of the monitor the windows are on

  void anotar(std::string p) {
    std::lock_guard g(trava);
    feitos.push_back(std::move(p));
  }
  // A copy lets the test search at leisure without holding up the windows.
  std::vector<std::string> copia() {
    std::lock_guard g(trava);
    return feitos;
  }
  std::vector<base::Desenho> copia_dos_desenhos() {
    std::lock_guard g(trava);
    return desenhos;
  }
};

// The two classes need each other: a window takes itself out of the casca, and the casca makes the
// windows.
class CascaFalsa;

// A window that writes down what it is asked and reports success.
class JanelaFalsa final : public JanelaPorCima {
 public:
  JanelaFalsa(CascaFalsa& casca, std::string rotulo, std::shared_ptr<Pedidos> p)
      : casca_(casca), rotulo_(std::move(rotulo)), p_(std::move(p)) {}
  const void* identidade() const override { return this; }
  Resultado<void> ignorar_mouse() override { return anotar("ignorar-mouse"); }
  Resultado<void> tamanho_px(std::int32_t l, std::int32_t a) override {
    return anotar("tamanho " + std::to_string(l) + "x" + std::to_string(a));
  }
  Resultado<void> posicao_px(std::int32_t x, std::int32_t y) override {
    return anotar("posicao " + std::to_string(x) + "," + std::to_string(y));
  }
  Resultado<void> mostrar() override { return anotar("mostrar"); }
  Resultado<void> esconder() override { return anotar("esconder"); }
  // Defined below CascaFalsa, whose full definition it needs.
  Resultado<void> fechar() override;
  // Left out of the list, so it cannot come between requests whose order the tests check side by
  // side.
  Resultado<void> por_cima_sem_ativar() override { return {}; }
  Resultado<void> avaliar_script(std::string_view s) override { return anotar("script " + std::string(s)); }
  Resultado<void> desenhar(const base::Desenho& d) override {
    // The name and the picture go in under one lock, so no copy of the list can show one without
    // the other being stored. It cannot call anotar while holding it, as that takes the same lock,
    // which is not recursive.
    std::lock_guard g(p_->trava);
    p_->feitos.push_back("desenhar");
    p_->desenhos.push_back(d);
    return {};
  }
  // Read afresh at each call, so a test can change the scale under windows that are already open.
  double escala() override {
    std::lock_guard g(p_->trava);
    return p_->escala;
  }

 private:
  Resultado<void> anotar(std::string s) {
    p_->anotar(std::move(s));
    return {};
  }
  // A plain reference, as the casca holds the windows by shared_ptr and a shared_ptr back would
  // keep both alive. The casca must outlive its windows.
  CascaFalsa& casca_;
  std::string rotulo_;
  std::shared_ptr<Pedidos> p_;
};

class CascaFalsa final : public CascaDasJanelas {
 public:
  std::shared_ptr<JanelaPorCima> janela(std::string_view rotulo) override {
    std::lock_guard g(trava_);
    // The map's std::less<> lets it be searched with a string_view without building a string.
    auto it = janelas_.find(rotulo);
    return it == janelas_.end() ? nullptr : it->second;
  }
  Resultado<std::shared_ptr<JanelaPorCima>> criar(const DescricaoDaJanelaWeb& d) override {
    std::lock_guard g(trava_);
    auto j = std::make_shared<JanelaFalsa>(*this, d.rotulo, pedidos);
    // A window made under a label already in use takes the place of the earlier one.
    janelas_[d.rotulo] = j;
    // This takes the list's lock while the casca's is held. Nothing here takes them the other way
    // round, and that must stay so to avoid a deadlock.
    pedidos->anotar("criar");
    return std::shared_ptr<JanelaPorCima>(j);
  }
  void tirar(const std::string& rotulo) {
    std::lock_guard g(trava_);
    janelas_.erase(rotulo);
  }

  // One list for the windows of this casca, so the requests of the card and the crosshair are
  // mixed in it in the order they came.
  std::shared_ptr<Pedidos> pedidos = std::make_shared<Pedidos>();

 private:
  std::mutex trava_;
  std::map<std::string, std::shared_ptr<JanelaPorCima>, std::less<>> janelas_;
};

Resultado<void> JanelaFalsa::fechar() {
  // This drops the casca's hold on the window, and the next line still uses the window, so the
  // caller must hold a shared_ptr of its own. The casca's lock is free again before the request is
  // written down.
  casca_.tirar(rotulo_);
  return anotar("fechar");
}

class DesenhosNasJanelas : public ::testing::Test {
 protected:
  DesenhosNasJanelas() : pc_(sim::MaquinaDeTeste().elevado(true).criar()), guarda_(pc_.plataforma) {
    const auto t = so::relogio().utc_ns();
    EXPECT_TRUE(pc_.maquina->mudar([&](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
      // The game's window fills 1920 x 1080 from 0,0, the rectangle from which the expected
      // positions are worked out.
      pid_ = sim::abrir_programa_com_janela(e, "cs2.exe", "D:\\Jogos\\cs2.exe", t, 60, {0, 0, 1920, 1080}, true);
      return {};
    }));
    hardware::JogoAberto j;
    // The same process as the simulated window, so the game on record and the game on screen
    // agree.
    j.pid = pid_;
    j.executavel = "cs2.exe";
    j.nome = "Counter-Strike 2";
    hardware::guardar_jogo_aberto(j);
  }
  ~DesenhosNasJanelas() override {
    // Both are told to stop, then both are waited for, because what they run may still use the
    // casca and the simulated platform, which go away with the members.
    parar_overlay(alca_);
    parar_mira(alca_);
    EXPECT_TRUE(overlay::teste::esperar_fim_dos_cartoes());
    EXPECT_TRUE(overlay::teste::esperar_fim_das_miras());
    // The open game is kept outside the fixture, so it is cleared here or the next test would find
    // it.
    hardware::guardar_jogo_aberto(std::nullopt);
  }

  // Requests already in the list count too, so to wait for something new the prefix must be one
  // that could not have come before. The result is false if the wait runs out.
  bool esperar(std::string_view prefixo) {
    return quelmo::teste::ate_no_relogio([&] {
      const auto v = casca_->pedidos->copia();
      return std::any_of(v.begin(), v.end(), [&](const std::string& p) { return p.starts_with(prefixo); });
    });
  }
  // The place of the first match, or the length of the list if there is none. The list only grows,
  // so a place once found stays right in later copies.
  std::ptrdiff_t onde(std::string_view prefixo) {
    const auto v = casca_->pedidos->copia();
    return std::find_if(v.begin(), v.end(), [&](const std::string& p) { return p.starts_with(prefixo); }) - v.begin();
  }

  // The order matters: the guard is built from the machine's platform and must be destroyed before
  // it.
  sim::MaquinaPronta pc_;
  so::GuardaDePlataforma guarda_;
  std::uint32_t pid_ = 0;
  std::shared_ptr<CascaFalsa> casca_ = std::make_shared<CascaFalsa>();
  AlcaDaCasca alca_ = casca_;
};

TEST_F(DesenhosNasJanelas, MiraDesenhadaAntesDeAparecerERedesenhadaComOScript) {
  const auto mira = *conferir_mira({"circulo", "#7CFF4F", 12, 3, 5, 0.8, true, false});
  ASSERT_TRUE(abrir_janela_da_mira(alca_, pid_, "Counter-Strike 2", mira));
  ASSERT_TRUE(esperar("mostrar"));
  // Compared after the wait above, so "mostrar" is known to be in the list.
  EXPECT_LT(onde("desenhar"), onde("mostrar"));
  EXPECT_EQ(casca_->pedidos->copia_dos_desenhos().front(), desenho_da_mira(mira));

  const auto nova = *conferir_mira({"t", "#ff0000", 20, 2, 4, 1, false, false});
  // The list is read right after this without a wait: the script and the picture must have been
  // sent by the time the call returns.
  ASSERT_TRUE(atualizar_mira(alca_, nova));
  const auto v = casca_->pedidos->copia();
  ASSERT_GE(v.size(), 2u);
  // The last two requests are the page's script and then the window's picture, with nothing
  // between them.
  EXPECT_TRUE(v[v.size() - 2].starts_with("script window.mira && window.mira(")) << v[v.size() - 2];
  EXPECT_EQ(v.back(), "desenhar");
  EXPECT_EQ(casca_->pedidos->copia_dos_desenhos().back(), desenho_da_mira(nova));
}

TEST_F(DesenhosNasJanelas, CartaoDesenhadoAntesDeAparecerEComCadaLeitura) {
  ASSERT_TRUE(alterar_config_do_overlay([](Config& c) {
    c.modo = ModoDoOverlay::Detalhado;
    return true;
  }));
  ASSERT_TRUE(abrir_overlay(alca_, pid_, "Counter-Strike 2", false));
  ASSERT_TRUE(esperar("script window.fps"));
  EXPECT_LT(onde("desenhar"), onde("mostrar"));
  // Before any reading: the detailed card with the dash.
  EXPECT_EQ(casca_->pedidos->copia_dos_desenhos().front(),
            desenho_do_cartao(cartao_da_leitura({.modo = ModoDoOverlay::Detalhado}, false)));

  // Each reading's picture follows its script and shows the card the script carries.
  std::vector<std::string> v;
  std::size_t i = 0;
  // The script and its picture are written down one after the other, so a copy may catch the
  // script alone. The wait goes on until the list has an entry after it.
  ASSERT_TRUE(quelmo::teste::ate_no_relogio([&] {
    v = casca_->pedidos->copia();
    i = static_cast<std::size_t>(std::find_if(v.begin(), v.end(), [](const std::string& p) {
                                   return p.starts_with("script window.fps");
                                 }) - v.begin());
    return i + 1 < v.size();
  }));
  EXPECT_EQ(v[i + 1], "desenhar");
  // With one "desenhar" before the script, that picture has index 0 and the one that follows the
  // script has index 1, which is what the count gives.
  const auto n = static_cast<std::size_t>(std::count(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(i), "desenhar"));
  // From the first opening brace to the last closing one: the object passed to the page's
  // function.
  const auto carga = nlohmann::json::parse(v[i].substr(v[i].find('{'), v[i].rfind('}') - v[i].find('{') + 1));
  const auto d = casca_->pedidos->copia_dos_desenhos().at(n);
  // The first text in the picture is the number, and its first run is the figure without the unit.
  const auto texto = std::find_if(d.pecas.begin(), d.pecas.end(),
                                  [](const base::Peca& p) { return std::holds_alternative<base::Texto>(p); });
  ASSERT_NE(texto, d.pecas.end());
  EXPECT_EQ(std::get<base::Texto>(*texto).trechos.front().texto, carga["cartao"]["fps"].get<std::string>());
  EXPECT_EQ(d.largura, 220);
}

// At 150 % a web view draws the page's 220 x 104 card in 330 x 156 device pixels, its text half as
// large again; the card keeps its 12-pixel margin from the game's corner in those pixels. The
// crosshair's window keeps its 220 device pixels, the crosshair in it drawn at the scale.
TEST_F(DesenhosNasJanelas, CartaoEMiraNaEscalaDoMonitor) {
  // Set before any window is open, so it needs no lock.
  casca_->pedidos->escala = 1.5;
  ASSERT_TRUE(alterar_config_do_overlay([](Config& c) {
    c.modo = ModoDoOverlay::Detalhado;
    c.canto = CantoDoOverlay::SuperiorDireito;
    return true;
  }));
  ASSERT_TRUE(abrir_overlay(alca_, pid_, "Counter-Strike 2", false));
  ASSERT_TRUE(esperar("posicao"));
  const auto v = casca_->pedidos->copia();
  EXPECT_NE(std::find(v.begin(), v.end(), "tamanho 330x156"), v.end());
  // The card must not be asked for its unscaled size even once, or it would jump as it opens.
  EXPECT_EQ(std::find(v.begin(), v.end(), "tamanho 220x104"), v.end());
  // The right edge less the scaled width and the margin: 1920 - 330 - 12 = 1578. The margin stays
  // 12 and is not multiplied to 18.
  EXPECT_NE(std::find(v.begin(), v.end(), "posicao " + std::to_string(1920 - 330 - 12) + ",12"), v.end());
  const auto cartao = casca_->pedidos->copia_dos_desenhos().front();
  EXPECT_EQ(std::pair(cartao.largura, cartao.altura), std::pair(330, 156));
  EXPECT_EQ(cartao, desenho_do_cartao(cartao_da_leitura({.modo = ModoDoOverlay::Detalhado}, false), 1.5));
  parar_overlay(alca_);
  // With the card finished, it adds no more pictures, and the count taken below is the index of
  // the crosshair's first one.
  ASSERT_TRUE(overlay::teste::esperar_fim_dos_cartoes());

  const auto mira = *conferir_mira({"cruz", "#00ff88", 10, 2, 3, 1, true, false});
  const auto antes = casca_->pedidos->copia_dos_desenhos().size();
  ASSERT_TRUE(abrir_janela_da_mira(alca_, pid_, "Counter-Strike 2", mira));
  // The card's size was 330x156, so this can only be the crosshair's window.
  ASSERT_TRUE(esperar("tamanho 220x220"));
  EXPECT_EQ(casca_->pedidos->copia_dos_desenhos().at(antes), desenho_da_mira(mira, 1.5));
  const auto nova = *conferir_mira({"t", "#ff0000", 20, 2, 4, 1, false, false});
  ASSERT_TRUE(atualizar_mira(alca_, nova));
  EXPECT_EQ(casca_->pedidos->copia_dos_desenhos().back(), desenho_da_mira(nova, 1.5));
}

// The game moved to a monitor of another scale: the open card takes that scale's size and picture,
// the crosshair its picture.
TEST_F(DesenhosNasJanelas, OutraEscalaRedesenhaAsJanelasAbertas) {
  ASSERT_TRUE(alterar_config_do_overlay([](Config& c) {
    c.modo = ModoDoOverlay::Minimo;
    return true;
  }));
  const auto mira = *conferir_mira({"cruz", "#00ff88", 10, 2, 3, 1, true, false});
  ASSERT_TRUE(abrir_overlay(alca_, pid_, "Counter-Strike 2", false));
  ASSERT_TRUE(abrir_janela_da_mira(alca_, pid_, "Counter-Strike 2", mira));
  ASSERT_TRUE(esperar("posicao"));
  {
    // The windows are open and may be reading the scale at this moment.
    std::lock_guard g(casca_->pedidos->trava);
    casca_->pedidos->escala = 2.0;
  }
  // Twice the compact card's 118 x 32; at scale 1 this size is never asked for, so the match must
  // come from the change.
  ASSERT_TRUE(esperar("tamanho 236x64"));
  // The two windows follow the change each in its own time, so the pictures are searched for
  // anywhere in the list and not at a fixed place.
  ASSERT_TRUE(quelmo::teste::ate_no_relogio([&] {
    const auto d = casca_->pedidos->copia_dos_desenhos();
    return std::find(d.begin(), d.end(), desenho_da_mira(mira, 2.0)) != d.end() &&
           std::any_of(d.begin(), d.end(), [](const base::Desenho& x) { return x.largura == 236 && x.altura == 64; });
  }));
}

}  // namespace
}  // namespace quelmo::overlay
