#pragma once
// Game keys and names from executables, a running process's executable, and the anti-cheat
// software that runs or is set to start with Windows. None of these fails.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace quelmo::acesso {

// ---- Games ----

// The fields of a game-catalogue row this layer uses.
struct JogoDoCatalogo {
  std::string id;    // "cs2"
  std::string nome;  // "Counter-Strike 2"
  bool operator==(const JogoDoCatalogo&) const = default;
};

// The game library's `jogo_do_catalogo_pelo_executavel`. It lives above this layer, which is why it is
// handed in (`jogos::identificar_jogo_do_executavel` does); an empty one knows no executable.
using ConsultaDoCatalogo = std::function<std::optional<JogoDoCatalogo>(std::string_view executavel)>;

struct JogoIdentificado {
  std::string id;
  std::string nome;
  bool operator==(const JogoIdentificado&) const = default;
};

// The catalogue's row when it knows the executable; else the lower-cased file name and that name
// without its ".exe" endings.
JogoIdentificado identificar_jogo_do_executavel(std::string_view executavel, const ConsultaDoCatalogo& catalogo);

// ASCII letters and digits only, lower-cased, with the aliases of games known by several names.
std::string chave_do_jogo(std::string_view nome);

// The path's last component in ASCII lower case; empty for a root or a path ending in "..".
std::string nome_do_arquivo_minusculo(std::string_view caminho);

// The executable of a running process of that name (compared in lower case), or nothing.
std::optional<std::string> caminho_do_processo(std::string_view nome);

bool e_jogo_competitivo(std::string_view chave);

// ---- Anti-cheats ----

enum class AntiCheat : std::uint8_t { Vanguard, EasyAntiCheat, BattlEye, Vac, Faceit };

// "Riot Vanguard", "Easy Anti-Cheat", "BattlEye", "Valve Anti-Cheat", "FACEIT Anti-Cheat".
std::string_view nome_do_anticheat(AntiCheat tipo);

struct AntiCheatDetectado {
  struct Processo {
    std::string nome;  // as the process list gives it
    bool operator==(const Processo&) const = default;
  };
  struct Servico {
    std::string nome;
    std::uint32_t start = 0;
    bool operator==(const Servico&) const = default;
  };
  std::variant<Processo, Servico> origem;
  bool ativo = false;  // running, or loaded at boot (Start 0)
  AntiCheat tipo = AntiCheat::Vanguard;
  bool operator==(const AntiCheatDetectado&) const = default;
};

// The anti-cheat a process of that name belongs to (exact name, any case); none when it is not one.
std::optional<AntiCheat> anticheat_do_processo(std::string_view nome);

// Running processes first, in the list's order; then services set to start with Windows, in table
// order, unless an active finding of their family is already there.
std::vector<AntiCheatDetectado> detectar_anticheats();

}  // namespace quelmo::acesso
