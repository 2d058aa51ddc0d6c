/*
 * Declares how a comparison of rounds is reported: point totals, the differences between two
 * rounds, a decision with its reasons, and a separate grade for artefacts. The artefact grade
 * feeds the comparison through its nivel, so avaliar_artefatos comes first when the player has
 * reported something. The tables at the end give the enums and result structs the names they carry
 * in JSON, and must change together with the types they describe.
 */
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

// One round's total beside the three parts it is reported with. The defaulted equality compares
// the doubles exactly, with no tolerance, so totals that differ only by rounding are unequal.
struct PontosDaRodada {
  double total = 0;
  double fluidez = 0;
  double resposta = 0;
  double estabilidade = 0;
  bool operator==(const PontosDaRodada&) const = default;
};

// Starts out as Inconclusivo with no reasons and zero confidence, so a comparison that is never
// filled in does not read as advice to keep or switch off.
struct ComparacaoDeGeracao {
  PerfilDeGeracao perfil = PerfilDeGeracao::Equilibrado;
  PontosDaRodada pontos_desligado;
  PontosDaRodada pontos_ligado;
  // These three are optional so that an unknown difference stays apart from a measured 0.
  std::optional<double> exibido_pct;
  std::optional<double> renderizado_pct;
  std::optional<double> atraso_acrescentado_ms;
  DecisaoDaGeracao decisao = DecisaoDaGeracao::Inconclusivo;
  // A list rather than a single value, because several reasons can hold for one decision.
  std::vector<MotivoDaComparacao> motivos;
  double confianca_pct = 0;
};

// The default value already reads as grade 0 and Limpo, which is why an empty report gives no
// grade at all instead of this default.
struct NotaDosArtefatos {
  double nota = 0;
  NivelDosArtefatos nivel = NivelDosArtefatos::Limpo;
  bool operator==(const NotaDosArtefatos&) const = default;
};

using ArtefatoRelatado = std::pair<ArtefatoDeGeracao, IntensidadeDoArtefato>;

PontosDaRodada pontuar_rodada_de_geracao(const RodadaDeGeracao& r, PerfilDeGeracao perfil, std::uint32_t hz);
// One profile and one refresh rate serve both rounds. Leave artefatos empty when the player
// reported nothing; passing Limpo would claim a report that was never made.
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

// Names are matched to enumerators by position, here and in the tables below, so a new enumerator
// needs its string at the same place in the list.
QUELMO_VARIANTES(quelmo::frame_boost::PerfilDeGeracao, "Competitivo", "Equilibrado", "MaximaFluidez");
QUELMO_VARIANTES(quelmo::frame_boost::DecisaoDaGeracao, "Manter", "Desligar", "Inconclusivo");
QUELMO_VARIANTES(quelmo::frame_boost::MotivoDaComparacao,
    "AmostraCurta", "RenderizadoCaiu", "RitmoPiorou", "AtrasoAcrescentadoAlto", "ArtefatosIncomodos", "PontuacaoSubiu",
    "PontuacaoCaiu", "DiferencaPequena", "ExibidoDesconhecido", "PassouDoMonitor", "CenaNaoRepetivel",
    "MultiplicadorNaoConfere");
QUELMO_VARIANTES(quelmo::frame_boost::ArtefatoDeGeracao,
    "Fantasmas", "InterfaceTremida", "BordasQuebradas", "RespostaPesada", "Borrado");
QUELMO_VARIANTES(quelmo::frame_boost::IntensidadeDoArtefato, "Nenhuma", "Leve", "Forte");
QUELMO_VARIANTES(quelmo::frame_boost::NivelDosArtefatos, "Limpo", "Aceitavel", "Incomodo");

// The keys are literals separate from the members: renaming a member leaves the JSON alone, while
// changing a literal changes what readers of the JSON see.
QUELMO_DESCRICAO(quelmo::frame_boost::PontosDaRodada) {
  static inline const auto campos = std::tuple{
      campo("total", &R::total),
      campo("fluidez", &R::fluidez),
      campo("resposta", &R::resposta),
      campo("estabilidade", &R::estabilidade),
  };
};
// The two point structs nest as objects through the description above, and the enums are written
// through the name tables.
QUELMO_DESCRICAO(quelmo::frame_boost::ComparacaoDeGeracao) {
  static inline const auto campos = std::tuple{
      campo("perfil", &R::perfil),
      campo("pontos_desligado", &R::pontos_desligado),
      campo("pontos_ligado", &R::pontos_ligado),
      campo("exibido_pct", &R::exibido_pct),
      campo("renderizado_pct", &R::renderizado_pct),
      campo("atraso_acrescentado_ms", &R::atraso_acrescentado_ms),
      campo("decisao", &R::decisao),
      campo("motivos", &R::motivos),
      campo("confianca_pct", &R::confianca_pct),
  };
};
QUELMO_DESCRICAO(quelmo::frame_boost::NotaDosArtefatos) {
  static inline const auto campos = std::tuple{
      campo("nota", &R::nota),
      campo("nivel", &R::nivel),
  };
};
