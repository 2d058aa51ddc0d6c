#pragma once
// The machine facts that make a conditional tweak worth applying, and the short-lived store of the
// latest reading of each class, so that the list, "Vazezevr agora" and the redo do not read the
// registry on every call.
#include <cstdint>
#include <optional>
#include <vector>

#include "ajustes/niveis.hpp"
#include "mudancas/registros.hpp"
#include "so/relogio.hpp"

namespace quelmo::ajustes {

// The condition holds (Sim), does not (Nao), or could not be read (NaoSabe); the byte values are
// 1, 0 and 2.
enum class LeituraDaCondicao : std::uint8_t { Nao = 0, Sim = 1, NaoSabe = 2 };

// Reads the class's fact now, synchronously; touches no store. Class 0: Game DVR recording is on;
// 1: the automatic Game Mode switch is off (a failed read is Nao); 2: fewer than 5 logical
// processors or at most 8.5 GB; 3: less than 20 GB free on the Windows disk; 4: memory above 0 and
// at most 16.5 GB; any other class: Nao.
LeituraDaCondicao ler_estado_do_game_dvr(ClasseDoAjuste classe);

// Keeps the reading with the current monotonic instant, replacing the class's older one.
void guardar_estado_lido_do_ajuste(ClasseDoAjuste classe, LeituraDaCondicao leitura);
void ler_e_guardar_estado_do_ajuste(ClasseDoAjuste classe);

// The class's stored reading while younger than 30 whole seconds (or taken "after" now, when the
// clock went back); none otherwise.
std::optional<LeituraDaCondicao> condicao_em_cache(ClasseDoAjuste classe);

// The stored reading while fresh; without one, reads the class now and stores it. A list over a
// reading not yet taken would show rows the machine does not call for.
LeituraDaCondicao condicao_da_classe_vale(ClasseDoAjuste classe);

// The classes whose reading these records could change: a registry value the class reads (Game DVR,
// automatic Game Mode), or, for the free space of the Windows disk, hibernation and reserved storage.
std::vector<ClasseDoAjuste> classes_tocadas(const std::vector<mudancas::ChangeRecord>& registros);

// After records were put back: reads those classes again now and stores the readings, so the list
// that follows an undo shows what the machine holds. A reading still under way from before is not
// stored over them.
void reler_condicoes_tocadas(const std::vector<mudancas::ChangeRecord>& registros);
// After an apply made records: forgets those classes' readings (and one still under way), so the
// next reader reads the machine again.
void esquecer_condicoes_tocadas(const std::vector<mudancas::ChangeRecord>& registros);

namespace para_testes {
// Empties the store.
void esquecer_condicoes();
// Stores a reading as taken at `instante` of the monotonic clock.
void guardar_no_instante(ClasseDoAjuste classe, LeituraDaCondicao leitura, so::Duracao instante);
}  // namespace para_testes

}  // namespace quelmo::ajustes
