// The baselines store on the machine's disk, the machine identity, and the captures that fill it.
#include "monitor/retratos.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <thread>

#include "comando_do_monitor.hpp"
#include "comum/danos_de_estado.hpp"
#include "monitor/arquivo_com_pendente.hpp"
#include "monitor/captura_de_retrato.hpp"
#include "monitor/historico_de_desempenho.hpp"
#include "retratos_de_teste.hpp"
#include "so/plataforma.hpp"
#include "simulado/registro/registro_guardado.hpp"
#include "simulado/maquina/maquina.hpp"

namespace quelmo::monitor {
namespace {

using teste::metrica;
using teste::retrato;

// Fixed sample whose only inputs are the profile and the moment, so two calls with the same
// arguments compare equal; the round-trip check in OrdemDosPerfisEUmPorPerfil depends on that. The
// margins are left empty.
Baseline um_baseline(PerfilDeCarga p, std::uint64_t quando = 100) {
  Baseline b;
  b.quando = quando;
  b.perfil = p;
  // Positional, in field order: processor, graphics card, logical cores, RAM in GB, Windows build,
  // power plan, applied changes. A field inserted in the middle of Identidade would shift these
  // values.
  b.identidade = Identidade{"cpu x", "placa y", 8, 15.9, 22631, std::string("guid"), 0};
  // Goes through retrato() so that the summary is counted from the same metric map and agrees with
  // it.
  b.telemetria = retrato({{"cpu.usage.overall", metrica(12.5)}}).telemetry;
  return b;
}

// Cuts the file name off the store's path, so C:\Users\jogador\brevane\baselines.json gives
// C:\Users\jogador\brevane. It is worked out on each call, so it follows a path that changes
// during a test. The history file lives in the same folder.
std::string pasta_de_dados() {
  const std::string c = caminho_dos_baselines();
  return c.substr(0, c.find_last_of('\\'));
}

// Sorted, so the result does not depend on listing order. A folder that cannot be listed, for
// instance one not created yet, gives an empty list and not a failure.
std::vector<std::string> nomes_na_pasta() {
  std::vector<std::string> r;
  if (auto l = so::arquivos().listar(pasta_de_dados()))
    for (const auto& e : *l) r.push_back(e.nome);
  std::sort(r.begin(), r.end());
  return r;
}

// Files set aside get a suffix after "ilegivel-" or "interrompida-" that the tests do not predict,
// so only the beginning of the name is matched.
bool algum_comeca_com(const std::vector<std::string>& nomes, std::string_view prefixo) {
  return std::any_of(nomes.begin(), nomes.end(), [&](const std::string& n) { return n.starts_with(prefixo); });
}

// Makes calls of one file operation answer access denied when their target matches the glob. Rules
// pile up: a new one does not replace those already in the machine, so a test that loops over
// faults has to clear them itself.
void acrescentar_falha(so::simulado::Maquina& m, std::string operacao, std::string alvo) {
  (void)m.mudar([&](so::simulado::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
    so::simulado::RegraDeFalha r;
    r.operacao = std::move(operacao);
    r.alvo = std::move(alvo);
    r.efeito.codigo = so::ERRO_ACESSO_NEGADO;
    e.falhas.push_back(std::move(r));
    return {};
  });
}

// Shared by the cases that need the simulated machine: the base class supplies pc_ for changing
// that machine and chamar() for running a command by name. The two helpers go through the same
// file seam as the code under test, so planted faults hit them as well.
class Retratos : public teste::ComandoDoMonitor {
 protected:
  // Creates the data folder first, because a case may plant a file before any save has made it. A
  // failed ASSERT here leaves only this helper; the calling test goes on with its failure already
  // recorded.
  void gravar(std::string_view caminho, std::string_view bytes) {
    ASSERT_TRUE(so::arquivos().criar_pastas(pasta_de_dados()));
    ASSERT_TRUE(so::arquivos().escrever(caminho, bytes));
  }
  // Turns any read error into nullopt, which lets a test tell a missing file from one with
  // contents and compare two reads directly.
  std::optional<std::string> ler(std::string_view caminho) {
    auto r = so::arquivos().ler(caminho);
    if (!r) return std::nullopt;
    return *r;
  }
};

// One row sets up a state on disk, then gives the expected outcome of a load followed by a save.
// Load and save are judged separately because they can differ: an illegible file fails to load,
// yet the save goes through after setting it aside.
struct CasoDoArquivo {
  std::string nome;
  std::optional<std::string> conteudo;  // none: no file
  bool pendente = false;                // a leftover pending file beside it
  std::string falha_op;                 // a fault rule on this seam call ...
  std::string falha_alvo;               // ... for this target glob
  std::string carga;                    // "" loads; else the failure's beginning
  std::string gravacao;                 // "" saves; else the failure's beginning
  bool intocado = false;                // the file keeps its bytes after the save
  std::string afastado;                 // a name that must appear in the folder afterwards
};

// Each row starts from an emptied folder, loads, saves a Cpu baseline, then looks at what is left
// on disk. The load errors are compared by their beginning only, since the rest may carry
// positions or paths.
TEST_F(Retratos, ArquivoEmCadaEstadoCarregaEGravaComoDeve) {
  // The store is a JSON array, so a valid file is one serialized baseline between brackets.
  const std::string bom = "[" + baseline_em_json(um_baseline(PerfilDeCarga::Ocioso)) + "]";
  // The entry has a version and none of the other required fields, yet the expected message is
  // about the version: it must be checked before the fields are read. Such a file is neither
  // overwritten nor set aside, unlike an illegible one.
  const std::string v2 = R"([{"schema_version":2,"outra":"coisa"}])";
  const std::vector<CasoDoArquivo> casos = {
      {"ausente", std::nullopt, false, "", "", "", "", false, ""},
      {"vazio", "", false, "", "", "o arquivo de baselines está ilegível: EOF while parsing", "", false,
       "baselines.json.ilegivel-"},
      {"objeto", "{}", false, "", "", "o arquivo de baselines está ilegível: invalid type: map", "", false,
       "baselines.json.ilegivel-"},
      {"sem telemetria", R"([{"schema_version":1,"quando":1,"perfil":"Cpu","identidade":{"cpu":"a","gpu":"b",)"
                         R"("nucleos_logicos":1,"ram_gb":1.0,"windows_build":1,"mudancas_aplicadas":0}}])",
       false, "", "", "o arquivo de baselines está ilegível: missing field `telemetria`", "", false,
       "baselines.json.ilegivel-"},
      {"formato 2", v2, false, "", "",
       "Este retrato foi gravado no formato 2, que esta versão do QUELMO não sabe ler.",
       "Este retrato foi gravado no formato 2, que esta versão do QUELMO não sabe ler.", true, ""},
      {"pendente", bom, true, "", "", "", "", false, "baselines.json.pending.interrompida-"},
      {"pendente preso", bom, true, "arquivos.renomear", "*baselines.json.pending", "há uma gravação de baseline interrompida em ",
       "há uma gravação de baseline interrompida em ", true, ""},
      {"pasta", bom, false, "arquivos.criar_pastas", "*", "", "não consegui criar a pasta de dados: ", true, ""},
      {"abrir", bom, false, "arquivos.escrever", "*baselines.json.pending", "",
       "não consegui abrir o arquivo temporário: ", true, ""},
      {"gravar", bom, false, "arquivos.acrescentar", "*baselines.json.pending", "",
       "não consegui gravar o temporário: ", true, ""},
      {"substituir", bom, false, "arquivos.renomear", "*baselines.json.pending", "",
       "não consegui substituir o arquivo de baselines: ", true, ""},
  };
  const std::string caminho = caminho_dos_baselines();
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    (void)pc_.maquina().mudar([](so::simulado::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
      // Must come before the clean-up and the planting. The "pasta" row makes every folder
      // creation fail; if its rule survived, gravar() could not set up the "abrir" row that
      // follows.
      e.falhas.clear();
      return {};
    });
    (void)so::arquivos().apagar(caminho);
    (void)so::arquivos().apagar(caminho_pendente(caminho));
    // Removes the set-aside copies as well. A leftover "baselines.json.ilegivel-" from one row
    // would otherwise satisfy the check of the next row even if nothing had been set aside there.
    if (auto l = so::arquivos().listar(pasta_de_dados()))
      for (const auto& e : *l) (void)so::arquivos().apagar(pasta_de_dados() + "\\" + e.nome);
    if (c.conteudo) gravar(caminho, *c.conteudo);
    // JSON cut off in the middle of a string, as an interrupted write would leave it.
    if (c.pendente) gravar(caminho_pendente(caminho), "[{\"meio");
    // Planted after the files are in place, because the setup uses the same folder and write calls
    // that the rule may block.
    if (!c.falha_op.empty()) acrescentar_falha(pc_.maquina(), c.falha_op, c.falha_alvo);

    // The load runs first and may itself change the folder: in the "pendente preso" row it already
    // fails because the pending file cannot be renamed out of the way.
    auto carga = carregar_baselines();
    if (c.carga.empty()) {
      // The text streamed after a gtest check is evaluated only when the check fails, so error()
      // is never called on a result that holds a value.
      EXPECT_TRUE(carga.has_value()) << carga.error();
    } else {
      ASSERT_FALSE(carga.has_value());
      EXPECT_TRUE(carga.error().starts_with(c.carga)) << carga.error();
    }
    // Taken after the load and before the save, so the later comparison blames only the save for a
    // changed byte.
    const auto antes = ler(caminho);
    auto g = guardar_baseline(um_baseline(PerfilDeCarga::Cpu));
    if (c.gravacao.empty()) {
      EXPECT_TRUE(g.has_value()) << g.error();
      // Loads again, because a save that reports success must also leave a readable store.
      auto depois = carregar_baselines();
      ASSERT_TRUE(depois.has_value()) << depois.error();
      ASSERT_FALSE(depois->empty());
      // Cpu sorts after Ocioso, so the new entry is the last one both when the store started with
      // the good Ocioso baseline and when it started with nothing usable.
      EXPECT_EQ(depois->back().perfil, PerfilDeCarga::Cpu);
    } else {
      ASSERT_FALSE(g.has_value());
      EXPECT_TRUE(g.error().starts_with(c.gravacao)) << g.error();
    }
    // For a save that fails at any step, from creating the folder to the final replacement, the
    // previous file must keep its exact bytes.
    if (c.intocado) { EXPECT_EQ(ler(caminho), antes); }
    const auto nomes = nomes_na_pasta();
    if (!c.afastado.empty()) { EXPECT_TRUE(algum_comeca_com(nomes, c.afastado)); }
    // A save that failed after creating its pending file took it away again.
    if (c.nome != "pendente preso") { EXPECT_FALSE(std::count(nomes.begin(), nomes.end(), "baselines.json.pending")); }
  }
}

// The table above checks only how this message begins. Here the whole text is compared, so the
// user gets the full path of the pending file and learns that the good file was not touched.
TEST_F(Retratos, PendentePresoDaOCaminhoInteiroNoTexto) {
  const std::string caminho = caminho_dos_baselines();
  gravar(caminho_pendente(caminho), "x");
  acrescentar_falha(pc_.maquina(), "arquivos.renomear", "*.pending");
  auto r = carregar_baselines();
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "há uma gravação de baseline interrompida em " + caminho +
                           ".pending. O arquivo bom não foi tocado; remova o pendente à mão depois de conferir.");
}

// Runs every kind of damage against both stores. A save over a damaged file has to succeed, leave
// exactly one copy beside it with the damage intact, log a warning naming both paths, and put an
// ordinary file in the old place.
TEST_F(Retratos, CadaDanoDeCadaArquivoVaiParaOLadoComAvisoEAGravacaoSegue) {
  // Pairs a store's path with a call that saves to it, so one loop serves two stores with
  // different save functions.
  struct Arquivo {
    std::string caminho;
    std::function<Resultado<void>()> gravar;
  };
  const std::vector<Arquivo> arquivos = {
      {caminho_dos_baselines(), [] { return guardar_baseline(um_baseline(PerfilDeCarga::Cpu)); }},
      {caminho_do_historico_de_desempenho(), [] { return gravar_historico_de_desempenho(Historico{}); }},
  };
  for (const auto& a : arquivos) {
    for (const auto& d : teste::danos_de_estado()) {
      SCOPED_TRACE(a.caminho + " " + d.nome);
      // Emptied for each damage; otherwise a warning from an earlier round could satisfy the
      // searches below.
      teste::esvaziar_o_log();
      d.plantar(pc_.maquina(), a.caminho);
      // Read before the save, which moves the damaged entry away. This is the only record of its
      // shape to hold the copy against.
      const auto antes = so::arquivos().metadados(a.caminho);
      ASSERT_TRUE(antes);
      auto g = a.gravar();
      EXPECT_TRUE(g.has_value()) << g.error();
      const auto copias = teste::copias_ilegiveis(a.caminho);
      // Stops here unless there is exactly one copy, since copias[0] is read next and a second
      // copy would mean the file was set aside twice.
      ASSERT_EQ(copias.size(), 1u);
      const std::string copia = base::juntar_caminho(pasta_de_dados(), copias[0]);
      teste::esperar_a_mesma_forma(*antes, copia);
      // A missing log becomes empty text, so the searches below fail with a message and nothing
      // dereferences an absent value.
      const auto log = ler(*base::caminho_do_log()).value_or("");
      EXPECT_NE(log.find("[WARN] " + a.caminho + " estava ilegível ("), std::string::npos) << log;
      EXPECT_NE(log.find(") e foi guardado como " + copia), std::string::npos) << log;
      const auto depois = so::arquivos().metadados(a.caminho);
      ASSERT_TRUE(depois);
      // The damage may have been a folder or a link under the file's name; afterwards the name
      // must hold a plain file.
      EXPECT_FALSE(depois->pasta || depois->link);
      // Not every damage creates the link's target, so a missing target counts as unchanged. If it
      // exists, its bytes must be the original ones, which shows the save did not write through
      // the link.
      EXPECT_EQ(ler(teste::ALVO_DO_LINK).value_or(std::string(teste::BYTES_DO_ALVO)), teste::BYTES_DO_ALVO);
      // Each damage needs the path free again, since the next one is planted at the same place.
      teste::limpar_dano(pc_.maquina(), a.caminho);
    }
  }
}

// Calls the writing step directly. Going through guardar_baseline would load first and set the
// link aside, so the step's own refusal would never be reached.
TEST_F(Retratos, LinkNoLugarDoArquivoNaoEGravadoAtraves) {
  // Between the load and the save a link takes the file's place: the save refuses, the far file stays.
  for (const std::string& caminho : {caminho_dos_baselines(), caminho_do_historico_de_desempenho()}) {
    SCOPED_TRACE(caminho);
    // Picks a single damage by its name. If no entry had that name, nothing would be planted, the
    // write would succeed, and the ASSERT_FALSE below would report it.
    for (const auto& d : teste::danos_de_estado())
      if (std::string_view(d.nome) == "link para fora") d.plantar(pc_.maquina(), caminho);
    // Two different prefixes make it visible which stage refused: the failure must come from
    // replacing the file, after the pending file was prepared.
    const TextosDaGravacao t{"preparar: ", "substituir: "};
    auto g = gravar_com_pendente(caminho, "[]", t);
    ASSERT_FALSE(g.has_value());
    EXPECT_TRUE(g.error().starts_with("substituir: ")) << g.error();
    // No fallback here, unlike the test above: this damage has a target, so it must still exist
    // with its bytes.
    EXPECT_EQ(ler(teste::ALVO_DO_LINK), std::string(teste::BYTES_DO_ALVO));
    // The refused write also removes its pending file, which would otherwise look like an
    // interrupted save to the next load.
    EXPECT_FALSE(so::arquivos().metadados(caminho_pendente(caminho)));
    teste::limpar_dano(pc_.maquina(), caminho);
  }
}

TEST_F(Retratos, OrdemDosPerfisEUmPorPerfil) {
  // Saved out of order and with Cpu twice: four saves must leave three entries, Ocioso, Cpu, Jogo.
  // The list follows the order of the profiles, not of the saves, and the second Cpu replaces the
  // first.
  for (auto p : {PerfilDeCarga::Jogo, PerfilDeCarga::Ocioso, PerfilDeCarga::Cpu, PerfilDeCarga::Cpu})
    ASSERT_TRUE(guardar_baseline(um_baseline(p, 100 + static_cast<int>(p))));
  auto l = carregar_baselines();
  ASSERT_TRUE(l.has_value());
  std::vector<PerfilDeCarga> perfis;
  for (const auto& b : *l) perfis.push_back(b.perfil);
  EXPECT_EQ(perfis, (std::vector<PerfilDeCarga>{PerfilDeCarga::Ocioso, PerfilDeCarga::Cpu, PerfilDeCarga::Jogo}));
  // A stored entry without its margins reads as one with none; what is written reads back the same.
  const auto texto = ler(caminho_dos_baselines());
  ASSERT_TRUE(texto);
  // ordered_json keeps the keys as read, so writing the parsed text again gives equal bytes only
  // if key order, spacing and number format all survive the round trip.
  EXPECT_EQ(json::escrever_json_compacto(nlohmann::ordered_json::parse(*texto)), *texto);
  // Plain json sorts its keys, so the file written from it also has another key order than the
  // store's own, and must still load.
  auto j = nlohmann::json::parse(*texto);
  // Entry 0 is Ocioso, the first profile in the order.
  j[0].erase("incerteza");
  ASSERT_TRUE(so::arquivos().escrever(caminho_dos_baselines(), j.dump()));
  auto relido = carregar_baselines();
  ASSERT_TRUE(relido.has_value()) << relido.error();
  // The saves used 100 plus the profile's number, and Ocioso's number is 0, hence 100. Equality
  // also requires the missing margins to read as an empty list.
  EXPECT_EQ(relido->front(), um_baseline(PerfilDeCarga::Ocioso, 100));
}

TEST(DiferencasDeIdentidade, CadaCampoComSeuTexto) {
  // The power plan is unknown on purpose, so a row can show the change from unknown to known.
  const Identidade base{"cpu", "gpu", 8, 16.0, 22631, std::nullopt, 3};
  struct Caso {
    std::string nome;
    std::function<void(Identidade&)> mudar;
    std::vector<std::string> esperado;
  };
  // A change in the count of applied changes alone gives no line, because that count does not make
  // it another machine. RAM is compared at a fine step: 16.0 against 15.9 is already a difference,
  // written with a decimal comma.
  const std::vector<Caso> casos = {
      {"só as mudanças", [](Identidade& i) { i.mudancas_aplicadas = 9; }, {}},
      {"memória", [](Identidade& i) { i.ram_gb = 15.9; }, {"memória: era 16,0 GB, agora é 15,9 GB"}},
      {"plano lido agora", [](Identidade& i) { i.plano_de_energia = "381b"; },
       {"plano de energia: era desconhecido, agora é 381b"}},
      {"memória e build",
       [](Identidade& i) {
         // Build is set before RAM, yet the memory line is expected first: the lines follow a
         // fixed order, not the order of the changes.
         i.windows_build = 26100;
         i.ram_gb = 32;
       },
       {"memória: era 16,0 GB, agora é 32,0 GB", "build do Windows: era 22631, agora é 26100"}},
      {"processador, placa e núcleos",
       [](Identidade& i) {
         i.cpu = "outro";
         i.gpu = "a + b";
         i.nucleos_logicos = 16;
       },
       {"processador: era cpu, agora é outro", "placa de vídeo: era gpu, agora é a + b",
        "núcleos lógicos: era 8, agora é 16"}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    // A fresh copy per row, so that one row's changes do not leak into the next.
    Identidade depois = base;
    c.mudar(depois);
    EXPECT_EQ(diferencas_de_identidade(base, depois), c.esperado);
  }
  EXPECT_TRUE(diferencas_de_identidade(base, base).empty());
}

// The power plan is read again on each call: the same test sees it go from absent to the wrong
// type to a usable text. Both of the first two states must give no plan, not an error or a
// converted number.
TEST_F(Retratos, IdentidadeDaMaquinaSimulada) {
  EXPECT_FALSE(coletar_identidade(0).plano_de_energia.has_value());  // this machine has no ActivePowerScheme
  (void)pc_.maquina().mudar([](so::simulado::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
    so::simulado::definir_valor(e.registro, so::Raiz::HKLM, R"(SYSTEM\CurrentControlSet\Control\Power\User\PowerSchemes)",
                                "ActivePowerScheme", so::simulado::valor_dword(1));
    return {};
  });
  EXPECT_FALSE(coletar_identidade(0).plano_de_energia.has_value());  // not text
  (void)pc_.maquina().mudar([](so::simulado::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
    so::simulado::definir_valor(e.registro, so::Raiz::HKLM, R"(SYSTEM\CurrentControlSet\Control\Power\User\PowerSchemes)",
                                "ActivePowerScheme", so::simulado::valor_sz("abc"));
    return {};
  });
  const Identidade i = coletar_identidade(4);
  EXPECT_FALSE(i.cpu.empty());
  EXPECT_GT(i.nucleos_logicos, 0u);
  EXPECT_GT(i.windows_build, 0u);
  // RAM is kept to one decimal. A value such as 15.9 survives multiplying by 10, rounding and
  // dividing; 15.87 would not.
  EXPECT_EQ(i.ram_gb, std::round(i.ram_gb * 10) / 10);
  EXPECT_EQ(i.plano_de_energia, "abc");
  // The count is handed in by the caller and passes through unchanged.
  EXPECT_EQ(i.mudancas_aplicadas, 4u);
}

// Comparing the dumped text fixes key order as well as values. Jogo keeps 3 runs and discards one
// more, so 4 runs of 20 s take 80 s; Ocioso discards none, so 5 runs of 3 s take 15 s.
TEST_F(Retratos, ProtocoloPeloComando) {
  auto jogo = chamar("protocolo_do_perfil", {{"perfil", "Jogo"}});
  ASSERT_TRUE(jogo.has_value());
  EXPECT_EQ(jogo->dump(),
            R"({"protocolo":{"repeticoes":3,"segundos_por_repeticao":20,"descarta_primeira":true},"execucoes":4,"duracao_estimada_s":80})");
  auto ocioso = chamar("protocolo_do_perfil", {{"perfil", "Ocioso"}});
  ASSERT_TRUE(ocioso.has_value());
  EXPECT_EQ(ocioso->dump(),
            R"({"protocolo":{"repeticoes":5,"segundos_por_repeticao":3,"descarta_primeira":false},"execucoes":5,"duracao_estimada_s":15})");
  // Profile names are case-sensitive: "jogo" is refused although "Jogo" exists.
  auto errado = chamar("protocolo_do_perfil", {{"perfil", "jogo"}});
  ASSERT_FALSE(errado.has_value());
  EXPECT_TRUE(errado.error().starts_with("invalid args `perfil` for command `protocolo_do_perfil`: ")) << errado.error();
}

TEST_F(Retratos, CapturasPeloComandoGuardamEmOrdemEOHistoricoComoLido) {
  auto antes = chamar("comparar_com_baseline", {{"perfil", "Cpu"}});
  ASSERT_FALSE(antes.has_value());
  EXPECT_EQ(antes.error(), "Não há retrato guardado com carga de processador. Guarde o antes primeiro.");
  // Same out-of-order sequence with a repeated Cpu as in the store's own test, this time through
  // the command.
  for (const char* p : {"Jogo", "Ocioso", "Cpu", "Cpu"}) {
    auto r = chamar("capturar_baseline", {{"perfil", p}});
    ASSERT_TRUE(r.has_value()) << r.error();
    EXPECT_EQ((*r)["perfil"], p);
    // A single capture has nothing to estimate a spread from, so its margins are an empty array,
    // not a missing key.
    EXPECT_EQ((*r)["incerteza"], nlohmann::ordered_json::array());
  }
  const auto texto = ler(caminho_dos_baselines());
  ASSERT_TRUE(texto);
  const auto j = nlohmann::json::parse(*texto);
  ASSERT_EQ(j.size(), 3u);
  EXPECT_EQ(j[0]["perfil"], "Ocioso");
  EXPECT_EQ(j[1]["perfil"], "Cpu");
  EXPECT_EQ(j[2]["perfil"], "Jogo");
  // The four captures leave a history file with no records in it: a capture by this command writes
  // the history without adding an entry.
  EXPECT_EQ(ler(caminho_do_historico_de_desempenho()), R"({"schema_version":1,"registros":[],"descartados":0})");

  auto cmp = chamar("comparar_com_baseline", {{"perfil", "Ocioso"}});
  ASSERT_TRUE(cmp.has_value()) << cmp.error();
  EXPECT_EQ((*cmp)["perfil"], "Ocioso");
}

// With APPDATA unset, both files go under HOME, in the brevane folder. The paths are resolved at
// call time, so changing the environment here is enough.
TEST_F(Retratos, SemAppdataVaiParaAPastaDoHome) {
  // Kept so that HOME can be put back at the end, or unset again if it had no value.
  const auto home = so::sistema().ambiente("HOME");
  so::sistema().definir_ambiente("APPDATA", std::nullopt);
  so::sistema().definir_ambiente("HOME", R"(C:\Users\jogador)");
  EXPECT_EQ(caminho_dos_baselines(), R"(C:\Users\jogador\brevane\baselines.json)");
  auto r = chamar("capturar_baseline", {{"perfil", "Disco"}});
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_TRUE(ler(R"(C:\Users\jogador\brevane\baselines.json)").has_value());
  EXPECT_TRUE(ler(R"(C:\Users\jogador\brevane\historico.json)").has_value());
  so::sistema().definir_ambiente("HOME", home ? std::optional<std::string_view>(*home) : std::nullopt);
}

TEST_F(Retratos, HistoricoIlegivelNaoImpedeACaptura) {
  // Blanks alone are not valid JSON, so this history cannot be parsed.
  gravar(caminho_do_historico_de_desempenho(), "   ");
  auto r = chamar("capturar_baseline", {{"perfil", "Ocioso"}});
  ASSERT_TRUE(r.has_value()) << r.error();
  // The next save set the unreadable history aside and started a new one.
  EXPECT_EQ(ler(caminho_do_historico_de_desempenho()), R"({"schema_version":1,"registros":[],"descartados":0})");
  EXPECT_TRUE(algum_comeca_com(nomes_na_pasta(), "historico.json.ilegivel-"));
}

// The first Cpu run is discarded. Keeping it would be obvious: with 90 included the mean would be
// 38, not 25.
TEST_F(Retratos, RepetidaDeCpuResumeAsQuatroUltimas) {
  teste::Roteiro roteiro;
  // fps.average is present in each run but never has a value, to show that such a metric gets no
  // summary.
  for (double v : {90.0, 10.0, 20.0, 30.0, 40.0})
    roteiro.retratos.push_back(retrato({{"cpu.usage.overall", metrica(v)}, {"fps.average", metrica(std::nullopt)}}));
  const auto inicio = so::relogio().monotonico();
  auto b = capturar_baseline_repetido(PerfilDeCarga::Cpu, roteiro.servicos());
  ASSERT_TRUE(b.has_value()) << b.error();
  EXPECT_EQ(roteiro.tirados, 5u);
  // Five runs need four pauses, and 4 times 8 s gives the 32 s expected on the machine's clock
  // below.
  EXPECT_EQ(roteiro.pausas, (std::vector<std::uint64_t>{8, 8, 8, 8}));
  EXPECT_GE(so::relogio().monotonico() - inicio, std::chrono::seconds(32));
  ASSERT_EQ(b->incerteza.size(), 1u);  // a metric with no value in any kept run is left out
  const auto& r = b->incerteza[0];
  EXPECT_EQ(r.id, "cpu.usage.overall");
  EXPECT_EQ(r.n, 4u);
  EXPECT_DOUBLE_EQ(r.media, 25);
  EXPECT_DOUBLE_EQ(r.mediana, 25);
  // From 10, 20, 30 and 40 the squared deviations add up to 500; divided by n - 1 = 3, the square
  // root is 12.91.
  EXPECT_NEAR(*r.desvio, 12.909944487358056, 1e-12);
  // Half-width of the 95% interval with Student's t for 3 degrees of freedom: 3.182 * 12.91 /
  // sqrt(4) = 20.54.
  EXPECT_NEAR(*r.margem, 20.54, 5e-3);
  // The stored telemetry is the last run's snapshot, not an average; the averages live only in the
  // margins.
  EXPECT_EQ(b->telemetria.metrics.at("cpu.usage.overall").value, 40.0);
  auto guardados = carregar_baselines();
  ASSERT_TRUE(guardados.has_value());
  ASSERT_EQ(guardados->size(), 1u);
  // What the caller receives and what is on disk must be the same baseline, margins included.
  EXPECT_EQ(guardados->front(), *b);
}

// Four good runs and then an error: the error reaches the caller unchanged, and neither store is
// created, so a partial series never passes for a baseline.
TEST_F(Retratos, ErroDoColetorNaUltimaRodadaNaoGuardaNada) {
  teste::Roteiro roteiro;
  for (double v : {1.0, 2.0, 3.0, 4.0}) roteiro.retratos.push_back(retrato({{"cpu.usage.overall", metrica(v)}}));
  roteiro.retratos.push_back(std::unexpected(std::string("coletor caiu")));
  auto b = capturar_baseline_repetido(PerfilDeCarga::Gpu, roteiro.servicos());
  ASSERT_FALSE(b.has_value());
  EXPECT_EQ(b.error(), "coletor caiu");
  EXPECT_FALSE(ler(caminho_dos_baselines()).has_value());
  EXPECT_FALSE(ler(caminho_do_historico_de_desempenho()).has_value());
}

// Ocioso discards no run, so n is 5 here where Cpu gives 4 from the same number of snapshots.
TEST_F(Retratos, OciosoRepetidoUsaTodasAsCinco) {
  teste::Roteiro roteiro;
  for (double v : {1.0, 2.0, 3.0, 4.0, 5.0}) roteiro.retratos.push_back(retrato({{"ram.usage", metrica(v)}}));
  auto b = capturar_baseline_repetido(PerfilDeCarga::Ocioso, roteiro.servicos());
  ASSERT_TRUE(b.has_value());
  EXPECT_EQ(roteiro.pausas, (std::vector<std::uint64_t>{3, 3, 3, 3}));
  ASSERT_EQ(b->incerteza.size(), 1u);
  EXPECT_EQ(b->incerteza[0].n, 5u);
}

}  // namespace
}  // namespace quelmo::monitor

namespace quelmo::monitor {
namespace {

// Six threads save their own profile three times each, 18 saves on one file. A save reads the
// list, changes one entry and writes it all back, so without mutual exclusion a thread could write
// an old list over another's entry.
TEST_F(Retratos, DuasGravacoesAoMesmoTempoNaoPerdemNenhuma) {
  std::vector<std::thread> t;
  for (auto p : {PerfilDeCarga::Ocioso, PerfilDeCarga::AreaDeTrabalho, PerfilDeCarga::Cpu, PerfilDeCarga::Gpu,
                 PerfilDeCarga::Jogo, PerfilDeCarga::Disco})
    t.emplace_back([p] {
      for (int i = 0; i < 3; ++i) EXPECT_TRUE(guardar_baseline(um_baseline(p)).has_value());
    });
  for (auto& x : t) x.join();
  auto l = carregar_baselines();
  ASSERT_TRUE(l.has_value()) << l.error();
  // One entry per profile: repeats replace, and no profile was lost.
  EXPECT_EQ(l->size(), PERFIS_DE_CARGA);
}

TEST_F(Retratos, HistoricoQueNaoGravaNaoDerrubaACapturaRepetida) {
  // The glob matches only the history's pending file, so the baseline's own replacement still
  // works.
  acrescentar_falha(pc_.maquina(), "arquivos.renomear", "*historico.json.pending");
  teste::Roteiro roteiro;
  for (double v : {1.0, 2.0, 3.0, 4.0, 5.0}) roteiro.retratos.push_back(retrato({{"cpu.usage.overall", metrica(v)}}));
  // The baseline is the result the user asked for; a history that cannot be written must not turn
  // the capture into an error.
  auto b = capturar_baseline_repetido(PerfilDeCarga::Disco, roteiro.servicos());
  ASSERT_TRUE(b.has_value()) << b.error();
  EXPECT_TRUE(ler(caminho_dos_baselines()).has_value());
  EXPECT_FALSE(ler(caminho_do_historico_de_desempenho()).has_value());
}

TEST_F(Retratos, DadosDaMaquinaSaoLidosUmaVez) {
  // This first call makes sure the machine's data has been read before the memory changes.
  const Identidade antes = coletar_identidade(0);
  (void)pc_.maquina().mudar([](so::simulado::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
    e.memoria_total_bytes *= 2;
    return {};
  });
  // Doubling the memory is not seen, since the hardware figures are kept after the first read.
  // Only the plan and the caller's count may vary between calls.
  EXPECT_EQ(coletar_identidade(0).ram_gb, antes.ram_gb);
}

}  // namespace
}  // namespace quelmo::monitor
