// The generator's quality cases on the Vulkan card: for each scene of the table, the two real frames,
// the finest motion field, the true and the generated in-between frames as raw files (and PNGs to look
// at), and one JSON line with every figure, so a checker can recompute them from the files alone.
//   casos_do_gerador <pasta>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "gerador/comparacao.hpp"
#include "gerador/gpu_do_gerador.hpp"
#include "gerador/programa_de_geracao.hpp"
#include "so/plataforma.hpp"
#include "simulado/quadros/imagem_png.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"
#include "so/vulkan/placa_vulkan.hpp"

#include "figuras.hpp"
#include "placa_com_papeis.hpp"

namespace {

namespace so = quelmo::so;
namespace g = quelmo::gerador;
namespace f = quelmo::casos_do_gerador;

constexpr std::uint32_t W = 640, H = 360;
// The names of the output files carry these to three decimals: 0.333, 0.500 and 0.667.
constexpr float TEMPOS[] = {1.0f / 3, 0.5f, 2.0f / 3};

// A zero semente_b keeps the seed of the first frame, so both frames show one scene and differ
// only by dx and dy.
struct Caso {
  const char* nome;
  double dx, dy;            // the whole motion from the first real frame to the second
  bool ao_alcance;          // within what the search can follow
  std::uint32_t semente_b;  // another seed: a cut to an unrelated scene
};

// Each name is also a folder name and goes between single quotes into a shell command, so it must
// hold no quote or slash. A case marked ao_alcance must leave semente_b at 0, because its true
// in-between frames are drawn with the first frame's seed.
constexpr Caso CASOS[] = {
    {"um_pixel", 1, 0, true, 0},         {"dois_pixels", 2, 0, true, 0},
    {"devagar", 4, 0, true, 0},          {"panoramica", 8, 0, true, 0}, {"vertical", 0, 10, true, 0},
    {"diagonal", 6, -4, true, 0},        {"alem_do_alcance", 500, 0, false, 0},
    {"corte", 0, 0, false, 99},
};

std::vector<std::uint8_t> imagem(double dx, double dy, std::uint32_t semente) {
  return f::imagem_da_cena(W, H, dx, dy, semente);
}

bool gravar(const std::string& caminho, const void* dados, std::size_t n) {
  std::ofstream f(caminho, std::ios::binary | std::ios::trunc);
  f.write(static_cast<const char*>(dados), static_cast<std::streamsize>(n));
  return static_cast<bool>(f);
}

// The raw file is written first, and the PNG only if that succeeded.
bool gravar_quadro(const std::string& base, const std::vector<std::uint8_t>& bgra) {
  const std::string png = so::simulado::png_de_bgra8(W, H, bgra);
  return gravar(base + ".bgra", bgra.data(), bgra.size()) && gravar(base + ".png", png.data(), png.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "uso: casos_do_gerador <pasta>\n");
    return 2;
  }
  const std::string pasta = argv[1];
  // The passes read the clock and log through the platform.
  auto pc = so::simulado::MaquinaDeTeste().criar();
  // Declared before the card and the generators, so it is destroyed after them and the platform
  // stays in place while they shut down.
  so::GuardaDePlataforma guarda(pc.plataforma);
  auto aberta = so::vulkan::abrir_placa_vulkan();
  if (!aberta) {
    std::fprintf(stderr, "casos_do_gerador: sem placa Vulkan: %s\n", aberta.error().c_str());
    return 1;
  }
  // The folder must already exist: opening the stream does not create it, and this is where a
  // wrong path ends the run.
  std::ofstream linhas(pasta + "/casos.jsonl", std::ios::trunc);
  if (!linhas) {
    std::fprintf(stderr, "casos_do_gerador: não consegui escrever em %s\n", pasta.c_str());
    return 1;
  }
  // The same object is held under two types: the generator sees an ordinary card through placa,
  // while espiao gives access to the textures by role, which is how the motion field is read back
  // below.
  auto espiao = std::make_shared<f::PlacaComPapeis>();
  espiao->d = std::shared_ptr<so::DispositivoDaPlaca>(std::move(*aberta));
  std::shared_ptr<so::DispositivoDaPlaca> placa = espiao;
  for (const Caso& caso : CASOS) {
    // A new generator for each case, so no frame received in one scene can serve as the previous
    // frame of the next.
    auto criado = g::GpuDoGerador::criar(placa, g::programa_de_geracao());
    if (!criado || !(*criado)->preparar(W, H, false, 0)) {
      std::fprintf(stderr, "casos_do_gerador: o gerador não se preparou (%s)\n", caso.nome);
      return 1;
    }
    g::GpuDoGerador& gpu = **criado;
    const std::string dir = pasta + "/" + caso.nome;
    if (std::system(("mkdir -p '" + dir + "'").c_str()) != 0) return 1;
    const std::uint32_t semente_b = caso.semente_b ? caso.semente_b : 7;
    const auto A = imagem(0, 0, 7), B = imagem(caso.dx, caso.dy, semente_b);
    std::vector<so::IdDaPlaca> capturas;
    // The order matters: A goes in first and B second, which makes the motion run from A to B.
    for (const auto* q : {&A, &B}) {
      const auto c = *placa->criar_textura({.largura = W, .altura = H}, std::as_bytes(std::span(*q)), "c");
      capturas.push_back(c);
      gpu.receber_quadro_real(c, {0, 0, static_cast<std::int32_t>(W), static_cast<std::int32_t>(H)});
    }
    // Needs both real frames, and must come before the field is read and before any frame is
    // composed.
    gpu.estimar_movimento();
    gravar_quadro(dir + "/a", A);
    gravar_quadro(dir + "/b", B);
    // The finest symmetric field, (x, y) per texel.
    const auto& d_do_campo = espiao->papeis.at("denso2").second;
    const std::uint32_t lq = d_do_campo.largura, aq = d_do_campo.altura;
    std::vector<float> campo;
    const auto todos = espiao->rgba("denso2");
    // Each texel comes back as four floats and only the first two are kept, so campo holds 2 * lq
    // * aq values when the whole texture is read.
    for (std::size_t i = 0; i + 4 <= todos.size(); i += 4) campo.insert(campo.end(), {todos[i], todos[i + 1]});
    gravar(dir + "/campo.f32", campo.data(), campo.size() * sizeof(float));
    // Frame pixels per field texel: a field 160 wide would give 640 / 160 = 4. The max keeps an
    // empty field from dividing by zero.
    const std::uint32_t escala = W / std::max<std::uint32_t>(lq, 1);

    nlohmann::ordered_json linha = {{"caso", caso.nome}, {"largura", W}, {"altura", H},
                                    {"movimento", {caso.dx, caso.dy}}, {"ao_alcance", caso.ao_alcance},
                                    {"campo", {{"largura", lq}, {"altura", aq}, {"escala", escala}}}};
    if (caso.ao_alcance) linha["erro_medio_do_campo"] = f::erro_medio_do_campo(campo, lq, aq, escala, caso.dx, caso.dy);
    const g::Textura alvo{*placa->criar_textura({.largura = W, .altura = H}, {}, "alvo"), W, H};
    // Composed frames are copied into this readable texture before reading; both textures serve
    // all three instants.
    const auto copia = *placa->criar_textura({.largura = W, .altura = H, .alvo = false, .leitura = true}, {}, "l");
    nlohmann::ordered_json quadros = nlohmann::ordered_json::array();
    for (const float t : TEMPOS) {
      gpu.compor_quadro(alvo, W, H, true, t);
      placa->copiar(alvo.id, {0, 0, W, H}, copia);
      const auto lido = placa->ler(copia).value();
      std::vector<std::uint8_t> gerado(lido.size());
      std::memcpy(gerado.data(), lido.data(), lido.size());
      const std::string sufixo = fmt::format("{:.3f}", t);
      gravar_quadro(dir + "/gerado_" + sufixo, gerado);
      nlohmann::ordered_json q = {{"t", t}, {"gerado", "gerado_" + sufixo + ".bgra"}};
      // At exactly 0.5 the second frame counts as the nearer one; only 1/3 picks A.
      const auto& perto = t < 0.5f ? A : B;
      q["hud_diferente"] = f::hud_diferente(gerado, W, H);
      // With no true frame to compare against, the distance from the nearer real frame is measured
      // instead.
      if (!caso.ao_alcance) q["longe_do_mais_perto"] = f::longe_do_mais_perto(gerado, perto);
      if (caso.ao_alcance) {
        // The truth is the scene redrawn with the motion scaled by t: panoramica moves 8, so at
        // 0.5 it is drawn at 4.
        const auto verdade = imagem(caso.dx * t, caso.dy * t, 7);
        gravar_quadro(dir + "/verdade_" + sufixo, verdade);
        q["verdade"] = "verdade_" + sufixo + ".bgra";
        q["psnr_gerado"] = f::psnr_do_interior(gerado, verdade, W, H);
        // Repeating the nearer frame and, below, blending the two are the baselines the generated
        // frame's figure can be held against.
        q["psnr_repetido"] = f::psnr_do_interior(perto, verdade, W, H);
        std::vector<std::uint8_t> misturado(A.size());
        // A linear blend of each byte: 100 in A and 200 in B at t = 1/3 give 133.33, stored as
        // 133.
        for (std::size_t i = 0; i < A.size(); ++i)
          misturado[i] = static_cast<std::uint8_t>(std::lround((1 - t) * A[i] + t * B[i]));
        q["psnr_misturado"] = f::psnr_do_interior(misturado, verdade, W, H);
      }
      quadros.push_back(std::move(q));
    }
    linha["quadros"] = std::move(quadros);
    // dump() without an indent puts no line break in the text, which keeps one case to one line.
    linhas << linha.dump() << '\n';
    // Released only now, after the last composition of this case has used the real frames.
    for (const auto c : capturas) placa->liberar(c);
    placa->liberar(alvo.id);
    placa->liberar(copia);
  }
  return linhas ? 0 : 1;
}
