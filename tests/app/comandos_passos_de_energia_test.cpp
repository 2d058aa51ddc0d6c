// The power page's engine steps through the command table, on a Ryzen desktop whose processor steers
// its own clock: what each step answers, what it writes and what it must leave alone.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/ambiente_do_app.hpp"
#include "comandos/comandos.hpp"
#include "acesso/programas.hpp"
#include "energia/backup.hpp"
#include "energia/pasta_de_energia.hpp"
#include "energia/powercfg.hpp"
#include "motor_de_energia/teste_interrompido.hpp"
#include "mudancas/pendencia.hpp"
#include "so/plataforma.hpp"

namespace quelmo::teste {
namespace {

using nlohmann::json;
using so::simulado::MaquinaDeTeste;

// The base choice that most tests here start from. Its neighbours are known: one raises epp_bruto
// from 0 to 16, the other moves estacionamento from Windows to Adaptativo. Changing a value here
// therefore changes what the neighbour test must expect.
constexpr const char* PARAMETROS_P = R"({"epp_bruto":0,"estacionamento":"Windows","boost":"Windows",)"
                                     R"("autonomia":"Windows","resposta":"Windows","minimo":null,"pcie":"Windows",)"
                                     R"("usb":"Windows"})";
// Compared whole against the answer, so a change of wording in the command must be repeated here.
constexpr std::string_view RECUSA_DA_PROVA =
    "A prova do Vazezevr está rodando e troca o plano de energia. Espere ela terminar.";

// Goes through the real command table, so argument reading and its refusals are tested along with
// the step. The answer comes back untouched, refused or not; a test that expects success wraps the
// call in ok().
RespostaDoApp passo(std::string_view nome, std::string argumentos = "{}") {
  return chamar_na_tabela(app::tabela_de_comandos(), nome, std::move(argumentos));
}

// Uses EXPECT because the fatal ASSERT macros cannot be used in a function that returns a value. A
// refused call marks the test as failed and yields a null json, so the caller goes on running.
json ok(const RespostaDoApp& r) {
  EXPECT_TRUE(r.ok) << r.texto;
  return r.ok ? json::parse(r.texto) : json();
}

// What the power steps may change: the schemes with the active one, and the engine folder's files.
struct Retrato {
  std::string planos, ativo;
  std::vector<std::pair<std::string, std::string>> arquivos;
  // Compares member by member; the files are compared in listing order, by name and by content.
  bool operator==(const Retrato&) const = default;
};

// Never fails by itself: a command or plan that can't be read becomes "?", an unreadable file
// becomes empty text, and a folder that can't be listed leaves no files. That lets a test take a
// snapshot before any step has created the folder.
Retrato retratar() {
  Retrato r;
  r.planos = acesso::rodar_comando("powercfg", {"/list"}, 60).value_or("?");
  r.ativo = energia::ler_plano_ativo().value_or("?");
  if (auto lista = so::arquivos().listar(energia::pasta_de_energia()))
    for (const auto& e : *lista)
      r.arquivos.emplace_back(e.nome, so::arquivos().ler(energia::na_pasta_de_energia(e.nome)).value_or(""));
  return r;
}

class PassosDeEnergia : public ComMaquina {
 protected:
  // The machine starts elevated, so a refusal in these tests comes from the case being tried and
  // not from missing rights.
  PassosDeEnergia() : ComMaquina(MaquinaDeTeste("pc-16gb-ssd-8-nucleos").elevado(true)) {}

  // Changes the rights of the machine already in use, so one test can compare the same command
  // with and without them while plans and files stay as they were.
  void elevado(bool sim) {
    (void)pc_.maquina->mudar([sim](so::simulado::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
      e.elevado = sim;
      return {};
    });
  }
  // The candidate comes from the program's own answer instead of being written by hand, so it has
  // the shape that energia_testar_candidato reads. The empty check matters because indexing a
  // const json array out of range is undefined behaviour.
  json refino_1() {
    const auto v = ok(passo("energia_vizinhos", std::string(R"({"parametros":)") + PARAMETROS_P + "}"));
    return v.empty() ? json() : v[0];
  }
  // On success this leaves state behind on purpose: the QUELMO plan active, a backup and the test
  // marker. Later steps in several tests depend on that.
  json testar(const json& candidato) {
    return ok(passo("energia_testar_candidato",
                    json{{"candidato", candidato}, {"segundos", 10}, {"repeticoes", 1}}.dump()));
  }
};

// Each neighbour moves one of the two checked fields and keeps the other at its base value: 16
// with Windows, then 0 with Adaptativo. The snapshots on both sides show that listing neighbours
// only reads.
TEST_F(PassosDeEnergia, VizinhosDeUmaEscolhaSemGravarNada) {
  const auto antes = retratar();
  const auto v = ok(passo("energia_vizinhos", std::string(R"({"parametros":)") + PARAMETROS_P + "}"));
  // Fatal, because the lines below index both entries.
  ASSERT_EQ(v.size(), 2u) << v;
  EXPECT_EQ(v[0]["id"], "refino-1");
  EXPECT_EQ(v[0]["papel"], "Refino");
  EXPECT_EQ(v[0]["parametros"]["epp_bruto"], 16);
  EXPECT_EQ(v[0]["parametros"]["estacionamento"], "Windows");
  EXPECT_EQ(v[1]["id"], "refino-2");
  EXPECT_EQ(v[1]["parametros"]["epp_bruto"], 0);
  EXPECT_EQ(v[1]["parametros"]["estacionamento"], "Adaptativo");
  EXPECT_FALSE(v[0]["mudancas"].empty()) << "the EPP step is a change on this processor";
  EXPECT_EQ(retratar(), antes);

  // The other fields are left out, so the object is refused while the arguments are read. Only the
  // start of the message is compared; what follows the colon is the reader's own detail.
  const auto sem = passo("energia_vizinhos", R"({"parametros":{"estacionamento":"Windows"}})");
  EXPECT_FALSE(sem.ok);
  EXPECT_TRUE(sem.texto.starts_with("invalid args `parametros` for command `energia_vizinhos`: ")) << sem.texto;
}

class PassosNoNotebook : public ComMaquina {
 protected:
  PassosNoNotebook() : ComMaquina(MaquinaDeTeste("notebook").elevado(true)) {}
};

// The parameters may also arrive as an array, with the values in the same order as the keys of
// PARAMETROS_P. A null epp_bruto leaves no EPP step to take and estacionamento is already
// Adaptativo, so neither kind of neighbour is left.
TEST_F(PassosNoNotebook, SemEppEJaAdaptativoNaoHaVizinho) {
  const auto r = passo("energia_vizinhos", R"({"parametros":[null,"Adaptativo","Windows","Windows","Windows",null,)"
                                           R"("Windows","Windows"]})");
  ASSERT_TRUE(r.ok) << r.texto;
  // Having no neighbour is a successful answer with an empty list, not a refusal.
  EXPECT_EQ(r.texto, "[]");
}

TEST_F(PassosDeEnergia, MedirOAtualNaoGravaNada) {
  struct Caso {
    std::string argumentos;
    std::string prefixo;  // of the refusal
  };
  // The first five cases fail while the arguments are read: a fraction, a negative number, a
  // number in quotes, a missing field and a process that isn't text. The last one is well formed
  // and fails later, when no such process is found; its message drops the .exe.
  const std::vector<Caso> recusas = {
      {R"({"segundos":12.5,"repeticoes":1})", "invalid args `segundos` for command `energia_medir_atual`: "},
      {R"({"segundos":-1,"repeticoes":1})", "invalid args `segundos` for command `energia_medir_atual`: "},
      {R"({"segundos":"10","repeticoes":1})", "invalid args `segundos` for command `energia_medir_atual`: "},
      {R"({"segundos":10})", "invalid args `repeticoes` for command `energia_medir_atual`: "},
      {R"({"processo":3,"segundos":10,"repeticoes":1})", "invalid args `processo` for command `energia_medir_atual`: "},
      {R"({"processo":"naoexiste.exe","segundos":10,"repeticoes":1})",
       "Não encontrei naoexiste aberto. Abra o jogo para medir com ele."},
  };
  // Taken before the refusals and compared after the successful measurement, so one snapshot
  // covers both.
  const auto antes = retratar();
  for (const auto& c : recusas) {
    SCOPED_TRACE(c.argumentos);
    const auto r = passo("energia_medir_atual", c.argumentos);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.texto.starts_with(c.prefixo)) << r.texto;
  }
  // Zero is accepted for both numbers, and one repetition is still measured: fps_repeticoes has
  // one entry, not none.
  const auto m = ok(passo("energia_medir_atual", R"({"segundos":0,"repeticoes":0})"));
  EXPECT_EQ(m["resultado"]["candidato"], "atual");
  EXPECT_EQ(m["resultado"]["fps_repeticoes"].size(), 1u);
  // No process is named here, so if there are frames at all they must be marked as synthetic;
  // without frames the flag must be false.
  EXPECT_EQ(m["resultado"]["quadros_sinteticos"], m["resultado"]["quadros"].is_object());
  // Measuring the current plan applies nothing, so there is no application to report.
  EXPECT_TRUE(m["aplicacao"].is_null());
  EXPECT_EQ(retratar(), antes);
}

// Follows one interrupted test through its whole life: the candidate is applied, the panel reports
// the unfinished test, and recovery puts back the earlier plan and clears the traces.
TEST_F(PassosDeEnergia, TesteDoCandidatoDeixaMarcadorEBackupQueAAberturaDesfaz) {
  const auto candidato = refino_1();
  const auto m = testar(candidato);
  // Two layers: value() demands that the lookup itself worked, and the ASSERT below demands that
  // it found a plan.
  const auto quelmo = energia::achar_plano_quelmo().value();
  ASSERT_TRUE(quelmo);
  EXPECT_EQ(m["resultado"]["candidato"], "refino-1");
  const auto& a = m["aplicacao"];
  EXPECT_EQ(a["plano"], *quelmo);
  EXPECT_EQ(a["candidato"], "refino-1");
  // The count must be positive here; applying the same values again gives zero, as the next test
  // shows.
  EXPECT_GT(a["escritos"].get<int>(), 0);
  EXPECT_EQ(a["divergentes"], json::array());
  EXPECT_EQ(a["recusados"], json::array());
  EXPECT_EQ(a["ativo"], true);

  const auto backup = lido(energia::na_pasta_de_energia("backup.json"));
  ASSERT_TRUE(backup);
  // Compared as text, since parsing would lose the order of the keys and the indentation:
  // plano_anterior comes first, indented by two spaces.
  EXPECT_TRUE(backup->starts_with("{\n  \"plano_anterior\": \"381b4222-f694-41f0-9685-ff5bb260df2e\",")) << *backup;
  // The backup holds as many values as the balanced plan has settings, not just those the
  // candidate changed.
  EXPECT_EQ(json::parse(*backup)["valores"].size(),
            energia::ler_ajustes_do_plano(energia::GUID_EQUILIBRADO).value().ajustes.size());
  EXPECT_EQ(lido(energia::na_pasta_de_energia("teste_em_andamento")), "1");

  // Asked while the marker is still there, so the panel has to report the test as interrupted and
  // return the backup exactly as stored.
  const auto painel = ok(passo("energia_painel"));
  EXPECT_EQ(painel["teste_interrompido"], true);
  EXPECT_EQ(painel["plano_quelmo_ativo"], true);
  EXPECT_EQ(painel["backup"], json::parse(*backup));

  // The program dies here; the next start with rights puts the person's plan back.
  auto volta = motor_de_energia::recuperar_teste_interrompido(false);
  // The first check is that recovery ran without error, the second that it answered true, meaning
  // it had something to undo.
  ASSERT_TRUE(volta && *volta);
  EXPECT_EQ(energia::ler_plano_ativo().value(), std::string(energia::GUID_EQUILIBRADO));
  // Recovery deletes the QUELMO plan besides activating the old one. The backup and the marker go
  // too, so nothing is left to recover a second time.
  EXPECT_EQ(energia::achar_plano_quelmo().value(), std::nullopt);
  EXPECT_FALSE(lido(energia::na_pasta_de_energia("backup.json")));
  EXPECT_FALSE(energia::teste_em_andamento_existe());
}

// The marker must outlive a refused apply and end with a successful one. Applying the same choice
// again must write nothing and must not replace the backup, which holds the state from before
// QUELMO's changes.
TEST_F(PassosDeEnergia, AplicarDuasVezesNaoEscreveNadaNaSegundaEGuardaOPrimeiroBackup) {
  (void)testar(refino_1());
  ASSERT_TRUE(energia::teste_em_andamento_existe());
  // Rights are dropped only after the test step, so the refused apply meets a marker that it could
  // wrongly remove.
  elevado(false);
  const auto recusado = passo("energia_aplicar", std::string(R"({"parametros":)") + PARAMETROS_P + "}");
  EXPECT_FALSE(recusado.ok);
  EXPECT_EQ(recusado.texto, "Mudar o plano de energia exige abrir o QUELMO como administrador.");
  EXPECT_TRUE(energia::teste_em_andamento_existe()) << "a failed apply leaves the test's marker";
  elevado(true);
  const auto primeiro = ok(passo("energia_aplicar", std::string(R"({"parametros":)") + PARAMETROS_P + "}"));
  // energia_aplicar receives parameters without a candidate's id, so the answer carries this fixed
  // name.
  EXPECT_EQ(primeiro["candidato"], "escolhido");
  EXPECT_FALSE(energia::teste_em_andamento_existe()) << "an apply ends the test";
  const auto capturado = energia::ler_backup_de_energia().value().capturado_em;
  // Moves the clock on, so that a backup captured again would carry a later time. Without the
  // pause, equal times would prove nothing.
  so::relogio().dormir(std::chrono::seconds(5));
  const auto segundo = ok(passo("energia_aplicar", std::string(R"({"parametros":)") + PARAMETROS_P + "}"));
  // Zero writes is still a success: the values were already in place and the plan is reported as
  // active.
  EXPECT_EQ(segundo["escritos"], 0);
  EXPECT_EQ(segundo["recusados"], json::array());
  EXPECT_EQ(segundo["ativo"], true);
  EXPECT_EQ(energia::ler_backup_de_energia().value().capturado_em, capturado);
  EXPECT_FALSE(energia::teste_em_andamento_existe());
}

// While a long operation holds the guard, the refused steps must leave plans and files as they
// were.
TEST_F(PassosDeEnergia, ProvaOuCalibracaoRodandoNadaETocado) {
  const auto candidato = refino_1();
  (void)testar(candidato);
  // Taken after a candidate test, so there is already a plan, a backup and a marker that a refused
  // step could disturb.
  const auto antes = retratar();
  const std::string teste = json{{"candidato", candidato}, {"segundos", 10}, {"repeticoes", 1}}.dump();
  const std::string aplicar = std::string(R"({"parametros":)") + PARAMETROS_P + "}";
  struct Caso {
    mudancas::OperacaoLonga dona;
    std::string_view teste, aplicar;  // empty: not refused
  };
  // The benchmark's case checks only the candidate test; the calibration's case checks that test
  // and the apply, both with the same text.
  for (const auto& c : {Caso{mudancas::OperacaoLonga::Prova, RECUSA_DA_PROVA, ""},
                        Caso{mudancas::OperacaoLonga::Calibracao, "Já tem uma calibração rodando.",
                             "Já tem uma calibração rodando."}}) {
    SCOPED_TRACE(static_cast<int>(c.dona));
    // Holds the operation until the end of this turn of the loop. It has to be released there, or
    // the next case could not take its own.
    mudancas::GuardaDeOperacaoLonga guarda(c.dona);
    ASSERT_TRUE(guarda.tomada());
    const auto t = passo("energia_testar_candidato", teste);
    EXPECT_FALSE(t.ok);
    EXPECT_EQ(t.texto, c.teste);
    // With an empty text the apply is not called at all, because it would change the state that
    // the snapshot compares.
    if (!c.aplicar.empty()) {
      const auto a = passo("energia_aplicar", aplicar);
      EXPECT_FALSE(a.ok);
      EXPECT_EQ(a.texto, c.aplicar);
    }
    EXPECT_EQ(retratar(), antes);
  }
}

TEST_F(PassosDeEnergia, EscolherCorrigeAsRepeticoesDaBaseEPontua) {
  // Both repetitions get the same fps, so the measurements have no spread of their own.
  const auto medida = [](std::string id, double fps, double low_1, double low_01, double p99) {
    return json{{"candidato", id},
                {"quadros", {{"fps", fps}, {"low_1", low_1}, {"low_01", low_01}, {"p99_ms", p99}}},
                {"fps_repeticoes", {fps, fps}}};
  };
  // "atual#2" is a repetition of the base and gets no score of its own: three results go in and
  // two scores come out.
  const json resultados = {medida("atual", 100, 60, 40, 20), medida("a", 106, 66, 44, 19),
                           medida("atual#2", 100, 60, 40, 20)};
  const auto e = ok(passo("energia_escolher", json{{"resultados", resultados}, {"base", "atual"}}.dump()));
  EXPECT_EQ(e["vencedor"], "a");
  ASSERT_EQ(e["notas"].size(), 2u) << e;
  EXPECT_EQ(e["notas"][0][0], "atual");
  EXPECT_EQ(e["notas"][0][1]["total"], 100.0);
  EXPECT_EQ(e["notas"][1][0], "a");
  // Scores are percentages of the base: low_1 is 66/60 = 110.0 and fps is 106/100 = 106.0. For p99
  // a lower time is better, so the ratio is turned round: 20/19 = 105.3. What wasn't measured
  // stays null instead of counting as zero.
  EXPECT_EQ(e["notas"][1][1], (json{{"total", 107.6}, {"low_1", 110.0}, {"p99", 105.3}, {"fps", 106.0}, {"resposta", nullptr},
                                    {"clock", nullptr}, {"termica", nullptr}, {"estabilidade", nullptr}}));
  EXPECT_EQ(e["confianca_pct"], 95);
  EXPECT_EQ(e["achados"], (json{"LimitesDeFirmwareIndisponiveis", "TemperaturaIndisponivel", "AmostragemFalha"}));
  EXPECT_EQ(e["fps_pct"], 6.0);
  EXPECT_EQ(e["low_1_pct"], 10.0);
  // The plain change, not the score: 19 against 20 is -5%, so here a negative number is an
  // improvement.
  EXPECT_EQ(e["p99_pct"], -5.0);

  // 7 has the wrong type; "x" is text but names none of the results. Both are refused under the
  // same argument.
  for (const auto& base : {json(7), json("x")}) {
    SCOPED_TRACE(base.dump());
    const auto r = passo("energia_escolher", json{{"resultados", resultados}, {"base", base}}.dump());
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.texto.starts_with("invalid args `base` for command `energia_escolher`: ")) << r.texto;
  }
  // An object, a null, and a list whose only entry has an id but no measurements: each is refused
  // as a bad list, before any scoring.
  for (const auto& lista : {json::object(), json(nullptr), json::array({json{{"candidato", "a"}}})}) {
    SCOPED_TRACE(lista.dump());
    const auto r = passo("energia_escolher", json{{"resultados", lista}, {"base", "atual"}}.dump());
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.texto.starts_with("invalid args `resultados` for command `energia_escolher`: ")) << r.texto;
  }
}

// The executable is the profile's key and its case is ignored. Saving under an existing key
// replaces the old profile and puts the new one at the end of the list.
TEST_F(PassosDeEnergia, PerfisPorJogoTrocamPelaCaixaEUmaEscolhaMalFeitaNaoMudaNada) {
  const std::string p = PARAMETROS_P;
  const auto um = ok(passo("energia_salvar_perfil_de_jogo", R"({"executavel":"Jogo.exe","parametros":)" + p + "}"));
  ASSERT_EQ(um.size(), 1u);
  EXPECT_TRUE(um[0]["escolha"].is_null());
  (void)ok(passo("energia_salvar_perfil_de_jogo", R"({"executavel":"outro.exe","parametros":)" + p + R"(,"escolha":null})"));
  // Separates the times of the two saves, so that the greater quando checked below can only come
  // from the second one.
  so::relogio().dormir(std::chrono::seconds(3));
  const auto dois = ok(passo("energia_salvar_perfil_de_jogo", R"({"executavel":"JOGO.EXE","parametros":)" + p + "}"));
  // Still two profiles: JOGO.EXE took the place of Jogo.exe, moved behind outro.exe and kept its
  // new spelling.
  ASSERT_EQ(dois.size(), 2u);
  EXPECT_EQ(dois[0]["executavel"], "outro.exe");
  EXPECT_EQ(dois[1]["executavel"], "JOGO.EXE");
  EXPECT_GT(dois[1]["quando"].get<std::uint64_t>(), um[0]["quando"].get<std::uint64_t>());

  const auto arquivo = lido(energia::na_pasta_de_energia("jogos.json"));
  // An empty object is not the same as null or an absent field: it counts as a choice with its
  // fields missing and is refused. The file must keep the same bytes.
  const auto vazia = passo("energia_salvar_perfil_de_jogo", R"({"executavel":"x.exe","parametros":)" + p + R"(,"escolha":{}})");
  EXPECT_FALSE(vazia.ok);
  EXPECT_TRUE(vazia.texto.starts_with("invalid args `escolha` for command `energia_salvar_perfil_de_jogo`: ")) << vazia.texto;
  EXPECT_EQ(lido(energia::na_pasta_de_energia("jogos.json")), arquivo);

  const auto escolha = R"({"notas":[["a",{"total":107.6}]],"vencedor":"a","confianca_pct":95,"achados":["PoucasRepeticoes"]})";
  // Saving outro.exe again moves it from the first position to the last, which is why index 1 is
  // read below.
  const auto com = ok(passo("energia_salvar_perfil_de_jogo",
                            R"({"executavel":"outro.exe","parametros":)" + p + R"(,"escolha":)" + escolha + "}"));
  EXPECT_EQ(com[1]["escolha"]["vencedor"], "a");
  // The percentages were left out of the choice; they are accepted as absent and come back as
  // null.
  EXPECT_TRUE(com[1]["escolha"]["fps_pct"].is_null());

  // Removal ignores case as well and answers with the profiles that remain; removing the last one
  // gives an empty list.
  EXPECT_EQ(ok(passo("energia_remover_perfil_de_jogo", R"({"executavel":"jogo.exe"})")).size(), 1u);
  EXPECT_EQ(passo("energia_remover_perfil_de_jogo", R"({"executavel":"OUTRO.exe"})").texto, "[]");
  EXPECT_EQ(ok(passo("energia_painel"))["perfis_de_jogo"], json::array());
}

// The page names each profile's game as the player knows it; jogos.json keeps only the executable.
TEST_F(PassosDeEnergia, PainelDaOTituloDoJogoDeCadaPerfil) {
  const std::string p = PARAMETROS_P;
  // The last name belongs to no known game, so its title falls back to the executable without
  // .exe.
  const std::pair<const char*, const char*> casos[] = {
      {"FiveM_GTAProcess.exe", "FiveM"},
      {"cs2.exe", "Counter-Strike 2"},
      {"r5apex_dx12.exe", "Apex Legends"},
      {"jogo-caseiro.exe", "jogo-caseiro"},
  };
  for (const auto& [exe, _] : casos)
    (void)ok(passo("energia_salvar_perfil_de_jogo", json{{"executavel", exe}, {"parametros", json::parse(p)}}.dump()));
  const auto perfis = ok(passo("energia_painel"))["perfis_de_jogo"];
  // Fatal, because the loop pairs each profile with its case by position; profiles keep the order
  // in which they were saved.
  ASSERT_EQ(perfis.size(), std::size(casos));
  for (std::size_t i = 0; i < std::size(casos); ++i) {
    EXPECT_EQ(perfis[i]["executavel"], casos[i].first);
    EXPECT_EQ(perfis[i]["titulo"], casos[i].second) << casos[i].first;
  }
  EXPECT_EQ(lido(energia::na_pasta_de_energia("jogos.json")).value_or("").find("titulo"), std::string::npos);
}

// Reading the panel needs no rights: the same content must come back without them, apart from the
// flag itself.
TEST_F(PassosDeEnergia, PainelSemDireitosSoMudaOElevado) {
  // The trailing underscore keeps this variable from hiding the fixture's elevado(), which is
  // called further down.
  auto elevado_ = ok(passo("energia_painel"));
  EXPECT_EQ(elevado_["elevado"], true);
  EXPECT_EQ(elevado_["impressao"]["controle"], "HardwareCppc");
  EXPECT_EQ(elevado_["plano_quelmo_ativo"], false);
  EXPECT_TRUE(elevado_["backup"].is_null());
  EXPECT_FALSE(elevado_["ppm_atual"].empty());
  EXPECT_FALSE(elevado_["bateria"]["controlados"].empty());
  elevado(false);
  auto comum = ok(passo("energia_painel"));
  EXPECT_EQ(comum["elevado"], false);
  // Evens out the one field allowed to differ, so the comparison below covers everything else,
  // including fields added later.
  comum["elevado"] = true;
  EXPECT_EQ(comum, elevado_);
}

}  // namespace
}  // namespace quelmo::teste
