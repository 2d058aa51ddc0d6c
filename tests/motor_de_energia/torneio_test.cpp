/*
 * Checks the energy tournament in three layers: correcting drift from repeated base measurements,
 * generating neighbours of a winner, and the whole run. The full runs go through
 * rodar_torneio_de_energia with an AmbienteDoTorneio whose callbacks come from Torneio, which
 * scripts each candidate's fps and logs writes, measurements, restores and marker changes in
 * order. The tests then read that log, because the order matters: the current plan is measured
 * before the marker is set, and a run that set it must end by restoring and clearing it. The
 * cancel flag is global, so a case that sets it has to reset it.
 */
#include "motor_de_energia/torneio.hpp"

#include <gtest/gtest.h>

#include <map>

#include "so/plataforma.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"

namespace quelmo::motor_de_energia {
namespace {

// Derives a whole measurement from one number: 100 fps gives 50, 25 and a 10 ms frame time, with a
// single repetition. An empty fps leaves the candidate without frames, as if its measurement had
// failed.
ResultadoDoCandidato com_fps(std::string id, std::optional<double> fps) {
  ResultadoDoCandidato r;
  r.candidato = std::move(id);
  if (fps) {
    r.quadros = Quadros{*fps, *fps / 2, *fps / 4, 1000 / *fps};
    r.fps_repeticoes = {*fps};
  }
  return r;
}

TEST(DerivaPelaBase, InterpolaEntreAsMedidasDoPadrao) {
  // Base points (1, 100) and (5, 90); "atual" before the first keeps factor 1.
  const std::vector<ResultadoDoCandidato> rs = {com_fps("atual", 80),  com_fps("w", 100), com_fps("a", 95),
                                                com_fps("b", 95),      com_fps("c", 95),  com_fps("w#2", 90),
                                                com_fps("d", 90),      com_fps("w#3", std::nullopt)};
  const auto c = corrigir_deriva_pela_base(rs, "w");
  // Eight entries go in and six come out: "w#2" and "w#3" only serve as base points and are
  // dropped. Both come after "c", so indexes 0 to 4 match the input, while c[5] is "d" from
  // position 6.
  ASSERT_EQ(c.size(), 6u);
  EXPECT_EQ(c[0], rs[0]);
  EXPECT_EQ(c[1], rs[1]);
  EXPECT_DOUBLE_EQ(c[3].quadros->fps, 95 * 100 / 95.0);  // position 3: base 95
  // At position 2, a quarter of the way from 1 to 5, the base is 100 - 10 / 4 = 97.5, so 95 fps is
  // scaled by 100 / 97.5 to about 97.4.
  EXPECT_DOUBLE_EQ(c[2].quadros->fps, 95 * 100 / 97.5);
  // A frame time shrinks when fps grows, so it is divided by the same factor.
  EXPECT_DOUBLE_EQ(c[3].quadros->p99_ms, (1000 / 95.0) / (100 / 95.0));
  EXPECT_DOUBLE_EQ(c[5].quadros->fps, 90 * 100 / 90.0);  // after the last point: its fps
  EXPECT_DOUBLE_EQ(c[5].fps_repeticoes.at(0), 100);
  EXPECT_EQ(c[5].candidato, "d");

  // "w2" is another candidate, not a re-measurement of "w".
  const std::vector<ResultadoDoCandidato> um = {com_fps("w", 100), com_fps("w2", 50), com_fps("w#2", std::nullopt)};
  // One usable base point leaves no drift to estimate: the numbers stay as measured, and only the
  // failed repeat "w#2" is removed.
  EXPECT_EQ(corrigir_deriva_pela_base(um, "w"), (std::vector<ResultadoDoCandidato>{um[0], um[1]}));
  // Neither an absent measurement nor 0 fps can serve as a base, so the list comes back whole,
  // repeat included.
  const std::vector<ResultadoDoCandidato> nenhum = {com_fps("w", std::nullopt), com_fps("a", 50), com_fps("w#2", 0)};
  EXPECT_EQ(corrigir_deriva_pela_base(nenhum, "w"), nenhum);
}

TEST(VizinhosDoVencedor, EppEEstacionamento) {
  using energia::ControleDaCpu;
  auto p = [](std::optional<std::uint32_t> epp, Estacionamento e) {
    Parametros x;
    x.epp_bruto = epp;
    x.estacionamento = e;
    return x;
  };
  struct Caso {
    Parametros entrada;
    bool notebook;
    ControleDaCpu controle;
    std::vector<Parametros> esperado;
  };
  const auto A = Estacionamento::Adaptativo, T = Estacionamento::TodosAcordados, W = Estacionamento::Windows;
  // EPP moves 16 down and up, held within 0 to 255: 8 gives 0 and 24, 250 gives 234 and 255. A
  // step that lands on the starting value is left out, so 0 gives only 16. Parking adds one
  // neighbour on a desktop and none on a notebook. When the operating system controls the CPU, EPP
  // is not varied. The vectors are compared in order: lower EPP, higher EPP, parking.
  const std::vector<Caso> casos = {
      {p(8, A), false, ControleDaCpu::HardwareHwp, {p(0, A), p(24, A), p(8, T)}},
      {p(250, W), false, ControleDaCpu::HardwareCppc, {p(234, W), p(255, W), p(250, A)}},
      {p(0, T), false, ControleDaCpu::HardwareHwp, {p(16, T), p(0, A)}},
      {p(255, A), true, ControleDaCpu::HardwareHwp, {p(239, A)}},
      {p(8, W), false, ControleDaCpu::SistemaOperacional, {p(8, A)}},
      {p(std::nullopt, A), true, ControleDaCpu::HardwareHwp, {}},
  };
  for (std::size_t i = 0; i < casos.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(gerar_vizinhos(casos[i].entrada, casos[i].notebook, casos[i].controle), casos[i].esperado);
  }
}

struct Leitura {
  RetratoDeEnergia maquina;
  std::vector<AjusteLido> balanced;
};

// The simulated PC is read once and the result kept for later calls. The platform guard ends
// inside the lambda, so callers get plain data that does not need this machine to be active.
const Leitura& desktop() {
  static const Leitura l = [] {
    auto pc = so::simulado::MaquinaDeTeste("desktop-gamer").criar();
    so::GuardaDePlataforma guarda(pc.plataforma);
    Leitura x{energia::retrato_de_energia(), energia::ler_ajustes_do_plano(GUID_EQUILIBRADO).value().ajustes};
    return x;
  }();
  return l;
}

// The run against a scripted machine: each candidate's fps, and everything the run did, in order.
struct Torneio {
  std::map<std::string, double> fps;  // by candidate id; the rest measure 100
  std::vector<std::string> feitos;
  std::vector<PassoDaCalibracao> passos;
  std::string inativo;                  // a candidate whose write leaves another plan active
  std::string cancelar_apos;            // the cancel is asked while this one is measured
  std::vector<std::vector<std::string>> aliases;

  // The callbacks capture this, so the Torneio must stay alive and in place for as long as the
  // environment is used.
  AmbienteDoTorneio ambiente() {
    AmbienteDoTorneio a;
    a.retrato = [] {
      auto r = desktop().maquina;
      r.plano_ativo_nome = "Equilibrado";
      return r;
    };
    a.ler_equilibrado = []() -> Resultado<std::vector<AjusteLido>> { return desktop().balanced; };
    a.gravar = [this](const Candidato& c, const std::vector<std::string>& al) -> Resultado<AplicacaoDeEnergia> {
      feitos.push_back("gravar " + c.id);
      aliases.push_back(al);
      // The last field says whether the written plan became active; it is false only for the
      // candidate named in inativo.
      return AplicacaoDeEnergia{"guid-quelmo", c.id, 1, {}, {}, c.id != inativo};
    };
    a.plano_ativo = [] { return std::string("381b4222-f694-41f0-9685-ff5bb260df2e"); };
    a.medir = [this](std::string_view id) -> Resultado<MedicaoDoCandidato> {
      feitos.push_back("medir " + std::string(id));
      // The measurement still succeeds after asking for the cancel, so the run itself has to
      // notice the flag.
      if (id == cancelar_apos) calibracao_cancelada() = true;
      const auto it = fps.find(std::string(id));
      const double f = it == fps.end() ? 100 : it->second;
      MedicaoDoCandidato m;
      m.resultado = com_fps(std::string(id), f);
      // Two equal repetitions replace the single one from com_fps, so neither few repetitions nor
      // spread lowers the result.
      m.resultado.fps_repeticoes = {f, f};
      return m;
    };
    a.restaurar = [this](bool recriar) -> Resultado<void> {
      feitos.push_back(recriar ? "restaurar recriando" : "restaurar");
      return {};
    };
    a.marcar_teste = [this](bool l) { feitos.push_back(l ? "marcar" : "desmarcar"); };
    a.emitir = [this](const PassoDaCalibracao& p) { passos.push_back(p); };
    return a;
  }
};

// The calibration's cancel and last result are the run's: each test is a run of its own machine.
class Calibracao : public ::testing::Test {
 protected:
  so::simulado::MaquinaPronta pc_ = so::simulado::MaquinaDeTeste().criar();
  // Declared after pc_, the guard is built once the platform exists and destroyed before it goes
  // away; swapping the two members would break that.
  so::GuardaDePlataforma guarda_{pc_.plataforma};
};

TEST_F(Calibracao, DesktopComUmCandidatoMelhor) {
  Torneio t;
  t.fps["b"] = 105;
  const auto r = rodar_torneio_de_energia(t.ambiente(), std::string("cs2"), false);
  ASSERT_TRUE(r) << r.error();
  ASSERT_GE(t.passos.size(), 8u);
  for (std::uint32_t i = 0; i < 8; ++i) {
    EXPECT_EQ(t.passos[i].passo, i + 1);
    EXPECT_EQ(t.passos[i].total, 12u);
  }
  EXPECT_EQ(t.passos[0].frase,
            "Medindo o plano que você usa hoje (Equilibrado) antes de mudar qualquer coisa. Continue jogando na mesma cena.");
  EXPECT_EQ(t.passos[2].frase, "Candidato 2 de 5: Resposta máxima. Continue jogando na mesma cena.");
  EXPECT_EQ(t.passos[4].frase, "Conferindo o padrão de novo (2ª vez) para descontar o aquecimento…");
  EXPECT_EQ(t.passos[7].frase, "Conferindo o padrão uma última vez…");
  // Refinement: its own total, and the base measured again last.
  const auto m = static_cast<std::uint32_t>(t.passos.size() - 9);
  ASSERT_GE(m, 1u);
  for (std::size_t i = 8; i < t.passos.size(); ++i) EXPECT_EQ(t.passos[i].total, 9 + m);
  EXPECT_EQ(t.passos.back().frase, "Conferindo o padrão no fim do ajuste fino…");

  ASSERT_GE(t.feitos.size(), 3u);
  // Measuring the current plan changes nothing, so it comes before the marker.
  EXPECT_EQ(t.feitos[0], "medir atual");
  EXPECT_EQ(t.feitos[1], "marcar");
  EXPECT_EQ(std::vector<std::string>(t.feitos.end() - 2, t.feitos.end()),
            (std::vector<std::string>{"restaurar", "desmarcar"}));

  // The result carries the label shown to the user, not the id "b" used in the script.
  EXPECT_EQ(r->vencedor, "Adaptativo");
  EXPECT_FALSE(r->fica_o_atual);
  EXPECT_TRUE(r->pode_aplicar);
  ASSERT_TRUE(r->parametros);
  EXPECT_TRUE(r->mediu_com_jogo);
  EXPECT_EQ(r->aviso, std::nullopt);
  ASSERT_FALSE(r->candidatos.empty());
  EXPECT_EQ(r->candidatos.front().rotulo, "Adaptativo");
  EXPECT_TRUE(r->candidatos.front().vencedor);
  EXPECT_TRUE(std::is_sorted(r->candidatos.begin(), r->candidatos.end(),
                             [](const auto& x, const auto& y) { return x.nota > y.nota; }));
  const auto j = json::escrever(*r);
  std::vector<std::string> chaves;
  for (const auto& [k, v] : j.items()) chaves.push_back(k);
  // The comparison fixes the order of the keys as well as their names. The parameters, though set
  // in the result, are not written, while "aviso" appears even when empty.
  EXPECT_EQ(chaves, (std::vector<std::string>{"vencedor", "fica_o_atual", "pode_aplicar", "confianca_pct", "fps_pct",
                                              "low_1_pct", "p99_pct", "temperatura_delta_c", "candidatos", "achados",
                                              "mediu_com_jogo", "aviso"}));
}

TEST_F(Calibracao, RefinoQueVenceFicaGuardado) {
  Torneio t;
  t.fps["b"] = 105;
  t.fps["refino-1"] = 112;
  const auto r = rodar_torneio_de_energia(t.ambiente(), std::nullopt, true);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->vencedor, "Ajuste fino 1 do vencedor");
  // The stored calibration must hold the refined parameters, not those of "b", which won the first
  // phase with 105 against 112 here.
  EXPECT_EQ(ler_ultima_calibracao(), r->parametros);
  EXPECT_FALSE(r->mediu_com_jogo);
  EXPECT_NE(t.passos.front().frase.find("Deixe o PC parado."), std::string::npos);
  // The third argument, true in this run, reaches the restore callback as recriar. This is the
  // entry before the last because clearing the marker comes after it.
  EXPECT_EQ(t.feitos[t.feitos.size() - 2], "restaurar recriando");
}

TEST_F(Calibracao, ParadasPassamPeloFim) {
  struct Caso {
    const char* nome;
    std::string inativo, cancelar_apos;
    bool cancelada_antes;
    std::string erro;
  };
  const std::vector<Caso> casos = {
      {"cancelada antes do primeiro candidato", "", "", true, "Calibração cancelada."},
      {"cancelada no meio", "", "a", false, "Calibração cancelada."},
      {"candidato que nao ficou ativo", "a", "", false,
       "Parou no candidato \"Resposta máxima\": O Windows aceitou trocar o plano, mas o ativo continua "
       "381b4222-f694-41f0-9685-ff5bb260df2e."},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    // The flag is set before the run starts, so the first case also requires that the run does not
    // clear a cancel already asked for.
    calibracao_cancelada() = c.cancelada_antes;
    Torneio t;
    t.inativo = c.inativo;
    t.cancelar_apos = c.cancelar_apos;
    const auto r = rodar_torneio_de_energia(t.ambiente(), std::string("cs2"), false);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), c.erro);
    EXPECT_EQ(std::vector<std::string>(t.feitos.end() - 2, t.feitos.end()),
              (std::vector<std::string>{"restaurar", "desmarcar"}));
    // Measuring a candidate that never became active would credit it with another plan's numbers,
    // so no measurement may be logged for it.
    if (!c.inativo.empty()) { EXPECT_EQ(std::count(t.feitos.begin(), t.feitos.end(), "medir " + c.inativo), 0); }
    calibracao_cancelada() = false;
  }
}

TEST_F(Calibracao, FalhaAntesDoMarcadorNaoMexeEmNada) {
  Torneio t;
  auto a = t.ambiente();
  // Only the measurement is replaced; the other callbacks still log into t, so the empty log at
  // the end proves that nothing was marked, written or restored.
  a.medir = [](std::string_view) -> Resultado<MedicaoDoCandidato> {
    return std::unexpected(std::string("Não encontrei cs2 aberto. Abra o jogo para medir com ele."));
  };
  const auto r = rodar_torneio_de_energia(a, std::string("cs2"), false);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Não encontrei cs2 aberto. Abra o jogo para medir com ele.");
  EXPECT_TRUE(t.feitos.empty());
}

}  // namespace
}  // namespace quelmo::motor_de_energia
