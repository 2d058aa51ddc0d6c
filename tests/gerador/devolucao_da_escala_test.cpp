// The window a killed run left shrunk, put back at the next start: only the game's own window, moved
// then maximized, the record acted on once, a bad record dropped without a word.
#include <gtest/gtest.h>

#include <string>

#include "base/textos.hpp"
#include "gerador/controlador.hpp"
#include "gerador/devolucao_da_escala.hpp"
#include "gerador/janela_do_processo.hpp"
#include "so/plataforma.hpp"
#include "simulado/telas/estado_janelas.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"

namespace quelmo::gerador {
namespace {

namespace sim = so::simulado;

// Plays the next start after a run that left its window record on disk. A test opens programs on
// the simulated machine, writes a record with `guardar`, calls `devolver_janela_da_escala` and
// checks the returned line, the window and the folder. In these tests the record file is gone
// after each call: a usable record is consumed whether or not its window is found, while an
// unreadable one survives as a copy with another name.
class DevolucaoDaEscala : public ::testing::Test {
 protected:
  void SetUp() override {
    pc_ = sim::MaquinaDeTeste().criar();
    guarda_.emplace(pc_.plataforma);
  }

  // The rectangle holds edges, not a size. The check inside is an EXPECT because a fatal ASSERT
  // can't be used in a function that returns a value.
  std::uint32_t abrir(std::string nome, so::Retangulo r) {
    std::uint32_t pid = 0;
    const std::int64_t t = so::relogio().utc_ns();
    EXPECT_TRUE(pc_.maquina->mudar([&](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
      pid = sim::abrir_programa_com_janela(e, nome, "C:\\Jogos\\" + nome, t, 60, r, true);
      return {};
    }));
    return pid;
  }
  // The folder is created before the write, from the record's path cut at its last backslash.
  void guardar(const std::string& texto) {
    const std::string c = caminho_da_escala_janela();
    ASSERT_TRUE(so::arquivos().criar_pastas(c.substr(0, c.rfind('\\'))));
    ASSERT_TRUE(so::arquivos().escrever(c, texto));
  }
  bool arquivo_existe() { return so::arquivos().ler(caminho_da_escala_janela()).has_value(); }
  // Matches by prefix, since the rest of a copy's name varies. A folder that can't be listed
  // counts as having no copies.
  std::vector<std::string> nomes_de_lado() {
    std::vector<std::string> r;
    const std::string pasta = *base::pasta_de(caminho_da_escala_janela());
    for (const auto& e : so::arquivos().listar(pasta).value_or(std::vector<so::EntradaDePasta>{}))
      if (e.nome.starts_with("escala_janela.json.ilegivel-")) r.push_back(base::juntar_caminho(pasta, e.nome));
    return r;
  }
  // The contents of the copies set aside.
  std::vector<std::string> copias_de_lado() {
    std::vector<std::string> r;
    for (const auto& c : nomes_de_lado()) r.push_back(so::arquivos().ler(c).value_or(""));
    return r;
  }
  void limpar_copias() {
    for (const auto& c : nomes_de_lado()) ASSERT_TRUE(so::arquivos().apagar(c));
  }
  // `exe` goes into the JSON as it is, so the caller passes its own quotes, or null for a record
  // with no name.
  static std::string registro(std::uint32_t pid, const std::string& exe, bool maximizada) {
    return "{\"pid\":" + std::to_string(pid) + ",\"executavel\":" + exe + ",\"janela\":[100,50,1380,770],\"maximizada\":" +
           (maximizada ? "true" : "false") + "}";
  }

  sim::MaquinaPronta pc_;
  std::optional<so::GuardaDePlataforma> guarda_;
};

TEST_F(DevolucaoDaEscala, JanelaDoJogoVoltaAoTamanhoEMaximizada) {
  for (const bool maximizada : {false, true}) {
    SCOPED_TRACE(maximizada);
    // The window opens at 1280x720 already, the size in the record, so it is the change of
    // position that proves it was moved.
    const std::uint32_t pid = abrir("Cyberpunk2077.exe", {640, 360, 1920, 1080});
    const std::uint64_t janela = janela_do_processo(pid).janela;
    // Saved in capitals: the name still matches the running process.
    guardar(registro(pid, "\"CYBERPUNK2077.EXE\"", maximizada));
    // The size comes from the recorded edges: 1380 - 100 = 1280 and 770 - 50 = 720.
    EXPECT_EQ(devolver_janela_da_escala(), "janela do jogo devolvida a 1280x720");
    EXPECT_FALSE(arquivo_existe());
    // The recorded rectangle is expected in the maximized case too, so moving and maximizing must
    // both take effect.
    EXPECT_EQ(*so::janelas()->retangulo(janela), (so::Retangulo{100, 50, 1380, 770}));
    EXPECT_EQ(so::janelas()->maximizada(janela), maximizada);
    // Acted on once.
    EXPECT_EQ(devolver_janela_da_escala(), std::nullopt);
  }
}

TEST_F(DevolucaoDaEscala, OutroProgramaNoPidOuJanelaPequenaNaoSaoTocados) {
  const std::uint32_t outro = abrir("notepad.exe", {10, 10, 810, 610});
  const std::uint32_t pequeno = abrir("jogo.exe", {0, 0, 320, 200});
  struct Caso {
    std::string texto;
    std::uint32_t pid;
  };
  // In turn: another program under the recorded pid, a null name, no name at all, the right game
  // with a window of only 320x200, and a pid that isn't running. A live pid alone is never enough
  // to move a window.
  for (const Caso& c : {Caso{registro(outro, "\"Cyberpunk2077.exe\"", true), outro},
                        Caso{registro(outro, "null", false), outro},
                        Caso{"{\"pid\":" + std::to_string(outro) + ",\"janela\":[1,2,3,4],\"maximizada\":false}", outro},
                        Caso{registro(pequeno, "\"jogo.exe\"", false), pequeno},
                        Caso{registro(999999, "\"jogo.exe\"", false), 0}}) {
    SCOPED_TRACE(c.texto);
    // A pid of 0 marks the case with no window to compare.
    const auto w = c.pid ? janela_do_processo(c.pid).janela : 0;
    const auto antes = w ? so::janelas()->retangulo(w) : so::ResultadoDoSo<so::Retangulo>{};
    guardar(c.texto);
    EXPECT_EQ(devolver_janela_da_escala(), "o jogo da escala anterior já fechou");
    // The record was readable, so it is dropped even though nothing was moved.
    EXPECT_FALSE(arquivo_existe());
    if (w) {
      EXPECT_EQ(*so::janelas()->retangulo(w), *antes);
      EXPECT_FALSE(so::janelas()->maximizada(w));
    }
  }
}

TEST_F(DevolucaoDaEscala, RegistroRuimFicaDeLadoComAvisoUmaVez) {
  const std::uint32_t pid = abrir("jogo.exe", {0, 0, 1280, 720});
  const std::string p = std::to_string(pid);
  // In turn: no fields, three edges, five edges, a negative pid, a repeated key, text after the
  // closing brace, and no JSON at all. The missing `executavel` in the sixth isn't what spoils it:
  // the test above shows a record without a name being read.
  for (const std::string& texto : {std::string("{}"), "{\"pid\":" + p + ",\"executavel\":\"jogo.exe\",\"janela\":[1,2,3],\"maximizada\":false}",
                                   "{\"pid\":" + p + ",\"executavel\":\"jogo.exe\",\"janela\":[1,2,3,4,5],\"maximizada\":false}",
                                   std::string("{\"pid\":-1,\"executavel\":\"jogo.exe\",\"janela\":[1,2,3,4],\"maximizada\":false}"),
                                   "{\"pid\":" + p + ",\"pid\":" + p + ",\"executavel\":\"jogo.exe\",\"janela\":[1,2,3,4],\"maximizada\":false}",
                                   std::string("{\"pid\":1,\"janela\":[1,2,3,4],\"maximizada\":false} x"),
                                   std::string("não é json")}) {
    SCOPED_TRACE(texto);
    guardar(texto);
    EXPECT_EQ(devolver_janela_da_escala(), std::nullopt);
    EXPECT_FALSE(arquivo_existe());
    // Exactly one copy, holding the text unchanged. This relies on the clean-up at the end of each
    // round; otherwise older copies would be listed too.
    EXPECT_EQ(copias_de_lado(), std::vector<std::string>{texto});
    limpar_copias();
  }
  // The array form of the record reads too.
  guardar("[" + p + ",\"jogo.exe\",[0,0,800,600],false]");
  EXPECT_EQ(devolver_janela_da_escala(), "janela do jogo devolvida a 800x600");

  // The byte 0xFF is never valid UTF-8. The copy must still keep it as it was.
  guardar("{\"pid\":1,\"janela\":\xff}");
  EXPECT_EQ(devolver_janela_da_escala(), std::nullopt);
  EXPECT_FALSE(arquivo_existe());
  EXPECT_EQ(copias_de_lado(), std::vector<std::string>{"{\"pid\":1,\"janela\":\xff}"});
  // 4294967296 is 2^32, one more than a 32-bit pid can hold; it must be refused, not wrapped to 0.
  EXPECT_EQ(ler_janela_guardada("{\"pid\":4294967296,\"janela\":[0,0,1,1],\"maximizada\":true}").has_value(), false);
}

}  // namespace
}  // namespace quelmo::gerador
