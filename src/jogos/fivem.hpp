#pragma once
// FiveM's first-person field of view and its own FPS counter, two keys of its fivem.cfg. The file is
// never edited while a FiveM process runs: each request goes first into a note of the data folder,
// marked pending, and is carried out once FiveM is closed. Each note keeps the key's value from before
// the program's first change (or that the key was absent), so the change can be given back.
//
// One process-wide lock serialises every step that reads and writes the notes and fivem.cfg, so a
// command and the game-session watcher never interleave. The notes are saved atomically, and a note
// that records the previous value is on disk before fivem.cfg changes.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/registro.hpp"
#include "base/resultado.hpp"

namespace quelmo::jogos {

inline constexpr std::string_view CHAVE_DO_FOV = "profile_fpsFieldOfView";
inline constexpr std::string_view CHAVE_DO_CONTADOR = "cl_drawFPS";
inline constexpr std::uint8_t FOV_MAXIMO = 10;

// %APPDATA%\CitizenFX\fivem.cfg, %APPDATA%\brevane\fov-fivem.json, %APPDATA%\brevane\contador-fivem.json
// ("." in place of APPDATA when it cannot be read).
std::string caminho_do_fivem_cfg();
std::string caminho_do_fov_fivem();
std::string caminho_do_contador_fivem();

// What the program recorded of a key before its first change.
struct ValorDeAntes {
  std::optional<std::string> antes;  // the value between the quotes
  bool ausente = false;              // the key had no line: giving back removes the program's line
  bool gravado() const { return antes.has_value() || ausente; }
  bool operator==(const ValorDeAntes&) const = default;
};

struct EstadoDoFov {
  std::optional<std::uint8_t> pedido;  // null: give the previous value back (or no request)
  ValorDeAntes antes;
  bool pendente = false;
  bool operator==(const EstadoDoFov&) const = default;
};

struct EstadoDoContador {
  bool ligado = false;  // the program's counter replaces FiveM's: cl_drawFPS "false"
  ValorDeAntes antes;
  bool pendente = false;
  bool operator==(const EstadoDoContador&) const = default;
};

// Lenient: a missing, unreadable or invalid note is the empty note; a missing field its default; an
// array of the fields in written order is read too. A recorded value holding a quote, CR, LF or
// another control character counts as nothing recorded: written back it would add console commands.
EstadoDoFov ler_fov_fivem();
EstadoDoContador ler_contador_fivem();
// Pretty JSON, two-space indent, saved atomically; the data folder is made first.
Resultado<void> gravar_fov_fivem(const EstadoDoFov& e);
Resultado<void> gravar_contador_fivem(const EstadoDoContador& e);

// The notes as stored: {pedido, antes, pendente, antes_ausente} / {ligado, antes, pendente,
// antes_ausente}. Every field may be missing or null; the rules above apply when a note becomes the
// state.
struct NotaDoFov {
  std::optional<std::uint8_t> pedido;
  std::optional<std::string> antes;
  std::optional<bool> pendente;
  std::optional<bool> antes_ausente;
};
struct NotaDoContador {
  std::optional<bool> ligado;
  std::optional<std::string> antes;
  std::optional<bool> pendente;
  std::optional<bool> antes_ausente;
};

struct SituacaoDoFovFivem {
  std::optional<std::uint32_t> atual;  // the position now in fivem.cfg, when it reads as 0 to 10
  std::optional<std::uint8_t> pedido;
  bool pendente = false;
  bool fivem_aberto = false;
  bool alterado = false;  // a previous value is recorded
  std::uint32_t maximo = FOV_MAXIMO;
  bool operator==(const SituacaoDoFovFivem&) const = default;
};

SituacaoDoFovFivem situacao_do_fov_fivem();
// A position above 10 is refused and nothing changes; none asks for the previous value back.
Resultado<SituacaoDoFovFivem> pedir_fov_fivem(std::optional<std::uint8_t> posicao);
// Stores a counter request (ligado true or false) and carries it out when FiveM is closed; the note
// as read again.
Resultado<EstadoDoContador> pedir_contador_fivem(bool ligado);

// Carry the pending requests out, when FiveM is not running; they report only to the log.
void aplicar_fov_pendente();
void aplicar_contador_pendente();
// What the game-session watcher runs on each pass: the counter, then the field of view.
void aplicar_pendencias_do_fivem();
// Before the program exits after a game: waits up to 60 s of the clock for FiveM to close while a
// request is pending, then carries the requests out.
void aplicar_pendencias_do_fivem_ao_sair();

// Undo everything: pending requests are dropped, the field of view and the counter are given back.
// Nothing to do, a text telling what was done, or an error text.
Resultado<std::optional<std::string>> devolver_fov_do_fivem();
// Whether anything of the two is in force or waiting (a previous value recorded, a request pending,
// the counter switched).
bool fivem_guardado();

bool fivem_esta_aberto();

// ---- Texts of fivem.cfg ----

// `seta "<key>" "<value>"`: the word before the first quote is seta (ASCII case ignored), the first
// quoted text is the key (ASCII case ignored).
bool linha_da_chave(std::string_view linha, std::string_view chave);
// The value of the first line of the key that has at least three quotes.
std::optional<std::string> ler_chave_do_cfg(std::string_view texto, std::string_view chave);
// The first line of the key replaced by the program's line, or the line added; line ends kept
// (CRLF when the text has any, else LF).
std::string definir_chave_no_cfg(std::string_view texto, std::string_view chave, std::string_view valor);
// The first line of the key removed, with its line end.
std::string remover_chave_do_cfg(std::string_view texto, std::string_view chave);
// Writes the sibling fivem.cfg.quelmo, flushed, and renames it over the file.
Resultado<void> gravar_fivem_cfg(std::string_view caminho, std::string_view texto);

}  // namespace quelmo::jogos

QUELMO_DESCRICAO(quelmo::jogos::SituacaoDoFovFivem) {
  static inline const auto campos = std::tuple{
      campo("atual", &R::atual),           campo("pedido", &R::pedido),   campo("pendente", &R::pendente),
      campo("fivem_aberto", &R::fivem_aberto), campo("alterado", &R::alterado), campo("maximo", &R::maximo),
  };
};
QUELMO_DESCRICAO(quelmo::jogos::NotaDoFov) {
  static inline const auto campos = std::tuple{
      campo("pedido", &R::pedido).ou(std::nullopt),
      campo("antes", &R::antes).ou(std::nullopt),
      campo("pendente", &R::pendente).ou(std::nullopt),
      campo("antes_ausente", &R::antes_ausente).ou(std::nullopt),
  };
};
QUELMO_DESCRICAO(quelmo::jogos::NotaDoContador) {
  static inline const auto campos = std::tuple{
      campo("ligado", &R::ligado).ou(std::nullopt),
      campo("antes", &R::antes).ou(std::nullopt),
      campo("pendente", &R::pendente).ou(std::nullopt),
      campo("antes_ausente", &R::antes_ausente).ou(std::nullopt),
  };
};
