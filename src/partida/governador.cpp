/*
 * Stores the list of calmed processes as strict JSON and puts those processes back as they were. A
 * loaded list lands in `pendentes`, while a running session adds to `acalmados`; saving writes
 * both. A give-back merges the two, tries each process, keeps the failures as `pendentes` and
 * rewrites the file, so a record is dropped there once its process was restored or has closed. A
 * read error travels inside the state and blocks later saves of that state. The functions that
 * receive a state do not lock the slot themselves.
 */
#include "partida/governador.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

#include <nlohmann/json.hpp>

#include "acesso/programas.hpp"
#include "base/json.hpp"
#include "base/textos.hpp"
#include "jogos/primeiro_plano.hpp"
#include "partida/arquivos_da_partida.hpp"
#include "so/arquivo_de_estado.hpp"
#include "so/controle.hpp"
#include "so/log.hpp"
#include "so/pastas.hpp"
#include "so/plataforma.hpp"

namespace quelmo::partida {
namespace {

using Json = nlohmann::json;

// The throttling bits the governor sets (execution speed, ignore timer resolution); nothing else
// of a stored mask reaches Windows.
constexpr std::uint32_t BITS_DE_THROTTLING = 0x1 | 0x4;

// Accepts a number only when it was parsed as unsigned and fits T, so negative numbers, fractions
// and strings are refused. For a 32-bit field, 4294967296 is an error; without the range check the
// cast would turn it into 0.
template <class T>
Resultado<T> inteiro(const Json& o, const char* chave) {
  auto it = o.find(chave);
  if (it == o.end()) return falha(std::string("missing field `") + chave + "`");
  if (!it->is_number_unsigned() || it->get<std::uint64_t>() > std::numeric_limits<T>::max())
    return falha(std::string("invalid value for `") + chave + "`");
  return static_cast<T>(it->get<std::uint64_t>());
}

// The three accepted shapes match what texto_dos_acalmados writes: the strings "NaoMexido" and
// "Legado", or an object such as {"Anterior":{"control":1,"state":1}}. Anything else is an error
// rather than a default.
Resultado<Eco> ler_eco(const Json& o) {
  auto it = o.find("ecoqos");
  if (it == o.end()) return Eco{Eco::Tipo::Legado};
  if (it->is_string()) {
    if (*it == "NaoMexido") return Eco{Eco::Tipo::NaoMexido};
    if (*it == "Legado") return Eco{Eco::Tipo::Legado};
    return falha("unknown variant in `ecoqos`");
  }
  // The order of these tests matters: indexing a const JSON object with an absent key is
  // undefined, so `contains` has to come before the lookup of "Anterior".
  if (!it->is_object() || it->size() != 1 || !it->contains("Anterior") || !(*it)["Anterior"].is_object())
    return falha("invalid value for `ecoqos`");
  const Json& a = (*it)["Anterior"];
  auto c = inteiro<std::uint32_t>(a, "control");
  if (!c) return std::unexpected(c.error());
  auto s = inteiro<std::uint32_t>(a, "state");
  if (!s) return std::unexpected(s.error());
  return Eco{Eco::Tipo::Anterior, *c, *s};
}

std::string nomes(const std::vector<Acalmado>& lista) {
  std::string r;
  for (const auto& a : lista) r += (r.empty() ? "" : ", ") + a.nome;
  return r;
}

// The realtime class is absent from this list, and a stored 0 matches nothing either, so both go
// back as normal.
bool classe_conhecida(std::uint32_t p) {
  return p == so::PRIORIDADE_OCIOSA || p == so::PRIORIDADE_ABAIXO_DO_NORMAL || p == so::PRIORIDADE_NORMAL ||
         p == so::PRIORIDADE_ACIMA_DO_NORMAL || p == so::PRIORIDADE_ALTA;
}

// What a record may hand Windows: a user who edits the file gets no realtime class and no bits the
// governor never sets.
std::uint32_t prioridade_para_devolver(const Acalmado& a) {
  if (classe_conhecida(a.prioridade_anterior)) return a.prioridade_anterior;
  base::anotar_no_log(base::NivelDoLog::Warn,
                      base::escapar_controles(fmt::format(
                          "governador: a prioridade anotada de {} ({}) não é uma classe comum; volta como normal (32)",
                          a.nome, a.prioridade_anterior)));
  return so::PRIORIDADE_NORMAL;
}

so::EstadoEcoQos eco_para_devolver(const Acalmado& a) {
  // Both masks are cut down separately. A stored control of 7 becomes 5: bit 0x2 is dropped, and
  // the difference from the record triggers the warning below.
  const so::EstadoEcoQos e{a.ecoqos.control & BITS_DE_THROTTLING, a.ecoqos.state & BITS_DE_THROTTLING};
  if (e.controle != a.ecoqos.control || e.estado != a.ecoqos.state)
    base::anotar_no_log(base::NivelDoLog::Warn,
                        base::escapar_controles(fmt::format(
                            "governador: o EcoQoS anotado de {} tinha bits que o QUELMO não usa; só 0x1 e 0x4 voltam",
                            a.nome)));
  return e;
}

}  // namespace

// A record that was read without "ecoqos" is Legado in memory and is written with the key spelled
// out, so after one save it reads back the same way without relying on the missing key.
std::string texto_dos_acalmados(const std::vector<Acalmado>& lista) {
  json::JsonOrdenado a = json::JsonOrdenado::array();
  for (const auto& x : lista) {
    json::JsonOrdenado o = json::JsonOrdenado::object();
    o["pid"] = x.pid;
    o["nome"] = x.nome;
    o["inicio"] = x.inicio;
    o["prioridade_anterior"] = x.prioridade_anterior;
    switch (x.ecoqos.tipo) {
      case Eco::Tipo::NaoMexido: o["ecoqos"] = "NaoMexido"; break;
      case Eco::Tipo::Legado: o["ecoqos"] = "Legado"; break;
      case Eco::Tipo::Anterior: {
        json::JsonOrdenado m = json::JsonOrdenado::object();
        m["control"] = x.ecoqos.control;
        m["state"] = x.ecoqos.state;
        json::JsonOrdenado anterior = json::JsonOrdenado::object();
        anterior["Anterior"] = std::move(m);
        o["ecoqos"] = std::move(anterior);
        break;
      }
    }
    a.push_back(std::move(o));
  }
  return json::escrever_json_compacto(a);
}

// One bad record refuses the whole list. Returning just the good ones would let the next save
// erase the others, and those processes would never be given back.
Resultado<std::vector<Acalmado>> ler_texto_dos_acalmados(std::string_view texto) {
  auto j = json::analisar(texto);
  if (!j) return std::unexpected(std::move(j.error()));
  if (!j->is_array()) return falha("invalid type: expected a sequence");
  std::vector<Acalmado> lista;
  for (const auto& o : *j) {
    if (!o.is_object()) return falha("invalid type: expected struct Acalmado");
    Acalmado a;
    auto pid = inteiro<std::uint32_t>(o, "pid");
    if (!pid) return std::unexpected(pid.error());
    auto nome = o.find("nome");
    if (nome == o.end()) return falha("missing field `nome`");
    if (!nome->is_string()) return falha("invalid type for `nome`");
    auto inicio = inteiro<std::uint64_t>(o, "inicio");
    if (!inicio) return std::unexpected(inicio.error());
    auto prioridade = inteiro<std::uint32_t>(o, "prioridade_anterior");
    if (!prioridade) return std::unexpected(prioridade.error());
    auto eco = ler_eco(o);
    if (!eco) return std::unexpected(eco.error());
    lista.push_back({*pid, nome->get<std::string>(), *inicio, *prioridade, *eco});
  }
  return lista;
}

// The slot is held by the platform object instead of a static in this file; the lambda builds it
// when one is needed.
SlotDoGovernador& slot_do_governador() {
  return so::plataforma().pertences.obter<SlotDoGovernador>([] { return std::make_shared<SlotDoGovernador>(); });
}

// Takes the slot's non-recursive mutex, so a thread that already holds `trava` must not call this.
bool governador_tem_estado() {
  auto& s = slot_do_governador();
  std::lock_guard g(s.trava);
  return s.estado.has_value();
}

std::optional<std::string> montar_caminho_do_governador() { return na_pasta_de_dados_absoluta("governador.json"); }

Resultado<std::vector<Acalmado>> ler_acalmados_de(const std::string& caminho) {
  // Read in place: an unreadable list still records what must be given back, and stays where it is.
  const auto t = base::ler_estado(caminho);
  switch (t.tipo) {
    case base::LeituraDeEstado::Tipo::Ausente: return std::vector<Acalmado>{};
    case base::LeituraDeEstado::Tipo::FalhaDeLeitura: return falha(caminho + ": " + t.motivo);
    case base::LeituraDeEstado::Tipo::Ilegivel: return falha(caminho + " ilegível: " + t.motivo);
    case base::LeituraDeEstado::Tipo::Lido: break;
  }
  // Text that loads but does not parse as a list gets the same "ilegível" wording as a file the
  // state reader could not make sense of.
  auto l = ler_texto_dos_acalmados(t.texto);
  if (!l) return falha(caminho + " ilegível: " + l.error());
  return l;
}

Resultado<void> gravar_acalmados_em(const std::string& caminho, const std::vector<Acalmado>& lista) {
  const auto r = lista.empty() ? base::apagar_estado(caminho) : base::salvar_estado(caminho, texto_dos_acalmados(lista));
  if (r) return {};
  const std::string erro = acesso::texto_do_erro_do_so(r.error());
  base::anotar_no_log(base::NivelDoLog::Warn, "governador: não gravei a lista do que está acalmado: " + erro);
  return falha(erro);
}

// Each record ends in exactly one place: counted as `devolvidos`, counted as `ja_fechados`, or
// copied to `nao_devolvidos`. The process list is read once and serves the whole call.
DevolucaoDosAcalmados devolver_acalmados(const std::vector<Acalmado>& lista) {
  DevolucaoDosAcalmados d;
  if (lista.empty()) return d;
  auto processos = so::informacao().processos();
  auto& c = so::controle();
  for (const auto& a : lista) {
    if (!processos) {
      // Without the process list no record can be told from a reused pid: all stay owed.
      d.nao_devolvidos.push_back(a);
      continue;
    }
    // If the record says pid 4120 started at 1700000000 and the running 4120 started at
    // 1700000500, the calmed program is gone. It counts as closed and the newcomer is not touched.
    const bool vivo = std::any_of(processos->begin(), processos->end(), [&](const so::InformacaoDeProcesso& p) {
      return p.pid == a.pid && p.inicio_unix == a.inicio;
    });
    if (!vivo) {
      ++d.ja_fechados;
      continue;
    }
    // A process that is alive but cannot be opened stays owed, since a later attempt may succeed.
    if (!c.abrir(a.pid)) {
      d.nao_devolvidos.push_back(a);
      continue;
    }
    // Priority and throttling are both attempted even if the first fails. When either fails the
    // whole record stays owed, and the retry simply sets the restored half to the same value
    // again.
    const bool prioridade = static_cast<bool>(c.definir_prioridade(a.pid, prioridade_para_devolver(a)));
    bool eco = true;
    // NaoMexido matches neither branch and leaves `eco` true, because there is no throttling
    // change to undo. Legado has no earlier masks to return to, so both are cleared.
    if (a.ecoqos.tipo == Eco::Tipo::Anterior)
      eco = static_cast<bool>(c.definir_ecoqos(a.pid, eco_para_devolver(a)));
    else if (a.ecoqos.tipo == Eco::Tipo::Legado)
      eco = static_cast<bool>(c.definir_ecoqos(a.pid, {0, 0}));
    if (prioridade && eco)
      ++d.devolvidos;
    else
      d.nao_devolvidos.push_back(a);
  }
  if (!d.nao_devolvidos.empty())
    base::anotar_no_log(base::NivelDoLog::Warn,
                        base::escapar_controles("governador: não consegui devolver " + nomes(d.nao_devolvidos)));
  return d;
}

// With no data folder the state comes back in the requested mode with nothing owed and no error. A
// later persistir_governador then fails, which makes a calming round stop before it changes a
// process.
EstadoDoGovernador carregar_governador(std::uint8_t modo, std::optional<std::string> jogo, std::uint32_t pid_do_jogo) {
  EstadoDoGovernador e;
  e.modo = modo;
  e.jogo = std::move(jogo);
  e.pid_do_jogo = pid_do_jogo;
  const auto caminho = montar_caminho_do_governador();
  if (!caminho) return e;
  auto lista = ler_acalmados_de(*caminho);
  if (lista) {
    e.pendentes = std::move(*lista);
    return e;
  }
  base::anotar_no_log(base::NivelDoLog::Warn, base::escapar_controles("governador: " + lista.error()));
  e.erro_de_leitura = lista.error();
  // Overrides the mode the caller asked for: with the old records unreadable, nothing new could be
  // noted without overwriting them.
  e.modo = MODO_PARADO;
  return e;
}

// Merges into a copy, so the state itself is unchanged. When both lists are empty the save removes
// the file.
Resultado<void> persistir_governador(const EstadoDoGovernador& e) {
  if (e.erro_de_leitura) return falha(*e.erro_de_leitura);
  const auto caminho = montar_caminho_do_governador();
  if (!caminho) return falha(std::string(SEM_PASTA_DE_DADOS));
  std::vector<Acalmado> todos = e.pendentes;
  todos.insert(todos.end(), e.acalmados.begin(), e.acalmados.end());
  return gravar_acalmados_em(*caminho, todos);
}

// With one pending record, three calmed ones and a single refusal, the state ends with one
// `pendentes`, no `acalmados`, and a file holding that one record.
DevolucaoDosAcalmados devolver_tudo_do_governador(EstadoDoGovernador& e) {
  std::vector<Acalmado> todos = std::move(e.pendentes);
  // A moved-from vector has unspecified contents, so it is cleared before being used again.
  e.pendentes.clear();
  todos.insert(todos.end(), e.acalmados.begin(), e.acalmados.end());
  e.acalmados.clear();
  DevolucaoDosAcalmados d = devolver_acalmados(todos);
  e.pendentes = d.nao_devolvidos;
  // Dropping the table makes the next calming round start with a fresh sample instead of measuring
  // from an old one.
  e.tabela.reset();
  e.teria_agido = false;
  // Must come after `pendentes` was refilled, or the file would lose the failures. If the list
  // could not be read at the start, that read error is what lands in `erro_ao_gravar`.
  if (auto g = persistir_governador(e); !g) d.erro_ao_gravar = g.error();
  return d;
}

// Looks at the file and not at the slot, so the answer does not depend on a session being active.
bool governador_deve_algo() {
  const auto caminho = montar_caminho_do_governador();
  if (!caminho) return false;
  auto lista = ler_acalmados_de(*caminho);
  return lista && !lista->empty();
}

// When processes were refused and the file also failed, the file error replaces the promise of
// another try, because that promise depends on the records being on disk.
std::string descrever_acalmados_nao_devolvidos(const DevolucaoDosAcalmados& d) {
  const std::string erro =
      d.erro_ao_gravar ? "E não consegui ler ou gravar a lista do que foi acalmado (" + *d.erro_ao_gravar +
                             "): o que estiver nela pode não voltar sozinho — reiniciar o PC devolve tudo."
                       : std::string();
  if (!d.nao_devolvidos.empty())
    return "O Windows não deixou devolver ao normal: " + nomes(d.nao_devolvidos) + ". Continuam em prioridade baixa. " +
           (d.erro_ao_gravar ? erro
                             : "Estão anotados, e o QUELMO tenta de novo quando o próximo jogo fechar e na próxima abertura.");
  return erro;
}

}  // namespace quelmo::partida
