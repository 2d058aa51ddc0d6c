/*
 * Keeps the power engine's state files in one folder and reads and writes them through the
 * state-file helpers of base. The loads and the marker calls here share
 * como_ler_na_pasta_de_energia(), so a damaged file gets the same warning whichever call meets it.
 * The dynamic-mode switch goes through a small JSON record both ways. Saving the switch and
 * forgetting the backup both read the old file first, because that read is what puts a damaged
 * file aside.
 */
#include "energia/pasta_de_energia.hpp"

#include <fmt/format.h>

#include "acesso/programas.hpp"
#include "base/json.hpp"
#include "base/registro.hpp"
#include "base/textos.hpp"
#include "energia/backup.hpp"
#include "so/arquivo_de_estado.hpp"
#include "so/log.hpp"
#include "so/pastas.hpp"
#include "so/plataforma.hpp"

namespace quelmo::energia {

std::string pasta_de_energia() { return base::juntar_caminho(base::obter_pasta_de_dados(), "energia"); }

std::string na_pasta_de_energia(std::string_view nome) { return base::juntar_caminho(pasta_de_energia(), nome); }

Resultado<void> marcar_teste_em_andamento(bool ligado) {
  if (auto r = base::definir_marcador(na_pasta_de_energia(MARCADOR_DE_TESTE), "1", ligado, como_ler_na_pasta_de_energia()); !r)
    return falha(acesso::texto_do_erro_do_so(r.error()));
  return {};
}

// A damaged marker still says a test was cut short: the plan from before must still come back.
bool teste_em_andamento_existe() {
  return base::marcador_presente(na_pasta_de_energia(MARCADOR_DE_TESTE), "1", como_ler_na_pasta_de_energia());
}

namespace {
// The dynamic-mode switch's file: {"ligado": b}.
struct Dinamico {
  bool ligado = false;
};
}  // namespace
}  // namespace quelmo::energia

QUELMO_DESCRICAO(quelmo::energia::Dinamico) {
  static inline const auto campos = std::tuple{campo("ligado", &energia::Dinamico::ligado)};
};

namespace quelmo::energia {
namespace {
// Hands a JSON error back instead of a default, so the load can tell a damaged file from a switch
// saved as off.
Resultado<bool> interpretar_dinamico(std::string_view texto) {
  auto d = json::ler_texto<Dinamico>(texto);
  if (!d) return std::unexpected(std::move(d.error()));
  return d->ligado;
}
}  // namespace

// With no value from the load, whatever the cause, the dynamic mode counts as off.
bool ler_modo_dinamico() {
  return base::carregar_estado_como<bool>(na_pasta_de_energia(ARQUIVO_DO_DINAMICO), interpretar_dinamico,
                                          como_ler_na_pasta_de_energia())
      .valor.value_or(false);
}

Resultado<void> gravar_modo_dinamico(bool ligado) {
  auto& a = so::arquivos();
  // The folder may not exist at the first save, so it is made before the file is written.
  if (auto r = a.criar_pastas(pasta_de_energia()); !r) return falha(acesso::texto_do_erro_do_so(r.error()));
  const std::string caminho = na_pasta_de_energia(ARQUIVO_DO_DINAMICO);
  (void)ler_modo_dinamico();  // a file that no longer reads is kept aside, once, before the switch replaces it
  if (auto r = base::salvar_estado(caminho, json::escrever_json_indentado(json::escrever(Dinamico{ligado}))); !r)
    return falha(fmt::format("Não foi possível gravar {}: {}", ARQUIVO_DO_DINAMICO, acesso::texto_do_erro_do_so(r.error())));
  return {};
}

void esquecer_backup_de_energia() {
  // An unreadable backup is set aside by the read, never deleted: it names the plan to go back to.
  if (ler_backup_de_energia()) (void)base::apagar_estado(na_pasta_de_energia(ARQUIVO_DO_BACKUP));
  (void)marcar_teste_em_andamento(false);
  // The switch is rewritten only when it reads as on, so forgetting a backup saves no new
  // dinamico.json for a mode that was off.
  if (ler_modo_dinamico()) {
    (void)gravar_modo_dinamico(false);
    base::anotar_no_log(base::NivelDoLog::Info, "motor de energia: modo dinâmico desligado junto com o plano QUELMO");
  }
}

base::ComoLerEstado como_ler_na_pasta_de_energia() {
  base::ComoLerEstado como;
  como.aviso = [](std::string_view nome, std::string_view motivo, std::string_view guardado) {
    return fmt::format("motor de energia: {} não pôde ser lido ({}); guardado como {}", nome, motivo, guardado);
  };
  return como;
}

bool por_de_lado_na_pasta_de_energia(const std::string& caminho, std::string_view motivo) {
  return base::por_de_lado_com_aviso(caminho, motivo, como_ler_na_pasta_de_energia().aviso).has_value();
}

// Candidates share the name and the suffix, so comparing whole names compares their times while
// the digit counts match: "backup.json.ilegivel-1700000100" beats
// "backup.json.ilegivel-1700000000". A folder that can't be listed and a folder with no such copy
// both give none.
std::optional<std::string> copia_ilegivel_na_pasta_de_energia(std::string_view nome) {
  auto entradas = so::arquivos().listar(pasta_de_energia());
  if (!entradas) return std::nullopt;
  std::optional<std::string> achada;
  for (const auto& e : *entradas)
    if (e.nome.starts_with(std::string(nome) + ".ilegivel-") && (!achada || e.nome > *achada)) achada = e.nome;
  return achada;
}

}  // namespace quelmo::energia
