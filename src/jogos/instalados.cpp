/*
 * Runs five sources in turn over a single JogosEncontrados, which collects their games, libraries
 * and warnings. The order matters: Steam and Epic fill the list first, and the three later sources
 * look it up by folder, so a game already known is skipped or completed instead of being listed
 * again. The file helpers turn a failed read into an empty optional, which the sources pass over.
 * The finished list is sorted by last play, and a separate step filters it into the JSON answer.
 */
#include "jogos/instalados.hpp"
#include "jogos/aparar.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/core.h>

#include "acesso/programas.hpp"
#include "acesso/registro.hpp"
#include "base/json.hpp"
#include "base/textos.hpp"
#include "jogos/primeiro_plano.hpp"
#include "so/plataforma.hpp"

namespace quelmo::jogos {
namespace {

// Rust's integer parsing: optional sign ("+" only for unsigned), then decimal digits, nothing else.
std::optional<std::uint64_t> sem_sinal(std::string_view t, std::uint64_t maximo) {
  // One sign is dropped here; a lone "+" is then empty, and a second sign fails the digit test.
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  if (t.empty()) return std::nullopt;
  std::uint64_t n = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto d = static_cast<std::uint64_t>(c - '0');
    // Tested before multiplying, so `n` can neither wrap nor pass `maximo`. With 4294967295 and n
    // = 429496729, a digit 5 gives the limit 429496729 and passes; a digit 6 gives 429496728 and
    // is refused. `maximo` must be at least 9, or the subtraction would wrap.
    if (n > (maximo - d) / 10) return std::nullopt;
    n = n * 10 + d;
  }
  return n;
}

bool e_i32(std::string_view t) {
  bool negativo = false;
  if (!t.empty() && (t.front() == '+' || t.front() == '-')) {
    negativo = t.front() == '-';
    t.remove_prefix(1);
  }
  // The negative side reaches one further: "-2147483648" fits, "2147483648" does not.
  const auto n = sem_sinal(t, negativo ? 2147483648ull : 2147483647ull);
  // `sem_sinal` accepts a "+" of its own, so after the sign taken above "-+5" would pass without
  // this test.
  return n.has_value() && !(t.starts_with('+'));
}

// Strips every quote at both ends, not just one pair; text made only of quotes becomes empty.
std::string_view sem_aspas_nas_pontas(std::string_view t) {
  while (!t.empty() && t.front() == '"') t.remove_prefix(1);
  while (!t.empty() && t.back() == '"') t.remove_suffix(1);
  return t;
}

std::string trocar_barras(std::string t) {
  std::replace(t.begin(), t.end(), '/', '\\');
  return t;
}

std::optional<so::Metadados> metadados(std::string_view caminho) {
  if (caminho.empty()) return std::nullopt;
  auto m = so::arquivos().metadados(caminho);
  // A path that cannot be queried reads the same as one that does not exist, so callers have a
  // single case to handle.
  if (!m) return std::nullopt;
  return *m;
}

// A link to a folder counts: players move games to other disks behind junctions.
bool existe_pasta(std::string_view caminho) {
  const auto m = metadados(caminho);
  return m && (m->pasta || m->link);
}

bool existe_arquivo(std::string_view caminho) {
  const auto m = metadados(caminho);
  return m && !m->pasta;
}

std::optional<std::string> ler_utf8(std::string_view caminho) {
  auto t = so::arquivos().ler(caminho);
  // Unreadable and not UTF-8 are one result here; a caller that wants a warning has to add it
  // itself.
  if (!t || !base::utf8_valido(*t)) return std::nullopt;
  return std::move(*t);
}

std::vector<std::string> componentes(std::string_view caminho) {
  std::vector<std::string> partes;
  const auto normal = base::normalizar_caminho(caminho);
  // A path that cannot be normalized gives no components, which `esta_dentro_de` takes as "not
  // inside".
  if (!normal) return partes;
  std::string_view resto = *normal;
  while (true) {
    const auto barra = resto.find('\\');
    // Without a further backslash `barra` is npos and the substring is the whole rest, so the last
    // component is stored before the loop ends.
    partes.emplace_back(resto.substr(0, barra));
    if (barra == std::string_view::npos) break;
    resto.remove_prefix(barra + 1);
  }
  return partes;
}

std::optional<std::string> texto_do_registro(so::Raiz raiz, std::string_view chave, std::string_view nome) {
  auto v = so::registro().ler(raiz, chave, nome);
  // A value of another type counts as absent, since its bytes are not UTF-16 text.
  if (!v || (v->tipo != so::REG_SZ && v->tipo != so::REG_EXPAND_SZ)) return std::nullopt;
  return base::utf16le_de_bytes(v->dados);
}

// Outside data names these folders; one that leaves where it must live is skipped, so a crafted
// manifest cannot point the program at an arbitrary folder.
bool componente_simples(std::string_view nome) {
  if (nome.empty() || nome == "." || nome == "..") return false;
  return std::none_of(nome.begin(), nome.end(), [](char c) {
    // The colon refuses drive letters such as "D:". The cast matters where char is signed: the
    // bytes of an accented UTF-8 letter would be negative, fall below 0x20 and get the name
    // refused.
    return c == '\\' || c == '/' || c == ':' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
  });
}

bool dentro_sem_sair(std::string_view pasta, std::string_view raiz) {
  // Containment only compares leading components, and `C:\a\common\..\x` does begin with
  // `C:\a\common`; hence ".." is refused first.
  return !base::tem_ponto_ponto(pasta) && esta_dentro_de(pasta, raiz);
}

const JogoInstalado* jogo_que_contem(const std::vector<JogoInstalado>& jogos, std::string_view caminho) {
  for (const auto& j : jogos)
    if (esta_dentro_de(caminho, j.pasta)) return &j;
  return nullptr;
}

// As Windows tells two folders apart: case ignored, either slash, no trailing separator.
bool mesma_pasta(std::string_view a, std::string_view b) {
  const auto na = base::normalizar_caminho(a);
  const auto nb = base::normalizar_caminho(b);
  if (na && nb) return base::iguais_sem_caixa(*na, *nb);
  // If either side cannot be normalized, both are compared as written, with only the slashes
  // unified.
  return base::iguais_sem_caixa(trocar_barras(std::string(a)), trocar_barras(std::string(b)));
}

// Calls `par(profundidade, chave, valor)` for each key/value line, split at double quotes: the 2nd
// piece the key, the 4th the value; three or four quotes, the value's closing quote optional. The
// depth counts the braces outside quotes before the key.
template <typename F>
void cada_par_do_vdf(std::string_view texto, F&& par) {
  int profundidade = 0;
  const auto chaves = [&](std::string_view fora) {
    for (char c : fora) {
      // An unmatched closing brace leaves the depth at 0 instead of taking it negative.
      if (c == '{') ++profundidade;
      else if (c == '}' && profundidade > 0) --profundidade;
    }
  };
  while (!texto.empty()) {
    const auto fim = texto.find('\n');
    std::string_view linha = texto.substr(0, fim);
    // The line is cut off before it is parsed; a last line without a newline leaves `texto` empty,
    // which ends the loop.
    texto = fim == std::string_view::npos ? std::string_view{} : texto.substr(fim + 1);
    if (linha.ends_with('\r')) linha.remove_suffix(1);
    // Odd pieces lie inside quotes, even ones outside. `"path" "D:\\Jogos"` gives five pieces:
    // empty, path, a space, D:\\Jogos, empty. Without the closing quote the last one is missing
    // and four remain.
    std::vector<std::string_view> pedacos;
    while (true) {
      const auto aspas = linha.find('"');
      pedacos.push_back(linha.substr(0, aspas));
      if (aspas == std::string_view::npos) break;
      linha.remove_prefix(aspas + 1);
    }
    // Braces ahead of the key count before the callback, and those after it only once the callback
    // has run, so `par` sees the depth at which its key stands.
    chaves(pedacos[0]);
    if (pedacos.size() == 4 || pedacos.size() == 5) par(profundidade, pedacos[1], pedacos[3]);
    // Steps over the odd pieces so that a brace inside a quoted value does not change the depth.
    // `"0" {` has three pieces: it yields no pair, but still opens a level.
    for (std::size_t i = 2; i < pedacos.size(); i += 2) chaves(pedacos[i]);
  }
}

// ---- the sources ----

void da_steam(JogosEncontrados& r) {
  // Stored before anything else is read, so the Steam folder is reported even when no library can
  // be listed. Without one, the source ends with no warning.
  r.pasta_da_steam = caminho_da_steam();
  if (!r.pasta_da_steam) return;
  std::vector<std::string> bibliotecas;
  // Drops a folder already held under another spelling; the first spelling stays.
  const auto juntar = [&](std::string b) {
    if (std::none_of(bibliotecas.begin(), bibliotecas.end(), [&](const std::string& x) { return mesma_pasta(x, b); }))
      bibliotecas.push_back(std::move(b));
  };
  const auto texto =
      ler_utf8(base::juntar_caminho(base::juntar_caminho(*r.pasta_da_steam, "steamapps"), "libraryfolders.vdf"));
  if (texto) {
    for (auto& b : bibliotecas_do_vdf(*texto)) juntar(std::move(b));
  } else {
    r.avisos.emplace_back("A Steam está instalada, mas a lista de bibliotecas dela não pôde ser lida.");
  }
  // The older file leaves the Steam folder unnamed, and a missing file names nothing: it is a library
  // all the same. Named in the file, it keeps the file's spelling and place.
  if (std::none_of(bibliotecas.begin(), bibliotecas.end(),
                   [&](const std::string& x) { return mesma_pasta(x, *r.pasta_da_steam); }))
    bibliotecas.insert(bibliotecas.begin(), *r.pasta_da_steam);
  for (const auto& biblioteca : bibliotecas) {
    // A library on a disk that is not connected fails the folder test and is left out without a
    // warning.
    if (!base::e_absoluto_windows(biblioteca) || !existe_pasta(biblioteca)) continue;
    // Recorded before `steamapps` is listed, so a library whose game list cannot be read still
    // appears among the libraries.
    r.bibliotecas.push_back({biblioteca, true});
    const std::string steamapps = base::juntar_caminho(biblioteca, "steamapps");
    const std::string comum = base::juntar_caminho(steamapps, "common");
    auto entradas = so::arquivos().listar(steamapps);
    if (!entradas) continue;
    for (const auto& e : *entradas) {
      const std::string& nome = e.nome;
      if (nome.size() <= 11 || !nome.starts_with("appmanifest_") || !nome.ends_with(".acf")) continue;
      const auto manifesto = ler_utf8(base::juntar_caminho(steamapps, nome));
      // One unreadable manifest costs that game only; the others in the library are still read.
      if (!manifesto) continue;
      const auto nome_do_jogo = valor_no_texto_vdf(*manifesto, "name");
      const auto installdir = valor_no_texto_vdf(*manifesto, "installdir");
      // Trimming serves the blank test alone; the name and the folder are kept as the manifest
      // writes them.
      if (!nome_do_jogo || !installdir || aparar(*nome_do_jogo).empty() || aparar(*installdir).empty()) continue;
      // `installdir` has to be a single folder name, because it is joined to `common` below.
      if (!componente_simples(*installdir)) continue;
      JogoInstalado j;
      j.nome = *nome_do_jogo;
      j.pasta = base::juntar_caminho(comum, *installdir);
      if (!dentro_sem_sair(j.pasta, comum)) continue;
      // An absent, malformed or too large number gives nothing, which becomes 0 for the two fields
      // below and leaves `appid` unset.
      const auto numero = [&](std::string_view chave, std::uint64_t maximo) -> std::optional<std::uint64_t> {
        const auto v = valor_no_texto_vdf(*manifesto, chave);
        return v ? sem_sinal(aparar(*v), maximo) : std::nullopt;
      };
      const auto u64 = std::numeric_limits<std::uint64_t>::max();
      j.ultima_vez = numero("LastPlayed", u64).value_or(0);
      j.tamanho = numero("SizeOnDisk", u64).value_or(0);
      // The 32-bit limit makes the cast lossless: "4294967296" is refused instead of turning into
      // 0.
      if (const auto id = numero("appid", std::numeric_limits<std::uint32_t>::max()))
        j.appid = static_cast<std::uint32_t>(*id);
      j.loja = Loja::Steam;
      const std::string minusculo = base::minusculas(j.nome);
      // Shared runtimes have manifests like games do. "proton" is tested only at the start, so a
      // game with that word later in its name stays.
      if (minusculo.find("redistributable") != std::string::npos || minusculo.find("steamworks") != std::string::npos ||
          minusculo.find("steam linux runtime") != std::string::npos || minusculo.starts_with("proton"))
        continue;
      // A manifest can name a folder that is not on the disk; such an entry is not listed.
      if (!existe_pasta(j.pasta)) continue;
      r.jogos.push_back(std::move(j));
    }
  }
}

void da_epic(JogosEncontrados& r) {
  const auto programdata = so::sistema().ambiente("PROGRAMDATA");
  if (!programdata) return;
  std::string pasta = *programdata;
  for (std::string_view parte : {"Epic", "EpicGamesLauncher", "Data", "Manifests"})
    pasta = base::juntar_caminho(pasta, parte);
  auto entradas = so::arquivos().listar(pasta);
  // No such folder is taken as no launcher on this machine, so there is no warning.
  if (!entradas) return;
  for (const auto& e : *entradas) {
    if (base::extensao_de(e.nome) != std::optional<std::string>("item")) continue;
    const auto texto = ler_utf8(base::juntar_caminho(pasta, e.nome));
    if (!texto) continue;
    auto j = json::analisar(*texto);
    if (!j || !j->is_object()) continue;
    // A value that is not a string counts as absent, so `get` is never called on another type,
    // where it would throw.
    const auto texto_de = [&](const char* chave) -> std::optional<std::string> {
      auto it = j->find(chave);
      if (it == j->end() || !it->is_string()) return std::nullopt;
      return it->get<std::string>();
    };
    const auto nome = texto_de("DisplayName");
    const auto instalacao = texto_de("InstallLocation");
    if (!nome || !instalacao) continue;
    if (!base::e_absoluto_windows(*instalacao) || !existe_pasta(*instalacao)) continue;
    JogoInstalado jogo;
    if (const auto lancar = texto_de("LaunchExecutable")) {
      const std::string exe = base::juntar_caminho(*instalacao, trocar_barras(*lancar));
      // A launch path that climbs or jumps out of the install folder is not this game's.
      if (dentro_sem_sair(exe, *instalacao) && existe_arquivo(exe)) jogo.executavel = exe;
    }
    // Each game adds its own folder here; exact repeats are removed at the end of
    // `listar_jogos_instalados`.
    r.bibliotecas.push_back({*instalacao, false});
    if (auto app = texto_de("AppName"); app && !app->empty()) jogo.app_name = std::move(*app);
    jogo.nome = *nome;
    jogo.pasta = *instalacao;
    jogo.loja = Loja::Epic;
    r.jogos.push_back(std::move(jogo));
  }
}

// Reads an icon entry such as `"C:\Jogos\X\x.exe",0`: the tail "0" is a number, so it is cut, then
// the quotes go and `C:\Jogos\X\x.exe` is left. In `C:\A,B\x.exe` the tail `B\x.exe` is no number,
// so the comma stays part of the path.
std::optional<std::string> executavel_do_icone(std::string_view icone) {
  std::string_view t = aparar(icone);
  if (const auto virgula = t.rfind(','); virgula != std::string_view::npos && e_i32(aparar(t.substr(virgula + 1))))
    t = t.substr(0, virgula);
  t = sem_aspas_nas_pontas(aparar(t));
  const std::string minusculo = base::minusculas(t);
  if (!minusculo.ends_with(".exe") || minusculo.find("install") != std::string::npos ||
      minusculo.find("setup") != std::string::npos)
    return std::nullopt;
  if (!existe_arquivo(t)) return std::nullopt;
  return std::string(t);
}

// Plain, case-sensitive search: the fragment tables are lower case, so callers must lower `texto`
// first.
bool contem_alguma(std::string_view texto, std::span<const std::string_view> fragmentos) {
  return std::any_of(fragmentos.begin(), fragmentos.end(),
                     [&](std::string_view f) { return texto.find(f) != std::string_view::npos; });
}

void dos_programas_instalados(JogosEncontrados& r) {
  for (const auto& chave : CHAVES_DE_DESINSTALACAO) {
    auto subchaves = listar_subchaves_do_registro(chave.hive, chave.caminho);
    if (!subchaves) {
      // An uninstall key that does not exist gives an empty list and no warning; only another
      // failure comes here, and the remaining keys are still read.
      r.avisos.push_back("Programas instalados: " + subchaves.error());
      continue;
    }
    for (const auto& sub : *subchaves) {
      const std::string caminho = std::string(chave.caminho) + "\\" + sub;
      const auto nome = texto_do_registro(chave.raiz, caminho, "DisplayName");
      if (!nome || nome->empty()) continue;
      const std::string editora = texto_do_registro(chave.raiz, caminho, "Publisher").value_or("");
      // The publisher must be known and the name must not be a tool's: publisher "Valve" passes,
      // yet its entry named "Steam" is dropped by the second table.
      if (!contem_alguma(base::minusculas(editora), EDITORAS_DE_JOGOS) ||
          contem_alguma(base::minusculas(*nome), PALAVRAS_QUE_NAO_SAO_JOGO))
        continue;
      const auto executavel = executavel_do_icone(texto_do_registro(chave.raiz, caminho, "DisplayIcon").value_or(""));
      std::string pasta(aparar(texto_do_registro(chave.raiz, caminho, "InstallLocation").value_or("")));
      if (!pasta.empty()) {
        // The view points into `pasta` itself, so a new string is built before the old text is
        // replaced.
        pasta = std::string(sem_aspas_nas_pontas(pasta));
      } else {
        // Without an install location the folder comes from the icon's executable; with neither,
        // there is nothing to place the entry by.
        const auto pai = executavel ? base::pasta_de(*executavel) : std::nullopt;
        if (!pai) continue;
        pasta = *pai;
      }
      if (!existe_pasta(pasta)) continue;
      // Skips what Steam or Epic already listed, and a second uninstall entry inside the same
      // folder.
      if (jogo_que_contem(r.jogos, pasta)) continue;
      JogoInstalado j;
      j.nome = *nome;
      j.pasta = std::move(pasta);
      j.executavel = executavel;
      j.loja = Loja::ProgramaInstalado;
      r.jogos.push_back(std::move(j));
    }
  }
}

void dos_vistos_rodando(JogosEncontrados& r) {
  const auto caminho = caminho_de_jogos_vistos();
  if (!caminho) return;
  auto lidos = ler_jogos_vistos(*caminho);
  if (!lidos) {
    r.avisos.push_back("Jogos vistos rodando: " + lidos.error());
    return;
  }
  for (const auto& visto : *lidos) {
    if (!existe_arquivo(visto.executavel)) continue;
    if (const JogoInstalado* dono = jogo_que_contem(r.jogos, visto.executavel)) {
      // The lookup returns a const pointer; its offset from the start of the vector gives the
      // index of the same element for writing.
      auto& j = r.jogos[static_cast<std::size_t>(dono - r.jogos.data())];
      // An executable named by the game's own source is kept; the one seen running only fills a
      // gap.
      if (!j.executavel) j.executavel = visto.executavel;
      // Uninstall entries carry no play time, so they get theirs here; where a source has one, the
      // later instant wins.
      j.ultima_vez = std::max(j.ultima_vez, visto.ultima_vez);
      continue;
    }
    const auto pai = base::pasta_de(visto.executavel);
    if (!pai) continue;
    JogoInstalado j;
    j.nome = visto.nome;
    j.pasta = *pai;
    j.executavel = visto.executavel;
    j.ultima_vez = visto.ultima_vez;
    j.loja = Loja::VistoRodando;
    // From now on this folder is in the list, so a second executable seen inside it completes this
    // entry instead of adding another.
    r.jogos.push_back(std::move(j));
  }
}

void das_preferencias_de_placa(JogosEncontrados& r) {
  auto valores = listar_valores_do_registro("HKCU", CHAVE_DAS_PREFERENCIAS_DE_PLACA);
  if (!valores) {
    r.avisos.push_back("Preferências de placa de vídeo do Windows: " + valores.error());
    return;
  }
  for (const auto& exe : *valores) {
    // The value names are taken as executable paths; any name that is not an existing file is
    // dropped here.
    if (!existe_arquivo(exe)) continue;
    const auto pai = base::pasta_de(exe);
    if (!pai) continue;
    // The last source adds only what no other one found. Its entries have no play time and sort
    // after those that do.
    if (jogo_que_contem(r.jogos, exe)) continue;
    JogoInstalado j;
    const std::string radical = base::radical_de(exe);
    j.nome = radical.empty() ? "programa desconhecido" : radical;
    j.pasta = *pai;
    j.executavel = exe;
    j.loja = Loja::PreferenciaDePlacaDeVideo;
    r.jogos.push_back(std::move(j));
  }
}

Resultado<std::vector<std::string>> lista_do_registro(std::string_view hive, std::string_view caminho, bool subchaves) {
  auto raiz = acesso::separar_hive(hive);
  if (!raiz) return falha(std::move(raiz.error()));
  auto r = subchaves ? so::registro().subchaves(*raiz, caminho) : so::registro().valores(*raiz, caminho);
  if (r) return std::move(*r);
  // A missing key is an ordinary state of the machine, not an error, so it becomes an empty list.
  if (r.error() == so::ERRO_ARQUIVO_NAO_ENCONTRADO || r.error() == so::ERRO_CAMINHO_NAO_ENCONTRADO)
    return std::vector<std::string>{};
  return falha(fmt::format("Não consegui ler {}\\{}: {}", hive, caminho, acesso::texto_do_erro_do_so(r.error())));
}

}  // namespace

std::optional<std::string> caminho_da_steam() {
  auto v = acesso::ler_valor_do_registro("HKCU", R"(SOFTWARE\Valve\Steam)", "SteamPath");
  // A failed read and a value that is not text both mean "no Steam" to `da_steam`.
  if (!v || v->kind != mudancas::TipoDeValorAnterior::Text) return std::nullopt;
  return trocar_barras(v->texto);
}

std::vector<std::pair<std::string, std::string>> pares_do_vdf(std::string_view texto) {
  std::vector<std::pair<std::string, std::string>> pares;
  cada_par_do_vdf(texto, [&](int, std::string_view chave, std::string_view valor) { pares.emplace_back(chave, valor); });
  return pares;
}

std::vector<std::string> bibliotecas_do_vdf(std::string_view texto) {
  std::vector<std::string> bibliotecas;
  cada_par_do_vdf(texto, [&](int profundidade, std::string_view chave, std::string_view valor) {
    // The depth tells the two number uses apart. In the older form `"1" "D:\\Jogos"` sits right
    // under the top key, at depth 1; numeric pairs nested deeper, such as app ids with their
    // sizes, are not folders.
    const bool numerada = profundidade == 1 && !chave.empty() &&
                          std::all_of(chave.begin(), chave.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!numerada && !base::iguais_sem_caixa_ascii(chave, "path")) return;
    std::string b;
    for (std::size_t i = 0; i < valor.size(); ++i) {
      b.push_back(valor[i]);
      // One backslash is copied and its twin skipped: `D:\\Jogos` becomes `D:\Jogos`, while a
      // single backslash stays as it is.
      if (valor[i] == '\\' && i + 1 < valor.size() && valor[i + 1] == '\\') ++i;
    }
    bibliotecas.push_back(std::move(b));
  });
  return bibliotecas;
}

std::optional<std::string> valor_no_texto_vdf(std::string_view texto, std::string_view chave) {
  // The loop keeps the temporary vector alive and nobody else uses it, so the value can be moved
  // out. Pairs at any depth count, and the first one wins.
  for (auto& [k, v] : pares_do_vdf(texto))
    if (base::iguais_sem_caixa_ascii(k, chave)) return std::move(v);
  return std::nullopt;
}

Resultado<std::vector<std::string>> listar_subchaves_do_registro(std::string_view hive, std::string_view caminho) {
  return lista_do_registro(hive, caminho, true);
}

Resultado<std::vector<std::string>> listar_valores_do_registro(std::string_view hive, std::string_view caminho) {
  return lista_do_registro(hive, caminho, false);
}

bool esta_dentro_de(std::string_view pasta, std::string_view outra) {
  const auto a = componentes(pasta);
  const auto b = componentes(outra);
  if (a.empty() || b.empty() || b.size() > a.size()) return false;
  // Whole components are compared, so `C:\Jogos\AB` is not inside `C:\Jogos\A` although the text
  // begins alike.
  return std::equal(b.begin(), b.end(), a.begin());
}

JogosEncontrados listar_jogos_instalados() {
  JogosEncontrados r;
  da_steam(r);
  da_epic(r);
  dos_programas_instalados(r);
  dos_vistos_rodando(r);
  das_preferencias_de_placa(r);
  std::stable_sort(r.jogos.begin(), r.jogos.end(),
                   [](const JogoInstalado& a, const JogoInstalado& b) { return a.ultima_vez > b.ultima_vez; });
  // `unique` below drops only neighbours, so equal folders must first be brought together. Its
  // equality covers both the path text and `da_steam`.
  std::stable_sort(r.bibliotecas.begin(), r.bibliotecas.end(), [](const PastaDeJogos& a, const PastaDeJogos& b) {
    return componentes(a.pasta) < componentes(b.pasta);
  });
  r.bibliotecas.erase(std::unique(r.bibliotecas.begin(), r.bibliotecas.end()), r.bibliotecas.end());
  return r;
}

nlohmann::ordered_json lista_de_jogos_instalados(const JogosEncontrados& encontrados) {
  std::vector<const JogoInstalado*> mostrados;
  for (const auto& j : encontrados.jogos) {
    if (j.loja != Loja::Steam && j.loja != Loja::Epic && j.loja != Loja::ProgramaInstalado) continue;
    if (contem_alguma(base::minusculas(j.nome), NAO_JOGOS_INSTALADOS)) continue;
    // The first of each name stays; in a list from `listar_jogos_instalados` that is the most
    // recently played.
    const bool repetido = std::any_of(mostrados.begin(), mostrados.end(), [&](const JogoInstalado* m) {
      return base::iguais_sem_caixa_ascii(m->nome, j.nome);
    });
    // Pointers into `encontrados`, which must stay unchanged until the JSON is built.
    if (!repetido) mostrados.push_back(&j);
  }
  std::stable_sort(mostrados.begin(), mostrados.end(), [](const JogoInstalado* a, const JogoInstalado* b) {
    if (a->ultima_vez != b->ultima_vez) return a->ultima_vez > b->ultima_vez;
    return a->nome < b->nome;
  });
  nlohmann::ordered_json lista = nlohmann::ordered_json::array();
  for (const JogoInstalado* j : mostrados) {
    nlohmann::ordered_json item;
    item["nome"] = j->nome;
    item["loja"] = j->loja == Loja::Steam ? "Steam" : j->loja == Loja::Epic ? "Epic Games" : "Instalado";
    // Games without an appid get an explicit null, so the field is present in every item.
    item["appid"] = j->appid ? nlohmann::ordered_json(*j->appid) : nlohmann::ordered_json(nullptr);
    item["ultima_vez"] = j->ultima_vez;
    // Bytes to units of 2^30 with one decimal: 5000000000 gives 4.657, times ten rounds to 47, so
    // 4.7. An unknown size shows as 0.
    item["gb"] = std::round(static_cast<double>(j->tamanho) / 1073741824.0 * 10.0) / 10.0;
    lista.push_back(std::move(item));
  }
  return lista;
}

}  // namespace quelmo::jogos
