#pragma once
// Where the simulated PC's top-level windows are and which one has the foreground. The windows
// themselves belong to their processes (ProcessoSimulado::janelas); this holds their geometry by
// handle. The monitors' rectangles come from the displays' current modes (hardware_simulado.hpp).
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "so/janelas.hpp"

namespace quelmo::so::simulado {

struct EstadoDaMaquina;
struct ContextoDaPlataforma;

struct GeometriaDeJanela {
  std::uint64_t hwnd = 0;
  Retangulo retangulo;               // screen coordinates
  std::int32_t borda = 0;            // frame width left, right and bottom
  std::int32_t barra_de_titulo = 0;  // height of the caption above the client area
  bool medivel = true;               // false: GetClientRect and ClientToScreen fail (a window going away)
  bool minimizada = false;
  bool maximizada = false;
  bool sempre_por_cima = false;  // WS_EX_TOPMOST
  bool operator==(const GeometriaDeJanela&) const = default;
};

// A pointer shape as the display driver hands it to the desktop duplication: its description and
// bytes, taken as they are (a test may give an inconsistent one).
struct FormaDoPonteiroSimulada {
  std::uint32_t tipo = 1;  // DXGI_OUTDUPL_POINTER_SHAPE_TYPE
  std::uint32_t largura = 0, altura = 0, passo = 0;
  std::int32_t quente_x = 0, quente_y = 0;
  std::vector<std::uint8_t> bytes;
  bool operator==(const FormaDoPonteiroSimulada&) const = default;
};

// Windows' standard arrow: monochrome, 32 × 32 (both masks: 64 rows of 4 bytes), hot spot at its tip.
const FormaDoPonteiroSimulada& seta_padrao();

struct PonteiroSimulado {
  std::int32_t x = 0, y = 0;  // the hot spot, screen coordinates (GetCursorPos)
  bool visivel = true;
  std::optional<FormaDoPonteiroSimulada> forma;  // none: the standard arrow
  bool operator==(const PonteiroSimulado&) const = default;
};

// A message sent to a window of a program and not handled by it yet.
struct MensagemPendente {
  std::uint64_t hwnd = 0;
  std::uint32_t mensagem = 0;
  std::uint64_t wparam = 0;
  bool operator==(const MensagemPendente&) const = default;
};

struct EstadoDasJanelas {
  std::uint64_t primeiro_plano = 0;  // hwnd; 0 when nothing has the foreground (the desktop)
  std::vector<GeometriaDeJanela> geometrias;
  // The program's hotkeys by id, and the WM_HOTKEY messages waiting for the thread that took them.
  std::vector<std::uint32_t> atalhos;
  std::vector<std::uint32_t> atalhos_apertados;
  std::optional<Retangulo> clip_do_cursor;  // none: the whole desktop
  bool lupa = false;                        // the Magnification API is initialised
  bool cursor_escondido = false;
  bool botao_direito = false;  // the right mouse button held
  PonteiroSimulado ponteiro;
  // Oldest first; a window's own leave once its procedure has returned.
  std::vector<MensagemPendente> mensagens;
  bool operator==(const EstadoDasJanelas&) const = default;
};

// A window with no geometry entry: an ordinary framed window somewhere on the first monitor.
inline constexpr Retangulo RETANGULO_PADRAO{120, 80, 1400, 880};
inline constexpr std::int32_t BORDA_PADRAO = 8;
inline constexpr std::int32_t BARRA_PADRAO = 31;

GeometriaDeJanela geometria_da_janela(const EstadoDasJanelas& janelas, std::uint64_t hwnd);

// Gives a process a new visible top-level window at `retangulo` (borderless when both frame sizes are 0)
// and, when asked, the foreground. Answers the handle. The process must be in the state already.
std::uint64_t abrir_janela(EstadoDaMaquina& e, std::uint32_t pid, Retangulo retangulo, bool primeiro_plano,
                           std::int32_t borda = 0, std::int32_t barra_de_titulo = 0, std::string titulo = {});

// Starts a program of the person with one window: its pid. `idade_s` back-dates its start from `agora_utc_ns`.
std::uint32_t abrir_programa_com_janela(EstadoDaMaquina& e, std::string nome, std::string caminho,
                                        std::int64_t agora_utc_ns, std::int64_t idade_s, Retangulo retangulo,
                                        bool primeiro_plano);

// A sign-out as Windows sends it to the windows that listen for it: WM_QUERYENDSESSION, then
// WM_ENDSESSION with wparam 1, or 0 when `cancelada` (someone refused). Answers how many windows got it.
std::size_t pedir_fim_da_sessao(EstadoDaMaquina& e, bool cancelada);

// Ends a process as Windows does: its windows go, and with them the foreground when it had it.
bool fechar_processo(EstadoDaMaquina& e, std::uint32_t pid);

// The seam over one machine. The fault rule "janelas.retangulo" (target: the handle in decimal) makes
// GetWindowRect fail.
std::shared_ptr<Janelas> criar_janelas_simuladas(std::shared_ptr<ContextoDaPlataforma> c);

// maquina.json's "janelas" member. Reading throws std::runtime_error naming the field at fault.
nlohmann::ordered_json janelas_para_json(const EstadoDasJanelas& j);
void janelas_de_json(const nlohmann::ordered_json& j, EstadoDasJanelas& destino);

}  // namespace quelmo::so::simulado
