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
QUELMO_DESCRICAO(quelmo::app::Flags) {
  static inline const auto campos = std::tuple{
      campo("novo_shell", &R::novo_shell).ou(R{}.novo_shell),
      campo("nova_inicio", &R::nova_inicio).ou(R{}.nova_inicio),
      campo("biblioteca", &R::biblioteca).ou(R{}.biblioteca),
      campo("lab", &R::lab).ou(R{}.lab),
      campo("frame_boost_auto", &R::frame_boost_auto).ou(R{}.frame_boost_auto),
      campo("overlay", &R::overlay).ou(R{}.overlay),
      campo("smooth_motion_drs", &R::smooth_motion_drs).ou(R{}.smooth_motion_drs),
      campo("vibracao_nvidia", &R::vibracao_nvidia).ou(R{}.vibracao_nvidia),
      campo("prioridade_na_rede", &R::prioridade_na_rede).ou(R{}.prioridade_na_rede),
      campo("escala_permitida", &R::escala_permitida).ou(R{}.escala_permitida),
  };
};
