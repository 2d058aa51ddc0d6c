#include "turbo/resultados_cpuset.hpp"

#include <mutex>

#include "acesso/programas.hpp"
#include "base/textos.hpp"
#include "so/arquivo_de_estado.hpp"
#include "so/pastas.hpp"
#include "so/plataforma.hpp"

namespace quelmo::turbo {

namespace {

// Around every read-modify-write, so a test finishing while an entry is forgotten loses neither.
std::mutex trava_do_cpuset;

Resultado<EscolhaDeNucleos> rc_ler_escolha(const json::Valor& v) {
  static constexpr std::string_view NOMES[] = {"SoDesempenho", "TodosOsNucleos"};
  auto i = json::ler_indice_de_variante(v, NOMES);
  if (!i) return std::unexpected(i.error());
  return *i == 0 ? EscolhaDeNucleos::SoDesempenho : EscolhaDeNucleos::TodosOsNucleos;
}

Resultado<ResultadoCpuSet> rc_ler_registro(const json::Valor& v) {
  json::LeitorDeObjeto l(v, "struct ResultadoCpuSet");
  ResultadoCpuSet r;
  r.executavel = l.campo<std::string>("executavel");
  r.quando = l.campo<std::uint64_t>("quando");
  r.escolha = l.campo_com<EscolhaDeNucleos>("escolha", rc_ler_escolha);
  r.fps_todos = l.campo<double>("fps_todos");
  r.fps_desempenho = l.campo<double>("fps_desempenho");
  r.low_todos = l.campo<double>("low_todos");
  r.low_desempenho = l.campo<double>("low_desempenho");
  r.diferenca_fps = l.campo<medicao::repeticoes::Diferenca>("diferenca_fps");
  r.diferenca_low = l.campo<medicao::repeticoes::Diferenca>("diferenca_low");
  return l.concluir(std::move(r));
}

Resultado<ResultadosCpuSet> rc_ler_mapa(const json::Valor& v) {
  if (!v.e_objeto()) return v.erro_tipo("a map");
  ResultadosCpuSet m;
  for (const auto& [nome, valor] : v.membros()) {
    auto r = rc_ler_registro(valor);
    if (!r) return std::unexpected(r.error());
    m[std::string(nome)] = std::move(*r);
  }
  // A repeated name is one the reader collapsed: the file is not as written.
  if (m.size() != v.tamanho()) return falha("duplicate key in cpuset.json");
  return m;
}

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
  for (const auto& [nome, r] : m) {
    json::JsonOrdenado x = json::JsonOrdenado::object();
    x["executavel"] = r.executavel;
    x["quando"] = r.quando;
    x["escolha"] = nome_da_escolha_de_nucleos(r.escolha);
    x["fps_todos"] = r.fps_todos;
    x["fps_desempenho"] = r.fps_desempenho;
    x["low_todos"] = r.low_todos;
    x["low_desempenho"] = r.low_desempenho;
    x["diferenca_fps"] = json::escrever(r.diferenca_fps);
    x["diferenca_low"] = json::escrever(r.diferenca_low);
    j[nome] = std::move(x);
  }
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
  std::lock_guard l(trava_do_cpuset);
  return rc_guardar(r);
}

Resultado<void> esquecer_resultado_cpuset(std::string_view executavel) {
  std::lock_guard l(trava_do_cpuset);
  auto m = ler_resultados_cpuset();
  m.erase(base::minusculas_ascii(executavel));
  return rc_guardar(m);
}

Resultado<void> guardar_resultado_cpuset(const ResultadoCpuSet& r) {
  std::lock_guard l(trava_do_cpuset);
  auto m = ler_resultados_cpuset();
  m[r.executavel] = r;
  return rc_guardar(m);
}

}  // namespace quelmo::turbo
