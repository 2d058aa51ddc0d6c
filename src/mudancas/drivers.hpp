#pragma once
// Putting back the graphics-driver changes: the NVIDIA global profile and per-game profiles, the AMD
// and Intel driver options. Each answers success or the record's error text.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/resultado.hpp"
#include "comandos/chamada_de_driver.hpp"
#include "mudancas/historico.hpp"
#include "mudancas/registros.hpp"
#include "so/driver_amd.hpp"
#include "so/driver_intel.hpp"
#include "so/driver_nvidia.hpp"

namespace quelmo::mudancas {

Resultado<void> reverter_driver_nvidia(const DriverNvidia& r);
Resultado<void> reverter_perfil_nvidia(const PerfilNvidia& r);
Resultado<void> reverter_limite_nvidia(const LimiteNvidia& r);
Resultado<void> reverter_smooth_motion_nvidia(const SmoothMotionNvidia& r);
Resultado<void> reverter_driver_amd(const DriverAmd& r);
Resultado<void> reverter_driver_intel(const DriverIntel& r);

// ---- What the driver code of the GPU settings shares with the undo ----

using app::PRAZO_DA_CHAMADA_DE_DRIVER;

inline constexpr std::uint32_t ID_DO_LIMITADOR_NVIDIA = 0x10835002;
inline constexpr std::uint32_t ID_DO_SMOOTH_MOTION_NVIDIA = 0xB0D384C0;

struct OpcaoDoDriver {
  std::optional<std::uint32_t> id;  // the driver setting id; none: no way back to the default
  std::string_view chave;
  std::string_view titulo;
  std::string_view explicacao;
  std::string_view palavra;  // lower case; expected inside the driver's (lower-cased) name for the setting
  std::uint32_t valor = 0;   // what applying the option writes
  bool so_por_jogo = false;  // no longer applied globally; only its earlier change can be undone
};
// The eight global options, in the panel's order.
std::span<const OpcaoDoDriver> opcoes_do_driver_nvidia();
// One of the eight, by its exact key; the limiter is not among them.
const OpcaoDoDriver* achar_opcao_do_driver(std::string_view chave);
// The per-game FPS limiter's own descriptor.
const OpcaoDoDriver& opcao_do_limitador();

// How loading the NVIDIA library went, with the values the seam's load answers.
enum class EstadoNvidia : std::uint32_t { Disponivel = 0, SemPlacaNvidia = 1, NaoCarregou = 2 };
std::string_view nome_do_estado_nvidia(EstadoNvidia estado);
std::string nota_do_driver_nvidia(EstadoNvidia estado);
std::string nota_do_driver_nvidia(std::uint32_t motivo);

// The process's NVIDIA access: loaded once per library object, then only read.
struct AcessoNvidia {
  so::DriverNvidia* driver = nullptr;  // set when Disponivel
  EstadoNvidia estado = EstadoNvidia::SemPlacaNvidia;
};
AcessoNvidia acesso_nvidia();
// The driver's own name of a setting, lower-cased; none when it cannot say.
std::optional<std::string> nome_do_ajuste_nvidia(std::uint32_t id);
// Refuses unless the driver's name for `id` holds the option's word.
Resultado<void> conferir_nome_do_ajuste_nvidia(const OpcaoDoDriver& opcao, std::uint32_t id);
// The same for Smooth Motion (0xB0D384C0, "smooth"), with its own texts: no write without a name.
Resultado<void> conferir_nome_do_smooth_motion_nvidia();
// A bare executable name ending in .exe, at most 260 characters, no blank at either end, none of
// \ / : * " ? < > | nor a control character.
Resultado<void> conferir_nome_do_executavel(std::string_view nome);
// "QUELMO - <executavel>", the profile the program creates for a game.
std::string perfil_do_jogo(std::string_view executavel);
// Under the 2048 UTF-16 units the driver's text buffers hold.
bool curto_para_o_driver(std::string_view nome);

// A whole NVIDIA session on a thread of its own under PRAZO_DA_CHAMADA_DE_DRIVER, so a hung driver
// never keeps the caller, nor the history lock it holds: past the deadline the caller gets
// SEM_RESPOSTA_NVIDIA. `f` asks `seguir()` before saving: once the caller gave up, the session closes
// unsaved; a save that still lands late is put back by `se_atrasar`. A throw inside the driver is an
// error text. `f` and `se_atrasar` must own what they use (they may outlive the caller).
inline constexpr std::string_view SEM_RESPOSTA_NVIDIA = "o driver da NVIDIA não respondeu a tempo. Nada foi alterado.";
Resultado<void> com_prazo_nvidia(std::function<Resultado<void>(const std::function<bool()>& seguir)> f,
                                 std::function<void()> se_atrasar = {});

// A game's FPS limit and Smooth Motion share one created profile. Before the entry `id` is undone,
// when its record created that profile and another entry still names the same game, the profile
// passes to that entry (saved), so the undo puts back only its own setting.
Resultado<void> passar_perfil_nvidia_antes_de_desfazer(std::string_view id, HistoricoCarregado& historico);

// ---- AMD and Intel: one access per vendor, opened once, behind one lock that a fault poisons ----

enum class EstadoAmd : std::uint32_t { Disponivel = 0, SemPlacaAmd = 1, NaoCarregou = 2 };
enum class EstadoIntel : std::uint32_t { Disponivel = 0, SemPlacaIntel = 1, NaoCarregou = 2 };
std::string_view nome_do_estado_amd(EstadoAmd estado);
std::string nota_do_driver_amd(EstadoAmd estado);
std::string_view nome_do_estado_intel(EstadoIntel estado);
std::string nota_do_driver_intel(EstadoIntel estado);
// The state; a poisoned lock reads as NaoCarregou, with nothing opened.
EstadoAmd estado_da_adlx();
EstadoIntel estado_da_igcl();
// Runs `f` under the vendor's lock with the opened library; fails with the state's note when it is
// not available, or with "o acesso ao driver … travou" once a holder ended abnormally.
// Each use runs on a thread of its own under PRAZO_DA_CHAMADA_DE_DRIVER: one that does not answer
// fails with "o driver … não respondeu a tempo. Nada foi alterado." and leaves the lock; until it
// returns the vendor answers that text at once, and if it then succeeds `se_atrasar` puts its write
// back. `f` and `se_atrasar` must own what they use (they may outlive the caller).
Resultado<void> com_adlx(std::function<Resultado<void>(so::DriverAmd&)> f,
                         std::function<void(so::DriverAmd&)> se_atrasar = {});
Resultado<void> com_igcl(std::function<Resultado<void>(so::DriverIntel&)> f,
                         std::function<void(so::DriverIntel&)> se_atrasar = {});

struct ValorAnteriorAmd {
  bool ligado = false;
  std::optional<std::int32_t> numero;
  bool operator==(const ValorAnteriorAmd&) const = default;
};
// "0", "1", "0:<n>", "1:<n>" (trimmed); none when unreadable.
std::optional<ValorAnteriorAmd> ler_valor_anterior_amd(std::string_view texto);

// "0x" and eight upper-case hexadecimal digits.
std::string id_do_ajuste(std::uint32_t id);

}  // namespace quelmo::mudancas
