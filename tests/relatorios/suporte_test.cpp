// The support report: its lines from the gathered facts, the byte cap, the anonymising of log
// entries and crash messages, and the whole gathering over the simulated PC with seeded files.
#include "relatorios/suporte.hpp"

#include <gtest/gtest.h>

#include "base/textos.hpp"
#include "comum/danos_de_estado.hpp"
#include "comum/na_maquina_de_teste.hpp"
#include "comum/pico_de_memoria.hpp"
#include "mudancas/historico.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"
#include "so/pastas.hpp"
#include "so/plataforma.hpp"

namespace quelmo::relatorios {
namespace {

// Passing nullopt as pm makes a measurement without a summary, which the last-match line must skip
// even when it is the newest.
partida::MedicaoAutomatica medicao_de(std::string jogo, std::uint64_t quando, std::optional<medicao::Resumo> pm) {
  partida::MedicaoAutomatica m;
  m.jogo = std::move(jogo);
  m.quando = quando;
  m.presentmon = std::move(pm);
  return m;
}

diagnostico::LimiteDoProcessador limite(diagnostico::CausaDoLimite causa, bool medido, bool eventos_lidos) {
  diagnostico::LimiteDoProcessador l;
  l.causa = causa;
  l.medido = medido;
  l.eventos_termicos_lidos = eventos_lidos;
  return l;
}

// The profile path comes first, then the user name. The profile is replaced before the name;
// otherwise the name inside the path would be masked first and the path no longer recognised.
const Anonimizador JOGADOR{R"(C:\Users\jogador)", "jogador"};

TEST(AnonimizarSuporte, PerfilUsuarioESids) {
  const struct {
    const char* entrada;
    Anonimizador a;
    const char* saida;
  } casos[] = {
      {R"(abriu C:\Users\jogador\AppData\x.json)", JOGADOR, R"(abriu %USERPROFILE%\AppData\x.json)"},
      {R"(abriu c:/users/JOGADOR/Documents)", JOGADOR, R"(abriu %USERPROFILE%/Documents)"},
      {R"({"p":"C:\\Users\\jogador\\Saved Games"})", JOGADOR, R"({"p":"%USERPROFILE%\\Saved Games"})"},
      {"o jogadores e JOGADOR", JOGADOR, "o <usuário>es e <usuário>"},
      {"ana e anais", {"", "an"}, "ana e anais"},  // two letters are never replaced
      {"anna e joanna", {"", "anna"}, "<usuário> e jo<usuário>"},
      // The user name must not reach inside the profile's own placeholder.
      {R"(C:\Users\user\x user)", {R"(C:\Users\user)", "user"}, R"(%USERPROFILE%\x <usuário>)"},
      {R"(HKU\S-1-5-21-111-222-333-1001\Software\X)", JOGADOR, R"(HKU\<SID>\Software\X)"},
      {"S-1-5-21-abc", JOGADOR, "<SID>abc"},
      {"S-1-5-21-1-2-3- e S-1-5-21-9", JOGADOR, "<SID> e <SID>"},
      {"sem nada", {"", ""}, "sem nada"},
  };
  for (const auto& c : casos) EXPECT_EQ(c.a.aplicar(c.entrada), c.saida) << c.entrada;
  // Masks account ids alone, leaving the rest of an optimisation's id readable.
  EXPECT_EQ(esconder_sids("startup:HKU\\S-1-5-21-5-6-7-500:Discord"), "startup:HKU\\<SID>:Discord");
}

// Twelve matching lines among others: the profile in three spellings, an account id, a short line,
// a profile path across character 160, a panic, the user name alone, and a half-written last line.
std::string log_semeado() {
  // The letters take two bytes each, so a cap counted in bytes would cut this line far earlier
  // than one counted in characters.
  const std::string longo = std::string("[2026-12-16 14:09:00.000] [WARN] ") + [] {
    std::string s;
    for (int i = 0; i < 135; ++i) s += "á";
    return s;
  }() + R"( C:\Users\jogador\Desktop\arquivo.txt)";
  std::string log;
  // These four are the oldest of the twelve matching lines. The report keeps the last eight, so
  // none of them may appear in the expected list.
  for (int i = 0; i < 4; ++i) log += "[2026-12-15 08:0" + std::to_string(i) + ":00.000] [WARN] antigo " + std::to_string(i) + "\n";
  // Some lines end in \r\n and others in \n; the \r must not survive in the result.
  log += "[2026-12-16 14:00:00.000] [INFO] abriu a janela\r\n";
  log += R"([2026-12-16 14:05:09.123] [ERROR] não abriu C:\Users\jogador\AppData\Roaming\brevane\x.json)" "\r\n";
  log += "[2026-12-16 14:06:00.000] [WARN] lido de c:/users/JOGADOR/Documents/cfg.xml\n";
  log += R"([2026-12-16 14:07:00.000] [WARN] chave HKU\S-1-5-21-111-222-333-1001\Software\X)" "\n";
  log += R"([2026-12-16 14:08:00.000] [ERROR] {"caminho":"C:\\Users\\jogador\\Saved Games"})" "\n";
  // Too short to hold a date, so it is expected back exactly as written.
  log += "[WARN] curto\n";
  log += longo + "\n";
  log += "[2026-12-16 14:10:00.000] [ERROR] PÂNICO: a thread caiu\n";
  log += "[2026-12-16 14:11:00.000] [WARN] conta jogador sem perfil\n";
  // An INFO line with the user name: it must be left out by its level.
  log += "[2026-12-16 14:12:00.000] [INFO] jogador fechou\n";
  log += "[2026-12-16 14:12:01.0";  // half-written last line
  return log;
}

// The reformatted lines lose the year, the seconds and the brackets: "[2026-12-16 14:05:09.123]
// [ERROR]" becomes "12-16 14:05 ERROR".
std::vector<std::string> avisos_esperados() {
  std::string cortado = "12-16 14:09 WARN ";
  for (int i = 0; i < 135; ++i) cortado += "á";
  // The prefix takes 17 characters and the letters 135, which makes 152, so 8 are left up to 160:
  // a space and "%USERPR". This fixes the order as anonymise, then cut. Cutting the raw line first
  // would leave a broken piece of the profile path that no longer matches.
  cortado += " %USERPR";
  return {
      R"(12-16 14:05 ERROR não abriu %USERPROFILE%\AppData\Roaming\brevane\x.json)",
      "12-16 14:06 WARN lido de %USERPROFILE%/Documents/cfg.xml",
      R"(12-16 14:07 WARN chave HKU\<SID>\Software\X)",
      R"(12-16 14:08 ERROR {"caminho":"%USERPROFILE%\\Saved Games"})",
      "[WARN] curto",
      cortado,
      "12-16 14:10 ERROR PÂNICO: a thread caiu",
      "12-16 14:11 WARN conta <usuário> sem perfil",
  };
}

TEST(AvisosDoLog, ReformatadosAnonimizadosECortados) {
  EXPECT_EQ(avisos_do_log(log_semeado(), JOGADOR), avisos_esperados());
  EXPECT_EQ(avisos_do_log("", JOGADOR), std::vector<std::string>{});
  // Bytes that are not UTF-8 come out as U+FFFD.
  EXPECT_EQ(avisos_do_log("[2026-12-16 14:05:09.123] [WARN] a\xff" "b", JOGADOR),
            std::vector<std::string>{"12-16 14:05 WARN a\xEF\xBF\xBD" "b"});
}

TEST(AvisosDoLog, MensagemDaFalha) {
  std::string longa = R"(mensagem: C:\Users\jogador\)";
  for (int i = 0; i < 130; ++i) longa += "é";
  // The message is the rest of its own line, without the label and without the line after it. The
  // masked profile and its backslash take 14 characters and the 130 letters bring that to 144, so
  // the cut at 120 has to act.
  auto m = mensagem_da_falha("QUELMO 4.0.1\n" + longa + "\nlocal: x\n", JOGADOR);
  ASSERT_TRUE(m);
  EXPECT_TRUE(m->starts_with(R"(%USERPROFILE%\é)")) << *m;
  // Holds only if the message has at most 120 characters.
  EXPECT_EQ(*m, primeiros_caracteres(*m, 120));
  // A limit longer than the text returns it whole.
  EXPECT_EQ(primeiros_caracteres(*m, 200).size(), m->size());
  EXPECT_EQ(mensagem_da_falha("sem a linha\n", JOGADOR), std::nullopt);
  EXPECT_EQ(mensagem_da_falha("mensagem: curta\r\n", JOGADOR), "curta");
}

TEST(LeiturasDoSuporte, VersaoCrashesEPartida) {
  const struct {
    const char* saida;
    std::optional<std::string> sistema;
  } versoes[] = {
      {R"({"Caption":"Microsoft Windows 11 Pro","BuildNumber":"22631"})", "Windows 11 Pro 22631"},
      {R"( {"Caption":"  Microsoft Windows 10 Home ","BuildNumber":" 19045 "} )", "Windows 10 Home 19045"},
      {R"({"Caption":null,"BuildNumber":"22631"})", std::nullopt},
      {R"({"Caption":"Windows","BuildNumber":"  "})", std::nullopt},
      {R"({"Caption":"Windows"})", std::nullopt},
      {R"({"Caption":"Windows","BuildNumber":22631})", std::nullopt},
      {R"(["Windows","22631"])", std::nullopt},
      {"  ", std::nullopt},
  };
  // Both fields must be strings with something left after trimming, so a numeric build, a null or
  // a blank gives nullopt and not half a version. The leading "Microsoft" is dropped from the
  // name.
  for (const auto& c : versoes) EXPECT_EQ(interpretar_versao_do_windows(c.saida), c.sistema) << c.saida;

  jogos::CrashesDoFivem c;
  EXPECT_EQ(resumir_crashes_do_fivem(c), std::nullopt);
  // Counts b and a three times each and c once, which sets up the tie.
  for (const char* h : {"b", "a", "b", "a", "c", "a", "b"}) {
    jogos::CrashDoFivem x;
    x.hash = h;
    c.crashes.push_back(x);
  }
  // A crash without a hash counts in the total, making 8, but not in the ranking of hashes. When
  // no crash has one, the text stops after the total.
  c.crashes.push_back({});
  EXPECT_EQ(resumir_crashes_do_fivem(c), "8 no FiveM, 3× b");  // a tie goes to the hash sorting last
  c.crashes = {{}, {}};
  EXPECT_EQ(resumir_crashes_do_fivem(c), "2 no FiveM");
  // The flag wins over the two crashes still in the list.
  c.sem_fivem = true;
  EXPECT_EQ(resumir_crashes_do_fivem(c), std::nullopt);

  medicao::Resumo pm;
  // An exact half at one decimal place: it goes to the even digit and prints as 143,2.
  pm.fps_do_jogo_medio = 143.25;
  pm.gargalo = medicao::Gargalo::Espera;
  pm.modo_de_apresentacao = "Hardware: Independent Flip";
  std::vector<partida::MedicaoAutomatica> ms(4);
  ms[0] = medicao_de("Antigo", 100, pm);
  // The newest of the four, but without a summary, so it is passed over.
  ms[1] = medicao_de("Sem resumo", 900, std::nullopt);
  ms[2] = medicao_de("GTA V", 500, pm);
  // Same time as the entry before it; on a tie the later one in the list wins.
  ms[3] = medicao_de("Valorant", 500, pm);
  EXPECT_EQ(resumir_ultima_partida(ms), "Valorant 143,2 FPS do jogo, gargalo Espera, modo Hardware: Independent Flip");
  EXPECT_EQ(resumir_ultima_partida({ms[1]}), std::nullopt);
}

TEST(LeiturasDoSuporte, DiscoEProcessadorEmPalavras) {
  using diagnostico::Severity;
  // Only the id and the severity are filled in, as those are what the reading of the disk depends
  // on.
  const auto achado = [](const char* id, Severity s) { return AchadoDoExame{id, "", "", "", s, {}}; };
  // The word for the disk comes from the worst severity among the disk's own findings, so a
  // critical battery leaves it "saudável". A disk_errors_naosei_ entry is a gap and not a verdict:
  // each one adds its own line to nao_lidos, repeats included, and when nothing else is left the
  // disk counts as unread. The flag after the list adds the administrator line, before the line
  // saying Windows exposed nothing.
  const struct {
    const char* caso;
    ExameDeDiscoEBateria exame;
    const char* disco;
    std::vector<std::string> nao_lidos;
  } casos[] = {
      {"só Ok", {{achado("disk_status_0", Severity::Ok)}, false}, "saudável", {}},
      {"nada de disco", {{achado("no_data", Severity::Ok)}, false}, "não consegui ler",
       {"saúde do disco (o Windows não expôs nada nesta máquina)"}},
      {"bateria não conta", {{achado("battery_health", Severity::Critical), achado("disk_status_0", Severity::Ok)}, false},
       "saudável", {}},
      {"pior severidade", {{achado("disk_wear_0", Severity::Critical), achado("disk_temp_0", Severity::Important)}, false},
       "crítico", {}},
      {"contador que falta e sem administrador",
       {{achado("disk_temp_0", Severity::Important), achado("disk_errors_naosei_0", Severity::Ok),
         achado("disk_errors_naosei_1", Severity::Ok)},
        true},
       "atenção",
       {"contador de erros do disco", "contador de erros do disco", "leitura completa de disco (sem administrador)"}},
      {"só o que não se lê", {{achado("disk_errors_naosei_0", Severity::Ok)}, true}, "não consegui ler",
       {"contador de erros do disco", "leitura completa de disco (sem administrador)",
        "saúde do disco (o Windows não expôs nada nesta máquina)"}},
  };
  for (const auto& c : casos) {
    // Fresh for each case, since the function adds to nao_lidos and entries would pile up.
    DadosDoSuporte d;
    anotar_disco(c.exame, d);
    EXPECT_EQ(d.disco, c.disco) << c.caso;
    EXPECT_EQ(d.nao_lidos, c.nao_lidos) << c.caso;
  }

  // When nothing was measured, the limit itself is the only gap listed, even though the thermal
  // events were not read either. When it was measured, unread events become a gap of their own and
  // the cause is still reported.
  const struct {
    diagnostico::LimiteDoProcessador l;
    const char* termico;
    std::vector<std::string> nao_lidos;
  } limites[] = {
      {limite(diagnostico::CausaDoLimite::SemLimite, false, false), "não sei",
       {"limite do processador"}},
      {limite(diagnostico::CausaDoLimite::SemLimite, true, true), "sem limite ativo", {}},
      {limite(diagnostico::CausaDoLimite::Bateria, true, false), "limitado (bateria)",
       {"eventos térmicos do Windows"}},
      {limite(diagnostico::CausaDoLimite::PlanoDeEnergia, true, true),
       "limitado (plano de energia)", {}},
      {limite(diagnostico::CausaDoLimite::Calor, true, true), "limitado (calor)", {}},
      {limite(diagnostico::CausaDoLimite::Eletrico, true, true), "limitado (elétrico)", {}},
      {limite(diagnostico::CausaDoLimite::NaoIdentificada, true, true),
       "limitado (causa não identificada)", {}},
  };
  for (const auto& c : limites) {
    DadosDoSuporte d;
    anotar_processador(c.l, d);
    EXPECT_EQ(d.termico, c.termico);
    EXPECT_EQ(d.nao_lidos, c.nao_lidos) << c.termico;
  }
}

// The smallest set that gives the five-line report. The fields left at their defaults add no line,
// except the opening time, which prints as "não medida".
DadosDoSuporte dados_minimos() {
  DadosDoSuporte d;
  d.sistema = "Windows 11 Pro 22631";
  d.ram_gb = 32;
  d.monitores = 1;
  d.disco = "saudável";
  d.termico = "sem limite ativo";
  return d;
}

TEST(TextoDoSuporte, LinhasEPlural) {
  auto d = dados_minimos();
  EXPECT_EQ(texto_do_suporte(d),
            "QUELMO 4.0.1\nWindows 11 Pro 22631 · 32 GB · 1 monitor\nMudanças aplicadas: 0\n"
            "Disco: saudável · Térmico: sem limite ativo\nAbertura: não medida");
  // Zero takes the plural as well; only 1 is singular.
  for (std::uint64_t n : {0u, 2u}) {
    d.monitores = n;
    EXPECT_NE(texto_do_suporte(d).find(" GB · " + std::to_string(n) + " monitores\n"), std::string::npos) << n;
  }
  d = dados_minimos();
  d.abertura_ms = 1234;
  d.modo_seguro = true;
  d.falhas_gravadas = 2;
  d.ultima_falha = "boom";
  d.ultima_partida = "GTA V 60.0 FPS do jogo, gargalo Gpu, modo x";
  d.crashes_do_jogo = "3 no FiveM";
  d.nao_lidos = {"a", "b"};
  d.avisos_do_log = {"um", "dois"};
  // The list does not feed the count: "Mudanças aplicadas" stays at 0 below because it is a
  // separate field.
  d.aplicadas = {"x", "y"};
  EXPECT_EQ(texto_do_suporte(d),
            "QUELMO 4.0.1\nWindows 11 Pro 22631 · 32 GB · 1 monitor\nMudanças aplicadas: 0\n"
            "Disco: saudável · Térmico: sem limite ativo\nAbertura: 1234 ms\nQuedas seguidas: 0 · MODO SEGURO ligado\n"
            "Falhas do QUELMO gravadas: 2 · última: boom\nÚltima partida: GTA V 60.0 FPS do jogo, gargalo Gpu, modo x\n"
            "Crashes do jogo: 3 no FiveM\nNão consegui ler: a, b\nÚltimos avisos do log:\n  um\n  dois\nAplicadas: x y");
  // The line on consecutive crashes appears if either safe mode is on or the count is above zero.
  // Here it is the count, so the safe-mode part is gone.
  d.modo_seguro = false;
  d.quedas_seguidas = 3;
  // Without a last message the count of recorded failures stays, and only the "última" part goes.
  d.ultima_falha.reset();
  EXPECT_NE(texto_do_suporte(d).find("\nQuedas seguidas: 3\nFalhas do QUELMO gravadas: 2\n"), std::string::npos);
}

TEST(TextoDoSuporte, CorteEm1900BytesNumaFronteiraDeCaractere) {
  auto d = dados_minimos();
  // The applied list is the last line, so the uncut text is this prefix plus the list.
  const std::string inicio = texto_do_suporte(d) + "\nAplicadas: ";
  // Each letter takes two bytes, so one byte of padding shifts every character boundary. Some of
  // these lengths therefore put the limit in the middle of a letter, where one more byte must be
  // given up: 1899 instead of 1900.
  for (std::size_t recheio : {0u, 1u, 2u}) {
    d.aplicadas = {std::string(recheio, 'x')};
    for (int i = 0; i < 1200; ++i) d.aplicadas[0] += "é";  // about 2500 bytes
    const std::string inteiro = inicio + d.aplicadas[0];
    const std::string t = texto_do_suporte(d);
    EXPECT_LE(t.size(), 1900u) << recheio;
    EXPECT_GE(t.size(), 1899u) << recheio;
    EXPECT_TRUE(t.ends_with("…")) << recheio;
    EXPECT_TRUE(base::utf8_valido(t)) << recheio;
    // The ellipsis takes three bytes in UTF-8; what comes before it must be an untouched prefix of
    // the full text.
    const std::string sem_reticencias = t.substr(0, t.size() - 3);
    EXPECT_EQ(inteiro.substr(0, sem_reticencias.size()), sem_reticencias) << recheio;
  }
  // Exactly 1900 bytes fits, so nothing is cut and no ellipsis is added.
  d.aplicadas = {std::string(1900 - inicio.size(), 'x')};
  EXPECT_EQ(texto_do_suporte(d).size(), 1900u);
  EXPECT_FALSE(texto_do_suporte(d).ends_with("…"));
}

// ---- Over the simulated PC ----

class SuporteNoPc : public quelmo::teste::NaMaquinaDeTeste {
 protected:
  // Creates the folders first, so a test can write into a data folder that does not exist yet. The
  // path must contain a folder, because the result of pasta_de is dereferenced unchecked.
  void gravar(const std::string& caminho, const std::string& texto) {
    ASSERT_TRUE(so::arquivos().criar_pastas(*base::pasta_de(caminho)));
    ASSERT_TRUE(so::arquivos().escrever(caminho, texto));
  }
  // Asks for the data folder at each call, so usar must have installed the machine first.
  std::string dados(std::string_view nome) { return base::juntar_caminho(base::obter_pasta_de_dados(), nome); }
};

TEST_F(SuporteNoPc, DesktopSaudavelTemCincoLinhas) {
  usar(so::simulado::MaquinaDeTeste("desktop-gamer"));
  EXPECT_EQ(texto_do_suporte(montar_dados_do_suporte({})),
            "QUELMO 4.0.1\nWindows 11 Pro 22631 · 32 GB · 1 monitor\nMudanças aplicadas: 0\n"
            "Disco: saudável · Térmico: sem limite ativo\nAbertura: não medida");
}

TEST_F(SuporteNoPc, ArquivosSemeadosEModoSeguro) {
  usar(so::simulado::MaquinaDeTeste("desktop-gamer"));
  gravar(dados("quelmo.log"), log_semeado());
  // The two falha-*.txt files are counted and notas.log is not, although it also has a message
  // line. The message shown is the one from the later date.
  gravar(dados("falhas\\falha-2026-12-01-10-00-00.txt"), "mensagem: velha\n");
  gravar(dados("falhas\\falha-2026-12-02-10-00-00.txt"), "QUELMO 4.0.1\nmensagem: caiu em c:/users/jogador/y\n");
  gravar(dados("falhas\\notas.log"), "mensagem: não conta\n");
  // The id carries an account SID, which must be masked in the last line of the report.
  mudancas::AppliedOptimization a{"startup:HKU\\S-1-5-21-1-2-3-1001:Discord", "Discord", 1765000000, {}};
  mudancas::AppliedOptimization b{"plano_quelmo", "Plano", 1765000100, {}};
  gravar(dados("changes.json"), mudancas::texto_do_historico({a, b}));
  medicao::Resumo pm;
  pm.fps_do_jogo_medio = 88.25;  // an exact half goes to the even digit
  pm.gargalo = medicao::Gargalo::Gpu;
  pm.modo_de_apresentacao = "Composed: Flip";
  const auto m1 = medicao_de("GTA V", 1765000200, pm);
  // Newer than the first measurement but without a summary, so the report must show GTA V.
  const auto m2 = medicao_de("Valorant", 1765000300, std::nullopt);
  gravar(partida::montar_caminho_das_medicoes(), partida::serializar_medicao_automatica({m1, m2}));

  // No opening time, zero consecutive crashes and safe mode on: enough to print the crash line
  // with a count of 0.
  const std::string t = texto_do_suporte(montar_dados_do_suporte({std::nullopt, 0, true}));
  std::string esperado =
      "QUELMO 4.0.1\nWindows 11 Pro 22631 · 32 GB · 1 monitor\nMudanças aplicadas: 2\n"
      "Disco: saudável · Térmico: sem limite ativo\nAbertura: não medida\n"
      "Quedas seguidas: 0 · MODO SEGURO ligado\n"
      "Falhas do QUELMO gravadas: 2 · última: caiu em %USERPROFILE%/y\n"
      "Última partida: GTA V 88,2 FPS do jogo, gargalo Gpu, modo Composed: Flip\n"
      "Últimos avisos do log:\n";
  for (const auto& aviso : avisos_esperados()) esperado += "  " + aviso + "\n";
  esperado += "Aplicadas: startup:HKU\\<SID>:Discord plano_quelmo";
  EXPECT_EQ(t, esperado);
  // Checks every section at once: the user name was planted in the log and in a failure message.
  EXPECT_EQ(t.find("jogador"), std::string::npos);
}

TEST_F(SuporteNoPc, LogEFalhaEnormesLidosSoNaParteQueServe) {
  usar(so::simulado::MaquinaDeTeste("desktop-gamer"));
  const std::string linha_de_info = "[2026-12-01 10:00:00.000] [INFO] uma linha qualquer do log\n";
  std::string enchimento;
  while (enchimento.size() < 40u << 20) enchimento += linha_de_info;
  // The filler goes before the useful log lines here and after the message in the failure file
  // below. The log therefore has to be read from its end and the failure from its beginning.
  gravar(dados("quelmo.log"), enchimento + log_semeado());
  gravar(dados("falhas\\falha-2026-12-02-10-00-00.txt"), "QUELMO 4.0.1\nmensagem: caiu no meio\n\npilha:\n" + enchimento);
  enchimento = {};
  // Gives back the test's own 40 MiB before the measurement starts, so that the buffer does not
  // blur it.
  enchimento.shrink_to_fit();
  // Must be created after the files are written, since joining those strings takes more memory
  // than the limit allows.
  const quelmo::teste::PicoDeMemoria pico;
  const auto d = montar_dados_do_suporte({});
  // The limit of 16 MiB is below the size of either file, so loading one of them whole fails the
  // test.
  EXPECT_LT(pico.crescimento_em_bytes(), 16u << 20);
  EXPECT_EQ(d.avisos_do_log, avisos_esperados());
  EXPECT_EQ(d.ultima_falha, "caiu no meio");
}

TEST_F(SuporteNoPc, LinkNoLugarDoLogOuDaFalhaNaoELido) {
  usar(so::simulado::MaquinaDeTeste("desktop-gamer"));
  const std::string falha = dados("falhas\\falha-2026-12-02-10-00-00.txt");
  // The target holds both a WARN line and a message line, so the same file would show up in the
  // report whichever of the two links was followed.
  quelmo::teste::plantar_link_para_fora(*pc_.maquina, dados("quelmo.log"),
                                        "[2026-12-01 10:00:00.000] [WARN] de outro programa\nmensagem: de outro programa\n");
  // Writing an empty file first creates the folder; the file is then removed, because a symlink
  // cannot be created over an existing name.
  gravar(falha, "");
  std::filesystem::remove(quelmo::teste::no_host_da_maquina(*pc_.maquina, falha));
  std::filesystem::create_symlink(quelmo::teste::no_host_da_maquina(*pc_.maquina, quelmo::teste::ALVO_DO_LINK),
                                  quelmo::teste::no_host_da_maquina(*pc_.maquina, falha));
  const auto d = montar_dados_do_suporte({});
  EXPECT_EQ(d.avisos_do_log, std::vector<std::string>{});
  EXPECT_EQ(d.ultima_falha, std::nullopt);
}

TEST_F(SuporteNoPc, FontesQueNaoRespondem) {
  usar(so::simulado::MaquinaDeTeste("desktop-gamer")
           .falha(so::simulado::RegraDeFalha{"powershell.script", "relatorios.memoria", [] {
             // The memory query hangs instead of failing, so the gathering has to give up on it by
             // itself. The text then shows 0 GB, while the monitor count beside it is still read.
             so::simulado::EfeitoDeFalha e;
             e.tipo = so::simulado::EfeitoDeFalha::Tipo::Travar;
             return e;
           }()})
           .falha("powershell.script", "relatorios.versao_do_windows", so::ERRO_ACESSO_NEGADO));
  auto t = texto_do_suporte(montar_dados_do_suporte({}));
  EXPECT_NE(t.find("Windows (versão não lida) · 0 GB · 1 monitor\n"), std::string::npos) << t;
  EXPECT_NE(t.find("\nNão consegui ler: versão do Windows"), std::string::npos) << t;

  usar(so::simulado::MaquinaDeTeste("desktop-gamer").elevado(false));
  t = texto_do_suporte(montar_dados_do_suporte({}));
  // Ending with this line also shows that lack of elevation is the only gap: the disk's state is
  // still read.
  EXPECT_TRUE(t.ends_with("\nNão consegui ler: leitura completa de disco (sem administrador)")) << t;
  EXPECT_NE(t.find("Disco: saudável · "), std::string::npos) << t;
}

}  // namespace
}  // namespace quelmo::relatorios
