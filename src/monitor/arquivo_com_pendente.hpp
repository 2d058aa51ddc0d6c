#pragma once
// The monitor's two stored files (baselines.json, historico.json) are saved the same way: a sibling
// "json.pending" created exclusively, written, flushed and renamed over the target. A process-wide
// lock per file is held from the load to the rename, so two saves in one process cannot lose each
// other's record; another process still meets the exclusive creation.
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "base/resultado.hpp"

namespace quelmo::monitor {

// "x\baselines.json" → "x\baselines.json.pending".
std::string caminho_pendente(std::string_view caminho);

// The lock of one file, by its exact path.
std::unique_lock<std::mutex> travar_arquivo(const std::string& caminho);

// The error prefixes of one file's save steps.
struct TextosDaGravacao {
  std::string_view preparar;    // "não consegui preparar os baselines: "
  std::string_view substituir;  // "não consegui substituir o arquivo de baselines: "
};

// A left-over pending file is a save cut short before its rename (the rename is the commit), so the
// target is the last good content: the pending is renamed "<pendente>.interrompida-<unix>" and
// logged. False only when something is there and could not be moved.
bool afastar_pendente(const std::string& caminho);

// Renames an unreadable target to "<arquivo>.ilegivel-<unix>", logged. The error text when it fails.
Resultado<void> afastar_ilegivel(const std::string& caminho, std::string_view motivo);

// The save steps after serialising. The caller holds the file's lock. A pending file this call
// created is removed when a later step fails, so it cannot block the next save.
Resultado<void> gravar_com_pendente(const std::string& caminho, std::string_view bytes, const TextosDaGravacao& t);

// The system's text of a seam code.
std::string texto_do_codigo(std::uint32_t codigo);

}  // namespace quelmo::monitor
