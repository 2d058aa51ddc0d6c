/*
 * Writes raw text or commands into the simulated PC and checks which preferences come back from
 * `load_preferences`, from the file's exact bytes, or from the page's answer. Reading never fails
 * outwardly: content that cannot be accepted yields the defaults. Writing does report failure, so
 * the write tests check both the returned error and what remains on disk. The tests share one file
 * path that is derived from environment variables, and most expected values are built as the
 * defaults plus a few named differences.
 */
#include "estado/preferencias.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "comandos/argumentos.hpp"
#include "estado/flags.hpp"
#include "comandos/comandos.hpp"
#include "app/despacho.hpp"
#include "app/registro_de_comandos.hpp"
#include "base/textos.hpp"
#include "so/plataforma.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"
#include "ambiente_do_app.hpp"

namespace quelmo::app {
namespace {

using so::simulado::MaquinaDeTeste;

// This is compared byte for byte after a save, so the two-space indentation, the field order and
// the lack of a final newline are all part of what is checked. A new preference field has to be
// added here in the position where the writer puts it.
constexpr std::string_view PREFERENCIAS_PADRAO = R"({
  "restore_point_before_batch": true,
  "metrics_interval_seconds": 2,
  "auto_game_mode": false,
  "show_unavailable": true,
  "medir_quadros_sozinho": true,
  "discord_presenca": false,
  "comunidade": false
})";

using Resposta = quelmo::teste::RespostaDoApp;

using quelmo::teste::chamar;

class Preferencias : public quelmo::teste::ComPc {
 protected:
  void guardar(std::string_view texto) { guardado(caminho_das_preferencias(), texto); }
  // An absent file gives an empty optional, which lets a test tell "nothing was written" from "an
  // empty file was written".
  std::optional<std::string> no_disco() { return lido(caminho_das_preferencias()); }
  static std::string base_pasta() {
    // Cuts at the last backslash, so `C:\Users\ana\x\preferences.json` gives `C:\Users\ana\x`. The
    // result carries no trailing separator.
    const std::string c = caminho_das_preferencias();
    return c.substr(0, c.rfind('\\'));
  }
};

// Starts from the defaults and applies `f`, so an expected value names just the fields that differ
// and follows the defaults if those change.
Preferences preferencias_com(std::function<void(Preferences&)> f) {
  Preferences p;
  f(p);
  return p;
}

// Two kinds of bad input behave differently. A well-typed interval outside the accepted choices
// falls back to 2 and the other fields survive: interval 0 with `comunidade` true still loads
// `comunidade`. A wrong type, a duplicate key, a null, or text after the closing brace discards
// the whole file, so `comunidade` is lost too. 4294967295 still fits an unsigned 32-bit field and
// merely becomes 2, while 4294967296 does not fit and rejects everything.
TEST_F(Preferencias, LeituraDoArquivo) {
  const Preferences padrao;
  // Unknown keys are skipped, and since names are case-sensitive `Comunidade` counts as unknown.
  // The skipped parts must still be valid: bad UTF-8 inside the ignored `x` rejects the file. A
  // byte order mark does too.
  struct Caso {
    std::string texto;
    Preferences esperado;
  } casos[] = {
      {"{}", padrao},
      {"", padrao},
      {" \n\t ", padrao},
      {"\xEF\xBB\xBF{\"comunidade\": true}", padrao},
      {R"({"comunidade": true, "extra": [1, 2, {"x": null}]})", preferencias_com([](auto& p) { p.comunidade = true; })},
      {R"({"auto_game_mode": true, "comunidade": null})", padrao},
      {R"({"auto_game_mode": true, "auto_game_mode": true})", padrao},
      {R"({"metrics_interval_seconds": 5})", preferencias_com([](auto& p) { p.metrics_interval_seconds = 5; })},
      {R"({"metrics_interval_seconds": 1})", preferencias_com([](auto& p) { p.metrics_interval_seconds = 1; })},
      {R"({"metrics_interval_seconds": 0, "comunidade": true})", preferencias_com([](auto& p) { p.comunidade = true; })},
      {R"({"metrics_interval_seconds": 3})", padrao},
      {R"({"metrics_interval_seconds": 4294967295})", padrao},
      {R"({"metrics_interval_seconds": 5.0, "comunidade": true})", padrao},
      {R"({"metrics_interval_seconds": 5e0, "comunidade": true})", padrao},
      {R"({"metrics_interval_seconds": -1, "comunidade": true})", padrao},
      {R"({"metrics_interval_seconds": 4294967296, "comunidade": true})", padrao},
      {R"({"Comunidade": true})", padrao},
      {"{\"comunidade\": true}\n\r\n", preferencias_com([](auto& p) { p.comunidade = true; })},
      {R"({"comunidade": true} {})", padrao},
      {R"({"comunidade": true},)", padrao},
      {R"({"comunidade": true}x)", padrao},
      {"[false]", preferencias_com([](auto& p) { p.restore_point_before_batch = false; })},
      {"[true, 5, true, false, false, true, true]", preferencias_com([](auto& p) {
         // The array form is read by position, in field order. A short array such as `[false]`
         // leaves the remaining fields at their defaults, but an eighth element rejects the whole
         // array. Six of the seven values here differ from the defaults, so a shifted position
         // would show.
         p.metrics_interval_seconds = 5;
         p.auto_game_mode = true;
         p.show_unavailable = false;
         p.medir_quadros_sozinho = false;
         p.discord_presenca = true;
         p.comunidade = true;
       })},
      {"[true, 2, true, true, true, true, true, true]", padrao},
      {"[true, \"2\"]", padrao},
      {"true", padrao},
      {"\"{}\"", padrao},
      {"{\"comunidade\": true, \"x\": \"\xC3\x28\"}", padrao},
  };
  for (const auto& c : casos) {
    guardar(c.texto);
    EXPECT_EQ(load_preferences(), c.esperado) << c.texto;
  }
}

// An explicit save over a file that does not read keeps that file aside first (preferences and
// switches alike): the player's values in it are not lost to the save.
TEST_F(Preferencias, GravarPorCimaDeArquivoIlegivelGuardaOAntes) {
  struct Caso {
    std::string caminho;
    std::function<bool()> gravar;
  };
  const Caso casos[] = {
      {caminho_das_preferencias(), [] { return save_preferences(Preferences{}).has_value(); }},
      {caminho_das_flags(), [] { return gravar_flags(Flags{}).has_value(); }},
  };
  // The closing brace is missing, so neither reader can parse the text, although it starts with a
  // plausible value.
  const std::string estragado = R"({"comunidade": true, "lab": true)";
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caminho);
    guardado(c.caminho, estragado);
    ASSERT_TRUE(c.gravar());
    std::vector<std::string> de_lado;
    // Both files are looked for in the preferences folder, and the name prefix keeps the copy made
    // for one case out of the other case's list. A listing that fails counts as empty and shows up
    // in the comparison below.
    for (const auto& e : so::arquivos().listar(base_pasta()).value_or(std::vector<so::EntradaDePasta>{}))
      if (e.nome.starts_with(base::nome_de(c.caminho) + ".ilegivel-"))
        de_lado.push_back(lido(base::juntar_caminho(base_pasta(), e.nome)).value_or(""));
    // Comparing the whole list requires exactly one copy, holding the damaged bytes unchanged.
    EXPECT_EQ(de_lado, std::vector<std::string>{estragado});
    EXPECT_NE(lido(c.caminho), estragado);
  }
}

TEST_F(Preferencias, SemArquivoDaOPadraoECriaNada) {
  const auto r = chamar("get_preferences", "{}");
  ASSERT_TRUE(r.ok) << r.texto;
  const auto j = nlohmann::json::parse(r.texto);
  EXPECT_EQ(j, nlohmann::json::parse(PREFERENCIAS_PADRAO));
  // Reading must not create the file as a side effect.
  EXPECT_FALSE(no_disco());
}

TEST_F(Preferencias, GravaAFormaExataCriandoAPasta) {
  ASSERT_TRUE(save_preferences(Preferences{}));
  EXPECT_EQ(no_disco(), std::string(PREFERENCIAS_PADRAO));

  ASSERT_TRUE(save_preferences(preferencias_com([](auto& p) {
    // The writer normalizes as the reader does: 7 is not an accepted interval, so 2 reaches the
    // disk while the valid `discord_presenca` change is kept.
    p.metrics_interval_seconds = 7;
    p.discord_presenca = true;
  })));
  const auto texto = no_disco();
  ASSERT_TRUE(texto);
  EXPECT_NE(texto->find("\n  \"metrics_interval_seconds\": 2,\n"), std::string::npos) << *texto;
  EXPECT_NE(texto->find("\n  \"discord_presenca\": true,\n"), std::string::npos) << *texto;
  EXPECT_FALSE(texto->ends_with("\n"));

  // Nothing but the file is left beside it.
  auto entradas = so::arquivos().listar(base_pasta());
  ASSERT_TRUE(entradas);
  for (const auto& e : *entradas) EXPECT_EQ(e.nome.find("novo-"), std::string::npos) << e.nome;
}

// Every field comes from the page except `comunidade`, which only its own command changes.
TEST_F(Preferencias, SetPreferencesNaoHerdaODiscoSalvoAComunidade) {
  // Both fields start as true on disk so that their fates can be told apart: the page omits both,
  // `discord_presenca` falls to its default and `comunidade` keeps the stored value.
  ASSERT_TRUE(save_preferences(preferencias_com([](auto& p) {
    p.comunidade = true;
    p.discord_presenca = true;
  })));
  auto r = chamar("set_preferences", R"({"preferences": {"auto_game_mode": true, "metrics_interval_seconds": 3, "novo": 1}})");
  ASSERT_TRUE(r.ok) << r.texto;
  const auto j = nlohmann::json::parse(r.texto);
  EXPECT_EQ(j["auto_game_mode"], true);
  EXPECT_EQ(j["discord_presenca"], false);
  EXPECT_EQ(j["comunidade"], true);
  EXPECT_EQ(j["metrics_interval_seconds"], 2);
  EXPECT_EQ(load_preferences(), preferencias_com([](auto& p) {
              p.auto_game_mode = true;
              p.comunidade = true;
            }));

  // The opposite direction: the stored value is false and the page sends true. The file must still
  // equal the default text, so the page cannot switch the field on.
  ASSERT_TRUE(save_preferences(Preferences{}));
  r = chamar("set_preferences", R"({"preferences": {"comunidade": true}})");
  ASSERT_TRUE(r.ok) << r.texto;
  EXPECT_EQ(no_disco(), std::string(PREFERENCIAS_PADRAO));
}

TEST_F(Preferencias, ArgumentoRuimNaoGrava) {
  ASSERT_TRUE(save_preferences(preferencias_com([](auto& p) { p.comunidade = true; })));
  const auto antes = no_disco();
  // The type of `comunidade` is checked even though its value from the page is ignored. The array
  // has eight elements, and null is refused like a missing key.
  for (const char* args : {R"({"preferences": {"comunidade": "sim"}})", R"({"preferences": [1,2,3,4,5,6,7,8]})",
                           R"({"preferences": null})", R"({})"}) {
    const auto r = chamar("set_preferences", args);
    EXPECT_FALSE(r.ok) << args;
    EXPECT_TRUE(r.texto.starts_with("invalid args `preferences` for command `set_preferences`: ")) << r.texto;
    EXPECT_EQ(no_disco(), antes) << args;
  }
  EXPECT_EQ(chamar("set_preferences", "{}").texto,
            "invalid args `preferences` for command `set_preferences`: command set_preferences missing required key "
            "preferences");
}

TEST_F(Preferencias, FalhasDeGravacao) {
  ASSERT_TRUE(save_preferences(preferencias_com([](auto& p) { p.comunidade = true; })));
  struct Caso {
    const char* operacao;
    const char* comeco;
  } casos[] = {
      {"arquivos.criar_pastas", "Falha ao criar a pasta: "},
      {"arquivos.escrever", "Falha ao gravar preferências: "},
      {"arquivos.renomear", "Falha ao gravar preferências: "},
  };
  for (const auto& c : casos) {
    // The trailing 1 makes the rule apply once. A rule left over from one case would stop the next
    // save at the earlier step, with the wrong message.
    pc_.maquina->mudar([&](so::simulado::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
      e.falhas.push_back({c.operacao, "*", {}, 1});
      return {};
    });
    // This save would turn `comunidade` off, so finding it still true afterwards proves the old
    // file was not replaced.
    auto r = save_preferences(Preferences{});
    ASSERT_FALSE(r) << c.operacao;
    EXPECT_TRUE(r.error().starts_with(c.comeco)) << r.error();
    EXPECT_GT(r.error().size(), std::string_view(c.comeco).size()) << "sem a descrição do sistema";
    // A failed save leaves the previous file whole.
    EXPECT_TRUE(load_preferences().comunidade) << c.operacao;
  }
}

// Each thread changes a different field of the same file. Reading, changing and writing must
// happen as one unit inside `alterar_preferencias`; otherwise a thread could write back a copy
// read before the other's change and erase it.
TEST_F(Preferencias, EscritoresConcorrentesNaoSeDesfazem) {
  constexpr int VOLTAS = 40;
  std::thread a([] {
    // A failed `ASSERT_TRUE` returns from this lambda only, so the thread ends early and both
    // joins still run.
    for (int i = 0; i < VOLTAS; ++i) ASSERT_TRUE(alterar_preferencias([](auto& p) { p.comunidade = true; }));
  });
  std::thread b([] {
    for (int i = 0; i < VOLTAS; ++i)
      ASSERT_TRUE(alterar_preferencias([](auto& p) { p.auto_game_mode = true; }));
  });
  a.join();
  b.join();
  const auto p = load_preferences();
  EXPECT_TRUE(p.comunidade);
  EXPECT_TRUE(p.auto_game_mode);
}

TEST_F(Preferencias, SemAppdataUsaHomeDepoisAPastaAtual) {
  // The variables are removed in order of precedence: `HOME` counts once `APPDATA` is gone, and
  // with neither the path becomes relative to the current folder.
  so::sistema().definir_ambiente("APPDATA", std::nullopt);
  so::sistema().definir_ambiente("HOME", "C:\\Users\\ana");
  EXPECT_EQ(caminho_das_preferencias(), "C:\\Users\\ana\\brevane\\preferences.json");
  so::sistema().definir_ambiente("HOME", std::nullopt);
  EXPECT_EQ(caminho_das_preferencias(), ".\\brevane\\preferences.json");
}

}  // namespace
}  // namespace quelmo::app
