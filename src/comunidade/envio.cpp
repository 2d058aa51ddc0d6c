#include "comunidade/envio.hpp"

#include <mutex>

namespace quelmo::comunidade {

// Sends nothing yet: the back-end client comes later. Then, only with the "comunidade" preference on,
// the machine's identification and hardware fields join the match and it is posted to
// "/v1/comunidade/envio".
void enviar_partida_para_a_comunidade(nlohmann::json partida) { (void)partida; }

namespace {
std::mutex trava_dos_resultados_enviados;
std::vector<nlohmann::json> resultados_enviados;
}  // namespace

void enviar_resultado_a_comunidade(nlohmann::json resultado) {
  std::lock_guard l(trava_dos_resultados_enviados);
  resultados_enviados.push_back(std::move(resultado));
}

std::vector<nlohmann::json> resultados_enviados_a_comunidade() {
  std::lock_guard l(trava_dos_resultados_enviados);
  return resultados_enviados;
}

}  // namespace quelmo::comunidade
