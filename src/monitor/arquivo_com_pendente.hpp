#pragma once
// The monitor's two stored files (baselines.json, historico.json) go through the state-file keeper,
// saved under the fixed sibling "json.pending", so a save cut short is found by that name. The
// keeper's lock of the file is held from the load to the rename, so two saves in one process cannot
// lose each other's record; another process still meets the refused pending name.
#include <string>
#include <string_view>

#include "base/resultado.hpp"
#include "so/arquivo_de_estado.hpp"

namespace quelmo::monitor {

// "x\baselines.json" → "x\baselines.json.pending".
std::string caminho_pendente(std::string_view caminho);

// The error prefixes of one file's save steps.
struct TextosDaGravacao {
  std::string_view preparar;    // "não consegui preparar os baselines: "
  std::string_view substituir;  // "não consegui substituir o arquivo de baselines: "
};

// A left-over pending file is a save cut short before its rename (the rename is the commit), so the
// target is the last good content: the pending is renamed "<pendente>.interrompida-<unix>" and
// logged. False only when something is there and could not be moved.
bool afastar_pendente(const std::string& caminho);

// The keeper's reading of a monitor file: set aside with the monitor's own WARN line, which names
// the full paths.
base::ComoLerEstado como_ler_do_monitor(const std::string& caminho);

// A monitor file read with `ler`: set aside as above when `por_de_lado`, otherwise only judged (a
// text `ler` refuses reads as unreadable, and the file stays where it is).
base::LeituraDeEstado ler_do_monitor(const std::string& caminho, const base::LeitorDeEstado& ler, bool por_de_lado);

// The save steps after serialising, through the keeper under the pending name. The caller holds the
// file's lock.
Resultado<void> gravar_com_pendente(const std::string& caminho, std::string_view bytes, const TextosDaGravacao& t);

// The system's text of a seam code.
std::string texto_do_codigo(std::uint32_t codigo);

}  // namespace quelmo::monitor
