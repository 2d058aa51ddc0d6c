#pragma once
// What the areas built on the change model hand every undo of one run: they live above it, so the
// undo reaches them only through this record, which the loaded history carries. An empty member
// keeps the undo's behaviour without that area.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/resultado.hpp"
#include "mudancas/registros.hpp"

namespace quelmo::mudancas {

struct AppliedOptimization;

// What the undo needs of a tweak of the tweak table.
struct InfoDoAjuste {
  std::string titulo;
  bool requires_restart = false;
  bool reversible = true;
};

using ConsultaDeAjuste = std::function<std::optional<InfoDoAjuste>(std::string_view id)>;

// The name of the running game that holds the entry's file, none when it is closed.
using JogoQueSeguraAEntrada = std::function<std::optional<std::string>(const AppliedOptimization&)>;

// Told after each putting back of records, also a partly failed one, of the records it went through.
using ObservadorDaReversao = std::function<void(const std::vector<ChangeRecord>& postas_de_volta)>;

struct GanchosDoDesfazer {
  // The tweak table's lookup. Without one, every key is undone as a key of a recording feature.
  ConsultaDeAjuste consulta_de_ajuste;
  // What the power engine does once the product plan's entry has been undone (forget its backup,
  // switch its dynamic mode off).
  std::function<void()> esquecer_backup_de_energia;
  // What goes back before the product plan's entry is undone: game power in force on that plan, whose
  // record would otherwise name a deleted scheme while its game still runs. A failure stops the undo
  // with nothing changed.
  std::function<Resultado<void>()> antes_do_plano_quelmo;
  // Without one nothing waits for a game.
  JogoQueSeguraAEntrada jogo_que_segura;
  // The readings of the machine kept above (tweak conditions) read again what an undo changed.
  ObservadorDaReversao depois_da_reversao;
};

}  // namespace quelmo::mudancas
