// The graphics driver settings pages: NVIDIA's panel, global options and per-game FPS limit; the AMD
// and Intel panels and options.
#include <chrono>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "acesso/jogos_e_anticheats.hpp"
#include "comandos/argumentos.hpp"
#include "comandos/comandos.hpp"
#include "estado/estado.hpp"
#include "driver/comandos/registro.hpp"
#include "comandos/tarefas.hpp"
#include "driver/ajustes_amd_intel.hpp"
#include "driver/ajustes_nvidia.hpp"
#include "mudancas/historico.hpp"
#include "mudancas/resultado_de_ajuste.hpp"

namespace quelmo::app {
namespace {

using Json = nlohmann::ordered_json;
using mudancas::HistoricoCarregado;

// A panel's driver reading that does not end in this time fails the panel, not the program.
constexpr so::Duracao PRAZO_DO_PAINEL = std::chrono::seconds(10);

Resultado<Json> ajustes_do_driver_nvidia(ContextoDoComando& c) {
  // Copied under the lock; the driver is probed after it is released.
  auto copia = c.estado.historico.com([](HistoricoCarregado& h) { return driver::copiar_para_o_painel(h); });
  auto r = rodar_bloqueante("ajustes_do_driver_nvidia", PRAZO_DO_PAINEL,
                            [copia = std::move(copia)] { return driver::painel_do_driver_nvidia(copia); });
  if (!r) return std::unexpected("Falha ao ler o driver da NVIDIA: " + r.error());
  return std::move(*r);
}

Resultado<Json> aplicar_ajuste_nvidia(ContextoDoComando& c) {
  auto opcao = c.argumentos.ler<std::string>("opcao");
  if (!opcao) return std::unexpected(std::move(opcao.error()));
  auto r = c.estado.historico.com([&](HistoricoCarregado& h) { return driver::aplicar_ajuste_nvidia(h, *opcao); });
  if (!r) return std::unexpected(std::move(r.error()));
  return json::escrever(*r);
}

Resultado<Json> limitar_fps_nvidia(ContextoDoComando& c) {
  auto executavel = c.argumentos.ler_caminho("executavel");
  if (!executavel) return std::unexpected(std::move(executavel.error()));
  auto fps = c.argumentos.ler<std::uint32_t>("fps");
  if (!fps) return std::unexpected(std::move(fps.error()));
  auto r = c.estado.historico.com([&](HistoricoCarregado& h) {
    return driver::aplicar_limite_de_fps_nvidia(*executavel, *fps, acesso::caminho_do_processo(*executavel), h);
  });
  if (!r) return std::unexpected(std::move(r.error()));
  return json::escrever(*r);
}

// The panel reads the driver after the history lock is released; a reading that fails or never ends
// is the command's error with the vendor's lead-in.
template <class F>
Resultado<Json> painel_de_fornecedor(ContextoDoComando& c, std::string nome, std::string_view prefixo,
                                     std::string_view inicio, F ler) {
  auto aplicados = c.estado.historico.com(
      [&](HistoricoCarregado& h) { return driver::ajustes_aplicados_com_prefixo(h, prefixo); });
  auto r = rodar_bloqueante(std::move(nome), PRAZO_DO_PAINEL,
                            [aplicados = std::move(aplicados), ler]() mutable { return ler(std::move(aplicados)); });
  if (!r) return std::unexpected(std::string(inicio) + r.error());
  return std::move(*r);
}

Resultado<Json> driver_amd(ContextoDoComando& c) {
  return painel_de_fornecedor(c, "driver_amd", "amd-", "Falha ao ler o driver AMD: ", driver::painel_amd);
}

Resultado<Json> driver_intel(ContextoDoComando& c) {
  return painel_de_fornecedor(c, "driver_intel", "intel-", "Falha ao ler o driver Intel: ", driver::painel_intel);
}

template <class F>
Resultado<Json> aplicar_de_fornecedor(ContextoDoComando& c, F aplicar) {
  auto opcao = c.argumentos.ler<std::string>("opcao");
  if (!opcao) return std::unexpected(std::move(opcao.error()));
  auto r = c.estado.historico.com([&](HistoricoCarregado& h) { return aplicar(*opcao, h); });
  if (!r) return std::unexpected(std::move(r.error()));
  return json::escrever(*r);
}

Resultado<Json> aplicar_ajuste_amd(ContextoDoComando& c) { return aplicar_de_fornecedor(c, driver::aplicar_opcao_amd); }
Resultado<Json> aplicar_ajuste_intel(ContextoDoComando& c) {
  return aplicar_de_fornecedor(c, driver::aplicar_ajuste_intel);
}

}  // namespace

void registrar_comandos_do_driver(TabelaDeComandos& t) {
  QUELMO_TRATADORES(t, ajustes_do_driver_nvidia, aplicar_ajuste_nvidia, limitar_fps_nvidia, driver_amd,
                    aplicar_ajuste_amd, driver_intel, aplicar_ajuste_intel);
}

}  // namespace quelmo::app
