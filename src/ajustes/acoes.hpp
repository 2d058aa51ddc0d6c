#pragma once
// The action kinds behind `executar_acao`, one function each, grouped by what they act on
// (acoes_servicos.cpp, acoes_boot.cpp, acoes_rede.cpp, acoes_graficos.cpp), and the few pieces they
// share with the registry kind of executor.cpp.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ajustes/ajuste.hpp"
#include "ajustes/executor.hpp"
#include "base/resultado.hpp"
#include "mudancas/registros.hpp"
#include "mudancas/resultado_de_ajuste.hpp"

namespace quelmo::ajustes::acoes {

using mudancas::ActionResult;

// ---- Shared ----

// What a registry value is now, as the write about to happen will report it: for a missing key, how
// many keys at the end of the path the write is going to create.
Resultado<mudancas::PreviousValue> valor_antes_da_gravacao(std::string_view hive, std::string_view caminho,
                                                           std::string_view nome);

// After a refused write: the keys it made on the way (if it had to make any) go again while empty.
void tirar_chaves_da_gravacao_falha(std::string_view hive, std::string_view caminho, std::string_view nome,
                                    const mudancas::PreviousValue& previsto);

// Announces, writes a DWORD and records one RegistryValue; the write's error text is the answer.
Resultado<void> gravar_dword_anotado(MudancasDoAjuste& mudancas, std::string_view hive, std::string_view caminho,
                                     std::string_view nome, std::uint32_t valor);
Resultado<void> gravar_texto_anotado(MudancasDoAjuste& mudancas, std::string_view hive, std::string_view caminho,
                                     std::string_view nome, std::string_view valor);

// Status and reason of an action that has nothing to act on here.
RespostaDaAcao sem_suporte(ActionResult& r, std::string motivo);
// Status and message of an action whose state could not be read; the tweak goes on.
RespostaDaAcao pulada(ActionResult& r, std::string mensagem);
// Nothing to do: the target already holds.
RespostaDaAcao ja_estava(ActionResult& r);

// ---- Services, power plan, hibernation, memory and storage ----

// "wuauserv", "BITS", "EventLog", "RpcSs", "DcomLaunch", "PlugPlay", "BFE", "mpssvc" (ASCII case ignored).
bool servico_critico(std::string_view nome);
// `sc stop`: a service that was not running (1062) counts as stopped.
Resultado<void> parar_servico(std::string_view nome);

RespostaDaAcao desligar_servico(const acao::DisableService& a, MudancasDoAjuste& m, ActionResult& r);
RespostaDaAcao plano_quelmo(MudancasDoAjuste& m, ActionResult& r);
RespostaDaAcao desligar_hibernacao(MudancasDoAjuste& m, ActionResult& r);
RespostaDaAcao compressao_de_memoria(const acao::MemoryCompression& a, MudancasDoAjuste& m, ActionResult& r);
RespostaDaAcao armazenamento_reservado(const acao::ReservedStorage& a, MudancasDoAjuste& m, ActionResult& r);

// ---- Boot configuration ----

// The three allowed `BootValor` elements.
inline constexpr std::string_view ELEMENTOS_DE_BOOT_PERMITIDOS[] = {"disabledynamictick", "useplatformtick",
                                                                    "tscsyncpolicy"};
// Could not read: NaoLeu; the expected text byte for byte: Confere; else Difere with the value in
// debug quotes, or the mark that the element is not in the boot entry.
Conferencia comparar_valor_de_boot_relido(std::string_view esperado, const ValorDeBootLido& relido);

RespostaDaAcao limpar_limites_de_boot(MudancasDoAjuste& m, ActionResult& r);
RespostaDaAcao tirar_relogio_de_plataforma(MudancasDoAjuste& m, ActionResult& r);
RespostaDaAcao desligar_hipervisor(MudancasDoAjuste& m, ActionResult& r);
RespostaDaAcao valor_de_boot(const acao::BootValor& a, MudancasDoAjuste& m, ActionResult& r);

// ---- Network ----

// Switches one offload feature of one adapter off or on. The name travels out of band (never inside
// the script's text), and a name the undo would refuse (control characters, quotes, wildcards) is
// refused here too, before anything runs.
Resultado<void> mudar_recurso_da_placa(std::string_view recurso, std::string_view placa, bool ligar);

RespostaDaAcao desligar_nagle(MudancasDoAjuste& m, ActionResult& r);
RespostaDaAcao economia_da_placa_de_rede(MudancasDoAjuste& m, ActionResult& r);
RespostaDaAcao parametro_tcp(const acao::RedeTcp& a, MudancasDoAjuste& m, ActionResult& r);
RespostaDaAcao offload_global(const acao::RedeOffload& a, MudancasDoAjuste& m, ActionResult& r);
RespostaDaAcao recurso_das_placas(const acao::RedeAdaptador& a, MudancasDoAjuste& m, ActionResult& r);

// ---- Graphics, accessibility and windowed games ----

// The DirectXUserGlobalSettings text with SwapEffectUpgradeEnable=1 in place of any earlier entry of
// that key, every other entry kept in order, ending with ";".
std::string texto_com_janelas_vazezevdas(std::string_view atual);

RespostaDaAcao modo_msi(MudancasDoAjuste& m, ActionResult& r);
RespostaDaAcao clock_maximo_da_placa(MudancasDoAjuste& m, ActionResult& r);
RespostaDaAcao teclas_de_acessibilidade(MudancasDoAjuste& m, ActionResult& r);
RespostaDaAcao janelas_vazezevdas(MudancasDoAjuste& m, ActionResult& r);

}  // namespace quelmo::ajustes::acoes
