#pragma once
// Why a game's frame rate is low here: a short list of suspects, each with the number read on this
// machine, why it costs frames, how to confirm it and how sure the reading is; beside them, the
// checks that could not run, so that a missing suspect is never read as a clean bill of health.
#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json.hpp"
#include "base/registro.hpp"
#include "base/resultado.hpp"
#include "hardware/memoria_instalada.hpp"
#include "prova/midia_dos_discos.hpp"
#include "diagnostico/confianca.hpp"
#include "diagnostico/limite_do_processador.hpp"
#include "so/relogio.hpp"

namespace quelmo::prova {

using diagnostico::Confianca;

struct Suspeito {
  std::string id;
  std::string titulo;
  std::string medido;
  std::string porque;
  std::string como_confirmar;
  Confianca confianca = Confianca::Medido;
  bool operator==(const Suspeito&) const = default;
};

struct SuspeitosDoFps {
  std::vector<Suspeito> suspeitos;  // by priority
  std::vector<std::string> lacunas;  // in the order the checks ran
  bool operator==(const SuspeitosDoFps&) const = default;
};

int prioridade_do_suspeito(std::string_view id);

// What the checks read, each as it came back.
struct LeiturasDosSuspeitos {
  // The game that got worse since the program's changes, with its FPS variation and whether the
  // 1% low, not the average, made the verdict.
  struct Piora {
    std::string jogo;  // its title, as the sentence names it
    double variacao_fps_pct = 0;
    std::optional<double> variacao_low_pct;
  };
  std::optional<Piora> piora;
  std::optional<double> memoria_de_video_mb;
  MidiasDosJogos midias;
  // nvidia-smi's output; none when it could not run or reported failure.
  std::optional<std::string> saida_do_nvidia_smi;
  Resultado<std::vector<hardware::AchadoDeHardware>> memoria = std::vector<hardware::AchadoDeHardware>{};
  // Only whether the frequency was read and the cause are used.
  diagnostico::LimiteDoProcessador processador;
};

// The four link numbers (generation now, generation supported, width now, width supported) of the
// first non-blank line; none when there are fewer than four or one of them is zero.
std::optional<std::array<std::uint32_t, 4>> ler_enlace_pcie(std::string_view saida);

SuspeitosDoFps procurar_suspeitos(const LeiturasDosSuspeitos& l);

inline constexpr std::string_view ARGUMENTOS_DO_ENLACE =
    "--query-gpu=pcie.link.gen.current,pcie.link.gen.max,pcie.link.width.current,pcie.link.width.max,utilization.gpu";

// Every source read afresh (nvidia-smi by the access layer's table of full paths, 60 s), all of them
// within PRAZO_DAS_LEITURAS_DOS_SUSPEITOS.
inline constexpr so::Duracao PRAZO_DAS_LEITURAS_DOS_SUSPEITOS = std::chrono::minutes(4);
LeiturasDosSuspeitos ler_fontes_dos_suspeitos(std::optional<LeiturasDosSuspeitos::Piora> piora);

json::JsonOrdenado suspeitos_para_json(const SuspeitosDoFps& s);

}  // namespace quelmo::prova

QUELMO_DESCRICAO(quelmo::prova::Suspeito) {
  static inline const auto campos = std::tuple{
      campo("id", &R::id),
      campo("titulo", &R::titulo),
      campo("medido", &R::medido),
      campo("porque", &R::porque),
      campo("como_confirmar", &R::como_confirmar),
      campo("confianca", &R::confianca),
  };
};
QUELMO_DESCRICAO(quelmo::prova::SuspeitosDoFps) {
  static inline const auto campos = std::tuple{
      campo("suspeitos", &R::suspeitos),
      campo("lacunas", &R::lacunas),
  };
};
