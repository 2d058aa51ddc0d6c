#include "rede/intocaveis.hpp"

#include <string>

#include "acesso/jogos_e_anticheats.hpp"
#include "base/textos.hpp"

namespace quelmo::rede {
namespace {

constexpr std::string_view INTOCAVEIS[] = {
    "discord",   "teamspeak", "ts3client",     "mumble",      "obs64",          "obs32",
    "obs",       "streamlabs", "xsplit",       "nvidia broadcast", "voicemeeter", "spotify",
    "audiodg",   "vgc",       "vgtray",        "easyanticheat", "beservice",    "battleye",
    "faceit",    "eac_launcher", "ricochet",   "system",      "registry",       "smss",
    "csrss",     "wininit",   "winlogon",      "services",    "lsass",          "svchost",
    "dwm",       "explorer",  "fontdrvhost",   "sihost",      "ctfmon",         "searchhost",
    "startmenuexperiencehost", "textinputhost", "runtimebroker", "msmpeng",   "securityhealthservice",
    "taskmgr",   "brevane",   "quelmo"};

constexpr std::string_view PREFIXOS_DE_ANTICHEAT[] = {"sguard", "ace-",    "eaanticheat", "pnkbstr",   "gamemon",
                                                      "xhunter", "mhyprot", "equ8",        "gameguard", "npggnt"};

bool casa(std::string_view n, std::string_view e) {
  if (n == e) return true;
  if (!n.starts_with(e)) return false;
  if (e.size() >= 5) return true;
  const char depois = n[e.size()];
  return depois == '_' || depois == ' ';
}

}  // namespace

bool e_programa_intocavel(std::string_view nome) {
  std::string n = base::minusculas(nome);
  while (n.ends_with(".exe")) n.resize(n.size() - 4);
  if (n.empty()) return false;
  for (std::string_view e : INTOCAVEIS)
    if (casa(n, e)) return true;
  for (std::string_view p : PREFIXOS_DE_ANTICHEAT)
    if (n.starts_with(p)) return true;
  if (n.find("anticheat") != std::string::npos) return true;
  // The access layer knows anti-cheat processes no name rule above catches (bedaisy).
  return acesso::anticheat_do_processo(n + ".exe").has_value();
}

}  // namespace quelmo::rede
