#pragma once
// The person's preferences, preferences.json in the data folder. No copy in memory: every reader
// reads the file when it decides.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/json.hpp"
#include "base/registro.hpp"
#include "base/resultado.hpp"

namespace quelmo::app {

struct Preferences {
  bool restore_point_before_batch = true;
  std::uint32_t metrics_interval_seconds = 2;  // 1, 2 or 5 once loaded
  bool auto_game_mode = false;
  bool show_unavailable = true;
  bool medir_quadros_sozinho = true;
  bool discord_presenca = false;
  bool comunidade = false;
  bool operator==(const Preferences&) const = default;
};

// 1, 2 and 5 stay; anything else is 2.
std::uint32_t intervalo_valido(std::uint32_t segundos);

// <data folder>\preferences.json (APPDATA, else HOME, else the current folder). Creates nothing.
std::string caminho_das_preferencias();

// Never fails: a missing, unreadable or faulty file gives all the defaults.
Preferences load_preferences();
// The whole record over the file, atomically.
Resultado<void> save_preferences(const Preferences& p);
// Load, change, save as one step against other writers of this process; answers what was saved.
Resultado<Preferences> alterar_preferencias(const std::function<void(Preferences&)>& mudar);

// The stored form: two-space indent, fields in order, no line feed at the end.
std::string preferencias_para_texto(const Preferences& p);

// Lenient where a stored file is: absent keys take their defaults, unknown keys are skipped; the
// array form holds the fields in order. A wrong type, a repeated key or an eighth element fails.
Resultado<Preferences> preferencias_do_texto(std::string_view texto);

// A preferences.json brought back from elsewhere, as this program would store it and with this PC's
// `comunidade`, handed to `gravar` under the writers' lock.
Resultado<void> restaurar_preferencias(std::string_view texto, const std::function<Resultado<void>(std::string_view)>& gravar);

// The page command: stores the record read from `preferences` and answers it as stored; `comunidade`
// keeps the stored value (only `comunidade_participar` changes it).
Resultado<nlohmann::ordered_json> set_preferences(const Preferences& p);

}  // namespace quelmo::app

// Every field missing from the file takes its default.
QUELMO_DESCRICAO(quelmo::app::Preferences) {
  static inline const auto campos = std::tuple{
      campo("restore_point_before_batch", &R::restore_point_before_batch).ou(R{}.restore_point_before_batch),
      campo("metrics_interval_seconds", &R::metrics_interval_seconds).ou(R{}.metrics_interval_seconds),
      campo("auto_game_mode", &R::auto_game_mode).ou(R{}.auto_game_mode),
      campo("show_unavailable", &R::show_unavailable).ou(R{}.show_unavailable),
      campo("medir_quadros_sozinho", &R::medir_quadros_sozinho).ou(R{}.medir_quadros_sozinho),
      campo("discord_presenca", &R::discord_presenca).ou(R{}.discord_presenca),
      campo("comunidade", &R::comunidade).ou(R{}.comunidade),
  };
};
