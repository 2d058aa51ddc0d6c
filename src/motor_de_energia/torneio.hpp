/*
 * Declares the calibration run, its report and the environment it works through. The run reaches
 * the machine by way of the functions in AmbienteDoTorneio, so a caller can use the wiring from
 * ambiente_do_torneio or supply its own. ResultadoDaCalibracao is what comes back, and the
 * descriptors at the end define how it is written as JSON. The cancel flag and the last parameters
 * are reached through free functions because they are shared outside a single run.
 */
#pragma once
// The calibration: the user's plan measured first, then each candidate written into the product plan
// and measured, the Windows default measured again at intervals to discount warming up, the winner
// refined by its neighbours, and the user's plan put back whatever happened.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "base/registro.hpp"
#include "base/progresso.hpp"
#include "base/resultado.hpp"
#include "motor_de_energia/candidatos.hpp"
#include "motor_de_energia/gravar_candidato.hpp"
#include "motor_de_energia/maquina_de_medir.hpp"
#include "motor_de_energia/pontuacao.hpp"

namespace quelmo::motor_de_energia {

// Returned as the whole error text when a run is cancelled, without the prefixes that failed steps
// add, so comparing with it tells a cancel from a failure.
inline constexpr std::string_view CALIBRACAO_CANCELADA = "Calibração cancelada.";
// The Balanced scheme of Windows, whose settings are the starting point for building candidates.
inline constexpr std::string_view GUID_EQUILIBRADO = "381b4222-f694-41f0-9685-ff5bb260df2e";

struct LinhaDaCalibracao {
  std::string rotulo;
  // Already rounded to one decimal by the run, and the key the lines are sorted by, highest first.
  double nota = 0;
  bool vencedor = false;
  bool operator==(const LinhaDaCalibracao&) const = default;
};

struct ResultadoDaCalibracao {
  // The label shown to the user, not the candidate's id.
  std::optional<std::string> vencedor;
  bool fica_o_atual = false;
  // True only with a winner and when the user's own plan is not the one to keep; parametros is
  // filled only in that case.
  bool pode_aplicar = false;
  double confianca_pct = 0;
  std::optional<double> fps_pct, low_1_pct, p99_pct, temperatura_delta_c;
  std::vector<LinhaDaCalibracao> candidatos;
  std::vector<Achado> achados;
  bool mediu_com_jogo = false;
  // Set when the earlier plan could not be put back; the measurements in the rest of the result
  // still hold.
  std::optional<std::string> aviso;
  std::optional<Parametros> parametros;  // not written out
};

using PassoDaCalibracao = base::PassoDeProgresso;

// What the run reaches; the platform's wiring is ambiente_do_torneio.
struct AmbienteDoTorneio {
  // Apart from emitir, the functions here are called without a test for emptiness, and calling an
  // empty std::function throws, so an environment built by hand must fill them.
  std::function<RetratoDeEnergia()> retrato;
  std::function<Resultado<std::vector<AjusteLido>>()> ler_equilibrado;
  // Receives the candidate and the aliases managed so far in the run. Success alone is not enough:
  // the run also checks that the written plan is the active one.
  std::function<Resultado<AplicacaoDeEnergia>(const Candidato&, const std::vector<std::string>&)> gravar;
  // The active scheme as Windows reports it now, for the step that finds its candidate not in force.
  std::function<std::string()> plano_ativo;
  // Called with "atual" before anything is written, and afterwards with the id of the candidate
  // just written.
  std::function<Resultado<MedicaoDoCandidato>(std::string_view candidato)> medir;
  std::function<Resultado<void>(bool recriar_plano_quelmo)> restaurar;
  // Called with true before the first write and with false after the restore, so a run cut short
  // in between leaves the mark in place.
  std::function<void(bool)> marcar_teste;
  // May be left empty; progress is then simply not reported.
  std::function<void(const PassoDaCalibracao&)> emitir;
};
AmbienteDoTorneio ambiente_do_torneio(const FerramentasDeMedicao& medicao, std::optional<std::string> processo,
                                      std::function<void(const PassoDaCalibracao&)> emitir);

// The run's (its platform's belongings), shared with the calibration commands.
std::atomic<bool>& calibracao_cancelada();
std::optional<Parametros> ler_ultima_calibracao();
void gravar_ultima_calibracao(std::optional<Parametros> p);

std::string_view rotulo_do_papel(PapelDoCandidato p, bool notebook);
// Expects the runs in the order they were measured, since the correction reads time from their
// positions.
std::vector<ResultadoDoCandidato> corrigir_deriva_pela_base(const std::vector<ResultadoDoCandidato>& resultados,
                                                            std::string_view base_id);
std::vector<Parametros> gerar_vizinhos(const Parametros& p, bool notebook, energia::ControleDaCpu controle);

Resultado<ResultadoDaCalibracao> rodar_torneio_de_energia(const AmbienteDoTorneio& a,
                                                          const std::optional<std::string>& processo,
                                                          bool recriar_plano_quelmo);

}  // namespace quelmo::motor_de_energia

QUELMO_DESCRICAO(quelmo::motor_de_energia::LinhaDaCalibracao) {
  // nullptr stands where the other descriptors pass a reader: this binding names only a writer for
  // the figure.
  static inline const auto campos = std::tuple{
      campo("rotulo", &R::rotulo),
      campo("nota", &R::nota).com(nullptr, motor_de_energia::escrever_medida),
      campo("vencedor", &R::vencedor),
  };
};
// parametros has no entry here, so a caller that needs it must take it from the struct rather than
// from the JSON.
QUELMO_DESCRICAO(quelmo::motor_de_energia::ResultadoDaCalibracao) {
  static inline const auto campos = std::tuple{
      campo("vencedor", &R::vencedor),
      campo("fica_o_atual", &R::fica_o_atual),
      campo("pode_aplicar", &R::pode_aplicar),
      campo("confianca_pct", &R::confianca_pct).com(nullptr, motor_de_energia::escrever_medida),
      campo("fps_pct", &R::fps_pct).com(nullptr, motor_de_energia::escrever_medida),
      campo("low_1_pct", &R::low_1_pct).com(nullptr, motor_de_energia::escrever_medida),
      campo("p99_pct", &R::p99_pct).com(nullptr, motor_de_energia::escrever_medida),
      campo("temperatura_delta_c", &R::temperatura_delta_c).com(nullptr, motor_de_energia::escrever_medida),
      campo("candidatos", &R::candidatos),
      escrito<R>("achados",
                 [](const R& r) {
                   // Each finding is written as its sentence and tone instead of its enumerator
                   // name, so the output can be shown as it is.
                   JsonOrdenado achados = JsonOrdenado::array();
                   for (auto a : r.achados)
                     achados.push_back(JsonOrdenado{{"texto", motor_de_energia::texto_do_achado(a)},
                                                    {"tom", motor_de_energia::tom_do_achado(a)}});
                   return achados;
                 }),
      campo("mediu_com_jogo", &R::mediu_com_jogo),
      campo("aviso", &R::aviso),
  };
};
