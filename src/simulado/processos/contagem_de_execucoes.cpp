#include "simulado/processos/contagem_de_execucoes.hpp"

#include <mutex>

namespace quelmo::so::simulado {
namespace {
std::mutex trava;
ContagemDeExecucoes contagem;
}  // namespace

void contar_programa(std::string_view nome) {
  std::lock_guard g(trava);
  ++contagem.programas;
  ++contagem.por_nome[std::string(nome)];
}

void contar_script(std::string_view id) {
  std::lock_guard g(trava);
  ++contagem.scripts;
  ++contagem.por_nome["script:" + std::string(id)];
}

ContagemDeExecucoes contagem_de_execucoes() {
  std::lock_guard g(trava);
  return contagem;
}

void zerar_contagem_de_execucoes() {
  std::lock_guard g(trava);
  contagem = {};
}

}  // namespace quelmo::so::simulado
