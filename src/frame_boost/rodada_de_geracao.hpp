#pragma once
// One measured round of a game with or without frame generation, as the measuring command answers it
// and as its callers hand it back to the judges. Every rate and latency carries where it came from,
// so a number that was only estimated is never taken for a measured one.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "base/json.hpp"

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

std::string_view nome_da_tecnologia(TecnologiaDeGeracao t);
std::optional<TecnologiaDeGeracao> tecnologia_de_nome(std::string_view nome);
std::string_view nome_da_base(BaseDaEstimativa b);
std::string_view nome_do_motivo_desconhecido(MotivoDoDesconhecido m);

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

json::JsonOrdenado valor_para_json(const Valor& v);
json::JsonOrdenado ritmo_para_json(const Ritmo& r);
json::JsonOrdenado rodada_para_json(const RodadaDeGeracao& r);

}  // namespace quelmo::frame_boost

namespace quelmo::json {
// Object (any key order, unknown keys skipped, no key twice) or array in field order.
template <>
struct Leitura<frame_boost::TecnologiaDeGeracao> {
  static Resultado<frame_boost::TecnologiaDeGeracao> ler(const Valor& v);
};
template <>
struct Leitura<frame_boost::Valor> {
  static Resultado<frame_boost::Valor> ler(const Valor& v);
};
template <>
struct Leitura<frame_boost::Ritmo> {
  static Resultado<frame_boost::Ritmo> ler(const Valor& v);
};
template <>
struct Leitura<frame_boost::Latencia> {
  static Resultado<frame_boost::Latencia> ler(const Valor& v);
};
template <>
struct Leitura<frame_boost::RodadaDeGeracao> {
  static Resultado<frame_boost::RodadaDeGeracao> ler(const Valor& v);
};
}  // namespace quelmo::json
