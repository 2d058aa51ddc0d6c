#pragma once
// The thermal guard: while a game runs, or for half an hour after a tweak that keeps the machine
// hotter, a sample every 15 s; two hot or slowed samples among the last four make a warning
// "zeb:aviso-termico", the same kind at most every 600 s.
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/emissor.hpp"
#include "base/registro.hpp"

namespace quelmo::overlay {

enum class Leitura : std::uint8_t { Sim, Nao, Desconhecida };

struct AmostraTermica {
  std::optional<std::uint32_t> temperatura;  // the graphics card's core, °C
  Leitura processador_freado = Leitura::Desconhecida;
  Leitura placa_freada = Leitura::Desconhecida;
};

enum class TipoDeAvisoTermico : std::uint8_t { ProcessadorFreado, PlacaFreada, PlacaQuente };
// "processador_freado", "placa_freada", "placa_quente".
std::string_view nome_do_aviso_termico(TipoDeAvisoTermico t);

struct AvisoTermico {
  TipoDeAvisoTermico tipo = TipoDeAvisoTermico::ProcessadorFreado;
  std::string frase;
  std::string tom;   // "perigo", "atencao"
  std::optional<std::string> jogo;
  bool operator==(const AvisoTermico&) const = default;
};

std::string aviso_termico_em_json(const AvisoTermico& a);

// The hot tweak's watch: until when (Unix seconds) and the history name of the tweak.
struct VigiaDoAjuste {
  std::uint64_t ate = 0;
  std::optional<std::string> ajuste;
};

class GuardaTermica {
 public:
  // Whether this pass samples at all: a game runs or the watch lies ahead. Otherwise the window empties.
  bool deve_amostrar(bool com_jogo, std::uint64_t agora, const VigiaDoAjuste& vigia);
  // Takes the pass's sample and answers the warning to emit, after the repeat filter (which then
  // counts it as sent).
  std::optional<AvisoTermico> julgar(const AmostraTermica& amostra, const std::optional<std::string>& jogo,
                                     const VigiaDoAjuste& vigia, std::uint64_t agora);

 private:
  std::deque<AmostraTermica> janela_;
  std::optional<TipoDeAvisoTermico> ultimo_tipo_;
  std::uint64_t ultimo_envio_ = 0;
};

// The processor's Performance Limit Flags (bit 1) and the NVIDIA card's thermal reasons and core
// temperature, read now. Blocks 500 ms between the counter's two collections.
AmostraTermica amostrar_temperaturas();

// Never returns: one pass every 15 s. `vigia` gives the hot tweak's watch, `emitir` the event's JSON.
[[noreturn]] void vigiar_temperaturas(const std::function<VigiaDoAjuste()>& vigia, const EmissorDeEventos& emitir);

}  // namespace quelmo::overlay

QUELMO_VARIANTES(quelmo::overlay::TipoDeAvisoTermico, "processador_freado", "placa_freada", "placa_quente");
QUELMO_DESCRICAO(quelmo::overlay::AvisoTermico) {
  static inline const auto campos =
      std::tuple{campo("tipo", &R::tipo), campo("frase", &R::frase), campo("tom", &R::tom), campo("jogo", &R::jogo)};
};
