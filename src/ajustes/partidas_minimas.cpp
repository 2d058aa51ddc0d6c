#include "ajustes/partidas_minimas.hpp"
#include "base/json_opcional.hpp"

#include <algorithm>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "acesso/programas.hpp"
#include "base/pastas.hpp"
#include "base/textos.hpp"
#include "jogos/catalogo.hpp"
#include "medicao/estatistica.hpp"
#include "so/plataforma.hpp"

namespace quelmo::json {

template <>
struct Leitura<ajustes::GeracaoVista> {
  static Resultado<ajustes::GeracaoVista> ler(const Valor& v) {
    return ler_enum<ajustes::GeracaoVista>(v, {"NenhumaVisivel", "QuelmoFg", "LosslessScaling", "IdentificadaNosQuadros"});
  }
};

// Every key is registered in the writer's order so that the array form lines up; the keys this
// area does not use are only located, not checked.
template <>
struct Leitura<ajustes::MedicaoAutomatica> {
  static Resultado<ajustes::MedicaoAutomatica> ler(const Valor& v) {
    using P = LeitorDeObjeto::Presenca;
    LeitorDeObjeto l(v, "struct MedicaoAutomatica");
    ajustes::MedicaoAutomatica m;
    m.jogo = l.campo<std::string>("jogo");
    m.quando = l.campo<std::uint64_t>("quando");
    m.fps = l.campo<double>("fps");
    m.low_1pct = l.campo<double>("low_1pct");
    (void)l.campo<double>("engasgos_por_minuto");
    (void)l.campo<double>("segundos");
    m.confiavel = l.campo<bool>("confiavel");
    m.mudancas_aplicadas = l.campo<std::uint64_t>("mudancas_aplicadas");
    for (std::string_view k : {"ambiente", "frametime_medio_ms", "frametime_p95_ms", "frametime_p99_ms", "placa",
                               "cpu_uso_pct", "gpu_uso_pct", "trancos_com_disco_pct", "trancos_medidos", "governador"})
      (void)l.localizar(k, P::Opcional);
    m.geracao = l.opcional<ajustes::GeracaoVista>("geracao");
    const auto presentmon = l.localizar("presentmon", P::Opcional);
    m.com_presentmon = presentmon.has_value() && !presentmon->e_nulo();
    (void)l.localizar("quadros", P::Opcional);
    (void)l.localizar("configuracao_do_jogo", P::Opcional);
    (void)l.campo_ou<std::uint32_t>("versao_do_formato", 0);
    (void)l.localizar("eventos", P::Opcional);
    m.aplicadas = l.campo_ou<std::optional<std::vector<std::string>>>("aplicadas", std::nullopt);
    return l.concluir(std::move(m));
  }
};

}  // namespace quelmo::json

namespace quelmo::ajustes {
namespace {

bool nao_encontrado(so::CodigoDoSo c) {
  return c == so::ERRO_ARQUIVO_NAO_ENCONTRADO || c == so::ERRO_CAMINHO_NAO_ENCONTRADO;
}

bool esta_em(std::span<const MudancaEmVigor> em_vigor, std::string_view id) {
  return std::any_of(em_vigor.begin(), em_vigor.end(), [&](const MudancaEmVigor& e) { return e.id == id; });
}

std::optional<ResumoDoLado> resumir(const std::vector<const MedicaoAutomatica*>& lado) {
  if (lado.size() < 2) return std::nullopt;
  std::vector<double> fps, low;
  for (const auto* m : lado) {
    fps.push_back(m->fps);
    low.push_back(m->low_1pct);
  }
  return ResumoDoLado{*medicao::calcular_mediana(fps), *medicao::calcular_mediana(low), lado.size()};
}

std::optional<double> variacao(double antes, double depois) {
  if (!(antes > 0)) return std::nullopt;
  return (depois - antes) / antes * 100.0;
}

json::JsonOrdenado resumo_para_json(const std::optional<ResumoDoLado>& r) {
  if (!r) return nullptr;
  json::JsonOrdenado j = json::JsonOrdenado::object();
  j["fps"] = r->fps;
  j["low_1pct"] = r->low_1pct;
  j["amostras"] = r->amostras;
  return j;
}


}  // namespace

std::string montar_caminho_das_medicoes() {
  return base::juntar_caminho(base::obter_pasta_de_dados(), "medicoes.json");
}

Resultado<std::vector<MedicaoAutomatica>> ler_medicoes_do_texto(std::string_view texto) {
  return json::ler_texto<std::vector<MedicaoAutomatica>>(texto);
}

std::vector<MedicaoAutomatica> filtrar_medicoes_do_mesmo_tipo(std::vector<MedicaoAutomatica> medicoes) {
  struct MaisNova {
    std::uint64_t quando = 0;
    bool com_presentmon = false;
  };
  std::unordered_map<std::string, MaisNova> por_jogo;
  std::vector<std::string> chaves;
  chaves.reserve(medicoes.size());
  for (const auto& m : medicoes) {
    chaves.push_back(jogos::obter_chave_do_jogo(m.jogo));
    auto [it, novo] = por_jogo.try_emplace(chaves.back(), MaisNova{m.quando, m.com_presentmon});
    if (!novo && m.quando >= it->second.quando) it->second = MaisNova{m.quando, m.com_presentmon};
  }
  std::vector<MedicaoAutomatica> r;
  r.reserve(medicoes.size());
  for (std::size_t i = 0; i < medicoes.size(); ++i)
    if (medicoes[i].com_presentmon == por_jogo[chaves[i]].com_presentmon) r.push_back(std::move(medicoes[i]));
  return r;
}

Resultado<std::vector<MedicaoAutomatica>> carregar_medicoes_comparaveis() {
  auto bytes = so::arquivos().ler(montar_caminho_das_medicoes());
  if (!bytes) {
    if (nao_encontrado(bytes.error())) return std::vector<MedicaoAutomatica>{};
    return falha("não consegui ler o histórico de medições: " + acesso::texto_do_erro_do_so(bytes.error()));
  }
  if (!base::utf8_valido(*bytes))
    return falha("não consegui ler o histórico de medições: stream did not contain valid UTF-8");
  auto lidas = ler_medicoes_do_texto(*bytes);
  if (!lidas) return falha("o histórico de medições está ilegível: " + lidas.error());
  std::erase_if(*lidas, [](const MedicaoAutomatica& m) { return m.geracao != GeracaoVista::NenhumaVisivel; });
  return filtrar_medicoes_do_mesmo_tipo(std::move(*lidas));
}

LadoDaPartida lado_da_partida(const MedicaoAutomatica& m, std::span<const MudancaEmVigor> em_vigor) {
  if (m.aplicadas) {
    std::vector<std::string_view> ids(m.aplicadas->begin(), m.aplicadas->end());
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    for (std::string_view id : ids)
      if (!esta_em(em_vigor, id)) return LadoDaPartida::Fora;
    return ids.size() == em_vigor.size() ? LadoDaPartida::Depois : LadoDaPartida::Antes;
  }
  // An older record holds only its count. An entry in the history now has stayed in place since its
  // timestamp (an undo removes it, a redo records it anew), so when the count equals the entries
  // already recorded at the match, those were exactly what it was measured with.
  const auto ja_estavam = static_cast<std::uint64_t>(
      std::count_if(em_vigor.begin(), em_vigor.end(), [&](const MudancaEmVigor& e) { return e.desde <= m.quando; }));
  if (m.mudancas_aplicadas != ja_estavam) return LadoDaPartida::Fora;
  return ja_estavam == em_vigor.size() ? LadoDaPartida::Depois : LadoDaPartida::Antes;
}

std::string_view nome_do_desfecho(Desfecho d) {
  switch (d) {
    case Desfecho::SemAmostra: return "SemAmostra";
    case Desfecho::Igual: return "Igual";
    case Desfecho::Melhorou: return "Melhorou";
    case Desfecho::Piorou: return "Piorou";
    case Desfecho::PiorouMuito: return "PiorouMuito";
  }
  return "SemAmostra";
}

ComparacaoPorJogo comparar_antes_e_depois(std::string_view jogo, std::span<const MedicaoAutomatica> medicoes,
                                          std::span<const MudancaEmVigor> em_vigor) {
  std::vector<const MedicaoAutomatica*> antes, depois;
  for (const auto& m : medicoes) {
    if (!m.confiavel || !base::iguais_sem_caixa_ascii(m.jogo, jogo)) continue;
    switch (lado_da_partida(m, em_vigor)) {
      case LadoDaPartida::Antes: antes.push_back(&m); break;
      case LadoDaPartida::Depois: depois.push_back(&m); break;
      case LadoDaPartida::Fora: break;
    }
  }
  ComparacaoPorJogo c;
  c.jogo = std::string(jogo);
  c.antes = resumir(antes);
  c.depois = resumir(depois);
  if (!c.antes || !c.depois) return c;
  c.variacao_fps_pct = variacao(c.antes->fps, c.depois->fps);
  c.variacao_low_pct = variacao(c.antes->low_1pct, c.depois->low_1pct);
  std::optional<double> pior;
  for (const auto& v : {c.variacao_fps_pct, c.variacao_low_pct})
    if (v && (!pior || *v < *pior)) pior = v;
  if (!pior) c.desfecho = Desfecho::SemAmostra;
  else if (*pior <= -20) c.desfecho = Desfecho::PiorouMuito;
  else if (*pior <= -8) c.desfecho = Desfecho::Piorou;
  else if (c.variacao_fps_pct && *c.variacao_fps_pct >= 8) c.desfecho = Desfecho::Melhorou;
  else c.desfecho = Desfecho::Igual;
  return c;
}

json::JsonOrdenado serializar_comparacao_por_jogo(const ComparacaoPorJogo& c) {
  json::JsonOrdenado j = json::JsonOrdenado::object();
  j["jogo"] = c.jogo;
  json::JsonOrdenado desfecho = json::JsonOrdenado::object();
  desfecho["desfecho"] = nome_do_desfecho(c.desfecho);
  j["desfecho"] = std::move(desfecho);
  j["antes"] = resumo_para_json(c.antes);
  j["depois"] = resumo_para_json(c.depois);
  j["variacao_fps_pct"] = json::ou_nulo(c.variacao_fps_pct);
  j["variacao_low_pct"] = json::ou_nulo(c.variacao_low_pct);
  return j;
}

}  // namespace quelmo::ajustes
