/*
 * Lets a test describe a measured window by naming only the fields that matter to it; `janela`
 * turns the description into the stored record and `janelas` does so for a list, keeping its
 * order. The defaults give a reliable cs2 window with no PresentMon summary.
 */
#pragma once
// Hand-built windows of medicoes.json for the match explanation's cases.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "partida/medicoes.hpp"

namespace quelmo::teste {

// Shared default time. `janelas` does not space windows apart, so a case that depends on order or
// distance in time sets `quando` itself.
inline constexpr std::uint64_t T = 1750000000;

struct Janela {
  std::string jogo = "cs2.exe";
  std::uint64_t quando = T;
  double fps = 100;
  std::optional<medicao::Gargalo> gargalo;  // with a PresentMon summary
  double fps_pm = 100;
  std::optional<double> cpu_ms, gpu_ms;
  double quadro_ms = 10;
  medicao::ModoDeApresentacao apresentacao = medicao::ModoDeApresentacao::Direta;
  std::optional<partida::GeracaoVista> geracao = partida::GeracaoVista::NenhumaVisivel;
  std::optional<partida::EventosDaPartida> eventos;
  std::optional<std::uint64_t> trancos_medidos;
  std::optional<double> trancos_com_disco_pct;
  std::optional<std::string> driver, windows;
  bool confiavel = true;
  double low = 50;
  std::optional<std::uint32_t> pid;
};

inline partida::MedicaoAutomatica janela(const Janela& j) {
  partida::MedicaoAutomatica m;
  m.jogo = j.jogo;
  m.quando = j.quando;
  m.fps = j.fps;
  m.low_1pct = j.low;
  m.confiavel = j.confiavel;
  m.geracao = j.geracao;
  m.eventos = j.eventos;
  m.trancos_medidos = j.trancos_medidos;
  m.trancos_com_disco_pct = j.trancos_com_disco_pct;
  m.versao_do_formato = 1;
  m.pid = j.pid;
  // The environment exists only when a driver or Windows version was given; otherwise it stays
  // absent, which is not the same as present with empty fields.
  if (j.driver || j.windows) m.ambiente = partida::Ambiente{j.driver, j.windows, std::nullopt, std::nullopt, std::nullopt};
  // `gargalo` switches the whole summary on. Without it `fps_pm`, `quadro_ms`, `cpu_ms`, `gpu_ms`
  // and `apresentacao` are ignored, even when a test sets them.
  if (j.gargalo) {
    medicao::Resumo r;
    r.gargalo = *j.gargalo;
    r.fps_do_jogo_medio = j.fps_pm;
    r.quadro_medio_ms = j.quadro_ms;
    r.cpu_ocupada_media_ms = j.cpu_ms;
    r.gpu_ocupada_media_ms = j.gpu_ms;
    r.apresentacao = j.apresentacao;
    m.presentmon = r;
  }
  return m;
}

inline std::vector<partida::MedicaoAutomatica> janelas(const std::vector<Janela>& js) {
  std::vector<partida::MedicaoAutomatica> r;
  for (const auto& j : js) r.push_back(janela(j));
  return r;
}

}  // namespace quelmo::teste
