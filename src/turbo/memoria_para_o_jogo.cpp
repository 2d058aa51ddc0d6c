/*
 * Finds the programs that hold the most memory and closes one of them when asked. Processes are
 * grouped under a key, the lower-case name without ".exe", and protected programs and the game
 * itself are left out of the list. A close request is checked against that same list, so the view
 * also sets the limits of what may be closed. Closing goes through taskkill, first as a request
 * and then by force if the program stays.
 */
#include "turbo/memoria_para_o_jogo.hpp"

#include <algorithm>
#include <map>
#include <set>

#include "acesso/jogos_e_anticheats.hpp"
#include "acesso/programas.hpp"
#include "base/textos.hpp"
#include "so/log.hpp"
#include "so/plataforma.hpp"

namespace quelmo::turbo {
namespace {

using json::JsonOrdenado;

// Entries are compared whole with a key, so a new one must be in lower case and without ".exe", or
// it will never match.
constexpr std::string_view PROTEGIDOS[] = {
    "system",        "registry",           "smss",      "csrss",        "wininit",
    "winlogon",      "services",           "lsass",     "svchost",      "dwm",
    "explorer",      "fontdrvhost",        "sihost",    "ctfmon",       "searchhost",
    "startmenuexperiencehost", "textinputhost", "runtimebroker", "msmpeng", "securityhealthservice",
    "memory compression", "secure system",  "audiodg",   "nvcontainer",  "nvdisplay.container",
    "taskmgr",       "brevane",            "quelmo",    "msedgewebview2", "claude",
    "vgc",           "vgtray",             "easyanticheat", "beservice", "battleye",
    "faceit"};

// Keeps the letter case, because the result is also the name shown to the player. The loops strip
// repeated endings: "app.exe.exe" becomes "app".
std::string sem_exe(std::string_view nome) {
  std::string n(nome);
  while (n.ends_with(".exe")) n.resize(n.size() - 4);
  while (n.ends_with(".EXE")) n.resize(n.size() - 4);
  return n;
}

// The target of a close request: lower-cased first, then every ".exe" removed.
std::string alvo_de(std::string_view nome) {
  std::string k = base::minusculas(nome);
  while (k.ends_with(".exe")) k.resize(k.size() - 4);
  return k;
}

bool tem_controle(std::string_view t) {
  // The unsigned type matters: where char is signed, the bytes of an accented UTF-8 letter would
  // be negative and pass for control characters.
  for (unsigned char c : t)
    if (c < 0x20 || c == 0x7f) return true;
  return false;
}

// The processes whose tree `/T` would end, from the image name's own processes down.
bool arvore_tem_o_jogo(const std::vector<so::InformacaoDeProcesso>& ps, std::string_view chave, std::uint32_t pid_do_jogo) {
  // Climbs from the game through its parents, looking for a process of the named program. If
  // launcher 100 started game 200, closing the launcher with its tree would end the game too: 200
  // is not a target, its parent 100 is, so the answer is true.
  std::map<std::uint32_t, std::uint32_t> pai;
  std::set<std::uint32_t> alvo;
  for (const auto& p : ps) {
    pai[p.pid] = p.pai;
    if (alvo_de(p.nome) == chave) alvo.insert(p.pid);
  }
  std::uint32_t atual = pid_do_jogo;
  // Windows reuses pids, so recorded parents can form a loop; the cap of 64 steps guarantees an
  // end.
  for (int passos = 0; passos < 64 && atual != 0; ++passos) {
    if (alvo.contains(atual)) return true;
    const auto i = pai.find(atual);
    if (i == pai.end() || i->second == atual) break;
    atual = i->second;
  }
  return false;
}

void rodar_taskkill(const std::string& imagem, bool forcar) {
  // /T also ends the child processes, which is why the game's ancestry is checked first. /F ends
  // them without letting them save, so it is kept for the second attempt.
  std::vector<std::string> args{"/IM", imagem, "/T"};
  if (forcar) args.push_back("/F");
  (void)acesso::rodar_programa("taskkill", args, 10);
}

}  // namespace

std::string chave_do_programa(std::string_view nome) { return base::minusculas(sem_exe(nome)); }

// Expects a key from chave_do_programa or alvo_de. The prefixes cover names with a changing tail:
// "fivem_x" is protected as well as "fivem". The last test puts ".exe" back, since the access
// layer is asked by image name.
bool programa_protegido(std::string_view k) {
  for (auto p : PROTEGIDOS)
    if (k == p) return true;
  if (k.size() >= 5 && k.starts_with("fivem")) return true;
  if (k.size() >= 4 && (k.starts_with("gta5") || k.starts_with("gta_"))) return true;
  if (k.size() >= 3 && k.starts_with("cfx")) return true;
  if ((k.size() >= 11 && k.starts_with("eaanticheat")) || (k.size() >= 9 && k.starts_with("anticheat"))) return true;
  // Whatever the access layer knows as an anti-cheat is never closed by any feature.
  return acesso::anticheat_do_processo(std::string(k) + ".exe").has_value();
}

std::optional<std::string> aviso_do_programa(std::string_view k) {
  if ((k.size() > 6 && k.starts_with("discord")) || k.find("teamspeak") != std::string_view::npos || k == "ts3client")
    return "Se você usa a voz por ele no jogo, deixe aberto.";
  if (k.find("spotify") != std::string_view::npos) return "A música para.";
  for (auto p : {"brave", "chrome", "msedge", "firefox", "opera"})
    if (k.starts_with(p)) return "As abas voltam quando você abrir de novo.";
  return std::nullopt;
}

JsonOrdenado vista_da_memoria_para_json(const VistaDaMemoria& v) { return json::escrever(v); }

VistaDaMemoria montar_vista_da_memoria(const std::optional<std::string>& jogo) {
  VistaDaMemoria v;
  const so::Memoria m = so::sistema().memoria();
  // Divides by 1024³, so 17179869184 bytes show as 16.0.
  v.total_gb = static_cast<double>(m.total_bytes) / 1073741824.0;
  v.livre_gb = static_cast<double>(m.disponivel_bytes) / 1073741824.0;
  const std::string do_jogo = jogo ? chave_do_programa(*jogo) : std::string();
  struct Soma {
    std::string nome;
    std::uint64_t bytes = 0;
    std::uint32_t n = 0;
  };
  std::vector<std::pair<std::string, Soma>> programas;
  if (auto ps = so::informacao().processos()) {
    for (const auto& p : *ps) {
      const std::string k = chave_do_programa(p.nome);
      if (programa_protegido(k) || (jogo && k == do_jogo)) continue;
      // A linear search over a vector keeps the programs in the order first seen, which the stable
      // sort then preserves for equal sizes.
      auto it = std::find_if(programas.begin(), programas.end(), [&](const auto& x) { return x.first == k; });
      if (it == programas.end()) {
        programas.push_back({k, Soma{sem_exe(p.nome), 0, 0}});
        it = std::prev(programas.end());
      }
      it->second.bytes += p.memoria_bytes;
      ++it->second.n;
    }
  }
  // The threshold applies to the program's sum, not to one process, so a browser split into many
  // small ones still counts. The shift by 20 rounds down to whole MiB: 1610612735 bytes give 1535.
  for (auto& [k, s] : programas)
    if (s.bytes >= LIMIAR_DE_PESADO) v.pesados.push_back({s.nome, s.bytes >> 20, s.n, aviso_do_programa(k)});
  std::stable_sort(v.pesados.begin(), v.pesados.end(), [](const auto& a, const auto& b) { return a.mb > b.mb; });
  // The cut comes after the sort, so the largest six stay. It also narrows memoria_fechar, which
  // refuses a program that fell off the list.
  if (v.pesados.size() > 6) v.pesados.resize(6);
  return v;
}

Resultado<VistaDaMemoria> memoria_fechar(std::string_view nome, const std::optional<std::uint32_t>& pid_do_jogo,
                                         const std::optional<std::string>& jogo,
                                         const std::function<void(so::Duracao)>& esperar) {
  const std::string citado = base::escapar_controles(base::citavel(nome));
  const std::string recusa = "O QUELMO não fecha \"" + citado + "\".";
  const std::string chave = alvo_de(nome);
  // Quotes, path separators and wildcards are refused because the name becomes an argument of
  // taskkill, where "*" could match other programs. A name such as ".exe" leaves an empty key and
  // is refused too.
  if (chave.empty() || chave.find_first_of("\"*/?\\") != std::string::npos || tem_controle(nome) ||
      programa_protegido(chave))
    return falha(recusa);
  auto ps = so::informacao().processos();
  if (pid_do_jogo && ps && arvore_tem_o_jogo(*ps, chave, *pid_do_jogo)) return falha(recusa);
  // Only what the view offers is closed: any other name is a mistake to tell, not a success.
  const auto oferecidos = montar_vista_da_memoria(jogo).pesados;
  if (std::none_of(oferecidos.begin(), oferecidos.end(), [&](const ProgramaPesado& p) { return alvo_de(p.nome) == chave; }))
    return falha("\"" + citado + "\" não está na lista de programas pesados abertos: nada foi fechado.");
  // Strips the ending before adding it once, so "app" and "app.exe" both ask for "app.exe".
  std::string imagem(nome);
  while (imagem.ends_with(".exe")) imagem.resize(imagem.size() - 4);
  imagem += ".exe";
  rodar_taskkill(imagem, false);
  if (esperar) esperar(std::chrono::seconds(4));
  // Looks at the full process list as well as the view, because a program that shrank below the
  // threshold leaves the view while still running.
  auto ainda_ai = [&] {
    for (const auto& p : montar_vista_da_memoria(std::nullopt).pesados)
      if (base::iguais_sem_caixa_ascii(p.nome, nome)) return true;
    if (auto agora = so::informacao().processos())
      for (const auto& p : *agora)
        if (alvo_de(p.nome) == chave) return true;
    return false;
  };
  if (ainda_ai()) rodar_taskkill(imagem, true);
  // Checked again after the forced attempt. A program that survives is logged as a warning, and
  // the caller still gets a fresh view that shows the current state.
  if (ainda_ai())
    base::anotar_no_log(base::NivelDoLog::Warn, "memória para o jogo: " + base::escapar_controles(imagem) + " não fechou");
  else
    base::anotar_no_log(base::NivelDoLog::Info,
                        "memória para o jogo: fechado " + base::escapar_controles(imagem) + " a pedido");
  return montar_vista_da_memoria(jogo);
}

}  // namespace quelmo::turbo
