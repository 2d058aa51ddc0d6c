/*
 * Gathers the frame caps and forced vsync settings that can hold a game below the monitor's
 * refresh rate, and turns the result into JSON. The search first finds the highest refresh rate,
 * because the numeric caps are compared with it. It then takes the Nvidia reading from a callback,
 * looks for an RTSS process, and reads the Unreal and Roblox settings under LOCALAPPDATA. A
 * settings file that cannot be read or parsed adds no entry, while a gap in the Nvidia reading is
 * passed on in the result.
 */
#include "jogos/tetos_escondidos.hpp"

#include <charconv>
#include <cmath>
#include <limits>

#include "acesso/sondas.hpp"
#include "base/textos.hpp"
#include "jogos/aparar.hpp"
#include "jogos/instalados.hpp"
#include "so/plataforma.hpp"

namespace quelmo::jogos {

namespace {

using Json = nlohmann::ordered_json;

// Visitor for the cap variant. std::visit needs an overload for each alternative, so a new kind of
// cap must get its own "tipo" here.
struct JsonDoTeto {
  Json operator()(const LimiteGlobalNvidia& t) const { return Json{{"tipo", "LimiteGlobalNvidia"}, {"fps", t.fps}}; }
  Json operator()(const VsyncForcadoNvidia&) const { return Json{{"tipo", "VsyncForcadoNvidia"}}; }
  Json operator()(const Rtss&) const { return Json{{"tipo", "Rtss"}}; }
  Json operator()(const LimiteNoJogo& t) const {
    return Json{{"tipo", "LimiteNoJogo"}, {"jogo", t.jogo}, {"fps", t.fps}, {"arquivo", t.arquivo}};
  }
  Json operator()(const VsyncNoJogo& t) const {
    return Json{{"tipo", "VsyncNoJogo"}, {"jogo", t.jogo}, {"arquivo", t.arquivo}};
  }
  Json operator()(const RobloxLimitado& t) const {
    return Json{{"tipo", "RobloxLimitado"}, {"fps", t.fps ? Json(*t.fps) : Json(nullptr)}, {"arquivo", t.arquivo}};
  }
};

// Gives nothing both for a failed read and for invalid UTF-8, so callers skip the file in either
// case.
std::optional<std::string> ler_texto_utf8(const std::string& caminho) {
  auto t = so::arquivos().ler(caminho);
  if (!t || !base::utf8_valido(*t)) return std::nullopt;
  return std::move(*t);
}

bool termina_com(std::string_view t, std::string_view fim) {
  // The size test must come first: without it the unsigned subtraction would wrap for a text
  // shorter than the ending.
  return t.size() >= fim.size() && t.substr(t.size() - fim.size()) == fim;
}

// Drive, root and every name of a Windows path, as the path's own components.
std::vector<std::string> componentes_do_caminho(std::string_view caminho) {
  // "C:\Jogos\\X\" becomes "C:", "\", "Jogos", "X": doubled and trailing separators yield no empty
  // names.
  std::vector<std::string> c;
  std::size_t i = 0;
  if (caminho.size() >= 2 && caminho[1] == ':') {
    c.emplace_back(caminho.substr(0, 2));
    i = 2;
  }
  if (i < caminho.size() && (caminho[i] == '\\' || caminho[i] == '/')) {
    c.emplace_back("\\");
    ++i;
  }
  std::string atual;
  for (; i < caminho.size(); ++i) {
    if (caminho[i] == '\\' || caminho[i] == '/') {
      if (!atual.empty()) c.push_back(std::move(atual));
      // A moved-from string has an unspecified value, so it is cleared before the next name is
      // built.
      atual.clear();
    } else {
      atual += caminho[i];
    }
  }
  if (!atual.empty()) c.push_back(std::move(atual));
  return c;
}

// Takes the fastest monitor, whichever one the game is shown on. Nothing means that no monitor was
// listed, and later comparisons then let caps through.
std::optional<std::uint32_t> maior_hz_dos_monitores() {
  const auto monitores = acesso::listar_monitores(false);
  if (monitores.empty()) return std::nullopt;
  std::uint32_t h = 0;
  for (const auto& m : monitores) h = std::max(h, m.hz_atual);
  return h;
}

// Matches "rtss" anywhere in the lower-cased process name. A process list that cannot be read
// counts as not running.
bool rtss_rodando() {
  auto lista = so::informacao().processos();
  if (!lista) return false;
  for (const auto& p : *lista)
    if (base::minusculas(p.nome).find("rtss") != std::string::npos) return true;
  return false;
}

bool e_pasta_ou_link(const std::string& caminho) {
  auto m = so::arquivos().metadados(caminho);
  if (!m) return false;
  if (m->pasta) return true;
  // A link not marked as a folder is accepted only if its contents can be listed, which rules out
  // links to plain files.
  return m->link && so::arquivos().listar(caminho).has_value();
}

// For each game with a known executable, gathers the configs from all its candidate folders but
// reads settings from the most recently modified one alone. A game therefore adds at most one cap
// and one vsync entry per listing.
void tetos_da_unreal(const std::string& local, std::optional<std::uint32_t> hz, std::vector<TetoEscondido>& tetos) {
  const auto jogos = listar_jogos_instalados().jogos;
  for (const auto& jogo : jogos) {
    if (!jogo.executavel) continue;
    std::vector<std::string> arquivos;
    for (const auto& candidata : pastas_candidatas_da_unreal(*jogo.executavel)) {
      const std::string pasta = base::juntar_caminho(local, candidata);
      if (!e_pasta_ou_link(pasta)) continue;
      procurar_configs_da_unreal(base::juntar_caminho(pasta, "Saved\\Config"), 0, arquivos);
    }
    std::optional<std::string> escolhido;
    std::optional<std::int64_t> hora_escolhida;
    for (const auto& a : arquivos) {
      if (!e_config_da_unreal(a)) continue;
      auto m = so::arquivos().metadados(a);
      std::optional<std::int64_t> hora;
      if (m) hora = m->modificado_utc_ns;
      // An unknown time is older than any known one; on a tie the later file wins.
      if (!escolhido || (hora && (!hora_escolhida || *hora >= *hora_escolhida)) || (!hora && !hora_escolhida)) {
        escolhido = a;
        hora_escolhida = hora;
      }
    }
    if (!escolhido) continue;
    auto texto = ler_texto_utf8(*escolhido);
    if (!texto) continue;
    const IniDaUnreal ini = ler_ini_da_unreal(*texto);
    const std::string arquivo = base::utf8_com_substituicao(*escolhido);
    // Zero means no limit. Without that test, 0 would pass as a cap below a 60 Hz monitor, since 0
    // + 1 < 60.
    if (ini.limite && *ini.limite != 0 && teto_abaixo_do_monitor(*ini.limite, hz))
      tetos.push_back(LimiteNoJogo{jogo.nome, *ini.limite, arquivo});
    if (ini.vsync) tetos.push_back(VsyncNoJogo{jogo.nome, arquivo});
  }
}

void tetos_do_roblox(const std::string& local, std::optional<std::uint32_t> hz, std::vector<TetoEscondido>& tetos) {
  const std::string pasta = base::juntar_caminho(local, "Roblox");
  auto lista = so::arquivos().listar(pasta);
  if (!lista) return;
  for (const auto& e : *lista) {
    // The lower-cased name serves for matching only; the path is built from the name as listed.
    const std::string nome = base::minusculas(e.nome);
    if (!nome.starts_with("globalbasicsettings_") || nome.find("studio") != std::string::npos ||
        !termina_com(nome, ".xml"))
      continue;
    const std::string caminho = base::juntar_caminho(pasta, e.nome);
    auto texto = ler_texto_utf8(caminho);
    if (!texto) continue;
    auto valor = ler_teto_do_roblox(*texto);
    if (!valor) continue;
    if (auto t = teto_do_roblox(*valor, hz, base::utf8_com_substituicao(caminho))) tetos.push_back(std::move(*t));
  }
}

}  // namespace

Json tetos_para_json(const TetosEscondidos& t) {
  // Starts as an explicit array so that an empty result is written as [] and not as null.
  Json tetos = Json::array();
  for (const auto& teto : t.tetos) tetos.push_back(std::visit(JsonDoTeto{}, teto));
  return Json{{"monitor_hz", t.monitor_hz ? Json(*t.monitor_hz) : Json(nullptr)},
              {"tetos", std::move(tetos)},
              {"lacunas", t.lacunas}};
}

bool vsync_nvidia_forcado(std::uint32_t valor) {
  // Only these four exact values count as forced; any other, zero included, does not.
  return valor == 0x47814940 || valor == 0x32610244 || valor == 0x71271021 || valor == 0x13245256;
}

bool teto_abaixo_do_monitor(std::uint64_t fps, std::optional<std::uint32_t> monitor_hz) {
  // One frame of slack: at 144 Hz a cap of 142 counts (143 < 144) but 143 does not. An unknown
  // refresh rate lets any cap count. The 64-bit parameter keeps the + 1 from wrapping for the
  // largest 32-bit cap.
  return !monitor_hz || fps + 1 < *monitor_hz;
}

// Ignores section headers, so a key counts wherever it stands and a later line replaces an earlier
// one.
IniDaUnreal ler_ini_da_unreal(std::string_view texto) {
  IniDaUnreal r;
  base::cada_linha(texto, [&](std::string_view bruta) {
    const std::string_view linha = aparar(bruta);
    const auto igual = linha.find('=');
    if (igual == std::string_view::npos) return true;
    const std::string_view chave = aparar(linha.substr(0, igual));
    const std::string valor(aparar(linha.substr(igual + 1)));
    if (base::iguais_sem_caixa_ascii(chave, "bUseVSync")) {
      r.vsync = base::iguais_sem_caixa_ascii(valor, "true");
    } else if (base::iguais_sem_caixa_ascii(chave, "FrameRateLimit")) {
      double v = 0;
      const auto [p, ec] = std::from_chars(valor.data(), valor.data() + valor.size(), v);
      // The whole value must be a number: "60.000000" is taken, "60fps" is not. from_chars also
      // accepts "inf" and "nan", hence the finite test. A bad value clears a limit read from an
      // earlier line.
      if (valor.empty() || ec != std::errc() || p != valor.data() + valor.size() || !std::isfinite(v) || v < 0) {
        r.limite.reset();
      } else {
        const double arredondado = std::round(v);
        // Converting a double outside the 32-bit range is undefined, so large values are clamped
        // before the cast. 59.94 becomes 60.
        r.limite = arredondado >= 4294967295.0 ? std::numeric_limits<std::uint32_t>::max()
                                               : static_cast<std::uint32_t>(arredondado);
      }
    }
    return true;
  });
  return r;
}

// Scans the text without parsing XML: after the first name="FramerateCap" it takes what lies
// between the next ">" and "<", so an element holding 120 gives 120.
std::optional<std::int64_t> ler_teto_do_roblox(std::string_view texto) {
  const auto nome = texto.find("name=\"FramerateCap\"");
  if (nome == std::string_view::npos) return std::nullopt;
  const auto abre = texto.find('>', nome);
  if (abre == std::string_view::npos) return std::nullopt;
  const auto fecha = texto.find('<', abre + 1);
  if (fecha == std::string_view::npos) return std::nullopt;
  std::string_view v = aparar(texto.substr(abre + 1, fecha - abre - 1));
  // from_chars takes a "-" but not a "+".
  if (!v.empty() && v.front() == '+') {
    v.remove_prefix(1);
    // Without this, "+-5" would be read as -5 once the plus is gone.
    if (!v.empty() && (v.front() == '-' || v.front() == '+')) return std::nullopt;
  }
  std::int64_t n = 0;
  const auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
  if (v.empty() || ec != std::errc() || p != v.data() + v.size()) return std::nullopt;
  return n;
}

std::optional<RobloxLimitado> teto_do_roblox(std::int64_t valor, std::optional<std::uint32_t> monitor_hz,
                                             std::string arquivo) {
  // -1 carries no number, so the entry is made without fps. The bound of 62 is where a cap of 60
  // would start to count in teto_abaixo_do_monitor (61 < 62). A 60 Hz monitor gives no entry; an
  // unknown one does.
  if (valor == -1) {
    if (monitor_hz && *monitor_hz < 62) return std::nullopt;
    return RobloxLimitado{std::nullopt, std::move(arquivo)};
  }
  // A value past 32 bits is no cap Roblox would keep; its low bits mean nothing.
  if (valor < 1 || valor > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  const auto f = static_cast<std::uint32_t>(valor);
  if (!teto_abaixo_do_monitor(f, monitor_hz)) return std::nullopt;
  return RobloxLimitado{f, std::move(arquivo)};
}

// C:\Jogos\Foo\Binaries\Win64\FooClient-Win64-Shipping.exe gives, in order, FooClient, FooGame,
// Foo and Jogos: first the names from the executable, then the two folders above Binaries.
std::vector<std::string> pastas_candidatas_da_unreal(std::string_view executavel) {
  std::vector<std::string> nomes;
  std::string radical = base::nome_de(executavel);
  // A dot in first place is kept, so a name such as ".exe" does not become empty.
  if (const auto ponto = radical.rfind('.'); ponto != std::string::npos && ponto > 0) radical.resize(ponto);
  if (base::utf8_valido(radical)) {
    if (const auto win64 = radical.find("-Win64"); win64 != std::string::npos) radical.resize(win64);
    nomes.push_back(radical);
    if (termina_com(radical, "Client")) {
      const std::string sem = radical.substr(0, radical.size() - 6);
      nomes.push_back(sem + "Game");
      nomes.push_back(sem);
    }
  }
  std::vector<std::string> comps;
  for (auto& c : componentes_do_caminho(executavel))
    if (base::utf8_valido(c)) comps.push_back(std::move(c));
  for (std::size_t i = 0; i < comps.size(); ++i) {
    if (!base::iguais_sem_caixa_ascii(comps[i], "binaries")) continue;
    // The drive and the root are no folder names under %LOCALAPPDATA%.
    auto pasta = [](const std::string& c) { return c != "\\" && !(c.size() == 2 && c[1] == ':'); };
    if (i >= 1 && pasta(comps[i - 1])) nomes.push_back(comps[i - 1]);
    if (i >= 2 && pasta(comps[i - 2])) nomes.push_back(comps[i - 2]);
    // Only the first "binaries" component from the drive down is used.
    break;
  }
  std::vector<std::string> unicos;
  for (auto& n : nomes) {
    // An executable named Client.exe leaves an empty name once the ending is cut, and that names
    // no folder.
    if (n.empty()) continue;
    bool repetido = false;
    // Windows folder names normally ignore case, so variants would lead to the same folder being
    // searched twice.
    for (const auto& u : unicos) repetido = repetido || base::iguais_sem_caixa_ascii(u, n);
    if (!repetido) unicos.push_back(std::move(n));
  }
  return unicos;
}

// Called with depth 0 and descends to depth 3, so files up to three folders below the start are
// found. The limit also ends the descent when links form a loop. Results are appended, and a
// folder that cannot be listed is passed over.
void procurar_configs_da_unreal(const std::string& pasta, unsigned profundidade, std::vector<std::string>& achados) {
  auto lista = so::arquivos().listar(pasta);
  if (!lista) return;
  for (const auto& e : *lista) {
    const std::string caminho = base::juntar_caminho(pasta, e.nome);
    if (e.metadados.pasta || e.metadados.link) {
      if (profundidade != 3) procurar_configs_da_unreal(caminho, profundidade + 1, achados);
      // A link goes on to the name test, since it may point to a file; a real folder never counts
      // as a config.
      if (e.metadados.pasta) continue;
    }
    if (base::iguais_sem_caixa_ascii(e.nome, "GameUserSettings.ini")) achados.push_back(caminho);
  }
}

bool e_config_da_unreal(const std::string& caminho) {
  auto texto = ler_texto_utf8(caminho);
  // The file name alone is not enough: a GameUserSettings.ini without this section is left out
  // before the newest is chosen.
  return texto && base::minusculas_ascii(*texto).find("[scalabilitygroups]") != std::string::npos;
}

TetosEscondidos procurar_tetos_escondidos(const std::function<LeituraDaNvidia()>& ler_nvidia) {
  TetosEscondidos r;
  r.monitor_hz = maior_hz_dos_monitores();
  // An empty callback gives a default reading, so the search can run without an Nvidia source.
  const LeituraDaNvidia nv = ler_nvidia ? ler_nvidia() : LeituraDaNvidia{};
  // When a gap is reported, the other fields of the reading are not used.
  if (nv.lacuna) {
    r.lacunas.push_back(*nv.lacuna);
  } else if (!nv.sem_placa) {
    if (nv.limite != 0 && teto_abaixo_do_monitor(nv.limite, r.monitor_hz))
      r.tetos.push_back(LimiteGlobalNvidia{nv.limite});
    if (nv.vsync_forcado) r.tetos.push_back(VsyncForcadoNvidia{});
  }
  if (rtss_rodando()) r.tetos.push_back(Rtss{});
  const auto local = so::sistema().ambiente("LOCALAPPDATA");
  // Both file searches build their paths from this folder, so they are skipped when the variable
  // is unset or empty.
  if (local && !local->empty()) {
    tetos_da_unreal(*local, r.monitor_hz, r.tetos);
    tetos_do_roblox(*local, r.monitor_hz, r.tetos);
  }
  return r;
}

}  // namespace quelmo::jogos
