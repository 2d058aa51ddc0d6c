#include "monitor/processos_ocupados.hpp"

#include <algorithm>
#include <unordered_map>

#include "base/textos.hpp"

namespace quelmo::monitor {

std::vector<ProcessoAgrupado> agrupar_processos_ocupados(const medicao::TabelaDeProcessos& tabela, double logicos,
                                                         const std::set<std::string>& inicio) {
  const double n = logicos > 0 ? logicos : 1.0;
  std::vector<ProcessoAgrupado> grupos;
  std::unordered_map<std::string, std::size_t> posicao;
  posicao.reserve(tabela.linhas.size());
  for (const auto& l : tabela.linhas) {
    if (l.processo.pid <= 4) continue;
    std::string nome = base::utf8_com_substituicao(l.processo.nome);
    auto [it, novo] = posicao.try_emplace(nome, grupos.size());
    if (novo) {
      ProcessoAgrupado g;
      g.in_startup = inicio.contains(base::minusculas(nome));
      g.name = std::move(nome);
      grupos.push_back(std::move(g));
    }
    ProcessoAgrupado& g = grupos[it->second];
    g.cpu_percent += l.cpu_de_um_pct / n;
    g.ram_mb += static_cast<double>(l.processo.memoria_bytes) / 1048576.0;
    ++g.instances;
  }
  std::stable_sort(grupos.begin(), grupos.end(),
                   [](const ProcessoAgrupado& a, const ProcessoAgrupado& b) { return a.cpu_percent > b.cpu_percent; });
  if (grupos.size() > MAXIMO_DE_PROCESSOS_OCUPADOS) grupos.resize(MAXIMO_DE_PROCESSOS_OCUPADOS);
  return grupos;
}

}  // namespace quelmo::monitor
