#pragma once
// The before/after proof of changes: one stored measurement of the running game (prova.json), taken
// before the changes, and its comparison with a new one taken after them, with every reason why the
// two may not compare.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "base/registro.hpp"
#include "base/resultado.hpp"
#include "frame_boost/geracao.hpp"
#include "medicao/resumo_de_captura.hpp"

namespace quelmo::prova {

inline constexpr std::string_view ARQUIVO_DA_PROVA = "prova.json";

struct Prova {
  std::string jogo;  // as found: lower case, with its ".exe"
  std::uint64_t quando = 0;
  double fps = 0;
  double low_1pct = 0;
  double engasgos_por_minuto = 0;
  double segundos = 0;
  bool confiavel = false;
  std::optional<medicao::Resumo> presentmon;  // none: the old channel measured
  std::optional<frame_boost::GeracaoVista> geracao;
  std::optional<std::string> configuracao_do_jogo;
  bool operator==(const Prova&) const = default;
};

// Keys in any order, unknown ones ignored; the last three may be missing or null.
Resultado<Prova> ler_prova(std::string_view texto);

// <data folder>\prova.json.
std::string caminho_da_prova();
// None for any failure; nothing is logged and the file is left as it is.
std::optional<Prova> carregar_prova();
// Replaces prova.json whole (a temporary beside it, then a rename); an unreadable one is set aside
// first. The error texts are the command's own.
Resultado<void> guardar_prova(const Prova& p);

inline constexpr std::string_view ERRO_SEM_MEDICAO_INICIAL =
    "Não há medição inicial. Meça com o jogo aberto ANTES de aplicar as mudanças.";

// Blocking: finds the game by part of its name, measures it for 3 to 30 s with PresentMon, else
// (logged at WARN) with the old channel.
Resultado<Prova> medir_jogo_para_prova(std::string_view processo, std::uint64_t segundos,
                                       const frame_boost::ConsultasDoGeradorProprio& gerador_proprio);

struct ComparacaoDasProvas {
  Prova antes;
  Prova depois;
  double fps_delta = 0;
  double fps_pct = 0;
  double low_delta = 0;
  double low_pct = 0;
  double engasgos_delta = 0;
  std::string veredito;
  std::vector<std::string> ressalvas;  // never empty
  bool vale_como_prova = false;
  bool mudou_a_configuracao_do_jogo = false;
  bool mudou_a_geracao = false;
  bool mudou_o_medidor = false;
};

// Pure; cannot fail.
ComparacaoDasProvas comparar_provas(const Prova& antes, const Prova& depois);

}  // namespace quelmo::prova

// Described in medicao_da_prova.cpp, beside the readers of its summary and its generation.
template <>
struct quelmo::json::Leitura<quelmo::prova::Prova> {
  static Resultado<prova::Prova> ler(const Valor& v);
};
template <>
struct quelmo::json::Escrita<quelmo::prova::Prova> {
  static JsonOrdenado escrever(const prova::Prova& p);
};
QUELMO_DESCRICAO(quelmo::prova::ComparacaoDasProvas) {
  static inline const auto campos = std::tuple{
      campo("antes", &R::antes),
      campo("depois", &R::depois),
      campo("fps_delta", &R::fps_delta),
      campo("fps_pct", &R::fps_pct),
      campo("low_delta", &R::low_delta),
      campo("low_pct", &R::low_pct),
      campo("engasgos_delta", &R::engasgos_delta),
      campo("veredito", &R::veredito),
      campo("ressalvas", &R::ressalvas),
      campo("vale_como_prova", &R::vale_como_prova),
      campo("mudou_a_configuracao_do_jogo", &R::mudou_a_configuracao_do_jogo),
      campo("mudou_a_geracao", &R::mudou_a_geracao),
      campo("mudou_o_medidor", &R::mudou_o_medidor),
  };
};
