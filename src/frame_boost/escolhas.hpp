#pragma once
// What Frame Boost remembers per game: the kept choice (frameboost-jogos.json), the measured base
// frame rate (base-do-jogo.json), the games whose base the player unlocked (base-solta.json), and
// two small process-wide slots, the base-lock message and the target of the automatic multiplier.
// The files live in the program's data folder; each has one lock around every read-modify-write and
// is saved atomically, an unreadable one set aside before a save replaces it.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "base/registro.hpp"
#include "base/resultado.hpp"
#include "frame_boost/escala.hpp"
#include "medicao/resumo_de_captura.hpp"

namespace quelmo::frame_boost {

inline constexpr std::string_view ARQUIVO_DAS_ESCOLHAS = "frameboost-jogos.json";
inline constexpr std::string_view ARQUIVO_DA_BASE_DO_JOGO = "base-do-jogo.json";
inline constexpr std::string_view ARQUIVO_DA_BASE_SOLTA = "base-solta.json";
inline constexpr std::string_view SEM_PASTA_DE_DADOS = "APPDATA ausente";

// The Frame Boost choice kept for one game.
struct Escolha {
  std::uint8_t multiplicador = 0;  // 0 automatic, 1 scale only, 2 and up the factor
  std::optional<NivelDeEscala> escala;
  std::optional<std::uint32_t> alvo_fps;
  double manteve_pct = 100;
  std::uint64_t quando = 0;
  bool operator==(const Escolha&) const = default;
};

struct BaseMedida {
  double mediana = 0;
  medicao::ModoDeApresentacao apresentacao = medicao::ModoDeApresentacao::Desconhecida;
  std::uint64_t quando = 0;
  bool operator==(const BaseMedida&) const = default;
};

// The data folder (APPDATA, then HOME), never the working folder; none when neither is set.
std::optional<std::string> pasta_do_frame_boost();
std::optional<std::string> caminho_das_escolhas();
std::optional<std::string> caminho_da_base_do_jogo();
std::optional<std::string> caminho_da_base_solta();

// Readers never fail: a missing, unreadable or misshapen file is empty.
std::map<std::string, Escolha> ler_mapa_de_escolhas();
std::optional<Escolha> ler_escolhas_do_frame_boost(std::string_view chave);
Resultado<void> guardar_escolha_do_frame_boost(std::string_view chave, const Escolha& escolha);
std::string descrever_escolha_do_frame_boost(const Escolha& escolha);

std::map<std::string, BaseMedida> ler_bases_medidas();
// Keyed by the lower-cased executable name.
Resultado<void> guardar_base_medida(std::string_view executavel, const BaseMedida& base);

std::vector<std::string> ler_bases_soltas();
bool esta_com_base_solta(std::string_view executavel);
// Every entry of the lower-cased name removed, then (when `solta`) appended once at the end.
Resultado<void> gravar_base_solta(std::string_view executavel, bool solta);

// The presentation mode by medicao's names, which this file keeps.
Resultado<medicao::ModoDeApresentacao> ler_modo_de_apresentacao(const json::Valor& v);
json::JsonOrdenado escrever_modo_de_apresentacao(const medicao::ModoDeApresentacao& m);

// The last message about the base FPS lock; none clears it.
void guardar_mensagem_da_base(std::optional<std::string> texto);
std::optional<std::string> ler_mensagem_da_base();

// Set after every start of the own generator; true only for the automatic multiplier with a target.
void guardar_alvo_do_frame_boost(bool automatico_com_alvo, std::uint32_t alvo);
std::optional<std::uint32_t> ler_alvo_do_frame_boost();

}  // namespace quelmo::frame_boost

QUELMO_DESCRICAO(quelmo::frame_boost::Escolha) {
  static inline const auto campos = std::tuple{
      campo("multiplicador", &R::multiplicador),
      campo("escala", &R::escala),
      campo("alvo_fps", &R::alvo_fps),
      campo("manteve_pct", &R::manteve_pct),
      campo("quando", &R::quando),
  };
};
QUELMO_DESCRICAO(quelmo::frame_boost::BaseMedida) {
  static inline const auto campos = std::tuple{
      campo("mediana", &R::mediana),
      campo("apresentacao", &R::apresentacao)
          .com(frame_boost::ler_modo_de_apresentacao, frame_boost::escrever_modo_de_apresentacao),
      campo("quando", &R::quando),
  };
};
