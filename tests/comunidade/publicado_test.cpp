// The published configuration: read strictly, used only whole, fetched from the stand-in of the
// raw-file host; the kill-list refresh keeps the last good list on every failure, and the invite
// command falls back to the console's own link.
#include <gtest/gtest.h>

#include <filesystem>
#include <future>

#include "../comum/esperar_no_relogio.hpp"
#include "../comum/filho_de_teste.hpp"
#include "../comum/servidor_substituto.hpp"
#include "acesso/brancos.hpp"
#include "base/textos.hpp"
#include "comum/danos_de_estado.hpp"
#include "comunidade/publicado.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"
#include "simulado/maquina/plataforma_simulada.hpp"
#include "so/pastas.hpp"
#include "so/plataforma.hpp"

namespace quelmo::comunidade {
namespace {

using namespace std::chrono_literals;
namespace sim = so::simulado;
using teste::RespostaSubstituta;
using teste::ServidorSubstituto;

constexpr const char* HOST_DOS_ARQUIVOS = "arquivos.quelmo.test";
// Passed in as the console's own link and different from each published link used here, so getting
// it back means that no published link was taken.
constexpr std::string_view EMBUTIDO = "https://convite.test/embutido";

// The catalogue lives above this area: here its ids are "disable_gamedvr" and "ajuste_<n>".
bool e_id(std::string_view id) { return id == "disable_gamedvr" || id == "foreground_priority" || id.starts_with("ajuste_"); }

// What the catalogue's cleaning does: trimmed, no repeats, at most 50.
std::vector<std::string> limpar(const std::vector<std::string>& ids) {
  // Keeps the order of first appearance, which lets the tests expect a plain prefix of the
  // published ids.
  std::vector<std::string> r;
  for (const auto& id : ids) {
    // Trimming comes before the checks, so " disable_gamedvr " passes e_id and then counts as a
    // repeat of "disable_gamedvr".
    const std::string t(acesso::aparar_brancos(id));
    // The size test drops whatever comes after the fiftieth kept id instead of refusing the list:
    // 60 valid ids give the first 50.
    if (r.size() < 50 && e_id(t) && std::find(r.begin(), r.end(), t) == r.end()) r.push_back(t);
  }
  return r;
}

// Global because the refresh reports through a plain callback. The Publicacao constructor resets
// it for each test; a child process has its own copy, so nothing it stores shows up here.
std::vector<std::string> lista_em_memoria;
void guardar(std::vector<std::string> ids) { lista_em_memoria = std::move(ids); }
// The one way the tests run a refresh: e_id decides whether the document is acceptable, limpar
// shapes the accepted list and guardar puts it in force.
void atualizar() { atualizar_ajustes_desligados(e_id, limpar, guardar); }

// The code after the host must have 2 to 32 characters: "ab" and 32 letters pass, "a" and 33
// letters do not. Hyphens are allowed, while underscores, escapes, a query, a final slash or a
// newline are refused. Scheme and host must match exactly, even in letter case.
TEST(Convite, LinkValido) {
  const std::vector<std::pair<std::string, bool>> casos = {
      {"https://convite.test/quelmo", true},
      {"https://convite.test/ab", true},
      {"https://convite.test/Quelmo-2024-X", true},
      {"https://convite.test/" + std::string(32, 'a'), true},
      {"https://convite.test/" + std::string(33, 'a'), false},
      {"https://convite.test/", false},
      {"https://convite.test/a", false},
      {"http://convite.test/quelmo", false},
      {"https://convite.test/quelmo?x=1", false},
      {"https://convite.test/quelmo/", false},
      {"https://convite.test/a%2Fb", false},
      {"https://convite.test/que_lmo", false},
      {"https://convite.test.outro.test/quelmo", false},
      {"https://outro.test/quelmo", false},
      {"HTTPS://convite.test/quelmo", false},
      {"https://convite.test/quelmo\n", false},
  };
  for (const auto& [link, vale] : casos) EXPECT_EQ(convite_valido(link), vale) << link;
}

// Unknown keys are ignored and a null counts as an absent key, but one wrong type, one unknown id,
// one repeated key or anything after the closing brace refuses the whole document.
TEST(Publicado, UsadoSoQuandoCadaParteEValida) {
  struct Caso {
    std::string texto;
    bool lido;
  };
  // In the first row the padded id passes although e_id itself would refuse it with its spaces, so
  // the reader has to trim before asking. The last row holds a byte that is not valid UTF-8 inside
  // an otherwise well-formed link.
  const std::vector<Caso> casos = {
      {R"({"ajustes_desligados":[" disable_gamedvr ","disable_gamedvr"],"discord":"https://convite.test/ab","api":"x","outro":{}})",
       true},
      {R"({"discord":"https://convite.test/quelmo"})", true},
      {"{}", true},
      {R"({"discord":null,"canal_feedback":null})", true},
      {R"({"ajustes_desligados":["disable_gamedvr","nao_existe"]})", false},
      {R"({"ajustes_desligados":["DISABLE_GAMEDVR"]})", false},
      {R"({"ajustes_desligados":"disable_gamedvr"})", false},
      {R"({"ajustes_desligados":[1]})", false},
      {R"({"canal_feedback":5})", false},
      {R"({"discord":"https://convite.test/)" + std::string(33, 'a') + R"("})", false},
      {R"({"discord":"http://convite.test/quelmo"})", false},
      {R"({"discord":"https://convite.test/a","discord":"https://convite.test/b"})", false},
      {R"({"ajustes_desligados":[]} [])", false},
      {R"(["disable_gamedvr"])", false},
      {"não é json", false},
      {"{\"discord\":\"https://convite.test/ab\xff\"}", false},
  };
  for (const auto& c : casos) EXPECT_EQ(ler_publicado(c.texto, e_id).has_value(), c.lido) << c.texto;
  // The first row is read again for its contents, since the loop only asks whether something was
  // read.
  const auto p = ler_publicado(casos[0].texto, e_id);
  ASSERT_TRUE(p);
  // The reader hands the ids back as published, with padding and repeat; cleaning them is left to
  // the limpar callback.
  EXPECT_EQ(p->ajustes_desligados, (std::vector<std::string>{" disable_gamedvr ", "disable_gamedvr"}));
  EXPECT_EQ(p->discord, "https://convite.test/ab");
}

// Over a fresh machine with the raw-file host's stand-in mapped, on the wall clock: the stand-in is a real
// socket, and a faster clock would put the 3 s limit within a loaded host's TLS handshake.
class Publicacao : public ::testing::Test {
 protected:
  Publicacao()
      : pc_(so::simulado::MaquinaDeTeste().fator_do_relogio(1).criar()),
        guarda_(pc_.plataforma),
        s_(pc_.maquina->relogio_compartilhado()) {
    teste::mapear(*pc_.maquina, HOST_DOS_ARQUIVOS, s_);
    // Not a valid id on purpose: no published list can produce it, so finding it later proves that
    // guardar was not called.
    lista_em_memoria = {"lista da abertura"};
  }

  void publicar(RespostaSubstituta r) { s_.rota("GET", std::string(CAMINHO_DO_PUBLICADO), std::move(r)); }
  void publicar(std::string corpo) { publicar(RespostaSubstituta{.corpo = std::move(corpo)}); }

  // An ASSERT in a helper leaves only the helper, so after a failed write the test goes on and its
  // own comparisons fail too.
  void escrever_arquivo(std::string_view texto) {
    const std::string caminho = obter_caminho_dos_ajustes_desligados();
    ASSERT_TRUE(so::arquivos().criar_pastas(*base::pasta_de(caminho)));
    ASSERT_TRUE(so::arquivos().escrever(caminho, texto));
  }
  // A file that is missing or cannot be read becomes nullopt, which makes a comparison with the
  // expected text fail instead of crashing.
  std::optional<std::string> arquivo() {
    auto r = so::arquivos().ler(obter_caminho_dos_ajustes_desligados());
    return r ? std::optional<std::string>(*r) : std::nullopt;
  }
  std::string convite() { return convite_do_discord(std::string(EMBUTIDO), e_id); }

  so::simulado::MaquinaPronta pc_;
  so::GuardaDePlataforma guarda_;
  ServidorSubstituto s_;
};

std::vector<std::string> ids_validos(std::size_t n) {
  // The current size serves as the next suffix, so the ids never repeat: n = 3 gives
  // disable_gamedvr, ajuste_1, ajuste_2. The result has at least one id, even for n = 0.
  std::vector<std::string> r = {"disable_gamedvr"};
  while (r.size() < n) r.push_back("ajuste_" + std::to_string(r.size()));
  return r;
}

TEST_F(Publicacao, ListaPublicadaVaiParaOArquivoEParaOCatalogo) {
  const auto ids = ids_validos(60);
  ASSERT_EQ(ids.size(), 60u);
  // Published with indentation, while the file is expected in compact form: the file must be
  // written from the cleaned list, not copied from the bytes received.
  publicar(nlohmann::json{{"ajustes_desligados", ids}}.dump(2));
  atualizar();
  // disable_gamedvr followed by ajuste_1 to ajuste_49; the last ten published ids fall to the
  // limit in limpar.
  const std::vector<std::string> primeiros(ids.begin(), ids.begin() + 50);
  EXPECT_EQ(arquivo(), nlohmann::json(primeiros).dump());
  EXPECT_EQ(lista_em_memoria, primeiros);
  // What the host got: a plain GET, the product's headers, nothing of this PC.
  const auto log = s_.pedidos();
  // One refresh makes one request. This has to stop the test on failure, because the lines below
  // index log[0].
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].verbo, "GET");
  EXPECT_EQ(log[0].alvo, CAMINHO_DO_PUBLICADO);
  EXPECT_EQ(ServidorSubstituto::problemas(log[0]), std::vector<std::string>{});
}

// The apply asks the list in force, so the file never shows a list before it is: while the file is
// being replaced (its rename held here) the new list already stands.
TEST_F(Publicacao, AListaValeAntesDeOArquivoMudar) {
  const std::string antes = R"(["foreground_priority"])";
  escrever_arquivo(antes);
  publicar(R"({"ajustes_desligados":["disable_gamedvr"]})");
  // Matches a rename by the file's name in whatever folder it lies.
  sim::RegraDeFalha segura{"arquivos.renomear", "*\\ajustes-desligados.json", {}, 1};
  // Travar holds the call until liberar_travamentos instead of failing it, which opens a window to
  // look at both copies of the list.
  segura.efeito.tipo = sim::EfeitoDeFalha::Tipo::Travar;
  // Added after escrever_arquivo, so the setup write cannot use the rule up.
  ASSERT_TRUE(pc_.maquina->mudar([&](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
    e.falhas.push_back(segura);
    return {};
  }));
  // The refresh will block in the rename, so it needs a thread of its own; without
  // std::launch::async the task might be deferred and not start until get().
  auto atualizando = std::async(std::launch::async, so::na_plataforma_atual([] { atualizar(); }));
  // The rule is used up as the rename reaches it.
  const bool segurada = teste::ate_no_relogio(
      [&] { return pc_.maquina->consultar([](const sim::EstadoDaMaquina& e) { return e.falhas.empty(); }); });
  EXPECT_TRUE(segurada);
  // A failed wait does not end the test here: the destructor of a future from std::async waits for
  // its task, so leaving early with the rename still held would hang.
  if (segurada) {
    EXPECT_EQ(arquivo(), antes);
    EXPECT_EQ(lista_em_memoria, std::vector<std::string>{"disable_gamedvr"});
  }
  // Released until it ends: a release before the thread starts its wait would be missed.
  EXPECT_TRUE(teste::ate_no_relogio([&] {
    pc_.maquina->liberar_travamentos();
    // A zero wait only polls, so the release is repeated until the refresh has ended.
    return atualizando.wait_for(0s) == std::future_status::ready;
  }));
  // Rethrows here whatever the refresh threw on its own thread.
  atualizando.get();
  EXPECT_EQ(lista_em_memoria, std::vector<std::string>{"disable_gamedvr"});
}

// A valid document without ajustes_desligados means an empty list, not "leave as is": the old id
// goes from the file and from memory. That is how a published list is withdrawn.
TEST_F(Publicacao, SoODiscordLimpaALista) {
  escrever_arquivo(R"(["disable_gamedvr"])");
  publicar(R"({"discord":"https://convite.test/quelmo-novo"})");
  atualizar();
  EXPECT_EQ(arquivo(), "[]");
  EXPECT_EQ(lista_em_memoria, std::vector<std::string>{});
  EXPECT_EQ(convite(), "https://convite.test/quelmo-novo");
}

TEST_F(Publicacao, ComLinkNoCaminhoQuandoElevadoNadaGravadoDoOutroLado) {
  ASSERT_TRUE(so::arquivos().criar_pastas(R"(C:\Outra)"));
  ASSERT_TRUE(so::arquivos().criar_pastas(R"(C:\Users\jogador\Links)"));
  // The link is made in the host folder that backs the simulated drive:
  // C:\Users\jogador\Links\dados leads to C:\Outra.
  std::filesystem::create_directory_symlink(quelmo::teste::no_host_da_maquina(*pc_.maquina, R"(C:\Outra)"),
                                            quelmo::teste::no_host_da_maquina(*pc_.maquina, R"(C:\Users\jogador\Links\dados)"));
  // The data folder now passes through the link, so a write that followed it would land in
  // C:\Outra.
  so::sistema().definir_ambiente("APPDATA", R"(C:\Users\jogador\Links\dados)");
  publicar(nlohmann::json{{"ajustes_desligados", ids_validos(2)}}.dump());
  atualizar();
  // Looks on the far side of the link, at the place where a followed write would have left the
  // file.
  EXPECT_FALSE(so::arquivos().metadados(R"(C:\Outra\brevane\ajustes-desligados.json)"));
}

TEST_F(Publicacao, FalhaDeixaArquivoEListaComoEstavam) {
  // The space after the comma is deliberate: a rewrite through dump() would give the same ids
  // without it, so equality shows that the bytes were left alone.
  const std::string antes = R"(["foreground_priority", "disable_gamedvr"])";
  struct Caso {
    const char* nome;
    RespostaSubstituta r;
  };
  // Each row breaks one condition. The oversized body is well-formed JSON with only an ignored
  // key, 64 * 1024 letters plus 10 bytes around them, so nothing but its size can refuse it.
  const std::vector<Caso> casos = {
      {"id desconhecido", {.corpo = R"({"ajustes_desligados":["disable_gamedvr","nao_existe"]})"}},
      {"tipo errado", {.corpo = R"({"ajustes_desligados":"mpo_desligado"})"}},
      {"convite inválido", {.corpo = R"({"ajustes_desligados":[],"discord":"https://convite.test/a?b"})"}},
      {"chave repetida", {.corpo = R"({"ajustes_desligados":[],"ajustes_desligados":[]})"}},
      {"bytes depois", {.corpo = R"({"ajustes_desligados":[]}x)"}},
      {"não é JSON", {.corpo = "<html>"}},
      {"status 404", {.status = 404, .corpo = R"({"ajustes_desligados":[]})"}},
      {"acima de 64 KiB", {.corpo = R"({"api":")" + std::string(64 * 1024, 'a') + "\"}"}},
      {"redirecionado para http", {.status = 307, .para = "http://arquivos.quelmo.test/convite.json"}},
      {"parado além de 3 s", {.parado = true}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    // Written again for each case, so one case cannot pass or fail on what the previous one left.
    escrever_arquivo(antes);
    publicar(c.r);
    atualizar();
    EXPECT_EQ(arquivo(), antes);
    // Set once by the fixture and not restored in this loop: a single stray call to guardar fails
    // this case and those after it.
    EXPECT_EQ(lista_em_memoria, std::vector<std::string>{"lista da abertura"});
    EXPECT_EQ(convite(), EMBUTIDO);
  }
}

TEST_F(Publicacao, OutraCaOuServidorParadoDeixamTudoComoEstava) {
  escrever_arquivo(R"(["disable_gamedvr"])");
  ServidorSubstituto outra(pc_.maquina->relogio_compartilhado(), "outra-ca-servidor");
  // "{}" is a valid document that would clear the list, so an unchanged file proves the answer was
  // refused because of the server's certificate.
  outra.rota("GET", std::string(CAMINHO_DO_PUBLICADO), {.corpo = "{}"});
  teste::mapear(*pc_.maquina, HOST_DOS_ARQUIVOS, outra);
  atualizar();
  EXPECT_EQ(arquivo(), R"(["disable_gamedvr"])");
  // The same host now has nobody answering, which tries the failed connection after the failed
  // trust check.
  outra.parar();
  atualizar();
  EXPECT_EQ(arquivo(), R"(["disable_gamedvr"])");
  EXPECT_EQ(lista_em_memoria, std::vector<std::string>{"lista da abertura"});
  EXPECT_EQ(convite(), EMBUTIDO);
}

// ---- A refresh killed between its temporary write and the rename ----

constexpr const char* PASTA_DA_QUEDA = "QUELMO_TESTE_PUBLICADO_PASTA";

// The DISABLED_ prefix keeps ordinary runs from starting it; the test below launches it by name as
// a separate process, because the kill takes the whole process down.
TEST(QuedaNoPublicado, DISABLED_Filho) {
  const char* pasta = std::getenv(PASTA_DA_QUEDA);
  // Someone running disabled tests by hand has no folder set, and then there is nothing to do.
  if (!pasta) GTEST_SKIP();
  auto m = so::simulado::abrir_maquina(pasta);
  // _Exit ends at once, without destructors or exit handlers, and gives the parent a status of its
  // own for a machine that did not open.
  if (!m) std::_Exit(10);
  so::GuardaDePlataforma guarda(so::simulado::plataforma_simulada(*m));
  atualizar();
  // Reached only when the refresh was not killed; the parent then sees 0 and fails.
  std::_Exit(0);
}

TEST(QuedaNoPublicado, OArquivoAntigoFicaInteiro) {
  namespace fs = std::filesystem;
  // The process id keeps parallel runs apart, and the removal below clears what an earlier process
  // with the same id may have left.
  const std::string pasta = so::simulado::pasta_temporaria_de_teste() + "/quelmo-publicado-" + std::to_string(::getpid());
  fs::remove_all(pasta);
  struct Apagar {
    std::string p;
    // Runs on an early ASSERT return too. As apagar is declared before the machine, the folder is
    // removed only after the machine is gone.
    ~Apagar() { fs::remove_all(p); }
  } apagar{pasta};
  const std::string antes = R"(["foreground_priority"])";
  // A folder known by name, so that the child can open this same machine.
  auto pc = so::simulado::MaquinaDeTeste().fator_do_relogio(1).na_pasta(pasta).criar();
  ServidorSubstituto s(pc.maquina->relogio_compartilhado());
  s.rota("GET", std::string(CAMINHO_DO_PUBLICADO), {.corpo = R"({"ajustes_desligados":["disable_gamedvr"]})"});
  teste::mapear(*pc.maquina, HOST_DOS_ARQUIVOS, s);
  std::string caminho;
  {
    so::GuardaDePlataforma g(pc.plataforma);
    caminho = obter_caminho_dos_ajustes_desligados();
    ASSERT_TRUE(so::arquivos().criar_pastas(*base::pasta_de(caminho)));
    ASSERT_TRUE(so::arquivos().escrever(caminho, antes));
  }
  // The first change of the child's run is the temporary file; it ends right after it.
  const pid_t pid = teste::iniciar_este_teste_como_filho("QuedaNoPublicado.DISABLED_Filho", {"QUELMO_PC_QUEDA=", PASTA_DA_QUEDA},
                                                         {std::string(PASTA_DA_QUEDA) + "=" + pasta, "QUELMO_PC_QUEDA=1"});
  // This exit code tells the simulated kill apart from a refresh that ended normally or never
  // began.
  ASSERT_EQ(teste::esperar_filho(pid), so::simulado::CODIGO_DA_QUEDA);
  // The child did fetch the new list, so the old text below is not merely the result of a failed
  // download.
  ASSERT_EQ(s.pedidos().size(), 1u);
  so::GuardaDePlataforma g(pc.plataforma);
  auto texto = so::arquivos().ler(caminho);
  ASSERT_TRUE(texto);
  EXPECT_EQ(*texto, antes);
}

}  // namespace
}  // namespace quelmo::comunidade
