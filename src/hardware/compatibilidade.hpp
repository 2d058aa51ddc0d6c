#pragma once
// Which play features can work on this machine, and for the game open now: one verdict per
// feature with the sentence that says why not, and the frame generation Frame Boost would pick.
// The rules are pure functions of a small context; the command builds the machine-level view.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "acesso/jogos_e_anticheats.hpp"
#include "base/json.hpp"
#include "hardware/perfil.hpp"
#include "jogos/catalogo.hpp"

namespace quelmo::hardware {

enum class Recurso : std::uint8_t {
  FrameBoostDoJogo,
  FrameBoostSmoothMotion,
  FrameBoostAfmf,
  FrameBoostQuelmo,
  BaixaLatenciaDoDriver,
  LimitadorDoDriver,
  MiraNaTela,
  MiraNaConfiguracaoDoJogo,
  CoresDoMonitor,
};
// "FrameBoostDoJogo", ...
std::string_view nome_de(Recurso r);
// The name the page shows; some depend on the card's maker.
std::string nome_do_recurso(Recurso r, FabricanteDaPlaca fabricante);

struct Suporte {
  enum class Estado : std::uint8_t { Suportado, Parcial, NaoSuportado, PrecisaAtualizar };
  Estado estado = Estado::Suportado;
  std::string motivo;  // empty for Suportado

  static Suporte suportado() { return {}; }
  static Suporte parcial(std::string m) { return {Estado::Parcial, std::move(m)}; }
  static Suporte nao_suportado(std::string m) { return {Estado::NaoSuportado, std::move(m)}; }
  bool operator==(const Suporte&) const = default;
};

struct ItemDeCompatibilidade {
  Recurso recurso = Recurso::FrameBoostDoJogo;
  std::string nome;
  Suporte suporte;
  bool operator==(const ItemDeCompatibilidade&) const = default;
};

struct ContextoDeCompatibilidade {
  std::optional<std::string> sobreposicao_barrada;
  std::optional<std::string> sobreposicao_desaconselhada;
  bool geracao_propria = false;
  bool mira_no_jogo = false;
  bool smooth_motion_pelo_driver = false;
  FabricanteDaPlaca fabricante = FabricanteDaPlaca::Desconhecido;
  FamiliaDaPlaca familia = FamiliaDaPlaca::Desconhecida;
  jogos::ApiGrafica api = jogos::ApiGrafica::Desconhecida;
};

Suporte avaliar_recurso(Recurso r, const ContextoDeCompatibilidade& c);
std::optional<std::pair<Recurso, Suporte>> escolher_frame_boost_auto(const ContextoDeCompatibilidade& c);
// NaoSuportado "<nome> só funciona em jogos DirectX 11, DirectX 12 ou Vulkan." for DirectX 9 and OpenGL.
std::optional<Suporte> exigir_api_moderna(std::string_view nome, jogos::ApiGrafica api);

// The sentence that bars drawing over the game while Riot Vanguard or FACEIT runs as a process (the
// first such finding names it); none otherwise.
std::optional<std::string> sobreposicao_barrada_pelos_anticheats(const std::vector<acesso::AntiCheatDetectado>& achados);

ItemDeCompatibilidade item_de(Recurso r, Suporte s, FabricanteDaPlaca fabricante);
// Every feature of `recursos`, judged in that order.
std::vector<ItemDeCompatibilidade> avaliar_recursos(const std::vector<Recurso>& recursos,
                                                    const ContextoDeCompatibilidade& c);
std::optional<ItemDeCompatibilidade> item_do_frame_boost_auto(const ContextoDeCompatibilidade& c);

json::JsonOrdenado recurso_para_json(Recurso r);
json::JsonOrdenado suporte_para_json(const Suporte& s);
json::JsonOrdenado item_para_json(const ItemDeCompatibilidade& i);

// The machine-level view: {"hardware", "recursos", "frame_boost_auto"}, probing when the remembered
// profile is 600 s old or more.
json::JsonOrdenado compatibilidade_da_maquina();

}  // namespace quelmo::hardware
