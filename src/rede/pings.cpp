#include "rede/pings.hpp"

#include <algorithm>
#include <cmath>

#include "so/plataforma.hpp"

namespace quelmo::rede {
namespace {

constexpr std::size_t BYTES_DO_ECO = 32;
constexpr std::uint8_t BYTE_DO_ECO = 0x4F;  // 'O'
constexpr std::uint32_t TEMPO_LIMITE_MS = 1000;
constexpr std::uint8_t TTL = 64;
constexpr auto PAUSA = std::chrono::milliseconds(250);

// Only the target's own echo reply counts; a router's answer, an unreachable or a time-out is a loss.
Sonda ecoar(so::Rede* rede, const so::EnderecoIp& alvo) {
  if (!rede) return {};
  so::PedidoDeEco p;
  p.destino = alvo;
  p.dados.assign(BYTES_DO_ECO, BYTE_DO_ECO);
  p.ttl = TTL;
  p.tempo_limite_ms = TEMPO_LIMITE_MS;
  const so::RespostaDeEco r = rede->eco(p);
  if (!r.handle_aberto || r.status != so::IP_SUCCESS || r.de.zerado() || r.de != alvo) return {};
  return {true, static_cast<double>(r.ida_e_volta_ms)};
}

}  // namespace

std::vector<Sonda> sondar_ping_durante(std::chrono::milliseconds duracao) {
  std::vector<Sonda> sondas;
  const auto alvo = so::ler_endereco_ip(ALVO_DO_PING);
  auto& relogio = so::relogio();
  const auto prazo = relogio.monotonico() + duracao;
  // The deadline is looked at only before an echo: the last one may end up to ~1.25 s after it.
  while (relogio.monotonico() < prazo) {
    sondas.push_back(alvo ? ecoar(so::rede(), *alvo) : Sonda{});
    relogio.dormir(PAUSA);
  }
  return sondas;
}

std::optional<JanelaDeRede> resumir_pings(std::string_view jogo, std::uint64_t quando,
                                          const std::vector<Sonda>& sondas) {
  std::vector<double> respondidas;
  for (const auto& s : sondas)
    if (s.respondida) respondidas.push_back(s.ida_e_volta_ms);
  if (respondidas.empty()) return std::nullopt;

  // Successive among the answered ones: a loss between two answers does not break their pair.
  double variacao = 0;
  for (std::size_t i = 1; i < respondidas.size(); ++i) variacao += std::abs(respondidas[i] - respondidas[i - 1]);
  if (respondidas.size() > 1) variacao /= static_cast<double>(respondidas.size() - 1);

  std::vector<double> ordenadas = respondidas;
  std::sort(ordenadas.begin(), ordenadas.end());
  const std::size_t n = ordenadas.size();
  const double mediana = n % 2 ? ordenadas[n / 2] : (ordenadas[n / 2 - 1] + ordenadas[n / 2]) * 0.5;

  JanelaDeRede j;
  j.jogo = std::string(jogo);
  j.quando = quando;
  j.ping_ms = mediana;
  j.variacao_ms = variacao;
  j.perda_pct = static_cast<double>(sondas.size() - respondidas.size()) * 100.0 / static_cast<double>(sondas.size());
  return j;
}

}  // namespace quelmo::rede
