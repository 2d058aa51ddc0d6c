#pragma once
// The mouse's real report rate: raw input heard by a hidden window for a few seconds, the intervals of
// the mouse that sent the most, the rate from their median, its steadiness and one sentence. And the
// path mouse movement takes through Windows' pointer settings.
#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/json.hpp"
#include "base/resultado.hpp"
#include "travadas/marcas.hpp"

namespace quelmo::travadas {

// Zeros dropped; fewer than 200 left: none; else 1,000,000 ÷ the median.
std::optional<double> taxa_dos_intervalos(std::span<const std::uint64_t> intervalos_us);

struct MedidaDoMouse {
  std::optional<double> taxa_hz;
  std::optional<std::uint32_t> nominal;
  std::uint64_t relatos = 0;
  std::optional<double> estavel_pct;
  std::string frase;
};

// The analysis once the window is gone: the kept intervals (1 … 49,999 µs) of the busiest mouse.
MedidaDoMouse avaliar_intervalos_do_mouse(const std::vector<std::uint64_t>& intervalos_us);

// Blocking; owns its window and registration for the seconds (2 … 10) it listens.
Resultado<MedidaDoMouse> medir_taxa_do_mouse(std::uint32_t segundos);

json::JsonOrdenado medida_do_mouse_para_json(const MedidaDoMouse& m);

// ---- Pointer path ----

enum class AchadoDoMouse : std::uint8_t { AceleracaoLigada, BarraAbaixoDoMeio, BarraAcimaDoMeio };

struct CaminhoDoMouse {
  std::optional<bool> aceleracao;
  std::optional<std::int64_t> barra;
  std::optional<double> taxa_hz;
  std::vector<AchadoDoMouse> achados;
  std::vector<std::string> falta;
};

// Reads HKCU\Control Panel\Mouse "MouseSpeed" and "MouseSensitivity", text values only.
CaminhoDoMouse examinar_caminho_do_mouse(std::span<const std::uint64_t> intervalos_us);
json::JsonOrdenado caminho_do_mouse_para_json(const CaminhoDoMouse& c);

}  // namespace quelmo::travadas
