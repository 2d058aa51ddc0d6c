#include "turbo/jogar.hpp"

#include "acesso/programas.hpp"
#include "base/log.hpp"
#include "base/pastas.hpp"
#include "base/textos.hpp"
#include "so/plataforma.hpp"

namespace quelmo::turbo {

void tarefa_de_jogar(const EmissorDoTurbo& emitir, std::string_view jogo, std::string_view executavel,
                     bool modo_seguro) {
  json::JsonOrdenado carga = json::JsonOrdenado::object();
  carga["jogo"] = std::string(jogo);
  carga["passos"] = json::JsonOrdenado::array();
  carga["sem_receita"] = true;
  carga["recusa"] = modo_seguro ? json::JsonOrdenado(std::string(TEXTO_MODO_SEGURO_NO_JOGAR)) : json::JsonOrdenado(nullptr);
  base::anotar_no_log(base::NivelDoLog::Info,
                      "turbo: partida de " + base::escapar_controles(executavel) + " sem receita guardada: nada aplicado");
  if (emitir) emitir("partida:preparada", carga);
}

}  // namespace quelmo::turbo
