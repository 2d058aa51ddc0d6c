#include "comandos/emissor.hpp"

#include <memory>
#include <mutex>

#include "base/json.hpp"
#include "so/plataforma.hpp"

namespace quelmo::app {

namespace {
struct CelulaDaSaida {
  std::mutex trava;
  SaidaDeEventos saida;
};
CelulaDaSaida& celula() {
  return so::plataforma().pertences.obter<CelulaDaSaida>([] { return std::make_shared<CelulaDaSaida>(); });
}

SaidaDeEventos saida_instalada() {
  auto& c = celula();
  std::lock_guard g(c.trava);
  return c.saida;
}

template <class J>
bool emitir(std::string_view nome, const J& carga) {
  auto saida = saida_instalada();
  if (!saida) return false;
  saida(nome, json::escrever_json_compacto(carga));
  return true;
}
}  // namespace

bool instalar_saida_de_eventos(SaidaDeEventos saida) {
  auto& c = celula();
  std::lock_guard g(c.trava);
  if (c.saida || !saida) return false;
  c.saida = std::move(saida);
  return true;
}

Resultado<SaidaDeEventos> saida_do_console() {
  auto saida = saida_instalada();
  if (!saida) return falha(std::string(TEXTO_AINDA_ABRINDO));
  return saida;
}

Resultado<void> console_aberto() {
  if (auto s = saida_do_console(); !s) return std::unexpected(std::move(s.error()));
  return {};
}

bool emitir_evento(std::string_view nome, const nlohmann::json& carga) { return emitir(nome, carga); }
bool emitir_evento(std::string_view nome, const nlohmann::ordered_json& carga) { return emitir(nome, carga); }

}  // namespace quelmo::app
