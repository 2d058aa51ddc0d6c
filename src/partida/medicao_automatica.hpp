#pragma once
// The automatic match measurement: every 30 s it looks at the game in front; once the same game
// process has been there 180 s it measures a 20-second window of the running match (frames,
// processor, graphics card, disk, clock limits, ping), and again every 1200 s while it stays. Each
// window goes to medicoes.json and rede-partidas.json, then the keep-or-undo step runs.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "base/emissor.hpp"
#include "base/resultado.hpp"
#include "frame_boost/geracao.hpp"
#include "jogos/cs2_gsi.hpp"
#include "partida/medicoes.hpp"
#include "partida/passo_do_portao.hpp"
#include "so/relogio.hpp"

namespace quelmo::partida {

inline constexpr std::uint64_t ESPERA_ANTES_DE_MEDIR_S = 180;
inline constexpr std::uint64_t INTERVALO_ENTRE_MEDICOES_S = 1200;
inline constexpr std::size_t MAXIMO_DE_MEDICOES = 60;
inline constexpr std::size_t MAXIMO_DE_EVENTOS = 50;

// The task's memory between ticks.
struct PartidaAcompanhada {
  std::optional<std::uint32_t> pid;
  std::uint64_t visto_desde = 0;
  std::optional<std::uint64_t> medido_em;
  bool operator==(const PartidaAcompanhada&) const = default;
};

struct JogoNaFrente {
  std::string executavel;
  std::uint32_t pid = 0;
};

// What one tick looks at. Detection and the game-state reading are asked only when the tick gets
// that far.
struct SinaisDaRodada {
  bool medir_sozinho = true;  // the preference
  bool elevado = false;
  bool modo_seguro = false;
  bool prova = false;    // a proof holds its flag
  bool travada = false;  // the stutter-cause test holds its flag
  std::function<std::optional<JogoNaFrente>()> detectar;
  std::function<std::uint64_t()> agora;
  std::function<std::optional<jogos::EstadoDoCs2>()> estado_do_cs2;
};

// Steps the followed game on; the game to measure now (with the tick's instant), if one is due.
struct Medir {
  JogoNaFrente jogo;
  std::uint64_t quando = 0;
};
std::optional<Medir> avaliar_rodada(PartidaAcompanhada& p, const SinaisDaRodada& s);

// ---- Derived metrics ----

struct EstatisticasDeQuadros {
  double medio_ms = 0;
  double p95_ms = 0;
  double p99_ms = 0;
};
// From 1000 frame times on; two decimals.
std::optional<EstatisticasDeQuadros> estatisticas_de_quadros(std::span<const double> tempos_ms);

struct TrancosComDisco {
  double pct = 0;
  std::uint64_t medidos = 0;
};
// Each stutter against the disk sample nearest it within ±0.3 s (the first on ties): with disk when
// that sample's disk time is at least 40 %.
std::optional<TrancosComDisco> calcular_trancos_com_disco(std::int64_t frequencia, std::span<const std::int64_t> trancos,
                                                          std::span<const std::pair<std::int64_t, double>> disco);

// The brakes and stutters inside the measured window [fim - segundos, fim], at most 50 entries with
// every brake kept.
std::optional<EventosDaPartida> montar_eventos_da_partida(std::optional<std::int64_t> fim, std::int64_t frequencia,
                                                          double segundos, std::span<const std::int64_t> trancos,
                                                          std::span<const std::pair<std::int64_t, double>> disco,
                                                          std::span<const std::pair<std::int64_t, std::uint64_t>> freios);

// ---- The files ----

// Appends one record, keeping the newest 60, saved atomically. The error text is for the
// "feita, mas não gravada" line. A record with a required value that is not finite is refused; an
// unparsable history is set aside once and a new one starts; a history that cannot be read stays.
Resultado<void> anexar_medicao(const MedicaoAutomatica& m);
// Runs `gravar` with `texto` (a whole medicoes.json from elsewhere, a cloud restore) under the lock
// that `anexar_medicao` holds from its read to its save: a record is never appended to the history
// being replaced, nor the replacement lost to an append that read the file before it.
Resultado<void> restaurar_medicoes(std::string_view texto, const std::function<Resultado<void>(std::string_view)>& gravar);

// ---- The task ----

// What the shell lends the task.
struct ServicosDaMedicao {
  ComHistorico com_historico;
  EmissorDeEventos emitir;
  // Blocking work on the shell's blocking pool, waited for up to the limit.
  std::function<Resultado<void>(std::string nome, so::Duracao limite, std::function<void()> trabalho)> bloquear;
  // A task of its own, not waited for.
  std::function<void(std::string nome, std::function<void()> trabalho)> lancar;
  // A plain thread for a sampler; throws std::system_error when none can be made.
  std::function<std::thread(std::function<void()> corpo)> nova_thread;
  std::function<bool()> medir_sozinho;
  std::function<bool()> modo_seguro;
  frame_boost::ConsultasDoGeradorProprio gerador_proprio;
};

struct EstadoDaMedicaoAutomatica {
  PartidaAcompanhada acompanhada;
  std::vector<DesfazerAdiado> adiados;
};

// One tick: the waiting undos, then the followed game, then (when due) the measurement, the files,
// the event, the community hand-off and the keep-or-undo step.
void medir_partidas_sozinho(EstadoDaMedicaoAutomatica& estado, const ServicosDaMedicao& servicos);

// The measurement of a due match, from the history count to the keep-or-undo step.
void medir_partida(const Medir& alvo, EstadoDaMedicaoAutomatica& estado, const ServicosDaMedicao& servicos);

}  // namespace quelmo::partida
