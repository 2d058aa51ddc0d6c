/*
 * Ends the process after a bounded wait for pending writes and handed-over threads.
 */
#include "app/fim_do_processo.hpp"

#include <fmt/core.h>

#include <cstdio>
#include <cstdlib>

#include "so/fim_do_processo.hpp"
#include "so/log.hpp"
#include "so/plataforma.hpp"

namespace quelmo::app {

void esperar_o_que_grava() {
  // The clock and the gate come from the platform; without one there is nothing to wait on.
  if (!so::ha_plataforma()) return;
  auto& porta = so::porta_do_fim();
  if (const auto n = porta.dentro())
    base::anotar_no_log(base::NivelDoLog::Info, fmt::format("fim do processo: esperando {} gravação(ões) ou mudança(s) em curso", n));
  // Closing the gate waits at most 3 seconds and answers how many are still inside, zero being the
  // good case. The threads then get 1 second more, so both waits together take about 4 seconds at
  // worst.
  if (const auto restam = porta.fechar(so::relogio(), LIMITE_DAS_GRAVACOES_NO_FIM))
    base::anotar_no_log(base::NivelDoLog::Warn,
                        fmt::format("fim do processo: {} gravação(ões) ou mudança(s) não terminaram em {} s; o que ficou "
                                    "pela metade é retomado na próxima abertura",
                                    restam, LIMITE_DAS_GRAVACOES_NO_FIM.count()));
  if (!so::juntar_threads_entregues(so::relogio(), LIMITE_DAS_THREADS_NO_FIM))
    base::anotar_no_log(base::NivelDoLog::Warn, "fim do processo: uma thread entregue para juntar ainda não terminou");
}

void terminar_o_processo(int codigo) {
  esperar_o_que_grava();
  // std::_Exit runs no destructors or exit handlers and need not flush streams, so buffered output
  // has to be written out here.
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(codigo);
}

}  // namespace quelmo::app
