/*
 * Decides how game mode treats the open game and runs its calming rounds. governar_jogo_aberto
 * finds the game, takes the gate lock and then the slot lock, and calls rodada_do_governador,
 * which continues the session of the same game pid or gives the old one back and opens another.
 * Opening asks decidir_sessao whether to act, just observe for comparison, or stand still. An
 * acting round samples the processes, filters the candidates, notes their present state in
 * governador.json and calms them after that. The strings passed back are sentences for the user.
 */
#include "partida/governador_no_jogo.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <mutex>

#include "base/textos.hpp"
#include "gerador/executavel_do_pid.hpp"
#include "hardware/jogo_aberto.hpp"
#include "jogos/catalogo.hpp"
#include "mudancas/pendencia.hpp"
#include "partida/acalmar.hpp"
#include "partida/governador.hpp"
#include "partida/medicoes.hpp"
#include "so/controle.hpp"
#include "so/log.hpp"
#include "so/plataforma.hpp"
#include "so/tempo.hpp"

namespace quelmo::partida {
namespace {

using namespace std::chrono_literals;

constexpr so::Duracao JANELA_DA_PRIMEIRA_AMOSTRA = 500ms;

// A callback that was not set counts as measuring being allowed.
bool medir_sozinho(const ConsultasDoGovernador& c) { return c.medir_sozinho ? c.medir_sozinho() : true; }

// A callback that was not set counts as safe mode being off.
bool modo_seguro(const ConsultasDoGovernador& c) { return c.modo_seguro ? c.modo_seguro() : false; }

std::string juntar(const std::vector<std::string>& partes, std::string_view sep) {
  std::string r;
  for (const auto& p : partes) r += (r.empty() ? "" : std::string(sep)) + p;
  return r;
}

// The motives are sentence fragments without a final period, because this wrapper supplies both
// the opening and the period.
std::string parado(std::string_view motivo) { return "O governador fica parado: " + std::string(motivo) + "."; }

constexpr std::string_view MOTIVO_SEM_PORTAO = "não consegui ler o registro do portão, onde fica o veredito dele";
constexpr std::string_view MOTIVO_SEM_MEDIR =
    "a medição automática de quadros está desligada ou sem administrador, e sem medir não dá para provar que ele não "
    "tira FPS";
constexpr std::string_view MOTIVO_SEM_MEDICOES =
    "não consegui ler as medições das partidas anteriores para conferir o efeito dele";
constexpr std::string_view MOTIVO_MODO_SEGURO = "o modo seguro está ligado, e nele o QUELMO não aplica nada sozinho";

// A failed query counts as not elevated, which leads to standing still rather than to acting
// without measurements.
bool elevado() {
  auto e = so::sistema().elevado();
  return e && *e;
}

// The pointer refers to a row inside the table, so it must not be kept across a refresh of that
// table.
const medicao::TabelaDeProcessos::Linha* linha_do_pid(const medicao::TabelaDeProcessos& t, std::uint32_t pid) {
  for (const auto& l : t.linhas)
    if (l.processo.pid == pid) return &l;
  return nullptr;
}

// Names an unfinished stutter-cause test keeps calmed; none when there is no readable note.
std::vector<std::string> nomes_do_teste_da_travada() {
  // Matching is by lowercased name, not by pid, so other processes with the same program name are
  // left out too. The calming round lowercases its candidates the same way before comparing.
  std::vector<std::string> r;
  const auto caminho = mudancas::caminho_do_teste_da_travada();
  if (!caminho) return r;
  auto lista = ler_acalmados_de(*caminho);
  if (!lista) return r;
  for (const auto& a : *lista) r.push_back(base::minusculas_ascii(a.nome));
  return r;
}

// What a process is found with before it is calmed: the record written ahead of the change.
std::expected<Acalmado, so::CodigoDoSo> intencao(const so::InformacaoDeProcesso& p) {
  auto& c = so::controle();
  if (auto a = c.abrir(p.pid); !a) return std::unexpected(a.error());
  auto classe = c.prioridade(p.pid);
  if (!classe) return std::unexpected(classe.error());
  // Zero is not a priority class and could not be given back later, so the process is refused as
  // access denied instead of being calmed.
  if (*classe == 0) return std::unexpected(so::ERRO_ACESSO_NEGADO);
  Acalmado a{p.pid, base::utf8_com_substituicao(p.nome), p.inicio_unix, *classe, Eco{}};
  // If the throttling state cannot be read, the record stays NaoMexido, and giving back that
  // record touches the priority alone.
  if (auto eco = c.ecoqos(p.pid)) a.ecoqos = Eco{Eco::Tipo::Anterior, eco->controle, eco->estado};
  return a;
}

// An unreadable class is no reason to spare the process. It goes on to `intencao`, which reads the
// class again and reports the error if that fails as well.
std::optional<std::string> poupar_pela_classe(std::uint32_t pid) {
  auto classe = so::controle().prioridade(pid);
  if (!classe) return std::nullopt;
  if (*classe == so::PRIORIDADE_ALTA) return std::string("prioridade alta");
  if (*classe == so::PRIORIDADE_TEMPO_REAL) return std::string("prioridade de tempo real");
  return std::nullopt;
}

bool ja_reportado(const EstadoDoGovernador& e, std::uint32_t pid) {
  return std::find(e.reportados.begin(), e.reportados.end(), pid) != e.reportados.end();
}

// Step 4: one calming round of an open session.
std::vector<std::string> rodada_de_calmaria(EstadoDoGovernador& e, std::string_view jogo, bool primeira) {
  std::vector<std::string> textos;
  // A session that stands still returns before sampling, so its rounds cost almost nothing and
  // yield no text.
  if (e.modo == MODO_PARADO) return textos;
  // The first round has no earlier sample to compare with, so it builds a table over a 500 ms
  // window. Later rounds refresh the table kept in the state.
  if (!e.tabela) {
    e.tabela = medicao::tabela_nova(JANELA_DA_PRIMEIRA_AMOSTRA);
  } else {
    (void)medicao::atualizar_tabela(*e.tabela);
  }
  const medicao::TabelaDeProcessos& tabela = *e.tabela;
  const auto amostra = amostrar_processos(tabela, so::sistema().processador().logicos);
  // Stays empty when the game has no row in the table or its path is blank; the choice below then
  // has just the game's pid to go by.
  std::optional<std::string> caminho_do_jogo;
  if (const auto* l = linha_do_pid(tabela, e.pid_do_jogo); l && !l->processo.caminho.empty())
    caminho_do_jogo = l->processo.caminho;
  const auto escolhidos =
      escolher_processos_para_acalmar(amostra, e.pid_do_jogo, caminho_do_jogo, so::processos().pid_proprio());

  std::vector<std::string> deixados;
  std::vector<std::pair<std::string, so::CodigoDoSo>> recusados;
  std::vector<std::string> acalmados_agora;
  std::vector<const so::InformacaoDeProcesso*> a_acalmar;
  std::optional<std::vector<std::string>> da_travada;
  // The user name is looked up when there is at least one candidate, which spares a quiet round
  // the query.
  const std::string usuario = escolhidos.empty() ? std::string() : so::sistema().nome_do_usuario();

  for (std::uint32_t pid : escolhidos) {
    // A process calmed earlier in the session is skipped. Noting it again would record the lowered
    // class as the previous one, and giving it back would leave it low.
    if (std::any_of(e.acalmados.begin(), e.acalmados.end(), [&](const Acalmado& a) { return a.pid == pid; })) continue;
    const auto* l = linha_do_pid(tabela, pid);
    if (!l) continue;
    const so::InformacaoDeProcesso& p = l->processo;
    // Asked again for each candidate, so a stutter-cause test that starts in the middle of this
    // loop also holds back the remaining ones.
    if (mudancas::teste_da_travada_em_andamento()) continue;
    // Read on the first candidate that gets this far and reused for the rest of the round.
    if (!da_travada) da_travada = nomes_do_teste_da_travada();
    const std::string nome_ascii = base::minusculas_ascii(p.nome);
    if (std::find(da_travada->begin(), da_travada->end(), nome_ascii) != da_travada->end()) continue;
    auto motivo = motivo_para_poupar(p, usuario);
    if (!motivo) motivo = poupar_pela_classe(pid);
    if (motivo) {
      // Left alone on purpose, once per session in the log; it is not competition the governor could take away.
      if (!ja_reportado(e, pid)) {
        e.reportados.push_back(pid);
        base::anotar_no_log(base::NivelDoLog::Debug,
                            base::escapar_controles(fmt::format("governador: não mexo em {}: {}", p.nome, *motivo)));
      }
      continue;
    }
    // `teria_agido` is set even for a pid already reported, since it describes the session. The
    // name goes into the text once per pid.
    if (e.modo == MODO_SO_ANOTA) {
      e.teria_agido = true;
      if (!ja_reportado(e, pid)) {
        e.reportados.push_back(pid);
        deixados.push_back(base::utf8_com_substituicao(p.nome));
      }
      continue;
    }
    // Points into the table held by the state. That is valid here because the table is not
    // refreshed again before the round ends.
    a_acalmar.push_back(&p);
  }

  if (!a_acalmar.empty()) {
    // Written before anything changes: a crash between the note and the change leaves nothing calmed
    // unrecorded (giving back an unchanged process changes nothing).
    std::vector<Acalmado> intencoes;
    std::vector<const so::InformacaoDeProcesso*> anotados;
    // A process whose present state cannot be read is not calmed, because there would be nothing
    // to give back. It joins the refused ones instead.
    for (const auto* p : a_acalmar) {
      auto a = intencao(*p);
      if (a) {
        intencoes.push_back(std::move(*a));
        anotados.push_back(p);
      } else if (!ja_reportado(e, p->pid)) {
        e.reportados.push_back(p->pid);
        recusados.emplace_back(base::utf8_com_substituicao(p->nome), a.error());
      }
    }
    // The intentions go into a copy, so a failed write leaves the real state without processes
    // that were never calmed. The save also carries `pendentes`, which keeps older debts in the
    // file.
    EstadoDoGovernador com_intencoes = e;
    com_intencoes.acalmados.insert(com_intencoes.acalmados.end(), intencoes.begin(), intencoes.end());
    if (!intencoes.empty())
      if (auto g = persistir_governador(com_intencoes); !g) {
        // Without a note on disk nothing is calmed, and the mode change keeps the rest of this
        // session idle instead of trying again each round.
        e.modo = MODO_PARADO;
        textos.push_back(parado("não consegui anotar o que ia acalmar (" + g.error() + ")"));
        return textos;
      }
    for (const auto* p : anotados) {
      const ResultadoDeAcalmar r = acalmar_processo(p->pid);
      const std::string nome = base::utf8_com_substituicao(p->nome);
      switch (r.tipo) {
        case ResultadoDeAcalmar::Tipo::Acalmado: {
          acalmados_agora.push_back(nome);
          // Uses the values reported by the calming itself, which may differ from the intention
          // read a moment earlier. If power throttling was not switched on, the record says
          // NaoMexido and the give-back leaves it alone.
          Eco eco = r.ecoqos_ligado ? Eco{Eco::Tipo::Anterior, r.controle_anterior, r.estado_anterior} : Eco{};
          e.acalmados.push_back({p->pid, nome, p->inicio_unix, r.prioridade_anterior, eco});
          break;
        }
        // The calming call can still decline a process that passed the filters above. That is
        // logged and not shown to the user as a refusal.
        case ResultadoDeAcalmar::Tipo::Poupado:
          if (!ja_reportado(e, p->pid)) {
            e.reportados.push_back(p->pid);
            base::anotar_no_log(base::NivelDoLog::Debug,
                                base::escapar_controles(fmt::format("governador: não mexo em {}: {}", nome, r.motivo)));
          }
          break;
        case ResultadoDeAcalmar::Tipo::Falhou:
          if (!ja_reportado(e, p->pid)) {
            e.reportados.push_back(p->pid);
            recusados.emplace_back(nome, r.codigo);
          }
          break;
      }
    }
    // The note now holds exactly what was calmed; a failed write is not reported here.
    if (!intencoes.empty()) (void)persistir_governador(e);
  }

  if (!acalmados_agora.empty())
    base::anotar_no_log(base::NivelDoLog::Info,
                        base::escapar_controles("governador: acalmados " + juntar(acalmados_agora, ", ")));
  if (!recusados.empty()) {
    std::vector<std::string> itens;
    for (const auto& [n, c] : recusados) itens.push_back(fmt::format("{} (erro {})", n, c));
    base::anotar_no_log(base::NivelDoLog::Warn,
                        base::escapar_controles("governador: o Windows recusou acalmar " + juntar(itens, ", ")));
  }

  std::vector<std::string> partes;
  if (!acalmados_agora.empty())
    partes.push_back(fmt::format("{} programa(s) em segundo plano passaram a rodar em modo econômico enquanto {} está aberto: {}.",
                                 acalmados_agora.size(), jogo, juntar(acalmados_agora, ", ")));
  if (!deixados.empty())
    partes.push_back(fmt::format("Disputando processador com {}, deixados como estão nesta partida de comparação: {}.", jogo,
                                 juntar(deixados, ", ")));
  if (!recusados.empty()) {
    // Access denied gets its own explanation when it is the cause of all refusals; a mix of errors
    // is shown as codes.
    const bool todos_negados =
        std::all_of(recusados.begin(), recusados.end(), [](const auto& r) { return r.second == so::ERRO_ACESSO_NEGADO; });
    std::string motivo;
    if (todos_negados) {
      motivo = "acesso negado — costuma ser programa rodando como administrador com o QUELMO sem administrador";
    } else {
      std::vector<std::string> codigos;
      std::optional<so::CodigoDoSo> anterior;
      for (const auto& r : recusados) {
        // Neighbouring equal codes are printed once: refusals with 5, 5 and 87 give "5, 87".
        if (anterior && *anterior == r.second) continue;
        codigos.push_back(std::to_string(r.second));
        anterior = r.second;
      }
      motivo = "erro do Windows " + juntar(codigos, ", ");
    }
    std::vector<std::string> nomes;
    for (const auto& r : recusados) nomes.push_back(r.first);
    partes.push_back(fmt::format("{} programa(s) disputam processador com {}, mas o Windows não deixou o QUELMO acalmá-los ({}): {}.",
                                 recusados.size(), jogo, motivo, juntar(nomes, ", ")));
  }
  // The "nothing is competing" sentence belongs to the opening round. Later quiet rounds return an
  // empty list, and governar_jogo_aberto fills in its own sentence.
  if (partes.empty() && primeira)
    partes.push_back(fmt::format("Nada em segundo plano está disputando processador com {} agora.", jogo));
  if (!partes.empty()) textos.push_back(juntar(partes, " "));
  return textos;
}

}  // namespace

// The recorded open game is used only while a process with both its pid and its name is running,
// so a leftover record or a reused pid is not taken for the game. Names are compared without
// regard to case. If the process list cannot be read, the search for a running game decides.
std::optional<jogos::JogoRodando> jogo_em_partida() {
  if (auto aberto = hardware::ler_jogo_aberto()) {
    if (auto lista = so::informacao().processos()) {
      const bool vivo = std::any_of(lista->begin(), lista->end(), [&](const so::InformacaoDeProcesso& p) {
        return p.pid == aberto->pid && base::minusculas(p.nome) == base::minusculas(aberto->executavel);
      });
      if (vivo) return jogos::JogoRodando{aberto->nome, aberto->pid};
    }
  }
  return jogos::achar_jogo_rodando();
}

DecisaoDaSessao decidir_sessao(std::string_view chave, const ConsultasDoGovernador& consultas) {
  using T = DecisaoDaSessao::Tipo;
  // Safe mode first: not even a decided "keep acting" makes it act on its own.
  if (modo_seguro(consultas)) return {T::Parado, std::nullopt, std::string(MOTIVO_MODO_SEGURO)};
  const bool pode_medir = medir_sozinho(consultas) && elevado();
  // Loaded here but checked further down, because a failure matters only for a game that has no
  // verdict yet.
  auto medicoes = carregar_medicoes_comparaveis();
  auto portao = ler_portao_com_erro();
  if (!portao) return {T::Parado, std::nullopt, std::string(MOTIVO_SEM_PORTAO)};
  const GovernadorNoJogo* entrada = nullptr;
  for (const auto& g : portao->governador)
    if (g.processo == chave) {
      entrada = &g;
      break;
    }
  // A decided game needs no more proof, so the verdict applies even when measuring is off or the
  // earlier measurements cannot be read.
  if (entrada && entrada->decidido) {
    if (entrada->decidido->veredito.tipo == Veredito::Tipo::Desfazer) return {T::ParadoPeloVeredito, entrada->decidido, {}};
    return {T::Agir, std::nullopt, {}};
  }
  if (!pode_medir) return {T::Parado, std::nullopt, std::string(MOTIVO_SEM_MEDIR)};
  if (!medicoes) return {T::Parado, std::nullopt, std::string(MOTIVO_SEM_MEDICOES)};
  const auto n_abs = ultimas_partidas_com_governador(*medicoes, chave, AcaoDoGovernador::Absteve).size();
  const auto n_cal = ultimas_partidas_com_governador(*medicoes, chave, AcaoDoGovernador::Acalmou).size();
  std::uint64_t ultima = 0;
  // Finds the time of this game's newest measured match that has a governor record; it stays 0
  // when there is none.
  for (const auto& m : *medicoes)
    if (m.governador && jogos::obter_chave_do_jogo(m.jogo) == chave) ultima = std::max(ultima, m.quando);
  // Counts acting sessions started after that match, that is, sessions that have not led to a
  // newer measurement.
  std::size_t depois = 0;
  if (entrada)
    depois = static_cast<std::size_t>(std::count_if(entrada->sessoes_agindo.begin(), entrada->sessoes_agindo.end(),
                                                    [&](std::uint64_t t) { return t > ultima; }));
  // Comparison and acting matches are meant to stay even. With 0 and 0 the session compares; with
  // 1 abstained and 0 calmed it acts; with 1 and 1 it compares again. If sessions keep acting
  // without a new measurement, 1 and 0 still acts after two of them, but after three `depois` is 3
  // and the next one compares.
  if (n_abs <= n_cal || depois > 2) return {T::Comparar, std::nullopt, {}};
  return {T::Agir, std::nullopt, {}};
}

std::vector<std::string> rodada_do_governador(std::string_view jogo, std::uint32_t pid,
                                              const ConsultasDoGovernador& consultas) {
  // Takes no lock itself: the caller must already hold the gate lock and `slot.trava`, as
  // governar_jogo_aberto does.
  auto& slot = slot_do_governador();
  std::vector<std::string> textos;
  // A session belongs to a pid, so restarting the same game closes the old session and makes a new
  // decision.
  if (slot.estado && slot.estado->pid_do_jogo == pid) return rodada_de_calmaria(*slot.estado, jogo, false);
  if (slot.estado) {
    // The old session is given back before the new one loads the file. What could not be restored
    // is written there and comes back as `pendentes` of the new state.
    EstadoDoGovernador anterior = std::move(*slot.estado);
    slot.estado.reset();
    const DevolucaoDosAcalmados d = devolver_tudo_do_governador(anterior);
    if (!d.nao_devolvidos.empty()) textos.push_back(descrever_acalmados_nao_devolvidos(d));
  }

  // Opening a session.
  const auto executavel = gerador::nome_do_executavel_do_pid(pid);
  const std::string chave = executavel ? jogos::obter_chave_do_jogo(*executavel) : std::string();
  // Without a key the effect cannot be tied to a game. The idle state is still stored, so later
  // rounds for this pid take the short path above and do not repeat the message.
  if (chave.empty()) {
    slot.estado = carregar_governador(MODO_PARADO, std::nullopt, pid);
    textos.push_back(parado(fmt::format("não consegui identificar o executável de {} para medir o efeito dele", jogo)));
    return textos;
  }
  // Checks that the list is readable before anything is decided, so that a session which cannot
  // act is not registered in the gate first.
  EstadoDoGovernador sonda = carregar_governador(MODO_PARADO, chave, pid);
  if (sonda.erro_de_leitura) {
    textos.push_back("O governador fica parado: " + *sonda.erro_de_leitura +
                     ". Sem conseguir ler o que uma sessão anterior acalmou, ele não mexe em nada.");
    slot.estado = std::move(sonda);
    return textos;
  }
  const DecisaoDaSessao d = decidir_sessao(chave, consultas);
  const std::uint64_t agora = base::agora_unix();
  // Idle is the starting point, and the mode changes only after the session was registered. A
  // failed registration therefore leaves the governor still and shows the error.
  std::uint8_t modo = MODO_PARADO;
  std::optional<std::string> texto;
  switch (d.tipo) {
    case DecisaoDaSessao::Tipo::ParadoPeloVeredito: texto = "Governador parado. " + frase_do_veredito(*d.decidido); break;
    case DecisaoDaSessao::Tipo::Agir:
      // An acting session adds no sentence here on success; the calming round below describes what
      // it did.
      if (auto r = registrar_vigilia_do_governador_com_trava(chave, jogo, agora, true); !r)
        texto = r.error();
      else
        modo = MODO_ACALMA;
      break;
    case DecisaoDaSessao::Tipo::Comparar:
      if (auto r = registrar_vigilia_do_governador_com_trava(chave, jogo, agora, false); !r) {
        texto = r.error();
      } else {
        modo = MODO_SO_ANOTA;
        texto = fmt::format("Partida de comparação: nesta partida o governador não mexe em nada, para o QUELMO medir {} "
                            "sem ele e conferir que ele não tira FPS.",
                            jogo);
      }
      break;
    case DecisaoDaSessao::Tipo::Parado: texto = parado(d.motivo); break;
  }
  // Reads the file again to build the real state, with the chosen mode and whatever earlier
  // sessions still owe.
  slot.estado = carregar_governador(modo, chave, pid);
  if (slot.estado->erro_de_leitura) slot.estado->modo = MODO_PARADO;
  if (texto) textos.push_back(*texto);
  auto calmaria = rodada_de_calmaria(*slot.estado, jogo, true);
  textos.insert(textos.end(), calmaria.begin(), calmaria.end());
  return textos;
}

Resultado<std::vector<std::string>> governar_jogo_aberto(const ConsultasDoGovernador& consultas) {
  auto jogo = jogo_em_partida();
  if (!jogo) return falha(std::string(NENHUM_JOGO_ABERTO));
  std::vector<std::string> textos;
  {
    // The gate is locked before the slot, following the order set for these locks; taking them the
    // other way round could deadlock with a thread that follows it. Both are released at the end
    // of this block.
    auto portao = travar_portao();
    auto& slot = slot_do_governador();
    std::lock_guard g(slot.trava);
    textos = rodada_do_governador(jogo->nome, jogo->pid, consultas);
  }
  // Reached when a later round had nothing new to tell, including rounds of a session that stands
  // still.
  if (textos.empty()) textos.push_back(fmt::format("Modo jogo ligado para {}.", jogo->nome));
  return textos;
}

}  // namespace quelmo::partida
