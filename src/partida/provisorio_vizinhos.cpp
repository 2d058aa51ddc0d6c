// PROVISIONAL — see provisorio_vizinhos.hpp. Delete this file when src/rede, src/frame_boost and
// src/comunidade bring the real bodies (two definitions of one function would otherwise pick one
// silently in a static link).
#include "partida/provisorio_vizinhos.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "base/textos.hpp"
#include "medicao/estatistica.hpp"
#include "rede/pings.hpp"
#include "so/plataforma.hpp"

namespace quelmo::frame_boost {

GeracaoVista geracao_em_uso(const std::optional<medicao::Resumo>& presentmon) {
  if (presentmon && presentmon->quadros_gerados > 0) return GeracaoVista::IdentificadaNosQuadros;
  const auto lista = so::informacao().processos();
  if (lista && std::any_of(lista->begin(), lista->end(), [](const so::InformacaoDeProcesso& p) {
        return base::minusculas(p.nome) == "losslessscaling.exe";
      }))
    return GeracaoVista::LosslessScaling;
  return GeracaoVista::NenhumaVisivel;
}

}  // namespace quelmo::frame_boost

namespace quelmo::comunidade {
void enviar_partida_para_a_comunidade(const nlohmann::ordered_json&) {}
}  // namespace quelmo::comunidade

namespace quelmo::partida {
std::optional<std::uint64_t> versao_do_driver_dxgi(const so::AdaptadorDxgi&) { return std::nullopt; }
}  // namespace quelmo::partida

namespace quelmo::rede {

// No network seam in this build: every echo "answers" in 20 ms, one every 250 ms of machine time.
std::vector<Sonda> sondar_ping_durante(std::chrono::milliseconds duracao) {
  auto& relogio = so::relogio();
  const auto fim = relogio.monotonico() + duracao;
  std::vector<Sonda> sondas;
  while (relogio.monotonico() < fim) {
    sondas.push_back({true, 20.0});
    relogio.dormir(std::chrono::milliseconds(250));
  }
  return sondas;
}

std::optional<JanelaDeRede> resumir_pings(std::string_view jogo, std::uint64_t quando, const std::vector<Sonda>& sondas) {
  std::vector<double> idas;
  for (const auto& s : sondas)
    if (s.respondida) idas.push_back(s.ida_e_volta_ms);
  if (idas.empty()) return std::nullopt;
  double variacao = 0;
  for (std::size_t i = 1; i < idas.size(); ++i) variacao += std::abs(idas[i] - idas[i - 1]);
  if (idas.size() > 1) variacao /= static_cast<double>(idas.size() - 1);
  const double perda = static_cast<double>(sondas.size() - idas.size()) * 100.0 / static_cast<double>(sondas.size());
  return JanelaDeRede{std::string(jogo), quando, *medicao::calcular_mediana(idas), variacao, perda};
}

}  // namespace quelmo::rede
