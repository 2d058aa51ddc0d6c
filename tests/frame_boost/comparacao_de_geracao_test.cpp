// Judging rounds: the worked base and generated rounds under each profile, what a drift or a short
// sample does to the verdict, the reported artefacts, and the choice among several rounds.
#include <gtest/gtest.h>

#include "frame_boost/comparacao_de_geracao.hpp"

namespace quelmo::testes {
namespace {

using namespace frame_boost;
using enum MotivoDaComparacao;
using enum PerfilDeGeracao;
using B = BaseDaEstimativa;

// Pacing over a fixed 500 samples. Whether the sample is long enough is told by the flag, which
// the short-sample cases switch off without touching the count.
Ritmo ritmo(double consistencia, double picos, bool confiavel = true) {
  Ritmo r;
  r.amostras = 500;
  r.consistencia = consistencia;
  r.picos_por_minuto = picos;
  r.confiavel = confiavel;
  return r;
}

// The base round D: 90 fps shown and rendered, one 11.1 ms frame, pacing 85 with 2 spikes a minute.
RodadaDeGeracao desligada() {
  RodadaDeGeracao d;
  d.multiplicador = 1;
  // With a multiplier of 1 nothing is inserted, so shown and rendered rates are the same number,
  // and the frame time is 1000 / 90 = 11.1 ms.
  d.fps_renderizado = d.fps_exibido = Valor::medido(90);
  d.latencia.renderizacao_ms = Valor::estimado(11.1, B::IntervaloDoQuadro);
  d.latencia.acrescimo_da_geracao_ms = Valor::estimado(0, B::SemGeracao);
  d.ritmo_renderizado = ritmo(85, 2);
  d.ritmo_exibido = d.ritmo_renderizado;
  return d;
}

// G: 160 shown over 80 rendered, 12.5 ms each way, shown pacing 88 with one spike.
RodadaDeGeracao ligada() {
  RodadaDeGeracao g;
  g.tecnologia = TecnologiaDeGeracao::DlssFg;
  g.multiplicador = 2;
  g.fps_exibido = Valor::medido(160);
  // 160 / 2 = 80 rendered frames, so 1000 / 80 = 12.5 ms per frame. Holding one frame back costs
  // the same again, for 25 ms in total against 11.1 in the base round.
  g.fps_renderizado = Valor::estimado(80, B::MedidoDivididoPeloMultiplicador);
  g.latencia.renderizacao_ms = Valor::estimado(12.5, B::IntervaloDoQuadro);
  g.latencia.acrescimo_da_geracao_ms = Valor::estimado(12.5, B::UmQuadroRetido);
  // The rendered pacing is worse than the base while the shown pacing is better (88 against 85).
  // The worked cases give no pacing reason, so a regression that judged the rendered series would
  // surface here.
  g.ritmo_renderizado = ritmo(70, 5);
  g.ritmo_exibido = ritmo(88, 1);
  return g;
}

// The same two rounds go through each row, so a different verdict can come just from the profile,
// refresh rate, artefacts or drift. Competitivo drops from 84 to 62 and turns generation off,
// Equilibrado gains 3 points and stays undecided, MaximaFluidez gains 21 and keeps it. Annoying
// artefacts override even that gain, while acceptable ones change nothing. Drift leaves the
// verdict alone and moves the confidence: 80 when unknown, 95 at 3, 60 at −8.
TEST(CompararRodadas, ExemploPorPerfilDerivaEMonitor) {
  struct Caso {
    const char* nome;
    PerfilDeGeracao perfil;
    std::uint32_t hz;
    std::optional<double> deriva;
    std::optional<NivelDosArtefatos> artefatos;
    double total_d, total_g;
    std::vector<MotivoDaComparacao> motivos;
    DecisaoDaGeracao decisao;
    double confianca;
  } casos[] = {
      {"competitivo", Competitivo, 144, {}, {}, 84, 62, {RenderizadoCaiu, AtrasoAcrescentadoAlto, PassouDoMonitor},
       DecisaoDaGeracao::Desligar, 80},
      {"equilibrado", Equilibrado, 144, {}, {}, 76, 79, {PassouDoMonitor, DiferencaPequena}, DecisaoDaGeracao::Inconclusivo, 65},
      {"máxima fluidez", MaximaFluidez, 144, {}, {}, 70, 91, {PassouDoMonitor, PontuacaoSubiu}, DecisaoDaGeracao::Manter, 80},
      {"deriva pequena", MaximaFluidez, 144, 3, {}, 70, 91, {PassouDoMonitor, PontuacaoSubiu}, DecisaoDaGeracao::Manter, 95},
      {"deriva grande", MaximaFluidez, 144, -8, {}, 70, 91, {CenaNaoRepetivel, PassouDoMonitor, PontuacaoSubiu},
       DecisaoDaGeracao::Manter, 60},
      // Without a refresh rate both shown rates are measured against 60, and nothing passes the monitor.
      {"sem monitor", MaximaFluidez, 0, {}, {}, 93, 91, {DiferencaPequena}, DecisaoDaGeracao::Inconclusivo, 65},
      {"artefatos incômodos desligam", MaximaFluidez, 144, {}, NivelDosArtefatos::Incomodo, 70, 91,
       {ArtefatosIncomodos, PassouDoMonitor}, DecisaoDaGeracao::Desligar, 80},
      {"artefatos aceitáveis não", MaximaFluidez, 144, {}, NivelDosArtefatos::Aceitavel, 70, 91,
       {PassouDoMonitor, PontuacaoSubiu}, DecisaoDaGeracao::Manter, 80},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    const auto r = comparar_rodadas_de_geracao(desligada(), ligada(), c.perfil, c.hz, c.artefatos, c.deriva);
    EXPECT_EQ(r.perfil, c.perfil);
    EXPECT_EQ(r.pontos_desligado.total, c.total_d);
    EXPECT_EQ(r.pontos_ligado.total, c.total_g);
    // Vector equality checks order as well as content, so the sequence in which reasons are added
    // is part of the contract.
    EXPECT_EQ(r.motivos, c.motivos);
    EXPECT_EQ(r.decisao, c.decisao);
    EXPECT_EQ(r.confianca_pct, c.confianca);
    // Changes relative to the base, rounded to one decimal: 70 / 90 = 77.8%, −10 / 90 = −11.1%,
    // and 25 − 11.1 = 13.9 ms. They depend on the rounds alone, hence one expectation for all
    // rows.
    EXPECT_EQ(r.exibido_pct, 77.8);
    EXPECT_EQ(r.renderizado_pct, -11.1);
    EXPECT_EQ(r.atraso_acrescentado_ms, 13.9);
    if (c.hz == 144) {
      // The parts are the same under the three profiles and just the total moves. Fluidity is the
      // shown rate over the refresh rate, capped at 100: 90 / 144 gives 63, and 160 passes 144 and
      // gives 100.
      EXPECT_EQ(r.pontos_desligado, (PontosDaRodada{c.total_d, 63, 85, 81}));
      EXPECT_EQ(r.pontos_ligado, (PontosDaRodada{c.total_g, 100, 52, 86}));
    } else {
      // Against 60 both 90 and 160 reach the cap, so generation loses its advantage in fluidity
      // and the totals end up 2 points apart.
      EXPECT_EQ(r.pontos_desligado.fluidez, 100);
      EXPECT_EQ(r.pontos_ligado.fluidez, 100);
    }
  }
}

// A short sample in either round replaces the other reasons and leaves the result undecided. With
// a drift of 40 the penalty stops at 50, and 45 − 50 is raised to the floor of 5. A measured
// multiplier of 1.7 against 2 is reported and costs 10 points of confidence, without changing the
// decision; 1.75 is still within tolerance. A shown consistency of 74, against 85 in the base, is
// enough to turn generation off.
TEST(CompararRodadas, ConfiancaEMotivosQueNaoDecidem) {
  struct Caso {
    const char* nome;
    std::function<void(RodadaDeGeracao& d, RodadaDeGeracao& g)> mudar;
    std::optional<double> deriva;
    std::vector<MotivoDaComparacao> motivos;
    DecisaoDaGeracao decisao;
    double confianca;
  } casos[] = {
      {"base curta", [](auto& d, auto&) { d.ritmo_renderizado.confiavel = false; }, {}, {AmostraCurta},
       DecisaoDaGeracao::Inconclusivo, 35},
      {"ligada curta com deriva pequena", [](auto&, auto& g) { g.ritmo_renderizado.confiavel = false; }, 4, {AmostraCurta},
       DecisaoDaGeracao::Inconclusivo, 50},
      // 45 − min(5 × 5 + 15, 50) = 5.
      {"curta com deriva de 10", [](auto& d, auto&) { d.ritmo_renderizado.confiavel = false; }, 10, {AmostraCurta},
       DecisaoDaGeracao::Inconclusivo, 5},
      {"curta com deriva enorme fica no piso", [](auto& d, auto&) { d.ritmo_renderizado.confiavel = false; }, 40,
       {AmostraCurta}, DecisaoDaGeracao::Inconclusivo, 5},
      {"multiplicador que não confere", [](auto&, auto& g) { g.multiplicador_medido = 1.7; }, {},
       {MultiplicadorNaoConfere, PassouDoMonitor, PontuacaoSubiu}, DecisaoDaGeracao::Manter, 70},
      {"multiplicador dentro da folga", [](auto&, auto& g) { g.multiplicador_medido = 1.75; }, {},
       {PassouDoMonitor, PontuacaoSubiu}, DecisaoDaGeracao::Manter, 80},
      {"exibido desconhecido", [](auto&, auto& g) { g.fps_exibido = Valor::desconhecido(MotivoDoDesconhecido::GeradorSemQuadros); },
       {}, {ExibidoDesconhecido, PontuacaoCaiu}, DecisaoDaGeracao::Desligar, 80},
      {"ritmo que piorou", [](auto&, auto& g) { g.ritmo_exibido->consistencia = 74; }, {}, {RitmoPiorou, PassouDoMonitor},
       DecisaoDaGeracao::Desligar, 80},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    // Fresh rounds for each case, since the change edits them in place and would otherwise carry
    // over to the next row.
    auto d = desligada();
    auto g = ligada();
    c.mudar(d, g);
    // Untouched, these rounds give Manter with 80 under this profile and refresh rate, so any
    // departure from that comes from the row's change or drift.
    const auto r = comparar_rodadas_de_geracao(d, g, MaximaFluidez, 144, std::nullopt, c.deriva);
    EXPECT_EQ(r.motivos, c.motivos);
    EXPECT_EQ(r.decisao, c.decisao);
    EXPECT_EQ(r.confianca_pct, c.confianca);
  }
  // Unknown shown rates leave the change of the shown rate out; a base at 0 too.
  auto g = ligada();
  g.fps_exibido = Valor::desconhecido(MotivoDoDesconhecido::GeradorSemQuadros);
  EXPECT_FALSE(comparar_rodadas_de_geracao(desligada(), g, Equilibrado, 144, {}, {}).exibido_pct);
  auto d = desligada();
  // A measured zero is a known value, but a percentage over it would divide by zero, so the field
  // stays empty.
  d.fps_exibido = Valor::medido(0);
  EXPECT_FALSE(comparar_rodadas_de_geracao(d, ligada(), Equilibrado, 144, {}, {}).exibido_pct);
}

TEST(AvaliarArtefatos, NotaENivel) {
  using enum ArtefatoDeGeracao;
  using enum IntensidadeDoArtefato;
  using enum NivelDosArtefatos;
  struct Caso {
    const char* nome;
    std::vector<ArtefatoRelatado> lista;
    std::optional<NotaDosArtefatos> esperada;
  } casos[] = {
      {"nenhum relato", {}, std::nullopt},
      {"dois leves", {{Fantasmas, Leve}, {InterfaceTremida, Leve}}, NotaDosArtefatos{80, Aceitavel}},
      {"um forte é sempre incômodo", {{RespostaPesada, Forte}}, NotaDosArtefatos{63, Incomodo}},
      {"cinco borrados leves", std::vector<ArtefatoRelatado>(5, {Borrado, Leve}), NotaDosArtefatos{60, Aceitavel}},
      {"seis borrados leves", std::vector<ArtefatoRelatado>(6, {Borrado, Leve}), NotaDosArtefatos{52, Incomodo}},
      {"visto mas nenhum", {{Fantasmas, Nenhuma}}, NotaDosArtefatos{100, Limpo}},
      {"tudo forte fica em zero", std::vector<ArtefatoRelatado>(4, {InterfaceTremida, Forte}), NotaDosArtefatos{0, Incomodo}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(avaliar_artefatos(c.lista), c.esperada);
  }
}

TEST(EscolherMelhor, SoAsQueFicamEAUltimaNoEmpate) {
  const auto d = desligada();
  const auto g = ligada();
  auto pior = ligada();
  pior.fps_exibido = Valor::medido(120);
  // Two identical rounds tie and the later index wins. The next line shows that position decides
  // ties alone: 120 shown reaches 83% of 144 Hz, so the earlier, better round is chosen.
  EXPECT_EQ(escolher_melhor_rodada(d, std::vector{g, g}, MaximaFluidez, 144), 1u);
  EXPECT_EQ(escolher_melhor_rodada(d, std::vector{g, pior}, MaximaFluidez, 144), 0u);
  // Under Competitivo the verdict on this round is to turn generation off, so no candidate is
  // left, and the answer is empty instead of the least bad index.
  EXPECT_EQ(escolher_melhor_rodada(d, std::vector{g, g}, Competitivo, 144), std::nullopt);
  EXPECT_EQ(escolher_melhor_rodada(d, std::vector<RodadaDeGeracao>{}, MaximaFluidez, 144), std::nullopt);
}

}  // namespace
}  // namespace quelmo::testes
