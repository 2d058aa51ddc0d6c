// The power page's steps over the engine: test one candidate, its neighbours, measure the machine as
// it is, choose among the measured, apply for the whole machine or keep for one game, and the panel.
#include <chrono>

#include "comandos/argumentos.hpp"
#include "comandos/comandos.hpp"
#include "motor_de_energia/comandos/medicao_de_energia.hpp"
#include "motor_de_energia/comandos/registro.hpp"
#include "comandos/tarefas.hpp"
#include "energia/pasta_de_energia.hpp"
#include "motor_de_energia/gravar_candidato.hpp"
#include "motor_de_energia/leitura_dos_registros.hpp"
#include "motor_de_energia/modo_dinamico.hpp"
#include "motor_de_energia/passos_da_pagina.hpp"
#include "mudancas/pendencia.hpp"
#include "so/plataforma.hpp"

namespace quelmo::app {
namespace {

using json::JsonOrdenado;
namespace mp = motor_de_energia;

// A 3 s pause, about 10 s of probing and up to five 60 s repetitions, after some thirty powercfg runs.
constexpr so::Duracao LIMITE_DO_PASSO_MEDIDO = std::chrono::minutes(20);
// Given to the neighbours and the panel steps.
constexpr so::Duracao LIMITE_DO_PASSO_DE_LEITURA = std::chrono::minutes(5);
// Has to cover several plan readings, perhaps a duplicated plan, one powercfg call per differing
// AC or DC value, and the reading back.
constexpr so::Duracao LIMITE_DO_PASSO_GRAVADO = std::chrono::minutes(10);

// A calibration writes candidates and owns the test marker for its whole run: a write now would
// land between two of them, and an apply would take its marker (and so its recovery) away.
bool calibracao_rodando() { return mudancas::OPERACAO_LONGA.load() == mudancas::OperacaoLonga::Calibracao; }

// Unwraps two layers of failure. The outer one means the blocking run itself did not deliver and
// gets the verb in front, so "medir" with error "x" reads "Falha ao medir: x". The inner one is
// the engine's own refusal, already worded for the user, and passes through unchanged.
template <class T>
Resultado<JsonOrdenado> medicao_ou_falha(std::string_view verbo, Resultado<Resultado<T>> r) {
  if (!r) return falha("Falha ao " + std::string(verbo) + ": " + r.error());
  if (!*r) return std::unexpected(std::move(r->error()));
  return json::escrever(**r);
}

// The arguments both measured steps take, read in the same order so the same one fails first.
struct PedidoDeMedida {
  // None or a blank name makes medir_candidato run its synthetic load instead of capturing a game.
  std::optional<std::string> processo;
  // Length of one repetition, not of the whole step; the synthetic load uses at most 15 of them.
  std::uint64_t segundos = 0;
  // Not checked here: medir_candidato clamps it to 1 through 5, so 0 measures once and 9 measures
  // five times.
  std::uint32_t repeticoes = 0;
};

Resultado<PedidoDeMedida> ler_pedido_de_medida(ContextoDoComando& c) {
  auto processo = c.argumentos.ler<std::optional<std::string>>("processo");
  if (!processo) return std::unexpected(std::move(processo.error()));
  auto segundos = c.argumentos.ler<std::uint64_t>("segundos");
  if (!segundos) return std::unexpected(std::move(segundos.error()));
  auto repeticoes = c.argumentos.ler<std::uint32_t>("repeticoes");
  if (!repeticoes) return std::unexpected(std::move(repeticoes.error()));
  return PedidoDeMedida{std::move(*processo), *segundos, *repeticoes};
}

Resultado<JsonOrdenado> energia_testar_candidato(ContextoDoComando& c) {
  auto candidato = c.argumentos.ler<mp::Candidato>("candidato");
  if (!candidato) return std::unexpected(std::move(candidato.error()));
  auto pedido = ler_pedido_de_medida(c);
  if (!pedido) return std::unexpected(std::move(pedido.error()));
  // Both refusals come after the arguments are read, so a malformed request reports its own error
  // even while another operation holds the plan.
  if (mudancas::PROVA_RODANDO.load()) return falha(std::string(PROVA_TROCA_O_PLANO));
  if (calibracao_rodando()) return falha(std::string(CALIBRACAO_JA_RODA));
  return medicao_ou_falha<mp::MedicaoDoCandidato>(
      "testar o candidato",
      rodar_bloqueante("energia_testar_candidato", LIMITE_DO_PASSO_MEDIDO,
                       [candidato = std::move(*candidato), p = std::move(*pedido)] {
                         // The closure owns the candidate and the request by value and refers to
                         // neither c nor this call's locals.
                         return mp::testar_candidato(ferramentas_de_medicao_de_energia(), candidato, p.processo,
                                                     p.segundos, p.repeticoes);
                       }));
}

Resultado<JsonOrdenado> energia_vizinhos(ContextoDoComando& c) {
  auto parametros = c.argumentos.ler<mp::Parametros>("parametros");
  if (!parametros) return std::unexpected(std::move(parametros.error()));
  auto r = rodar_bloqueante("energia_vizinhos", LIMITE_DO_PASSO_DE_LEITURA,
                            [p = *parametros] { return mp::candidatos_vizinhos(p); });
  if (!r) return falha("Falha ao gerar o refino: " + r.error());
  if (!*r) return std::unexpected(std::move(r->error()));
  // Starting from array() makes an empty refinement serialise as [] instead of null.
  JsonOrdenado lista = JsonOrdenado::array();
  for (const auto& x : **r) lista.push_back(json::escrever(x));
  return lista;
}

// Answers in the same shape as a candidate test, so this reading can stand beside the tested
// candidates when energia_escolher compares them.
Resultado<JsonOrdenado> energia_medir_atual(ContextoDoComando& c) {
  auto pedido = ler_pedido_de_medida(c);
  if (!pedido) return std::unexpected(std::move(pedido.error()));
  return medicao_ou_falha<mp::MedicaoDoCandidato>(
      "medir", rodar_bloqueante("energia_medir_atual", LIMITE_DO_PASSO_MEDIDO,
                                [p = std::move(*pedido)] {
                                  return mp::medir_configuracao_atual(ferramentas_de_medicao_de_energia(), p.processo,
                                                                      p.segundos, p.repeticoes);
                                }));
}

// Runs directly, without rodar_bloqueante, because the results arrive already measured in the
// arguments and only the scoring is left.
Resultado<JsonOrdenado> energia_escolher(ContextoDoComando& c) {
  auto resultados = c.argumentos.ler<std::vector<mp::ResultadoDoCandidato>>("resultados");
  if (!resultados) return std::unexpected(std::move(resultados.error()));
  auto base = c.argumentos.ler<std::string>("base");
  if (!base) return std::unexpected(std::move(base.error()));
  // An empty answer becomes an argument error naming `base`. The name is passed through a JSON
  // dump so that quotes and control characters in it appear escaped in the message.
  auto e = mp::escolher_entre_medidos(*resultados, *base);
  // Without a measurement of the base there is nothing to score against: the base named is wrong.
  if (!e)
    return falha(texto_de_argumento_invalido(
        c.argumentos.comando(), "base",
        "invalid value: string " + nlohmann::json(*base).dump() + ", expected the `candidato` of one of the `resultados`"));
  return json::escrever(*e);
}

// The page sends parameters without a candidate id, so the result always reports "escolhido" as
// its `candidato`.
Resultado<JsonOrdenado> energia_aplicar(ContextoDoComando& c) {
  auto parametros = c.argumentos.ler<mp::Parametros>("parametros");
  if (!parametros) return std::unexpected(std::move(parametros.error()));
  if (calibracao_rodando()) return falha(std::string(CALIBRACAO_JA_RODA));
  auto r = rodar_bloqueante("energia_aplicar", LIMITE_DO_PASSO_GRAVADO,
                            [p = *parametros] { return mp::aplicar_parametros_de_energia("escolhido", p); });
  if (!r) return falha("Falha ao aplicar: " + r.error());
  // Both failure returns come before the test marker is cleared, so a failed apply leaves the
  // marker as it was. After a successful one, the outcome of clearing it is ignored: the plan is
  // already written and the answer must still say so.
  if (!*r) return std::unexpected(std::move(r->error()));
  // A calibration that started meanwhile owns the marker now.
  if (!calibracao_rodando()) (void)energia::marcar_teste_em_andamento(false);
  // Success can still carry entries in `recusados` or `divergentes`, or `ativo` as false; whoever
  // reads the answer has to look at those fields to know whether every value took.
  return json::escrever(**r);
}

// Whole seconds since 1970. A clock set before that gives 0 instead of wrapping into a huge
// unsigned number: -5,000,000,000 ns becomes -5, then 0.
std::uint64_t agora_em_segundos() {
  const std::int64_t s = so::relogio().utc_ns() / 1'000'000'000;
  return s > 0 ? static_cast<std::uint64_t>(s) : 0;
}

// `escolha` may be absent and is then handed on as none. The time comes from this machine's clock,
// not from the page, and the list returned by the save is the answer.
Resultado<JsonOrdenado> energia_salvar_perfil_de_jogo(ContextoDoComando& c) {
  auto executavel = c.argumentos.ler_caminho("executavel");
  if (!executavel) return std::unexpected(std::move(executavel.error()));
  auto parametros = c.argumentos.ler<mp::Parametros>("parametros");
  if (!parametros) return std::unexpected(std::move(parametros.error()));
  auto escolha = c.argumentos.ler<std::optional<mp::Escolha>>("escolha");
  if (!escolha) return std::unexpected(std::move(escolha.error()));
  auto lista = mp::guardar_perfil_de_jogo(
      mp::PerfilDeJogo{std::move(*executavel), *parametros, std::move(*escolha), agora_em_segundos()});
  if (!lista) return std::unexpected(std::move(lista.error()));
  return json::escrever(*lista);
}

// Reads the path with the same ler_caminho as the save, so both steps hand over the executable in
// the same form. The answer is again the resulting list.
Resultado<JsonOrdenado> energia_remover_perfil_de_jogo(ContextoDoComando& c) {
  auto executavel = c.argumentos.ler_caminho("executavel");
  if (!executavel) return std::unexpected(std::move(executavel.error()));
  auto lista = mp::remover_perfil_de_jogo(*executavel);
  if (!lista) return std::unexpected(std::move(lista.error()));
  return json::escrever(*lista);
}

// Takes no arguments. A failure of the run is worded as a failure to read the machine, while the
// panel's own error is passed on as it is.
Resultado<JsonOrdenado> energia_painel(ContextoDoComando&) {
  auto r = rodar_bloqueante("energia_painel", LIMITE_DO_PASSO_DE_LEITURA, [] { return mp::montar_painel_de_energia(); });
  if (!r) return falha("Falha ao ler a máquina: " + r.error());
  if (!*r) return std::unexpected(std::move(r->error()));
  return json::escrever(**r);
}

}  // namespace

// The handlers have internal linkage, so other source files reach them only through the table
// filled here; a new step must be added to this list as well.
void registrar_comandos_de_passos_de_energia(TabelaDeComandos& t) {
  QUELMO_TRATADORES(t, energia_testar_candidato, energia_vizinhos, energia_medir_atual, energia_escolher,
                    energia_aplicar, energia_salvar_perfil_de_jogo, energia_remover_perfil_de_jogo, energia_painel);
}

}  // namespace quelmo::app
