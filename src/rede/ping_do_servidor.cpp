#include "rede/ping_do_servidor.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "acesso/brancos.hpp"
#include "acesso/powershell.hpp"
#include "base/json.hpp"
#include "rede/jogo_da_rede.hpp"
#include "rede/servidor_do_jogo.hpp"
#include "scripts/testes_de_rede_ps.hpp"
#include "so/plataforma.hpp"
#include "so/rede.hpp"
#include "scripts/trechos.hpp"

namespace quelmo::rede {
namespace {

constexpr std::uint32_t LIMITE_DO_POWERSHELL_S = 120;
constexpr auto LIMITE_DA_PORTA = std::chrono::seconds(2);

}  // namespace

std::optional<std::vector<RespostaPing>> ler_respostas_de_ping(std::string_view saida) {
  const auto texto = acesso::aparar_brancos(saida);
  if (texto.empty()) return std::nullopt;
  auto lido = json::analisar(texto);
  if (!lido || !lido->is_array()) return std::nullopt;
  std::vector<RespostaPing> r;
  for (const auto& e : *lido) {
    if (!e.is_object()) return std::nullopt;
    auto ok = e.find("ok");
    if (ok == e.end() || !ok->is_boolean()) return std::nullopt;
    RespostaPing p;
    p.ok = ok->get<bool>();
    if (auto ms = e.find("ms"); ms != e.end() && !ms->is_null()) {
      if (!ms->is_number() || !std::isfinite(ms->get<double>())) return std::nullopt;
      p.ms = ms->get<double>();
    }
    r.push_back(p);
  }
  return r;
}

MedidaDoServidor resumir_serie_do_servidor(std::string servidor, const std::vector<RespostaPing>& serie) {
  MedidaDoServidor m;
  m.servidor = std::move(servidor);
  m.situacao.tentativas = static_cast<std::uint32_t>(serie.size());
  const auto sucessos = static_cast<std::uint32_t>(std::count_if(serie.begin(), serie.end(), [](auto& p) { return p.ok; }));
  m.situacao.perdidas = m.situacao.tentativas - sucessos;
  m.situacao.tipo = serie.empty() ? TipoDeSituacao::SemDados : TipoDeSituacao::Medida;
  std::vector<double> v;
  for (const auto& p : serie)
    if (p.ok && p.ms) v.push_back(*p.ms);
  if (v.size() >= 2) {
    double soma = 0;
    for (std::size_t i = 1; i < v.size(); ++i) soma += std::abs(v[i] - v[i - 1]);
    m.jitter_ms = soma / static_cast<double>(v.size() - 1);
  }
  if (!v.empty()) {
    std::sort(v.begin(), v.end());
    m.mediana_ms = v[v.size() / 2];
  }
  return m;
}

std::optional<PontoDoServidor> ler_ponto_do_servidor(std::string_view texto) {
  const auto dois_pontos = texto.rfind(':');
  PontoDoServidor p;
  p.host = std::string(dois_pontos == std::string_view::npos ? texto : texto.substr(0, dois_pontos));
  if (!so::ler_endereco_ip(p.host)) return std::nullopt;
  if (dois_pontos != std::string_view::npos) p.porta = ler_porta_decimal(texto.substr(dois_pontos + 1));
  return p;
}

MedidaDoServidor pingar_servidor_do_jogo() {
  MedidaDoServidor sem_dados;
  const auto achado = descobrir_servidor_do_jogo();
  if (!achado || acesso::aparar_brancos(*achado).empty()) return sem_dados;
  sem_dados.servidor = *achado;
  const auto ponto = ler_ponto_do_servidor(*achado);
  if (!ponto) return sem_dados;
  // Only the canonical text of a parsed address ever reaches the script.
  auto literal = acesso::aspas_powershell(so::ler_endereco_ip(ponto->host)->texto());
  if (!literal) return sem_dados;
  const auto r = acesso::rodar_powershell(trechos::preencher(scripts::PING_DO_SERVIDOR, {{"host", *literal}}),
                                          LIMITE_DO_POWERSHELL_S);
  std::vector<RespostaPing> serie;
  if (r && r->sucesso)
    if (auto lida = ler_respostas_de_ping(r->saida_padrao)) serie = std::move(*lida);
  MedidaDoServidor m = resumir_serie_do_servidor(*achado, serie);
  auto& s = m.situacao;
  so::Rede* rede = so::rede();
  if (rede && s.tentativas > 0 && s.perdidas * 2 >= s.tentativas && ponto->porta) {
    const auto aceitou = rede->conectar_tcp(*so::ler_endereco_ip(ponto->host), *ponto->porta, LIMITE_DA_PORTA);
    if (aceitou) s.tipo = s.perdidas == s.tentativas ? TipoDeSituacao::DescartaPing : TipoDeSituacao::LimitaPing;
  }
  return m;
}

}  // namespace quelmo::rede
