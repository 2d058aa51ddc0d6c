#pragma once
// Processor use per process between two readings: game mode's governor, the readiness check and the
// live monitor each keep a table of their own.
#include <vector>

#include "so/informacao.hpp"
#include "so/relogio.hpp"

namespace quelmo::medicao {

// The caller's process table: each process with its processor time at the last refresh and its use
// since the one before, in percent of one logical processor.
struct TabelaDeProcessos {
  struct Linha {
    so::InformacaoDeProcesso processo;
    double cpu_de_um_pct = 0;
  };
  std::vector<Linha> linhas;
  so::Duracao lida_em{0};
  bool lida = false;
};

// Reads the table again: processes that ended leave, new ones come with no use yet. False when the
// process list cannot be read (the table stays as it was).
bool atualizar_tabela(TabelaDeProcessos& tabela);
// A new table read twice, `janela` apart, so the first shares cover that window.
TabelaDeProcessos tabela_nova(so::Duracao janela);

}  // namespace quelmo::medicao
