#include "diagnostico/achado_da_maquina.hpp"

namespace quelmo::diagnostico {
namespace {

using json::JsonOrdenado;

JsonOrdenado acao_para_json(const std::optional<AcaoDeCorrecao>& a) {
  if (!a) return nullptr;
  JsonOrdenado j = JsonOrdenado::object();
  j["comando"] = a->comando;
  j["argumento"] = a->argumento ? JsonOrdenado(*a->argumento) : JsonOrdenado(nullptr);
  j["rotulo"] = a->rotulo;
  j["exige_admin"] = a->exige_admin;
  return j;
}

JsonOrdenado lista_de_achados(const std::vector<AchadoDaMaquina>& achados) {
  JsonOrdenado l = JsonOrdenado::array();
  for (const auto& a : achados) l.push_back(achado_da_maquina_para_json(a));
  return l;
}

}  // namespace

std::string_view nome_da_origem(OrigemDoAchado o) {
  switch (o) {
    case OrigemDoAchado::Memoria: return "Memoria";
    case OrigemDoAchado::Firmware: return "Firmware";
    case OrigemDoAchado::Saude: return "Saude";
    case OrigemDoAchado::Conflitos: return "Conflitos";
    case OrigemDoAchado::Prontidao: return "Prontidao";
    case OrigemDoAchado::Gargalo: return "Gargalo";
    case OrigemDoAchado::Termico: return "Termico";
    case OrigemDoAchado::Boot: return "Boot";
    case OrigemDoAchado::Disco: return "Disco";
    case OrigemDoAchado::Monitor: return "Monitor";
    case OrigemDoAchado::ConfigDoJogo: return "ConfigDoJogo";
    case OrigemDoAchado::PlacaDeVideo: return "PlacaDeVideo";
    case OrigemDoAchado::Pressao: return "Pressao";
    case OrigemDoAchado::Esgotamento: return "Esgotamento";
  }
  return "Prontidao";
}

std::string_view nome_da_causa(CausaDoAchado c) {
  switch (c) {
    case CausaDoAchado::Memoria: return "Memoria";
    case CausaDoAchado::Armazenamento: return "Armazenamento";
    case CausaDoAchado::Refrigeracao: return "Refrigeracao";
    case CausaDoAchado::Configuracao: return "Configuracao";
    case CausaDoAchado::Conflito: return "Conflito";
    case CausaDoAchado::Indefinida: return "Indefinida";
  }
  return "Indefinida";
}

std::string_view nome_da_prioridade(PrioridadeDeRecuperacao p) {
  switch (p) {
    case PrioridadeDeRecuperacao::P0: return "P0";
    case PrioridadeDeRecuperacao::P1: return "P1";
    case PrioridadeDeRecuperacao::P2: return "P2";
    case PrioridadeDeRecuperacao::P3: return "P3";
  }
  return "P3";
}

std::string_view nome_do_perdido(Perdido p) {
  switch (p) {
    case Perdido::Sim: return "Sim";
    case Perdido::Nao: return "Nao";
    case Perdido::Incerto: return "Incerto";
  }
  return "Incerto";
}

JsonOrdenado achado_da_maquina_para_json(const AchadoDaMaquina& a) {
  JsonOrdenado j = JsonOrdenado::object();
  j["id"] = a.id;
  j["origem"] = nome_da_origem(a.origem);
  j["causa"] = nome_da_causa(a.causa);
  j["title"] = a.title;
  j["measured"] = a.measured;
  j["advice"] = a.advice;
  j["severity"] = jogos::serialize_severity(a.severity);
  j["fix_location"] = jogos::serialize_fix_location(a.fix_location);
  serializar_confianca(j, a.confianca);
  j["acao"] = acao_para_json(a.acao);
  return j;
}

JsonOrdenado diagnostico_para_json(const DiagnosticoDaMaquina& d) {
  JsonOrdenado j = JsonOrdenado::object();
  j["frase"] = d.frase;
  j["detalhe"] = d.detalhe;
  j["principal"] = d.principal ? achado_da_maquina_para_json(*d.principal) : JsonOrdenado(nullptr);
  j["corroboracoes"] = lista_de_achados(d.corroboracoes);
  j["achados"] = lista_de_achados(d.achados);
  JsonOrdenado lacunas = JsonOrdenado::array();
  for (const auto& l : d.lacunas) {
    JsonOrdenado x = JsonOrdenado::object();
    x["origem"] = nome_da_origem(l.origem);
    x["o_que"] = l.o_que;
    x["por_que"] = l.por_que;
    lacunas.push_back(std::move(x));
  }
  j["lacunas"] = std::move(lacunas);
  JsonOrdenado itens = JsonOrdenado::array();
  for (const auto& [id, p] : d.recuperacao.itens) itens.push_back(JsonOrdenado::array({id, nome_da_prioridade(p)}));
  JsonOrdenado rec = JsonOrdenado::object();
  rec["perdido"] = nome_do_perdido(d.recuperacao.perdido);
  rec["itens"] = std::move(itens);
  j["recuperacao"] = std::move(rec);
  return j;
}

std::string escrever_diagnostico(const DiagnosticoDaMaquina& d) { return json::escrever_json_compacto(diagnostico_para_json(d)); }

AchadoDaMaquina montar_achado(OrigemDoAchado origem, std::string id, std::string title, std::string measured,
                              std::string advice, Severity severity, FixLocation fix_location) {
  AchadoDaMaquina a;
  a.origem = origem;
  a.title = std::move(title);
  a.measured = std::move(measured);
  a.advice = std::move(advice);
  a.severity = severity;
  a.fix_location = fix_location;
  if (origem == OrigemDoAchado::Prontidao) {
    a.confianca = Confianca::Inferido;
    a.causa = id == "trim" || id == "paginacao" ? CausaDoAchado::Armazenamento : CausaDoAchado::Configuracao;
    if (id == "trim") a.acao = AcaoDeCorrecao{"fix_readiness", "trim", "Ligar o TRIM do SSD", true};
    if (id == "plano_de_terceiro")
      a.acao = AcaoDeCorrecao{"apply_optimization", "plano_quelmo", "Aplicar o plano de energia do QUELMO", true};
  }
  a.id = std::move(id);
  return a;
}

}  // namespace quelmo::diagnostico
