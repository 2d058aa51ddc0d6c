#pragma once
// The smooth-game cap measured on the open game: 20 s of frames, the advice, how the frames reach the
// screen, the other programs' windows kept on top of it, and whether a cap written earlier reaches it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "base/resultado.hpp"
#include "frame_boost/regras_do_boost.hpp"
#include "medicao/resumo_de_captura.hpp"

namespace quelmo::partida {

struct TelaDoJogo {
  medicao::ModoDeApresentacao apresentacao = medicao::ModoDeApresentacao::Desconhecida;
  std::string modo;
  std::vector<std::string> por_cima;
  std::optional<std::string> aviso;
};

struct AnaliseDoJogoLiso {
  frame_boost::ConselhoDoJogoLiso conselho;
  std::optional<std::uint32_t> teto_no_driver;
  std::optional<std::string> aviso_do_teto;
  std::optional<TelaDoJogo> tela;
};

json::JsonOrdenado analise_para_json(const AnaliseDoJogoLiso& a);
// The always-on-top windows of other programs over the monitor that shows `pid`, by process name.
std::vector<std::string> janelas_por_cima_do_jogo(std::uint32_t pid, std::string_view nome_do_processo);
std::optional<std::string> aviso_da_tela(medicao::ModoDeApresentacao apresentacao, medicao::Gargalo gargalo,
                                         const std::vector<std::string>& por_cima);

// Measures the running game, records its base in base-do-jogo.json and advises.
Resultado<AnaliseDoJogoLiso> analisar_jogo_liso(std::string_view executavel);

// A finished match's game as the page names it: a plain file name ending in ".exe" (no separator,
// quote or control character).
bool executavel_aceito_para_o_teto(std::string_view executavel);
// The path kept only when absolute, canonical, naming that file and passing no link.
std::optional<std::string> caminho_aceito_para_o_teto(std::string_view executavel, std::optional<std::string> caminho);

}  // namespace quelmo::partida
