/*
 * Keeps the record that tells the next start how this run ended, and derives safe mode from it.
 * abrir_sessao waits for a previous copy still ending, takes the record's lock, counts the unclean
 * ends in a row, sets the run's flags and writes a new open record. marcar_sessao_como_fechada
 * later flips that record to closed, and sair_do_modo_seguro zeroes the count both in memory and
 * on disk. The flags are atomics in one object held by the platform, while changes to the file are
 * made under the lock.
 */
#include "app/sessao.hpp"

#include <fmt/core.h>

#include <chrono>

#include "base/json.hpp"
#include "base/textos.hpp"
#include "so/arquivo_de_estado.hpp"
#include "so/log.hpp"
#include "so/pastas.hpp"
#include "so/plataforma.hpp"
#include "so/tempo.hpp"

namespace quelmo::app {
namespace {

// A record that does not read is set aside with a warning: the next save must not wipe the trace of
// the runs before it.
base::EstadoCarregado<Sessao> carregar_sessao(const std::string& caminho) {
  return base::carregar_estado_como<Sessao>(caminho, sessao_do_json);
}

// Drops the reason a read failed. abrir_sessao calls carregar_sessao instead, because it must know
// whether an unreadable file was moved aside before it writes.
std::optional<Sessao> ler_sessao(const std::string& caminho) { return carregar_sessao(caminho).valor; }

void gravar_sessao(const std::string& caminho, const Sessao& s) {
  // Atomic: a crash in the middle of this write must not wipe the count safe mode depends on.
  (void)base::salvar_estado(caminho, sessao_para_json(s));
}

// The name is compared as well as the pid, since Windows gives the pid of an ended process to new
// ones. When the own name or the process list cannot be had the answer is false, so the wait ends
// and the count goes on as if that run were gone.
bool processo_anterior_vivo(std::uint32_t pid) {
  const std::string nome_proprio = base::nome_de(so::processos().executavel_proprio());
  if (nome_proprio.empty()) return false;
  auto lista = so::informacao().processos();
  if (!lista) return false;
  for (const auto& p : *lista)
    if (p.pid == pid) return base::iguais_sem_caixa_ascii(p.nome, nome_proprio);
  return false;
}

// A run that restarts itself starts the next copy while it ends. The copy waits for it a while (never
// while holding the record), so it reads the record as that run left it, open or closed: a restart
// that keeps failing is then counted, and safe mode comes.
constexpr auto ESPERA_PELA_ANTERIOR = std::chrono::seconds(30);
constexpr auto PASSO_PELA_ANTERIOR = std::chrono::milliseconds(100);

void esperar_a_anterior(const std::string& caminho) {
  // A plain read, outside the lock and without the set-aside step; the real load happens later, in
  // abrir_sessao.
  auto texto = so::arquivos().ler(caminho);
  if (!texto) return;
  const auto anterior = sessao_do_json(*texto);
  // A record with this process's own pid comes from an ended run whose number was reused. Waiting
  // on it would find this very process alive and use up the whole 30 seconds.
  if (!anterior || anterior->pid == so::processos().pid_proprio()) return;
  // The monotonic clock keeps a change of the system time from stretching or cutting the wait.
  // After the limit the start goes on, even with the other copy still alive.
  const auto fim = so::relogio().monotonico() + ESPERA_PELA_ANTERIOR;
  while (processo_anterior_vivo(anterior->pid) && so::relogio().monotonico() < fim)
    so::relogio().dormir(PASSO_PELA_ANTERIOR);
}

// The order of the tests matters: still running, closed, older than this Windows start, then the
// program file. An open record with count 1 and the same signature gives 2, which turns safe mode
// on; with another signature it stays 1.
std::uint32_t contar_quedas(const std::optional<Sessao>& anterior, const std::string& assinatura) {
  if (!anterior) return 0;
  const Sessao& a = *anterior;
  // A copy that is still running has not ended, so it neither adds to the streak nor clears it.
  if (a.pid != so::processos().pid_proprio() && processo_anterior_vivo(a.pid)) return a.quedas_seguidas;
  if (a.fechou_normalmente) return 0;
  // A run opened before Windows last started gives 0: opened at 1000 with Windows started at 5000,
  // it is not counted. An absent opening time reads as 0 and skips this test.
  if (a.aberta_em_epoch != 0 && a.aberta_em_epoch < inicio_do_windows()) return 0;
  // Stays at the maximum, because wrapping round to 0 would end safe mode.
  const auto mais_uma = [&] { return a.quedas_seguidas == UINT32_MAX ? a.quedas_seguidas : a.quedas_seguidas + 1; };
  // With either signature unknown, a changed program file cannot be told apart, so the end is
  // counted.
  if (a.exe.empty() || assinatura.empty()) return mais_uma();
  if (a.exe != assinatura) return a.quedas_seguidas;
  return mais_uma();
}

struct SinaisDaSessao {
  std::atomic<bool> modo_seguro{false};
  std::atomic<std::uint32_t> quedas_seguidas{0};
  std::atomic<bool> reinicio_pedido{false};
};
SinaisDaSessao& sinais() {
  return so::plataforma().pertences.obter<SinaisDaSessao>([] { return std::make_shared<SinaisDaSessao>(); });
}

}  // namespace

std::atomic<bool>& modo_seguro_ligado() { return sinais().modo_seguro; }
std::atomic<std::uint32_t>& quedas_seguidas_agora() { return sinais().quedas_seguidas; }
std::atomic<bool>& reinicio_pedido() { return sinais().reinicio_pedido; }

}  // namespace quelmo::app

namespace quelmo::app {

Resultado<Sessao> sessao_do_json(std::string_view texto) { return json::ler_texto<Sessao>(texto); }

std::string sessao_para_json(const Sessao& s) { return json::escrever_json_compacto(json::escrever(s)); }

std::string assinatura_do_executavel() {
  const std::string caminho = so::processos().executavel_proprio();
  if (caminho.empty()) return {};
  auto m = so::arquivos().metadados(caminho);
  if (!m || m->modificado_utc_ns < 0) return {};
  // A file last written at second 1700000000 with 5000 bytes gives "1700000000:5000". Replacing
  // the program normally changes this text, which is how contar_quedas notices a different build.
  return fmt::format("{}:{}", m->modificado_utc_ns / 1'000'000'000, m->tamanho);
}

std::uint64_t inicio_do_windows() {
  const std::int64_t agora = so::relogio().utc_ns();
  if (agora < 0) return 0;
  // Milliseconds become nanoseconds: at second 1000000 with 400000 ms of uptime, the start is
  // second 999600. A result below zero becomes 0, and no opening time is smaller than that, so
  // contar_quedas then treats no run as older than Windows.
  const auto ligado_ns = static_cast<std::int64_t>(so::sistema().tempo_ligado_ms()) * 1'000'000;
  const std::int64_t inicio = agora - ligado_ns;
  return inicio < 0 ? 0 : static_cast<std::uint64_t>(inicio / 1'000'000'000);
}

std::optional<std::string> caminho_da_sessao() {
  auto pasta = base::obter_pasta_de_dados_appdata();
  if (!pasta) return std::nullopt;
  return base::juntar_caminho(*pasta, "sessao.json");
}

void abrir_sessao() {
  auto pasta = base::obter_pasta_de_dados_appdata();
  if (!pasta) return;
  const std::string caminho = base::juntar_caminho(*pasta, "sessao.json");
  // Must come before the lock: the run that is ending takes the same lock to mark its record
  // closed, and would be kept waiting by the copy that waits for it.
  esperar_a_anterior(caminho);
  // Opening, closing and leaving safe mode each read, change and write the record: one at a time.
  auto trava = base::trancar_estado(caminho);

  const auto lida = carregar_sessao(caminho);
  const auto& anterior = lida.valor;
  const std::string assinatura = assinatura_do_executavel();
  const std::uint32_t quedas = contar_quedas(anterior, assinatura);

  if (anterior && quedas != 0 && !anterior->fechou_normalmente)
    base::anotar_no_log(
        base::NivelDoLog::Warn,
        fmt::format("A sessão anterior (versão {}, aberta em {}, processo {}) não fechou normalmente: o programa "
                    "caiu, travou e foi encerrado, ou o Windows desligou com ele aberto.",
                    base::escapar_controles(anterior->versao), base::escapar_controles(anterior->aberta_em),
                    anterior->pid));
  quedas_seguidas_agora() = quedas;
  // One unclean end is tolerated; the second in a row turns safe mode on.
  if (quedas > 1) {
    modo_seguro_ligado() = true;
    base::anotar_no_log(base::NivelDoLog::Warn,
                        fmt::format("modo seguro: {} sessões seguidas terminaram sem fechar normalmente; as tarefas "
                                    "automáticas ficam paradas",
                                    quedas));
  }

  Sessao nova;
  nova.versao = std::string(VERSAO_DO_PROGRAMA);
  nova.aberta_em = base::formatar_data_hora(base::data_hora_local_agora());
  nova.pid = so::processos().pid_proprio();
  // The streak travels in the new record, whose closed flag is still false. A clean close leaves
  // the number there, but contar_quedas then answers 0.
  nova.quedas_seguidas = quedas;
  nova.aberta_em_epoch = base::agora_unix();
  nova.exe = assinatura;
  // One that could not be moved out of the way is not written over.
  if (lida.leitura.ilegivel() && !lida.leitura.guardado_em) return;
  gravar_sessao(caminho, nova);
}

void marcar_sessao_como_fechada() {
  if (reinicio_pedido()) return;
  const auto caminho = caminho_da_sessao();
  if (!caminho) return;
  auto trava = base::trancar_estado(*caminho);
  auto s = ler_sessao(*caminho);
  // Only this process's own open record is closed; one written since by another copy is left to
  // that copy.
  if (!s || s->pid != so::processos().pid_proprio() || s->fechou_normalmente) return;
  s->fechou_normalmente = true;
  gravar_sessao(*caminho, *s);
}

ModoSeguro estado_do_modo_seguro() { return {modo_seguro_ligado().load(), quedas_seguidas_agora().load()}; }

nlohmann::ordered_json modo_seguro() { return json::escrever(estado_do_modo_seguro()); }

void sair_do_modo_seguro() {
  // The flags change first, so leaving safe mode works even without a data folder. The record
  // stays open with count 0: if this run then crashes, the next start counts 1 and stays out of
  // safe mode.
  modo_seguro_ligado() = false;
  quedas_seguidas_agora() = 0;
  if (const auto caminho = caminho_da_sessao()) {
    auto trava = base::trancar_estado(*caminho);
    if (auto s = ler_sessao(*caminho)) {
      s->quedas_seguidas = 0;
      gravar_sessao(*caminho, *s);
    }
  }
  base::anotar_no_log(base::NivelDoLog::Info, "modo seguro: desligado pela pessoa; tarefas automáticas religadas");
}

}  // namespace quelmo::app
