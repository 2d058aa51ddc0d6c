/*
 * Moves display colours from one game to the next: restores first, then looks up and applies the
 * new game's profile. Failures are logged and never stop the switch.
 */
#include "driver/cores_na_troca.hpp"

#include <string>

#include "base/textos.hpp"
#include "driver/aplicacao_das_cores.hpp"
#include "jogos/catalogo.hpp"
#include "so/log.hpp"

namespace quelmo::driver {

std::optional<std::pair<std::string, Ajuste>> perfil_do_jogo_de_cores(const Perfis& perfis, std::string_view executavel) {
  const std::string chave = jogos::identificar_jogo_do_executavel(executavel).id;
  auto it = perfis.por_jogo.find(chave);
  if (it == perfis.por_jogo.end()) {
    // No exact key: compare game keys instead; the first match in map order wins.
    const std::string do_jogo = jogos::obter_chave_do_jogo(base::nome_de(executavel));
    for (auto k = perfis.por_jogo.begin(); k != perfis.por_jogo.end(); ++k)
      if (jogos::obter_chave_do_jogo(k->first) == do_jogo) {
        it = k;
        break;
      }
  }
  // A neutral profile counts as none, so nothing is applied for it.
  if (it == perfis.por_jogo.end() || it->second == Ajuste{}) return std::nullopt;
  return *it;
}

void aplicar_cores_na_troca_de_jogo(std::optional<std::string_view> novo, bool havia_jogo, bool aplicar) {
  // Restoring comes first, or the old game's colours would stay when the new one has no profile.
  if (havia_jogo && ler_perfis_do_arquivo(caminho_dos_perfis_de_cores()).so_com_jogo)
    if (auto r = restaurar_cores_originais(); !r) base::log_aviso("cores ao fechar o jogo: " + r.error());
  // Safe mode starts nothing new for the player.
  if (!novo || !aplicar) return;
  const Perfis perfis = ler_perfis_do_arquivo(caminho_dos_perfis_de_cores());
  if (!perfis.so_com_jogo) return;
  const auto perfil = perfil_do_jogo_de_cores(perfis, *novo);
  if (!perfil) return;
  if (auto r = aplicar_cores(perfil->second); !r)
    base::log_aviso("cores do jogo " + base::escapar_controles(perfil->first) + ": " + r.error());
}

}  // namespace quelmo::driver
