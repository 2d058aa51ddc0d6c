/*
 * Holds one event emitter per platform, in a mutex-guarded cell kept among the platform's
 * belongings. Senders fetch a copy at each send, so an emitter handed out early picks up a later
 * installation.
 */
#include "comandos/emissor.hpp"

#include <memory>
#include <mutex>

#include "so/plataforma.hpp"

namespace quelmo::app {

namespace {
struct CelulaDaSaida {
  std::mutex trava;
  EmissorDeEventos saida;
};
CelulaDaSaida& celula() {
  return so::plataforma().pertences.obter<CelulaDaSaida>([] { return std::make_shared<CelulaDaSaida>(); });
}

// Answers a copy, so the lock is released before the caller invokes it and a slow send holds up no
// other user of the cell.
EmissorDeEventos saida_instalada() {
  auto& c = celula();
  std::lock_guard g(c.trava);
  return c.saida;
}
}  // namespace

bool instalar_saida_de_eventos(EmissorDeEventos saida) {
  auto& c = celula();
  std::lock_guard g(c.trava);
  // An empty emitter is refused too, which leaves the cell open for a real one.
  if (c.saida || !saida) return false;
  c.saida = std::move(saida);
  return true;
}

Resultado<EmissorDeEventos> saida_do_console() {
  auto saida = saida_instalada();
  if (!saida) return falha(std::string(TEXTO_AINDA_ABRINDO));
  return saida;
}

Resultado<void> console_aberto() {
  if (auto s = saida_do_console(); !s) return std::unexpected(std::move(s.error()));
  return {};
}

EmissorDeEventos emissor_do_console() {
  return [](std::string_view nome, const std::string& carga) {
    (void)saida_instalada()(nome, CargaDoEvento::ja_escrita(carga));
  };
}

bool emitir_evento(std::string_view nome, const CargaDoEvento& carga) { return saida_instalada()(nome, carga); }

}  // namespace quelmo::app
