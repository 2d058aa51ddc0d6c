#include "medicao/tabela_de_processos.hpp"

#include <chrono>
#include <unordered_map>

#include "so/plataforma.hpp"

namespace quelmo::medicao {

bool atualizar_tabela(TabelaDeProcessos& tabela) {
  auto lista = so::informacao().processos();
  if (!lista) return false;
  const so::Duracao agora = so::relogio().monotonico();
  const double janela_100ns =
      tabela.lida ? static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(agora - tabela.lida_em).count()) / 100.0
                  : 0;
  std::unordered_map<std::uint32_t, const TabelaDeProcessos::Linha*> antes;
  antes.reserve(tabela.linhas.size());
  for (const auto& l : tabela.linhas) antes.emplace(l.processo.pid, &l);
  std::vector<TabelaDeProcessos::Linha> novas;
  novas.reserve(lista->size());
  for (auto& p : *lista) {
    TabelaDeProcessos::Linha l;
    auto it = antes.find(p.pid);
    // The same pid with another start time is a new process: it has no use measured yet.
    if (it != antes.end() && it->second->processo.inicio_unix == p.inicio_unix && janela_100ns > 0) {
      const auto& velho = it->second->processo;
      if (p.caminho.empty()) p.caminho = velho.caminho;  // read once: a later refusal keeps the path
      const double delta = p.tempo_de_cpu_100ns >= velho.tempo_de_cpu_100ns
                               ? static_cast<double>(p.tempo_de_cpu_100ns - velho.tempo_de_cpu_100ns)
                               : 0.0;
      l.cpu_de_um_pct = delta / janela_100ns * 100.0;
    }
    l.processo = std::move(p);
    novas.push_back(std::move(l));
  }
  tabela.linhas = std::move(novas);
  tabela.lida_em = agora;
  tabela.lida = true;
  return true;
}

TabelaDeProcessos tabela_nova(so::Duracao janela) {
  TabelaDeProcessos t;
  (void)atualizar_tabela(t);
  so::relogio().dormir(janela);
  (void)atualizar_tabela(t);
  return t;
}

}  // namespace quelmo::medicao
