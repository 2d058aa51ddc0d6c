// Which frame generation a measurement saw: the capture's own frames first, then the program's
// generator, then a Lossless Scaling process on the machine.
#include <gtest/gtest.h>

#include "frame_boost/geracao.hpp"
#include "so/plataforma.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"

namespace quelmo::testes {
namespace {

using frame_boost::GeracaoVista;

// The game's frame count is fixed at 2400, so two summaries built here differ in just the
// generator names and the generated count, the two things the rows below vary.
medicao::Resumo com_geradores(std::vector<std::string> geradores, std::uint64_t gerados) {
  medicao::Resumo r;
  r.quadros_do_jogo = 2400;
  r.geradores = std::move(geradores);
  r.quadros_gerados = gerados;
  return r;
}

// The run's answer for the program's own generator, as the shell fills it at start.
frame_boost::ConsultasDoGeradorProprio gerador_que_responde(bool gerando) {
  frame_boost::ConsultasDoGeradorProprio c;
  // The answer is captured by value, so the closure stays valid after this function returns.
  c.gerando = [gerando] { return gerando; };
  return c;
}

// Rows run from the strongest evidence to none. The first one has all three sources positive at
// once, so it fails if the order of checks changes; the second shows that a count of 30 is enough
// without any generator name.
TEST(GeracaoEmUso, APrimeiraQueValeNaOrdem) {
  struct Caso {
    const char* nome;
    std::optional<medicao::Resumo> resumo;
    bool gerador_proprio;
    const char* processo;  // running besides the usual ones; nullptr: none
    GeracaoVista esperada;
  } casos[] = {
      {"a captura viu quadros gerados, mesmo com tudo o mais ligado", com_geradores({"AMD_AFMF"}, 1200), true,
       "LosslessScaling.exe", GeracaoVista::IdentificadaNosQuadros},
      {"quadros gerados contados sem nome de gerador", com_geradores({}, 30), false, nullptr,
       GeracaoVista::IdentificadaNosQuadros},
      {"captura limpa e o gerador do programa gerando", com_geradores({}, 0), true, "LosslessScaling.exe",
       GeracaoVista::QuelmoFg},
      {"sem captura e o gerador do programa gerando", std::nullopt, true, nullptr, GeracaoVista::QuelmoFg},
      {"Lossless Scaling rodando", com_geradores({}, 0), false, "LosslessScaling.exe", GeracaoVista::LosslessScaling},
      {"o nome é comparado sem caixa", std::nullopt, false, "LOSSLESSSCALING.EXE", GeracaoVista::LosslessScaling},
      {"nenhuma", com_geradores({}, 0), false, "Discord.exe", GeracaoVista::NenhumaVisivel},
      {"sem captura e nada rodando", std::nullopt, false, nullptr, GeracaoVista::NenhumaVisivel},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    auto m = so::simulado::MaquinaDeTeste();
    // The process has to be added before criar() builds the machine. Its folder says nothing about
    // Lossless Scaling, so a match can come from the executable name alone.
    if (caso.processo) m.processo(caso.processo, std::string(R"(C:\Program Files\Outro\)") + caso.processo);
    auto pc = m.criar();
    // geracao_em_uso takes no process list, so the simulated one reaches it through this guard.
    // Declared after pc, the guard is destroyed before it.
    so::GuardaDePlataforma guarda(pc.plataforma);
    const auto gerador = gerador_que_responde(caso.gerador_proprio);
    EXPECT_EQ(frame_boost::geracao_em_uso(caso.resumo, gerador), caso.esperada);
  }
}

TEST(GeracaoEmUso, SemQuemRespondaPeloGeradorProprioElaNuncaEQuelmoFg) {
  auto pc = so::simulado::MaquinaDeTeste().criar();
  so::GuardaDePlataforma guarda(pc.plataforma);
  // An empty {} leaves gerando without a function, so this also covers the case where there is
  // nobody to ask.
  EXPECT_EQ(frame_boost::geracao_em_uso(std::nullopt, {}), GeracaoVista::NenhumaVisivel);
}

TEST(GeracaoEmUso, UmaListaDeProcessosQueFalhaNaoEhLossless) {
  // The process is registered and the listing is denied, so the expected answer is "none visible",
  // neither an error nor a guess.
  auto pc = so::simulado::MaquinaDeTeste()
                .processo("LosslessScaling.exe")
                .falha("informacao.processos", "*", so::ERRO_ACESSO_NEGADO)
                .criar();
  so::GuardaDePlataforma guarda(pc.plataforma);
  EXPECT_EQ(frame_boost::geracao_em_uso(std::nullopt, {}), GeracaoVista::NenhumaVisivel);
}

TEST(GeracaoEmUso, CadaVarianteSeEscreveComoONomeEVolta) {
  // The values are listed by hand: a new one has to be added here to be covered.
  for (auto g : {GeracaoVista::NenhumaVisivel, GeracaoVista::QuelmoFg, GeracaoVista::LosslessScaling,
                 GeracaoVista::IdentificadaNosQuadros})
    EXPECT_EQ(frame_boost::geracao_de_nome(frame_boost::nome_da_geracao(g)), g);
  EXPECT_EQ(frame_boost::nome_da_geracao(GeracaoVista::IdentificadaNosQuadros), "IdentificadaNosQuadros");
  // Reading a name back is case-sensitive, unlike the process name comparison above, and unknown
  // or empty text gives no value.
  EXPECT_FALSE(frame_boost::geracao_de_nome("nenhumavisivel"));
  EXPECT_FALSE(frame_boost::geracao_de_nome(""));
}

}  // namespace
}  // namespace quelmo::testes
