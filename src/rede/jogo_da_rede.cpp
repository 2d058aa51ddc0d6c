#include "rede/jogo_da_rede.hpp"

#include <fmt/format.h>

#include "acesso/programas.hpp"
#include "base/textos.hpp"
#include "estado/flags.hpp"
#include "hardware/jogo_aberto.hpp"
#include "so/arquivo_de_estado.hpp"
#include "so/log.hpp"
#include "so/pastas.hpp"
#include "so/plataforma.hpp"
#include "so/tempo.hpp"

namespace quelmo::rede {

std::optional<JogoDaRede> jogo_da_rede_agora() {
  auto j = hardware::ler_jogo_aberto();
  if (!j) return std::nullopt;
  return JogoDaRede{j->pid, j->nome, j->executavel};
}

bool prioridade_na_rede_ligada() { return app::ler_flags().prioridade_na_rede; }

std::optional<std::string> pasta_da_rede() {
  const std::string dados = base::obter_pasta_de_dados();
  if (!base::e_absoluto_windows(dados)) return std::nullopt;
  return base::juntar_caminho(dados, "rede");
}

base::ComoLerEstado como_ler_arquivo_da_rede() { return {}; }

void por_de_lado_arquivo_da_rede(const std::string& caminho, std::string_view motivo) {
  (void)base::por_de_lado_com_aviso(caminho, motivo);
}

}  // namespace quelmo::rede
