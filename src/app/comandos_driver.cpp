// The graphics driver settings pages: NVIDIA's panel, global options and per-game FPS limit.
#include <chrono>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "acesso/jogos_e_anticheats.hpp"
#include "app/argumentos.hpp"
#include "app/comandos.hpp"
#include "app/estado.hpp"
#include "app/registro_de_comandos.hpp"
#include "app/tarefas.hpp"
#include "driver/ajustes_nvidia.hpp"
#include "mudancas/historico.hpp"
#include "mudancas/resultado_de_ajuste.hpp"

namespace quelmo::app {
namespace {

using Json = nlohmann::ordered_json;
using mudancas::HistoricoCarregado;

// The probe only lists the cards; a driver that does not answer in this time fails the panel, not the program.
constexpr so::Duracao PRAZO_DO_PAINEL_NVIDIA = std::chrono::seconds(10);

Resultado<Json> ajustes_do_driver_nvidia(ContextoDoComando& c) {
  // Copied under the lock; the driver is probed after it is released.
  auto copia = c.estado.historico.com([](HistoricoCarregado& h) { return driver::copiar_para_o_painel(h); });
  auto r = rodar_bloqueante("ajustes_do_driver_nvidia", PRAZO_DO_PAINEL_NVIDIA,
                            [copia = std::move(copia)] { return driver::painel_do_driver_nvidia(copia); });
  if (!r) return std::unexpected("Falha ao ler o driver da NVIDIA: " + r.error());
  return std::move(*r);
}

Resultado<Json> aplicar_ajuste_nvidia(ContextoDoComando& c) {
  auto opcao = c.argumentos.ler<std::string>("opcao");
  if (!opcao) return std::unexpected(std::move(opcao.error()));
  auto r = c.estado.historico.com([&](HistoricoCarregado& h) { return driver::aplicar_ajuste_nvidia(h, *opcao); });
  if (!r) return std::unexpected(std::move(r.error()));
  return mudancas::optimization_result_para_json(*r);
}

Resultado<Json> limitar_fps_nvidia(ContextoDoComando& c) {
  auto executavel = c.argumentos.ler<std::string>("executavel");
  if (!executavel) return std::unexpected(std::move(executavel.error()));
  auto fps = c.argumentos.ler<std::uint32_t>("fps");
  if (!fps) return std::unexpected(std::move(fps.error()));
  auto r = c.estado.historico.com([&](HistoricoCarregado& h) {
    return driver::aplicar_limite_de_fps_nvidia(*executavel, *fps, acesso::caminho_do_processo(*executavel), h);
  });
  if (!r) return std::unexpected(std::move(r.error()));
  return mudancas::optimization_result_para_json(*r);
}

}  // namespace

void registrar_comandos_do_driver(TabelaDeComandos& t) {
  t.registrar({"ajustes_do_driver_nvidia", 16, Forma::AssincronoValorOuErro, {"AppState"}, ajustes_do_driver_nvidia});
  t.registrar({"aplicar_ajuste_nvidia", 16, Forma::AssincronoValorOuErro, {"AppState", "opcao"}, aplicar_ajuste_nvidia});
  t.registrar(
      {"limitar_fps_nvidia", 16, Forma::AssincronoValorOuErro, {"AppState", "executavel", "fps"}, limitar_fps_nvidia});
}

}  // namespace quelmo::app
