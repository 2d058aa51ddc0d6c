#pragma once
// Feature switches, flags.json in the data folder beside the preferences and read by the same rules.
#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/json.hpp"
#include "base/registro.hpp"
#include "base/resultado.hpp"

namespace quelmo::app {

struct Flags {
  bool novo_shell = true;
  bool nova_inicio = true;
  bool biblioteca = true;
  bool lab = true;
  bool frame_boost_auto = true;
  bool overlay = true;
  bool smooth_motion_drs = false;
  bool vibracao_nvidia = true;
  bool prioridade_na_rede = false;
  bool escala_permitida = false;
  bool operator==(const Flags&) const = default;
};

// <data folder>\flags.json (APPDATA, else HOME, else the current folder). Creates nothing.
std::string caminho_das_flags();

// Never fails: a missing, unreadable or faulty file gives all the defaults.
Flags ler_flags();
// The whole record over the file, atomically.
Resultado<void> gravar_flags(const Flags& f);
// Read, change, save as one step against other writers of this process; answers what was saved.
Resultado<Flags> alterar_flags(const std::function<void(Flags&)>& mudar);

std::string flags_para_texto(const Flags& f);
// Absent keys take their defaults, unknown keys are skipped, the array form holds the switches in
// order; a wrong type, a repeated key or an eleventh element fails.
Resultado<Flags> flags_do_texto(std::string_view texto);

}  // namespace quelmo::app

// Every switch missing from the file takes its default.
template <>
struct quelmo::json::Descricao<quelmo::app::Flags> {
  using F = app::Flags;
  static constexpr std::string_view nome = "struct Flags";
  static inline const auto campos = std::tuple{
      campo("novo_shell", &F::novo_shell).ou(F{}.novo_shell),
      campo("nova_inicio", &F::nova_inicio).ou(F{}.nova_inicio),
      campo("biblioteca", &F::biblioteca).ou(F{}.biblioteca),
      campo("lab", &F::lab).ou(F{}.lab),
      campo("frame_boost_auto", &F::frame_boost_auto).ou(F{}.frame_boost_auto),
      campo("overlay", &F::overlay).ou(F{}.overlay),
      campo("smooth_motion_drs", &F::smooth_motion_drs).ou(F{}.smooth_motion_drs),
      campo("vibracao_nvidia", &F::vibracao_nvidia).ou(F{}.vibracao_nvidia),
      campo("prioridade_na_rede", &F::prioridade_na_rede).ou(F{}.prioridade_na_rede),
      campo("escala_permitida", &F::escala_permitida).ou(F{}.escala_permitida),
  };
};

namespace quelmo::app {
// What the registered command answers; the record's writer is its description.
inline nlohmann::ordered_json flags_para_json(const Flags& f) { return json::escrever(f); }
}  // namespace quelmo::app
