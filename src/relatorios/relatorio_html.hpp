#pragma once
// The machine report as one self-contained HTML document for A4 printing: a cover, eleven numbered
// sections (a section left out leaves a gap in the numbering) and a closing footer. Pure: the same
// inputs give the same bytes. Every text taken from the inputs is escaped.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "acesso/sondas.hpp"
#include "mudancas/historico.hpp"
#include "relatorios/levantamento.hpp"

namespace quelmo::monitor {
struct BenchmarkComparison;
struct MetricDelta;
}  // namespace quelmo::monitor

namespace quelmo::relatorios {

struct ResumoDoHistorico {
  std::string html;  // section 10, whole
  std::uint64_t entradas = 0;
  std::uint64_t alteracoes = 0;
};

// & < > " ' as entities; everything else as it is.
std::string escapar_html(std::string_view texto);
// Below a minute "45.2 s"; from a minute on, whole seconds split: "2 min 14 s".
std::string formatar_duracao(std::uint64_t ms);
// Rounded at `casas` decimals from the exact binary value, ties to even, a point, no grouping.
std::string numero_com_casas(double x, int casas);

std::string montar_secao(std::uint8_t numero, std::string_view titulo, std::string_view corpo);

std::string linha_de_programa_lento(const ProgramaQueAtrasou& p);
std::string linha_de_item_de_saude(const AchadoDoExame& item);
std::string linha_de_navegador(const NavegadorEncontrado& n);
std::string linha_de_programa_de_inicializacao(const manutencao::StartupEntry& e);
std::string linha_de_grandeza(const monitor::MetricDelta& d);

ResumoDoHistorico montar_secao_de_vazezevcoes(const std::vector<mudancas::AppliedOptimization>& historico);

// With the hardware summary given (tests) or the process-wide one.
std::string montar_relatorio_html_com(const std::vector<mudancas::AppliedOptimization>& historico,
                                      const monitor::BenchmarkComparison* comparacao,
                                      const LevantamentoDaMaquina& levantamento, std::string_view linha_de_data,
                                      const acesso::ResumoDeHardware& hardware);
std::string montar_relatorio_html(const std::vector<mudancas::AppliedOptimization>& historico,
                                  const monitor::BenchmarkComparison* comparacao,
                                  const LevantamentoDaMaquina& levantamento, std::string_view linha_de_data);

}  // namespace quelmo::relatorios
