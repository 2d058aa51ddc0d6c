#pragma once
// What the stutter-cause test leaves for others: its note of the programs it calmed (a list in
// governador.json's form; the note's path and whether a test runs now are in mudancas/pendencia.hpp,
// where game mode reads them too), with the give-back that reads the note, the check undo-everything
// makes first and the watcher that gives back when the game closes.
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/resultado.hpp"
#include "partida/governador.hpp"

namespace quelmo::travadas {

struct GovernadorDaTravada {
  std::function<Resultado<std::vector<partida::Acalmado>>(const std::string&)> ler_acalmados_de;
  std::function<Resultado<void>(const std::string&, const std::vector<partida::Acalmado>&)> gravar_acalmados_em;
  std::function<partida::DevolucaoDosAcalmados(const std::vector<partida::Acalmado>&)> devolver_acalmados;
  std::function<partida::ResultadoDeAcalmar(std::uint32_t)> acalmar_processo;
  std::function<std::vector<std::uint32_t>(std::span<const partida::AmostraDeProcesso>, std::uint32_t,
                                           const std::optional<std::string>&, std::uint32_t)>
      escolher_processos_para_acalmar;
  std::function<std::optional<std::string>()> montar_caminho_do_governador;
};
// The governor's own operations, which the test and the give-back build on.
GovernadorDaTravada governador_da_travada();

// Held around every read, give-back and rewrite of the note, so two callers never give back from
// the same list or rewrite it over each other.
std::mutex& trava_da_anotacao();

inline constexpr std::string_view TESTE_RODANDO = "O teste da travada está rodando; ele devolve tudo ao terminar.";

// Nothing to do (none), the summary text, or an error text.
Resultado<std::optional<std::string>> devolver_anotacao_da_travada();

// The note lists something to give back, or cannot be read.
bool tem_teste_da_travada_pendente();

// Watches the game by pid; once it has closed, gives the note back (retrying while a test runs).
void vigiar_jogo_e_devolver_travada(std::uint32_t pid_do_jogo);

}  // namespace quelmo::travadas
