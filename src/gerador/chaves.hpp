#pragma once
// The generator's variants and tuning, chosen by QUELMO_FG_* environment variables.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quelmo::gerador {

// A value as read from the environment: absent, or its bytes (possibly not UTF-8).
using ValorDoAmbiente = std::optional<std::string_view>;

struct TriploDis {
  float amortecimento = 0.05f;
  float iteracoes = 6;
  float folga = 0.2f;
  friend bool operator==(const TriploDis&, const TriploDis&) = default;
};

struct ParDaBusca {
  float penalidade = 0.02f;
  float vantagem = 0.1f;
  friend bool operator==(const ParDaBusca&, const ParDaBusca&) = default;
};

// A reading plus whether a bound had to pull a value in (logged once by the process-wide reader).
template <class T>
struct Lido {
  T valor;
  bool limitado = false;
};

inline constexpr float RAIO_MAXIMO_DIS = 8;
inline constexpr float ITERACOES_MAXIMAS_DIS = 32;

std::uint32_t ler_niveis_dis(ValorDoAmbiente v);
// Radii beyond 8 or iterations beyond 32 make one pass run for seconds on a software rasteriser (and
// trip the driver's watchdog on a card), so they are pulled into range here.
Lido<std::array<float, 4>> ler_raios_dis(ValorDoAmbiente v);
Lido<TriploDis> ler_triplo_dis(ValorDoAmbiente v);
ParDaBusca ler_par_da_busca(ValorDoAmbiente v);

struct FlagsDeVariante {
  bool busca_por_blocos = false;
  bool dis = true;
  bool final_suave = false;
  bool oclusao = true;
  friend bool operator==(const FlagsDeVariante&, const FlagsDeVariante&) = default;
};

FlagsDeVariante flags_de_variante(ValorDoAmbiente busca, ValorDoAmbiente final, ValorDoAmbiente oclusao);
bool propagacao_ligada(ValorDoAmbiente propaga);

// Fixed for the run (its platform's environment) from the first call.
struct AjustesDoProcesso {
  std::uint32_t niveis_dis = 3;
  std::array<float, 4> raios_dis = {2, 2, 0, 0};
  TriploDis triplo_dis;
  ParDaBusca par_da_busca;
  bool inverter = false;
};
const AjustesDoProcesso& ajustes_do_processo();

// Read from the installed platform's environment at each call.
FlagsDeVariante flags_de_variante_do_ambiente();
bool propagacao_ligada_no_ambiente();
bool ver_vetores_no_ambiente();

}  // namespace quelmo::gerador
