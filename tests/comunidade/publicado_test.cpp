// The published configuration: read strictly, used only whole, fetched from the stand-in of the
// raw-file host; the kill-list refresh keeps the last good list on every failure, and the invite
// command falls back to the console's own link.
#include <gtest/gtest.h>

#include <filesystem>

#include "../comum/filho_de_teste.hpp"
#include "../comum/servidor_substituto.hpp"
#include "ajustes/ajuste.hpp"
#include "ajustes/niveis.hpp"
#include "app/ambiente_do_app.hpp"
#include "app/configuracao.hpp"
#include "base/json.hpp"
#include "comunidade/publicado.hpp"
#include "so/simulado/plataforma_simulada.hpp"

namespace quelmo::comunidade {
namespace {

using namespace std::chrono_literals;
using teste::RespostaSubstituta;
using teste::ServidorSubstituto;

constexpr const char* HOST = "arquivos.quelmo.test";
constexpr std::string_view EMBUTIDO = "https://convite.test/embutido";

bool e_id(std::string_view id) { return ajustes::achar_ajuste(id) != nullptr; }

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

TEST(Publicado, UsadoSoQuandoCadaParteEValida) {
  struct Caso {
    std::string texto;
    bool lido;
  };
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
  const auto p = ler_publicado(casos[0].texto, e_id);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->ajustes_desligados, (std::vector<std::string>{" disable_gamedvr ", "disable_gamedvr"}));
  EXPECT_EQ(p->discord, "https://convite.test/ab");
}

// Over a fresh machine with the raw-file host's stand-in mapped. ×10: the 3 s limit is 0.3 s of real time.
class Publicacao : public teste::ComMaquina {
 protected:
  Publicacao() : ComMaquina(so::simulado::MaquinaDeTeste().fator_do_relogio(10)), s_(pc_.maquina->relogio_compartilhado()) {
    teste::mapear(*pc_.maquina, HOST, s_);
    ajustes::substituir_ajustes_desligados({});
  }
  ~Publicacao() override { ajustes::substituir_ajustes_desligados({}); }

  void publicar(RespostaSubstituta r) { s_.rota("GET", std::string(CAMINHO_DO_PUBLICADO), std::move(r)); }
  void publicar(std::string corpo) { publicar(RespostaSubstituta{.corpo = std::move(corpo)}); }

  static void atualizar() {
    atualizar_ajustes_desligados(e_id, ajustes::filtrar_ajustes_desligados, ajustes::substituir_ajustes_desligados);
  }

  std::optional<std::string> arquivo() { return lido(obter_caminho_dos_ajustes_desligados()); }

  teste::RespostaDoApp convite() {
    return teste::chamar_na_tabela(app::tabela_de_comandos(), "convite_do_discord",
                                   nlohmann::json{{"embutido", EMBUTIDO}}.dump());
  }

  ServidorSubstituto s_;
};

std::vector<std::string> ids_validos(std::size_t n) {
  std::vector<std::string> r = {"disable_gamedvr"};
  for (const auto& e : ajustes::tabela_de_ajustes())
    if (r.size() < n && e.id != "disable_gamedvr") r.emplace_back(e.id);
  return r;
}

TEST_F(Publicacao, ListaPublicadaVaiParaOArquivoEParaOCatalogo) {
  const auto ids = ids_validos(60);
  ASSERT_EQ(ids.size(), 60u);
  publicar(nlohmann::json{{"ajustes_desligados", ids}}.dump(2));
  atualizar();
  const std::vector<std::string> primeiros(ids.begin(), ids.begin() + 50);
  EXPECT_EQ(arquivo(), nlohmann::json(primeiros).dump());
  EXPECT_EQ(ajustes::ler_ajustes_desligados(), primeiros);
  EXPECT_TRUE(ajustes::ajuste_retirado("disable_gamedvr"));
  // What the host got: a plain GET, the product's headers, nothing of this PC.
  const auto log = s_.pedidos();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].verbo, "GET");
  EXPECT_EQ(log[0].alvo, CAMINHO_DO_PUBLICADO);
  EXPECT_EQ(ServidorSubstituto::problemas(log[0]), std::vector<std::string>{});
}

TEST_F(Publicacao, SoODiscordLimpaALista) {
  escrever(obter_caminho_dos_ajustes_desligados(), R"(["disable_gamedvr"])");
  app::carregar_ajustes_desligados();
  publicar(R"({"discord":"https://convite.test/quelmo-novo"})");
  atualizar();
  EXPECT_EQ(arquivo(), "[]");
  EXPECT_EQ(ajustes::ler_ajustes_desligados(), std::vector<std::string>{});
  const auto r = convite();
  ASSERT_TRUE(r.ok) << r.texto;
  EXPECT_EQ(r.texto, R"("https://convite.test/quelmo-novo")");
}

TEST_F(Publicacao, FalhaDeixaArquivoEListaComoEstavam) {
  const std::string antes = R"(["foreground_priority", "disable_gamedvr"])";
  struct Caso {
    const char* nome;
    RespostaSubstituta r;
  };
  const std::vector<Caso> casos = {
      {"id desconhecido", {.corpo = R"({"ajustes_desligados":["mpo_desligado","nao_existe"]})"}},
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
    escrever(obter_caminho_dos_ajustes_desligados(), antes);
    app::carregar_ajustes_desligados();
    publicar(c.r);
    atualizar();
    EXPECT_EQ(arquivo(), antes);
    EXPECT_EQ(ajustes::ler_ajustes_desligados(), (std::vector<std::string>{"foreground_priority", "disable_gamedvr"}));
    const auto r = convite();
    ASSERT_TRUE(r.ok) << r.texto;
    EXPECT_EQ(r.texto, nlohmann::json(EMBUTIDO).dump());
  }
}

TEST_F(Publicacao, OutraCaOuServidorParadoDeixamTudoComoEstava) {
  escrever(obter_caminho_dos_ajustes_desligados(), R"(["disable_gamedvr"])");
  app::carregar_ajustes_desligados();
  ServidorSubstituto outra(pc_.maquina->relogio_compartilhado(), "outra-ca-servidor");
  outra.rota("GET", std::string(CAMINHO_DO_PUBLICADO), {.corpo = "{}"});
  teste::mapear(*pc_.maquina, HOST, outra);
  atualizar();
  EXPECT_EQ(arquivo(), R"(["disable_gamedvr"])");
  outra.parar();
  atualizar();
  EXPECT_EQ(arquivo(), R"(["disable_gamedvr"])");
  EXPECT_EQ(ajustes::ler_ajustes_desligados(), std::vector<std::string>{"disable_gamedvr"});
  EXPECT_EQ(convite().texto, nlohmann::json(EMBUTIDO).dump());
}

TEST_F(Publicacao, ConviteSemEmbutidoEErroDeArgumento) {
  const auto r = teste::chamar_na_tabela(app::tabela_de_comandos(), "convite_do_discord", "{}");
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.texto.find("embutido"), std::string::npos) << r.texto;
  EXPECT_TRUE(s_.pedidos().empty());
  const auto d = teste::chamar_na_tabela(app::tabela_de_comandos(), "discord_disponivel");
  EXPECT_TRUE(d.ok);
  EXPECT_EQ(d.texto, "false");
}

TEST_F(Publicacao, ArquivoIlegivelFicaDeLadoUmaVezNaAbertura) {
  const std::string caminho = obter_caminho_dos_ajustes_desligados();
  escrever(caminho, R"(["disable_gamedvr", 5])");
  ajustes::substituir_ajustes_desligados({"mpo_desligado"});
  app::carregar_ajustes_desligados();
  EXPECT_EQ(ajustes::ler_ajustes_desligados(), std::vector<std::string>{});
  EXPECT_FALSE(existe(caminho));
  const auto entradas = so::arquivos().listar(*base::pasta_de(caminho));
  ASSERT_TRUE(entradas);
  int postos_de_lado = 0;
  for (const auto& e : *entradas) postos_de_lado += e.nome.starts_with("ajustes-desligados.json.ilegivel-");
  EXPECT_EQ(postos_de_lado, 1);
  bool aviso = false;
  for (const auto& l : log()) aviso = aviso || (l.nivel == "WARN" && l.texto.find("ajustes-desligados.json") != std::string::npos);
  EXPECT_TRUE(aviso);
  // No file at the next start: nothing more is moved or logged.
  app::carregar_ajustes_desligados();
  EXPECT_EQ(so::arquivos().listar(*base::pasta_de(caminho))->size(), entradas->size());
}

// ---- A refresh killed between its temporary write and the rename ----

constexpr const char* PASTA_DA_QUEDA = "QUELMO_TESTE_PUBLICADO_PASTA";

TEST(QuedaNoPublicado, DISABLED_Filho) {
  const char* pasta = std::getenv(PASTA_DA_QUEDA);
  if (!pasta) GTEST_SKIP();
  auto m = so::simulado::abrir_maquina(pasta);
  if (!m) std::_Exit(10);
  so::GuardaDePlataforma guarda(so::simulado::plataforma_simulada(*m));
  atualizar_ajustes_desligados(e_id, ajustes::filtrar_ajustes_desligados, ajustes::substituir_ajustes_desligados);
  std::_Exit(0);
}

TEST(QuedaNoPublicado, OArquivoAntigoFicaInteiro) {
  namespace fs = std::filesystem;
  const std::string pasta = so::simulado::pasta_temporaria_de_teste() + "/quelmo-publicado-" + std::to_string(::getpid());
  fs::remove_all(pasta);
  struct Apagar {
    std::string p;
    ~Apagar() { fs::remove_all(p); }
  } apagar{pasta};
  const std::string antes = R"(["foreground_priority"])";
  auto pc = so::simulado::MaquinaDeTeste().fator_do_relogio(1).na_pasta(pasta).criar();
  ServidorSubstituto s(pc.maquina->relogio_compartilhado());
  s.rota("GET", std::string(CAMINHO_DO_PUBLICADO), {.corpo = R"({"ajustes_desligados":["disable_gamedvr"]})"});
  teste::mapear(*pc.maquina, HOST, s);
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
  ASSERT_EQ(teste::esperar_filho(pid), so::simulado::CODIGO_DA_QUEDA);
  ASSERT_EQ(s.pedidos().size(), 1u);
  so::GuardaDePlataforma g(pc.plataforma);
  auto texto = so::arquivos().ler(caminho);
  ASSERT_TRUE(texto);
  EXPECT_EQ(*texto, antes);
}

}  // namespace
}  // namespace quelmo::comunidade
