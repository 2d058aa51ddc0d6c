/*
 * Decides which frame generation a measurement belongs to, taking the strongest evidence first:
 * generated frames in the capture summary, then the own generator's answer, then a scan of process
 * names. The scan comes last, so no process list is taken when an earlier answer settles it.
 */
#include "frame_boost/geracao.hpp"

#include <string>

#include "base/textos.hpp"
#include "so/plataforma.hpp"

namespace quelmo::frame_boost {
namespace {

// Names are made valid UTF-8 and lower-cased before the search; a failed listing counts as not
// running.
bool lossless_rodando() {
  if (!so::plataforma().informacao) return false;
  auto processos = so::informacao().processos();
  if (!processos) return false;
  for (const auto& p : *processos)
    if (base::minusculas(base::utf8_com_substituicao(p.nome)).find("losslessscaling") != std::string::npos) return true;
  return false;
}

}  // namespace

std::string_view nome_da_geracao(GeracaoVista g) {
  switch (g) {
    case GeracaoVista::NenhumaVisivel: return "NenhumaVisivel";
    case GeracaoVista::QuelmoFg: return "QuelmoFg";
    case GeracaoVista::LosslessScaling: return "LosslessScaling";
    case GeracaoVista::IdentificadaNosQuadros: return "IdentificadaNosQuadros";
  }
  return "NenhumaVisivel";
}

// Exact match, case included. A new variant must join this list too, or its written name reads
// back as none.
std::optional<GeracaoVista> geracao_de_nome(std::string_view nome) {
  for (auto g : {GeracaoVista::NenhumaVisivel, GeracaoVista::QuelmoFg, GeracaoVista::LosslessScaling,
                 GeracaoVista::IdentificadaNosQuadros})
    if (nome == nome_da_geracao(g)) return g;
  return std::nullopt;
}

GeracaoVista geracao_em_uso(const std::optional<medicao::Resumo>& resumo, const ConsultasDoGeradorProprio& gerador_proprio) {
  if (resumo && (!resumo->geradores.empty() || resumo->quadros_gerados > 0)) return GeracaoVista::IdentificadaNosQuadros;
  if (gerador_proprio.gerando && gerador_proprio.gerando()) return GeracaoVista::QuelmoFg;
  if (lossless_rodando()) return GeracaoVista::LosslessScaling;
  return GeracaoVista::NenhumaVisivel;
}

}  // namespace quelmo::frame_boost
