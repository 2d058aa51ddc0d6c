/*
 * Exercises the change history from load to save on a simulated machine, then the JSON form of its
 * state and the text that describes each kind of change. Loading yields the entries, a state and,
 * when something unreadable was moved or copied aside, where it went; adding and removing entries
 * then save through that same object. The tests plant bytes in changes.json, load, change the list
 * and compare the folder and a second load with the one in memory. Two derived fixtures make
 * copying or renaming fail, to show what stays on disk and in memory when a save cannot finish.
 */
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/textos.hpp"
#include "mudancas/historico.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"
#include "so/arquivo_de_estado.hpp"
#include "so/log.hpp"
#include "so/pastas.hpp"
#include "so/plataforma.hpp"
#include "so/posix/arquivos_posix.hpp"

using namespace quelmo;
using namespace quelmo::mudancas;
namespace sim = quelmo::so::simulado;

namespace {

// Uses the standard streams because the fixture file is on the host, while so::arquivos() answers
// for whichever platform is installed. A file that does not open gives an empty string, which the
// parser then has to reject.
std::string ler_do_disco_real(const std::string& caminho) {
  std::ifstream f(caminho, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The timestamp and name are fixed so that a saved file can be compared byte for byte; only the id
// and the GUID vary between entries.
AppliedOptimization entrada(std::string id, std::string guid = "381b4222-f694-41f0-9685-ff5bb260df2e") {
  return AppliedOptimization{std::move(id), "Plano", 1717000000, {PowerPlan{std::move(guid)}}};
}

class Historico : public ::testing::Test {
 protected:
  // Takes the machine description as a parameter so that a derived fixture can add failures before
  // the machine is created. The guard comes after pc_ because it needs pc_.plataforma.
  explicit Historico(sim::MaquinaDeTeste m = sim::MaquinaDeTeste()) : pc_(m.criar()), guarda_(pc_.plataforma) {}

  std::string pasta() const { return base::obter_pasta_de_dados(); }
  std::string caminho() const { return base::juntar_caminho(pasta(), "changes.json"); }
  // Creates the folder first, so a test can plant a file before any history was saved. A failed
  // ASSERT here leaves only this helper; the calling test goes on.
  void gravar(std::string_view nome, std::string_view bytes) {
    ASSERT_TRUE(so::arquivos().criar_pastas(pasta()));
    ASSERT_TRUE(so::arquivos().escrever(base::juntar_caminho(pasta(), nome), bytes));
  }
  // Keeps a missing file (nullopt) apart from an empty one, which several tests rely on.
  std::optional<std::string> conteudo(std::string_view nome = "changes.json") {
    auto r = so::arquivos().ler(base::juntar_caminho(pasta(), nome));
    if (!r) return std::nullopt;
    return *r;
  }
  // Sorted so that checks by position hold whatever order the listing has: changes.json comes
  // before changes.json.ilegivel- and its suffix, being a prefix of it.
  std::vector<std::string> arquivos_na_pasta() {
    std::vector<std::string> nomes;
    if (auto l = so::arquivos().listar(pasta()))
      for (const auto& e : *l)
        if (e.nome != "quelmo.log") nomes.push_back(e.nome);  // the log lives in the same folder
    std::sort(nomes.begin(), nomes.end());
    return nomes;
  }

  sim::MaquinaPronta pc_;
  so::GuardaDePlataforma guarda_;
};

}  // namespace

TEST_F(Historico, SemArquivoOPrimeiroRegistroCriaPastaEArquivo) {
  auto h = ler_historico_de_mudancas();
  EXPECT_EQ(h.caminho, caminho());
  // No file at all is the normal first run, so the state is Ok and not Ilegivel.
  EXPECT_EQ(h.estado.tipo, EstadoDoHistorico::Tipo::Ok);
  EXPECT_TRUE(h.entradas.empty());

  ASSERT_TRUE(registrar_no_historico(h, entrada("plano_quelmo")));
  // The exact bytes are the on-disk format: two-space indentation, fields in this order and no
  // newline at the end.
  EXPECT_EQ(conteudo(),
            "[\n  {\n    \"optimization_id\": \"plano_quelmo\",\n    \"name\": \"Plano\",\n    \"timestamp\": 1717000000,\n"
            "    \"changes\": [\n      {\n        \"type\": \"PowerPlan\",\n"
            "        \"previous_guid\": \"381b4222-f694-41f0-9685-ff5bb260df2e\"\n      }\n    ]\n  }\n]");
  EXPECT_EQ(arquivos_na_pasta(), std::vector<std::string>{"changes.json"});  // no temporary left

  auto relido = ler_historico_de_mudancas();
  EXPECT_EQ(relido.entradas, h.entradas);
}

TEST_F(Historico, ListaVaziaComBrancosEOk) {
  // Whitespace around and inside the brackets must not make an empty list count as damaged.
  for (std::string_view texto : {"[]", " \r\n\t[ ]\n\n"}) {
    gravar("changes.json", texto);
    auto h = ler_historico_de_mudancas();
    EXPECT_EQ(h.estado.tipo, EstadoDoHistorico::Tipo::Ok) << texto;
    EXPECT_TRUE(h.entradas.empty());
  }
}

TEST_F(Historico, ArquivoInvalidoEPostoDeLadoSemSerSobrescrito) {
  struct Caso {
    std::string texto;
    std::string motivo;
  };
  // Each reason carries the parser's position, so changing a text moves its numbers. In the last
  // row the brace that closes the entry without timestamp is character 48, counting from 1. In the
  // third the change's brace is character 80 and the error is reported one further, at 81.
  const Caso casos[] = {
      {"", "o arquivo não é um histórico válido: o texto acaba antes de um valor, na linha 1, coluna 0"},
      {"{}", "o arquivo não é um histórico válido: tipo errado: um objeto, esperava uma lista, na linha 1, coluna 0"},
      {R"([{"optimization_id":"a","name":"n","timestamp":1,"changes":[{"type":"PowerPlan"}]}])",
       "o arquivo não é um histórico válido: falta o campo `previous_guid`, na linha 1, coluna 81"},
      {R"([{"optimization_id":"a","name":"n","changes":[]}])",
       "o arquivo não é um histórico válido: falta o campo `timestamp`, na linha 1, coluna 48"},
  };
  std::uint64_t segundos = 0;
  for (const auto& caso : casos) {
    // Empties the folder between cases, so the name checked next comes from this case. A failed
    // deletion is ignored on purpose.
    for (const auto& nome : arquivos_na_pasta()) (void)so::arquivos().apagar(base::juntar_caminho(pasta(), nome));
    gravar("changes.json", caso.texto);
    auto h = ler_historico_de_mudancas();
    ASSERT_EQ(h.estado.tipo, EstadoDoHistorico::Tipo::Ilegivel) << caso.texto;
    EXPECT_EQ(h.estado.motivo, caso.motivo);
    ASSERT_TRUE(h.estado.guardado_em);
    const std::string nome = base::nome_de(*h.estado.guardado_em);
    EXPECT_TRUE(nome.starts_with("changes.json.ilegivel-")) << nome;
    // What follows the prefix must begin with a number, since std::stoull throws otherwise; the
    // last one is checked to be above zero after the loop.
    segundos = std::stoull(nome.substr(std::string("changes.json.ilegivel-").size()));
    EXPECT_EQ(conteudo(nome), caso.texto);
    EXPECT_FALSE(conteudo("changes.json"));
    // The damaged file was moved away by the load, so nothing unreadable remains at the name and
    // the next save needs no copy first.
    EXPECT_FALSE(h.ilegivel_no_lugar);

    ASSERT_TRUE(registrar_no_historico(h, entrada("plano_quelmo")));
    EXPECT_EQ(conteudo(nome), caso.texto);  // the set-aside copy survives the save
    // A successful save does not reset the state: it goes on telling what the load found.
    EXPECT_EQ(h.estado.tipo, EstadoDoHistorico::Tipo::Ilegivel);
  }
  EXPECT_GT(segundos, 0u);
}

// Another program damages the file while the history is in memory: the next save sets the damaged
// file aside with a warning before the list replaces it, as every owner of a state file does (it was
// overwritten with no copy and no word).
TEST_F(Historico, ArquivoDanificadoDuranteOUsoEPostoDeLadoAntesDaGravacao) {
  // An empty file, an object in place of the list, an entry with a wrong type and missing fields,
  // and bytes that are not UTF-8.
  const std::string danificados[] = {"", "{\"x\": 1}", "[{\"optimization_id\": 3}]", "\xff\xfe"};
  for (const auto& bytes : danificados) {
    SCOPED_TRACE(bytes);
    for (const auto& nome : arquivos_na_pasta()) (void)so::arquivos().apagar(base::juntar_caminho(pasta(), nome));
    auto h = ler_historico_de_mudancas();
    ASSERT_TRUE(registrar_no_historico(h, entrada("plano_quelmo")));
    // Written behind the back of h, which still holds plano_quelmo in memory and knows nothing of
    // the change.
    gravar("changes.json", bytes);

    ASSERT_TRUE(registrar_no_historico(h, entrada("outra")));
    const auto nomes = arquivos_na_pasta();
    ASSERT_EQ(nomes.size(), 2u) << ::testing::PrintToString(nomes);
    EXPECT_EQ(nomes[0], "changes.json");
    ASSERT_TRUE(nomes[1].starts_with("changes.json.ilegivel-")) << nomes[1];
    EXPECT_EQ(conteudo(nomes[1]), bytes);
    // The saved list comes from memory, so plano_quelmo survives although the file that held it
    // was damaged.
    EXPECT_EQ(ler_historico_de_mudancas().entradas, h.entradas);
    // The state describes the load, which went well; damage found during a save is reported in the
    // log instead.
    EXPECT_EQ(h.estado.tipo, EstadoDoHistorico::Tipo::Ok);
    const std::string log = so::arquivos().ler(*base::caminho_do_log()).value_or("");
    EXPECT_NE(log.find("[WARN] changes.json ilegível ("), std::string::npos) << log;
    EXPECT_NE(log.find("guardei como " + nomes[1]), std::string::npos) << log;
  }
}

// The two loads run back to back, so a name built from the seconds alone could come out the same
// for both. The second must then pick another name rather than replace the first copy.
TEST_F(Historico, SegundoArquivoIlegivelNoMesmoSegundoNaoApagaOPrimeiro) {
  gravar("changes.json", "x");
  auto a = ler_historico_de_mudancas();
  gravar("changes.json", "y");
  auto b = ler_historico_de_mudancas();
  ASSERT_TRUE(a.estado.guardado_em && b.estado.guardado_em);
  EXPECT_NE(*a.estado.guardado_em, *b.estado.guardado_em);
  EXPECT_EQ(conteudo(base::nome_de(*a.estado.guardado_em)), "x");
  EXPECT_EQ(conteudo(base::nome_de(*b.estado.guardado_em)), "y");
}

TEST_F(Historico, ArquivoQueNaoAbreFicaNoLugarEEGuardadoAntesDaPrimeiraGravacao) {
  // The brackets look like a list, but 0xFF and 0xFE never occur in UTF-8, so reading fails before
  // any parsing.
  const std::string bytes = "[\xff\xfe]";
  gravar("changes.json", bytes);
  auto h = ler_historico_de_mudancas();
  ASSERT_EQ(h.estado.tipo, EstadoDoHistorico::Tipo::Ilegivel);
  EXPECT_EQ(h.estado.motivo, "não consegui abrir o arquivo: o arquivo não é texto UTF-8 válido");
  // A file that could not be read as text is not moved by the load. The copy waits for the first
  // save, which is also when guardado_em gets its value.
  EXPECT_FALSE(h.estado.guardado_em);
  EXPECT_EQ(conteudo(), bytes);  // left where it was

  ASSERT_TRUE(registrar_no_historico(h, entrada("plano_quelmo")));
  ASSERT_TRUE(h.estado.guardado_em);
  EXPECT_EQ(conteudo(base::nome_de(*h.estado.guardado_em)), bytes);
  EXPECT_EQ(ler_historico_de_mudancas().entradas, h.entradas);
}

// What stands at the name and is no history file of ours is moved aside with a warning before
// anything is read from it: the history goes on saving, and another program's file is neither taken
// for our history nor written.
TEST_F(Historico, ONaoArquivoNoLugarDoHistoricoVaiParaOLado) {
  // Translates simulated paths into host paths over the same disk folder, so the test can create a
  // symbolic link and clean up with std::filesystem.
  so::posix::ArquivosPosix disco(pc_.maquina->pasta_do_disco(), so::posix::OpcoesDeArquivos{.sem_caixa = true});
  const std::string fora = R"(C:\Users\Public\outro.json)";
  // A valid history on purpose: if the load followed the link, the entry de_fora would show up in
  // the list, which must stay empty.
  const std::string de_fora = R"([{"optimization_id":"de_fora","name":"n","timestamp":1,"changes":[]}])";
  // The limit in spaces plus two brackets gives 8388608 + 2 = 8388610 bytes. The content is still
  // a valid empty list, so size is the only ground for refusing it.
  const std::string grande = "[" + std::string(base::LIMITE_DE_ESTADO_BYTES, ' ') + "]";
  const struct {
    const char* nome;
    std::function<void()> plantar;
    std::string motivo;
  } casos[] = {
      {"pasta no lugar", [&] { ASSERT_TRUE(so::arquivos().criar_pastas(caminho())); },
       "não consegui abrir o arquivo: há uma pasta no lugar do arquivo"},
      {"link para fora",
       [&] { std::filesystem::create_symlink(*disco.caminho_no_host(fora), *disco.caminho_no_host(caminho())); },
       "não consegui abrir o arquivo: há um atalho (link) no lugar do arquivo"},
      {"acima do limite", [&] { gravar("changes.json", grande); },
       "não consegui abrir o arquivo: o arquivo tem 8388610 bytes, mais que os 8388608 que cabem nele"},
  };
  // Both parent folders must exist beforehand, because create_symlink makes no folders.
  ASSERT_TRUE(so::arquivos().criar_pastas(pasta()));
  ASSERT_TRUE(so::arquivos().criar_pastas(*base::pasta_de(fora)));
  ASSERT_TRUE(so::arquivos().escrever(fora, de_fora));
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    c.plantar();
    // Taken before the load, which moves the item away. The comparison below shows that the item
    // itself was moved: a folder is still a folder, a link is still a link, and the size is
    // unchanged.
    const auto antes = so::arquivos().metadados(caminho());
    ASSERT_TRUE(antes);

    auto h = ler_historico_de_mudancas();
    ASSERT_EQ(h.estado.tipo, EstadoDoHistorico::Tipo::Ilegivel);
    EXPECT_EQ(h.estado.motivo, c.motivo);
    EXPECT_TRUE(h.entradas.empty());
    ASSERT_TRUE(h.estado.guardado_em);
    const auto guardado = so::arquivos().metadados(*h.estado.guardado_em);
    ASSERT_TRUE(guardado);
    EXPECT_EQ(guardado->pasta, antes->pasta);
    EXPECT_EQ(guardado->link, antes->link);
    EXPECT_EQ(guardado->tamanho, antes->tamanho);
    const std::string log = so::arquivos().ler(*base::caminho_do_log()).value_or("");
    EXPECT_NE(log.find("[WARN] histórico de mudanças ilegível: " + c.motivo), std::string::npos) << log;

    ASSERT_TRUE(registrar_no_historico(h, entrada("plano_quelmo")));
    EXPECT_EQ(ler_historico_de_mudancas().entradas, h.entradas);
    // Neither the load nor the save wrote through the link into the file it points to.
    EXPECT_EQ(so::arquivos().ler(fora).value_or(""), de_fora);

    // Clears both names for the next case, since create_symlink fails when its path is taken. The
    // removal goes through std::filesystem because the item may be a folder or a link, and
    // remove_all deletes a link without touching its target.
    std::filesystem::remove_all(*disco.caminho_no_host(*h.estado.guardado_em));
    std::filesystem::remove_all(*disco.caminho_no_host(caminho()));
  }
}

class HistoricoSemCopia : public Historico {
 protected:
  // Copying fails for every path, while reading and writing keep working, which isolates the step
  // that preserves an unreadable file before a save.
  HistoricoSemCopia() : Historico(sim::MaquinaDeTeste().falha("arquivos.copiar", "*", so::ERRO_ACESSO_NEGADO)) {}
};

TEST_F(HistoricoSemCopia, ArquivoIlegivelQueNaoPodeSerGuardadoNuncaESobrescrito) {
  // 0xC3 opens a two-byte UTF-8 sequence and "(" cannot continue it, so the file is unreadable as
  // text and stays in place after the load.
  const std::string bytes = "\xc3(";
  gravar("changes.json", bytes);
  auto h = ler_historico_de_mudancas();
  // The save has to copy the old bytes first. As the copy fails, the whole save is given up and
  // the file keeps what it had.
  auto r = registrar_no_historico(h, entrada("plano_quelmo"));
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("Failed to write change log: ")) << r.error();
  EXPECT_EQ(h.entradas.size(), 1u);  // kept in memory
  EXPECT_EQ(conteudo(), bytes);
  EXPECT_EQ(arquivos_na_pasta(), std::vector<std::string>{"changes.json"});
}

TEST_F(Historico, ChaveRepetidaMantemAEntradaMaisAntigaSemGravar) {
  auto h = ler_historico_de_mudancas();
  ASSERT_TRUE(registrar_no_historico(h, entrada("plano_quelmo", "11111111-1111-1111-1111-111111111111")));
  const auto antes = conteudo();
  // Repeating a key is a success that changes nothing. The first entry holds the state from before
  // the first change, and replacing it would make an undo go back only to a state in between.
  ASSERT_TRUE(registrar_no_historico(h, entrada("plano_quelmo", "22222222-2222-2222-2222-222222222222")));
  ASSERT_TRUE(registrar_no_historico(h, entrada("Plano_quelmo")));  // case counts: another key
  ASSERT_EQ(h.entradas.size(), 2u);
  EXPECT_EQ(std::get<PowerPlan>(h.entradas[0].changes[0]).previous_guid, "11111111-1111-1111-1111-111111111111");
  EXPECT_EQ(ler_historico_de_mudancas().entradas, h.entradas);
  // The earlier snapshot had one entry; the file now differs because Plano_quelmo was added, not
  // because of the repeated key.
  EXPECT_NE(conteudo(), antes);
}

TEST_F(Historico, ChaveDesconhecidaNaEntradaEIgnoradaESomeNaProximaGravacao) {
  // The known fields are also in a different order from the one the program writes, so reading
  // must go by name and not by position.
  gravar("changes.json", R"([{"nota":"x","changes":[],"timestamp":5,"name":"n","optimization_id":"a"}])");
  auto h = ler_historico_de_mudancas();
  ASSERT_EQ(h.estado.tipo, EstadoDoHistorico::Tipo::Ok);
  ASSERT_EQ(h.entradas.size(), 1u);
  EXPECT_EQ(h.entradas[0].timestamp, 5u);
  ASSERT_TRUE(registrar_no_historico(h, entrada("b")));
  // A save writes the whole list again from the entries in memory, and those do not carry the
  // unknown field along.
  EXPECT_EQ(conteudo()->find("nota"), std::string::npos);
}

TEST_F(Historico, TirarDevolveAEntradaEMantemAOrdem) {
  auto h = ler_historico_de_mudancas();
  for (auto id : {"a", "b", "c"}) ASSERT_TRUE(registrar_no_historico(h, entrada(id)));
  const auto antes = conteudo();
  // Two levels of result: the outer one tells whether the operation worked, the inner one whether
  // there was such an entry. An unknown id is a success with nothing inside, and the file is left
  // as it was.
  auto nada = tirar_do_historico(h, "z");
  ASSERT_TRUE(nada);
  EXPECT_FALSE(*nada);
  EXPECT_EQ(conteudo(), antes);

  auto b = tirar_do_historico(h, "b");
  ASSERT_TRUE(b && *b);
  EXPECT_EQ((*b)->optimization_id, "b");
  auto relido = ler_historico_de_mudancas();
  ASSERT_EQ(relido.entradas.size(), 2u);
  EXPECT_EQ(relido.entradas[0].optimization_id, "a");
  EXPECT_EQ(relido.entradas[1].optimization_id, "c");
}

TEST_F(Historico, CadaGravacaoContaAsEntradasEUmaChaveRepetidaNao) {
  auto h = ler_historico_de_mudancas();
  std::vector<std::size_t> contados;
  // Called with the number of entries after a save. Adding a and b gives 1 and 2, the repeated a
  // and the unknown z save nothing and give no call, and removing a gives 1.
  h.depois_de_gravar = [&](std::size_t n) { contados.push_back(n); };
  ASSERT_TRUE(registrar_no_historico(h, entrada("a")));
  ASSERT_TRUE(registrar_no_historico(h, entrada("b")));
  ASSERT_TRUE(registrar_no_historico(h, entrada("a")));
  ASSERT_TRUE(tirar_do_historico(h, "z"));
  ASSERT_TRUE(tirar_do_historico(h, "a"));
  EXPECT_EQ(contados, (std::vector<std::size_t>{1, 2, 1}));
}

class HistoricoSemRenomear : public Historico {
 protected:
  // Every rename fails, so a save can write its temporary file but cannot put it in place of
  // changes.json.
  HistoricoSemRenomear() : Historico(sim::MaquinaDeTeste().falha("arquivos.renomear", "*", so::ERRO_ACESSO_NEGADO)) {}
};

TEST_F(HistoricoSemRenomear, FalhaAoSubstituirDeixaOArquivoAntigoEAMemoriaNova) {
  gravar("changes.json", "[]");
  auto h = ler_historico_de_mudancas();
  bool contou = false;
  h.depois_de_gravar = [&](std::size_t) { contou = true; };
  auto r = registrar_no_historico(h, entrada("a"));
  ASSERT_FALSE(r);
  EXPECT_FALSE(contou) << "nothing was saved: a page re-reading now would find the old list";
  EXPECT_TRUE(r.error().starts_with("Failed to replace change log: ")) << r.error();
  // The added entry stays in memory although the save failed, so an undo in this run still knows
  // of it.
  EXPECT_EQ(h.entradas.size(), 1u);
  EXPECT_EQ(conteudo(), "[]");
  // The temporary file is cleaned up after the failed rename; only the old file remains.
  EXPECT_EQ(arquivos_na_pasta(), std::vector<std::string>{"changes.json"});

  // A removal whose save fails puts the entry back where it was.
  h.entradas.push_back(entrada("b"));
  // The entry b was pushed straight into memory, so a has one after it. Putting a back at the end
  // would give b, a, and the check on index 0 would catch it.
  auto t = tirar_do_historico(h, "a");
  ASSERT_FALSE(t);
  ASSERT_EQ(h.entradas.size(), 2u);
  EXPECT_EQ(h.entradas[0].optimization_id, "a");
}

TEST_F(Historico, TemporariosDeGravacoesInterrompidasSaoVarridos) {
  gravar("changes.json", "[]");
  // A half-written file from a save that was cut off. Loading removes names that begin with
  // changes.novo- and leaves outro.novo-1-1, which belongs to another file.
  gravar("changes.novo-99999-123", "[{\"meio");
  gravar("outro.novo-1-1", "fica");
  auto h = ler_historico_de_mudancas();
  EXPECT_EQ(h.estado.tipo, EstadoDoHistorico::Tipo::Ok);
  EXPECT_EQ(arquivos_na_pasta(), (std::vector<std::string>{"changes.json", "outro.novo-1-1"}));
}

TEST(EstadoDoHistoricoJson, AsDuasFormas) {
  // A default state is Ok and is written with no other field. The unreadable form always has
  // guardado_em, as null when no copy was made, so a reader can tell that case without testing for
  // the key.
  EXPECT_EQ(json::escrever_json_compacto(estado_do_historico_para_json({})), R"({"estado":"Ok"})");
  EstadoDoHistorico e{EstadoDoHistorico::Tipo::Ilegivel, "m", std::nullopt};
  EXPECT_EQ(json::escrever_json_compacto(estado_do_historico_para_json(e)),
            R"({"estado":"Ilegivel","motivo":"m","guardado_em":null})");
}

TEST(DescreverMudanca, UmTextoPorTipoDoFixture) {
  // The expected texts below are matched by position, one per entry and for its first change only,
  // so a type added to the JSON file needs its text at the same index.
  auto entradas = ler_texto_do_historico(
      ler_do_disco_real(std::string(QUELMO_FIXTURES) + "/mudancas/historico-todos-os-tipos.json"));
  ASSERT_TRUE(entradas) << entradas.error();
  const std::vector<std::string> esperados = {
      "registro · GameConfigStore\\GameDVR_Enabled (antes: 1)",
      "serviço · SysMain desativado (antes: auto)",
      "plano de energia trocado",
      "hibernação desligada",
      "energia · ajuste 893dee8e (antes: 5)",
      "compressão de memória desligada",
      "boot · limites removidos: numproc",
      "armazenamento reservado liberado",
      "monitor · DISPLAY1 (antes: 60 Hz)",
      "tarefa agendada · Telemetria (antes: ligada)",
      "GTA V · configuração alterada (o arquivo não existia)",
      "driver NVIDIA · latencia (antes: o padrão do driver)",
      "driver AMD · amd-antilag (antes: desligado)",
      "driver Intel · intel-latencia (antes: e:0)",
      "driver NVIDIA · cs2.exe no perfil Counter-Strike 2 (1 ajuste(s))",
      "driver NVIDIA · cs2.exe limitado a 237 FPS (perfil criado pelo QUELMO)",
      "driver NVIDIA · Smooth Motion ligado em cs2.exe",
      "boot · disabledynamictick (antes: padrão do Windows)",
      "rede · TCP InitialRto (antes: 3000)",
      "rede · ReceiveSegmentCoalescing (antes: Enabled)",
      "placa de rede Ethernet · *InterruptModeration (antes: 1)",
      "rede · Lso desligado em Ethernet",
      "monitor · DISPLAY1 (antes: 1920x1080 a 60 Hz)",
  };
  // Must stop the test on a mismatch, because the loop indexes both lists with the same counter
  // and would run past the shorter one.
  ASSERT_EQ(entradas->size(), esperados.size());
  for (std::size_t i = 0; i < esperados.size(); ++i) EXPECT_EQ(descrever_mudanca((*entradas)[i].changes[0]), esperados[i]);
}

TEST(DescreverMudanca, VariantesDosValoresAnteriores) {
  struct Caso {
    ChangeRecord registro;
    std::string texto;
  };
  const std::string prio = "SYSTEM\\CurrentControlSet\\Control\\PriorityControl";
  // The binary rows go by the first byte: 2 reads as enabled, 3 as disabled, and an empty value
  // has no byte to judge, so it gets the generic text. The copy of "abcé" counts bytes and not
  // letters, 3 + 2 = 5 in UTF-8. For amd-frtc the part before the colon is the switch, so "0:141"
  // is 141 FPS turned off, while "2:1" fits neither state and is shown as stored. A previous
  // NVIDIA limit of "0" means there was none.
  const Caso casos[] = {
      {RegistryValue{"HKLM", prio, "Win32PrioritySeparation", PreviousValue::de_dword(2)},
       "registro · PriorityControl\\Win32PrioritySeparation (antes: 2)"},
      {RegistryValue{"HKCU", "Run", "OneDrive", PreviousValue::absent()}, "registro · Run\\OneDrive (antes: não existia)"},
      {RegistryValue{"HKCU", "Run", "x", PreviousValue::absent_key()}, "registro · Run\\x (antes: não existia)"},
      {RegistryValue{"HKCU", "Run", "x", PreviousValue::de_binario({2, 0})}, "registro · Run\\x (antes: habilitado)"},
      {RegistryValue{"HKCU", "Run", "x", PreviousValue::de_binario({3})}, "registro · Run\\x (antes: desabilitado)"},
      {RegistryValue{"HKCU", "Run", "x", PreviousValue::de_binario({})}, "registro · Run\\x (antes: valor binário)"},
      {RegistryValue{"HKCU", "Run", "x", PreviousValue::de_texto("")}, "registro · Run\\x (antes: vazio)"},
      {ServiceStartType{"WSearch", "disabled"}, "serviço · WSearch religado (antes: desativado)"},
      {ScheduledTask{"\\", "t", false}, "tarefa agendada · t (antes: desligada)"},
      {GameConfig{"C:\\x", std::string("abcé"), "Apex"}, "Apex · configuração alterada (cópia de 5 bytes guardada)"},
      {DriverNvidia{"vsync", ""}, "driver NVIDIA · vsync (antes: )"},
      {DriverAmd{"amd-frtc", "1:-60"}, "driver AMD · amd-frtc (antes: -60 FPS, ligado)"},
      {DriverAmd{"amd-frtc", "0:141"}, "driver AMD · amd-frtc (antes: 141 FPS, desligado)"},
      {DriverAmd{"amd-frtc", "2:1"}, "driver AMD · amd-frtc (antes: 2:1)"},
      {PerfilNvidia{"a.exe", "P", true, {{"a", "1"}, {"b", "2"}}},
       "driver NVIDIA · a.exe no perfil P (2 ajuste(s), perfil criado pelo QUELMO)"},
      {LimiteNvidia{"a.exe", 60, false, "0", std::nullopt}, "driver NVIDIA · a.exe limitado a 60 FPS (antes: sem limite)"},
      {LimiteNvidia{"a.exe", 60, false, "144", std::nullopt}, "driver NVIDIA · a.exe limitado a 60 FPS (antes: 144 FPS)"},
      {BootValor{"tscsyncpolicy", std::string("Enhanced")}, "boot · tscsyncpolicy (antes: Enhanced)"},
      {BootLimits{{{"numproc", "4"}, {"truncatememory", "1"}}}, "boot · limites removidos: numproc, truncatememory"},
      {RedeAdaptador{"ChecksumOffload", {"Ethernet", "Wi-Fi"}}, "rede · ChecksumOffload desligado em Ethernet, Wi-Fi"},
      {RefreshRate{"DISPLAY2", 144}, "monitor · DISPLAY2 (antes: 144 Hz)"},
  };
  for (const auto& c : casos) EXPECT_EQ(descrever_mudanca(c.registro), c.texto);
}
