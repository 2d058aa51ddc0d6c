// The diagnosis engine over fake checks: order, main cause and what backs it, the conclusion texts,
// the recovery list and its verdict, gaps from errors and exceptions, and the worker count.
#include "diagnostico/motor_do_diagnostico.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <system_error>
#include <stdexcept>

namespace quelmo::diagnostico {
namespace {

// Builds a finding whose defaults are a measured configuration problem fixable in software, so
// each test spells out only the fields it is about. Title and measured text are derived from the
// id, which lets a test see from the conclusion's text which finding it was taken from.
AchadoDaMaquina achado(std::string id, Severity s, CausaDoAchado c = CausaDoAchado::Configuracao,
                       Confianca conf = Confianca::Medido, FixLocation f = FixLocation::Software) {
  AchadoDaMaquina a;
  // From here on the texts use a.id, because the parameter has been moved from.
  a.id = std::move(id);
  a.origem = OrigemDoAchado::Prontidao;
  a.causa = c;
  a.title = "título de " + a.id;
  a.measured = "medido de " + a.id;
  a.severity = s;
  a.fix_location = f;
  a.confianca = conf;
  return a;
}

// The lambda owns a copy of the list and hands out a new copy on each run, so the check stays
// valid after this function returns and can be copied within a table.
Verificacao devolve(std::vector<AchadoDaMaquina> v, OrigemDoAchado o = OrigemDoAchado::Prontidao) {
  return {o, [v] { return SaidaDaVerificacao(v); }};
}
// A check that ends with an error value, as opposed to one that throws; both must end up as gaps.
Verificacao falha(std::string motivo, OrigemDoAchado o) {
  return {o, [motivo] { return SaidaDaVerificacao(std::unexpected(motivo)); }};
}

std::vector<std::string> ids(const std::vector<AchadoDaMaquina>& v) {
  std::vector<std::string> r;
  for (const auto& a : v) r.push_back(a.id);
  return r;
}

// The keys, strongest first, are severity, storage before other causes, confidence, and where the
// fix lies. An inferred storage finding thus precedes a declared configuration one of equal
// severity. Among the rest, declared comes before historical and historical before measured; then
// hardware, BIOS and none. The conflict finding "imp_medido_hw_2" lands before the memory one
// "imp_medido_bios", so causes other than storage do not rank against each other at that point.
TEST(OrdemDosAchados, AsQuatroChavesEmSequencia) {
  using C = CausaDoAchado;
  using K = Confianca;
  using F = FixLocation;
  std::vector<AchadoDaMaquina> v = {
      achado("ok", Severity::Ok, C::Armazenamento, K::Declarado, F::Hardware),
      achado("imp_declarado", Severity::Important, C::Configuracao, K::Declarado),
      achado("imp_disco_inferido", Severity::Important, C::Armazenamento, K::Inferido),
      achado("crit_inferido", Severity::Critical, C::Memoria, K::Inferido, F::None),
      achado("imp_medido_none", Severity::Important, C::Memoria, K::Medido, F::None),
      achado("imp_historico", Severity::Important, C::Memoria, K::Historico, F::Software),
      achado("imp_medido_hw", Severity::Important, C::Memoria, K::Medido, F::Hardware),
      achado("imp_medido_bios", Severity::Important, C::Memoria, K::Medido, F::Bios),
      achado("imp_medido_hw_2", Severity::Important, C::Conflito, K::Medido, F::Hardware),
  };
  // "imp_medido_hw" and "imp_medido_hw_2" tie on these keys and are expected in the order they
  // were added, so the sort has to be stable.
  ordenar_achados(v);
  EXPECT_EQ(ids(v), (std::vector<std::string>{"crit_inferido", "imp_disco_inferido", "imp_declarado", "imp_historico",
                                              "imp_medido_hw", "imp_medido_hw_2", "imp_medido_bios",
                                              "imp_medido_none", "ok"}));
}

TEST(Conclusao, PrincipalCorroboracoesEDetalhe) {
  using C = CausaDoAchado;
  // The findings go in unsorted, with the critical one third, so the function must sort before it
  // picks the main cause.
  auto d = concluir_diagnostico(
      {achado("ok_mem", Severity::Ok, C::Memoria), achado("low_ram", Severity::Important, C::Memoria),
       achado("pressao_recorrente", Severity::Critical, C::Memoria, Confianca::Historico, FixLocation::Hardware),
       achado("pressao_recorrente", Severity::Important, C::Memoria),  // same id from another check
       achado("vbs_running", Severity::Important, C::Configuracao, Confianca::Inferido)},
      {{OrigemDoAchado::Disco, "Espaço em disco", "x"}});
  ASSERT_TRUE(d.principal);
  EXPECT_EQ(d.principal->id, "pressao_recorrente");
  EXPECT_EQ(d.principal, d.achados.front());
  // Backing findings share the main one's cause, are not Ok and have another id. That removes
  // "ok_mem" by severity, the second "pressao_recorrente" by id and "vbs_running" by cause,
  // leaving "low_ram".
  EXPECT_EQ(ids(d.corroboracoes), std::vector<std::string>{"low_ram"});
  EXPECT_EQ(d.frase, "título de pressao_recorrente");
  EXPECT_EQ(d.detalhe, "medido de pressao_recorrente");  // no note about the gap
  EXPECT_EQ(d.recuperacao.perdido, Perdido::Sim);
  using P = PrioridadeDeRecuperacao;
  // The list follows the sorted findings and skips the Ok one. Unlike the backing findings it
  // keeps the repeated id, so "pressao_recorrente" appears twice.
  const std::vector<std::pair<std::string, P>> itens = {
      {"pressao_recorrente", P::P1}, {"low_ram", P::P1}, {"pressao_recorrente", P::P1}, {"vbs_running", P::P3}};
  EXPECT_EQ(d.recuperacao.itens, itens);
}

// Without a finding worse than Ok there is no main cause, and the headline is the same in the four
// cases. Only the detail and the verdict change: passed checks are counted and their measured
// texts joined, and a gap adds a warning to them.
TEST(Conclusao, SemCausaOuSemNada) {
  struct Caso {
    const char* nome;
    std::vector<AchadoDaMaquina> achados;
    std::vector<Lacuna> lacunas;
    std::string detalhe;
    // A gap turns a clean "Nao" into "Incerto", because a check that did not run might have found
    // something. With no finding and no gap the verdict stays "Nao".
    Perdido perdido;
  };
  const Lacuna lacuna{OrigemDoAchado::Esgotamento, "Registro de eventos do Windows", "não abriu"};
  const std::vector<Caso> casos = {
      {"todos passaram", {achado("a", Severity::Ok), achado("b", Severity::Ok)}, {},
       "2 verificações passaram: medido de a · medido de b", Perdido::Nao},
      {"passaram com uma lacuna", {achado("a", Severity::Ok)}, {lacuna},
       "1 verificações passaram: medido de a — mas 1 verificação(ões) não puderam ser feitas, então isto não é um "
       "atestado completo.",
       Perdido::Incerto},
      {"nenhum achado", {}, {lacuna, lacuna}, "Nenhum diagnóstico pôde ser concluído — veja o que faltou abaixo.",
       Perdido::Incerto},
      {"nenhum achado nem lacuna", {}, {}, "Nenhum diagnóstico pôde ser concluído — veja o que faltou abaixo.",
       Perdido::Nao},
  };
  for (const auto& c : casos) {
    const auto d = concluir_diagnostico(c.achados, c.lacunas);
    EXPECT_FALSE(d.principal) << c.nome;
    EXPECT_TRUE(d.corroboracoes.empty()) << c.nome;
    EXPECT_EQ(d.frase, "Não encontramos causa de travamento nesta máquina") << c.nome;
    EXPECT_EQ(d.detalhe, c.detalhe) << c.nome;
    EXPECT_EQ(d.recuperacao.perdido, c.perdido) << c.nome;
    EXPECT_TRUE(d.recuperacao.itens.empty()) << c.nome;
  }
}

// "Sim" needs a P0 or P1 item that is more than inferred. An inferred P1 alone gives "Incerto",
// and so does a gap when there is nothing stronger. P2 and P3 items alone, with no gap, give
// "Nao". In the last row the declared P0 settles it despite the inferred P1 beside it.
TEST(Conclusao, VereditoDaRecuperacao) {
  using C = CausaDoAchado;
  struct Caso {
    const char* nome;
    std::vector<AchadoDaMaquina> achados;
    bool com_lacuna;
    Perdido perdido;
  };
  const std::vector<Caso> casos = {
      {"P0 medido", {achado("boot_limits_present", Severity::Important)}, false, Perdido::Sim},
      {"P1 apenas inferido", {achado("x", Severity::Critical, C::Conflito, Confianca::Inferido)}, false,
       Perdido::Incerto},
      {"só P2 e P3", {achado("x", Severity::Important), achado("y", Severity::Important, C::Conflito, Confianca::Inferido)},
       false, Perdido::Nao},
      {"só P2 com lacuna", {achado("x", Severity::Important)}, true, Perdido::Incerto},
      {"P1 inferido e P0 declarado", {achado("a", Severity::Critical, C::Conflito, Confianca::Inferido),
                                      achado("pagefile_off", Severity::Important, C::Memoria, Confianca::Declarado)},
       false, Perdido::Sim},
  };
  for (const auto& c : casos) {
    std::vector<Lacuna> l;
    // The gap's origin and text play no part in the verdict; only its presence is under test.
    if (c.com_lacuna) l.push_back({OrigemDoAchado::Disco, "Espaço em disco", "x"});
    EXPECT_EQ(concluir_diagnostico(c.achados, l).recuperacao.perdido, c.perdido) << c.nome;
  }
}

// A failing check must not take down the diagnosis: an error value, a standard exception and a
// thrown object of another type each become a gap, and the finding from the first check survives.
TEST(Execucao, ErrosEExcecoesViramLacunasComORotuloDaLinha) {
  // Not derived from std::exception, so a handler for that type alone would miss it, and there is
  // no message to quote.
  struct SemTexto {};
  std::vector<Verificacao> tabela = {
      devolve({achado("a", Severity::Ok)}),
      falha("o log não abriu", OrigemDoAchado::Esgotamento),
      {OrigemDoAchado::Disco, []() -> SaidaDaVerificacao { throw std::runtime_error("índice fora"); }},
      {OrigemDoAchado::Monitor, []() -> SaidaDaVerificacao { throw SemTexto{}; }},
      {OrigemDoAchado::Firmware, []() -> SaidaDaVerificacao { throw std::runtime_error(""); }},
      devolve({}),  // leaves no trace
  };
  // With one logical processor a single worker runs the table from top to bottom, which makes the
  // order of the gaps predictable enough to compare below.
  const auto d = diagnosticar_com(tabela, 1);
  ASSERT_TRUE(d) << d.error();
  EXPECT_EQ(ids(d->achados), std::vector<std::string>{"a"});
  const std::vector<Lacuna> esperadas = {
      {OrigemDoAchado::Esgotamento, "Registro de eventos do Windows", "o log não abriu"},
      {OrigemDoAchado::Disco, "Espaço em disco", "O diagnóstico travou de forma inesperada (pânico): índice fora"},
      {OrigemDoAchado::Monitor, "Monitor e taxa de atualização",
       "O diagnóstico travou de forma inesperada (pânico): motivo desconhecido"},
      {OrigemDoAchado::Firmware, "Memória instalada e BIOS",
       "O diagnóstico travou de forma inesperada (pânico): motivo desconhecido"},
  };
  EXPECT_EQ(d->lacunas, esperadas);  // one worker: in table order
}

// Far more failures than workers, each with the same origin and text: the gaps must neither be
// lost when workers add them side by side nor merged as duplicates. The diagnosis itself still
// succeeds.
TEST(Execucao, VinteFalhas) {
  std::vector<Verificacao> tabela(20, falha("sem acesso", OrigemDoAchado::Boot));
  const auto d = diagnosticar_com(tabela, 8);
  ASSERT_TRUE(d);
  EXPECT_TRUE(d->achados.empty());
  EXPECT_EQ(d->lacunas.size(), 20u);
  EXPECT_EQ(d->detalhe, "Nenhum diagnóstico pôde ser concluído — veja o que faltou abaixo.");
  EXPECT_EQ(d->recuperacao.perdido, Perdido::Incerto);
}

TEST(Execucao, UmOuTresTrabalhadoresDaoOMesmoConjunto) {
  std::vector<Verificacao> tabela;
  for (int i = 0; i < 20; ++i) {
    // Picks rows 4, 9, 14 and 19, so the table holds 4 failures and 16 checks with two findings
    // each, 32 findings in total. The index in each id and text makes a lost or doubled entry
    // visible in the comparison.
    if (i % 5 == 4)
      tabela.push_back(falha("falha " + std::to_string(i), OrigemDoAchado::Disco));
    else
      tabela.push_back(devolve({achado("x" + std::to_string(i), i % 2 ? Severity::Ok : Severity::Important),
                                achado("y" + std::to_string(i), Severity::Ok)}));
  }
  // The second argument is the number of logical processors, not of workers: 2 gives one worker,
  // and 16 allows up to three.
  const auto um = diagnosticar_com(tabela, 2);
  const auto tres = diagnosticar_com(tabela, 16);
  ASSERT_TRUE(um && tres);
  // Ties sort in the order the checks ended, so compare as sets.
  auto a = ids(um->achados), b = ids(tres->achados);
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  EXPECT_EQ(a, b);
  // The gaps are compared by their reason, which is unique for each row, after sorting, since with
  // several workers their order is not fixed.
  std::vector<std::string> la, lb;
  for (const auto& l : um->lacunas) la.push_back(l.por_que);
  for (const auto& l : tres->lacunas) lb.push_back(l.por_que);
  std::sort(lb.begin(), lb.end());
  std::sort(la.begin(), la.end());
  EXPECT_EQ(la, lb);
}

// Measures how many checks are inside their body at the same moment: 2 logical processors allow
// one, and 12 allow three.
TEST(Execucao, NoMaximoTresAoMesmoTempoEUmSoComDoisProcessadores) {
  for (const auto& [logicos, teto] : {std::pair{2u, 1}, std::pair{12u, 3}}) {
    std::atomic<int> agora{0}, maximo{0};
    std::vector<int> ordem;
    std::mutex m;
    std::vector<Verificacao> tabela;
    // The row number is captured by value because the loop variable is gone by the time the check
    // runs. The counters are captured by reference, so the workers must have finished before the
    // function returns.
    for (int i = 0; i < 12; ++i)
      tabela.push_back({OrigemDoAchado::Boot, [&, i] {
                          // The count after this check's own increment includes itself, so a check
                          // running alone sees 1.
                          const int n = ++agora;
                          int v = maximo.load();
                          // Raises the maximum without a lock. When the exchange fails, v is
                          // reloaded with the current value, and the loop ends once that value is
                          // at least n. With n = 2 and a stored 1 it retries until 2 is stored; if
                          // another thread has stored 3 meanwhile, it stops.
                          while (n > v && !maximo.compare_exchange_weak(v, n)) {
                          }
                          {
                            // The vector is not safe for concurrent push_back, so it needs the
                            // mutex although the counters are atomic.
                            std::lock_guard g(m);
                            ordem.push_back(i);
                          }
                          // Plain threads, no machine: a real moment so checks overlap; the bound holds for any.
                          std::this_thread::sleep_for(std::chrono::milliseconds(2));
                          --agora;
                          return SaidaDaVerificacao(std::vector<AchadoDaMaquina>{});
                        }});
    ASSERT_TRUE(diagnosticar_com(tabela, logicos));
    // An upper limit and not an equality: the scheduler may never overlap as many checks as
    // allowed, and that is no failure.
    EXPECT_LE(maximo.load(), teto) << logicos;
    // Only a single worker guarantees that checks start in table order, so the sequence is
    // compared in that case alone.
    if (teto == 1) { EXPECT_EQ(ordem, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11})); }
  }
}

// The third argument replaces how worker threads are started. When one start fails, the call must
// return an error and still finish with the worker already running, instead of waiting for ever or
// ending the program with an unjoined thread.
TEST(Execucao, TrabalhadorQueNaoIniciaFalhaODiagnosticoSemTravar) {
  std::atomic<int> rodadas{0};
  std::vector<Verificacao> tabela(6, Verificacao{OrigemDoAchado::Boot, [&] {
                                    ++rodadas;
                                    return SaidaDaVerificacao(std::vector<AchadoDaMaquina>{});
                                  }});
  int pedidos = 0;
  const auto r = diagnosticar_com(tabela, 8, [&](std::function<void()> f) {
    // The first request gets a real thread and the second throws what std::thread throws when the
    // system has no resources, so the failure comes while one worker may already be taking checks.
    if (++pedidos == 2) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    return std::thread(std::move(f));
  });
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find("não foi possível iniciar"), std::string::npos) << r.error();
  // How many checks the first worker got through depends on timing, so any number up to the six in
  // the table is accepted.
  EXPECT_LE(rodadas.load(), 6);
}

}  // namespace
}  // namespace quelmo::diagnostico
