#pragma once
// The seam over a simulated PC (maquina.hpp). Small on purpose: the program's start includes it.
#include <functional>
#include <memory>
#include <string>

#include "so/gpu.hpp"

#include "base/resultado.hpp"

namespace quelmo::so {
struct Plataforma;
}

namespace quelmo::so::simulado {

class Maquina;

struct OpcoesDaPlataforma {
  // The program's own process appears in the machine's process table (and a crash point stored in
  // the state, `queda_apos_mudancas`, is taken by this process).
  bool processo_proprio = true;
  // iniciar_proprio and iniciar_proprio_elevado start the host executable again over the same machine
  // (QUELMO_PC, QUELMO_PC_ELEVADO); otherwise they are only recorded in the state.
  bool iniciar_de_verdade = false;
  // The frame generator's graphics device, made for the adapter the capture names (its DXGI LUID); empty:
  // a recording card that keeps only its newest operations.
  std::function<ResultadoDaPlaca<std::shared_ptr<DispositivoDaPlaca>>(const IdentidadeDaPlaca&)> placa;
};

// Every seam interface over one machine.
std::shared_ptr<so::Plataforma> plataforma_simulada(std::shared_ptr<Maquina> maquina, OpcoesDaPlataforma opcoes = {});

// $HOME/.quelmo/pc-demo
std::string pasta_padrao_da_maquina();

// The program's platform: the machine in QUELMO_PC (default pasta_padrao_da_maquina()), made from the
// template QUELMO_PC_MODELO (default "desktop-gamer") when the folder holds no machine yet.
Resultado<std::shared_ptr<so::Plataforma>> plataforma_padrao();

}  // namespace quelmo::so::simulado
