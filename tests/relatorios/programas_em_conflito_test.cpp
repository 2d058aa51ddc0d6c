// Competing programs: the Security Center answer read strictly, the items of what was read and their
// findings, and the whole check over the simulated PC (registry, processes, antivirus list, faults).
#include "relatorios/programas_em_conflito.hpp"

#include <gtest/gtest.h>

#include "so/plataforma.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"
#include "simulado/registro/registro_guardado.hpp"

namespace quelmo::relatorios {
namespace {

namespace sim = so::simulado;
using Nomes = std::vector<std::string>;

// The defaults describe a command that ran well and wrote no error, so most cases give only the
// output.
acesso::SaidaDoComando saida(std::string padrao, bool sucesso = true, std::string erro = {}) {
  acesso::SaidaDoComando s;
  s.saida_padrao = std::move(padrao);
  s.saida_de_erro = std::move(erro);
  s.sucesso = sucesso;
  return s;
}

TEST(AntivirusEmTempoReal, RespostaLidaEstritamente) {
  const std::string w = "Não consegui ler os antivírus registrados no Windows: ";
  // Ends at the open parenthesis because the parser's own detail follows, and the cases do not fix
  // its wording.
  const std::string formato = w + "a resposta veio num formato inesperado (";
  const struct {
    const char* nome;
    // Holds either a text, when the command never finished, or its output. For a command that ran
    // and failed, the reason is taken from the error text first, then from the normal output, then
    // from a fixed sentence: "lixo" is ignored because an error text exists.
    Resultado<acesso::SaidaDoComando> execucao;
    // An empty list and no list are different results: "[]" is a valid answer with no antivirus
    // on, while a blank answer is a failure. An entry without a name is skipped, but one without a
    // state fails the whole reading, since the number of active ones would then be unknown.
    std::optional<Nomes> ativos;  // none: the text the failure starts with
    std::string falha = {};
  } casos[] = {
      {"não rodou", std::unexpected(std::string("powershell: x não terminou em 120s e foi encerrado")), std::nullopt,
       w + "powershell: x não terminou em 120s e foi encerrado"},
      {"erro do script", saida("lixo", false, "  Invalid namespace  \r\n"), std::nullopt, w + "Invalid namespace"},
      {"sem erro usa a saída", saida(" acesso negado ", false), std::nullopt, w + "acesso negado"},
      {"sem nada", saida("", false), std::nullopt, w + "o Windows recusou a consulta"},
      {"resposta vazia", saida(" \r\n"), std::nullopt, w + "a consulta não devolveu resposta"},
      {"lista vazia", saida("[]\r\n"), Nomes{}},
      {"um ligado e um desligado",
       saida(R"([{"displayName":"Windows Defender","productState":397568},{"displayName":"Avast","productState":393472}])"),
       Nomes{"Windows Defender"}},
      {"dois ligados; sem nome não conta",
       saida(R"([{"displayName":"B","productState":266240},{"productState":266240},{"displayName":"A","productState":397312}])"),
       Nomes{"B", "A"}},
      {"um objeto só", saida(R"({"displayName":"A","productState":266240})"), std::nullopt, formato},
      {"texto depois", saida(R"([{"displayName":"A","productState":266240}] x)"), std::nullopt, formato},
      {"estado como texto", saida(R"([{"displayName":"A","productState":"266240"}])"), std::nullopt, formato},
      {"um sem estado derruba a parte",
       saida(R"([{"displayName":"A","productState":266240},{"displayName":"B","productState":null}])"), std::nullopt,
       "A Central de Segurança do Windows respondeu sem o estado de um dos antivírus, então não dá para dizer quantos "
       "estão varrendo ao mesmo tempo nesta máquina."},
  };
  for (const auto& c : casos) {
    const auto r = antivirus_em_tempo_real(c.execucao);
    if (c.ativos) {
      // The streamed r.error() is evaluated only when the assertion fails, which is exactly when
      // an error exists to be read.
      ASSERT_TRUE(r) << c.nome << ": " << r.error();
      EXPECT_EQ(*r, *c.ativos) << c.nome;
    } else {
      ASSERT_FALSE(r) << c.nome;
      // Compares only the start, so details after the expected text can vary.
      EXPECT_TRUE(r.error().starts_with(c.falha)) << c.nome << ": " << r.error();
    }
  }
}

TEST(ConflitosDeProgramas, ItensMedidosEFalhas) {
  const Resultado<Nomes> sem_registro = std::unexpected(std::string("Programas instalados: Não consegui ler HKLM\\x: 5"));
  const Resultado<Nomes> sem_antivirus = std::unexpected(std::string("Não consegui ler os antivírus: y"));
  const struct {
    const char* nome;
    // The groups need different numbers of members. Discord and RTSS alone raise nothing while
    // three overlays do; two cloud programs are enough, and so are two antivirus. The count in the
    // "none" text comes from the installed programs, 2 here, and not from the processes.
    Resultado<Nomes> instalados, processos, antivirus;
    std::vector<std::pair<std::string, std::string>> achados;  // id, measured; empty: the check does not conclude
    // Expected only when no finding exists: the read failures are joined with " · ", installed
    // programs first and antivirus after. Once something was found, the failures are left out of
    // the result.
    std::string falha = {};
  } casos[] = {
      {"nada disputa", Nomes{"Steam", "7-Zip"}, Nomes{"discord.exe", "rtss.exe"}, Nomes{"Windows Defender"},
       {{"none", "2 programas instalados examinados, sem dois disputando a mesma função."}}},
      {"três sobreposições em ordem de bytes; nuvem com dois", Nomes{},
       Nomes{"discord.exe", "dropbox.exe", "msiafterburner.exe", "onedrive.exe", "rtss.exe"}, Nomes{},
       {{"overlays", "Encontrados: Discord, MSI Afterburner, RivaTuner Statistics Server."},
        {"cloud", "Encontrados: Dropbox, OneDrive."}}},
      {"antivírus vem antes do otimizador; nome como no registro",
       Nomes{"Piriform CCLEANER 6", "IObit Driver Booster", "Steam"}, Nomes{}, Nomes{"Avast", "Defender"},
       {{"antivirus", "Encontrados: Avast, Defender."},
        {"optimizers", "Encontrados: IObit Driver Booster, Piriform CCLEANER 6."}}},
      {"falhas sem achado: a verificação não conclui", sem_registro, Nomes{}, sem_antivirus, {},
       "Programas instalados: Não consegui ler HKLM\\x: 5 · Não consegui ler os antivírus: y"},
      {"falha com achado não aparece", sem_registro, Nomes{"discord.exe", "gamebar.exe", "nvcontainer.exe"},
       sem_antivirus, {{"overlays", "Encontrados: Discord, NVIDIA App / GeForce Experience, Xbox Game Bar."}}},
  };
  for (const auto& c : casos) {
    // Runs both steps together: the first gathers items and read failures, the second turns them
    // into findings or into an error.
    const auto r = achados_dos_conflitos(montar_conflitos(c.instalados, c.processos, c.antivirus));
    if (c.achados.empty()) {
      ASSERT_FALSE(r) << c.nome;
      EXPECT_EQ(r.error(), c.falha) << c.nome;
      // There is no value to look at in a failed result, so the checks below must be skipped.
      continue;
    }
    ASSERT_TRUE(r) << c.nome << ": " << r.error();
    std::vector<std::pair<std::string, std::string>> vistos;
    for (const auto& a : *r) {
      vistos.emplace_back(a.id, a.measured);
      EXPECT_EQ(a.causa, diagnostico::CausaDoAchado::Conflito);
      EXPECT_EQ(a.confianca, diagnostico::Confianca::Inferido);
      // Severity follows the group: antivirus is the only Critical one, "none" is Ok and the
      // others are Important. Cause and confidence are the same for all, "none" included.
      EXPECT_EQ(a.severity, a.id == "antivirus" ? diagnostico::Severity::Critical
                            : a.id == "none"    ? diagnostico::Severity::Ok
                                                : diagnostico::Severity::Important);
    }
    // Order matters in both levels: antivirus comes before optimizers and overlays before cloud,
    // and names within a text are sorted, so IObit precedes Piriform although it was given second.
    EXPECT_EQ(vistos, c.achados) << c.nome;
  }
}

TEST(ConflitosDeProgramas, BuscaContinuaDepoisDoQueAchou) {
  const Nomes nomes = {"CCleaner", "Steam", "Wise Care 365", "ccleaner"};
  // Passed along and advanced by each call, so the next search resumes after the last hit. If it
  // stayed on the hit, the loop below would return "CCleaner" forever.
  std::size_t pos = 0;
  Nomes achados;
  while (auto n = achar_programa_da_lista(nomes, pos, concorrentes_conhecidos())) achados.push_back(*n);
  // Matching ignores case but returns the name as written, and repeated programs are not merged at
  // this stage: positions 0, 2 and 3 all come back.
  EXPECT_EQ(achados, (Nomes{"CCleaner", "Wise Care 365", "ccleaner"}));
  EXPECT_EQ(pos, nomes.size());
}

class ConflitosNoPc : public ::testing::Test {
 protected:
  void usar(sim::MaquinaDeTeste m) {
    // The old guard has to go before `pc_` is replaced, because it was built on that platform.
    // Leaving it to the assignment below would also create the new guard while the old one was
    // still alive.
    guarda_.reset();
    pc_ = m.criar();
    guarda_ = std::make_unique<so::GuardaDePlataforma>(pc_.plataforma);
  }
  void TearDown() override {
    guarda_.reset();
  }
  // A PC with one conflict in each of three groups. CCleaner sits in both the 64-bit and the
  // 32-bit uninstall keys, once with blanks around it, and must be reported once. The entry whose
  // DisplayName is a number must be skipped without counting as a read failure. Of the three
  // antivirus, Windows Defender is the one expected as off.
  static sim::MaquinaDeTeste com_programas() {
    const std::string u = R"(SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\)";
    const std::string w = R"(SOFTWARE\WOW6432Node\Microsoft\Windows\CurrentVersion\Uninstall\)";
    return sim::MaquinaDeTeste()
        .valor(so::Raiz::HKLM, u + "CCleaner", "DisplayName", sim::valor_sz("CCleaner"))
        .valor(so::Raiz::HKLM, w + "CCleaner", "DisplayName", sim::valor_sz("  CCleaner \t"))
        .valor(so::Raiz::HKLM, w + "Numero", "DisplayName", sim::valor_dword(7))
        .processo("Discord.exe")
        .processo("RTSS.exe")
        .processo("MSIAfterburner.exe")
        .com([](sim::EstadoDaMaquina& e) {
          e.diagnostico.antivirus = {{"Kaspersky", 266240}, {"Windows Defender", 393472}, {"Norton", 397312}};
        });
  }
  // Declared before the guard so that it is destroyed after it.
  sim::MaquinaPronta pc_;
  std::unique_ptr<so::GuardaDePlataforma> guarda_;
};

TEST_F(ConflitosNoPc, AntivirusSobreposicoesEOtimizadorDoRegistro) {
  usar(com_programas());
  const auto c = examinar_programas_em_conflito();
  // front() is reached only if the list is not empty, since the message is built only on failure.
  EXPECT_TRUE(c.falhas_de_leitura.empty()) << c.falhas_de_leitura.front();
  const auto r = achados_dos_conflitos(c);
  ASSERT_TRUE(r) << r.error();
  std::vector<std::pair<std::string, std::string>> vistos;
  for (const auto& a : *r) vistos.emplace_back(a.id, a.measured);
  const std::vector<std::pair<std::string, std::string>> esperados = {
      {"antivirus", "Encontrados: Kaspersky, Norton."},
      {"optimizers", "Encontrados: CCleaner."},
      {"overlays", "Encontrados: Discord, MSI Afterburner, RivaTuner Statistics Server."}};
  EXPECT_EQ(vistos, esperados);
}

TEST_F(ConflitosNoPc, ConsultaQueFalhaSoApareceSemOutroAchado) {
  // This PC has no programs in conflict, so the failed query is all there is to report and the
  // check returns it as an error.
  usar(sim::MaquinaDeTeste().falha("powershell.script", "relatorios.antivirus_registrados", so::ERRO_ACESSO_NEGADO));
  const auto r = checar_programas_em_conflito();
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("Não consegui ler os antivírus registrados no Windows: ")) << r.error();
  // The same failure on a PC with conflicts: the antivirus finding disappears, the check still
  // succeeds, and optimizers moves to the front.
  usar(com_programas().falha("powershell.script", "relatorios.antivirus_registrados", so::ERRO_ACESSO_NEGADO));
  const auto com_achados = checar_programas_em_conflito();
  ASSERT_TRUE(com_achados) << com_achados.error();
  EXPECT_EQ(com_achados->front().id, "optimizers");
}

}  // namespace
}  // namespace quelmo::relatorios
