#pragma once
// One measured round of a game with or without frame generation, as the measuring command answers it
// and as its callers hand it back to the judges. Every rate and latency carries where it came from,
// so a number that was only estimated is never taken for a measured one.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "base/registro.hpp"

namespace quelmo::frame_boost {

enum class TecnologiaDeGeracao : std::uint8_t { DlssFg, FsrFg, SmoothMotion, Afmf, LosslessScaling, QUELMO };
enum class BaseDaEstimativa : std::uint8_t {
  MedidoVezesMultiplicador,
  MedidoDivididoPeloMultiplicador,
  IntervaloDoQuadro,
  UmQuadroRetido,
  SemGeracao
};
enum class MotivoDoDesconhecido : std::uint8_t { ExigeSensor, GeradorSemQuadros };

// Measured, estimated from another number, or unknown with the reason.
struct Valor {
  enum class Origem : std::uint8_t { Medido, Estimado, Desconhecido };
  Origem origem = Origem::Desconhecido;
  double valor = 0;
  BaseDaEstimativa base = BaseDaEstimativa::SemGeracao;
  MotivoDoDesconhecido motivo = MotivoDoDesconhecido::ExigeSensor;

  static Valor medido(double v) { return {Origem::Medido, v, {}, {}}; }
  static Valor estimado(double v, BaseDaEstimativa b) { return {Origem::Estimado, v, b, {}}; }
  static Valor desconhecido(MotivoDoDesconhecido m) { return {Origem::Desconhecido, 0, {}, m}; }
  bool conhecido() const { return origem != Origem::Desconhecido; }
  // Only the fields of its variant count.
  bool operator==(const Valor& o) const {
    if (origem != o.origem) return false;
    switch (origem) {
      case Origem::Medido: return valor == o.valor;
      case Origem::Estimado: return valor == o.valor && base == o.base;
      case Origem::Desconhecido: return motivo == o.motivo;
    }
    return false;
  }
};

struct Ritmo {
  std::uint64_t amostras = 0;
  double media_ms = 0;
  double p95_ms = 0;
  double p99_ms = 0;
  double low_1pct_fps = 0;
  double low_01pct_fps = 0;
  double oscilacao_ms = 0;
  double picos_por_minuto = 0;
  double consistencia = 0;
  bool confiavel = false;
  bool operator==(const Ritmo&) const = default;
};

struct Latencia {
  Valor renderizacao_ms;
  Valor acrescimo_da_geracao_ms;
  Valor jogo_ms;
  Valor tela_ms;
  bool operator==(const Latencia&) const = default;
};

struct RodadaDeGeracao {
  std::optional<TecnologiaDeGeracao> tecnologia;  // none: the base round
  std::uint8_t multiplicador = 1;
  Valor fps_renderizado;
  Valor fps_exibido;
  Ritmo ritmo_renderizado;
  std::optional<Ritmo> ritmo_exibido;
  Latencia latencia;
  std::optional<double> multiplicador_medido;
  std::vector<double> amostra_ms;
  double segundos = 0;
  bool operator==(const RodadaDeGeracao&) const = default;
};

// Halves away from zero, to `casas` decimals.
double arredondar_casas(double x, int casas);

}  // namespace quelmo::frame_boost

QUELMO_VARIANTES(quelmo::frame_boost::TecnologiaDeGeracao,
    "DlssFg", "FsrFg", "SmoothMotion", "Afmf", "LosslessScaling", "QUELMO");
QUELMO_VARIANTES(quelmo::frame_boost::BaseDaEstimativa,
    "MedidoVezesMultiplicador", "MedidoDivididoPeloMultiplicador", "IntervaloDoQuadro", "UmQuadroRetido", "SemGeracao");
QUELMO_VARIANTES(quelmo::frame_boost::MotivoDoDesconhecido, "ExigeSensor", "GeradorSemQuadros");
QUELMO_VARIANTES(quelmo::frame_boost::Valor::Origem, "Medido", "Estimado", "Desconhecido");

// Tagged by "origem", which may come anywhere among the keys; the variant's own fields follow it.
template <>
struct quelmo::json::Leitura<quelmo::frame_boost::Valor> {
  static Resultado<frame_boost::Valor> ler(const Valor& v);
};
template <>
struct quelmo::json::Escrita<quelmo::frame_boost::Valor> {
  static JsonOrdenado escrever(const frame_boost::Valor& v);
};

QUELMO_DESCRICAO(quelmo::frame_boost::Ritmo) {
  static inline const auto campos = std::tuple{
      campo("amostras", &R::amostras),
      campo("media_ms", &R::media_ms),
      campo("p95_ms", &R::p95_ms),
      campo("p99_ms", &R::p99_ms),
      campo("low_1pct_fps", &R::low_1pct_fps),
      campo("low_01pct_fps", &R::low_01pct_fps),
      campo("oscilacao_ms", &R::oscilacao_ms),
      campo("picos_por_minuto", &R::picos_por_minuto),
      campo("consistencia", &R::consistencia),
      campo("confiavel", &R::confiavel),
  };
};
QUELMO_DESCRICAO(quelmo::frame_boost::Latencia) {
  static inline const auto campos = std::tuple{
      campo("renderizacao_ms", &R::renderizacao_ms),
      campo("acrescimo_da_geracao_ms", &R::acrescimo_da_geracao_ms),
      campo("jogo_ms", &R::jogo_ms),
      campo("tela_ms", &R::tela_ms),
  };
};
QUELMO_DESCRICAO(quelmo::frame_boost::RodadaDeGeracao) {
  static inline const auto campos = std::tuple{
      campo("tecnologia", &R::tecnologia),
      campo("multiplicador", &R::multiplicador),
      campo("fps_renderizado", &R::fps_renderizado),
      campo("fps_exibido", &R::fps_exibido),
      campo("ritmo_renderizado", &R::ritmo_renderizado),
      campo("ritmo_exibido", &R::ritmo_exibido),
      campo("latencia", &R::latencia),
      campo("multiplicador_medido", &R::multiplicador_medido),
      campo("amostra_ms", &R::amostra_ms),
      campo("segundos", &R::segundos),
  };
};
