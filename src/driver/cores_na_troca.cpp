#include "driver/cores_na_troca.hpp"

#include <string>

#include "base/log.hpp"
#include "base/textos.hpp"

namespace quelmo::driver {

void aplicar_cores_na_troca_de_jogo(std::optional<std::string_view> novo, bool havia_jogo, bool aplicar) {
  if (havia_jogo) base::anotar_no_log(base::NivelDoLog::Info, "cores ao fechar o jogo: nenhuma cor do jogo a devolver");
  if (novo && aplicar)
    base::anotar_no_log(base::NivelDoLog::Info,
                        "cores do jogo " + base::escapar_controles(*novo) + ": nenhum perfil de cores para o jogo");
}

}  // namespace quelmo::driver
