#include "prova/diagnostico_da_partida.hpp"

namespace quelmo::prova {

std::string_view nome_do_tipo_de_causa(TipoDeCausa t) {
  switch (t) {
    case TipoDeCausa::Processador: return "Processador";
    case TipoDeCausa::PlacaDeVideo: return "PlacaDeVideo";
    case TipoDeCausa::PresoNaTaxaDoMonitor: return "PresoNaTaxaDoMonitor";
    case TipoDeCausa::LimiteDeFps: return "LimiteDeFps";
    case TipoDeCausa::CalorOuEnergia: return "CalorOuEnergia";
    case TipoDeCausa::DiscoNosTrancos: return "DiscoNosTrancos";
    case TipoDeCausa::QuadroCopiado: return "QuadroCopiado";
  }
  return "Processador";
}

std::string_view nome_da_confianca_da_causa(ConfiancaDaCausa c) {
  switch (c) {
    case ConfiancaDaCausa::Alta: return "Alta";
    case ConfiancaDaCausa::Media: return "Media";
    case ConfiancaDaCausa::Hipotese: return "Hipotese";
  }
  return "Hipotese";
}

std::string_view nome_da_ajuda(Ajuda a) {
  switch (a) {
    case Ajuda::PerfilGraficoMaisLeve: return "PerfilGraficoMaisLeve";
    case Ajuda::MenosCargaNoProcessador: return "MenosCargaNoProcessador";
    case Ajuda::PlanoDeEnergiaQuelmo: return "PlanoDeEnergiaQuelmo";
    case Ajuda::FecharProgramasPesados: return "FecharProgramasPesados";
    case Ajuda::TirarLimiteDeFps: return "TirarLimiteDeFps";
    case Ajuda::ConferirRefrigeracao: return "ConferirRefrigeracao";
    case Ajuda::JogoNoSsd: return "JogoNoSsd";
    case Ajuda::TelaCheiaOuSemBordaComFlip: return "TelaCheiaOuSemBordaComFlip";
    case Ajuda::MaisResolucaoOuQualidade: return "MaisResolucaoOuQualidade";
    case Ajuda::BaixarResolucao: return "BaixarResolucao";
  }
  return "PerfilGraficoMaisLeve";
}

DiagnosticoDaPartida diagnostico_sem_partida() {
  DiagnosticoDaPartida d;
  d.lacunas.emplace_back(LACUNA_SEM_PARTIDA);
  return d;
}

json::JsonOrdenado serializar_ajuda(Ajuda a) { return nome_da_ajuda(a); }

void serializar_lista_de_ajudas(json::JsonOrdenado& objeto, std::string_view chave, std::span<const Ajuda> lista) {
  json::JsonOrdenado l = json::JsonOrdenado::array();
  for (Ajuda a : lista) l.push_back(serializar_ajuda(a));
  objeto[std::string(chave)] = std::move(l);
}

json::JsonOrdenado serializar_causa_da_partida(const CausaDaPartida& c) {
  json::JsonOrdenado j = json::JsonOrdenado::object();
  j["tipo"] = nome_do_tipo_de_causa(c.tipo);
  j["confianca"] = nome_da_confianca_da_causa(c.confianca);
  j["evidencia"] = c.evidencia;
  serializar_lista_de_ajudas(j, "ajuda", c.ajuda);
  serializar_lista_de_ajudas(j, "nao_ajuda", c.nao_ajuda);
  j["janelas"] = c.janelas;
  return j;
}

json::JsonOrdenado serializar_diagnostico_da_partida(const DiagnosticoDaPartida& d) {
  json::JsonOrdenado j = json::JsonOrdenado::object();
  j["jogo"] = d.jogo ? json::JsonOrdenado(*d.jogo) : json::JsonOrdenado(nullptr);
  j["titulo"] = d.titulo ? json::JsonOrdenado(*d.titulo) : json::JsonOrdenado(nullptr);
  j["janelas_lidas"] = d.janelas_lidas;
  json::JsonOrdenado causas = json::JsonOrdenado::array();
  for (const auto& c : d.causas) causas.push_back(serializar_causa_da_partida(c));
  j["causas"] = std::move(causas);
  j["lacunas"] = d.lacunas;
  return j;
}

}  // namespace quelmo::prova
