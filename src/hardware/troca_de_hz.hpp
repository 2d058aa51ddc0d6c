#pragma once
// The refresh-rate change on probation: the new rate goes on screen at once, not stored, and comes
// back off by itself 15 seconds later unless the user confirms it. Only a confirmed change is stored
// by Windows and recorded in the change history. The change is journaled before the screen changes.
//
// One change at most waits, in one process-wide slot behind its own lock (taken after the history
// lock when both are needed); a plain thread per change watches its deadline.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.hpp"
#include "base/registro.hpp"
#include "mudancas/historico.hpp"
#include "mudancas/modos_de_tela.hpp"
#include "so/relogio.hpp"

namespace quelmo::hardware {

inline constexpr so::Duracao PRAZO_DA_TROCA = std::chrono::seconds(15);

struct TrocaPendente {
  std::string dispositivo;  // as Windows lists it
  std::string nome;         // the monitor's name in the monitor list
  std::string diario;       // the journal written for it
  mudancas::ModoDeVideo anterior;
  mudancas::ModoDeVideo novo;  // `anterior` but for `hz`
  so::Duracao prazo{};         // monotonic instant of applying + 15 s
  std::uint64_t token = 0;
};

struct RespostaDaTroca {
  std::uint64_t token = 0;
  std::string dispositivo;
  std::uint32_t hz_anterior = 0;
  std::uint32_t hz_novo = 0;
  std::uint64_t prazo_ms = 15000;
};

struct DesfechoDaTroca {
  enum class Estado : std::uint8_t { Mantida, Voltou };
  Estado estado = Estado::Voltou;
  std::string id;  // Mantida: the history entry
  std::uint32_t hz = 0;  // Mantida: the new rate; Voltou: the previous one
};
// {"estado":"Mantida","id":…,"hz":…} or {"estado":"Voltou","hz":…}.
json::JsonOrdenado desfecho_da_troca_para_json(const DesfechoDaTroca& d);

// True while a refresh-rate change is on screen waiting for the user's confirmation.
bool ha_troca_de_hz_esperando();

// The milliseconds the change `token` has left on the machine's clock before it goes back (0 once its
// deadline has passed and it waits for its thread); none once it no longer waits.
std::optional<std::uint64_t> prazo_restante_da_troca(std::uint64_t token);

// Starts a change. The caller holds the history lock for the whole call.
mudancas::ResultadoDeTaxa<RespostaDaTroca> trocar_hz(mudancas::HistoricoCarregado& historico,
                                                     std::string_view dispositivo, std::uint32_t hz);
// Keeps the change named by `token`: stored by Windows and recorded. The caller holds the history lock.
mudancas::ResultadoDeTaxa<DesfechoDaTroca> confirmar_troca(mudancas::HistoricoCarregado& historico,
                                                           std::uint64_t token);
// Puts the previous mode back, whatever the deadline.
mudancas::ResultadoDeTaxa<DesfechoDaTroca> voltar_troca(std::uint64_t token);

// Undoes a change taken out of the slot: the previous mode put back on screen (or, when Windows
// refuses it, the stored mode, which the change never touched), the journal closed. Never fails;
// answers the previous rate.
std::uint32_t voltar_troca_pendente(const TrocaPendente& troca);

// The deadline thread's body.
void vigiar_prazo_da_troca(std::uint64_t token);

// At a normal exit: a change still waiting goes back, so the program never leaves behind a rate the
// user did not confirm.
void voltar_troca_esperando_ao_sair();

// Tests: empties the run's slot without touching the screen (what a killed process leaves).
void esquecer_troca_para_testes();

}  // namespace quelmo::hardware

QUELMO_DESCRICAO(quelmo::hardware::RespostaDaTroca) {
  static inline const auto campos = std::tuple{
      campo("token", &R::token),
      campo("dispositivo", &R::dispositivo),
      campo("hz_anterior", &R::hz_anterior),
      campo("hz_novo", &R::hz_novo),
      campo("prazo_ms", &R::prazo_ms),
  };
};
