#pragma once
// The network window of each measured match, rede-partidas.json: compact, oldest first, the newest
// 120 kept. One bad window makes the whole file read as empty.
#include <cstdint>
#include <string>
#include <vector>

#include "base/resultado.hpp"
#include "rede/pings.hpp"

namespace quelmo::partida {

inline constexpr std::size_t MAXIMO_DE_JANELAS_DE_REDE = 120;
inline constexpr std::uint64_t LIMITE_DA_REDE_PARTIDAS = 1024 * 1024;

// <data folder>\rede-partidas.json.
std::string montar_caminho_da_rede_partidas();

std::string serializar_janelas_de_rede(const std::vector<rede::JanelaDeRede>& janelas);
Resultado<std::vector<rede::JanelaDeRede>> ler_janelas_de_rede_do_texto(std::string_view texto);

// Never fails: a missing or unreadable file is an empty list.
std::vector<rede::JanelaDeRede> ler_rede_partidas();

// Appends one window, keeping the newest 120, saved atomically. An unreadable file is set aside
// once and a new list starts; a window with a value that is not a finite number is not written
// (it would make the whole file unreadable). The error text is for the WARN line.
Resultado<void> anexar_janela_de_rede(const rede::JanelaDeRede& janela);

}  // namespace quelmo::partida
