/*
 * Keeps the record of the plan that was active before the engine changed it, and leads the machine
 * back to that plan or to Windows' Balanced. Both restores check for administrator rights, give
 * game power back, take the plan lock, make another plan active and only then delete the product
 * plan. The backup is dropped near the end, so a failure before that point leaves it for another
 * try.
 */
#include "energia/backup.hpp"

#include <fmt/format.h>


#include "acesso/programas.hpp"
#include "base/textos.hpp"
#include "energia/energia_de_jogo.hpp"
#include "energia/pasta_de_energia.hpp"
#include "energia/plano_quelmo.hpp"
#include "energia/powercfg.hpp"
#include "energia/trava_do_plano.hpp"
#include "so/pastas.hpp"
#include "so/plataforma.hpp"

namespace quelmo::energia {
namespace {


// The GUID check runs only on a record that parsed; a parse error passes through unchanged.
Resultado<Backup> ler_backup(const json::Valor& v) {
  auto r = json::ler_descrito<Backup>(v);
  if (r && !base::e_guid(r->plano_anterior))
    return falha(fmt::format("plano_anterior {} não é um GUID de plano de energia", r->plano_anterior));
  return r;
}

// The strict parser is the one used for loading, so a well-formed file whose `plano_anterior` is
// not a GUID counts as unreadable, just like broken JSON.
base::EstadoCarregado<Backup> carregar_backup() {
  return base::carregar_estado_como<Backup>(na_pasta_de_energia(ARQUIVO_DO_BACKUP), interpretar_backup,
                                            como_ler_na_pasta_de_energia());
}

// Without a backup the engine may still have changed the plan: one that no longer read was set aside.
std::string sem_backup() {
  if (const auto copia = copia_ilegivel_na_pasta_de_energia(ARQUIVO_DO_BACKUP))
    return fmt::format("O backup do plano anterior não pôde ser lido e foi guardado como {}: não sei a qual plano "
                       "voltar. Use \"Restaurar padrão do Windows\".",
                       *copia);
  return "Não há backup do plano anterior: o motor nunca mudou o plano nesta máquina.";
}

// Used only once Balanced has been activated by the rebuild, which is why the text can name it as
// the active plan.
std::string mensagem_do_refazer(std::string_view e) {
  return fmt::format("{} O plano ativo agora é o Equilibrado do Windows. Tente de novo, ou desfaça o Plano de energia "
                     "QUELMO na lista para voltar ao plano de antes do QUELMO.",
                     e);
}

// Game power in force on the product plan goes back before the plan is deleted or rebuilt: its record
// would otherwise point at a scheme that no longer exists.
Resultado<void> devolver_energia_de_jogo_do_plano_quelmo() {
  // A failed lookup is treated like an absent plan: success, and the restore goes on.
  auto quelmo = achar_plano_quelmo();
  if (!quelmo || !*quelmo) return {};
  return devolver_energia_de_jogo_no_plano(**quelmo);
}

}  // namespace

Resultado<Backup> interpretar_backup(std::string_view texto) { return json::ler_texto<Backup>(texto, ler_backup); }

// Gives no reason when there is no value; restaurar_plano_anterior asks sem_backup for the text to
// show.
std::optional<Backup> ler_backup_de_energia() { return carregar_backup().valor; }

// Keeps three outcomes apart, so a caller cannot take an unreadable backup for a missing one.
Resultado<bool> existe_backup_de_energia() {
  const auto c = carregar_backup();
  switch (c.leitura.tipo) {
    case base::LeituraDeEstado::Tipo::Ausente: return false;
    case base::LeituraDeEstado::Tipo::Lido: return true;
    default: return falha(c.leitura.motivo);
  }
}

// The state lock is taken before the old file is checked and held through the save, so both steps
// belong to one turn of the lock.
Resultado<void> gravar_backup_de_energia(const Backup& b) {
  auto& a = so::arquivos();
  if (auto r = a.criar_pastas(pasta_de_energia()); !r)
    return falha("Não foi possível criar a pasta do backup: " + acesso::texto_do_erro_do_so(r.error()));
  const std::string caminho = na_pasta_de_energia(ARQUIVO_DO_BACKUP);
  auto trava = base::trancar_estado(caminho);
  // An unreadable one is set aside first; one that could not be moved still names the plan to go back
  // to, and is never written over.
  if (const auto antes = carregar_backup(); antes.leitura.ilegivel() && !antes.leitura.guardado_em)
    return falha(fmt::format("Não foi possível gravar o backup: {} ilegível ({}) e não consegui pô-lo de lado",
                             ARQUIVO_DO_BACKUP, antes.leitura.motivo));
  if (auto r = base::salvar_estado(caminho, json::escrever_json_indentado(json::escrever(b))); !r)
    return falha("Não foi possível gravar o backup: " + acesso::texto_do_erro_do_so(r.error()));
  return {};
}

// With `refazer_plano_quelmo` the saved plan is not consulted: the product plan is deleted and
// built again. Without it, the saved plan becomes active and the product plan is deleted for good.
Resultado<RestauracaoDoPlano> restaurar_plano_anterior(bool refazer_plano_quelmo) {
  if (auto r = exigir_administrador_para_o_plano(); !r) return falha(r.error());
  if (auto r = devolver_energia_de_jogo_do_plano_quelmo(); !r) return falha(r.error());
  const Trava trava(trava_do_plano_quelmo());
  RestauracaoDoPlano r;
  if (refazer_plano_quelmo) {
    // Windows does not delete the active plan, so Balanced takes over first. It also stays as the
    // fallback if the rebuild stops halfway.
    if (auto a = ativar_plano(GUID_EQUILIBRADO, trava); !a) return falha(a.error());
    // Noted before the delete, since the old GUID is needed for the comparison at the end.
    auto antigo = achar_plano_quelmo();
    auto apagado = apagar_plano_quelmo(trava);
    if (!apagado) return falha(mensagem_do_refazer(apagado.error()));
    r.plano_quelmo_apagado = *apagado;
    auto montado = montar_plano_quelmo(false, trava);
    if (!montado) return falha(mensagem_do_refazer(montado.error()));
    if (!montado->plano_ativo)
      return falha(mensagem_do_refazer("O plano QUELMO foi refeito, mas o Windows não o deixou ativo."));
    // Reached only with the rebuilt plan active; the failures above return with the backup still
    // in place.
    esquecer_backup_de_energia();
    auto agora = ler_plano_ativo();
    if (!agora) return falha(agora.error());
    r.plano_ativo = *agora;
    // A plan the builder found instead of making is the old one, whatever the delete answered.
    const bool mesmo_guid = antigo && *antigo && base::iguais_sem_caixa_ascii(**antigo, montado->guid_do_plano);
    // If the old plan was A and the builder made B, this is true. If it reports an existing plan,
    // or hands back A in any letter case, it is false.
    r.quelmo_refeito = !montado->plano_existia && !mesmo_guid;
    return r;
  }
  auto b = ler_backup_de_energia();
  if (!b) return falha(sem_backup());
  if (auto a = ativar_plano(b->plano_anterior, trava); !a)
    return falha(fmt::format("O plano anterior não pôde ser ativado ({}). Use \"Restaurar padrão do Windows\".", a.error()));
  // The active plan is read back instead of relying on the activation's answer; the GUIDs are
  // compared without regard to letter case.
  auto ativo = ler_plano_ativo();
  if (!ativo) return falha(ativo.error());
  if (!base::iguais_sem_caixa_ascii(*ativo, b->plano_anterior))
    return falha("O Windows aceitou, mas o plano ativo continua " + *ativo + ".");
  auto leitura = ler_ajustes_do_plano(*ativo);
  if (!leitura) return falha(leitura.error());
  // Differences are reported, not repaired, and do not fail the restore. A saved `ac` of 100 that
  // now reads 90 puts the setting's alias in `divergentes`, or its GUID when it has no alias; a
  // setting the plan no longer lists goes there too.
  for (const auto& v : b->valores) {
    const AjusteLido* achado = nullptr;
    for (const auto& a : leitura->ajustes)
      if (a.guid == v.ajuste && a.subgrupo == v.subgrupo) {
        // Points into `leitura->ajustes`, which outlives the loop and is not changed during it.
        achado = &a;
        break;
      }
    if (!achado || achado->ac != v.ac || achado->dc != v.dc) r.divergentes.push_back(v.alias.value_or(v.ajuste));
  }
  // If the delete fails, the function returns before the backup file is removed, so the same
  // restore can be asked for again.
  auto apagado = apagar_plano_quelmo(trava);
  if (!apagado) return falha(apagado.error());
  r.plano_quelmo_apagado = *apagado;
  (void)base::apagar_estado(na_pasta_de_energia(ARQUIVO_DO_BACKUP));
  (void)marcar_teste_em_andamento(false);
  r.plano_ativo = *ativo;
  return r;
}

// Does not read the backup, so it works when that file is missing or unreadable, the case in which
// sem_backup sends the user here.
Resultado<RestauracaoDoPlano> restaurar_padrao_do_windows() {
  if (auto r = exigir_administrador_para_o_plano(); !r) return falha(r.error());
  if (auto r = devolver_energia_de_jogo_do_plano_quelmo(); !r) return falha(r.error());
  const Trava trava(trava_do_plano_quelmo());
  if (auto a = ativar_plano(GUID_EQUILIBRADO, trava); !a) return falha(a.error());
  auto ativo = ler_plano_ativo();
  if (!ativo) return falha(ativo.error());
  if (!base::iguais_sem_caixa_ascii(*ativo, GUID_EQUILIBRADO))
    return falha("O Windows aceitou, mas o plano ativo continua " + *ativo + ".");
  RestauracaoDoPlano r;
  auto apagado = apagar_plano_quelmo(trava);
  if (!apagado) return falha(apagado.error());
  r.plano_quelmo_apagado = *apagado;
  esquecer_backup_de_energia();
  r.plano_ativo = *ativo;
  return r;
}

}  // namespace quelmo::energia
