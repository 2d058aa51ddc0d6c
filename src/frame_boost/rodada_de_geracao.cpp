/*
 * Rounds numbers for the pacing figures and turns a Valor into JSON and back. Reading goes by the
 * tag: `origem` picks the variant, then only that variant's fields are asked for and the rest keep
 * the defaults of Valor. Writing mirrors it, so what one side emits the other accepts.
 */
#include "frame_boost/rodada_de_geracao.hpp"

#include <nlohmann/json.hpp>
#include <array>
#include <cmath>

namespace quelmo::frame_boost {

double arredondar_casas(double x, int casas) {
  const double escala = std::pow(10.0, casas);
  return std::round(x * escala) / escala;
}

}  // namespace quelmo::frame_boost

namespace quelmo::json {

using frame_boost::BaseDaEstimativa;
using frame_boost::MotivoDoDesconhecido;

// The variant's own fields are required.
Resultado<frame_boost::Valor> Leitura<frame_boost::Valor>::ler(const Valor& v) {
  constexpr std::string_view ESPERADO = "internally tagged enum Valor";
  if (!v.e_objeto()) return v.erro_tipo(ESPERADO);
  auto tag = v.membro("origem");
  if (!tag) return v.erro("missing field `origem`");
  constexpr auto& ORIGENS = Variantes<frame_boost::Valor::Origem>::nomes;
  auto indice = ler_identificador_de_variante(*tag, std::span<const std::string_view>(ORIGENS.data(), ORIGENS.size()));
  if (!indice) return std::unexpected(std::move(indice.error()));
  frame_boost::Valor r;
  // The index is a position in the list of names, so that list must keep the order of the
  // enumerators of Origem.
  r.origem = static_cast<frame_boost::Valor::Origem>(*indice);
  const Valor c = v.como_conteudo();
  switch (r.origem) {
    case frame_boost::Valor::Origem::Medido: {
      LeitorDeObjeto l(c, "struct variant Valor::Medido");
      l.localizar("origem", LeitorDeObjeto::Presenca::Opcional);
      r.valor = l.campo<double>("valor");
      // The fields are read without a check of their own; a failure among them comes out here,
      // before r can be returned.
      if (auto f = l.concluir(); !f) return std::unexpected(std::move(f.error()));
      break;
    }
    case frame_boost::Valor::Origem::Estimado: {
      LeitorDeObjeto l(c, "struct variant Valor::Estimado");
      l.localizar("origem", LeitorDeObjeto::Presenca::Opcional);
      r.valor = l.campo<double>("valor");
      r.base = l.campo<BaseDaEstimativa>("base");
      if (auto f = l.concluir(); !f) return std::unexpected(std::move(f.error()));
      break;
    }
    case frame_boost::Valor::Origem::Desconhecido: {
      LeitorDeObjeto l(c, "struct variant Valor::Desconhecido");
      l.localizar("origem", LeitorDeObjeto::Presenca::Opcional);
      r.motivo = l.campo<MotivoDoDesconhecido>("motivo");
      if (auto f = l.concluir(); !f) return std::unexpected(std::move(f.error()));
      break;
    }
  }
  return r;
}

JsonOrdenado Escrita<frame_boost::Valor>::escrever(const frame_boost::Valor& v) {
  using O = frame_boost::Valor::Origem;
  JsonOrdenado j;
  j["origem"] = json::escrever(v.origem);
  // Fields outside the variant are left out, not written as zeros: an unknown value carries
  // `motivo` and no `valor`.
  switch (v.origem) {
    case O::Medido: j["valor"] = v.valor; break;
    case O::Estimado:
      j["valor"] = v.valor;
      j["base"] = json::escrever(v.base);
      break;
    case O::Desconhecido: j["motivo"] = json::escrever(v.motivo); break;
  }
  return j;
}

}  // namespace quelmo::json
