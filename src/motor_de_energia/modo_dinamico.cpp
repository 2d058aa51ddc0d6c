/*
 * Keeps the list of per-game profiles on disk and decides, one round at a time, whether the power
 * plan should follow a running game. Changes to the list share one lock and one writer, which
 * refuses to replace content it could neither read nor set aside. The round keeps no state of its
 * own: it takes the previous state, asks the environment's callbacks, and returns the next state,
 * with an event when a transition was attempted. The caller has to feed each returned state into
 * the next round, or the count of rounds without a game is lost.
 */
#include "motor_de_energia/modo_dinamico.hpp"

#include <mutex>

#include "acesso/programas.hpp"
#include "base/textos.hpp"
#include "energia/backup.hpp"
#include "energia/pasta_de_energia.hpp"
#include "energia/powercfg.hpp"
#include "energia/trava_do_plano.hpp"
#include "motor_de_energia/gravar_candidato.hpp"
#include "so/arquivo_de_estado.hpp"
#include "so/pastas.hpp"
#include "so/plataforma.hpp"

namespace quelmo::motor_de_energia {

namespace {

// Around every rewrite of the run's profile list.
struct TravaDosPerfis {
  std::mutex m;
};
// The mutex is not recursive. A function that already holds it must write through md_gravar,
// because gravar_perfis_de_jogo would lock it a second time.
std::mutex& trava_dos_perfis() {
  return so::plataforma().pertences.obter<TravaDosPerfis>([] { return std::make_shared<TravaDosPerfis>(); }).m;
}

// Takes no lock: its callers already hold the one over the profile list. The folder is created
// first, since both the check of the old file and the write happen inside it.
Resultado<void> md_gravar(const std::vector<PerfilDeJogo>& perfis) {
  if (auto r = so::arquivos().criar_pastas(energia::pasta_de_energia()); !r)
    return falha(acesso::texto_do_erro_do_so(r.error()));
  const std::string caminho = energia::na_pasta_de_energia(ARQUIVO_DOS_PERFIS);
  // An unreadable list is kept aside once, so the player's profiles are not lost without a trace; one
  // that could not be moved is not written over.
  const auto antes = base::carregar_estado(
      caminho, [](std::string_view t) -> Resultado<void> {
        // Only the error of the parse matters here; the parsed list is dropped because the file is
        // about to be replaced whole.
        if (auto l = interpretar_perfis_de_jogo(t); !l) return std::unexpected(std::move(l.error()));
        return {};
      },
      energia::como_ler_na_pasta_de_energia());
  if (antes.ilegivel() && !antes.guardado_em)
    return falha("Não foi possível gravar " + std::string(ARQUIVO_DOS_PERFIS) + ": " + antes.motivo);
  if (auto r = base::salvar_estado(caminho, json::escrever_json_indentado(json::escrever(perfis))); !r)
    return falha("Não foi possível gravar " + std::string(ARQUIVO_DOS_PERFIS) + ": " +
                 acesso::texto_do_erro_do_so(r.error()));
  return {};
}

}  // namespace

Resultado<std::vector<PerfilDeJogo>> interpretar_perfis_de_jogo(std::string_view texto) {
  return json::ler_texto<std::vector<PerfilDeJogo>>(texto);
}

std::vector<PerfilDeJogo> ler_perfis_de_jogo() {
  // Read only (capped, a link never followed): the next save sets a damaged list aside.
  const auto lido = base::ler_estado(energia::na_pasta_de_energia(ARQUIVO_DOS_PERFIS));
  if (!lido.lido()) return {};
  return interpretar_perfis_de_jogo(lido.texto).value_or(std::vector<PerfilDeJogo>{});
}

Resultado<void> gravar_perfis_de_jogo(const std::vector<PerfilDeJogo>& perfis) {
  std::lock_guard l(trava_dos_perfis());
  return md_gravar(perfis);
}

Resultado<std::vector<PerfilDeJogo>> guardar_perfil_de_jogo(PerfilDeJogo perfil) {
  std::lock_guard l(trava_dos_perfis());
  // A damaged list reads as empty, so the result then holds this game alone; md_gravar deals with
  // the damaged file before anything is written.
  auto lista = ler_perfis_de_jogo();
  // Has to run before the push_back below, which moves perfil away while this comparison still
  // needs its executable name.
  std::erase_if(lista, [&](const PerfilDeJogo& p) { return base::iguais_sem_caixa_ascii(p.executavel, perfil.executavel); });
  lista.push_back(std::move(perfil));
  if (auto r = md_gravar(lista); !r) return std::unexpected(r.error());
  return lista;
}

Resultado<std::vector<PerfilDeJogo>> remover_perfil_de_jogo(std::string_view executavel) {
  std::lock_guard l(trava_dos_perfis());
  auto lista = ler_perfis_de_jogo();
  std::erase_if(lista, [&](const PerfilDeJogo& p) { return base::iguais_sem_caixa_ascii(p.executavel, executavel); });
  if (auto r = md_gravar(lista); !r) return std::unexpected(r.error());
  return lista;
}

std::string_view nome_da_transicao(TransicaoDinamica t) { return json::nome_da_variante(t); }

std::string evento_dinamico_para_log(const EventoDinamico& e) {
  // Renders an optional in the Some/None form: a game cs2.exe without an error gives jogo:
  // Some("cs2.exe"), erro: None.
  auto op = [](const std::optional<std::string>& s) { return s ? "Some(\"" + *s + "\")" : std::string("None"); };
  return "EventoDinamico { transicao: " + std::string(nome_da_transicao(e.transicao)) + ", jogo: " + op(e.jogo) +
         ", erro: " + op(e.erro) + " }";
}

AmbienteDoModoDinamico ambiente_do_modo_dinamico(std::function<bool()> elevado, std::function<bool()> impedido) {
  AmbienteDoModoDinamico a;
  a.ligado = [] { return energia::ler_modo_dinamico(); };
  a.elevado = std::move(elevado);
  a.impedido = std::move(impedido);
  a.perfis = [] { return ler_perfis_de_jogo(); };
  a.processos = []() -> std::optional<std::vector<std::string>> {
    auto lista = so::informacao().processos();
    if (!lista) return std::nullopt;
    std::vector<std::string> nomes;
    nomes.reserve(lista->size());
    for (const auto& p : *lista) nomes.push_back(p.nome);
    return nomes;
  };
  a.aplicar = [](const std::string& id, const Parametros& p) -> Resultado<void> {
    auto r = aplicar_parametros_de_energia(id, p);
    if (!r) return std::unexpected(r.error());
    return {};
  };
  a.voltar = []() -> Resultado<void> {
    const auto backup = energia::ler_backup_de_energia();
    return energia::ativar_plano_e_conferir(backup ? backup->plano_anterior : std::string(energia::GUID_EQUILIBRADO));
  };
  return a;
}

std::pair<EstadoDoModoDinamico, std::optional<EventoDinamico>> rodada_do_modo_dinamico(
    const AmbienteDoModoDinamico& a, const EstadoDoModoDinamico& estado) {
  // A round kept out returns the state untouched, including the count, so it counts neither for
  // nor against the game's presence. The same holds for an empty profile list.
  if (!a.ligado() || !a.elevado() || a.impedido()) return {estado, std::nullopt};
  const auto perfis = a.perfis();
  if (perfis.empty()) return {estado, std::nullopt};
  // Equality of the whole executable name: containment would take "cs.exe" for csrss.exe.
  const PerfilDeJogo* achado = nullptr;
  // The order of the profiles decides, not that of the processes: with two profiled games running,
  // the one earlier in the list wins. When the process list cannot be taken, achado stays null and
  // the round counts as one without a game.
  if (const auto nomes = a.processos())
    for (const auto& p : perfis) {
      for (const auto& n : *nomes)
        if (base::iguais_sem_caixa_ascii(n, p.executavel)) {
          achado = &p;
          break;
        }
      if (achado) break;
    }
  EstadoDoModoDinamico novo = estado;
  // Seen: 0. First round missing: 1, and the profile stays. Second in a row: 2, and the plan goes
  // back. A game that reappears in between resets the count.
  novo.rodadas_sem_jogo = achado ? 0 : estado.rodadas_sem_jogo + 1;
  if (estado.em_perfil) {
    // Any profiled game holds the current profile, not just the one that started it; a second game
    // does not switch profiles.
    if (achado || novo.rodadas_sem_jogo < 2) return {novo, std::nullopt};
    auto r = a.voltar();
    // The state leaves the profile even when voltar failed, so the error is reported once in the
    // event and not retried. The event takes the game from estado because novo has just lost it.
    novo.jogo_em_perfil.reset();
    novo.em_perfil = false;
    return {novo, EventoDinamico{TransicaoDinamica::VoltarAoNormal, estado.jogo_em_perfil,
                                 r ? std::nullopt : std::optional<std::string>(r.error())}};
  }
  if (!achado) return {novo, std::nullopt};
  auto r = a.aplicar("jogo:" + achado->executavel, achado->parametros);
  // Marked as in profile even when applying failed: the next rounds do not try again, and the
  // later exit still calls voltar.
  novo.jogo_em_perfil = achado->executavel;
  novo.em_perfil = true;
  novo.rodadas_sem_jogo = 0;
  return {novo, EventoDinamico{TransicaoDinamica::EntrarNoPerfilDeJogo, achado->executavel,
                               r ? std::nullopt : std::optional<std::string>(r.error())}};
}

}  // namespace quelmo::motor_de_energia
