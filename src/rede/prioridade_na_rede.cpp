#include "rede/prioridade_na_rede.hpp"

#include <string>

#include "base/log.hpp"
#include "base/textos.hpp"

namespace quelmo::rede {

void marcar_prioridade_na_rede(std::string_view executavel) {
  base::anotar_no_log(base::NivelDoLog::Info, "prioridade na rede: " + base::escapar_controles(executavel) +
                                                  ": ainda não disponível, nada mudou");
}

void remover_prioridade_na_rede() {}

}  // namespace quelmo::rede
