#pragma once
// The FPS card's settings, overlay.json in the data folder. No copy is kept: every user reads the
// file afresh, changes what it needs and writes the whole record back.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/registro.hpp"
#include "base/resultado.hpp"

namespace quelmo::overlay {

enum class ModoDoOverlay : std::uint8_t { Desligado, Minimo, Detalhado };
enum class CantoDoOverlay : std::uint8_t { SuperiorEsquerdo, SuperiorDireito, InferiorEsquerdo, InferiorDireito };

inline constexpr std::uint32_t VERSAO_DO_OVERLAY = 2;

struct Config {
  ModoDoOverlay modo = ModoDoOverlay::Desligado;
  CantoDoOverlay canto = CantoDoOverlay::SuperiorEsquerdo;
  std::vector<std::string> confirmados;  // catalogue ids the player allowed a window over
  bool com_frame_boost = false;
  std::uint32_t versao = VERSAO_DO_OVERLAY;
  bool operator==(const Config&) const = default;
};

std::string caminho_do_overlay();
// The whole text strictly, or the defaults: a missing, unreadable or ill-formed file keeps none of its
// fields. Files of a version below 2 lose com_frame_boost.
Config ler_config_do_overlay();
Config config_do_overlay_de_texto(std::string_view texto);
std::string config_do_overlay_para_texto(const Config& c);
// Written whole and atomically, its folder made first; the error text of the failing step.
Resultado<void> gravar_config_do_overlay(const Config& c);

// One read-change-write under the process-wide lock of the file, so two callers never lose each
// other's change. `mudar` answers whether to write. An unreadable file is set aside before the write
// replaces it. The record as it now stands, or the writer's error text.
Resultado<Config> alterar_config_do_overlay(const std::function<bool(Config&)>& mudar);

std::string_view nome_do_modo(ModoDoOverlay m);
std::string_view nome_do_canto(CantoDoOverlay c);
// The JSON names, letter case included.
std::optional<ModoDoOverlay> modo_pelo_nome(std::string_view nome);
std::optional<CantoDoOverlay> canto_pelo_nome(std::string_view nome);

}  // namespace quelmo::overlay

QUELMO_VARIANTES_ESPERADO(quelmo::overlay::ModoDoOverlay, "a string", "Desligado", "Minimo", "Detalhado");
QUELMO_VARIANTES_ESPERADO(quelmo::overlay::CantoDoOverlay, "a string",
    "SuperiorEsquerdo", "SuperiorDireito", "InferiorEsquerdo", "InferiorDireito");
// Every field may be missing; a file without a version is older than any.
QUELMO_DESCRICAO(quelmo::overlay::Config) {
  static constexpr bool recusar_array = true;
  static inline const auto campos = std::tuple{
      campo("modo", &R::modo).ou(overlay::ModoDoOverlay::Desligado),
      campo("canto", &R::canto).ou(overlay::CantoDoOverlay::SuperiorEsquerdo),
      campo("confirmados", &R::confirmados).com_padrao(),
      campo("com_frame_boost", &R::com_frame_boost).ou(false),
      campo("versao", &R::versao).ou(0u),
  };
};
