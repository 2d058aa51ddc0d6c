/*
 * Builds fixed values in memory, without reading any machine, so equal marks give equal report
 * bytes. The functions that take a mark append it to names, commands, advice and similar texts,
 * but not to ids, registry roots or numbers. The report tests compare the unmarked result with
 * golden files and count the escaped marks in the marked one, so adding, dropping or marking a
 * text here means updating both.
 */
#pragma once
// The sample inputs of the machine report's tests: a full survey and a minimal one, a comparison and
// a history. With `m`, every outside text carries that mark.
#include <string>
#include <vector>

#include "monitor/linha_de_base.hpp"
#include "relatorios/relatorio_html.hpp"

namespace quelmo::relatorios::exemplo {

using diagnostico::AchadoDaMaquina;
using diagnostico::Severity;

// Every outside text carries `m`, so the test can count that each came out escaped.
inline LevantamentoDaMaquina levantamento_completo(const std::string& m) {
  LevantamentoDaMaquina l;
  l.programas_de_inicializacao = std::vector<manutencao::StartupEntry>{
      {"Discord" + m, "\"C:\\Discord\\Update.exe\" --start" + m, "update.exe", "HKCU", true, manutencao::ClasseDeInicio::Util},
      {"Steam" + m, "C:\\Steam\\steam.exe -silent" + m, "steam.exe", "HKCU", false, manutencao::ClasseDeInicio::Opcional}};
  // The times agree with each other: 12000 plus 23120 ms is 35120.
  l.inicializacao.ultima = MedicaoDeBoot{35120, 12000, 23120};
  // The durations fall on both sides of one minute, giving "2 min 14 s" and "45.2 s". The empty
  // path prints nothing, so these two programs add three marks and not four.
  l.inicializacao.programas_lentos = {{"Antivírus" + m, "C:\\Programas\\av.exe" + m, 134000}, {"Driver" + m, "", 45250}};
  l.inicializacao.tipos = {1, 0, 1, 2, 1, 0, 0, 0};
  diagnostico::LimiteDoProcessador p;
  p.causa = diagnostico::CausaDoLimite::Calor;
  p.medido = true;
  p.frequencia_pct = 61.5;
  p.teto_do_plano_pct = 99;
  p.eventos_termicos = 3;
  p.motivo = "O Windows registrou lentidão por calor" + m;
  p.conselho = "Limpe as entradas de ar" + m;
  l.limite_do_processador = p;
  l.disco_e_bateria.disco_exige_admin = true;
  l.disco_e_bateria.achados = {{"disk_status_0", "Disco 1" + m, "Unhealthy" + m, "Troque o disco" + m, Severity::Critical, {}},
                               {"battery", "Bateria" + m, "71%" + m, "Vale trocar" + m, Severity::Important, {}},
                               {"disk_wear_0", "Desgaste" + m, "3%" + m, "", Severity::Ok, {}}};
  l.memoria_e_paginacao = {"C:\\pagefile.sys", {}, 15.94, 3.25, 18.35, 2.5, 0.35, true, true};
  // Opera has no cache and no memory, so the 812.5 MB total below is Chrome's alone.
  l.navegadores.encontrados = {
      {"Google Chrome" + m, {{3, 15 * 1048576}, {1, 1048576}}, 812.5, true},
      {"Opera" + m, {}, 0, false}};
  l.navegadores.memoria_total_mb = 812.5;
  l.navegadores.memoria_pct = 4.96;
  l.navegadores.dados_de_sites_mb = 1.0;
  auto achado = [&](std::string id, Severity s, std::string advice) {
    AchadoDaMaquina a;
    // The id is moved here, so the texts below must read a.id; the parameter no longer holds it.
    a.id = std::move(id);
    a.title = "Título " + a.id + m;
    a.measured = "medido " + a.id + m;
    a.advice = std::move(advice);
    a.severity = s;
    return a;
  };
  auto& d = l.diagnostico;
  d.frase = "Memória no limite" + m;
  d.detalhe = "Os programas pedem mais que a memória" + m;
  d.principal = achado("memoria", Severity::Critical, "Feche programas" + m);
  d.corroboracoes = {achado("paginacao", Severity::Important, "")};
  // Repeats the main finding and its corroboration, so both must be set first: dereferencing an
  // empty principal is undefined. The two Ok findings add nothing to the count of escaped marks.
  d.achados = {*d.principal, d.corroboracoes[0], achado("disco", Severity::Ok, ""), achado("rede", Severity::Ok, "")};
  d.lacunas = {{diagnostico::OrigemDoAchado::Prontidao, "Drivers" + m, "sem resposta" + m}};
  return l;
}

inline LevantamentoDaMaquina levantamento_minimo() {
  LevantamentoDaMaquina l;
  // A failed read, which is not the same as an empty list: the report keeps section 8 for the
  // failure and drops it when the list was read with no entry.
  l.programas_de_inicializacao = std::unexpected(std::string("Acesso negado. (os error 5)"));
  l.inicializacao.nota = std::string(NOTA_DO_BOOT_SEM_ADMIN);
  l.memoria_e_paginacao = {"", {}, 8, 4, 8, 0, 0, true, false};
  l.diagnostico.frase = "Não encontramos causa de travamento nesta máquina";
  return l;
}

inline monitor::BenchmarkComparison comparacao(const std::string& m) {
  monitor::BenchmarkComparison c;
  c.summary = "Duas melhoras" + m;
  // Each metric has a different verdict. The changes cover the awkward signs and roundings: -0.0
  // must print as +0.0%, and 0.04 vanishes at one decimal place. Only some units carry the mark,
  // as the escape test's count expects.
  c.metrics = {{"cpu", "Processador" + m, "Mops" + m, 100.04, 110.25, 10.2, monitor::MetricVerdict::Improved, ""},
               {"ram", "RAM" + m, "GB", 2, 2, -0.0, monitor::MetricVerdict::NoMeasurableChange, ""},
               {"hitches", "Travadas" + m, "/min", 3, 4, -33.35, monitor::MetricVerdict::Worsened, ""},
               {"sched", "Agenda" + m, "ms", 1, 1, 0.04, monitor::MetricVerdict::TooNoisyToJudge, ""}};
  return c;
}

inline std::vector<mudancas::AppliedOptimization> historico(const std::string& m) {
  // The first two entries are one hour apart with one change each. The third has time 0, printed
  // as "(sem data)", and no change, so the summary counts three entries but two changes.
  return {{"plano", "Plano do QUELMO" + m, 1733000000, {mudancas::PowerPlan{"381b4222-f694-41f0-9685-ff5bb260df2e"}}},
          {"hibernacao", "Hibernação" + m, 1733003600, {mudancas::Hibernation{true}}},
          {"vazio", "Sem mudanças" + m, 0, {}}};
}

inline const acesso::ResumoDeHardware HARDWARE{"Ryzen 5", "RTX", 15.94, 12, acesso::TipoDeDisco::Ssd};

}  // namespace quelmo::relatorios::exemplo
