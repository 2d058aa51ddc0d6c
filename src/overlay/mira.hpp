#pragma once
// The crosshair: its settings record, the check every crosshair passes, its JSON for the page, the
// equivalent Counter-Strike 2 console line, and the window "mira" at the game's centre with its thread.
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "base/resultado.hpp"
#include "overlay/janelas_por_cima.hpp"

namespace quelmo::overlay {

inline constexpr std::string_view ROTULO_DA_MIRA = "mira";

struct Mira {
  std::string estilo;  // "ponto", "cruz", "cruz-ponto", "circulo", "t"
  std::string cor;     // "#rrggbb"
  double tamanho = 10;
  double espessura = 2;
  double abertura = 4;
  double opacidade = 1;
  bool contorno = true;
  bool esconder_ao_mirar = false;
  bool operator==(const Mira&) const = default;
};

// An object by field name (esconder_ao_mirar may be left out), or an array of 7 or 8 values in field
// order. Types only; the ranges are conferir_mira's. The reason of a failure.
Resultado<Mira> mira_de_json(const nlohmann::json& j);
// The style known, the colour #rrggbb (lower-cased), the numbers clamped into their ranges.
Resultado<Mira> conferir_mira(const Mira& m);
// Compact, the eight keys in field order.
std::string mira_em_json(const Mira& m);
// One decimal, then trailing zeros and point dropped: 5.0 "5", -0.04 "-0".
std::string numero_curto(double x);
// The 14 commands joined with "; ", from a checked crosshair.
std::string texto_cs2_da_mira(const Mira& conferida);
// The page's fragment: the JSON in base64url without padding.
std::string fragmento_da_mira(const Mira& m);

struct EstadoDaMira {
  bool ligada = false;
  std::optional<std::string> jogo;
};

EstadoDaMira estado_da_mira();
void parar_mira(const AlcaDaCasca& alca);
// Stops a running crosshair, opens the window over the game and starts its thread.
Resultado<void> abrir_janela_da_mira(const AlcaDaCasca& alca, std::uint32_t pid, std::string jogo, const Mira& mira);
// A running crosshair takes the checked settings and its page redraws; none running: nothing.
Resultado<void> atualizar_mira(const AlcaDaCasca& alca, const Mira& conferida);

namespace teste {
bool esperar_fim_das_miras();
}  // namespace teste

}  // namespace quelmo::overlay
