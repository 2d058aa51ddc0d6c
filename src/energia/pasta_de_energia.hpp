#pragma once
// The power engine's folder (the data folder's "energia"), its marker of a test in progress, the
// dynamic mode's switch (dinamico.json) and forgetting the engine's backup. State files are saved
// whole and atomically; an unreadable one is set aside once before anything replaces it.
#include <optional>
#include <string>
#include <string_view>

#include "base/resultado.hpp"
#include "so/arquivo_de_estado.hpp"

namespace quelmo::energia {

inline constexpr std::string_view ARQUIVO_DO_BACKUP = "backup.json";
inline constexpr std::string_view ARQUIVO_DO_DINAMICO = "dinamico.json";
inline constexpr std::string_view MARCADOR_DE_TESTE = "teste_em_andamento";

std::string pasta_de_energia();
std::string na_pasta_de_energia(std::string_view nome);

Resultado<void> marcar_teste_em_andamento(bool ligado);
bool teste_em_andamento_existe();

bool ler_modo_dinamico();
Resultado<void> gravar_modo_dinamico(bool ligado);

// Deletes backup.json, clears the marker and switches the dynamic mode off when it is on.
void esquecer_backup_de_energia();

// Renames an unreadable state file to "<nome>.ilegivel-<unix>" (a free name) with a WARN; false when
// it could not.
bool por_de_lado_na_pasta_de_energia(const std::string& caminho, std::string_view motivo);
// How the folder's state files are loaded: set aside with that same WARN line.
base::ComoLerEstado como_ler_na_pasta_de_energia();
// The newest set-aside copy of `nome` in the folder ("backup.json.ilegivel-<unix>"), by its name.
std::optional<std::string> copia_ilegivel_na_pasta_de_energia(std::string_view nome);

}  // namespace quelmo::energia
