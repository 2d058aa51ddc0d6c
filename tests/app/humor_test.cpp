/*
 * Checks how a mood name becomes the tray's picture and tooltip. The name goes through
 * dica_do_humor and figura_do_humor, and MemoriaDoHumor sends the results to a tray when the mood
 * differs from the one it remembers. The last test takes the same path through bandeja_humor,
 * which needs the application to be published first. BandejaDeTeste plays the application: it
 * records what it accepts and can be told to refuse a picture or a tooltip.
 */
#include "app/humor_da_bandeja.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/inicio.hpp"
#include "casca/casca.hpp"
#include "so/plataforma.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"

namespace quelmo::app {
namespace {

// Only the tray matters here.
class BandejaDeTeste : public casca::Aplicacao {
 public:
  std::vector<std::vector<std::uint8_t>> figuras;
  std::vector<std::string> dicas;
  std::optional<std::string> falha_da_figura;
  bool falha_da_dica = false;

  std::shared_ptr<casca::Janela> janela(std::string_view) override { return nullptr; }
  void emitir(std::string_view, std::string) override {}
  Resultado<void> criar_bandeja(const casca::DefinicaoDaBandeja&) override { return {}; }
  Resultado<void> bandeja_figura(const std::vector<std::uint8_t>& rgba, std::uint32_t l, std::uint32_t a) override {
    // Four bytes per pixel. The width is widened to size_t first, so the product is not computed
    // in 32 bits.
    EXPECT_EQ(rgba.size(), std::size_t{l} * a * 4);
    // A refused picture is not recorded, so figuras counts accepted ones only.
    if (falha_da_figura) return falha(*falha_da_figura);
    figuras.push_back(rgba);
    return {};
  }
  Resultado<void> bandeja_dica(std::string_view dica) override {
    if (falha_da_dica) return falha("sem dica");
    dicas.emplace_back(dica);
    return {};
  }
  Resultado<void> pedir_saida(std::optional<std::int32_t>) override { return {}; }
  [[noreturn]] void sair_direto(std::int32_t) override { std::abort(); }
  Resultado<void> reiniciar() override { return {}; }
  // Runs the work at once on the calling thread, so it is finished when postar returns.
  void postar(std::function<void()> f) override { f(); }
  Resultado<void> abrir_externo(std::string_view) override { return {}; }
};

TEST(HumorDaBandeja, DicasEFiguras) {
  struct Caso {
    const char* humor;
    const char* dica;
  } casos[] = {
      {"feliz", "QUELMO — tudo certo"},
      {"pensando", "QUELMO — medindo"},
      {"jogando", "QUELMO — de olho no seu jogo"},
      {"dormindo", "QUELMO — PC parado"},
      {"preocupado", "QUELMO — tem algo para você ver"},
      {"", "QUELMO"},
  };
  // Equal pixel buffers collapse into one entry, so six entries after six moods mean that no two
  // moods share a picture.
  std::set<std::vector<std::uint8_t>> distintas;
  for (const auto& c : casos) {
    EXPECT_EQ(dica_do_humor(c.humor), c.dica);
    const auto& f = figura_do_humor(c.humor);
    ASSERT_EQ(f.largura, 64u);
    ASSERT_EQ(f.altura, 64u);
    ASSERT_EQ(f.rgba.size(), 64u * 64u * 4u);
    // Byte 3 is the alpha of the first pixel, in the corner; 0 is fully transparent.
    EXPECT_EQ(f.rgba[3], 0) << "canto transparente";
    distintas.insert(f.rgba);
  }
  EXPECT_EQ(distintas.size(), 6u) << "uma cara para cada humor";
  // Names match exactly: a capital letter, a trailing space or an unknown mood all fall back to
  // the plain tooltip and the picture of the empty mood.
  for (const char* outro : {"Feliz", "feliz ", "bravo"}) {
    EXPECT_EQ(dica_do_humor(outro), "QUELMO") << outro;
    EXPECT_EQ(figura_do_humor(outro).rgba, figura_do_humor("").rgba) << outro;
  }
}

TEST(HumorDaBandeja, SoMudaQuandoOHumorMuda) {
  MemoriaDoHumor m;
  BandejaDeTeste b;
  ASSERT_TRUE(m.aplicar(b, ""));  // the first mood is remembered as empty already
  EXPECT_TRUE(b.figuras.empty());
  ASSERT_TRUE(m.aplicar(b, "feliz"));
  ASSERT_TRUE(m.aplicar(b, "feliz"));
  ASSERT_TRUE(m.aplicar(b, ""));
  // Four calls leave two entries: the first "" equals the remembered mood and the second "feliz"
  // is a repeat.
  EXPECT_EQ(b.dicas, (std::vector<std::string>{"QUELMO — tudo certo", "QUELMO"}));
  ASSERT_EQ(b.figuras.size(), 2u);
  EXPECT_EQ(b.figuras[0], figura_do_humor("feliz").rgba);
  EXPECT_EQ(b.figuras[1], figura_do_humor("").rgba);
}

TEST(HumorDaBandeja, FalhasDaBandeja) {
  MemoriaDoHumor m;
  BandejaDeTeste b;
  b.falha_da_figura = "a bandeja sumiu";
  auto r = m.aplicar(b, "jogando");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "a bandeja sumiu");
  // The picture is sent before the tooltip, and its failure ends the call there.
  EXPECT_TRUE(b.dicas.empty());
  // Remembered anyway: the same mood again does nothing until another one comes.
  b.falha_da_figura.reset();
  EXPECT_TRUE(m.aplicar(b, "jogando"));
  EXPECT_TRUE(b.figuras.empty());

  // A refused tooltip, unlike a refused picture, does not fail the call, and the new picture
  // stays.
  b.falha_da_dica = true;
  EXPECT_TRUE(m.aplicar(b, "dormindo"));
  EXPECT_EQ(b.figuras.size(), 1u);
}

TEST(HumorDaBandeja, AntesDaConfiguracaoNaoLembra) {
  auto pc = so::simulado::MaquinaDeTeste().criar();
  so::GuardaDePlataforma guarda(pc.plataforma);
  auto r = bandeja_humor("pensando");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "O QUELMO ainda está abrindo: tente de novo em um segundo.");

  auto b = std::make_shared<BandejaDeTeste>();
  ASSERT_TRUE(publicar_app_global(b));
  // The same mood that failed above must go through now. Had the early attempt been remembered,
  // this call would count as a repeat and no tooltip would be recorded.
  EXPECT_TRUE(bandeja_humor("pensando"));
  EXPECT_EQ(b->dicas, std::vector<std::string>{"QUELMO — medindo"});
  EXPECT_TRUE(bandeja_humor(""));
}

}  // namespace
}  // namespace quelmo::app
