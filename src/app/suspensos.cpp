/*
 * Reads the list of paused programs, matches it against the processes running now, resumes the
 * matches and then clears or rewrites the list. Both public give-back functions go through
 * devolver and differ in whether they ask for the suspension lock. Parsing is tolerant per entry
 * but strict about the outer shape, and a file with the wrong shape is set aside, not cleared. The
 * resumes come before the file is changed, so entries that fail can be kept for a later pass.
 */
#include "app/suspensos.hpp"

#include <algorithm>
#include <set>
#include <utility>

#include <nlohmann/json.hpp>

#include "base/json.hpp"
#include "base/textos.hpp"
#include "so/arquivo_de_estado.hpp"
#include "so/pastas.hpp"
#include "so/plataforma.hpp"
#include "so/tempo.hpp"

namespace quelmo::app {
namespace {

// Over the run's record of suspended processes.
struct TravaDaSuspensao {
  std::mutex m;
};

std::mutex& trava_da_suspensao() {
  return so::plataforma().pertences.obter<TravaDaSuspensao>([] { return std::make_shared<TravaDaSuspensao>(); }).m;
}

constexpr auto ESPERA_PELA_TRAVA = std::chrono::milliseconds(300);
constexpr auto PASSO_DA_ESPERA = std::chrono::milliseconds(10);

// Parses the whole text, but a key repeated inside one object spoils only that object: an entry with
// a repeated key drops out, its neighbours stay.
nlohmann::json analisar_por_entrada(const std::string& texto) {
  // One element for each object open at this point of the parse: the keys seen so far and whether
  // one came twice. Nested objects therefore do not mix their keys.
  std::vector<std::pair<std::set<std::string>, bool>> abertos;
  auto cb = [&](int, nlohmann::json::parse_event_t ev, nlohmann::json& valor) -> bool {
    using E = nlohmann::json::parse_event_t;
    switch (ev) {
      case E::object_start: abertos.emplace_back(); break;
      case E::key:
        // insert answers false in its second member when the key is already there, and that marks
        // the innermost open object.
        if (!abertos.empty() && !abertos.back().first.insert(valor.get<std::string>()).second) abertos.back().second = true;
        break;
      case E::object_end: {
        const bool repetido = !abertos.empty() && abertos.back().second;
        if (!abertos.empty()) abertos.pop_back();
        // Answering false makes the parser discard the object just closed. In a list with
        // {"pid":1,"pid":2} and {"pid":3}, the first goes and the second stays. A key repeated in
        // the outermost object discards the whole record, which the caller then refuses as not an
        // object.
        return !repetido;
      }
      default: break;
    }
    return true;
  };
  // Without exceptions, broken syntax gives a discarded value, which also fails the caller's
  // is_object test.
  return nlohmann::json::parse(texto, cb, /*allow_exceptions=*/false);
}

std::string escrever_registro(const std::vector<Suspenso>& suspensos, std::uint64_t quando) {
  nlohmann::ordered_json j;
  j["suspensos"] = json::escrever(suspensos);
  // A time of 0 means absent, so it is left out and reads back as 0.
  if (quando != 0) j["quando"] = quando;
  return json::escrever_json_compacto(j);
}

std::string texto_de_limpeza(so::CodigoDoSo c) {
  return "Não foi possível limpar o registro: " + base::descricao_do_erro_do_so(c);
}

// A record that is not one is set aside with a warning: it may name programs still paused.
base::EstadoCarregado<RegistroDeSuspensos> carregar_suspensos(const std::string& caminho) {
  return base::carregar_estado_como<RegistroDeSuspensos>(caminho, [](std::string_view texto) -> Resultado<RegistroDeSuspensos> {
    const nlohmann::json j = analisar_por_entrada(std::string(texto));
    if (!j.is_object()) return falha("não é um objeto JSON");
    const auto lista = j.find("suspensos");
    if (lista == j.end() || !lista->is_array()) return falha("não tem a lista `suspensos`");
    RegistroDeSuspensos r;
    for (const auto& e : *lista)
      if (auto s = json::ler_valor<Suspenso>(e)) r.suspensos.push_back(std::move(*s));
    // A missing or malformed time leaves quando at 0, which devolver takes as older than this run;
    // it does not spoil the entries.
    if (const auto q = j.find("quando"); q != j.end())
      if (auto v = json::ler_valor<std::uint64_t>(*q)) r.quando = *v;
    return r;
  });
}

Resultado<std::vector<Suspenso>> devolver(bool com_trava) {
  const auto lido = carregar_suspensos(caminho_dos_suspensos());
  // One that could not be moved out of the way is left as it is, never cleared.
  if (lido.leitura.ilegivel() && !lido.leitura.guardado_em)
    return falha("Não foi possível limpar o registro: suspensos.json ilegível (" + lido.leitura.motivo +
                 ") e não consegui pô-lo de lado");
  const RegistroDeSuspensos registro = lido.valor.value_or(RegistroDeSuspensos{});
  std::unique_lock<std::mutex> trava;
  if (com_trava) trava = travar_suspensao();

  const auto vivos = listar_processos();
  const std::uint32_t pid_proprio = so::processos().pid_proprio();
  const auto proprio = std::find_if(vivos.begin(), vivos.end(), [&](const auto& p) { return p.pid == pid_proprio; });
  // When this process is not in the snapshot, the present moment stands in for its start. With a
  // start of 1000, a record stamped 1200 is left untouched and one stamped 900 is handled.
  const std::uint64_t inicio_desta_execucao = proprio != vivos.end() ? proprio->inicio : base::agora_unix();
  // A record stamped after this run began belongs to a writer that is still at work.
  if (registro.quando > inicio_desta_execucao) return std::vector<Suspenso>{};
  // The name from the snapshot is preferred, as it has the same source as the names it is compared
  // with.
  const std::string usuario =
      proprio != vivos.end() && !proprio->usuario.empty() ? proprio->usuario : so::sistema().nome_do_usuario();

  std::vector<Suspenso> devolvidos, restantes;
  std::set<std::uint32_t> ja_retomados;
  for (const auto& s : registro.suspensos) {
    const auto vivo = std::find_if(vivos.begin(), vivos.end(), [&](const ProcessoVivo& p) {
      // A reused pid has another start time, so it does not match. A process whose user could not
      // be read is not matched either, even if everything else agrees.
      return p.pid == s.pid && p.inicio == s.inicio && !p.usuario.empty() && base::iguais_sem_caixa(p.usuario, usuario);
    });
    // An entry with no matching process goes into neither list, so it disappears from the record
    // when the file is cleared or rewritten.
    if (vivo == vivos.end() || s.pid == pid_proprio) continue;
    // A second entry for a pid already resumed would find no paused thread left, get 0, and be
    // written back as a failure.
    if (ja_retomados.contains(s.pid)) continue;
    // An answer of 0 means no thread was resumed, whatever the reason, and the entry is kept for
    // the next pass.
    if (retomar_processo(s.pid) > 0) {
      ja_retomados.insert(s.pid);
      devolvidos.push_back(s);
    } else {
      restantes.push_back(s);
    }
  }

  const std::string caminho = caminho_dos_suspensos();
  // By now the programs are already running again; an error from here on is about the file alone.
  // The rewrite keeps the original time, so a later run judges the record's age as this one did.
  if (restantes.empty()) {
    if (auto r = limpar_suspensos(caminho); !r) return std::unexpected(r.error());
  } else if (auto r = base::salvar_estado(caminho, escrever_registro(restantes, registro.quando)); !r) {
    return std::unexpected(texto_de_limpeza(r.error()));
  }
  return devolvidos;
}

}  // namespace

std::string caminho_dos_suspensos() { return base::juntar_caminho(base::obter_pasta_de_dados(), "suspensos.json"); }

RegistroDeSuspensos ler_suspensos(const std::string& caminho) {
  return std::move(carregar_suspensos(caminho).valor).value_or(RegistroDeSuspensos{});
}

std::unique_lock<std::mutex> travar_suspensao() {
  std::unique_lock<std::mutex> t(trava_da_suspensao(), std::try_to_lock);
  // A free lock is returned at once, without consulting the clock.
  if (t.owns_lock()) return t;
  auto& relogio = so::relogio();
  const auto inicio = relogio.monotonico();
  while (!t.try_lock()) {
    // The limit is checked after a failed try and before the sleep, so a lock that frees up during
    // the last pause still gets one more try.
    if (relogio.monotonico() - inicio >= ESPERA_PELA_TRAVA) break;
    relogio.dormir(PASSO_DA_ESPERA);
  }
  return t;
}

std::vector<ProcessoVivo> listar_processos() {
  auto lista = so::informacao().processos();
  if (!lista) return {};
  std::vector<ProcessoVivo> vivos;
  // The start time is copied in Unix seconds, the unit of the record, because devolver compares
  // the two for equality.
  vivos.reserve(lista->size());
  for (const auto& p : *lista)
    vivos.push_back({base::utf8_com_substituicao(p.nome), p.pid, p.inicio_unix, p.usuario});
  return vivos;
}

std::uint32_t retomar_processo(std::uint32_t pid) {
  auto& controle = so::controle();
  auto threads = controle.threads(pid);
  if (!threads) return 0;
  std::uint32_t retomadas = 0;
  for (const auto& t : *threads) {
    // For threads with suspend counts 0, 1 and 2 the first is skipped and the others get one
    // resume call each, so the answer is at most 2. A failed call is not counted and does not stop
    // the loop.
    if (t.pid != pid || t.suspensoes == 0) continue;
    if (controle.retomar_thread(t.tid)) ++retomadas;
  }
  return retomadas;
}

Resultado<void> limpar_suspensos(const std::string& caminho) {
  if (auto r = base::apagar_estado(caminho); !r) return falha(texto_de_limpeza(r.error()));
  return {};
}

Resultado<std::vector<Suspenso>> devolver_suspensos() { return devolver(true); }
Resultado<std::vector<Suspenso>> devolver_suspensos_sem_trava() { return devolver(false); }

}  // namespace quelmo::app
