#pragma once
// The main loop over one stable game window.
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "gerador/controlador.hpp"
#include "so/captura_da_tela.hpp"

namespace quelmo::gerador {

// The display under the game: its device name, desktop rectangle and current rate.
struct SaidaDoJogo {
  std::string dispositivo;
  so::Retangulo retangulo;
  std::uint32_t hz = 0;
};
// The display whose desktop rectangle is the window's nearest monitor; none when none matches.
std::optional<SaidaDoJogo> saida_da_janela(std::uint64_t janela);

// The intersection of the client area with the output: offset inside the output and size; none
// below 320 × 200.
std::optional<AreaDoGerador> parte_visivel(const AreaDoGerador& cliente, const so::Retangulo& saida);

// The visible rectangle in the duplicated image's own orientation (W × H: the output's size).
AreaDoGerador retangulo_da_captura(const AreaDoGerador& visivel, std::int32_t W, std::int32_t H, so::GiroDaSaida giro);

FimDoLaco gerar_quadros(const PedidoDoGerador& pedido, const std::atomic<bool>& parar, std::uint64_t janela,
                        std::uint8_t teto);

}  // namespace quelmo::gerador
