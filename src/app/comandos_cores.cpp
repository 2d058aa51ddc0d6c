// Display colours, the preferred graphics card per game, and the shader caches.
#include <chrono>
#include <string>

#include <nlohmann/json.hpp>

#include "app/argumentos.hpp"
#include "app/comandos.hpp"
#include "app/registro_de_comandos.hpp"
#include "app/tarefas.hpp"
#include "hardware/placa_de_video.hpp"

namespace quelmo::app {
namespace {

using json::JsonOrdenado;

// The card query stops itself at 120 s; this only keeps a stuck walk from holding the page for good.
constexpr so::Duracao LIMITE_DOS_SHADERS = std::chrono::minutes(5);

Resultado<JsonOrdenado> analyze_shaders(ContextoDoComando&) {
  auto a = rodar_bloqueante("analyze_shaders", LIMITE_DOS_SHADERS, [] { return hardware::ler_drivers_de_video(); });
  if (!a) return falha("Falha ao ler o cache de shader: " + a.error());
  return hardware::analise_para_json(*a);
}

Resultado<JsonOrdenado> clean_shader_cache(ContextoDoComando& c) {
  auto id = c.argumentos.ler<std::string>("id");
  if (!id) return std::unexpected(std::move(id.error()));
  auto r = rodar_bloqueante("clean_shader_cache", LIMITE_DOS_SHADERS,
                            [id = std::move(*id)] { return hardware::limpar_cache_de_shader(id); });
  if (!r) return falha("Falha ao limpar: " + r.error());
  if (!*r) return std::unexpected(std::move(r->error()));
  return hardware::limpeza_para_json(**r);
}

}  // namespace

void registrar_comandos_de_cores(TabelaDeComandos& t) {
  t.registrar({"analyze_shaders", 16, Forma::AssincronoValorOuErro, {}, analyze_shaders});
  t.registrar({"clean_shader_cache", 16, Forma::AssincronoValorOuErro, {"id"}, clean_shader_cache});
}

}  // namespace quelmo::app
