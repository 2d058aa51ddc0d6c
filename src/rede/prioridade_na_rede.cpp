/*
 * Marks a running game's packets through a PowerShell policy script and removes such marks again.
 * Marking and both removals need an elevated process and take the same lock, which stays held
 * while PowerShell runs. The flag under that lock tells the start-up clean-up whether a game was
 * already marked in this run; if so, the clean-up leaves the policies alone.
 */
#include "comandos/execucao.hpp"
#include "rede/prioridade_na_rede.hpp"

#include <mutex>
#include <string>

#include "acesso/powershell.hpp"
#include "base/textos.hpp"
#include "rede/banda_de_fundo.hpp"
#include "scripts/banda_ps.hpp"
#include "so/log.hpp"
#include "so/plataforma.hpp"
#include "scripts/trechos.hpp"

namespace quelmo::rede {
namespace {

// The run's. `marcou`, under `trava`: whether this run has tried a mark. A failed try may have met
// the killed run's mark of the same game, which must stay as well.
struct PrioridadeDaExecucao {
  std::mutex trava;
  bool marcou = false;
};
PrioridadeDaExecucao& prioridade_da_execucao() {
  return so::plataforma().pertences.obter<PrioridadeDaExecucao>([] { return std::make_shared<PrioridadeDaExecucao>(); });
}
std::mutex& trava_da_prioridade() { return prioridade_da_execucao().trava; }

// A failed query counts as not elevated.
bool processo_elevado_na_rede() {
  auto r = so::sistema().elevado();
  return r && *r;
}

// The caller must hold the lock, since this writes `marcou`. The prefix plus "*" matches the
// policies of all games at once, so no list of marked names is needed.
void remover_marcas_sob_a_trava() {
  auto padrao = acesso::aspas_powershell(std::string(PREFIXO_DO_JOGO) + "*");
  if (!padrao) return;
  (void)acesso::rodar_powershell(trechos::preencher(scripts::REMOVER_MARCAS, {{"padrao", *padrao}}), 120);
  prioridade_da_execucao().marcou = false;
}

}  // namespace

// "jogo-1.exe" and "JOGO.EXE" pass; "jogo(1).exe" fails on the parenthesis, and an accented letter
// fails because its bytes are not ASCII.
bool nome_marcavel(std::string_view exe) {
  if (exe.empty() || exe.size() > 80) return false;
  if (!base::minusculas_ascii(exe).ends_with(".exe")) return false;
  for (char c : exe) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '-' ||
                    c == '.' || c == '_';
    if (!ok) return false;
  }
  return true;
}

void marcar_prioridade_na_rede(std::string_view exe) {
  if (!prioridade_na_rede_ligada() || !nome_marcavel(exe) || !processo_elevado_na_rede()) return;
  // Both texts are quoted before they enter the script; if either cannot be quoted, nothing runs
  // and `marcou` stays as it was.
  auto nome = acesso::aspas_powershell(nome_de_politica(PREFIXO_DO_JOGO, exe));
  auto condicao = acesso::aspas_powershell(exe);
  if (!nome || !condicao) return;
  std::lock_guard g(trava_da_prioridade());
  // Set before the script runs, so a failed attempt counts too.
  prioridade_da_execucao().marcou = true;
  auto r = acesso::rodar_script_powershell(trechos::preencher(
      scripts::MARCAR_JOGO, {{"nome", *nome}, {"exe", *condicao}, {"dscp", std::to_string(DSCP_DO_JOGO)}}));
  if (r)
    base::anotar_no_log(base::NivelDoLog::Info,
                        "prioridade na rede: " + std::string(exe) + " marcado com DSCP " + std::to_string(DSCP_DO_JOGO));
  else
    base::anotar_no_log(base::NivelDoLog::Warn,
                        "prioridade na rede: não marquei " + std::string(exe) + ": " + base::escapar_controles(r.error()));
}

void remover_prioridade_na_rede() {
  if (!processo_elevado_na_rede()) return;
  std::lock_guard g(trava_da_prioridade());
  remover_marcas_sob_a_trava();
}

void remover_prioridade_da_abertura() {
  if (!processo_elevado_na_rede()) return;
  std::lock_guard g(trava_da_prioridade());
  if (prioridade_da_execucao().marcou) {
    base::anotar_no_log(base::NivelDoLog::Info, "prioridade na rede, na abertura: a marca do jogo aberto fica");
    return;
  }
  remover_marcas_sob_a_trava();
  base::anotar_no_log(base::NivelDoLog::Info, "prioridade na rede, na abertura: marcas antigas removidas");
}

}  // namespace quelmo::rede
