/*
 * Keeps one process-wide list of parameter calls behind a mutex: a call is appended, a reader gets
 * its own copy, and the list grows until it is cleared, so one case's calls stay visible to the
 * next.
 */
#include "simulado/maquina/parametros_simulados.hpp"

#include <mutex>

namespace quelmo::so::simulado {
namespace {

struct Anotacoes {
  std::mutex m;
  std::vector<ChamadaDeParametros> chamadas;
};
Anotacoes& anotacoes() {
  static Anotacoes a;
  return a;
}

}  // namespace

void anotar_parametros_do_sistema(const ChamadaDeParametros& chamada) {
  auto& a = anotacoes();
  std::lock_guard g(a.m);
  a.chamadas.push_back(chamada);
}

std::vector<ChamadaDeParametros> parametros_do_sistema_anotados() {
  auto& a = anotacoes();
  std::lock_guard g(a.m);
  return a.chamadas;
}

void esquecer_parametros_do_sistema() {
  auto& a = anotacoes();
  std::lock_guard g(a.m);
  a.chamadas.clear();
}

}  // namespace quelmo::so::simulado
