// Direct control of the program's own frame generator: its status, a start over a named game, a stop.
#include <chrono>
#include <variant>

#include "acesso/jogos_e_anticheats.hpp"
#include "comandos/argumentos.hpp"
#include "comandos/comandos.hpp"
#include "gerador/comandos.hpp"
#include "comandos/tarefas.hpp"
#include "gerador/ciclo_de_vida.hpp"

namespace quelmo::app {
namespace {

using json::JsonOrdenado;

Resultado<JsonOrdenado> gerador_estado(ContextoDoComando&) {
  return gerador::estado_do_gerador_para_json(gerador::estado_do_gerador());
}

// The overlay-hostile anti-cheats refuse a window over the game; the others do not.
std::optional<std::string> anticheat_que_recusa() {
  for (const auto& a : acesso::detectar_anticheats()) {
    if (!std::holds_alternative<acesso::AntiCheatDetectado::Processo>(a.origem)) continue;
    if (a.tipo == acesso::AntiCheat::Vanguard || a.tipo == acesso::AntiCheat::Faceit)
      return std::string(acesso::nome_do_anticheat(a.tipo));
  }
  return std::nullopt;
}

Resultado<JsonOrdenado> gerador_ligar(ContextoDoComando& c) {
  auto processo = c.argumentos.ler<std::string>("processo");
  if (!processo) return std::unexpected(std::move(processo.error()));
  auto multiplicador = c.argumentos.ler<std::uint8_t>("multiplicador");
  if (!multiplicador) return std::unexpected(std::move(multiplicador.error()));
  // A stop can wait 5 s for the old thread and a start 5 s more for an abandoned one.
  auto r = rodar_bloqueante("gerador_ligar", std::chrono::minutes(1),
                            [p = *processo, m = *multiplicador]() -> Resultado<gerador::EstadoDoGerador> {
                              if (const auto nome = anticheat_que_recusa())
                                return falha("Não abri a janela por cima do jogo: o " + *nome +
                                             " está aberto e trata sobreposições como                  suspeitas. "
                                             "Feche-o ou use a mira e a geração de quadros do próprio jogo.");
                              gerador::PedidoDoGerador pedido;
                              pedido.jogo = p;
                              pedido.multiplicador = m;
                              return gerador::ligar_o_gerador(std::move(pedido));
                            });
  if (!r) return falha("Falha ao ligar o gerador: " + r.error());
  if (!*r) return std::unexpected(std::move(r->error()));
  return gerador::estado_do_gerador_para_json(**r);
}

Resultado<JsonOrdenado> gerador_desligar(ContextoDoComando&) {
  (void)rodar_bloqueante("gerador_desligar", std::chrono::minutes(1), [] { gerador::parar_o_gerador(); });
  return gerador::estado_do_gerador_para_json(gerador::estado_do_gerador());
}

}  // namespace

void registrar_comandos_do_gerador(TabelaDeComandos& t) {
  QUELMO_TRATADORES(t, gerador_estado, gerador_ligar, gerador_desligar);
}

}  // namespace quelmo::app
