#pragma once
// Whether Resizable BAR is on for the machine's NVIDIA card, read from nvidia-smi; other makers'
// cards are not covered and come out as "could not verify".
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.hpp"
#include "base/registro.hpp"

namespace quelmo::hardware {

enum class EstadoDoResizableBar : std::uint8_t { Ligado, DesligadoESuportado, DesligadoSemSuporte, NaoSei };
std::string_view nome_de(EstadoDoResizableBar e);
std::string_view nota_do_resizable_bar(EstadoDoResizableBar e);

struct VerificacaoDoResizableBar {
  std::string modelo;  // the card name nvidia-smi gave, trimmed; empty when it gave nothing
  std::string nota;
  EstadoDoResizableBar estado = EstadoDoResizableBar::NaoSei;
  bool operator==(const VerificacaoDoResizableBar&) const = default;
};

// Full Unicode upper case; bytes that are not UTF-8 kept as they are.
std::string maiusculas(std::string_view texto);

// The first line of "--query-gpu=name,memory.total --format=csv,noheader,nounits". Nothing for a
// line without a comma.
struct PlacaDoNvidiaSmi {
  std::string nome;
  std::optional<std::uint64_t> memoria_mib;
  bool operator==(const PlacaDoNvidiaSmi&) const = default;
};
std::optional<PlacaDoNvidiaSmi> interpretar_consulta_da_placa(std::string_view saida);

// The "Total" of the "BAR1 Memory Usage" section of "nvidia-smi -q", in MiB.
std::optional<std::uint64_t> total_do_bar1(std::string_view saida);

// The outcome for a card whose figures were read.
EstadoDoResizableBar decidir_resizable_bar(std::string_view nome, std::optional<std::uint64_t> memoria_mib,
                                           std::optional<std::uint64_t> bar1_mib);

// Runs nvidia-smi (by its full path only) up to twice, 60 s each. Never fails.
VerificacaoDoResizableBar checar_resizable_bar();
// {"estado", "modelo", "nota"}

}  // namespace quelmo::hardware

QUELMO_VARIANTES(quelmo::hardware::EstadoDoResizableBar,
    "Ligado", "DesligadoESuportado", "DesligadoSemSuporte", "NaoSei");
QUELMO_DESCRICAO(quelmo::hardware::VerificacaoDoResizableBar) {
  static inline const auto campos = std::tuple{
      campo("estado", &R::estado),
      campo("modelo", &R::modelo),
      campo("nota", &R::nota),
  };
};
