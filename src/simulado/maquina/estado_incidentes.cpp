/*
 * Turns scheduled incidents into JSON and back, and tells whether one is in effect at a given
 * instant. One name table serves both directions: the enum value indexes it when writing, and a
 * linear search gives the index back when reading.
 */
#include "simulado/maquina/estado_incidentes.hpp"

#include <stdexcept>

namespace quelmo::so::simulado {

namespace {
// The order must match the enumerators of TipoDeIncidente, because the enum value is the index; a
// name out of step would read stored incidents back as another type.
constexpr std::string_view NOMES_DE_INCIDENTE[] = {"engasgo",         "latencia-do-disco", "paginas-lidas",
                                                   "memoria-compartilhada", "carga-do-nucleo", "carga-do-processo"};
}

std::string_view nome_do_incidente(TipoDeIncidente t) { return NOMES_DE_INCIDENTE[static_cast<std::size_t>(t)]; }

std::optional<TipoDeIncidente> incidente_de_nome(std::string_view nome) {
  for (std::size_t i = 0; i < std::size(NOMES_DE_INCIDENTE); ++i)
    if (NOMES_DE_INCIDENTE[i] == nome) return static_cast<TipoDeIncidente>(i);
  return std::nullopt;
}

// The span is half-open: a start of 1000 and a duration of 500 cover 1000 to 1499, so an incident
// starting at 1500 does not overlap it.
bool incidente_ativo(const IncidenteSimulado& i, std::int64_t utc_ns) {
  return utc_ns >= i.inicio_utc_ns && utc_ns < i.inicio_utc_ns + i.duracao_ns;
}

nlohmann::ordered_json incidentes_para_json(const std::vector<IncidenteSimulado>& v) {
  nlohmann::ordered_json r = nlohmann::ordered_json::array();
  for (const auto& i : v)
    r.push_back({{"tipo", nome_do_incidente(i.tipo)},
                 {"valor", i.valor},
                 {"alvo", i.alvo},
                 {"inicio_utc_ns", i.inicio_utc_ns},
                 {"duracao_ns", i.duracao_ns}});
  return r;
}

std::vector<IncidenteSimulado> incidentes_de_json(const nlohmann::ordered_json& j) {
  if (!j.is_array()) throw std::runtime_error("campo incidentes: esperada uma lista");
  std::vector<IncidenteSimulado> r;
  for (const auto& x : j) {
    // A missing key, a wrong kind and an unknown type all leave through the catch below with the
    // field's name in front. Of the five keys, "alvo" alone may be left out.
    try {
      IncidenteSimulado i;
      const auto tipo = incidente_de_nome(x.at("tipo").get<std::string>());
      if (!tipo) throw std::runtime_error("tipo desconhecido");
      i.tipo = *tipo;
      i.valor = x.at("valor").get<double>();
      i.alvo = x.value("alvo", std::string());
      i.inicio_utc_ns = x.at("inicio_utc_ns").get<std::int64_t>();
      i.duracao_ns = x.at("duracao_ns").get<std::int64_t>();
      r.push_back(std::move(i));
    } catch (const std::exception& e) {
      throw std::runtime_error(std::string("campo incidentes: ") + e.what());
    }
  }
  return r;
}

}  // namespace quelmo::so::simulado
