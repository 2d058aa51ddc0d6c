/*
 * Gives back the values held in a list of change records. `reverter_mudanca` walks the list
 * backwards, has each record checked, and lets the record's type pick its `reverter` overload,
 * which drives powercfg, bcdedit, PowerShell, the registry or a setter from another area. The
 * overloads answer failure as text, so one that fails is logged and collected while the walk goes
 * on. Work owed to the list as a whole, the Control Panel propagation and the observer call, waits
 * until the walk is over. The two overloads that write power schemes share the product plan's
 * lock.
 */
#include "mudancas/executor.hpp"


#include <fmt/core.h>

#include "acesso/powershell.hpp"
#include "acesso/programas.hpp"
#include "acesso/registro.hpp"
#include "acesso/resumo_do_sistema.hpp"
#include "acesso/trava_do_plano.hpp"
#include "base/textos.hpp"
#include "mudancas/drivers.hpp"
#include "mudancas/historico.hpp"
#include "mudancas/modos_de_tela.hpp"
#include "mudancas/setters.hpp"
#include "mudancas/validacao.hpp"
#include "scripts/setters_ps.hpp"
#include "so/log.hpp"
#include "so/pastas.hpp"
#include "so/plataforma.hpp"

namespace quelmo::mudancas {

namespace {

constexpr std::uint64_t kLimiteDoPrograma = 60;
// The names the undo of a `BootValor` accepts; they are checked before any bcdedit call is built
// from the record.
constexpr std::string_view kBootValoresPermitidos[] = {"disabledynamictick", "useplatformtick", "tscsyncpolicy"};


// Drops what the tool printed and keeps the error text, since the overloads answer only done or
// failed.
Resultado<void> sem_saida(Resultado<std::string> r) {
  if (!r) return falha(std::move(r.error()));
  return {};
}

Resultado<void> powercfg(std::vector<std::string> argumentos) {
  return sem_saida(acesso::rodar_comando("powercfg", argumentos, kLimiteDoPrograma));
}

Resultado<void> bcdedit(std::vector<std::string> argumentos) {
  return sem_saida(acesso::rodar_comando("bcdedit", argumentos, kLimiteDoPrograma));
}

// Lets a loop try all its items and still answer once: an empty list is success, and {"a", "b"}
// becomes the single error "a; b".
Resultado<void> juntar_falhas(const std::vector<std::string>& falhas) {
  if (falhas.empty()) return {};
  std::string texto;
  for (const auto& f : falhas) {
    if (!texto.empty()) texto += "; ";
    texto += f;
  }
  return falha(std::move(texto));
}

// The previous value travels whole, with its kind, so a value that did not exist stays distinct
// from one that was an empty text.
Resultado<void> reverter(const RegistryValue& r) {
  return acesso::restaurar_valor_do_registro(r.hive, r.path, r.name, r.previous);
}

Resultado<void> reverter(const ServiceStartType& r) { return mudar_inicio_do_servico(r.service, r.previous); }

// The switch, its check and the product plan's delete under the plan lock every other scheme writer
// holds: a proof or the power engine switching meanwhile would break the check or lose the delete.
Resultado<void> reverter(const PowerPlan& r) {
  // Checked here too because `reverter_um_registro` reaches this overload without
  // `validar_registro`. A text that is no GUID stops before the lock and before any command, with
  // nothing changed.
  if (!e_guid(r.previous_guid)) return falha(fmt::format("{} não é um GUID de plano de energia.", r.previous_guid));
  const std::lock_guard trava(acesso::trava_do_plano_quelmo());
  if (auto x = powercfg({"/setactive", r.previous_guid}); !x) return x;
  // The exit of powercfg is not taken as proof: the active plan is read back, and a mismatch is a
  // failure. Case is ignored in the comparison because the hex letters of one GUID may be written
  // either way.
  auto ativo = acesso::ler_plano_ativo();
  if (!ativo) return falha(std::move(ativo.error()));
  if (!base::iguais_sem_caixa_ascii(*ativo, r.previous_guid))
    return falha(fmt::format("O Windows aceitou o comando mas o plano ativo continua {}.", *ativo));
  // The delete has to follow the switch, as Windows refuses to delete the active scheme. By now
  // the previous plan is confirmed active, so a failed delete is only logged, while a list that
  // cannot be read still fails the undo.
  auto lista = acesso::rodar_comando("powercfg", {"/list"}, kLimiteDoPrograma);
  if (!lista) return falha(std::move(lista.error()));
  if (auto quelmo = achar_plano_quelmo_na_lista(acesso::interpretar_lista_de_planos(*lista))) {
    if (auto x = powercfg({"-delete", *quelmo}); !x)
      base::anotar_no_log(base::NivelDoLog::Warn, "plano QUELMO não foi apagado: " + base::escapar_controles(x.error()));
  }
  return {};
}

Resultado<void> reverter(const Hibernation& r) { return powercfg({"/hibernate", r.previously_enabled ? "on" : "off"}); }

// The number a stored power value gives back, or Windows' default for the scheme.
std::optional<std::uint32_t> indice_anterior(const PowerSetting& r, const PreviousValue& v, std::string_view nome) {
  if (v.kind == TipoDeValorAnterior::Dword) return v.dword;
  // Four raw bytes are read as a little-endian number: 2C 01 00 00 gives 0x012C, which is 300.
  // Binary data of another length is not interpreted and falls through to the default below.
  if (v.kind == TipoDeValorAnterior::Binary && v.bytes.size() == 4)
    return static_cast<std::uint32_t>(v.bytes[0]) | static_cast<std::uint32_t>(v.bytes[1]) << 8 |
           static_cast<std::uint32_t>(v.bytes[2]) << 16 | static_cast<std::uint32_t>(v.bytes[3]) << 24;
  // This can also come back empty; the caller then leaves that index as it is instead of writing a
  // made-up number.
  return ler_indice_de_energia_no_registro(r.scheme, r.subgroup, r.setting, nome);
}

// Mains and battery indexes are put back separately, and a record without `previous_dc` leaves the
// battery one untouched. The first failed write returns before the scheme is activated.
Resultado<void> reverter(const PowerSetting& r) {
  const std::lock_guard trava(acesso::trava_do_plano_quelmo());
  if (auto ac = indice_anterior(r, r.previous, "ACSettingIndex"))
    if (auto x = gravar_indice_de_energia(r.scheme, r.subgroup, r.setting, "-setacvalueindex", *ac); !x) return x;
  if (r.previous_dc)
    if (auto dc = indice_anterior(r, *r.previous_dc, "DCSettingIndex"))
      if (auto x = gravar_indice_de_energia(r.scheme, r.subgroup, r.setting, "-setdcvalueindex", *dc); !x) return x;
  // Activating the scheme is what makes Windows take up the indexes just written; without it they
  // would only be stored.
  return powercfg({"/setactive", r.scheme});
}

Resultado<void> reverter(const MemoryCompression& r) {
  return sem_saida(acesso::rodar_script_powershell(r.previously_enabled ? scripts::LIGAR_COMPRESSAO : scripts::DESLIGAR_COMPRESSAO));
}

// Each removed limit is set again on the running boot entry. One refused by bcdedit does not keep
// the others from being tried.
Resultado<void> reverter(const BootLimits& r) {
  std::vector<std::string> falhas;
  for (const auto& [nome, valor] : r.removed)
    if (auto x = bcdedit({"/set", "{current}", nome, valor}); !x) falhas.push_back(std::move(x.error()));
  return juntar_falhas(falhas);
}

Resultado<void> reverter(const ReservedStorage& r) { return mudar_armazenamento_reservado(r.previously_enabled); }

Resultado<void> reverter(const RefreshRate& r) {
  auto x = trocar_modo_de_video(r.device, r.previous_hz);
  if (!x) return falha(std::move(x.error()));
  return {};
}

Resultado<void> reverter(const ScheduledTask& r) {
  auto x = mudar_tarefa_agendada(r.path, r.name, r.previously_enabled);
  if (!x) return falha(std::move(x.error()));
  return {};
}

Resultado<void> reverter(const GameConfig& r) {
  auto& arq = so::arquivos();
  // Presence decides, not length: a kept copy of zero bytes writes an empty file back, while no
  // copy at all means the file did not exist and has to be deleted.
  if (r.anterior) {
    // Through a temporary and a rename: a kill in the middle never leaves the game a torn file.
    if (auto x = base::salvar_atomicamente(r.caminho, *r.anterior); !x)
      return falha(fmt::format("não consegui devolver {}: {}", r.caminho, acesso::texto_do_erro_do_so(x.error())));
    return {};
  }
  // A file or folder that is already gone is the state wanted here, so those two codes count as
  // done and a repeated undo succeeds.
  if (auto x = arq.apagar(r.caminho);
      !x && x.error() != so::ERRO_ARQUIVO_NAO_ENCONTRADO && x.error() != so::ERRO_CAMINHO_NAO_ENCONTRADO)
    return falha(fmt::format("não consegui apagar {}: {}", r.caminho, acesso::texto_do_erro_do_so(x.error())));
  return {};
}

Resultado<void> reverter(const BootValor& r) {
  // The name is checked also when there is no previous value; "x" then fills the value argument so
  // the same check can run before the delete.
  if (auto x = validar_parametro_de_rede(kBootValoresPermitidos, r.nome, r.anterior.value_or("x")); !x) return x;
  if (r.anterior) return bcdedit({"/set", "{current}", r.nome, *r.anterior});
  // A value already gone counts as given back, so a retry after a partial undo converges.
  return apagar_valor_de_boot(r.nome);
}

Resultado<void> reverter(const RedeTcp& r) { return mudar_parametro_tcp(r.parametro, r.anterior); }
Resultado<void> reverter(const RedeOffload& r) { return mudar_offload_global(r.parametro, r.anterior); }
Resultado<void> reverter(const PropriedadeDaPlaca& r) { return mudar_propriedade_da_placa(r.placa, r.palavra, r.anterior); }

// An adapter removed since the change has nothing to give back; only the ones present now are touched.
Resultado<void> reverter(const RedeAdaptador& r) {
  std::vector<std::string> falhas;
  for (const auto& placa : r.placas) {
    auto x = ligar_desligar_adaptador(r.recurso, placa, true);
    if (x) continue;
    // A missing adapter is recognised by how the error text begins. The setter has to keep
    // starting that message with this constant, or a removed adapter would turn into a failed
    // undo.
    if (x.error().starts_with(TEXTO_PLACA_AUSENTE)) {
      base::anotar_no_log(base::NivelDoLog::Info,
                          "desfazer: a placa de rede " + base::escapar_controles(placa) + " não existe mais; nada a devolver nela");
      continue;
    }
    falhas.push_back(std::move(x.error()));
  }
  return juntar_falhas(falhas);
}

// A change of mode would throw a game out of exclusive full screen; a state that cannot be read lets
// the undo go on. A monitor already showing the previous mode only has it stored again.
Resultado<void> reverter(const ModoDeTela& r) {
  if (jogo_em_tela_cheia_exclusiva()) return falha(texto_do_erro_de_taxa(ErroDeTaxa::JogoEmTelaCheia{}));
  const auto atual = so::telas().modo(r.dispositivo, so::MODO_ATUAL);
  const bool ja_esta = atual && para_modo_de_video(*atual) == r.anterior;
  // CDS_UPDATEREGISTRY stores the mode for the user; adding CDS_NORESET stores it without touching
  // the screen. An unreadable current mode leaves `ja_esta` false, so the mode is then really set.
  const std::uint32_t flags = so::CDS_UPDATEREGISTRY | (ja_esta ? so::CDS_NORESET : 0);
  if (auto x = aplicar_modo_testado(r.dispositivo, r.anterior, flags); !x) return falha(texto_do_erro_de_taxa(x.error()));
  return {};
}

Resultado<void> reverter(const DriverNvidia& r) { return reverter_driver_nvidia(r); }
Resultado<void> reverter(const PerfilNvidia& r) { return reverter_perfil_nvidia(r); }
Resultado<void> reverter(const LimiteNvidia& r) { return reverter_limite_nvidia(r); }
Resultado<void> reverter(const SmoothMotionNvidia& r) { return reverter_smooth_motion_nvidia(r); }
Resultado<void> reverter(const DriverAmd& r) { return reverter_driver_amd(r); }
Resultado<void> reverter(const DriverIntel& r) { return reverter_driver_intel(r); }

}  // namespace

// The overload is chosen by the record's type at compile time: a new kind of `ChangeRecord` needs
// its own `reverter` above before this builds.
Resultado<void> reverter_um_registro(const ChangeRecord& registro) {
  return std::visit([](const auto& r) { return reverter(r); }, registro);
}

std::expected<void, FalhasDaReversao> reverter_mudanca(const std::vector<ChangeRecord>& mudancas,
                                                       const ObservadorDaReversao& depois) {
  FalhasDaReversao falhas;
  bool painel = false;
  // The order matters when two records touch one value. If it went 1 to 2 to 3, the records hold 1
  // and then 2; walking backwards writes 2 first and 1 last, which leaves the original.
  for (auto it = mudancas.rbegin(); it != mudancas.rend(); ++it) {
    const ChangeRecord& registro = *it;
    base::anotar_no_log(base::NivelDoLog::Info, "desfazendo: " + base::escapar_controles(descrever_mudanca(registro)));
    // Noted before the record is tried, so the propagation also runs when this record fails.
    if (const auto* rv = std::get_if<RegistryValue>(&registro); rv && e_painel_de_controle_do_usuario(rv->hive, rv->path))
      painel = true;
    // A refused record never reaches its reverse action; the refusal is logged and collected just
    // like a failed undo.
    Resultado<void> r = validar_registro(registro);
    if (r) r = reverter_um_registro(registro);
    if (!r) {
      base::anotar_no_log(base::NivelDoLog::Warn, "não consegui desfazer: " + base::escapar_controles(r.error()));
      falhas.push_back(std::move(r.error()));
    }
  }
  if (painel) propagar_painel_de_controle();
  if (depois) depois(mudancas);
  if (falhas.empty()) return {};
  return std::unexpected(std::move(falhas));
}

}  // namespace quelmo::mudancas
