/*
 * Runs the automatic game mode as a step decided from two facts: whether a game is in a match and
 * whether the history shows game mode on. The four combinations give switch on, governor round,
 * switch off, or nothing. Each pass calls the step after its memory sample and its check for old
 * suspended programs, then logs and emits the text it returns. A separate job at start gives back
 * calmed programs under the same governor lock that the rounds take, and its report is written
 * apart from it.
 */
#include "partida/tarefa_do_modo_jogo.hpp"

#include <mutex>

#include "base/textos.hpp"
#include "mudancas/restaurar_tudo_partes.hpp"
#include "partida/governador_no_jogo.hpp"
#include "partida/modo_jogo.hpp"
#include "partida/portao.hpp"
#include "partida/pressao_de_memoria.hpp"
#include "so/log.hpp"

namespace quelmo::partida {
namespace {

// The separator goes in only once the result has text, so leading empty parts leave no stray
// separator: {"", "a"} gives "a", while {"a", "", "b"} with ", " gives "a, , b".
std::string juntar(const std::vector<std::string>& partes, std::string_view sep) {
  std::string r;
  for (const auto& p : partes) r += (r.empty() ? "" : std::string(sep)) + p;
  return r;
}

// The log line is escaped and may carry the prefix; the event carries the plain text without it.
void anunciar(const ServicosDoModoJogo& s, const std::string& texto, bool com_prefixo) {
  base::anotar_no_log(base::NivelDoLog::Info, base::escapar_controles(com_prefixo ? "Modo jogo: " + texto : texto));
  if (s.emitir) s.emitir("gamemode:changed", json::JsonOrdenado(texto));
}

}  // namespace

// Reads the state and acts inside one com_historico call, so both facts and the change belong to
// the same view of the history. com_historico is called untested and must be set; the text is
// filled by reference from inside the callback.
std::optional<std::string> passo_do_modo_jogo(const ServicosDoModoJogo& s) {
  const bool pelo_turbo = mudancas::modo_jogo_pelo_turbo.load();
  const bool automatico = s.auto_game_mode && s.auto_game_mode();
  // Turbo's flag alone is enough to go on, so a game mode that Turbo switched on is still looked
  // after and switched off with auto_game_mode off.
  if (!automatico && !pelo_turbo) return std::nullopt;
  std::optional<std::string> texto;
  s.com_historico([&](mudancas::HistoricoCarregado& h) {
    const auto jogo = jogo_em_partida();
    const bool ligado = modo_jogo_ligado(h.entradas);
    if (jogo && !ligado) {
      // Safe mode: nothing is switched on by itself.
      if (s.modo_seguro && s.modo_seguro()) return;
      if (auto r = governar_jogo_aberto(s.governador)) texto = jogo->nome + " aberto. " + juntar(*r, " ");
    } else if (jogo && ligado) {
      std::vector<std::string> textos;
      {
        // The gate is taken before the governor slot; code that needs both must keep this order or
        // two threads can deadlock. The texts live outside the block, so joining them happens
        // after both are released.
        auto portao = travar_portao();
        auto& slot = slot_do_governador();
        std::lock_guard g(slot.trava);
        textos = rodada_do_governador(jogo->nome, jogo->pid, s.governador);
      }
      if (!textos.empty()) texto = juntar(textos, " ");
    } else if (!jogo && ligado) {
      // Suspended programs are resumed before game mode is switched off, and their names are added
      // after the switch-off text, as in "<text> A, B de volta."
      const std::vector<std::string> nomes = s.devolver_suspensos ? s.devolver_suspensos() : std::vector<std::string>{};
      auto r = desligar_modo_jogo(h);
      // A failed switch-off is reported through the same text, so it is announced like a success.
      const std::string desligado = r ? *r : r.error();
      texto = nomes.empty() ? desligado : desligado + " " + juntar(nomes, ", ") + " de volta.";
    }
    // Turbo's request ends when the entries show no game mode on. The safe-mode return above
    // leaves before this line, so there the request stays for a later pass.
    if (pelo_turbo && !modo_jogo_ligado(h.entradas)) mudancas::modo_jogo_pelo_turbo.store(false);
  });
  return texto;
}

void rodada_do_modo_jogo(const ServicosDoModoJogo& s) {
  // Sampling comes before any game-mode test, so memory is recorded even when nothing else is
  // switched on.
  registrar_amostra_de_memoria();
  if (s.devolver_suspensos_antigos) {
    const auto nomes = s.devolver_suspensos_antigos(jogo_em_partida().has_value());
    if (!nomes.empty())
      anunciar(s, "Devolvi programas que ficaram suspensos além do prazo, sem jogo nenhum rodando: " + juntar(nomes, ", "),
               false);
  }
  if (auto t = passo_do_modo_jogo(s)) anunciar(s, *t, true);
}

Resultado<DevolucaoNaAbertura> devolver_acalmados_na_abertura() {
  auto& slot = slot_do_governador();
  // Held from the read to the rewrite of the file, so no governor round that takes this lock can
  // run in between.
  std::lock_guard g(slot.trava);
  // Game mode came first: its state already holds the file's entries as owed.
  if (slot.estado) return DevolucaoNaAbertura{};
  const auto caminho = montar_caminho_do_governador();
  if (!caminho) return DevolucaoNaAbertura{};
  auto lista = ler_acalmados_de(*caminho);
  if (!lista) return std::unexpected(std::move(lista.error()));
  if (lista->empty()) return DevolucaoNaAbertura{};
  const DevolucaoDosAcalmados d = devolver_acalmados(*lista);
  (void)gravar_acalmados_em(*caminho, d.nao_devolvidos);
  // No path, an empty list and a governor already active all return zero counts; only a file that
  // can't be read returns an error.
  return DevolucaoNaAbertura{d.devolvidos, d.nao_devolvidos};
}

void relatar_devolucao_na_abertura(const Resultado<Resultado<DevolucaoNaAbertura>>& r) {
  using base::NivelDoLog;
  // The outer result tells whether the job ended, the inner one whether the file was read. The
  // outer must be tested first, because *r needs it to hold a value.
  if (!r) {
    base::anotar_no_log(NivelDoLog::Warn, base::escapar_controles("governador: a devolução na abertura caiu: " + r.error()));
    return;
  }
  if (!*r) {
    base::anotar_no_log(NivelDoLog::Warn,
                        base::escapar_controles("governador: não consegui ler o que ficou acalmado: " + r->error()));
    return;
  }
  const DevolucaoNaAbertura& d = **r;
  if (d.devolvidos > 0)
    base::anotar_no_log(NivelDoLog::Info,
                        "governador: " + std::to_string(d.devolvidos) + " programa(s) devolvidos ao normal na abertura");
  if (!d.recusados.empty()) {
    std::vector<std::string> nomes;
    for (const auto& a : d.recusados) nomes.push_back(a.nome);
    base::anotar_no_log(NivelDoLog::Warn,
                        base::escapar_controles("governador: na abertura o Windows não deixou devolver " +
                                                juntar(nomes, ", ") + "; seguem anotados"));
  }
}

}  // namespace quelmo::partida
