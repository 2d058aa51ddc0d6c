#pragma once
// The saved result of the alternating power-plan proof and its share text.
#include <optional>
#include <string>

#include "base/resultado.hpp"
#include "turbo/resultado_da_prova.hpp"

namespace quelmo::prova {

inline constexpr std::string_view ARQUIVO_DA_PROVA_ALTERNADA = "prova_alternada.json";

// None for any failure (no file, not JSON, a required key missing); nothing is logged.
std::optional<turbo::ResultadoDaProva> ler_prova_alternada();

inline constexpr std::string_view TEXTO_SEM_PROVA =
    "Ainda não há prova no jogo nesta máquina. Com o jogo aberto, ligue o Turbo e toque em Provar: a prova alterna com "
    "e sem a mudança, e o resultado fica na Prova.";
inline constexpr std::string_view TEXTO_SEM_COMPARACAO_JUSTA =
    "A última prova não teve comparação justa (algo mudou no meio ou faltou rodada). Faça a prova de novo.";
inline constexpr std::string_view TEXTO_SEM_MARGEM =
    "A última prova não tem rodadas suficientes para ter margem de erro. Faça a prova de novo.";

// The share text of the saved proof, with the machine's processor, graphics card and the proof's
// local date; or the reason text. Blocking (registry and adapter reads).
Resultado<std::string> montar_texto_para_compartilhar();

}  // namespace quelmo::prova
