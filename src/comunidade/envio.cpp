#include "comunidade/envio.hpp"

namespace quelmo::comunidade {

// Sends nothing yet: the back-end client comes later. Then, only with the "comunidade" preference on,
// the machine's identification and hardware fields join the match and it is posted to
// "/v1/comunidade/envio".
void enviar_partida_para_a_comunidade(nlohmann::json partida) { (void)partida; }

}  // namespace quelmo::comunidade
