#pragma once
// A probe's finding carried into the machine diagnosis, for the groups that set the cause and the
// confidence themselves rather than by the finding's id.
#include "diagnostico/achado_da_maquina.hpp"
#include "diagnostico/achado_do_exame.hpp"

namespace quelmo::relatorios {

inline diagnostico::AchadoDaMaquina achado_na_maquina(const diagnostico::AchadoDoExame& a,
                                                      diagnostico::OrigemDoAchado origem,
                                                      diagnostico::CausaDoAchado causa,
                                                      diagnostico::Confianca confianca) {
  diagnostico::AchadoDaMaquina m;
  m.id = a.id;
  m.origem = origem;
  m.causa = causa;
  m.title = a.title;
  m.measured = a.measured;
  m.advice = a.advice;
  m.severity = a.severity;
  m.fix_location = a.fix_location;
  m.confianca = confianca;
  return m;
}

}  // namespace quelmo::relatorios
