#pragma once
// The FPS card as a picture, for the window the program draws itself: what overlay.html's style sheet
// draws for each mode (sizes, paddings, colours, corners, border, the mascot), from the same
// CartaoDoFps the page is handed. The texts are runs the platform lays out in its own fonts.
#include <string>
#include <string_view>
#include <vector>

#include "base/desenho.hpp"
#include "overlay/cartao_de_fps.hpp"

namespace quelmo::overlay {

// The size of tamanho_do_cartao for the card's mode.
base::Desenho desenho_do_cartao(const CartaoDoFps& c);

// The width a text of the card's fonts takes, from classes of characters: what the layout needs
// before the platform measures (where a note wraps, where the compact mascot follows the number).
double largura_estimada(std::string_view utf8, double tamanho_px, double espacamento = 0);
// At spaces, each line at most `largura` wide by the estimate (a longer word stands alone).
std::vector<std::string> quebrar_em_linhas(std::string_view utf8, double tamanho_px, double largura);

}  // namespace quelmo::overlay
