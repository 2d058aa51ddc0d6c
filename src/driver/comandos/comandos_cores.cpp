// Display colours, the preferred graphics card per game, and the shader caches.
#include <chrono>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "comandos/execucao.hpp"
#include "base/textos.hpp"
#include "comandos/argumentos.hpp"
#include "comandos/comandos.hpp"
#include "comandos/tarefas.hpp"
#include "diagnostico/preferencia_de_placa.hpp"
#include "driver/aplicacao_das_cores.hpp"
#include "driver/comandos/registro.hpp"
#include "driver/dados_das_cores.hpp"
#include "driver/placa_preferida.hpp"
#include "estado/estado.hpp"
#include "hardware/placa_de_video.hpp"
#include "mudancas/historico.hpp"
#include "mudancas/resultado_de_ajuste.hpp"
#include "so/pastas.hpp"

namespace quelmo::app {
namespace {

using json::JsonOrdenado;

// The card query stops itself at 120 s; this only keeps a stuck walk from holding the page for good.
constexpr so::Duracao LIMITE_DOS_SHADERS = std::chrono::minutes(5);

// A failure that comes back here, such as a passed limit, becomes one error line with the lead-in;
// a finished reading is turned into JSON as it is.
Resultado<JsonOrdenado> analyze_shaders(ContextoDoComando&) {
  auto a = rodar_bloqueante("analyze_shaders", LIMITE_DOS_SHADERS, [] { return hardware::ler_drivers_de_video(); });
  if (!a) return falha("Falha ao ler o cache de shader: " + a.error());
  return json::escrever(*a);
}

// Two failures can come back and they are told apart: the outer result says whether the blocking
// job itself ended, the inner one whether the cleaning succeeded.
Resultado<JsonOrdenado> clean_shader_cache(ContextoDoComando& c) {
  auto id = c.argumentos.ler<std::string>("id");
  if (!id) return std::unexpected(std::move(id.error()));
  // The id is moved into the job, so the work owns its string and refers to nothing on this
  // function's stack.
  auto r = rodar_bloqueante("clean_shader_cache", LIMITE_DOS_SHADERS,
                            [id = std::move(*id)] { return hardware::limpar_cache_de_shader(id); });
  if (!r) return falha("Falha ao limpar: " + r.error());
  // The cleaning's own message already stands alone, so it goes out without the lead-in above.
  if (!*r) return std::unexpected(std::move(r->error()));
  return json::escrever(**r);
}

// The card listing stops itself at 120 s.
constexpr so::Duracao LIMITE_DAS_PLACAS = std::chrono::minutes(3);

// Takes no arguments and changes nothing in the history; the listing runs as a blocking job
// because it can take minutes.
Resultado<JsonOrdenado> analyze_gpu_preference(ContextoDoComando&) {
  auto a = rodar_bloqueante("analyze_gpu_preference", LIMITE_DAS_PLACAS,
                            [] { return diagnostico::analisar_preferencia_de_placa(); });
  if (!a) return falha("Falha ao ler as placas de vídeo: " + a.error());
  return json::escrever(*a);
}

// Both arguments are read before the history is taken, so a bad one fails without touching it. The
// change then runs inside the history's callback, which lets the function it calls record the
// change in the same step. Capturing by reference is fine here because the result is used right
// after the callback returns.
Resultado<JsonOrdenado> set_gpu_preference(ContextoDoComando& c) {
  auto caminho = c.argumentos.ler_caminho("caminho");
  if (!caminho) return std::unexpected(std::move(caminho.error()));
  auto desempenho = c.argumentos.ler<bool>("desempenho");
  if (!desempenho) return std::unexpected(std::move(desempenho.error()));
  auto r = c.estado.historico.com([&](mudancas::HistoricoCarregado& h) {
    return driver::definir_placa_preferida(h, *caminho, *desempenho);
  });
  if (!r) return std::unexpected(std::move(r.error()));
  return json::escrever(*r);
}

// Stores or removes one game's colours together with the switch that ties colours to a running
// game. A null "ajuste" removes the profile, and a blank "jogo" changes the switch alone. The
// answer is the whole set of profiles as just written, so the page need not ask again.
Resultado<JsonOrdenado> cores_salvar_perfil(ContextoDoComando& c) {
  // Must come before the save: the give-back depends on the stored switch, and a switch turned on
  // here first would make it act on colours that this run set.
  devolver_cores_da_abertura_uma_vez(c.execucao);
  auto jogo = c.argumentos.ler<std::string>("jogo");
  if (!jogo) return std::unexpected(std::move(jogo.error()));
  auto ajuste = c.argumentos.ler<std::optional<driver::Ajuste>>("ajuste");
  if (!ajuste) return std::unexpected(std::move(ajuste.error()));
  auto so_com_jogo = c.argumentos.ler<bool>("soComJogo");
  if (!so_com_jogo) return std::unexpected(std::move(so_com_jogo.error()));
  auto p = driver::salvar_perfil_de_cores(base::juntar_caminho(base::obter_pasta_de_dados(), "cores-perfis.json"),
                                          *jogo, *ajuste, *so_com_jogo);
  if (!p) return std::unexpected(std::move(p.error()));
  return driver::perfis_para_json(*p);
}

// The one colour command that does not run the start-up give-back first: it only reports.
Resultado<JsonOrdenado> cores_estado(ContextoDoComando&) { return driver::estado_das_cores(); }

// Answers with the name of the path that took the colours, as a JSON string.
Resultado<JsonOrdenado> cores_aplicar(ContextoDoComando& c) {
  devolver_cores_da_abertura_uma_vez(c.execucao);
  auto ajuste = c.argumentos.ler<driver::Ajuste>("ajuste");
  if (!ajuste) return std::unexpected(std::move(ajuste.error()));
  auto r = driver::aplicar_cores(*ajuste);
  if (!r) return std::unexpected(std::move(r.error()));
  return JsonOrdenado(std::string(driver::nome_do_caminho(*r)));
}

// On success the answer is JSON null; a restore that did not finish gives its error instead.
Resultado<JsonOrdenado> cores_restaurar(ContextoDoComando& c) {
  devolver_cores_da_abertura_uma_vez(c.execucao);
  if (auto r = driver::restaurar_cores_originais(); !r) return std::unexpected(std::move(r.error()));
  return JsonOrdenado(nullptr);
}

// Kept in the run's own store rather than as a static, so the flag belongs to one Execucao and a
// new run starts with it unset.
struct CoresDaAbertura {
  std::once_flag uma_vez;
};

}  // namespace

// The start-up task and the colour commands that save, apply or restore all come through here. The
// first caller does the work; one that arrives meanwhile waits in call_once until it ends, so no
// command sets colours halfway through a give-back. Later calls return at once, even when the job
// failed, because its result is dropped and the flag is set anyway.
void devolver_cores_da_abertura_uma_vez(Execucao& execucao) {
  // It may wait on a driver call per kept value, each under its own deadline.
  constexpr so::Duracao LIMITE_DAS_CORES_NA_ABERTURA = std::chrono::minutes(2);
  std::call_once(execucao.de<CoresDaAbertura>().uma_vez, [] {
    // A give-back that ended abnormally is dropped without a line.
    (void)rodar_bloqueante("aplicar_cores_na_abertura", LIMITE_DAS_CORES_NA_ABERTURA,
                           [] { driver::devolver_cores_na_abertura(); });
  });
}

// The task shares its once flag with the commands, so it does nothing if a command from the page
// got there first.
void registrar_cores_na_abertura(Execucao& execucao) {
  (void)execucao.registrar_tarefa("aplicar_cores_na_abertura",
                         [](Execucao& ex, const std::shared_ptr<casca::Aplicacao>&) { devolver_cores_da_abertura_uma_vez(ex); });
}

void registrar_comandos_de_cores(TabelaDeComandos& t) {
  QUELMO_TRATADORES(t, cores_estado, cores_aplicar, cores_restaurar, analyze_gpu_preference, set_gpu_preference,
                    cores_salvar_perfil, analyze_shaders, clean_shader_cache);
}

}  // namespace quelmo::app
