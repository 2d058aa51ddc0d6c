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

std::string_view nome_do_motivo_da_comparacao(MotivoDaComparacao m);
std::string_view nome_da_decisao(DecisaoDaGeracao d);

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

json::JsonOrdenado comparacao_para_json(const ComparacaoDeGeracao& c);
json::JsonOrdenado nota_dos_artefatos_para_json(const std::optional<NotaDosArtefatos>& n);

}  // namespace quelmo::frame_boost

namespace quelmo::json {
template <>
struct Leitura<frame_boost::PerfilDeGeracao> {
  static Resultado<frame_boost::PerfilDeGeracao> ler(const Valor& v);
};
template <>
struct Leitura<frame_boost::ArtefatoDeGeracao> {
  static Resultado<frame_boost::ArtefatoDeGeracao> ler(const Valor& v);
};
template <>
struct Leitura<frame_boost::IntensidadeDoArtefato> {
  static Resultado<frame_boost::IntensidadeDoArtefato> ler(const Valor& v);
};
}  // namespace quelmo::json
