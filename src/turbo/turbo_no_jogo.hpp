#pragma once
// The Turbo on the open game: deciding its recipe from a measurement, switching it on (game power, a
// scale with Frame Boost, the base FPS cap, calmer background programs) and off, the run's Turbo
// state and its panel, and the commands' own steps. What lies above this area (the open game, Frame
// Boost, the governor, the change history, game power, the shell) comes in through `AmbienteDoTurbo`,
// the run's record, passed to each step.
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/emissor.hpp"
#include "base/json.hpp"
#include "base/registro.hpp"
#include "base/resultado.hpp"
#include "frame_boost/medicao_de_geracao.hpp"
#include "so/relogio.hpp"
#include "turbo/receita.hpp"
#include "turbo/resultado_da_prova.hpp"

namespace quelmo::turbo {

struct JogoDoTurbo {
  std::uint32_t pid = 0;
  std::string executavel;
  std::string nome;  // the display name
};

// The ten-second look at the game that the recipe is decided from.
struct MedidaDoJogo {
  frame_boost::LimiteDeDesempenho limite = frame_boost::LimiteDeDesempenho::SemCarga;
  double cpu = 0, nucleo = 0, placa = 0;
  std::optional<double> fps;          // mean game FPS; none when the capture gave nothing
  std::optional<double> fps_mediana;
  double engasgos_por_minuto = 0;
  std::optional<std::uint32_t> hz;    // none or 0: the monitor was not read
};

struct SomasDaSessaoDoTurbo {
  double segundos = 0, soma_do_jogo = 0, soma_apresentados = 0, soma_exibidos = 0, segundos_exibidos = 0;
};

// A piece the Turbo reaches that is not there: this text is its failure.
inline std::string sem_alcance_do_turbo(std::string_view o) {
  return "o Turbo não alcança " + std::string(o) + " aqui.";
}

// The run's record (`execucao.de<AmbienteDoTurbo>()`), filled by the shell at start and by tests, and
// passed to every step that reaches above this area. A member not given answers as a machine without
// that piece: no game, nothing switched, no measurement, so an area's tests and the start-up recovery
// never meet an empty call.
struct AmbienteDoTurbo {
  std::function<std::optional<JogoDoTurbo>()> jogo_aberto = [] { return std::optional<JogoDoTurbo>(); };
  std::function<bool()> energia_ligada = [] { return false; };
  std::function<Resultado<void>(bool)> definir_energia = [](bool) -> Resultado<void> {
    return falha(sem_alcance_do_turbo("a energia de jogo"));
  };
  // Frame Boost on the open game (the history held inside): multiplier, scale, FPS target.
  std::function<Resultado<void>(std::uint8_t, std::optional<NivelDeEscala>, std::optional<std::uint32_t>)>
      ligar_frame_boost =
          [](std::uint8_t, std::optional<NivelDeEscala>, std::optional<std::uint32_t>) -> Resultado<void> {
    return falha(sem_alcance_do_turbo("o Frame Boost"));
  };
  std::function<Resultado<void>()> desligar_frame_boost = [] { return Resultado<void>{}; };
  // The own generator at work (looking for the window, generating, without frames).
  std::function<bool()> gerador_trabalhando = [] { return false; };
  std::function<SomasDaSessaoDoTurbo()> somas_do_gerador = [] { return SomasDaSessaoDoTurbo{}; };
  // PresentMon for 3 s: (presented by copy, through DirectX 11 or older); none when it failed.
  std::function<std::optional<std::pair<bool, bool>>(std::uint32_t)> apresentacao = [](std::uint32_t) {
    return std::optional<std::pair<bool, bool>>();
  };
  // Under the history lock: the game's base FPS locked; true when the cap entry is new.
  std::function<bool(const std::string& executavel)> travar_base = [](const std::string&) { return false; };
  // Under the history lock: the entry undone; false when there was none.
  std::function<Resultado<bool>(const std::string& id)> soltar_base = [](const std::string&) -> Resultado<bool> {
    return false;
  };
  // Game mode may be started by the Turbo (the automatic game mode is off and it is not on already).
  std::function<bool()> pode_acalmar = [] { return false; };
  std::function<Resultado<std::vector<std::string>>()> acalmar = []() -> Resultado<std::vector<std::string>> {
    return falha(sem_alcance_do_turbo("o governador"));
  };
  std::function<Resultado<std::string>()> devolver_acalmados = [] { return Resultado<std::string>(std::string()); };
  std::function<Resultado<MedidaDoJogo>(std::uint32_t pid)> medir = [](std::uint32_t) -> Resultado<MedidaDoJogo> {
    return falha(sem_alcance_do_turbo("a medida do jogo"));
  };
  std::function<bool()> escala_permitida = [] { return false; };
  std::function<bool()> modo_seguro = [] { return false; };
  EmissorDeEventos emitir = [](std::string_view, const json::JsonOrdenado&) {};
  std::function<void(so::Duracao)> dormir = [](so::Duracao) {};
  std::function<std::uint64_t()> agora_unix = [] { return std::uint64_t{0}; };
  std::function<Resultado<Rodada>(std::uint32_t, const std::string&, LadoDaRodada, std::uint64_t)> medir_rodada =
      [](std::uint32_t, const std::string&, LadoDaRodada, std::uint64_t) -> Resultado<Rodada> {
    return falha(sem_alcance_do_turbo("a medida da rodada"));
  };
  // Work that runs on its own, not awaited (the automatic proof, the recipe measured in a match). It
  // gets its own copy of this record.
  std::function<void(std::string nome, std::function<void()>)> lancar = [](std::string, std::function<void()>) {};
  // The once-per-run undo of what a killed Turbo left, before this run's first switch-on.
  std::function<void()> desfazer_da_abertura = [] {};
};

// ---- The run's state ----

struct GanhoDoTurbo {
  double fps_antes = 0, fps_do_jogo = 0, ganho_pct = 0;
  std::optional<double> fps_na_tela;
  bool na_tela_medido = false;
  double minutos = 0;
  std::optional<NivelDeEscala> escala;
};
struct RitmoDoJogo {
  std::string chave;
  double fps = 0, trancos_por_minuto = 0;
  std::uint32_t teto = 0;
};

// The run's.
std::atomic<bool>& prova_do_turbo_rodando();
std::atomic<bool>& prova_automatica_pendente();
// The fast-core step after a proof holds the long-operation guard.
std::atomic<bool>& nucleos_rapidos_rodando();

bool turbo_ligado();
void anotar_linha_do_turbo(std::string linha);
std::optional<GanhoDoTurbo> ganho_do_turbo();

// ---- Texts ----

inline constexpr std::string_view ABRA_O_JOGO_TURBO = "Abra o jogo primeiro: o Turbo mede o jogo aberto.";
inline constexpr std::string_view PROVA_DO_TURBO_RODANDO_TEXTO = "A prova do Turbo está rodando: espere ela terminar.";
inline constexpr std::string_view PROVA_RODANDO_NO_LIGAR = "Uma prova está rodando: espere ela terminar para ligar o Turbo.";
inline constexpr std::string_view RECEITA_REPROVADA =
    "Na prova, esta receita deixou o jogo pior neste PC: o Turbo não a liga de novo. Toque em Medir de novo para uma "
    "receita nova.";
inline constexpr std::string_view MESMA_RECEITA_REPROVADA =
    "A medida de agora deu a mesma receita que a prova reprovou neste PC, então o Turbo não a liga. Ela pode mudar com "
    "outro trecho do jogo, outra resolução ou outro driver.";
inline constexpr std::string_view AINDA_ABRINDO = "O QUELMO ainda está abrindo: tente de novo em um segundo.";

// ---- The recipe decision ----

// The scale level's estimated frame-rate factor (pixels shrink by the square of 1.3, 1.5, 1.7, 2.0).
double ganho_da_escala(NivelDeEscala n);
Gargalo gargalo_da_medida(const MedidaDoJogo& m);
// The recipe for the measured game, passed through the scale switch.
Receita receita_da_medida(const MedidaDoJogo& m, bool menor, bool escala_permitida);
// The panel's rhythm for a recipe with neither scale nor multiplier and a stuttering game; else none.
std::optional<RitmoDoJogo> ritmo_da_medida(std::string_view chave, const MedidaDoJogo& m, const Receita& final);

// Measures the open game (about ten seconds) and decides; the rhythm slot is rewritten.
Resultado<std::pair<Receita, std::optional<double>>> decidir_receita_do_jogo(const AmbienteDoTurbo& a);

// ---- Switching ----

struct ReceitaLigada {
  std::string chave;
  std::string executavel;
  Receita receita;
};
// Refuses during proofs and for a recipe the proof failed, reuses the remembered recipe when asked,
// applies and stores a newly measured one.
Resultado<ReceitaLigada> ligar_receita_do_turbo(const AmbienteDoTurbo& a, std::optional<bool> lembrado);
std::vector<std::string> aplicar_receita_no_jogo(const AmbienteDoTurbo& a, const Receita& receita,
                                                 std::optional<double> fps_antes);
Resultado<void> desligar_turbo_no_jogo(const AmbienteDoTurbo& a);
void devolver_segundo_plano(const AmbienteDoTurbo& a);

// ---- The commands' steps ----

json::JsonOrdenado painel_do_turbo(const AmbienteDoTurbo& a);
Resultado<json::JsonOrdenado> turbo_ligar(const AmbienteDoTurbo& a, std::optional<bool> lembrado);
Resultado<json::JsonOrdenado> turbo_desligar(const AmbienteDoTurbo& a);
Resultado<json::JsonOrdenado> turbo_esquecer(const AmbienteDoTurbo& a);
Resultado<json::JsonOrdenado> turbo_atraso(const AmbienteDoTurbo& a, bool menor);
json::JsonOrdenado turbo_receitas();
Resultado<json::JsonOrdenado> turbo_do_jogo(std::string_view nome, std::optional<bool> menor);

std::string nome_do_jogo_pela_chave(std::string_view chave);
std::string normalizar_nome_de_jogo(std::string_view nome);
std::optional<std::string> resolver_jogo_do_turbo(const Perfis& p, std::string_view nome);
// A change of choice drops the recipe measured for the other one, unless its proof said Piorou.
void definir_menor_atraso(Perfis& p, const std::string& chave, bool menor);

// At start: game power the Turbo left on when the program died is given back. The outcome, when any.
std::optional<std::string> devolver_energia_do_turbo_na_abertura(const AmbienteDoTurbo& a);

}  // namespace quelmo::turbo

// Written only: the measured gain the Turbo's state answers once it is off.
QUELMO_DESCRICAO(quelmo::turbo::GanhoDoTurbo) {
  static inline const auto campos = std::tuple{
      campo("fps_antes", &R::fps_antes),
      campo("fps_do_jogo", &R::fps_do_jogo),
      campo("ganho_pct", &R::ganho_pct),
      campo("fps_na_tela", &R::fps_na_tela),
      campo("na_tela_medido", &R::na_tela_medido),
      campo("minutos", &R::minutos),
      campo("escala", &R::escala),
  };
};
