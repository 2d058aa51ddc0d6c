#pragma once
// The games the program knows by name: the catalogue of supported games (with what each allows over
// it) and the table of known game executables. Both are constant data, read from any thread.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "acesso/jogos_e_anticheats.hpp"

namespace quelmo::jogos {

// Whether a window drawn over the game (crosshair, FPS card, Frame Boost) is safe.
struct Sobreposicao {
  enum class Tipo : std::uint8_t { Segura, Desaconselhada, Barrada };
  Tipo tipo = Tipo::Segura;
  std::string_view motivo;  // empty for Segura
  bool operator==(const Sobreposicao&) const = default;
};

enum class Anticheat : std::uint8_t {
  Nenhum,
  CfxRe,
  Vac,
  EasyAntiCheat,
  BattlEye,
  Vanguard,
  Ricochet,
  Hyperion,
  Desconhecido
};
enum class ApiGrafica : std::uint8_t { DirectX12, DirectX11, DirectX9, Vulkan, OpenGl, Desconhecida };
enum class FovNoJogo : std::uint8_t { NaoTem, NoArquivo, AindaNaoMapeado };

std::string_view nome_de(Anticheat a);
std::string_view nome_de(ApiGrafica a);
std::string_view nome_de(FovNoJogo f);

// One catalogue row. Every text views static storage, so a row is cheap to copy and never dangles.
struct JogoDoCatalogo {
  Sobreposicao sobreposicao;
  std::optional<std::uint32_t> steam_appid;
  std::string_view id;
  std::string_view nome;
  std::span<const std::string_view> executaveis;  // lower case; a name ending in "_" is a prefix
  std::optional<std::string_view> nota;
  bool mira_no_jogo = false;
  FovNoJogo fov = FovNoJogo::NaoTem;
  ApiGrafica api = ApiGrafica::Desconhecida;
  Anticheat anticheat = Anticheat::Desconhecido;
};

// The fifteen supported games, in lookup order.
extern const std::span<const JogoDoCatalogo> CATALOGO_DE_JOGOS;
// The row of a game outside the catalogue (id "outro").
extern const JogoDoCatalogo PERFIL_DE_JOGO_DESCONHECIDO;

struct JogoConhecido {
  std::string_view executavel;  // lower case
  std::string_view nome;
  bool e_prefixo = false;  // matches any name that contains `executavel`
};

// The fifteen known executables. Independent of the catalogue: each holds games the other lacks.
extern const std::span<const JogoConhecido> JOGOS_CONHECIDOS;

// The row whose executables match the file name of `executavel` (a name or a full path), Unicode
// lower-cased, untrimmed; a prefix pattern must start the name.
const JogoDoCatalogo* jogo_do_catalogo_pelo_executavel(std::string_view executavel);

// The display name of a known executable; the name is trimmed and lower-cased first, and a prefix
// row matches anywhere in it.
std::optional<std::string_view> buscar_nome_de_jogo_conhecido(std::string_view executavel);

// The key per-game data is stored under: "fivem_"/"redm_" for every build of those, else the trimmed,
// lower-cased name without a final ".exe".
std::string obter_chave_do_jogo(std::string_view executavel);

// The row as a compact JSON object, keys in their fixed order.
nlohmann::ordered_json serializar_jogo_do_catalogo(const JogoDoCatalogo& jogo);

// The access layer's game identification over this catalogue: the row's id and name when it knows the
// executable, else what the file name gives.
acesso::JogoIdentificado identificar_jogo_do_executavel(std::string_view executavel);

// Unicode white space (Rust's char::is_whitespace) cut from both ends.
std::string_view aparar_espacos(std::string_view texto);

}  // namespace quelmo::jogos
