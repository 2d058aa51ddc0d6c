#pragma once
// Judging measured rounds: a base round against one with generation for a use profile (scores,
// reasons, keep or switch off, how far to trust it), the artefacts the player reports, and which of
// several rounds with generation is worth keeping. Pure: the same rounds always give the same answer.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json.hpp"
#include "base/registro.hpp"
#include "frame_boost/rodada_de_geracao.hpp"

namespace quelmo::frame_boost {

enum class PerfilDeGeracao : std::uint8_t { Competitivo, Equilibrado, MaximaFluidez };
enum class DecisaoDaGeracao : std::uint8_t { Manter, Desligar, Inconclusivo };
enum class MotivoDaComparacao : std::uint8_t {
  AmostraCurta,
  RenderizadoCaiu,
  RitmoPiorou,
  AtrasoAcrescentadoAlto,
  ArtefatosIncomodos,
  PontuacaoSubiu,
  PontuacaoCaiu,
  DiferencaPequena,
  ExibidoDesconhecido,
  PassouDoMonitor,
  CenaNaoRepetivel,
  MultiplicadorNaoConfere
};
enum class ArtefatoDeGeracao : std::uint8_t { Fantasmas, InterfaceTremida, BordasQuebradas, RespostaPesada, Borrado };
enum class IntensidadeDoArtefato : std::uint8_t { Nenhuma, Leve, Forte };
enum class NivelDosArtefatos : std::uint8_t { Limpo, Aceitavel, Incomodo };

struct PontosDaRodada {
  double total = 0;
  double fluidez = 0;
  double resposta = 0;
  double estabilidade = 0;
  bool operator==(const PontosDaRodada&) const = default;
};

struct ComparacaoDeGeracao {
  PerfilDeGeracao perfil = PerfilDeGeracao::Equilibrado;
  PontosDaRodada pontos_desligado;
  PontosDaRodada pontos_ligado;
  std::optional<double> exibido_pct;
  std::optional<double> renderizado_pct;
  std::optional<double> atraso_acrescentado_ms;
  DecisaoDaGeracao decisao = DecisaoDaGeracao::Inconclusivo;
  std::vector<MotivoDaComparacao> motivos;
  double confianca_pct = 0;
};

struct NotaDosArtefatos {
  double nota = 0;
  NivelDosArtefatos nivel = NivelDosArtefatos::Limpo;
  bool operator==(const NotaDosArtefatos&) const = default;
};

using ArtefatoRelatado = std::pair<ArtefatoDeGeracao, IntensidadeDoArtefato>;

PontosDaRodada pontuar_rodada_de_geracao(const RodadaDeGeracao& r, PerfilDeGeracao perfil, std::uint32_t hz);
ComparacaoDeGeracao comparar_rodadas_de_geracao(const RodadaDeGeracao& desligado, const RodadaDeGeracao& ligado,
                                                PerfilDeGeracao perfil, std::uint32_t hz,
                                                std::optional<NivelDosArtefatos> artefatos,
                                                std::optional<double> deriva_pct);
// None for an empty list.
std::optional<NotaDosArtefatos> avaliar_artefatos(std::span<const ArtefatoRelatado> artefatos);
// The position of the round to keep (the later one on equal totals), or none.
std::optional<std::size_t> escolher_melhor_rodada(const RodadaDeGeracao& desligado, std::span<const RodadaDeGeracao> testadas,
                                                  PerfilDeGeracao perfil, std::uint32_t hz);

}  // namespace quelmo::frame_boost

template <>
struct quelmo::json::Variantes<quelmo::frame_boost::PerfilDeGeracao> {
  static constexpr std::array<std::string_view, 3> nomes{"Competitivo", "Equilibrado", "MaximaFluidez"};
};
template <>
struct quelmo::json::Variantes<quelmo::frame_boost::DecisaoDaGeracao> {
  static constexpr std::array<std::string_view, 3> nomes{"Manter", "Desligar", "Inconclusivo"};
};
template <>
struct quelmo::json::Variantes<quelmo::frame_boost::MotivoDaComparacao> {
  static constexpr std::array<std::string_view, 12> nomes{
      "AmostraCurta",        "RenderizadoCaiu", "RitmoPiorou",      "AtrasoAcrescentadoAlto",
      "ArtefatosIncomodos",  "PontuacaoSubiu",  "PontuacaoCaiu",    "DiferencaPequena",
      "ExibidoDesconhecido", "PassouDoMonitor", "CenaNaoRepetivel", "MultiplicadorNaoConfere"};
};
template <>
struct quelmo::json::Variantes<quelmo::frame_boost::ArtefatoDeGeracao> {
  static constexpr std::array<std::string_view, 5> nomes{"Fantasmas", "InterfaceTremida", "BordasQuebradas", "RespostaPesada",
                                                         "Borrado"};
};
template <>
struct quelmo::json::Variantes<quelmo::frame_boost::IntensidadeDoArtefato> {
  static constexpr std::array<std::string_view, 3> nomes{"Nenhuma", "Leve", "Forte"};
};
template <>
struct quelmo::json::Variantes<quelmo::frame_boost::NivelDosArtefatos> {
  static constexpr std::array<std::string_view, 3> nomes{"Limpo", "Aceitavel", "Incomodo"};
};

template <>
struct quelmo::json::Descricao<quelmo::frame_boost::PontosDaRodada> {
  using P = frame_boost::PontosDaRodada;
  static constexpr std::string_view nome = "struct PontosDaRodada";
  static inline const auto campos = std::tuple{
      campo("total", &P::total),
      campo("fluidez", &P::fluidez),
      campo("resposta", &P::resposta),
      campo("estabilidade", &P::estabilidade),
  };
};
template <>
struct quelmo::json::Descricao<quelmo::frame_boost::ComparacaoDeGeracao> {
  using C = frame_boost::ComparacaoDeGeracao;
  static constexpr std::string_view nome = "struct ComparacaoDeGeracao";
  static inline const auto campos = std::tuple{
      campo("perfil", &C::perfil),
      campo("pontos_desligado", &C::pontos_desligado),
      campo("pontos_ligado", &C::pontos_ligado),
      campo("exibido_pct", &C::exibido_pct),
      campo("renderizado_pct", &C::renderizado_pct),
      campo("atraso_acrescentado_ms", &C::atraso_acrescentado_ms),
      campo("decisao", &C::decisao),
      campo("motivos", &C::motivos),
      campo("confianca_pct", &C::confianca_pct),
  };
};
template <>
struct quelmo::json::Descricao<quelmo::frame_boost::NotaDosArtefatos> {
  using N = frame_boost::NotaDosArtefatos;
  static constexpr std::string_view nome = "struct NotaDosArtefatos";
  static inline const auto campos = std::tuple{
      campo("nota", &N::nota),
      campo("nivel", &N::nivel),
  };
};
