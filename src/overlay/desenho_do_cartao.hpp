#pragma once
// The FPS card as a picture, for the window the program draws itself: what overlay.html's style sheet
// draws for each mode (sizes, paddings, colours, corners, border, the mascot), from the same
// CartaoDoFps the page is handed. The texts are runs the platform lays out in its own fonts.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/desenho.hpp"
#include "overlay/cartao_de_fps.hpp"

namespace quelmo::overlay {

// The size of tamanho_do_cartao for the card's mode at `escala`, the monitor's device pixels per
// logical unit: the page's layout in logical units times the scale, as a web view draws it. Where the
// note wraps and where the compact mascot follows the number come from `medir`, the platform's measure
// of the fonts it draws with (none: the estimate below).
base::Desenho desenho_do_cartao(const CartaoDoFps& c, double escala = 1.0, const base::MedidorDeTexto& medir = {});

// The width a text of the card's fonts takes, from classes of characters: the layout's measure where
// the platform gives none.
double largura_estimada(std::string_view utf8, double tamanho_px, double espacamento = 0);
// At spaces, each line at most `largura` wide by `largura_de` (a longer word stands alone).
std::vector<std::string> quebrar_em_linhas(std::string_view utf8, double largura,
                                           const std::function<double(std::string_view)>& largura_de);
// The same by the estimate.
std::vector<std::string> quebrar_em_linhas(std::string_view utf8, double tamanho_px, double largura);

}  // namespace quelmo::overlay
