#pragma once
// Which Windows account the program runs as, against the owner of the desktop shell (the first
// Explorer Windows lists): per-user tweaks written from another account land in that account's
// profile. Never fails; every problem is a state of the answer.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/json.hpp"

namespace quelmo::manutencao {

struct ComparacaoDeContas {
  enum class Estado : std::uint8_t { Mesma, Diferente, NaoDeuParaLer };
  Estado estado = Estado::NaoDeuParaLer;
  std::string usuario;   // Mesma
  std::string processo;  // Diferente
  std::string shell;     // Diferente
  std::string motivo;    // NaoDeuParaLer
  bool operator==(const ComparacaoDeContas&) const = default;
};

struct ContaQueRoda {
  ComparacaoDeContas conta;
  std::uint32_t ajustes_por_conta = 0;
  std::string explicacao;
};

// The script's output (or its failure) compared.
ComparacaoDeContas comparar_contas(bool rodou, std::string_view saida);
// Catalogue entries with at least one registry action on HKCU.
std::uint32_t contar_ajustes_por_conta();
std::string explicar_conta(const ComparacaoDeContas& c, std::uint32_t ajustes);

ContaQueRoda conta_que_esta_rodando();
json::JsonOrdenado conta_para_json(const ContaQueRoda& c);

}  // namespace quelmo::manutencao
