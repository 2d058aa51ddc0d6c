#include "monitor/captura_de_retrato.hpp"

#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <map>

#include "monitor/historico_de_desempenho.hpp"
#include "so/plataforma.hpp"
#include "so/tempo.hpp"

namespace quelmo::monitor {
namespace {

namespace rep = medicao::repeticoes;

void pausar(const ServicosDoRetrato& s, std::uint64_t segundos) {
  if (s.pausar) {
    s.pausar(segundos);
    return;
  }
  so::relogio().dormir(std::chrono::seconds(segundos));
}

// A failed history step never fails the capture: the baseline is already stored.
void passo_do_historico(const Baseline& b) {
  if (auto r = anotar_captura_no_historico(b); !r)
    fmt::print(stderr, "histórico de desempenho não foi atualizado: {}\n", r.error());
}

}  // namespace

Protocolo protocolo_para(PerfilDeCarga p) {
  switch (p) {
    case PerfilDeCarga::Ocioso:
    case PerfilDeCarga::AreaDeTrabalho: return {5, 3, false};
    case PerfilDeCarga::Cpu:
    case PerfilDeCarga::Gpu:
    case PerfilDeCarga::Disco: return {4, 8, true};
    case PerfilDeCarga::Jogo: return {3, 20, true};
  }
  return {5, 3, false};
}

std::uint64_t execucoes_do_protocolo(const Protocolo& p) { return p.repeticoes + (p.descarta_primeira ? 1 : 0); }

json::JsonOrdenado protocolo_do_perfil_para_json(PerfilDeCarga p) {
  const Protocolo pr = protocolo_para(p);
  json::JsonOrdenado x = json::JsonOrdenado::object();
  x["repeticoes"] = pr.repeticoes;
  x["segundos_por_repeticao"] = pr.segundos_por_repeticao;
  x["descarta_primeira"] = pr.descarta_primeira;
  json::JsonOrdenado j = json::JsonOrdenado::object();
  j["protocolo"] = std::move(x);
  j["execucoes"] = execucoes_do_protocolo(pr);
  j["duracao_estimada_s"] = execucoes_do_protocolo(pr) * pr.segundos_por_repeticao;
  return j;
}

Resultado<Baseline> capturar_baseline(PerfilDeCarga perfil, const ServicosDoRetrato& s) {
  const std::uint64_t mudancas = s.contar_mudancas();
  auto retrato = s.tirar_retrato();
  if (!retrato) return std::unexpected(std::move(retrato.error()));
  Baseline b;
  b.quando = base::agora_unix();
  b.perfil = perfil;
  b.identidade = coletar_identidade(mudancas);
  b.telemetria = std::move(retrato->telemetry);
  if (auto g = guardar_baseline(b); !g) return std::unexpected(std::move(g.error()));
  passo_do_historico(b);
  return b;
}

Resultado<Baseline> capturar_baseline_repetido(PerfilDeCarga perfil, const ServicosDoRetrato& s) {
  const Protocolo p = protocolo_para(perfil);
  const std::uint64_t execucoes = execucoes_do_protocolo(p);
  const std::uint64_t mudancas = s.contar_mudancas();
  std::map<std::string, std::vector<double>> amostras;
  std::optional<medicao::Telemetry> ultimo;
  for (std::uint64_t i = 0; i < execucoes; ++i) {
    auto retrato = s.tirar_retrato();
    if (!retrato) return std::unexpected(std::move(retrato.error()));
    ultimo = std::move(retrato->telemetry);
    if (!(p.descarta_primeira && i == 0))
      for (const auto& [chave, m] : ultimo->metrics)
        if (m.value) amostras[chave].push_back(*m.value);
    if (i + 1 < execucoes) pausar(s, p.segundos_por_repeticao);
  }
  if (!ultimo) return std::unexpected(std::string("nenhuma repetição foi executada"));
  Baseline b;
  for (const auto& [chave, valores] : amostras)
    if (auto r = rep::resumir_repeticoes(chave, valores)) b.incerteza.push_back(std::move(*r));
  b.quando = base::agora_unix();
  b.perfil = perfil;
  b.identidade = coletar_identidade(mudancas);
  b.telemetria = std::move(*ultimo);
  if (auto g = guardar_baseline(b); !g) return std::unexpected(std::move(g.error()));
  passo_do_historico(b);
  return b;
}

}  // namespace quelmo::monitor
