// The core-set results per game from the console: the list and forgetting one game.
#include "app/argumentos.hpp"
#include "app/comandos.hpp"
#include "app/registro_de_comandos.hpp"
#include "turbo/resultados_cpuset.hpp"

namespace quelmo::app {
namespace {

using json::JsonOrdenado;

// Only the stored values reach the page, as a list without their keys, and a store with no results
// answers [] instead of null because the list starts as an array.
Resultado<JsonOrdenado> cpuset_resultados(ContextoDoComando&) {
  // Kept in a named variable because items() only refers to the object it walks; a temporary could
  // be gone while the loop still reads it.
  const auto mapa = turbo::resultados_cpuset_para_json(turbo::ler_resultados_cpuset());
  JsonOrdenado lista = JsonOrdenado::array();
  for (const auto& [nome, valor] : mapa.items()) lista.push_back(valor);
  return lista;
}

// A missing argument and a failed removal both come back as error text, so null stands for
// success.
Resultado<JsonOrdenado> cpuset_esquecer(ContextoDoComando& c) {
  auto executavel = c.argumentos.ler<std::string>("executavel");
  if (!executavel) return std::unexpected(std::move(executavel.error()));
  if (auto r = turbo::esquecer_resultado_cpuset(*executavel); !r) return std::unexpected(std::move(r.error()));
  return JsonOrdenado(nullptr);
}

}  // namespace

void registrar_comandos_de_nucleos(TabelaDeComandos& t) {
  t.registrar(LinhaDeComando{"cpuset_esquecer", 13, Forma::AssincronoValorOuErro, {"executavel"}, cpuset_esquecer});
  t.registrar(LinhaDeComando{"cpuset_resultados", 13, Forma::AssincronoValorOuErro, {}, cpuset_resultados});
}

}  // namespace quelmo::app
