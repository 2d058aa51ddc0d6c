#include "prova/receita_da_partida.hpp"

#include <algorithm>

#include "jogos/catalogo.hpp"
#include "partida/portao.hpp"

namespace quelmo::prova {
namespace {

json::JsonOrdenado estrategia_para_json(const EstrategiaDeJogo& e) {
  json::JsonOrdenado j = json::JsonOrdenado::object();
  if (std::holds_alternative<EstrategiaPlanoQuelmo>(e)) j["tipo"] = "PlanoQuelmo";
  if (const auto* p = std::get_if<EstrategiaPerfilGrafico>(&e)) {
    j["tipo"] = "PerfilGrafico";
    j["perfil"] = nome_do_perfil_grafico(p->perfil);
  }
  if (std::holds_alternative<EstrategiaModoJogo>(e)) j["tipo"] = "ModoJogo";
  return j;
}

std::string_view nome_do_resultado(ResultadoLembrado r) {
  switch (r) {
    case ResultadoLembrado::Ganhou: return "Ganhou";
    case ResultadoLembrado::Piorou: return "Piorou";
    case ResultadoLembrado::SemDiferenca: return "SemDiferenca";
  }
  return "SemDiferenca";
}

std::string_view nome_de_como_provar(ComoProvar c) {
  switch (c) {
    case ComoProvar::ProvaNoJogo: return "ProvaNoJogo";
    case ComoProvar::ProximasPartidas: return "ProximasPartidas";
    case ComoProvar::PeloCliente: return "PeloCliente";
  }
  return "ProximasPartidas";
}

json::JsonOrdenado oferta_para_json(const OfertaDeProva& o) {
  json::JsonOrdenado j = json::JsonOrdenado::object();
  std::visit(
      [&](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, Oferecer>) j["estado"] = "Oferecer";
        if constexpr (std::is_same_v<T, NaoOferecer>) {
          j["estado"] = "NaoOferecer";
          j["quando"] = x.quando;
          j["contexto"] = x.contexto == ContextoNaoOferecido::Igual ? "Igual" : "NaoLido";
        }
        if constexpr (std::is_same_v<T, ProvarDeNovo>) {
          j["estado"] = "ProvarDeNovo";
          j["quando"] = x.quando;
        }
        if constexpr (std::is_same_v<T, JaProvado>) {
          j["estado"] = "JaProvado";
          j["resultado"] = nome_do_resultado(x.resultado);
          j["quando"] = x.quando;
        }
      },
      o);
  return j;
}

json::JsonOrdenado texto_ou_nulo(const std::optional<std::string>& t) {
  return t ? json::JsonOrdenado(*t) : json::JsonOrdenado(nullptr);
}

json::JsonOrdenado ambiente_da_lembranca(const partida::Ambiente& a) {
  json::JsonOrdenado j = json::JsonOrdenado::object();
  j["driver"] = texto_ou_nulo(a.driver);
  j["windows"] = texto_ou_nulo(a.windows);
  j["placa"] = texto_ou_nulo(a.placa);
  j["bios"] = texto_ou_nulo(a.bios);
  j["quelmo"] = texto_ou_nulo(a.quelmo);
  return j;
}

}  // namespace

std::string_view nome_do_perfil_grafico(PerfilGrafico p) {
  switch (p) {
    case PerfilGrafico::SemTeto: return "SemTeto";
    case PerfilGrafico::Equilibrado: return "Equilibrado";
    case PerfilGrafico::Competitivo: return "Competitivo";
  }
  return "Equilibrado";
}

std::vector<PerfilAplicado> perfis_aplicados_do_historico(std::span<const mudancas::AppliedOptimization> entradas) {
  static constexpr std::pair<std::string_view, PerfilGrafico> IDS[] = {
      {"config_jogo_sem_teto", PerfilGrafico::SemTeto},
      {"config_jogo_equilibrado", PerfilGrafico::Equilibrado},
      {"config_jogo_competitivo", PerfilGrafico::Competitivo},
  };
  std::vector<PerfilAplicado> r;
  for (const auto& e : entradas) {
    const auto* id = std::find_if(std::begin(IDS), std::end(IDS), [&](const auto& p) { return p.first == e.optimization_id; });
    if (id == std::end(IDS)) continue;
    for (const auto& c : e.changes) {
      if (const auto* g = std::get_if<mudancas::GameConfig>(&c)) {
        r.push_back(PerfilAplicado{id->second, jogos::obter_chave_do_jogo(g->jogo)});
        break;
      }
    }
  }
  return r;
}

bool plano_aplicado_no_historico(std::span<const mudancas::AppliedOptimization> entradas) {
  return std::any_of(entradas.begin(), entradas.end(),
                     [](const auto& e) { return e.optimization_id == "plano_quelmo"; });
}

Resultado<ReceitaDaPartida> montar_receita_da_partida(std::span<const PerfilAplicado>, bool) {
  auto medicoes = partida::ler_historico_de_medicoes(partida::montar_caminho_das_medicoes());
  if (!medicoes) return std::unexpected(std::move(medicoes.error()));
  ReceitaDaPartida r;
  if (medicoes->empty()) {
    r.diagnostico = diagnostico_sem_partida();
  } else {
    // No causes are found yet: the record only names the game of the newest match.
    const partida::MedicaoAutomatica* ultima = &medicoes->front();
    for (const auto& m : *medicoes)
      if (m.quando >= ultima->quando) ultima = &m;
    r.diagnostico.jogo = ultima->jogo;
  }
  const auto portao = partida::ler_portao();
  if (portao.tipo == partida::LeituraDoPortao::Tipo::Ilegivel) r.memoria_ilegivel = portao.motivo;
  return r;
}

json::JsonOrdenado receita_para_json(const ReceitaDaPartida& r) {
  json::JsonOrdenado j = json::JsonOrdenado::object();
  j["diagnostico"] = serializar_diagnostico_da_partida(r.diagnostico);
  json::JsonOrdenado por_causa = json::JsonOrdenado::array();
  for (const auto& [causa, sugestoes] : r.por_causa) {
    json::JsonOrdenado lista = json::JsonOrdenado::array();
    for (const auto& s : sugestoes) {
      json::JsonOrdenado x = json::JsonOrdenado::object();
      x["ajuste"] = serializar_ajuda(s.ajuste);
      x["estrategia"] = s.estrategia ? estrategia_para_json(*s.estrategia) : json::JsonOrdenado(nullptr);
      x["aplicado"] = s.aplicado;
      x["oferta"] = oferta_para_json(s.oferta);
      x["como_provar"] = nome_de_como_provar(s.como_provar);
      lista.push_back(std::move(x));
    }
    por_causa.push_back(json::JsonOrdenado::array({serializar_causa_da_partida(causa), std::move(lista)}));
  }
  j["por_causa"] = std::move(por_causa);
  json::JsonOrdenado lembrancas = json::JsonOrdenado::array();
  for (const auto& l : r.lembrancas) {
    json::JsonOrdenado x = json::JsonOrdenado::object();
    x["estrategia"] = estrategia_para_json(l.estrategia);
    x["jogo"] = l.jogo;
    x["resultado"] = nome_do_resultado(l.resultado);
    x["quando"] = l.quando;
    x["ambiente"] = ambiente_da_lembranca(l.ambiente);
    lembrancas.push_back(std::move(x));
  }
  j["lembrancas"] = std::move(lembrancas);
  j["memoria_ilegivel"] = texto_ou_nulo(r.memoria_ilegivel);
  return j;
}

}  // namespace quelmo::prova
