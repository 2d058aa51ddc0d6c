#pragma once
// The small Windows operations both directions of a change share: the tweak engine uses them to make
// a change, the executor to put one back, and a few features call them directly. Each does one thing
// with one tool (sc, powercfg, bcdedit, a PowerShell cmdlet, the display call), checks the inputs that
// end up in a script, confirms where it says so, and answers success or a Portuguese text that
// callers pass on unchanged. No state of their own; they block for the life of the tool they run
// (60 s for programs, 120 s for scripts), so callers run them on blocking workers.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "acesso/resumo_do_sistema.hpp"
#include "base/textos.hpp"
#include "base/resultado.hpp"
#include "mudancas/registros.hpp"

namespace quelmo::mudancas {

// ---- Registry and Control Panel ----

// HKCU (any case) and a path that, after leading backslashes, begins with "Control Panel" (any case).
bool e_painel_de_controle_do_usuario(std::string_view hive, std::string_view caminho);
// Makes the mouse and desktop values already in the registry take effect in the running session.
// The interface-effects switch is sent as the user has it (UserPreferencesMask), never forced off;
// when that cannot be read the call is left out.
void propagar_painel_de_controle();
// HKCU\{chave} {nome}: a DWORD, or a text holding a signed 32-bit decimal; anything else `padrao`.
std::int32_t ler_inteiro_do_painel(std::string_view chave, std::string_view nome, std::int32_t padrao);

// ---- Services ----

// "disabled", "demand", "auto", "delayed-auto": also the words `sc config <s> start=` takes.
inline constexpr std::string_view TIPOS_DE_INICIO[] = {"disabled", "demand", "auto", "delayed-auto"};

// From HKLM\SYSTEM\CurrentControlSet\Services\{servico}: Start (and DelayedAutostart for 2).
Resultado<std::string> ler_tipo_de_inicio_do_servico(std::string_view servico);
// `sc config <servico> start= <tipo>`, then read back and compared.
Resultado<void> mudar_inicio_do_servico(std::string_view servico, std::string_view tipo);

// ---- Power ----

using base::e_guid;
// `powercfg <chave> <esquema> <subgrupo> <ajuste> <valor>`; chave "-setacvalueindex" or "-setdcvalueindex".
Resultado<void> gravar_indice_de_energia(std::string_view esquema, std::string_view subgrupo, std::string_view ajuste,
                                         std::string_view chave, std::uint32_t valor);
// Windows' default of one setting for one scheme (DefaultPowerSchemeValues), "ACSettingIndex" or
// "DCSettingIndex": a DWORD, or 4 bytes little-endian; anything else none.
std::optional<std::uint32_t> ler_indice_de_energia_no_registro(std::string_view esquema, std::string_view subgrupo,
                                                               std::string_view ajuste, std::string_view nome_do_valor);
// The first plan named exactly "QUELMO" (ASCII case ignored).
std::optional<std::string> achar_plano_quelmo_na_lista(const std::vector<acesso::PlanoDaLista>& planos);
// `powercfg /setactive <guid>` (the GUID checked first).
Resultado<void> ativar_plano_de_energia(std::string_view guid);
// `powercfg -delete <guid>`.
Resultado<void> apagar_plano_de_energia(std::string_view guid);
// `powercfg /hibernate on|off`, and whether it is on now (HibernateEnabled, a missing value counts as on).
Resultado<void> mudar_hibernacao(bool ligada);
Resultado<bool> ler_hibernacao();
// Enable-MMAgent -mc / Disable-MMAgent -mc, and (Get-MMAgent).MemoryCompression.
Resultado<void> mudar_compressao_de_memoria(bool ligada);
Resultado<bool> ler_compressao_de_memoria();

// ---- Storage ----

Resultado<void> mudar_armazenamento_reservado(bool ligado);
// Get-WindowsReservedStorageState: Enabled is true; Disabled false; anything else (updates in
// progress) is an error text.
Resultado<bool> ler_armazenamento_reservado();

// ---- Display ----

// The text of a ChangeDisplaySettingsExW refusal code.
std::string_view texto_da_recusa_de_tela(std::int32_t codigo);
// Puts one monitor at `hz`, keeping its resolution and depth; answers the rate it had before.
Resultado<std::uint32_t> trocar_modo_de_video(std::string_view dispositivo, std::uint32_t hz);

// ---- Scheduled tasks ----

// Refusal of a task path or name that could not have come from the program: control characters,
// wildcards, and a path that is not "\...\" form. Success otherwise.
Resultado<void> conferir_tarefa_agendada(std::string_view caminho, std::string_view nome);
// Whether the task is enabled now (Get-ScheduledTask ... State ne Disabled).
Resultado<bool> ler_tarefa_agendada(std::string_view caminho, std::string_view nome);
// Enables or disables the task. The state is read first, so the record's `previously_enabled` is what
// was there (a task already in the wanted state is not touched and still answers its record).
Resultado<ScheduledTask> mudar_tarefa_agendada(std::string_view caminho, std::string_view nome, bool ligar);

// ---- Network ----

inline constexpr std::string_view PARAMETROS_TCP[] = {
    "CongestionProvider",   "InitialRto", "MinRto",         "MaxSynRetransmissions", "NonSackRttResiliency",
    "Timestamps",           "EcnCapability", "ScalingHeuristics", "AutoTuningLevelLocal"};
inline constexpr std::string_view PARAMETROS_DE_OFFLOAD[] = {"ReceiveSideScaling", "ReceiveSegmentCoalescing"};
inline constexpr std::string_view PALAVRAS_DA_PLACA[] = {"*EEE", "*FlowControl", "EnableGreenEthernet",
                                                         "*InterruptModeration", "EEELinkAdvertisement"};
inline constexpr std::string_view RECURSOS_DO_ADAPTADOR[] = {"ChecksumOffload", "Lso"};

// The name one of `permitidos` exactly; the value 1 to 32 ASCII letters or digits.
Resultado<void> validar_parametro_de_rede(std::span<const std::string_view> permitidos, std::string_view nome,
                                          std::string_view valor);
Resultado<void> mudar_parametro_tcp(std::string_view parametro, std::string_view valor);
Resultado<void> mudar_offload_global(std::string_view parametro, std::string_view valor);
// Fails when no adapter of that name has the property (the cmdlet alone would report success).
Resultado<void> mudar_propriedade_da_placa(std::string_view placa, std::string_view palavra, std::string_view valor);
// Fails when no adapter has that name.
// How an adapter that is not on the machine is reported (the text begins with it).
inline constexpr std::string_view TEXTO_PLACA_AUSENTE = "Não encontrei a placa de rede";
Resultado<void> ligar_desligar_adaptador(std::string_view recurso, std::string_view placa, bool ligar);

// ---- Boot configuration ----

struct LimiteDeBoot {
  std::string nome;   // "numproc", "truncatememory", "removememory"
  std::string valor;  // lower-cased, trimmed; may be empty
  bool operator==(const LimiteDeBoot&) const = default;
};
// Walks the lines of `bcdedit /enum {current}` from `resto` on: the next line naming a boot limit,
// with `resto` moved past it; none at the end.
std::optional<LimiteDeBoot> interpretar_limite_de_boot(std::string_view& resto);
// Every limit of the current boot entry that can be given back: a limit whose value reads empty is
// left out, since it could never be set again.
Resultado<std::vector<LimiteDeBoot>> ler_limites_de_boot();
// The value of one element of the current boot entry as bcdedit prints it; none when it is not set.
Resultado<std::optional<std::string>> ler_valor_de_boot(std::string_view nome);
// `bcdedit /set {current} <nome> <valor>` and `bcdedit /deletevalue {current} <nome>`; removing an
// element that is not set succeeds without touching anything, so a retry converges.
Resultado<void> gravar_valor_de_boot(std::string_view nome, std::string_view valor);
Resultado<void> apagar_valor_de_boot(std::string_view nome);

// ---- Driver values ----

// A trimmed unsigned 32-bit decimal with an optional "+"; none for anything else.
std::optional<std::uint32_t> ler_numero_anterior(std::string_view texto);

}  // namespace quelmo::mudancas
