#pragma once
// Why a maintenance query that ran reported failure: its trimmed standard error, else its trimmed
// standard output, else the fixed sentence.
#include <string_view>

#include "acesso/programas.hpp"
#include "base/textos.hpp"

namespace quelmo::manutencao {

inline std::string_view motivo_da_recusa(const acesso::SaidaDoComando& s) {
  std::string_view motivo = base::aparar_ascii(s.saida_de_erro);
  if (motivo.empty()) motivo = base::aparar_ascii(s.saida_padrao);
  if (motivo.empty()) motivo = "o Windows recusou a consulta";
  return motivo;
}

}  // namespace quelmo::manutencao
