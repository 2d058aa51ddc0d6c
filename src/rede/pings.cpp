#include "rede/pings.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

#include "so/log.hpp"
#include "so/plataforma.hpp"

namespace quelmo::rede {
namespace {

constexpr std::size_t BYTES_DO_ECO = 32;
constexpr std::uint8_t BYTE_DO_ECO = 0x4F;  // 'O'
constexpr std::uint32_t TEMPO_LIMITE_MS = 1000;
constexpr std::uint8_t TTL_DA_SERIE = 64;
constexpr auto PAUSA = std::chrono::milliseconds(250);

std::optional<TipoDeResposta> tipo_do_status(so::StatusIp s) {
  switch (s) {
    case so::IP_TTL_EXPIRED_TRANSIT: return TipoDeResposta::Expirou;
    case so::IP_SUCCESS: return TipoDeResposta::Respondeu;
    case so::IP_DEST_NET_UNREACHABLE:
    case so::IP_DEST_HOST_UNREACHABLE:
    case so::IP_DEST_PORT_UNREACHABLE: return TipoDeResposta::Inalcancavel;
    default: return std::nullopt;
  }
}

struct AlvoDoPing {
  std::mutex trava;
  so::EnderecoIp alvo = ALVO_PADRAO_DO_PING;
};

AlvoDoPing& alvo_da_execucao() {
  return so::plataforma().pertences.obter<AlvoDoPing>([] { return std::make_shared<AlvoDoPing>(); });
}

}  // namespace

so::EnderecoIp alvo_do_ping() {
  // Pure summaries read the target too, with no run around them.
  if (!so::ha_plataforma()) return ALVO_PADRAO_DO_PING;
  auto& a = alvo_da_execucao();
  std::lock_guard t(a.trava);
  return a.alvo;
}

void definir_alvo_do_ping(const so::EnderecoIp& alvo) {
  auto& a = alvo_da_execucao();
  std::lock_guard t(a.trava);
  a.alvo = alvo;
}

Sonda ecoar(const so::EnderecoIp& alvo, std::uint8_t ttl) {
  Sonda s;
  s.ttl = ttl;
  so::Rede* rede = so::rede();
  if (!rede) return s;
  so::PedidoDeEco p;
  p.destino = alvo;
  p.dados.assign(BYTES_DO_ECO, BYTE_DO_ECO);
  p.ttl = ttl;
  p.tempo_limite_ms = TEMPO_LIMITE_MS;
  const so::RespostaDeEco r = rede->eco(p);
  if (!r.handle_aberto && r.erro == so::ERRO_REDE_NEGADA)
    base::anotar_no_log(base::NivelDoLog::Error, "eco para " + alvo.texto() +
                                                     " recusado: daqui só saem ecos para este computador (127.0.0.0/8, ::1)");
  // The call's own return value is not consulted: the first reply record says it all.
  if (!r.handle_aberto || r.de.zerado()) return s;
  const auto tipo = tipo_do_status(r.status);
  if (!tipo) return s;
  s.ms = r.ida_e_volta_ms;
  s.de = r.de;
  s.tipo = tipo;
  return s;
}

std::vector<Sonda> sondar_salto(so::Duracao inicio, TetoDeSaltos& teto, std::uint32_t sondas,
                                const so::EnderecoIp& alvo, std::uint8_t ttl) {
  std::vector<Sonda> r;
  auto& relogio = so::relogio();
  for (std::uint32_t i = 0; i < sondas; ++i) {
    const std::uint8_t c = teto.load();
    if (c < ttl || c == 0) break;
    const auto vaga = std::chrono::milliseconds(std::int64_t{i} * 1000 + (std::int64_t{ttl} - 1) * 1000 / c);
    const auto passado = std::max(so::Duracao::zero(), relogio.monotonico() - inicio);
    if (vaga > passado) relogio.dormir(vaga - passado);
    if (teto.load() < ttl) break;
    Sonda s = ecoar(alvo, ttl);
    if (s.respondeu()) {
      std::uint8_t atual = teto.load();
      while (atual > ttl && !teto.compare_exchange_weak(atual, ttl)) {
      }
    }
    r.push_back(std::move(s));
  }
  return r;
}

SerieDePing pingar_por(so::Duracao duracao) {
  SerieDePing serie;
  auto& relogio = so::relogio();
  const auto prazo = relogio.monotonico() + duracao;
  // The deadline is looked at only before an echo: the last one may end up to ~1.25 s after it.
  const so::EnderecoIp alvo = alvo_do_ping();
  while (relogio.monotonico() < prazo) {
    const Sonda s = ecoar(alvo, TTL_DA_SERIE);
    // A success reported from another address is not the target's own answer.
    serie.push_back(s.respondeu() && s.de == alvo ? s.ms : std::nullopt);
    relogio.dormir(PAUSA);
  }
  return serie;
}

std::optional<double> mediana_dos_pings(const SerieDePing& serie) {
  std::vector<std::uint32_t> v;
  for (const auto& s : serie)
    if (s) v.push_back(*s);
  if (v.empty()) return std::nullopt;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  if (n % 2) return static_cast<double>(v[n / 2]);
  return (static_cast<double>(v[n / 2 - 1]) + static_cast<double>(v[n / 2])) * 0.5;
}

std::vector<double> diferencas_sucessivas(const SerieDePing& serie) {
  std::vector<double> diferencas;
  std::optional<std::uint32_t> anterior;
  for (const auto& s : serie) {
    if (!s) continue;
    if (anterior) diferencas.push_back(std::abs(static_cast<double>(*s) - static_cast<double>(*anterior)));
    anterior = s;
  }
  return diferencas;
}

std::optional<JanelaDeRede> resumir_pings(std::string_view jogo, std::uint64_t quando, const SerieDePing& serie) {
  const auto respondidas = std::count_if(serie.begin(), serie.end(), [](const auto& s) { return s.has_value(); });
  if (respondidas == 0) return std::nullopt;

  const auto diferencas = diferencas_sucessivas(serie);
  double variacao = 0;
  for (double d : diferencas) variacao += d;
  if (!diferencas.empty()) variacao /= static_cast<double>(diferencas.size());

  JanelaDeRede j;
  j.jogo = std::string(jogo);
  j.quando = quando;
  j.ping_ms = *mediana_dos_pings(serie);
  j.variacao_ms = variacao;
  j.perda_pct = static_cast<double>(serie.size() - static_cast<std::size_t>(respondidas)) * 100.0 /
                static_cast<double>(serie.size());
  return j;
}

std::uint64_t contar_giros_ate(so::Duracao prazo) {
  auto& relogio = so::relogio();
  volatile std::uint64_t observado = 0;
  std::uint64_t x = 1, contagem = 0;
  while (relogio.monotonico() < prazo) {
    for (int i = 0; i < 4096; ++i) {
      x = x * 6364136223846793005ull + 1442695040888963407ull;
      x ^= x >> 33;
    }
    observado = x;
    contagem += 4096;
  }
  (void)observado;
  return contagem;
}

}  // namespace quelmo::rede
