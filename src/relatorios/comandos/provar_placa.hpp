#pragma once
// The adapter power-saving test on the machine: each option switched off, the ping measured before
// and after, kept (and recorded under the history lock) only when it proved itself, else put back.
// Every change is journalled before it is made, so a kill mid-test is put back at the next start.
#include <atomic>
#include <functional>

#include "base/progresso.hpp"
#include "base/resultado.hpp"
#include "rede/prova_da_placa.hpp"

namespace quelmo::app {

struct AppState;
struct DesfechoDaEtapa;

// Set for the whole of one test; a second start is refused while it is.
inline std::atomic<bool> PROVANDO_A_PLACA{false};

inline constexpr std::string_view TEXTO_PROVA_DA_PLACA_RODANDO = "Já estou provando a placa: espere terminar.";

// Told at each step of each option tried.
using AvisoDePasso = std::function<void(const base::PassoDeProgresso&)>;

// Blocking; under a minute for each option the adapter has.
Resultado<rede::ProvaDaPlaca> provar_placa(AppState& estado, const AvisoDePasso& avisar_passo = {});

// Blocking: up to 25 passes of a 1 s pause and a 0.9 s ping window; 3 s more once one echo came back.
bool esperar_a_rede_voltar();

// The start-up step: a journal the test left open puts its property back (or, already recorded, is
// only closed); any other journal is not this step's.
DesfechoDaEtapa devolver_prova_da_placa_interrompida();

}  // namespace quelmo::app
