// The machine checks: the recurring-pressure finding from a window of hours, and the checks and the
// whole diagnosis over the simulated PC (passed machine, a page-file problem, a failing memory query).
#include "relatorios/verificacoes_da_maquina.hpp"
#include "relatorios/prontidao_da_maquina.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "base/textos.hpp"
#include "comum/na_maquina_de_teste.hpp"
#include "jogos/instalados.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"
#include "simulado/registro/registro_guardado.hpp"
#include "so/pastas.hpp"
#include "so/plataforma.hpp"

namespace quelmo::relatorios {
namespace {

using diagnostico::Hora;
using diagnostico::Janela;

// Fills the fifth field with 600 in each hour, so the cases differ only in commit, free memory,
// tight samples and processes. Leaving `piores` out gives an hour whose text has no "Naquele
// momento" sentence.
Hora hora(std::string quando, double commit, double livre, std::uint32_t apertadas,
          std::vector<std::pair<std::string, double>> piores = {}) {
  return Hora{std::move(quando), commit, livre, apertadas, 600, std::move(piores)};
}

// An hour counts from 50 tight samples upward: 49 gives nothing, 50 gives a finding. In the tie
// case, the hour with 10 tight samples is dropped, so the text says 2 hours, and the two left
// share a commit of 15.5 GB, which the later one wins even though the earlier had 300 tight
// samples against 80.
TEST(PressaoRecorrente, HorasApertadasEAPiorDelas) {
  const struct {
    const char* nome;
    Janela janela;
    // Empty means the window must give no finding. The texts also pin the rounding to one decimal
    // with a comma: 15.04 becomes 15,0, 0.26 becomes 0,3, 0.96 becomes 1,0, and 4.25, an exact
    // tie, becomes 4,2. The fourth process of the hour is left out.
    std::optional<std::string> medido;
  } casos[] = {
      {"janela vazia", {}, std::nullopt},
      {"49 amostras não contam", {{hora("2025-03-07T21", 15.0, 0.3, 49)}}, std::nullopt},
      {"50 contam, sem piores",
       {{hora("2025-03-07T21", 15.04, 0.26, 50)}},
       "1 hora(s) de uso apertado nos últimos 14 dias. A pior foi em 07/03 por volta das 21h, com 15,0 GB "
       "comprometidos e só 0,3 GB livres."},
      {"empate vai para a hora mais recente; três piores no máximo",
       {{hora("2025-03-07T21", 15.5, 0.4, 300, {{"a.exe", 1.0}}), hora("2025-03-08T02", 14.0, 0.2, 10),
         hora("2025-03-09T22", 15.5, 0.1, 80,
              {{"chrome.exe", 4.25}, {"gta5.exe", 3.0}, {"discord.exe", 0.96}, {"quarto.exe", 0.5}})}},
       "2 hora(s) de uso apertado nos últimos 14 dias. A pior foi em 09/03 por volta das 22h, com 15,5 GB "
       "comprometidos e só 0,1 GB livres. Naquele momento: chrome.exe com 4,2 GB, gta5.exe com 3,0 GB, discord.exe "
       "com 1,0 GB."},
      {"quando sem T fica como está",
       {{hora("ontem à noite", 7.0, 0.5, 60), hora("2025-03-07T21", 6.0, 0.5, 60)}},
       "2 hora(s) de uso apertado nos últimos 14 dias. A pior foi em ontem à noite, com 7,0 GB comprometidos e só "
       "0,5 GB livres."},
      {"data sem três partes fica como está",
       {{hora("2025-03T21", 7.0, 0.5, 60)}},
       "1 hora(s) de uso apertado nos últimos 14 dias. A pior foi em 2025-03T21, com 7,0 GB comprometidos e só 0,5 GB "
       "livres."},
  };
  // The hour key is shown as day/month and hour only when it has a T and a three-part date:
  // "2025-03-07T21" turns into "07/03 por volta das 21h". "ontem à noite" and "2025-03T21" are
  // printed as they were stored, so a malformed key still produces a finding.
  for (const auto& c : casos) {
    const auto r = achados_da_pressao(c.janela);
    if (!c.medido) {
      EXPECT_TRUE(r.empty()) << c.nome;
      continue;
    }
    // Stops the test on a wrong size, because the lines below index r[0], which is undefined on an
    // empty vector.
    ASSERT_EQ(r.size(), 1u) << c.nome;
    EXPECT_EQ(r[0].measured, *c.medido) << c.nome;
    EXPECT_EQ(r[0].id, "pressao_recorrente");
    EXPECT_EQ(r[0].origem, diagnostico::OrigemDoAchado::Pressao);
    EXPECT_EQ(r[0].causa, diagnostico::CausaDoAchado::Memoria);
    EXPECT_EQ(r[0].severity, diagnostico::Severity::Critical);
    EXPECT_EQ(r[0].confianca, diagnostico::Confianca::Historico);
    // A critical finding is not P0 by itself: this one is P1, while the boot limits further down,
    // also critical, are P0.
    EXPECT_EQ(diagnostico::prioridade_do_achado(r[0]), diagnostico::PrioridadeDeRecuperacao::P1);
  }
}

// A limit that was read is reported with or without elevation. An empty list proves the boot
// configuration clear only when elevated; otherwise the check returns an error instead of a pass,
// since the limits may simply have been out of reach.
TEST(LimitesDeBoot, LidosNaoLidosEElevacao) {
  using L = std::vector<mudancas::LimiteDeBoot>;
  // Expected both when the unelevated read comes back empty and when it fails. In the second case
  // it replaces the original "bcdedit falhou", which is passed on only to an elevated user.
  const std::string sem_admin =
      "Os limites de núcleo e memória do boot só podem ser lidos com o QUELMO aberto como administrador.";
  const struct {
    const char* nome;
    // Holds either the list of limits or the error text of the read, so an empty list and a failed
    // read stay distinct inputs.
    Resultado<L> limites;
    bool elevado;
    std::optional<std::string> id;  // none: the check does not conclude
    std::string texto;               // measured, or the reason
  } casos[] = {
      {"dois limites", L{{"numproc", "4"}, {"truncatememory", "0x80000000"}}, true, "boot_limits_present",
       "numproc = 4, truncatememory = 0x80000000"},
      {"limite lido sem administrador", L{{"numproc", "2"}}, false, "boot_limits_present", "numproc = 2"},
      {"nenhum, elevado", L{}, true, "boot_limits_clear",
       "Nenhum limite de núcleos ou memória na configuração de boot."},
      {"nenhum, sem administrador", L{}, false, std::nullopt, sem_admin},
      {"não lido, sem administrador", std::unexpected(std::string("bcdedit falhou")), false, std::nullopt, sem_admin},
      {"não lido, elevado", std::unexpected(std::string("bcdedit falhou")), true, std::nullopt, "bcdedit falhou"},
  };
  for (const auto& c : casos) {
    const auto r = achados_dos_limites_de_boot(c.limites, c.elevado);
    if (!c.id) {
      ASSERT_FALSE(r) << c.nome;
      EXPECT_EQ(r.error(), c.texto) << c.nome;
      continue;
    }
    ASSERT_TRUE(r) << c.nome;
    ASSERT_EQ(r->size(), 1u) << c.nome;
    const auto& a = r->front();
    EXPECT_EQ(a.id, *c.id) << c.nome;
    EXPECT_EQ(a.measured, c.texto) << c.nome;
    EXPECT_EQ(a.origem, diagnostico::OrigemDoAchado::Firmware);
    // Both outcomes are findings, told apart by id: a present limit is critical and carries its
    // fix, while a clear configuration is recorded as a passed check with severity Ok.
    if (a.id == "boot_limits_present") {
      EXPECT_EQ(a.severity, diagnostico::Severity::Critical);
      // Compares the whole action at once: the command, its argument, the label shown to the user
      // and whether it needs administrator rights. Changing the label alone breaks this test.
      EXPECT_EQ(a.acao, (diagnostico::AcaoDeCorrecao{"apply_optimization", "clear_boot_limits",
                                                     "Liberar os limites de inicialização", true}));
      EXPECT_EQ(diagnostico::prioridade_do_achado(a), diagnostico::PrioridadeDeRecuperacao::P0);
    } else {
      EXPECT_EQ(a.severity, diagnostico::Severity::Ok);
      // A passed check has no recovery priority at all, so the result is an empty optional and not
      // a lowest level.
      EXPECT_FALSE(diagnostico::prioridade_do_achado(a));
    }
  }
}

// Running without a limit and running on battery are both normal, so neither gives a finding. Of
// the four causes that do, only the power plan can be corrected by the program, and only heat is
// critical.
TEST(LimiteDoProcessadorComoAchado, CadaCausa) {
  using C = diagnostico::CausaDoLimite;
  using S = diagnostico::Severity;
  using F = diagnostico::FixLocation;
  const struct {
    C causa;
    const char* id;
    S severidade;
    F lugar;
    bool com_correcao;
  } casos[] = {
      {C::SemLimite, nullptr, S::Ok, F::None, false},
      {C::Bateria, nullptr, S::Ok, F::None, false},
      {C::PlanoDeEnergia, "teto_no_plano_de_energia", S::Important, F::Software, true},
      {C::Calor, "throttling_termico", S::Critical, F::Hardware, false},
      {C::Eletrico, "limite_eletrico", S::Important, F::Hardware, false},
      {C::NaoIdentificada, "frequencia_baixa_sem_causa", S::Important, F::None, false},
  };
  for (const auto& c : casos) {
    diagnostico::LimiteDoProcessador l;
    l.causa = c.causa;
    l.medido = true;
    // The reason and the advice must reach the finding unchanged, as `measured` and `advice`; the
    // conversion adds only the id, the classification and the fix.
    l.motivo = "motivo medido";
    l.conselho = "o que fazer";
    const auto r = achados_do_limite(l);
    if (!c.id) {
      // Prints the cause as a number because these rows have a null id, and a scoped enum has no
      // stream output of its own.
      EXPECT_TRUE(r.empty()) << int(c.causa);
      continue;
    }
    ASSERT_EQ(r.size(), 1u) << c.id;
    EXPECT_EQ(r[0].id, c.id);
    EXPECT_EQ(r[0].measured, "motivo medido");
    EXPECT_EQ(r[0].advice, "o que fazer");
    EXPECT_EQ(r[0].severity, c.severidade) << c.id;
    EXPECT_EQ(r[0].fix_location, c.lugar) << c.id;
    // The group is the same for all four findings, the power plan one included, although their fix
    // locations differ.
    EXPECT_EQ(r[0].causa, diagnostico::CausaDoAchado::Refrigeracao) << c.id;
    EXPECT_EQ(r[0].acao.has_value(), c.com_correcao) << c.id;
  }
}

// Only the option switched off gives a finding. A system that is not Windows 11 is a successful
// check with an empty list, not an error, so it must not show up as a gap.
TEST(JogosEmJanela, SoADesligadaNoWindows11Acusa) {
  using A = ajustes::AjusteDeJanelas;
  const struct {
    Resultado<A> ajuste;
    bool achado;
  } casos[] = {{A::Ligado, false}, {A::NaoEWindows11, false}, {A::Desligado, true}};
  for (const auto& c : casos) {
    const auto r = achados_dos_jogos_em_janela(c.ajuste);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->size(), c.achado ? 1u : 0u) << int(*c.ajuste);
    if (!c.achado) continue;
    const auto& a = r->front();
    EXPECT_EQ(a.id, "janelas_vazezevdas_desligada");
    EXPECT_EQ(a.confianca, diagnostico::Confianca::Inferido);
    ASSERT_TRUE(a.acao);
    EXPECT_FALSE(a.acao->exige_admin);
    // The effect is inferred and not measured, and the finding lands at P3, the lowest priority
    // expected in these tests.
    EXPECT_EQ(diagnostico::prioridade_do_achado(a), diagnostico::PrioridadeDeRecuperacao::P3);
  }
  // A failed registry read must not look like "nothing wrong": the error text comes out as it went
  // in.
  const auto falhou = achados_dos_jogos_em_janela(std::unexpected(std::string("registro ilegível")));
  ASSERT_FALSE(falhou);
  EXPECT_EQ(falhou.error(), "registro ilegível");
}

// desktop-gamer with the Windows 11 windowed-games option switched on.
so::simulado::MaquinaDeTeste desktop_em_ordem() {
  // The key and value names come from the same constants in `ajustes` that the program uses, so
  // the fixture follows them if they change. Only the data, "SwapEffectUpgradeEnable=1;", is
  // written out here.
  return so::simulado::MaquinaDeTeste("desktop-gamer")
      .valor(so::Raiz::HKCU, std::string(ajustes::CHAVE_DAS_PREFERENCIAS_DE_GPU),
             std::string(ajustes::VALOR_DAS_PREFERENCIAS_DE_GPU), so::simulado::valor_sz("SwapEffectUpgradeEnable=1;"));
}

// Gives these tests their own suite name. `usar` and `pc_` come from the base; a test may call
// `usar` again to move on to another machine.
class DiagnosticoNoPc : public quelmo::teste::NaMaquinaDeTeste {};

TEST_F(DiagnosticoNoPc, MaquinaSaudavelSoTemVerificacoesQuePassaram) {
  usar(desktop_em_ordem());
  const auto d = diagnosticar_maquina();
  ASSERT_TRUE(d) << d.error();
  // The failure message dereferences `principal`, which is fine because the streamed part is
  // evaluated only when the expectation fails, that is, when there is a main finding. The same
  // holds for `lacunas.front()` below.
  EXPECT_FALSE(d->principal) << d->principal->id << ": " << d->principal->measured;
  EXPECT_TRUE(d->lacunas.empty()) << d->lacunas.front().por_que;
  EXPECT_EQ(d->frase, "Não encontramos causa de travamento nesta máquina");
  // The number in the sentence is the size of the whole findings list, so on a healthy machine
  // each entry must be a passed check.
  EXPECT_TRUE(d->detalhe.starts_with(std::to_string(d->achados.size()) + " verificações passaram: ")) << d->detalhe;
  EXPECT_EQ(d->recuperacao.perdido, diagnostico::Perdido::Nao);
}

TEST_F(DiagnosticoNoPc, SemPaginacaoEOPrincipalComACorrecao) {
  usar(so::simulado::MaquinaDeTeste("pc-8gb-sem-paginacao-no-hd"));
  const auto d = diagnosticar_maquina();
  ASSERT_TRUE(d) << d.error();
  // Searches by id because the test does not depend on where the finding sits in the list; other
  // findings on this machine may come before it.
  const auto it = std::find_if(d->achados.begin(), d->achados.end(), [](auto& a) { return a.id == "pagefile_off"; });
  ASSERT_NE(it, d->achados.end()) << d->detalhe;
  EXPECT_EQ(it->causa, diagnostico::CausaDoAchado::Memoria);
  ASSERT_TRUE(it->acao);
  EXPECT_EQ(it->acao->comando, "set_automatic_pagefile");
  EXPECT_FALSE(it->acao->argumento);
  EXPECT_TRUE(it->acao->exige_admin);
  ASSERT_FALSE(d->recuperacao.itens.empty());
  // The missing page file must head the recovery list at P0, and that is enough for the machine to
  // count as losing performance.
  EXPECT_EQ(d->recuperacao.itens.front(), std::pair(std::string("pagefile_off"), diagnostico::PrioridadeDeRecuperacao::P0));
  EXPECT_EQ(d->recuperacao.perdido, diagnostico::Perdido::Sim);
}

TEST_F(DiagnosticoNoPc, ConsultaDeMemoriaQueFalhaViraLacuna) {
  // Only the memory script is denied; the rest of the machine is the healthy one, so the single
  // gap expected below can come from nothing else.
  usar(desktop_em_ordem().falha("powershell.script", "relatorios.memoria", so::ERRO_ACESSO_NEGADO));
  const auto d = diagnosticar_maquina();
  ASSERT_TRUE(d) << d.error();
  // The gap carries the check's own sentence, not the access-denied code that caused it. Comparing
  // the whole vector also proves that no other check was lost.
  const std::vector<diagnostico::Lacuna> esperadas = {
      {diagnostico::OrigemDoAchado::Memoria, "Memória e paginação", "nao consegui ler a memoria desta maquina"}};
  EXPECT_EQ(d->lacunas, esperadas);
  EXPECT_TRUE(d->detalhe.ends_with(
      " — mas 1 verificação(ões) não puderam ser feitas, então isto não é um atestado completo."))
      << d->detalhe;
  // With no problem found but one check not done, the answer is neither Nao nor Sim. Turning a gap
  // into Nao would tell the user the machine is fine without having looked.
  EXPECT_EQ(d->recuperacao.perdido, diagnostico::Perdido::Incerto);
}

TEST_F(DiagnosticoNoPc, LimiteDeNucleosNoBootEoPrimeiroARecuperar) {
  // The limit is planted as a registry string under the current boot entry, and its data comes out
  // untouched in the text as "numproc = 4".
  usar(so::simulado::MaquinaDeTeste("desktop-gamer")
           .elevado(true)
           .valor(so::Raiz::HKLM, "BCD00000000\\Objects\\{current}\\Elements", "numproc",
                  so::simulado::valor_sz("4")));
  const auto d = diagnosticar_maquina();
  ASSERT_TRUE(d) << d.error();
  ASSERT_TRUE(d->principal);
  EXPECT_EQ(d->principal->id, "boot_limits_present");
  EXPECT_EQ(d->principal->measured, "numproc = 4");
  // With a main finding the headline sentence describes that finding; the "no cause found"
  // sentence is kept for a diagnosis without one.
  EXPECT_EQ(d->frase, "Inicialização limitando o hardware");
  ASSERT_FALSE(d->recuperacao.itens.empty());
  EXPECT_EQ(d->recuperacao.itens.front(),
            std::pair(std::string("boot_limits_present"), diagnostico::PrioridadeDeRecuperacao::P0));
  EXPECT_EQ(d->recuperacao.perdido, diagnostico::Perdido::Sim);
}

TEST_F(DiagnosticoNoPc, PressaoGravadaNaPastaDeDados) {
  usar(so::simulado::MaquinaDeTeste("desktop-gamer"));
  Janela j;
  // Builds three hours, on days 10, 11 and 12 at 20h, with 30, 31 and 32 GB committed. Each has
  // 120 tight samples, above the 50 needed, so all three count and the last one is the worst:
  // "12/12 por volta das 20h, com 32,0 GB".
  for (int h = 0; h < 3; ++h) j.horas.push_back(hora("2026-12-1" + std::to_string(h) + "T20", 30.0 + h, 0.4, 120));
  const auto arquivo = diagnostico::obter_arquivo_de_pressao();
  // The folder has to exist before the file is written. The file is then produced with the
  // program's own serializer, so the test covers writing and reading the window as a pair.
  ASSERT_TRUE(so::arquivos().criar_pastas(*base::pasta_de(arquivo)));
  ASSERT_TRUE(so::arquivos().escrever(arquivo, diagnostico::texto_da_janela(j)));
  const auto r = checar_pressao_recorrente();
  ASSERT_TRUE(r);
  ASSERT_EQ(r->size(), 1u);
  EXPECT_TRUE((*r)[0].measured.starts_with(
      "3 hora(s) de uso apertado nos últimos 14 dias. A pior foi em 12/12 por volta das 20h, com 32,0 GB"))
      << (*r)[0].measured;
}

}  // namespace
}  // namespace quelmo::relatorios

namespace quelmo::relatorios {
namespace {

// The clean template: two logical processors, so one worker runs the table in order.
TEST_F(DiagnosticoNoPc, ModeloLimpoPassaEmTudoEUmaFalhaViraLacuna) {
  usar(so::simulado::MaquinaDeTeste("diagnostico-limpo"));
  const auto d = diagnosticar_maquina();
  ASSERT_TRUE(d) << d.error();
  EXPECT_FALSE(d->principal) << d->principal->id << ": " << d->principal->measured;
  EXPECT_TRUE(d->lacunas.empty()) << d->lacunas.front().por_que;
  std::vector<std::string> medidos;
  for (const auto& a : d->achados) medidos.push_back(a.measured);
  // Checks the full sentence, including the order: the measured texts are joined in the order of
  // the findings list, so a check that reorders its results changes this text.
  EXPECT_EQ(d->detalhe, std::to_string(d->achados.size()) + " verificações passaram: " + base::juntar(medidos, " · "));
  EXPECT_EQ(d->recuperacao.perdido, diagnostico::Perdido::Nao);

  // The same clean template with one script failing, so any difference from the first half of the
  // test is due to that failure.
  usar(so::simulado::MaquinaDeTeste("diagnostico-limpo")
           .falha({"powershell.script", "relatorios.erros_de_hardware_e_video",
                   {so::simulado::EfeitoDeFalha::Tipo::Saida, so::ERRO_ACESSO_NEGADO, "", 1}}));
  const auto f = diagnosticar_maquina();
  ASSERT_TRUE(f) << f.error();
  const std::vector<diagnostico::Lacuna> esperadas = {
      {diagnostico::OrigemDoAchado::Esgotamento, "Registro de eventos do Windows",
       "O registro de eventos do Windows não pôde ser lido nesta máquina."}};
  EXPECT_EQ(f->lacunas, esperadas);
  EXPECT_TRUE(f->detalhe.ends_with(
      " — mas 1 verificação(ões) não puderam ser feitas, então isto não é um atestado completo."))
      << f->detalhe;
  EXPECT_EQ(f->recuperacao.perdido, diagnostico::Perdido::Incerto);
}

}  // namespace
}  // namespace quelmo::relatorios

namespace quelmo::relatorios {
namespace {

TEST_F(DiagnosticoNoPc, ModeloComProblemasDaOsAchadosEsperados) {
  usar(so::simulado::MaquinaDeTeste("diagnostico-problemas"));
  const auto d = diagnosticar_maquina();
  ASSERT_TRUE(d) << d.error();
  // Everything below dereferences `principal`, so a diagnosis without one has to end the test
  // here.
  ASSERT_TRUE(d->principal);
  // Storage first among the critical ones.
  EXPECT_EQ(d->principal->id, "disco_quase_cheio");
  EXPECT_EQ(d->principal->measured, "Restam 9,5 GB livres no disco do Windows.");
  std::map<std::string, const diagnostico::AchadoDaMaquina*> por_id;
  // The map stores pointers into `d->achados`; they stay valid only while `d` lives and its vector
  // is not changed.
  for (const auto& a : d->achados) por_id[a.id] = &a;
  // The presence test must come before the lookup: operator[] on a missing id inserts a null
  // pointer, and the arrow after it would crash the test run instead of failing one test.
  ASSERT_TRUE(por_id.count("boot_limits_present"));
  EXPECT_EQ(por_id["boot_limits_present"]->acao,
            (diagnostico::AcaoDeCorrecao{"apply_optimization", "clear_boot_limits", "Liberar os limites de inicialização",
                                         true}));
  ASSERT_TRUE(por_id.count("hz_abaixo_DISPLAY1"));
  EXPECT_EQ(por_id["hz_abaixo_DISPLAY1"]->acao,
            (diagnostico::AcaoDeCorrecao{"set_max_refresh_rate", R"(\\.\DISPLAY1)", "Colocar em 144 Hz", false}));
  ASSERT_TRUE(por_id.count("antivirus"));
  EXPECT_EQ(por_id["antivirus"]->measured, "Encontrados: Kaspersky Premium, Norton 360.");
  ASSERT_TRUE(por_id.count("overlays"));
  EXPECT_EQ(por_id["overlays"]->measured, "Encontrados: Discord, MSI Afterburner, RivaTuner Statistics Server.");
  EXPECT_TRUE(por_id.count("apo_sem_driver"));
  ASSERT_TRUE(por_id.count("microcodigo_intel_antigo"));
  EXPECT_EQ(por_id["microcodigo_intel_antigo"]->measured,
            "O microcódigo carregado é o 0x129; a correção da Intel é o 0x12F.");
  const std::pair<std::string, diagnostico::PrioridadeDeRecuperacao> disco = {"disco_quase_cheio",
                                                                              diagnostico::PrioridadeDeRecuperacao::P1};
  // Searches the list instead of looking at its front: the disk is the main finding yet only P1,
  // while the boot limits also present here are P0. The main finding and the recovery order are
  // separate choices.
  EXPECT_NE(std::find(d->recuperacao.itens.begin(), d->recuperacao.itens.end(), disco), d->recuperacao.itens.end());
  EXPECT_EQ(d->recuperacao.perdido, diagnostico::Perdido::Sim);
}

}  // namespace
}  // namespace quelmo::relatorios

namespace quelmo::relatorios {
namespace {

// A desktop with two cards: a game pinned to the power-saving one and a driver past a year come out
// of the diagnosis with their groups; with a fresh driver and nothing pinned neither does.
TEST_F(DiagnosticoNoPc, JogoNaPlacaDeEconomiaEDriverVelho) {
  const std::string chave(jogos::CHAVE_DAS_PREFERENCIAS_DE_PLACA);
  usar(so::simulado::MaquinaDeTeste("desktop-nvidia")
           .valor(so::Raiz::HKCU, chave, R"(C:\Games\cs2.exe)", so::simulado::valor_sz("GpuPreference=1;"))
           .com([](so::simulado::EstadoDaMaquina& e) {
             e.placa_e_memoria.datas_dos_drivers = {{"NVIDIA GeForce RTX 4070", "2023-01-10"}};
           }));
  // Places a file where the simulated disk keeps C:\Games\cs2.exe, so the registry entry points to
  // a program that is there. It needs `pc_.maquina`, so it has to come after `usar`.
  const std::filesystem::path jogo = std::filesystem::path(pc_.maquina->pasta_do_disco()) / "C" / "Games" / "cs2.exe";
  std::filesystem::create_directories(jogo.parent_path());
  std::ofstream(jogo) << "MZ";
  const auto d = diagnosticar_maquina();
  ASSERT_TRUE(d) << d.error();
  std::map<std::string, const diagnostico::AchadoDaMaquina*> por_id;
  for (const auto& a : d->achados) por_id[a.id] = &a;
  ASSERT_TRUE(por_id.count("jogo_na_placa_errada"));
  const auto& placa = *por_id["jogo_na_placa_errada"];
  EXPECT_EQ(placa.measured, "1 programa(s) estão fixados na placa de economia, numa máquina com 2 placas: cs2.exe.");
  EXPECT_EQ(placa.origem, diagnostico::OrigemDoAchado::PlacaDeVideo);
  EXPECT_EQ(placa.causa, diagnostico::CausaDoAchado::Configuracao);
  EXPECT_EQ(placa.confianca, diagnostico::Confianca::Medido);
  EXPECT_FALSE(placa.acao);
  ASSERT_TRUE(por_id.count("driver_de_video_velho"));
  // Only the start of the text is compared, since the age in days that follows depends on the
  // current date. The driver version comes from the machine template; the test sets just the date.
  EXPECT_TRUE(por_id["driver_de_video_velho"]->measured.starts_with(
      "NVIDIA GeForce RTX 4070 está com o driver 32.0.15.6094 de 2023-01-10, publicado há "))
      << por_id["driver_de_video_velho"]->measured;

  // The same template without the pinned game and the old date. It shows that the two findings
  // above came from those changes and not from the template.
  usar(so::simulado::MaquinaDeTeste("desktop-nvidia"));
  const auto limpo = diagnosticar_maquina();
  ASSERT_TRUE(limpo) << limpo.error();
  for (const auto& a : limpo->achados) {
    EXPECT_NE(a.id, "jogo_na_placa_errada");
    EXPECT_NE(a.id, "driver_de_video_velho") << a.measured;
    EXPECT_NE(a.id, "microcodigo_intel_antigo");
  }
  // This is the text the microcode check returns when it cannot read the chip. Without this line,
  // the missing microcode finding above could just mean that the check had failed.
  for (const auto& l : limpo->lacunas) EXPECT_NE(l.por_que, "não deu para ler o modelo do chip ou o microcódigo");
}

}  // namespace
}  // namespace quelmo::relatorios
