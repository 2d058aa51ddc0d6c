/*
 * Exercises core topology, process affinity and the alternating core test in three layers.
 * Hand-built Windows records go through the topology parser, and the resulting core classes become
 * bit masks. Affinity calls then run against a simulated 20-core machine, which a platform guard
 * puts in place for the length of a test. The last group drives testar_nucleos_do_jogo through
 * callbacks of JogoRoteirizado, whose current mask decides which scripted reading comes next, so
 * the order of mask changes and measurements matters.
 */
#include "turbo/afinidade_do_jogo.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <tuple>

#include <fmt/format.h>

#include "so/plataforma.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"

namespace quelmo::turbo {
namespace {

using ssim = so::simulado::EstadoDaMaquina;

// One RelationProcessorCore record of one group, as Windows lays it out (48 bytes).
void anexar_nucleo(std::vector<std::uint8_t>& b, std::uint8_t classe, std::uint64_t mascara, std::uint32_t relacao = 0) {
  // The fields written below sit at fixed offsets: relation at 0, record size at 4, efficiency
  // class at 9, group count at 30 and the group's mask at 32. Everything left at zero includes the
  // group number after the mask, so each record describes group 0.
  std::vector<std::uint8_t> r(48, 0);
  const std::uint32_t tamanho = 48;
  const std::uint16_t grupos = 1;
  std::memcpy(r.data(), &relacao, 4);
  std::memcpy(r.data() + 4, &tamanho, 4);
  r[9] = classe;
  std::memcpy(r.data() + 30, &grupos, 2);
  std::memcpy(r.data() + 32, &mascara, 8);
  b.insert(b.end(), r.begin(), r.end());
}

// Each set bit of a mask becomes one logical core, and the bits of one record share a physical
// core. Masks 0b11 and 0b1100 therefore give logical 0 and 1 on physical 0, and logical 2 and 3 on
// physical 1.
TEST(TopologiaDeNucleos, ClassesDosNucleosPelosRegistros) {
  using C = ClasseDeNucleo;
  struct Caso {
    const char* nome;
    std::vector<std::pair<std::uint8_t, std::uint64_t>> nucleos;
    bool hibrido;
    std::vector<NucleoLogico> esperado;
  };
  // Only the highest class present counts as performance; every lower one is efficiency, and a
  // single class makes the cores uniform. In the last case mask 0b100 is listed first, so logical
  // 2 gets physical 0 yet still comes last in the result.
  const std::vector<Caso> casos = {
      {"uma classe so: nada hibrido", {{0, 0b11}, {0, 0b1100}}, false,
       {{0, 0, C::Uniforme}, {1, 0, C::Uniforme}, {2, 1, C::Uniforme}, {3, 1, C::Uniforme}}},
      {"classes 0 e 1: a 1 e desempenho", {{0, 0b1}, {1, 0b110}}, true,
       {{0, 0, C::Eficiencia}, {1, 1, C::Desempenho}, {2, 1, C::Desempenho}}},
      {"classes 0, 1 e 2: so a 2", {{2, 0b1}, {1, 0b10}, {0, 0b100}}, true,
       {{0, 0, C::Desempenho}, {1, 1, C::Eficiencia}, {2, 2, C::Eficiencia}}},
      {"eficiencia listada antes: ordem pelo indice, fisico pela lista", {{0, 0b100}, {1, 0b11}}, true,
       {{0, 1, C::Desempenho}, {1, 1, C::Desempenho}, {2, 0, C::Eficiencia}}},
  };
  for (const auto& c : casos) {
    std::vector<std::uint8_t> b;
    for (const auto& [classe, mascara] : c.nucleos) anexar_nucleo(b, classe, mascara);
    const auto t = topologia_dos_registros_de_nucleos(b);
    ASSERT_TRUE(t) << c.nome;
    EXPECT_EQ(t->hibrido, c.hibrido) << c.nome;
    EXPECT_EQ(t->nucleos, c.esperado) << c.nome;
  }
}

TEST(TopologiaDeNucleos, OutrasRelacoesSaoPuladasESemNucleoNaoHaLista) {
  std::vector<std::uint8_t> b;
  anexar_nucleo(b, 0, 0b1111, 2);  // a cache record, not a core
  EXPECT_FALSE(topologia_dos_registros_de_nucleos(b));
  // The core goes into the same buffer after the skipped record, so the parser has to step over
  // that record to reach it. Counting the first mask too would give five cores instead of one.
  anexar_nucleo(b, 1, 0b1);
  const auto t = topologia_dos_registros_de_nucleos(b);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->nucleos.size(), 1u);
  EXPECT_FALSE(topologia_dos_registros_de_nucleos({}));
}

TEST(TopologiaDeNucleos, MascaraSoExisteComNucleosAte63) {
  // Cores 0 and 3 set bits 1 and 8, which make 9. An empty list gives no mask rather than zero,
  // and core 64 has no bit in 64, so the whole list is refused instead of being cut down to core
  // 2.
  EXPECT_EQ(mascara_dos_nucleos({0, 3}), 0b1001u);
  EXPECT_FALSE(mascara_dos_nucleos({}));
  EXPECT_FALSE(mascara_dos_nucleos({2, 64}));
  TopologiaDeNucleos uniforme{{{0, 0, ClasseDeNucleo::Uniforme}}, false};
  EXPECT_FALSE(mascara_de_desempenho(uniforme));
}

TEST(TopologiaDeNucleos, OPcSimuladoHibridoDa20LogicosE4095) {
  auto pc = so::simulado::MaquinaDeTeste().criar();
  // ler_topologia_de_nucleos takes no machine as argument, so the guard must be alive while it
  // runs. The expected 4095 is the twelve lowest bits, which are the performance cores among the
  // 20 logical ones.
  so::GuardaDePlataforma g(pc.plataforma);
  const auto t = ler_topologia_de_nucleos();
  ASSERT_TRUE(t);
  EXPECT_EQ(t->nucleos.size(), 20u);
  EXPECT_TRUE(t->hibrido);
  EXPECT_EQ(mascara_de_desempenho(*t), 4095u);
}

// Returns the first process whose name matches exactly, case included, or 0 when there is none. A
// test must therefore add the process under the same spelling it asks for.
std::uint32_t pid_de(so::simulado::Maquina& m, std::string_view nome) {
  return m.consultar([&](const ssim& e) {
    for (const auto& p : e.processos)
      if (p.nome == nome) return p.pid;
    return 0u;
  });
}

TEST(AfinidadeDoJogo, RecusasDoPinoComSeusTextos) {
  // The messages are compared whole, so a change of wording in the tested code has to be repeated
  // here.
  const std::string vanguard =
      "Não mexi nos núcleos do jogo: o Riot Vanguard está ativo, e alterar o processo do jogo com ele rodando é "
      "risco desnecessário. Nenhum ganho de núcleo vale uma conta banida.";
  const std::string grupo =
      "a seleção inclui núcleo que este processo não pode usar. Em máquina com mais de 64 núcleos lógicos, o Windows "
      "divide os processadores em grupos e um processo só enxerga o grupo dele.";
  struct Caso {
    const char* nome;
    bool com_vanguard;
    bool protegido;
    bool pid_que_fechou;
    std::uint64_t mascara;
    std::string esperado;
  };
  // Each row breaks one condition. The first asks for all 20 cores and is still refused, so an
  // active anticheat blocks even giving cores back. Bit 25 lies outside the simulated system mask,
  // which ends at bit 19.
  const std::vector<Caso> casos = {
      {"anticheat ativo recusa ate devolver todos", true, false, false, (1ull << 20) - 1, vanguard},
      {"mascara vazia", false, false, false, 0, "uma máscara sem nenhum núcleo pararia o processo."},
      {"nucleo fora do grupo", false, false, false, 1ull << 25, grupo},
      {"processo que fechou", false, false, true, 4095,
       "o processo não existe mais — ele fechou entre a leitura e agora."},
      {"protegido: le com a consulta limitada, mas nao troca", false, true, false, 4095,
       "o Windows negou acesso a este processo. Jogos com anticheat costumam bloquear isso, e alguns exigem que o "
       "QUELMO rode como administrador."},
  };
  for (const auto& c : casos) {
    auto pc = so::simulado::MaquinaDeTeste()
                  .processo("cs2.exe")
                  .com([&](ssim& e) {
                    // The anticheat is represented just by a running process of this name; no
                    // service or driver is set up for it.
                    if (c.com_vanguard) {
                      so::simulado::ProcessoSimulado v;
                      v.nome = "vgc.exe";
                      v.pid = 90001;
                      e.processos.push_back(v);
                    }
                    for (auto& p : e.processos)
                      if (p.nome == "cs2.exe") p.protegido = c.protegido;
                  })
                  .criar();
    so::GuardaDePlataforma g(pc.plataforma);
    const std::uint32_t pid = c.pid_que_fechou ? 777777 : pid_de(*pc.maquina, "cs2.exe");
    const auto r = definir_afinidade_do_jogo(pid, c.mascara);
    ASSERT_FALSE(r) << c.nome;
    EXPECT_EQ(r.error(), c.esperado) << c.nome;
    // Protection blocks the change but not the query, so a caller may still show the current mask
    // of a game it cannot pin.
    if (c.protegido) { EXPECT_TRUE(ler_afinidade_do_processo(pid)) << c.nome; }
  }
}

// Releasing takes only the pid, so the full mask has to come from the system mask and not from the
// caller. The process goes from 4095 back to 1048575, which is 20 set bits.
TEST(AfinidadeDoJogo, PrendeESoltaNaMascaraDoSistema) {
  auto pc = so::simulado::MaquinaDeTeste().processo("cs2.exe").criar();
  so::GuardaDePlataforma g(pc.plataforma);
  const auto pid = pid_de(*pc.maquina, "cs2.exe");
  ASSERT_TRUE(definir_afinidade_do_jogo(pid, 4095));
  auto m = ler_afinidade_do_processo(pid);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->processo, 4095u);
  EXPECT_EQ(m->sistema, (1ull << 20) - 1);
  ASSERT_TRUE(soltar_jogo_em_todos_os_nucleos(pid));
  EXPECT_EQ(ler_afinidade_do_processo(pid)->processo, (1ull << 20) - 1);
}

TEST(AfinidadeDoJogo, RecusaDoWindowsAoTrocarLevaOCodigo) {
  // The simulator fails this one operation for this one process with code 31, and the number must
  // reach the message unchanged.
  auto pc = so::simulado::MaquinaDeTeste().processo("cs2.exe").falha("controle.definir_afinidade", "cs2.exe", 31).criar();
  so::GuardaDePlataforma g(pc.plataforma);
  const auto r = definir_afinidade_do_jogo(pid_de(*pc.maquina, "cs2.exe"), 4095);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "o Windows recusou a mudança (erro 31).");
}

// A scripted game: every measurement returns the next reading of the side the game is on.
struct JogoRoteirizado {
  std::optional<TopologiaDeNucleos> topologia;
  // The scripted side is recognised by comparing atual with sistema, so both start equal: the game
  // begins free on all 20 cores.
  std::uint64_t sistema = (1ull << 20) - 1;
  std::uint64_t atual = (1ull << 20) - 1;
  // Readings are consumed from the front, one per measurement on that side. A complete run needs
  // three in each list.
  std::vector<LeituraDosQuadros> todos, desempenho;
  int falha_na_medicao = -1;  // 0-based measurement that fails
  int medicoes = 0;
  // Every mask requested, in order and including repeats, so a test can check the sequence and not
  // just where the game ends.
  std::vector<std::uint64_t> trocas;
  std::vector<ResultadoCpuSet> guardados;

  // The callbacks capture this, so the scripted game must stay alive and in place for as long as
  // the returned environment is used.
  AmbienteDoTesteDeNucleos ambiente() {
    AmbienteDoTesteDeNucleos a;
    a.topologia = [this] { return topologia; };
    a.ler_afinidade = [this](std::uint32_t) -> Resultado<so::AfinidadesDoProcesso> {
      return so::AfinidadesDoProcesso{atual, sistema};
    };
    a.definir_afinidade = [this](std::uint32_t, std::uint64_t m) -> Resultado<void> {
      trocas.push_back(m);
      atual = m;
      return {};
    };
    // Returning at once lets a test go through the settling pauses without waiting for them.
    a.dormir = [](so::Duracao) {};
    a.medir = [this](std::uint32_t, const std::string&, std::uint64_t s) -> Resultado<LeituraDosQuadros> {
      EXPECT_EQ(s, 10u);
      // The counter advances even when the measurement fails, and the failure uses up no reading.
      // The default of -1 never equals a count that starts at 0, so nothing fails unless a test
      // asks for it.
      if (medicoes++ == falha_na_medicao) return falha("Medir quadros exige executar como administrador.");
      auto& lado = atual == sistema ? todos : desempenho;
      // The side must still hold a reading here, because front() on an empty vector is undefined
      // behaviour.
      const auto q = lado.front();
      lado.erase(lado.begin());
      return q;
    };
    a.agora_unix = [] { return std::uint64_t{1'700'000'000}; };
    a.guardar = [this](const ResultadoCpuSet& r) -> Resultado<void> {
      guardados.push_back(r);
      return {};
    };
    return a;
  }
};

// Logical 0 to 11 pair up on physical cores 0 to 5, and logical 12 to 19 each get their own, 6 to
// 13. The performance mask is therefore the low twelve bits, 4095.
TopologiaDeNucleos hibrida() {
  TopologiaDeNucleos t;
  t.hibrido = true;
  for (std::uint32_t i = 0; i < 20; ++i)
    t.nucleos.push_back({i, i < 12 ? i / 2 : i - 6, i < 12 ? ClasseDeNucleo::Desempenho : ClasseDeNucleo::Eficiencia});
  return t;
}

TEST(TesteDeNucleos, EscolheOLadoMelhorEDeixaOJogoNele) {
  const std::uint64_t todos = (1ull << 20) - 1;
  struct Caso {
    const char* nome;
    std::vector<LeituraDosQuadros> todos, desempenho;
    EscolhaDeNucleos escolha;
    std::uint64_t fica;
  };
  // The first row gains 20 fps with an equal low and moves to the performance cores. The second
  // has the same gain, but its low falls from 150 to 130 and that outweighs it. In the third both
  // sides average 200 and 150, so all cores stay.
  const std::vector<Caso> casos = {
      {"+10% de fps, low igual", {{200, 150}, {202, 152}, {198, 148}}, {{220, 150}, {222, 152}, {218, 148}},
       EscolhaDeNucleos::SoDesempenho, 4095},
      {"fps sobe mas o low cai", {{200, 150}, {202, 151}, {198, 149}}, {{220, 130}, {222, 131}, {218, 129}},
       EscolhaDeNucleos::TodosOsNucleos, todos},
      {"tudo dentro do ruido", {{200, 150}, {210, 160}, {190, 140}}, {{205, 155}, {195, 145}, {200, 150}},
       EscolhaDeNucleos::TodosOsNucleos, todos},
  };
  for (const auto& c : casos) {
    JogoRoteirizado j;
    j.topologia = hibrida();
    j.todos = c.todos;
    j.desempenho = c.desempenho;
    const auto r = testar_nucleos_do_jogo(j.ambiente(), 42, "CS2.exe");
    ASSERT_TRUE(r) << c.nome << ": " << r.error();
    EXPECT_EQ(r->escolha, c.escolha) << c.nome;
    EXPECT_EQ(j.atual, c.fica) << c.nome;
    // The name went in as CS2.exe; the result carries it in lower case, and the stored record must
    // equal the returned one.
    EXPECT_EQ(r->executavel, "cs2.exe") << c.nome;
    ASSERT_EQ(j.guardados.size(), 1u) << c.nome;
    EXPECT_EQ(j.guardados[0], *r) << c.nome;
    // Alternating sides: all, performance, three times, then the choice.
    const std::vector<std::uint64_t> esperado = {todos, 4095, todos, 4095, todos, 4095, c.fica};
    // The choice is applied even when the game is already there: when performance wins, the list
    // ends with 4095 twice.
    EXPECT_EQ(j.trocas, esperado) << c.nome;
  }
}

TEST(TesteDeNucleos, MediasERecomputaveisPelasSeisLeituras) {
  JogoRoteirizado j;
  j.topologia = hibrida();
  j.todos = {{200, 150}, {202, 152}, {198, 148}};
  j.desempenho = {{220, 150}, {222, 152}, {218, 148}};
  const auto r = testar_nucleos_do_jogo(j.ambiente(), 42, "cs2.exe");
  ASSERT_TRUE(r);
  EXPECT_DOUBLE_EQ(r->fps_todos, 200);
  EXPECT_DOUBLE_EQ(r->fps_desempenho, 220);
  const auto* d = std::get_if<medicao::repeticoes::DiferencaReal>(&r->diferenca_fps.valor);
  ASSERT_TRUE(d);
  EXPECT_DOUBLE_EQ(d->delta, 20);
  // Both sides: sd 2, margin t(2) = 4.303 × 2 / √3; the gap is what lies between the intervals.
  const double margem = 4.303 * 2 / std::sqrt(3.0);
  // The margin is about 4.97, so the intervals end at 204.97 and begin at 215.03, leaving a gap
  // near 10.06. The tolerance absorbs rounding in the t value.
  EXPECT_NEAR(d->folga, 20 - 2 * margem, 0.01);
  EXPECT_EQ(r->quando, 1'700'000'000u);
}

// Each step names the side the game is on while it is measured, and the time left counts down the
// fixed 1 s settle and 10 s measured of the sides still to come.
TEST(TesteDeNucleos, CadaPassoDizOLadoQueMedeEOTempoQueFalta) {
  JogoRoteirizado j;
  j.topologia = hibrida();
  j.todos = {{200, 150}, {202, 152}, {198, 148}};
  j.desempenho = {{220, 150}, {222, 152}, {218, 148}};
  auto a = j.ambiente();
  std::vector<std::tuple<std::uint32_t, std::uint32_t, std::optional<std::uint32_t>, bool, std::string>> passos;
  // The mask is read at the moment the step is emitted, which proves that the switch comes before
  // the announcement.
  a.emitir = [&](const base::PassoDeProgresso& p) {
    passos.emplace_back(p.passo, p.total, p.restante_s, j.atual == j.sistema, p.frase);
  };
  ASSERT_TRUE(testar_nucleos_do_jogo(a, 42, "cs2.exe"));
  ASSERT_EQ(passos.size(), 6u);
  for (std::uint32_t k = 0; k < 6; ++k) {
    const auto& [passo, total, restante, em_todos, frase] = passos[k];
    EXPECT_EQ(passo, k + 1);
    EXPECT_EQ(total, 6u);
    // The side being announced counts in full, so the values run 66, 55, 44 down to 11 and never
    // reach 0.
    EXPECT_EQ(restante, (6 - k) * 11u) << frase;
    EXPECT_EQ(em_todos, k % 2 == 0) << frase;
    EXPECT_NE(frase.find(em_todos ? "em todos os núcleos" : "só nos de desempenho"), std::string::npos) << frase;
    EXPECT_NE(frase.find(fmt::format("Rodada {} de 3", k / 2 + 1)), std::string::npos) << frase;
  }
}

TEST(TesteDeNucleos, FalhaNoMeioDevolveTodosOsNucleosENaoGuarda) {
  JogoRoteirizado j;
  j.topologia = hibrida();
  j.todos = {{200, 150}, {202, 152}, {198, 148}};
  j.desempenho = {{220, 150}, {222, 152}, {218, 148}};
  j.falha_na_medicao = 3;  // the second round's performance side
  const auto r = testar_nucleos_do_jogo(j.ambiente(), 42, "cs2.exe");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Medir quadros exige executar como administrador.");
  // The failure comes while the game is held on 4095, so this passes only if the error path
  // restores the full mask before returning.
  EXPECT_EQ(j.atual, j.sistema);
  EXPECT_TRUE(j.guardados.empty());
}

TEST(TesteDeNucleos, SemNucleoMelhorNaoTocaNoJogo) {
  struct Caso {
    const char* nome;
    std::optional<TopologiaDeNucleos> topologia;
    std::string esperado;
  };
  // A missing core list and a list without better cores give different messages, and both must
  // stop the run before the first mask change or measurement.
  const std::vector<Caso> casos = {
      {"sem lista", std::nullopt, "o Windows não informou a lista de núcleos desta máquina."},
      {"uniforme", TopologiaDeNucleos{{{0, 0, ClasseDeNucleo::Uniforme}, {1, 1, ClasseDeNucleo::Uniforme}}, false},
       std::string(PROCESSADOR_SEM_NUCLEO_MELHOR)},
  };
  for (const auto& c : casos) {
    JogoRoteirizado j;
    j.topologia = c.topologia;
    const auto r = testar_nucleos_do_jogo(j.ambiente(), 42, "cs2.exe");
    ASSERT_FALSE(r) << c.nome;
    EXPECT_EQ(r.error(), c.esperado) << c.nome;
    EXPECT_TRUE(j.trocas.empty()) << c.nome;
    EXPECT_EQ(j.medicoes, 0) << c.nome;
  }
}

}  // namespace
}  // namespace quelmo::turbo
