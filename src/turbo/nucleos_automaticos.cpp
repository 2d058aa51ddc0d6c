#include "comandos/execucao.hpp"
#include "turbo/nucleos_automaticos.hpp"

#include <algorithm>

#include "base/textos.hpp"

namespace quelmo::turbo {

namespace {

int na_sinal(const medicao::repeticoes::Diferenca& d) {
  if (const auto* r = std::get_if<medicao::repeticoes::Diferenca::Real>(&d.valor)) return r->delta > 0 ? 1 : r->delta < 0 ? -1 : 0;
  return 0;
}

}  // namespace

EscolhaDeNucleos decidir_escolha_de_nucleos(const medicao::repeticoes::Diferenca& fps, const medicao::repeticoes::Diferenca& low) {
  const int f = na_sinal(fps), l = na_sinal(low);
  const bool melhor = l >= 0 && (f > 0 || (l > 0 && f >= 0));
  return melhor ? EscolhaDeNucleos::SoDesempenho : EscolhaDeNucleos::TodosOsNucleos;
}

RodadaDosNucleos aplicar_cpuset_automatico(const AmbienteDosNucleosAutomaticos& a, std::set<std::uint32_t> tratados) {
  RodadaDosNucleos r;
  const auto nomes = a.nomes_so_desempenho();
  if (nomes.empty()) return r;
  const auto mascara = a.mascara_de_desempenho();
  const auto lista = mascara ? a.processos() : std::nullopt;
  if (!lista) {
    r.tratados = std::move(tratados);
    return r;
  }
  // Ended processes leave the set, so a restarted game is pinned again.
  std::erase_if(tratados, [&](std::uint32_t pid) {
    return std::none_of(lista->begin(), lista->end(), [&](const ProcessoEmExecucao& p) { return p.pid == pid; });
  });
  for (const auto& p : *lista) {
    if (tratados.contains(p.pid)) continue;
    const std::string nome = base::minusculas_ascii(p.nome);
    if (std::find(nomes.begin(), nomes.end(), nome) == nomes.end()) continue;
    tratados.insert(p.pid);
    if (a.prender(p.pid, *mascara)) r.presos.push_back(nome);
  }
  r.tratados = std::move(tratados);
  return r;
}

}  // namespace quelmo::turbo
