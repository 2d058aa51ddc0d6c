#pragma once
// The one-button machine diagnosis: a table of checks run a few at a time on threads of their own,
// their findings put in order of importance, the main one and what backs it up, the checks that
// could not conclude, and a prioritised recovery list.
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/resultado.hpp"
#include "diagnostico/achado_da_maquina.hpp"

namespace quelmo::diagnostico {

// A list of findings (possibly empty, passed ones included) or the reason it could not conclude.
using SaidaDaVerificacao = Resultado<std::vector<AchadoDaMaquina>>;

struct Verificacao {
  OrigemDoAchado origem;  // names the gap when the check cannot conclude
  std::function<SaidaDaVerificacao()> rodar;
};

// Stable: severity, then storage causes first, then the confidence's strength, then where the fix
// lies (Hardware, Bios, Software, None).
void ordenar_achados(std::vector<AchadoDaMaquina>& achados);

// Everything after the checks have run: `achados` in the order they were recorded.
DiagnosticoDaMaquina concluir_diagnostico(std::vector<AchadoDaMaquina> achados, std::vector<Lacuna> lacunas);

// Runs every check (three at a time with three or more logical processors, else one after the other
// in table order) and concludes. A check's error or exception is a gap; only a worker thread that
// cannot be started fails the whole run.
// `iniciar` starts one worker; it throws std::system_error when the system has no thread to give.
using IniciarTrabalhador = std::function<std::thread(std::function<void()>)>;
Resultado<DiagnosticoDaMaquina> diagnosticar_com(const std::vector<Verificacao>& tabela,
                                                 std::uint32_t processadores_logicos,
                                                 const IniciarTrabalhador& iniciar = {});

}  // namespace quelmo::diagnostico
