#pragma once
// PROVISIONAL — dropped when the frame-generation, community and network areas land their own:
// the declarations below are theirs (frame_boost/geracao.hpp, the community hook, the DXGI driver
// version of the counters seam); provisorio_vizinhos.cpp stands in for their bodies and for
// rede/pings.hpp's.
#include <cstdint>
#include <optional>

#include <nlohmann/json.hpp>

#include "frame_boost/geracao.hpp"
#include "medicao/resumo_de_captura.hpp"
#include "so/contadores.hpp"

namespace quelmo::frame_boost {
// IdentificadaNosQuadros when the summary counted generated frames, QuelmoFg when the program's own
// generator runs, LosslessScaling when its process runs, else NenhumaVisivel.
GeracaoVista geracao_em_uso(const std::optional<medicao::Resumo>& presentmon);
}  // namespace quelmo::frame_boost

namespace quelmo::comunidade {
// {jogo, fps, low}; sends nothing unless the player joined the community.
void enviar_partida_para_a_comunidade(const nlohmann::ordered_json& partida);
}  // namespace quelmo::comunidade

namespace quelmo::partida {
// The adapter's 64-bit user-mode driver version (CheckInterfaceSupport for IDXGIDevice); none
// when the interface check failed.
std::optional<std::uint64_t> versao_do_driver_dxgi(const so::AdaptadorDxgi& adaptador);
}  // namespace quelmo::partida
