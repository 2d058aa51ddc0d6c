#pragma once
// Incidents placed on the machine's clock for a span: a hitch frame in a game, a slow disk, paging,
// shared graphics memory, one core or one program busy. The counters see them at the instant they
// are read and the frame model at the frames' counter stamps (both count from the boot instant).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace quelmo::so::simulado {

enum class TipoDeIncidente : std::uint8_t {
  Engasgo,               // a frame of `valor` ms in the game `alvo` (any game when empty)
  LatenciaDoDisco,       // Avg. Disk sec/Transfer of `valor` ms
  PaginasLidas,          // Pages Input/sec of `valor`
  MemoriaCompartilhada,  // `valor` MiB more shared graphics memory on the main card
  CargaDoNucleo,         // logical processor `alvo` (its index) at `valor` %
  CargaDoProcesso,       // the program `alvo` takes `valor` % of the machine more
};

struct IncidenteSimulado {
  TipoDeIncidente tipo = TipoDeIncidente::Engasgo;
  double valor = 0;
  std::string alvo;
  std::int64_t inicio_utc_ns = 0;
  std::int64_t duracao_ns = 1'000'000'000;
  bool operator==(const IncidenteSimulado&) const = default;
};

// "engasgo", "latencia-do-disco", "paginas-lidas", "memoria-compartilhada", "carga-do-nucleo",
// "carga-do-processo".
std::string_view nome_do_incidente(TipoDeIncidente t);
std::optional<TipoDeIncidente> incidente_de_nome(std::string_view nome);

bool incidente_ativo(const IncidenteSimulado& i, std::int64_t utc_ns);

nlohmann::ordered_json incidentes_para_json(const std::vector<IncidenteSimulado>& v);
// Throws std::runtime_error naming the field when a value does not fit.
std::vector<IncidenteSimulado> incidentes_de_json(const nlohmann::ordered_json& j);

}  // namespace quelmo::so::simulado
