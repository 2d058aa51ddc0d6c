#pragma once
// The history of measured matches, medicoes.json: one record per measured window of a running match,
// read back whole or as the matches that may fairly be compared; the machine a match ran on; what
// game mode was doing during it.
//
// Stored JSON: keys in field order, every key every time, absent values as null, floats in their
// shortest round-trip form ("60.0"), unknown keys ignored on read, a repeated key or a missing
// required one makes the whole history unreadable.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "base/json.hpp"
#include "base/registro.hpp"
#include "base/resultado.hpp"
#include "frame_boost/biblioteca.hpp"
#include "frame_boost/geracao.hpp"
#include "medicao/amostrador_gpu.hpp"
#include "medicao/leituras_de_fundo.hpp"
#include "medicao/resumo_de_captura.hpp"

namespace quelmo::partida {

using frame_boost::GeracaoVista;

enum class AcaoDoGovernador : std::uint8_t { Acalmou, Absteve };

struct Ambiente {
  std::optional<std::string> driver;
  std::optional<std::string> windows;
  std::optional<std::string> placa;
  std::optional<std::string> bios;
  std::optional<std::string> quelmo;
  bool operator==(const Ambiente&) const = default;
};

enum class TipoDeEvento : std::uint8_t { Tranco, FreioTermico, FreioDeHardware };

struct Evento {
  double segundo = 0;  // from the start of the measured window
  TipoDeEvento tipo = TipoDeEvento::Tranco;
  bool com_disco = false;  // Tranco only
  bool operator==(const Evento&) const = default;
};

struct EventosDaPartida {
  std::vector<Evento> lista;
  bool freios_lidos = false;
  bool freando_no_inicio = false;
  std::uint64_t trancos_com_instante = 0;
  bool operator==(const EventosDaPartida&) const = default;
};

struct MedicaoAutomatica {
  std::string jogo;
  std::uint64_t quando = 0;  // Unix seconds, when the window began
  double fps = 0;
  double low_1pct = 0;
  double engasgos_por_minuto = 0;
  double segundos = 0;
  bool confiavel = false;
  std::uint64_t mudancas_aplicadas = 0;  // history entries when measured
  std::optional<Ambiente> ambiente;
  std::optional<double> frametime_medio_ms;
  std::optional<double> frametime_p95_ms;
  std::optional<double> frametime_p99_ms;
  std::optional<medicao::ResumoGpu> placa;
  std::optional<double> cpu_uso_pct;
  std::optional<double> gpu_uso_pct;
  std::optional<double> trancos_com_disco_pct;
  std::optional<std::uint64_t> trancos_medidos;
  std::optional<AcaoDoGovernador> governador;
  std::optional<GeracaoVista> geracao;
  std::optional<medicao::Resumo> presentmon;
  std::optional<std::uint64_t> quadros;
  std::optional<std::string> configuracao_do_jogo;
  std::uint32_t versao_do_formato = 0;  // written 1; a record without it is 0
  std::optional<EventosDaPartida> eventos;
  // The history ids in place when measured; none in records written before the list existed.
  std::optional<std::vector<std::string>> aplicadas;
  // The game process measured: windows of one run share it. None in records written before it was kept.
  std::optional<std::uint32_t> pid;
  bool operator==(const MedicaoAutomatica&) const = default;
};

inline constexpr std::uint32_t VERSAO_DO_FORMATO = 1;

// A measured window's first stored fields, in order; the proof's record starts with the same ones.
template <class R>
auto campos_da_janela_medida() {
  using json::campo;
  return std::tuple{
      campo("jogo", &R::jogo),
      campo("quando", &R::quando),
      campo("fps", &R::fps),
      campo("low_1pct", &R::low_1pct),
      campo("engasgos_por_minuto", &R::engasgos_por_minuto),
      campo("segundos", &R::segundos),
      campo("confiavel", &R::confiavel),
  };
}
// The file is read whole; one a cloud backup (or anyone) made huge is not.
inline constexpr std::uint64_t LIMITE_DO_HISTORICO_DE_MEDICOES = 4u * 1024 * 1024;

// <data folder>\medicoes.json.
std::string montar_caminho_das_medicoes();

// The compact JSON array of the records, as stored and as commands answer it.
std::string serializar_medicao_automatica(const std::vector<MedicaoAutomatica>& medicoes);

// A whole medicoes.json text, strictly; the records' "apresentacao" repaired from their present mode.
Resultado<std::vector<MedicaoAutomatica>> ler_medicoes_do_texto(std::string_view texto);

// The whole history. Missing file: empty. Errors: "não consegui ler o histórico de medições: ..."
// (the file could not be read) or "o histórico de medições está ilegível: ..." (its content).
Resultado<std::vector<MedicaoAutomatica>> ler_historico_de_medicoes(const std::string& caminho);
inline constexpr std::string_view ERRO_DE_LEITURA_DAS_MEDICOES = "não consegui ler o histórico de medições: ";
inline constexpr std::string_view ERRO_DE_CONTEUDO_DAS_MEDICOES = "o histórico de medições está ilegível: ";

// Per game key, only the records measured the same way as the game's newest (the later one in the
// list on equal `quando`): with a PresentMon summary exactly when that one has one. Order kept.
std::vector<MedicaoAutomatica> filtrar_medicoes_do_mesmo_tipo(std::vector<MedicaoAutomatica> medicoes);

// The history without the matches whose frames were generated (records without `geracao` stay),
// then filtered as above.
Resultado<std::vector<MedicaoAutomatica>> carregar_medicoes_comparaveis();

// The name of the first required float (nested ones included) that is not finite; none when all are.
// Such a record cannot be stored: null there would make the whole history unreadable.
std::optional<std::string> real_obrigatorio_nao_finito(const MedicaoAutomatica& m);

// The newest record (the later one in the file on equal `quando`) as the metric collector reports
// it; none when the history is empty or cannot be read.
std::optional<medicao::UltimaMedicao> ultima_medicao_para_o_coletor();

// What the measured library reads of one record; which side of the changes it stands on is the caller's.
frame_boost::PartidaDaBiblioteca partida_da_biblioteca(const MedicaoAutomatica& m);

// A frame generator in use: the program's own or Lossless Scaling running now, or one of them seen
// in the last 10 matches of the history (none when it cannot be read).
bool gerador_de_quadros_em_uso(const frame_boost::ConsultasDoGeradorProprio& gerador_proprio);

// ---- The machine a match ran on ----

struct AdaptadorDaPartida {
  std::string nome;
  std::uint64_t memoria_dedicada = 0;
  std::string versao_do_driver;
  bool operator==(const AdaptadorDaPartida&) const = default;
};

// One adapter as enumerated, with the user-mode driver version when the interface check gave one.
struct CandidatoDxgi {
  std::int32_t hr_da_descricao = 0;
  std::u16string descricao;
  std::uint64_t memoria_de_video = 0;
  std::uint32_t flags = 0;
  std::optional<std::uint64_t> versao_do_driver;
};
// Hardware adapters with a driver version only; the largest dedicated memory wins, the first on ties.
std::optional<AdaptadorDaPartida> escolher_placa(const std::vector<CandidatoDxgi>& candidatos);
std::optional<AdaptadorDaPartida> ler_placa_pelo_dxgi();

std::optional<std::string> ler_build_do_windows();
// Never fails: each value is null on its own when its source fails.
Ambiente montar_ambiente();

// What game mode did during the current match of `jogo` (compared by game key), read under the
// game-mode state lock; none when game mode is off, follows another game or could say neither.
std::optional<AcaoDoGovernador> modo_jogo_na_partida(std::string_view jogo);

}  // namespace quelmo::partida

QUELMO_VARIANTES(quelmo::partida::AcaoDoGovernador, "Acalmou", "Absteve");
// Described in medicoes.cpp, beside the readers of the summaries it holds.
template <>
struct quelmo::json::Leitura<quelmo::partida::MedicaoAutomatica> {
  static Resultado<partida::MedicaoAutomatica> ler(const Valor& v);
};
template <>
struct quelmo::json::Escrita<quelmo::partida::MedicaoAutomatica> {
  static JsonOrdenado escrever(const partida::MedicaoAutomatica& m);
};

// Visible: the Prova recipe remembers the same machine under the same keys.
QUELMO_DESCRICAO(quelmo::partida::Ambiente) {
  static inline const auto campos = std::tuple{
      campo("driver", &R::driver), campo("windows", &R::windows), campo("placa", &R::placa),
      campo("bios", &R::bios),     campo("quelmo", &R::quelmo),
  };
};
