#pragma once
// cpuset.json in the data folder: the latest core-set result of every tested game, keyed by its
// lower-case executable name.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "base/json.hpp"
#include "base/resultado.hpp"
#include "medicao/estatistica.hpp"
#include "turbo/nucleos_automaticos.hpp"

namespace quelmo::turbo {

struct ResultadoCpuSet {
  std::string executavel;
  std::uint64_t quando = 0;
  EscolhaDeNucleos escolha = EscolhaDeNucleos::TodosOsNucleos;
  double fps_todos = 0, fps_desempenho = 0, low_todos = 0, low_desempenho = 0;
  medicao::repeticoes::Diferenca diferenca_fps, diferenca_low;
  bool operator==(const ResultadoCpuSet&) const = default;
};
using ResultadosCpuSet = std::map<std::string, ResultadoCpuSet>;

std::string_view nome_da_escolha_de_nucleos(EscolhaDeNucleos e);
std::string caminho_do_cpuset();
json::JsonOrdenado resultados_cpuset_para_json(const ResultadosCpuSet& r);
Resultado<ResultadosCpuSet> interpretar_resultados_cpuset(std::string_view texto);

// Empty when missing or unreadable; never fails.
ResultadosCpuSet ler_resultados_cpuset();
Resultado<void> guardar_resultados_cpuset(const ResultadosCpuSet& r);
// One read-modify-write under the store's lock; the file is rewritten even when nothing was removed.
Resultado<void> esquecer_resultado_cpuset(std::string_view executavel);
// Puts the record under its key, replacing an older one, under the same lock.
Resultado<void> guardar_resultado_cpuset(const ResultadoCpuSet& r);

}  // namespace quelmo::turbo

// Described in resultados_cpuset.cpp; the store is a map of them by executable.
template <>
struct quelmo::json::Leitura<quelmo::turbo::ResultadoCpuSet> {
  static Resultado<turbo::ResultadoCpuSet> ler(const Valor& v);
};
template <>
struct quelmo::json::Escrita<quelmo::turbo::ResultadoCpuSet> {
  static JsonOrdenado escrever(const turbo::ResultadoCpuSet& r);
};
