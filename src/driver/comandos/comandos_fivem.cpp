// Rows of the command table for FiveM's installation (cleaning, pools, crashes) and the hidden
// frame caps.
#include <chrono>

#include <nlohmann/json.hpp>

#include "comandos/argumentos.hpp"
#include "comandos/comandos.hpp"
#include "comandos/tarefas.hpp"
#include "driver/comandos/registro.hpp"
#include "driver/nvidia_com_prazo.hpp"
#include "estado/estado.hpp"
#include "jogos/citizenfx.hpp"
#include "jogos/crashes_do_fivem.hpp"
#include "jogos/instalacao_do_fivem.hpp"
#include "jogos/tetos_escondidos.hpp"

namespace quelmo::app {

namespace {

using Json = nlohmann::ordered_json;

// A fault inside the work is the command's error, with the Part's own lead-in.
template <class F>
Resultado<Json> com_texto_de_falha(std::string_view inicio, F&& f) {
  try {
    return f();
  } catch (const std::exception& e) {
    return std::unexpected(std::string(inicio) + e.what());
  }
}

}  // namespace

void registrar_comandos_do_fivem(TabelaDeComandos& t) {
  // Listed among the power commands; the search reads the driver, processes and files: one job on the blocking pool.
  t.registrar("tetos_escondidos", [](ContextoDoComando&) -> Resultado<nlohmann::ordered_json> {
    auto r = rodar_bloqueante("tetos_escondidos", std::chrono::minutes(2),
                              [] { return driver::procurar_tetos_escondidos(); });
    if (!r) return std::unexpected("Falha ao procurar limites: " + r.error());
    return jogos::tetos_para_json(*r);
  });

  t.registrar("analyze_fivem", [](ContextoDoComando&) -> Resultado<Json> {
    return com_texto_de_falha("Falha ao ler a instalação do FiveM: ",
                              [] { return Resultado<Json>(jogos::analisar_fivem()); });
  });
  t.registrar("clean_fivem", [](ContextoDoComando& c) -> Resultado<Json> {
    auto id = c.argumentos.ler<std::string>("id");
    if (!id) return std::unexpected(std::move(id.error()));
    return com_texto_de_falha("Falha ao limpar: ", [&] { return jogos::limpar_fivem(*id); });
  });
  t.registrar("analyze_citizenfx", [](ContextoDoComando&) -> Resultado<Json> { return jogos::analisar_citizenfx(); });
  t.registrar("crashes_do_jogo", [](ContextoDoComando& c) -> Resultado<Json> {
    // Only the copy is made under the history lock; the files are read after it.
    std::vector<jogos::MudancaDatada> mudancas = c.estado.historico.com([](mudancas::HistoricoCarregado& h) {
      std::vector<jogos::MudancaDatada> v;
      for (const auto& e : h.entradas) v.push_back({e.timestamp, e.optimization_id});
      return v;
    });
    return com_texto_de_falha("Falha ao ler os crashes: ", [&] {
      return Resultado<Json>(jogos::crashes_para_json(jogos::ler_crashes_do_fivem_na_pasta(std::move(mudancas))));
    });
  });
}

}  // namespace quelmo::app
