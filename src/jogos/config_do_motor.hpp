#pragma once
// The engine settings files of Fortnite, Counter-Strike 2 and Apex Legends and their light profile:
// where each file is, how a setting is found in its text (for reading and for rewriting the same
// bytes), what the profile would change, the panel of the three games and the write with its undo.
//
// The write is journaled first, then the file is replaced through a temporary and a rename in its own
// folder, then recorded in the change history; a failed record puts the file back and leaves the
// history as it was. A file reached through a link (the file or any folder above it) is not written.
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/registro.hpp"
#include "base/resultado.hpp"
#include "mudancas/historico.hpp"

namespace quelmo::jogos {

struct AjusteDeMotor {
  std::string_view chave;
  std::string_view recomendado;
  std::string_view por_que;
};

struct ConfigDeMotor {
  std::string_view id;
  std::string_view nome;
  std::span<const AjusteDeMotor> ajustes;
  std::string_view ficha;
  std::optional<std::string_view> secao;  // INI section; none: quoted key-value text
};

// Fortnite, Counter-Strike 2, Apex Legends, in this order.
std::span<const ConfigDeMotor> configs_de_motor();
const ConfigDeMotor* config_de_motor(std::string_view id);

// Byte offsets of a value in the file's text: [inicio, fim).
struct Trecho {
  std::size_t inicio = 0;
  std::size_t fim = 0;
  bool operator==(const Trecho&) const = default;
};

// `"chave"` then, on the rest of that line, the text between the next two double quotes; an
// occurrence without them is passed over for the next one.
std::optional<Trecho> achar_valor_entre_aspas(std::string_view texto, std::string_view chave);
// Inside `[secao]` (exact, trimmed header; reopened by a later equal header), the first line whose
// part before its first "=" trims to `chave`: everything after the "=" up to the line end, untrimmed,
// the carriage return outside.
std::optional<Trecho> achar_valor_na_secao(std::string_view texto, std::string_view secao, std::string_view chave);

struct MudancaPrevista {
  std::string chave;
  std::string antes;
  std::string depois;
  std::string por_que;
  bool operator==(const MudancaPrevista&) const = default;
};
// Keys present and not already at their light value, in table order; a missing key is never added.
std::vector<MudancaPrevista> prever_mudancas(const ConfigDeMotor& config, std::string_view texto);

// The game's candidate files, existing regular files only, newest write first.
std::vector<std::string> achar_arquivos_de_config(std::string_view id);

// Whether a running process's lower-cased name contains the lower-cased text.
using HaProcessoComNome = std::function<bool(std::string_view)>;
// A process of the catalogue game `id` runs (each executable name without ".exe" looked up by part of
// the name); an id the catalogue lacks gives false.
bool jogo_esta_aberto(std::string_view id, const HaProcessoComNome& ha_processo);

struct PainelDoMotor {
  std::string id;
  std::string nome;
  std::optional<std::string> arquivo;
  bool aberto = false;
  std::vector<MudancaPrevista> previsao;
  std::optional<std::string> ilegivel;
  std::string ficha;
  std::string historico;  // "config_motor_<id>"
  bool aplicado = false;
};
// The three entries, `aplicado` still false (the caller compares with the history under its lock).
std::vector<PainelDoMotor> montar_painel_do_motor(const HaProcessoComNome& ha_processo);

// Writes the light profile into game `jogo`'s file; the caller holds the history's lock for the whole
// call. Answers the keys changed (empty: nothing written, nothing recorded).
Resultado<std::vector<std::string>> aplicar_perfil_leve(std::string_view jogo, mudancas::HistoricoCarregado& historico,
                                                        const HaProcessoComNome& ha_processo);

// Whether the game that owns a recorded settings file (by the record's game label) runs now: such a
// file is not written back until it closes. Labels of other games give false.
bool jogo_do_registro_aberto(std::string_view rotulo, const HaProcessoComNome& ha_processo);

}  // namespace quelmo::jogos

QUELMO_DESCRICAO(quelmo::jogos::MudancaPrevista) {
  static inline const auto campos = std::tuple{
      campo("chave", &R::chave),
      campo("antes", &R::antes),
      campo("depois", &R::depois),
      campo("por_que", &R::por_que),
  };
};
QUELMO_DESCRICAO(quelmo::jogos::PainelDoMotor) {
  static inline const auto campos = std::tuple{
      campo("id", &R::id),           campo("nome", &R::nome),         campo("arquivo", &R::arquivo),
      campo("aberto", &R::aberto),   campo("previsao", &R::previsao), campo("ilegivel", &R::ilegivel),
      campo("ficha", &R::ficha),     campo("historico", &R::historico), campo("aplicado", &R::aplicado),
  };
};
