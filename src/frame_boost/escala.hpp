#pragma once
// What the scale pages share with the running generator: the sharpening in stops, and the slot through
// which a side-by-side comparison is asked for and handed back.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "base/registro.hpp"

namespace quelmo::frame_boost {

// The resolution-scale level: the monitor size divided by 1.3, 1.5, 1.7 and 2.0. Written by name.
enum class NivelDeEscala : std::uint8_t { UltraQualidade, Qualidade, Equilibrado, Desempenho };

std::string_view nome_do_nivel_de_escala(NivelDeEscala n);
// "Ultra qualidade", "Qualidade", "Equilibrado", "Desempenho".
std::string_view rotulo_do_nivel_de_escala(NivelDeEscala n);
double divisor_do_nivel_de_escala(NivelDeEscala n);

inline constexpr float NITIDEZ_INICIAL = 0.2f;

float nitidez_da_escala();
// A finite value is kept within 0 … 2; anything else stores the starting value.
void guardar_nitidez_da_escala(double stops);

struct ComparacaoPronta {
  std::vector<std::uint8_t> jogo;  // BMP file images
  std::vector<std::uint8_t> tela;
  std::uint32_t jogo_largura = 0, jogo_altura = 0;
  std::uint32_t tela_largura = 0, tela_altura = 0;
};

class ComparacaoDaEscala {
 public:
  enum class Estado { Nada, Pedida, Pronta };

  // Drops whatever the slot held.
  void pedir();
  bool pedida();
  Estado estado();
  void entregar(ComparacaoPronta pronta);
  // A ready result, leaving the slot empty; any other state stays.
  std::optional<ComparacaoPronta> tomar();

 private:
  std::mutex trava_;
  Estado estado_ = Estado::Nada;
  ComparacaoPronta pronta_;
};

ComparacaoDaEscala& comparacao_da_escala();

}  // namespace quelmo::frame_boost

QUELMO_VARIANTES(quelmo::frame_boost::NivelDeEscala, "UltraQualidade", "Qualidade", "Equilibrado", "Desempenho");
