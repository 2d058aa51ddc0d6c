#pragma once
// The keep-or-undo gate's memory, portao.json: the changes under watch, the decisions taken and the
// governor's vigil per game; the comparison of a game's matches before and after a change, and the
// sentence that tells the player the verdict.
//
// Every writer loads, changes and saves the whole file under the gate's lock (taken after the
// change-history lock and before the game-mode state lock). An unreadable file reads as empty and
// is set aside, once, before the next save replaces it.
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "base/resultado.hpp"
#include "medicao/estatistica.hpp"
#include "partida/medicoes.hpp"

namespace quelmo::partida {

struct Vigiado {
  std::string id;  // "governador:<process>" for the governor's own vigil
  std::string nome;
  std::string processo;  // the game whose matches judge the change
  std::uint64_t aplicado_em = 0;
  bool operator==(const Vigiado&) const = default;
};

struct Veredito {
  enum class Tipo : std::uint8_t { Aguardando, Desfazer, Melhorou, SemMudanca, SemBase };
  Tipo tipo = Tipo::Aguardando;
  std::uint64_t antes = 0;   // Aguardando
  std::uint64_t depois = 0;  // Aguardando
  bool operator==(const Veredito&) const = default;
};

struct Decidido {
  Vigiado vigiado;
  Veredito veredito;
  std::uint64_t quando = 0;
  std::optional<double> fps_antes;
  std::optional<double> fps_depois;
  std::optional<double> low_antes;
  std::optional<double> low_depois;
  std::optional<double> trancos_antes;
  std::optional<double> trancos_depois;
  bool piora_forte = false;
  std::optional<std::string> erro;
  bool operator==(const Decidido&) const = default;
};

struct GovernadorNoJogo {
  std::string processo;
  std::string nome;
  std::uint64_t desde = 0;
  std::optional<Decidido> decidido;
  std::vector<std::uint64_t> sessoes_agindo;  // newest 10, oldest first
  bool operator==(const GovernadorNoJogo&) const = default;
};

struct Estado {
  std::vector<Vigiado> vigiados;
  std::vector<Decidido> decididos;
  std::vector<GovernadorNoJogo> governador;
  bool operator==(const Estado&) const = default;
};

struct MetricaComparada {
  medicao::repeticoes::Diferenca diferenca;
  double media_antes = 0;
  double media_depois = 0;
  bool operator==(const MetricaComparada&) const = default;
};

struct ComparacaoDoPortao {
  Veredito veredito;  // Aguardando, Desfazer, Melhorou or SemMudanca
  std::optional<MetricaComparada> fps;
  std::optional<MetricaComparada> low;
  std::optional<MetricaComparada> trancos;
  std::optional<MetricaComparada> p99;
  bool piora_forte = false;
};

inline constexpr std::size_t MAXIMO_DE_DECIDIDOS = 50;
inline constexpr std::size_t MAXIMO_DE_SESSOES_AGINDO = 10;
inline constexpr std::size_t PARTIDAS_POR_LADO = 6;

// ---- The file ----

// <data folder>\portao.json; none without an absolute data folder.
std::optional<std::string> montar_caminho_do_portao();

// The gate's lock, around every load-change-save of portao.json.
std::unique_lock<std::mutex> travar_portao();

struct LeituraDoPortao {
  enum class Tipo : std::uint8_t { Ausente, Lido, Ilegivel };
  Tipo tipo = Tipo::Ausente;
  Estado estado;
  std::string motivo;  // Ilegivel
};
LeituraDoPortao ler_portao();
// The state, empty when the file is missing or unreadable.
Estado carregar_portao();
// Indented JSON saved atomically; an unreadable file in the way is set aside first (and never
// overwritten when that fails).
Resultado<void> gravar_portao(const Estado& estado);

Resultado<Estado> ler_estado_do_texto(std::string_view texto);

// Puts a change under watch unless one with its id is watched already. Takes the gate's lock.
Resultado<void> vigiar_mudanca(const Vigiado& v);
// Stops watching every entry with this id; how many went. Takes the gate's lock.
Resultado<std::size_t> tirar_vigiados(std::string_view id);
// The strict reader: a missing file is the empty state; otherwise "APPDATA ausente",
// "portao.json: <system text>" or "portao.json ilegível: <reason>". Repairs nothing.
Resultado<Estado> ler_portao_com_erro();

// The governor's vigil for a game (`processo` is its game key): created by its first governed
// session, the instant noted when the session acts (newest 10), the file rewritten either way. An
// error is the whole idle text ("O governador fica parado: ...."); nothing is written on a read
// error. Takes the gate's lock; the other form is for a caller that holds it.
Resultado<void> registrar_vigilia_do_governador(std::string_view processo, std::string_view nome,
                                                std::uint64_t instante, bool agiu);
Resultado<void> registrar_vigilia_do_governador_com_trava(std::string_view processo, std::string_view nome,
                                                          std::uint64_t instante, bool agiu);

// ---- Comparing ----

// Strong worsening: with at least 3 reliable matches before, one reliable match after whose FPS is
// below 75 % of the lowest before, or whose stutters are above twice and at least 10 over the
// highest before.
bool detectar_piora_forte(std::span<const MedicaoAutomatica> antes, std::span<const MedicaoAutomatica> depois);

// The matches of `jogo` (by game key) with that governor action, newest first, at most 6.
std::vector<MedicaoAutomatica> ultimas_partidas_com_governador(std::span<const MedicaoAutomatica> medicoes,
                                                               std::string_view jogo, AcaoDoGovernador acao);

ComparacaoDoPortao comparar_partidas_do_portao(std::span<const MedicaoAutomatica> antes,
                                               std::span<const MedicaoAutomatica> depois);

// "Desfazer", "Aguardando { antes: 3, depois: 2 }", ... as log lines print it.
std::string texto_do_veredito(const Veredito& v);
std::string_view nome_do_veredito(Veredito::Tipo t);  // "SemMudanca"
std::string frase_do_veredito(const Decidido& d);

}  // namespace quelmo::partida

QUELMO_DESCRICAO(quelmo::partida::Vigiado) {
  static inline const auto campos = std::tuple{
      campo("id", &R::id),
      campo("nome", &R::nome),
      campo("processo", &R::processo),
      campo("aplicado_em", &R::aplicado_em),
  };
};
// Waiting carries its counts ({"Aguardando": {"antes", "depois"}}); the other verdicts are a name.
template <>
struct quelmo::json::Leitura<quelmo::partida::Veredito> {
  static Resultado<partida::Veredito> ler(const Valor& v);
};
template <>
struct quelmo::json::Escrita<quelmo::partida::Veredito> {
  static JsonOrdenado escrever(const partida::Veredito& v);
};
QUELMO_DESCRICAO(quelmo::partida::Decidido) {
  static inline const auto campos = std::tuple{
      campo("vigiado", &R::vigiado),
      campo("veredito", &R::veredito),
      campo("quando", &R::quando),
      campo("fps_antes", &R::fps_antes),
      campo("fps_depois", &R::fps_depois),
      campo("low_antes", &R::low_antes),
      campo("low_depois", &R::low_depois),
      campo("trancos_antes", &R::trancos_antes),
      campo("trancos_depois", &R::trancos_depois),
      campo("piora_forte", &R::piora_forte).com_padrao(),
      campo("erro", &R::erro),
  };
};
QUELMO_DESCRICAO(quelmo::partida::GovernadorNoJogo) {
  static inline const auto campos = std::tuple{
      campo("processo", &R::processo),
      campo("nome", &R::nome),
      campo("desde", &R::desde),
      campo("decidido", &R::decidido),
      campo("sessoes_agindo", &R::sessoes_agindo).com_padrao(),
  };
};
QUELMO_DESCRICAO(quelmo::partida::Estado) {
  static inline const auto campos = std::tuple{
      campo("vigiados", &R::vigiados),
      campo("decididos", &R::decididos),
      campo("governador", &R::governador).com_padrao(),
  };
};
