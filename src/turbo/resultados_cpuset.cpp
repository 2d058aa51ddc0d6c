/*
 * Stores the per-game core-set results as one JSON map on disk. Storing or forgetting a record
 * takes a mutex owned by the run, loads the map, changes it and hands it to rc_guardar, which
 * writes the whole map again. Plain reads take no lock. Parsing is strict, so one bad record or
 * repeated name rejects the whole map, and ler_resultados_cpuset then answers with an empty one.
 */
#include "turbo/resultados_cpuset.hpp"

#include <mutex>

#include "acesso/programas.hpp"
#include "base/registro.hpp"
#include "base/textos.hpp"
#include "so/arquivo_de_estado.hpp"
#include "so/pastas.hpp"
#include "so/plataforma.hpp"

namespace quelmo::turbo {

namespace {

// Around every read-modify-write of the run's file, so a test finishing while an entry is forgotten
// loses neither.
struct TravaDoCpuset {
  std::mutex m;
};
std::mutex& trava_do_cpuset() {
  return so::plataforma().pertences.obter<TravaDoCpuset>([] { return std::make_shared<TravaDoCpuset>(); }).m;
}

// The order of NOMES decides the mapping: index 0 is SoDesempenho. Both strings must match what
// nome_da_escolha_de_nucleos writes, or a saved file could not be read back.
Resultado<EscolhaDeNucleos> rc_ler_escolha(const json::Valor& v) {
  static constexpr std::string_view NOMES[] = {"SoDesempenho", "TodosOsNucleos"};
  auto i = json::ler_indice_de_variante(v, NOMES);
  if (!i) return std::unexpected(i.error());
  return *i == 0 ? EscolhaDeNucleos::SoDesempenho : EscolhaDeNucleos::TodosOsNucleos;
}

json::JsonOrdenado rc_escrever_escolha(const EscolhaDeNucleos& e) { return json::JsonOrdenado(nome_da_escolha_de_nucleos(e)); }

Resultado<ResultadosCpuSet> rc_ler_mapa(const json::Valor& v) {
  if (!v.e_objeto()) return v.erro_tipo("a map");
  ResultadosCpuSet m;
  for (const auto& [nome, valor] : v.membros()) {
    auto r = json::Leitura<ResultadoCpuSet>::ler(valor);
    if (!r) return std::unexpected(r.error());
    m[std::string(nome)] = std::move(*r);
  }
  // A repeated name is one the reader collapsed: the file is not as written.
  if (m.size() != v.tamanho()) return falha("duplicate key in cpuset.json");
  return m;
}

// Takes no lock itself: the caller must already hold trava_do_cpuset, and std::mutex may not be
// locked twice by one thread.
Resultado<void> rc_guardar(const ResultadosCpuSet& r) {
  // An unreadable store is kept aside once before it is replaced, not silently lost.
  (void)ler_resultados_cpuset();
  if (auto w = base::salvar_estado(caminho_do_cpuset(), json::escrever_json_indentado(resultados_cpuset_para_json(r))); !w)
    return falha("não consegui guardar o resultado: " + acesso::texto_do_erro_do_so(w.error()));
  return {};
}

}  // namespace

std::string_view nome_da_escolha_de_nucleos(EscolhaDeNucleos e) {
  return e == EscolhaDeNucleos::SoDesempenho ? "SoDesempenho" : "TodosOsNucleos";
}

std::string caminho_do_cpuset() { return base::juntar_caminho(base::obter_pasta_de_dados(), "cpuset.json"); }

json::JsonOrdenado resultados_cpuset_para_json(const ResultadosCpuSet& m) {
  json::JsonOrdenado j = json::JsonOrdenado::object();
  // std::map iterates in key order, so entries are added sorted by executable name, whatever order
  // the tests ran in.
  for (const auto& [nome, r] : m) j[nome] = json::escrever(r);
  return j;
}

Resultado<ResultadosCpuSet> interpretar_resultados_cpuset(std::string_view texto) {
  return json::ler_texto<ResultadosCpuSet>(texto, rc_ler_mapa);
}

ResultadosCpuSet ler_resultados_cpuset() {
  return base::carregar_estado_como<ResultadosCpuSet>(caminho_do_cpuset(), interpretar_resultados_cpuset)
      .valor.value_or(ResultadosCpuSet{});
}

Resultado<void> guardar_resultados_cpuset(const ResultadosCpuSet& r) {
  std::lock_guard l(trava_do_cpuset());
  return rc_guardar(r);
}

Resultado<void> esquecer_resultado_cpuset(std::string_view executavel) {
  std::lock_guard l(trava_do_cpuset());
  auto m = ler_resultados_cpuset();
  // Lower-cased to match the stored keys, so "Jogo.EXE" removes the entry "jogo.exe".
  m.erase(base::minusculas_ascii(executavel));
  return rc_guardar(m);
}

Resultado<void> guardar_resultado_cpuset(const ResultadoCpuSet& r) {
  std::lock_guard l(trava_do_cpuset());
  auto m = ler_resultados_cpuset();
  // The record's own name becomes the key as it stands, so it must arrive in lower case for
  // esquecer_resultado_cpuset to find it later.
  m[r.executavel] = r;
  return rc_guardar(m);
}

}  // namespace quelmo::turbo

// The quoted names are the keys in the file. The description must stay in this source file,
// because escolha uses reader and writer functions from its unnamed namespace.
QUELMO_DESCRICAO(quelmo::turbo::ResultadoCpuSet) {
  static inline const auto campos = std::tuple{
      campo("executavel", &R::executavel),
      campo("quando", &R::quando),
      campo("escolha", &R::escolha).com(&turbo::rc_ler_escolha, &turbo::rc_escrever_escolha),
      campo("fps_todos", &R::fps_todos),
      campo("fps_desempenho", &R::fps_desempenho),
      campo("low_todos", &R::low_todos),
      campo("low_desempenho", &R::low_desempenho),
      campo("diferenca_fps", &R::diferenca_fps),
      campo("diferenca_low", &R::diferenca_low),
  };
};

namespace quelmo::json {
Resultado<turbo::ResultadoCpuSet> Leitura<turbo::ResultadoCpuSet>::ler(const Valor& v) {
  return ler_descrito<turbo::ResultadoCpuSet>(v);
}
JsonOrdenado Escrita<turbo::ResultadoCpuSet>::escrever(const turbo::ResultadoCpuSet& r) { return escrever_descrito(r); }
}  // namespace quelmo::json
