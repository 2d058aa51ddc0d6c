// The quality cases' tool as a checker uses it: every figure of its JSON lines is recomputed from the
// files it wrote, then judged: motion within reach gives a field within a pixel and in-between frames
// better than repeating or blending with the HUD untouched; a cut or a shift beyond reach gives the
// nearest real frame.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "casos_do_gerador/figuras.hpp"

namespace quelmo::casos_do_gerador {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty vector rather than an error, so callers compare the
// size before using the bytes.
std::vector<std::uint8_t> bytes_de(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// The bytes are copied instead of reinterpreted, which avoids alignment and aliasing trouble. The
// division drops any trailing bytes that do not fill a float.
std::vector<float> campo_de(const fs::path& p) {
  const auto b = bytes_de(p);
  std::vector<float> r(b.size() / sizeof(float));
  std::memcpy(r.data(), b.data(), r.size() * sizeof(float));
  return r;
}

TEST(CasosDoGerador, CadaNumeroSaiDosArquivosEOsCasosPassam) {
  // A writable array is required because mkdtemp replaces the X characters in place; the folder
  // path is read from it afterwards.
  char modelo[] = "/tmp/casos-do-gerador-XXXXXX";
  ASSERT_NE(::mkdtemp(modelo), nullptr);
  const fs::path pasta = modelo;
  const std::string comando = std::string(QUELMO_BINARIOS) + "/casos_do_gerador '" + pasta.string() + "'";
  ASSERT_EQ(std::system(comando.c_str()), 0) << comando;

  std::ifstream linhas(pasta / "casos.jsonl");
  std::string texto;
  std::size_t casos = 0;
  bool viu_corte = false, viu_alem = false;
  while (std::getline(linhas, texto)) {
    const auto l = nlohmann::json::parse(texto);
    const std::string nome = l["caso"];
    SCOPED_TRACE(nome);
    ++casos;
    const fs::path dir = pasta / nome;
    const std::uint32_t w = l["largura"], h = l["altura"];
    const auto a = bytes_de(dir / "a.bgra"), b = bytes_de(dir / "b.bgra");
    // Four bytes per pixel. Widening w first keeps the product out of 32-bit arithmetic.
    ASSERT_EQ(a.size(), std::size_t{w} * h * 4);
    ASSERT_EQ(b.size(), a.size());
    EXPECT_TRUE(fs::exists(dir / "a.png") && fs::exists(dir / "b.png"));
    const bool ao_alcance = l["ao_alcance"];
    if (ao_alcance) {
      const auto& c = l["campo"];
      const auto campo = campo_de(dir / "campo.f32");
      // Two floats per cell, one for each component of the motion.
      ASSERT_EQ(campo.size(), std::size_t{c["largura"].get<std::uint32_t>()} * c["altura"].get<std::uint32_t>() * 2);
      const double erro = erro_medio_do_campo(campo, c["largura"], c["altura"], c["escala"], l["movimento"][0],
                                              l["movimento"][1]);
      // The test recomputes the figure from the written field with the shared function, so the
      // tolerance only has to absorb the trip through JSON text.
      EXPECT_NEAR(erro, l["erro_medio_do_campo"].get<double>(), 1e-9);
      EXPECT_LT(erro, 1.0) << "erro médio do campo";
    } else {
      // These flags are set only for cases the tool itself marks as out of reach. A cut reported
      // as within reach would leave viu_corte false and fail the check after the loop.
      viu_corte |= nome == "corte";
      viu_alem |= nome == "alem_do_alcance";
    }
    for (const auto& q : l["quadros"]) {
      const double t = q["t"];
      SCOPED_TRACE(t);
      const auto gerado = bytes_de(dir / q["gerado"].get<std::string>());
      ASSERT_EQ(gerado.size(), a.size());
      // The nearer real frame. A time of exactly 0.5 counts as nearer to the second one.
      const auto& perto = t < 0.5 ? a : b;
      EXPECT_EQ(hud_diferente(gerado, w, h), q["hud_diferente"].get<std::size_t>());
      EXPECT_EQ(hud_diferente(gerado, w, h), 0u) << "o HUD sai igual ao quadro mais novo";
      if (!ao_alcance) {
        EXPECT_EQ(longe_do_mais_perto(gerado, perto), q["longe_do_mais_perto"].get<std::size_t>());
        EXPECT_EQ(longe_do_mais_perto(gerado, perto), 0u) << "o quadro real mais perto, nunca uma mistura";
        // Outside the reach the output is judged only against the nearest real frame, so the
        // ground truth and the PSNR figures below are not read.
        continue;
      }
      const auto verdade = bytes_de(dir / q["verdade"].get<std::string>());
      std::vector<std::uint8_t> misturado(a.size());
      // The plain cross-fade the generator has to beat, computed here for all four channels. At t
      // = 0.5, values 10 and 13 give 11.5, which lround takes to 12.
      for (std::size_t i = 0; i < a.size(); ++i)
        misturado[i] = static_cast<std::uint8_t>(std::lround((1 - t) * a[i] + t * b[i]));
      const double gerado_db = psnr_do_interior(gerado, verdade, w, h);
      const double repetido = psnr_do_interior(perto, verdade, w, h);
      const double mistura = psnr_do_interior(misturado, verdade, w, h);
      EXPECT_NEAR(gerado_db, q["psnr_gerado"].get<double>(), 1e-9);
      EXPECT_NEAR(repetido, q["psnr_repetido"].get<double>(), 1e-9);
      EXPECT_NEAR(mistura, q["psnr_misturado"].get<double>(), 1e-9);
      // Strictly greater: merely equalling a repeated or blended frame fails.
      EXPECT_GT(gerado_db, repetido);
      EXPECT_GT(gerado_db, mistura);
    }
  }
  // Without a minimum count, an empty casos.jsonl would skip the loop and pass.
  EXPECT_GE(casos, 4u);
  EXPECT_TRUE(viu_corte && viu_alem);
  // Reached only when no ASSERT stopped the test, so after such a failure the folder stays on disk
  // for inspection.
  fs::remove_all(pasta);
}

}  // namespace
}  // namespace quelmo::casos_do_gerador
