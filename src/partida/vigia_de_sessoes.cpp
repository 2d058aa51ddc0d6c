/*
 * Follows one game at a time through state shared by the passes and the two getters, guarded by
 * one mutex that is held only for short copies and never across calls to other areas. A pass does
 * the waiting work, probes with the last known process, and stops there if nothing changed. On a
 * change it updates the watched process, emits "jogo:sessao", closes the previous match with
 * "partida:terminou", and then either starts a new match or considers exiting from the tray.
 */
#include "partida/vigia_de_sessoes.hpp"

#include <chrono>
#include <mutex>

#include "base/textos.hpp"
#include "driver/cores_na_troca.hpp"
#include "jogos/catalogo.hpp"
#include "jogos/configuracoes_gta.hpp"
#include "jogos/fivem.hpp"
#include "jogos/pedido_de_jogar.hpp"
#include "overlay/ao_abrir_o_jogo.hpp"
#include "partida/frame_boost_no_jogo.hpp"
#include "rede/prioridade_na_rede.hpp"
#include "so/log.hpp"
#include "so/plataforma.hpp"
#include "turbo/jogar.hpp"

namespace quelmo::partida {
namespace {

// vigiado is the process the next probe compares against; partida is the match started for it;
// em_curso marks a pass in progress. They are read and written only under trava.
struct EstadoDaVigia {
  std::mutex trava;
  std::optional<hardware::ProcessoDoJogo> vigiado;
  std::optional<PartidaEmCurso> partida;
  bool em_curso = false;
};

// The run's: what this run watches.
EstadoDaVigia& estado_da_vigia() {
  return so::plataforma().pertences.obter<EstadoDaVigia>([] { return std::make_shared<EstadoDaVigia>(); });
}

void anotar_vigia(const std::string& texto) {
  // Names come from other programs' files and processes: no control character reaches the log.
  base::anotar_no_log(base::NivelDoLog::Info, base::escapar_controles(texto));
}

// None when the process list can't be read, the pid is already gone, or its path is empty; the
// match then starts without a path.
std::optional<std::string> caminho_do_processo_do_jogo(std::uint32_t pid) {
  auto lista = so::informacao().processos();
  if (!lista) return std::nullopt;
  for (const auto& p : *lista)
    if (p.pid == pid && !p.caminho.empty()) return p.caminho;
  return std::nullopt;
}

// Without a launcher the work runs right here, and the pass waits for it to finish.
void lancar_ao_lado(const ServicosDaVigia& s, std::string nome, std::function<void()> corpo) {
  if (s.lancar)
    s.lancar(std::move(nome), std::move(corpo));
  else
    corpo();
}

void emitir_da_vigia(const ServicosDaVigia& s, std::string_view nome, const json::JsonOrdenado& carga) {
  if (s.emitir) s.emitir(nome, carga);
}

}  // namespace

json::JsonOrdenado carga_da_partida_terminada(const PartidaEmCurso& p, so::Duracao agora) {
  // The guard keeps a clock that did not advance from becoming a huge number in the unsigned cast
  // below. Fractions are cut: 90.9 s is reported as 90.
  const auto segundos =
      agora > p.inicio ? std::chrono::duration_cast<std::chrono::seconds>(agora - p.inicio).count() : 0;
  json::JsonOrdenado j = json::JsonOrdenado::object();
  j["jogo"] = p.jogo;
  j["executavel"] = p.executavel;
  j["chave"] = jogos::obter_chave_do_jogo(p.executavel);
  j["caminho"] = p.caminho ? json::JsonOrdenado(*p.caminho) : json::JsonOrdenado(nullptr);
  j["segundos"] = static_cast<std::uint64_t>(segundos);
  j["pelo_jogar"] = p.pelo_jogar;
  return j;
}

// The request survives only while a game is open or the history service is unset. Any other
// outcome, failure included, clears it, so a bad profile isn't retried on every pass.
std::optional<std::string> aplicar_pedido_de_perfil_pendente(const ServicosDaVigia& s) {
  const auto perfil = turbo::ler_pedido_de_perfil_do_jogo();
  if (!perfil) return std::nullopt;
  // GTA V keeps its settings in memory like FiveM and writes them back at its close.
  if (jogos::jogo_da_config_aberto()) return std::nullopt;
  if (!s.com_historico) return std::nullopt;
  // Starts as an error so that a history service that never runs the callback counts as a failure,
  // not as an empty success.
  Resultado<std::vector<std::string>> r = std::unexpected(std::string("histórico indisponível"));
  s.com_historico([&](mudancas::HistoricoCarregado& h) { r = jogos::aplicar_perfil_grafico_gta(*perfil, h, s.perfil_grafico); });
  // A game opened between the check and the write: the request waits for it to close.
  if (!r && r.error() == jogos::TEXTO_JOGO_ABERTO) return std::nullopt;
  (void)turbo::gravar_pedido_de_perfil_do_jogo(std::nullopt);
  if (!r) return "perfil " + *perfil + " do jogo não aplicado: " + r.error();
  if (r->empty()) return "perfil " + *perfil + " do jogo: já estava assim";
  return "perfil " + *perfil + " do jogo aplicado: " + base::juntar(*r, "; ");
}

void rodada_da_vigia(const ServicosDaVigia& s) {
  auto& e = estado_da_vigia();
  std::optional<hardware::ProcessoDoJogo> anterior;
  {
    std::lock_guard g(e.trava);
    // Overlapping passes leave here. The flag is used instead of holding the mutex, so
    // jogo_vigiado and partida_em_curso can still answer during a long pass.
    if (e.em_curso) return;
    e.em_curso = true;
    anterior = e.vigiado;
  }
  // Clears the flag on each way out of the pass, early returns and exceptions included; otherwise
  // one such exit would block all later passes.
  struct FimDaRodada {
    EstadoDaVigia& e;
    ~FimDaRodada() {
      std::lock_guard g(e.trava);
      e.em_curso = false;
    }
  } fim{e};

  const bool seguro = s.modo_seguro && s.modo_seguro();
  // Safe mode: detection, events and give-backs go on; nothing new is written for the player.
  if (!seguro) {
    // These run before the probe, so they happen on passes where no game opened or closed too.
    for (const auto& t : s.trabalhos)
      if (t) t();
    if (auto texto = aplicar_pedido_de_perfil_pendente(s)) anotar_vigia("turbo: " + *texto);
  }

  using Tipo = hardware::ResultadoDaSondagem::Tipo;
  const hardware::ResultadoDaSondagem r = s.sondar ? s.sondar(anterior) : hardware::sondar_jogo_aberto(anterior);
  // An opening without game data is treated as no change: vigiado keeps its old value and the next
  // pass probes from it again.
  if (r.tipo == Tipo::Igual || (r.tipo == Tipo::Abriu && !r.jogo)) return;

  const bool havia_jogo = anterior.has_value();
  std::optional<hardware::JogoAberto> novo;
  if (r.tipo == Tipo::Fechou) {
    std::lock_guard g(e.trava);
    e.vigiado.reset();
  } else {
    novo = r.jogo;
    std::lock_guard g(e.trava);
    // The start time goes with the pid because Windows reuses pids; the pid alone could point to
    // another process.
    e.vigiado = hardware::ProcessoDoJogo{novo->pid, novo->inicio_unix};
  }
  if (r.tipo == Tipo::Fechou || r.fechou_o_anterior) anotar_vigia("jogo fechou");
  if (novo) anotar_vigia("jogo aberto: " + novo->nome + " (" + novo->executavel + ")");

  driver::aplicar_cores_na_troca_de_jogo(novo ? std::optional<std::string_view>(novo->executavel) : std::nullopt,
                                         havia_jogo, !seguro);
  if (novo) {
    conferir_teto_do_driver(novo->executavel);
    if (!seguro) overlay::abrir_overlay_no_inicio_do_jogo(overlay::alca_global().value_or(nullptr), *novo);
  }
  emitir_da_vigia(s, "jogo:sessao", hardware::serializar_jogo_aberto(novo));

  std::optional<PartidaEmCurso> terminada;
  {
    std::lock_guard g(e.trava);
    // Takes the match out and empties the slot under the lock, so it is ended only once. This also
    // covers one game replacing another directly: the old match ends here before the new one
    // starts below.
    terminada = std::exchange(e.partida, std::nullopt);
  }
  if (terminada) {
    lembrar_escolha_do_frame_boost(terminada->executavel);
    emitir_da_vigia(s, "partida:terminou", carga_da_partida_terminada(*terminada, so::relogio().monotonico()));
  }

  if (novo) {
    if (!seguro)
      lancar_ao_lado(s, "marcar_prioridade_na_rede",
                     [exe = novo->executavel] { rede::marcar_prioridade_na_rede(exe); });
    const so::Duracao agora = so::relogio().monotonico();
    // consumir_pedido_de_jogar runs once per opened game, and its answer is what decides below
    // whether the play task starts.
    PartidaEmCurso p{novo->nome, novo->executavel, caminho_do_processo_do_jogo(novo->pid), agora,
                     jogos::consumir_pedido_de_jogar(novo->nome, novo->executavel, agora)};
    const bool pelo_jogar = p.pelo_jogar;
    {
      // Stored before the play task is launched, so partida_em_curso already answers with this
      // match when the task runs.
      std::lock_guard g(e.trava);
      e.partida = std::move(p);
    }
    if (pelo_jogar)
      lancar_ao_lado(s, "tarefa_de_jogar", [s, nome = novo->nome, exe = novo->executavel, seguro] {
        turbo::tarefa_de_jogar(s.turbo, s.emitir, nome, exe, seguro);
      });
    return;
  }

  // The game is gone: a console that sat only in the tray because of it ends with it.
  if (!s.so_na_bandeja || !s.so_na_bandeja()) return;
  if (!seguro) jogos::aplicar_pendencias_do_fivem_ao_sair();
  anotar_vigia("o jogo fechou e o QUELMO estava só na bandeja: saindo");
  if (s.sair) s.sair();
}

std::optional<hardware::ProcessoDoJogo> jogo_vigiado() {
  auto& e = estado_da_vigia();
  std::lock_guard g(e.trava);
  return e.vigiado;
}

std::optional<PartidaEmCurso> partida_em_curso() {
  auto& e = estado_da_vigia();
  std::lock_guard g(e.trava);
  return e.partida;
}

}  // namespace quelmo::partida
