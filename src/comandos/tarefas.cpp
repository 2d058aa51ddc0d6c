#include "comandos/tarefas.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <iterator>
#include <map>
#include <mutex>
#include <queue>
#include <system_error>
#include <thread>
#include <vector>

#include "comandos/execucao.hpp"
#include "so/falhas.hpp"
#include "so/fim_do_processo.hpp"
#include "so/plataforma.hpp"

namespace quelmo::app {

using namespace std::chrono_literals;

// ---- Join handles ----

struct AlcaDaTarefa::Estado {
  std::shared_ptr<so::Relogio> relogio;
  std::mutex trava;
  std::condition_variable cv;
  bool fim = false;
  bool falhou = false;

  void terminar(bool com_falha) {
    {
      std::lock_guard g(trava);
      fim = true;
      falhou = com_falha;
    }
    cv.notify_all();
  }
};

bool AlcaDaTarefa::terminou() const {
  if (!estado_) return false;
  std::lock_guard g(estado_->trava);
  return estado_->fim;
}

bool AlcaDaTarefa::esperar(so::Duracao limite) const {
  if (!estado_) return false;
  std::unique_lock l(estado_->trava);
  return estado_->relogio->esperar(estado_->cv, l, limite, [&] { return estado_->fim; });
}

bool AlcaDaTarefa::falhou() const {
  if (!estado_) return false;
  std::lock_guard g(estado_->trava);
  return estado_->falhou;
}

namespace {

constexpr std::string_view NOME_DO_TRABALHADOR = "trabalhador";
constexpr std::string_view NOME_DO_BLOQUEANTE = "bloqueante";

// Runs `f` under the task's name, so a crash text names the task; answers whether it ended by an
// exception.
bool rodar_como_tarefa(const std::string& nome, std::string_view nome_da_thread, const std::function<void()>& f) {
  base::nomear_thread(nome);
  bool falhou = false;
  try {
    f();
  } catch (...) {
    base::registrar_excecao(std::current_exception());
    falhou = true;
  }
  base::nomear_thread(std::string(nome_da_thread));
  return falhou;
}

// The body's captures go before its end is told: whoever waits on the handle may free what they
// reach (a guard, a page, a test's locals) as soon as it hears the end.
void rodar_e_terminar(const std::string& nome, std::function<void()>& corpo, AlcaDaTarefa::Estado& estado) {
  const bool falhou = rodar_como_tarefa(nome, NOME_DO_TRABALHADOR, corpo);
  corpo = nullptr;
  estado.terminar(falhou);
}

// Hands `f` to the work of a run: over the platform that owns the runtime while that platform lives
// (nothing once it is gone: its run has ended), else over the platform of the thread that sends it.
std::function<void()> na_plataforma(const std::optional<std::weak_ptr<so::Plataforma>>& dona, std::function<void()> f) {
  if (!dona) return so::na_plataforma_atual(std::move(f));
  return [w = *dona, f = std::move(f)]() mutable {
    auto p = w.lock();
    if (!p) return;
    so::PlataformaDaThread fixa(p);
    f();
  };
}

// The one thread allowed to end a run from inside (the last pin of its platform went on it) cannot
// join itself; it is handed on, and the state it still reads is shared with it.
void juntar_ou_entregar(std::thread& t) {
  if (!t.joinable()) return;
  if (t.get_id() == std::this_thread::get_id()) {
    so::entregar_para_juntar(std::move(t));
    return;
  }
  t.join();
}

// Workers that grow when none is idle and stay for reuse.
class Conjunto {
 public:
  Conjunto(std::string_view nome, std::optional<std::weak_ptr<so::Plataforma>> dona)
      : e_(std::make_shared<Estado>()), dona_(std::move(dona)) {
    e_->nome = nome;
  }
  ~Conjunto() { parar(); }

  void enviar(std::function<void()> f) {
    auto job = na_plataforma(dona_, std::move(f));
    std::unique_lock l(e_->trava);
    if (e_->parar) return;  // the runtime is going: nothing new starts
    e_->fila.push_back(std::move(job));
    if (e_->fila.size() > e_->ociosos) {
      try {
        e_->threads.emplace_back([e = e_] { trabalhar(*e); });
      } catch (const std::system_error&) {
        // The queued work still runs on the workers there are; with none at all nothing would.
        if (e_->threads.empty()) {
          l.unlock();
          base::entrar_em_panico(fmt::format("não foi possível criar uma thread de {}", e_->nome));
        }
      }
    }
    l.unlock();
    e_->cv.notify_one();
  }

  void parar() {
    std::vector<std::thread> threads;
    {
      std::lock_guard g(e_->trava);
      e_->parar = true;
    }
    e_->cv.notify_all();
    {
      std::lock_guard g(e_->trava);
      threads.swap(e_->threads);
    }
    for (auto& t : threads) juntar_ou_entregar(t);
  }

 private:
  struct Estado {
    std::string nome;
    std::mutex trava;
    std::condition_variable cv;
    std::deque<std::function<void()>> fila;
    std::size_t ociosos = 0;
    bool parar = false;
    std::vector<std::thread> threads;
  };

  static void trabalhar(Estado& e) {
    base::nomear_thread(e.nome);
    std::unique_lock l(e.trava);
    for (;;) {
      ++e.ociosos;
      e.cv.wait(l, [&] { return e.parar || !e.fila.empty(); });
      --e.ociosos;
      if (e.fila.empty()) return;  // stopping, nothing left
      {
        auto f = std::move(e.fila.front());
        e.fila.pop_front();
        l.unlock();
        f();
      }  // gone before the lock is taken again: its end may be the end of the run
      l.lock();
    }
  }

  std::shared_ptr<Estado> e_;
  std::optional<std::weak_ptr<so::Plataforma>> dona_;
};

// Due work, each on the clock of the run that armed it. Shared with the timer thread, which may
// outlast the runtime by the moment it takes to see it stop.
struct Alarmes {
  struct Alarme {
    std::shared_ptr<so::Relogio> relogio;
    so::Duracao quando;
    std::uint64_t ordem;
    std::function<void()> f;
  };
  std::mutex trava;
  std::condition_variable cv;
  std::vector<Alarme> fila;
  std::uint64_t proxima_ordem = 0;
  bool parar = false;
  std::thread thread;

  // The alarm to fire now, if any; else the one to wait for (the least real time left).
  std::size_t proximo(bool& vencido, so::Duracao& falta) {
    std::size_t escolhido = 0;
    std::chrono::nanoseconds menor_real{};
    vencido = false;
    for (std::size_t k = 0; k < fila.size(); ++k) {
      const auto resta = fila[k].quando - fila[k].relogio->monotonico();
      if (resta <= so::Duracao::zero()) {
        if (!vencido || resta < falta || (resta == falta && fila[k].ordem < fila[escolhido].ordem)) {
          escolhido = k;
          falta = resta;
        }
        vencido = true;
        continue;
      }
      if (vencido) continue;
      const auto real = fila[k].relogio->em_tempo_real(resta);
      if (k == 0 || real < menor_real) {
        escolhido = k;
        menor_real = real;
        falta = resta;
      }
    }
    return escolhido;
  }

  static void rodar(const std::shared_ptr<Alarmes>& a) {
    base::nomear_thread("relogio-das-tarefas");
    std::unique_lock l(a->trava);
    while (!a->parar) {
      if (a->fila.empty()) {
        a->cv.wait(l);
        continue;
      }
      bool vencido = false;
      so::Duracao falta{};
      const std::size_t k = a->proximo(vencido, falta);
      if (vencido) {
        {
          auto f = std::move(a->fila[k].f);
          a->fila.erase(a->fila.begin() + static_cast<std::ptrdiff_t>(k));
          l.unlock();
          f();  // only hands work to the workers
        }  // gone before the lock is taken again: its end may be the end of the run
        l.lock();
        continue;
      }
      // Woken early by a new alarm; otherwise at the due time of the one waited for.
      auto relogio = a->fila[k].relogio;
      const auto ordem = a->proxima_ordem;
      relogio->esperar(a->cv, l, falta, [&] { return a->parar || a->proxima_ordem != ordem; });
    }
  }
};

}  // namespace

struct RuntimeDeTarefas::Interno {
  explicit Interno(std::optional<std::weak_ptr<so::Plataforma>> dona)
      : trabalhadores(NOME_DO_TRABALHADOR, dona), bloqueantes(NOME_DO_BLOQUEANTE, dona) {}
  Conjunto trabalhadores;
  Conjunto bloqueantes;
  std::shared_ptr<Alarmes> alarmes = std::make_shared<Alarmes>();
  // Plain threads of the run; `fim` is set once a thread has let go of all it held (null: adopted,
  // its end unknown).
  struct Fio {
    std::thread t;
    std::shared_ptr<std::atomic<bool>> fim;
  };
  std::mutex trava_dos_fios;
  std::vector<Fio> fios;
};

RuntimeDeTarefas::RuntimeDeTarefas(std::shared_ptr<so::Relogio> relogio)
    : i_(std::make_unique<Interno>(std::nullopt)), relogio_(std::move(relogio)) {}

RuntimeDeTarefas::RuntimeDeTarefas(std::shared_ptr<so::Relogio> relogio, std::weak_ptr<so::Plataforma> dona)
    : i_(std::make_unique<Interno>(std::move(dona))), relogio_(std::move(relogio)) {}

RuntimeDeTarefas::~RuntimeDeTarefas() {
  auto& a = *i_->alarmes;
  std::vector<Alarmes::Alarme> largados;
  {
    std::lock_guard g(a.trava);
    a.parar = true;
    largados.swap(a.fila);
  }
  a.cv.notify_all();
  largados.clear();
  juntar_ou_entregar(a.thread);
  i_->trabalhadores.parar();
  i_->bloqueantes.parar();
  std::vector<Interno::Fio> fios;
  {
    std::lock_guard g(i_->trava_dos_fios);
    fios.swap(i_->fios);
  }
  for (auto& f : fios) juntar_ou_entregar(f.t);
}

void RuntimeDeTarefas::lancar_thread(std::function<void()> corpo) {
  std::function<void()> f = so::na_plataforma_atual(std::move(corpo));
  auto fim = std::make_shared<std::atomic<bool>>(false);
  std::vector<Interno::Fio> terminados;
  {
    // Held while the thread is made: the end of the run waits for its handle to be here.
    std::lock_guard g(i_->trava_dos_fios);
    std::thread t([fim, f = std::move(f)]() mutable {
      f();
      f = nullptr;  // the pin goes before the end is told: the run may end right here
      fim->store(true);
    });
    auto ja = std::stable_partition(i_->fios.begin(), i_->fios.end(),
                                    [](const Interno::Fio& x) { return !x.fim || !x.fim->load(); });
    std::move(ja, i_->fios.end(), std::back_inserter(terminados));
    i_->fios.erase(ja, i_->fios.end());
    i_->fios.push_back({std::move(t), std::move(fim)});
  }
  // Ended already: only their way out is left to wait for.
  for (auto& x : terminados) x.t.join();
}

void RuntimeDeTarefas::adotar(std::thread t) {
  if (!t.joinable()) return;
  std::lock_guard g(i_->trava_dos_fios);
  i_->fios.push_back({std::move(t), nullptr});
}

so::Relogio& RuntimeDeTarefas::relogio() { return relogio_ ? *relogio_ : so::relogio(); }

namespace {
std::shared_ptr<so::Relogio> relogio_de(const std::shared_ptr<so::Relogio>& proprio) {
  return proprio ? proprio : so::plataforma().relogio;
}
}  // namespace

AlcaDaTarefa RuntimeDeTarefas::lancar(std::string nome, std::function<void()> corpo) {
  auto estado = std::make_shared<AlcaDaTarefa::Estado>();
  estado->relogio = relogio_de(relogio_);
  i_->trabalhadores.enviar(
      [estado, nome = std::move(nome), corpo = std::move(corpo)]() mutable { rodar_e_terminar(nome, corpo, *estado); });
  return AlcaDaTarefa(estado);
}

namespace {
void armar(const std::shared_ptr<so::Relogio>& relogio, RuntimeDeTarefas::Interno& i, so::Duracao atraso,
           std::function<void()> f);
}

AlcaDaTarefa RuntimeDeTarefas::lancar_depois(so::Duracao atraso, std::string nome, std::function<void()> corpo) {
  auto estado = std::make_shared<AlcaDaTarefa::Estado>();
  estado->relogio = relogio_de(relogio_);
  armar(estado->relogio, *i_, atraso, [this, estado, nome = std::move(nome), corpo = std::move(corpo)]() mutable {
    i_->trabalhadores.enviar(
        [estado, nome = std::move(nome), corpo = std::move(corpo)]() mutable { rodar_e_terminar(nome, corpo, *estado); });
  });
  return AlcaDaTarefa(estado);
}

namespace {

struct Laco {
  std::string nome;
  so::Duracao pausa;
  std::function<void()> rodada;
  std::function<bool()> pular;
  std::shared_ptr<AlcaDaTarefa::Estado> estado;
};

}  // namespace

// The next pause is armed only when a round has ended, which is what keeps rounds from overlapping.
// Every pause is on the clock the loop started on, whatever machine a test has installed since.
static void proxima_rodada(RuntimeDeTarefas::Interno& i, std::shared_ptr<Laco> laco) {
  armar(laco->estado->relogio, i, laco->pausa, [&i, laco] {
    i.trabalhadores.enviar([&i, laco] {
      const bool falhou = rodar_como_tarefa(laco->nome, NOME_DO_TRABALHADOR, [&] {
        if (laco->pular && laco->pular()) return;
        laco->rodada();
      });
      if (falhou) {
        laco->rodada = nullptr;  // before the end is told, as a task's body
        laco->pular = nullptr;
        laco->estado->terminar(true);
        return;
      }
      proxima_rodada(i, laco);
    });
  });
}

AlcaDaTarefa RuntimeDeTarefas::lancar_periodica(std::string nome, so::Duracao pausa, std::function<void()> rodada,
                                                std::function<bool()> pular) {
  auto laco = std::make_shared<Laco>();
  laco->nome = std::move(nome);
  laco->pausa = pausa;
  laco->rodada = std::move(rodada);
  laco->pular = std::move(pular);
  laco->estado = std::make_shared<AlcaDaTarefa::Estado>();
  laco->estado->relogio = relogio_de(relogio_);
  proxima_rodada(*i_, laco);
  return AlcaDaTarefa(laco->estado);
}

namespace {

std::string segundos_de(so::Duracao d) {
  return fmt::format("{}", std::chrono::duration<double>(d).count());
}

void armar(const std::shared_ptr<so::Relogio>& relogio, RuntimeDeTarefas::Interno& i, so::Duracao atraso,
           std::function<void()> f) {
  auto& a = i.alarmes;
  std::lock_guard g(a->trava);
  if (a->parar) return;
  a->fila.push_back({relogio, relogio->monotonico() + atraso, a->proxima_ordem++, std::move(f)});
  if (!a->thread.joinable()) {
    a->thread = std::thread([a] { Alarmes::rodar(a); });
  } else {
    a->cv.notify_all();
  }
}

}  // namespace

Resultado<void> RuntimeDeTarefas::bloquear(std::string nome, so::Duracao limite, std::function<void()> corpo) {
  struct Espera {
    std::mutex trava;
    std::condition_variable cv;
    bool fim = false;
    bool falhou = false;
  };
  auto espera = std::make_shared<Espera>();
  i_->bloqueantes.enviar([espera, nome, corpo = std::move(corpo)]() mutable {
    const bool falhou = rodar_como_tarefa(nome, NOME_DO_BLOQUEANTE, corpo);
    corpo = nullptr;  // before the caller hears the end, as a task's body
    {
      std::lock_guard g(espera->trava);
      espera->fim = true;
      espera->falhou = falhou;
    }
    espera->cv.notify_all();
  });
  std::unique_lock l(espera->trava);
  if (!relogio().esperar(espera->cv, l, limite, [&] { return espera->fim; }))
    return falha(fmt::format("{} não terminou em {} s", nome, segundos_de(limite)));
  if (espera->falhou) return falha(fmt::format("{} parou por um erro interno", nome));
  return {};
}

RuntimeDeTarefas& runtime() {
  auto p = so::plataforma_atual();
  if (!p) (void)so::plataforma();  // aborts with the wiring fault's message
  return p->pertences.obter<RuntimeDeTarefas>(
      [&] { return std::make_shared<RuntimeDeTarefas>(p->relogio, std::weak_ptr<so::Plataforma>(p)); });
}

AlcaDaTarefa lancar_tarefa(std::string nome, std::function<void()> corpo) {
  return runtime().lancar(std::move(nome), std::move(corpo));
}

AlcaDaTarefa lancar_tarefa_periodica(std::string nome, so::Duracao pausa, std::function<void()> rodada,
                                     std::function<bool()> pular) {
  return runtime().lancar_periodica(std::move(nome), pausa, std::move(rodada), std::move(pular));
}

// Without a platform there is no run to own the thread: it is handed on, to be joined where runs end.
void lancar_thread(std::function<void()> corpo) {
  if (!so::plataforma_atual()) return so::entregar_para_juntar(std::thread(std::move(corpo)));
  runtime().lancar_thread(std::move(corpo));
}

void lancar_chamada_de_driver(std::function<void()> corpo) {
  lancar_thread([corpo = std::move(corpo)] {
    const so::ChamadaDeFora dentro;
    corpo();
  });
}

void adotar_thread(std::thread t) {
  if (!so::plataforma_atual()) return so::entregar_para_juntar(std::move(t));
  runtime().adotar(std::move(t));
}

namespace {
// On `rt`, or on the current run's when null.
void iniciar_thread_em(RuntimeDeTarefas* rt, std::optional<std::string> nome, std::function<void()> corpo) {
  const std::string texto = nome.value_or("sem nome");
  try {
    // Over the platform it was started on: a test that installs the next machine must not move it there.
    std::function<void()> f = [nome = std::move(nome), corpo = std::move(corpo)] {
      if (nome) base::nomear_thread(*nome);
      try {
        corpo();
      } catch (...) {
        base::registrar_excecao(std::current_exception());
      }
    };
    if (rt)
      rt->lancar_thread(std::move(f));
    else
      lancar_thread(std::move(f));
  } catch (const std::system_error& e) {
    base::entrar_em_panico(fmt::format("não foi possível criar a thread {}: {}", texto, e.what()));
  }
}
}  // namespace

void iniciar_thread(std::optional<std::string> nome, std::function<void()> corpo) {
  iniciar_thread_em(nullptr, std::move(nome), std::move(corpo));
}

// ---- Roster ----

namespace {

using T = TipoDePeca;
using R = RitmoDaPeca;
using M = RegraDoModoSeguro;

constexpr PecaDeFundo PECAS[] = {
    {"relatar_sistema_na_abertura", T::Thread, 1, 2, std::nullopt, false, R::UmaVez, {}, M::NaoConsultado},
    {"rodar_guarda_termica", T::Thread, 2, 3, "guarda-termica", true, R::Continua, {}, M::NaoConsultado},
    {"escutar_estado_do_cs2", T::Tarefa, 1, 5, std::nullopt, false, R::Continua, {}, M::NaoConsultado},
    {"vigiar_sessoes_de_jogo", T::Tarefa, 2, 11, std::nullopt, true, R::Periodica, 4s, M::CorpoConsulta},
    {"tarefa_do_modo_jogo", T::Tarefa, 3, 14, std::nullopt, true, R::Periodica, 6s, M::CorpoConsulta},
    {"aplicar_cores_na_abertura", T::Tarefa, 4, 14, std::nullopt, false, R::UmaVez, {}, M::NaoConsultado},
    {"devolver_acalmados_na_abertura", T::Tarefa, 5, 14, std::nullopt, false, R::UmaVez, {}, M::NaoConsultado},
    {"atualizar_configuracao_publicada", T::Tarefa, 6, 16, std::nullopt, false, R::UmaVez, {}, M::NaoConsultado},
    {"vigiar_estabilidade", T::Tarefa, 7, 16, std::nullopt, true, R::UmaVezDepois, 20s, M::TerminaSemRodar},
    {"recuperar_trabalho_interrompido", T::Tarefa, 8, 16, std::nullopt, false, R::UmaVez, {}, M::NaoConsultado},
    {"devolver_banda_na_abertura", T::Thread, 3, 17, std::nullopt, false, R::Continua, {}, M::NaoConsultado},
    {"remover_prioridade_na_rede", T::Thread, 4, 17, std::nullopt, false, R::UmaVez, {}, M::NaoConsultado},
    {"acompanhar_energia_de_jogo", T::Tarefa, 9, 18, std::nullopt, false, R::Periodica, 4s, M::NaoConsultado},
    {"rodar_modo_dinamico", T::Tarefa, 10, 18, std::nullopt, true, R::Periodica, 3s, M::CorpoConsulta},
    {"ler_game_dvr_na_abertura", T::Tarefa, 11, 18, std::nullopt, false, R::UmaVez, {}, M::NaoConsultado},
    {"nucleos_automaticos", T::Tarefa, 12, 18, std::nullopt, false, R::Periodica, 5s, M::RodadaVazia},
    {"processar_partidas", T::Tarefa, 13, 18, std::nullopt, true, R::Periodica, 30s, M::RodadaVazia},
};

}  // namespace

std::span<const PecaDeFundo> pecas_de_fundo() { return PECAS; }

const PecaDeFundo* achar_peca_de_fundo(std::string_view nome) {
  for (const auto& p : PECAS)
    if (p.nome == nome) return &p;
  return nullptr;
}

struct RoteiroDeFundo::Interno {
  std::mutex trava;
  std::map<std::string, CorpoDaPeca, std::less<>> corpos;
  std::map<std::string, CorpoDaPeca, std::less<>> aberturas;
  std::map<std::string, bool, std::less<>> iniciadas;
};

RoteiroDeFundo::RoteiroDeFundo() : i_(std::make_unique<Interno>()) {}
RoteiroDeFundo::~RoteiroDeFundo() = default;

bool RoteiroDeFundo::registrar(std::string_view nome, CorpoDaPeca corpo, CorpoDaPeca abertura) {
  if (!achar_peca_de_fundo(nome) || !corpo) return false;
  std::lock_guard g(i_->trava);
  if (!i_->corpos.emplace(std::string(nome), std::move(corpo)).second) return false;
  if (abertura) i_->aberturas[std::string(nome)] = std::move(abertura);
  return true;
}

void RoteiroDeFundo::esquecer(std::string_view nome) {
  std::lock_guard g(i_->trava);
  if (auto c = i_->corpos.find(nome); c != i_->corpos.end()) i_->corpos.erase(c);
  if (auto c = i_->aberturas.find(nome); c != i_->aberturas.end()) i_->aberturas.erase(c);
  if (auto c = i_->iniciadas.find(nome); c != i_->iniciadas.end()) i_->iniciadas.erase(c);
}

std::vector<std::string> RoteiroDeFundo::iniciar_etapa(int etapa, const std::shared_ptr<casca::Aplicacao>& aplicacao,
                                                       RuntimeDeTarefas& rt,
                                                       const std::shared_ptr<Execucao>& execucao) {
  std::vector<std::string> iniciadas;
  for (const auto& p : PECAS) {
    if (p.etapa != etapa) continue;
    CorpoDaPeca corpo, abertura;
    {
      std::lock_guard g(i_->trava);
      auto it = i_->corpos.find(p.nome);
      if (it == i_->corpos.end() || i_->iniciadas.contains(p.nome)) continue;
      i_->iniciadas.emplace(std::string(p.nome), true);
      corpo = it->second;
      if (auto a = i_->aberturas.find(p.nome); a != i_->aberturas.end()) abertura = a->second;
    }
    auto entregue = p.recebe_aplicacao ? aplicacao : nullptr;
    auto trabalho = [corpo = std::move(corpo), entregue, execucao] { corpo(*execucao, entregue); };
    std::string nome(p.nome);
    if (p.tipo == TipoDePeca::Thread) {
      iniciar_thread_em(&rt, p.nome_da_thread ? std::optional<std::string>(*p.nome_da_thread) : std::nullopt,
                        std::move(trabalho));
    } else {
      switch (p.ritmo) {
        case RitmoDaPeca::UmaVez:
        case RitmoDaPeca::Continua:
          rt.lancar(nome, std::move(trabalho));
          break;
        case RitmoDaPeca::Periodica: {
          std::function<bool()> pular;
          if (p.modo_seguro == RegraDoModoSeguro::RodadaVazia) pular = [execucao] { return execucao->modo_seguro(); };
          if (!abertura) {
            rt.lancar_periodica(nome, p.pausa, std::move(trabalho), std::move(pular));
            break;
          }
          rt.lancar(nome, [&rt, nome, pausa = p.pausa, abertura = std::move(abertura), entregue, execucao,
                           trabalho = std::move(trabalho), pular = std::move(pular)]() mutable {
            // The rounds start even when the start-up step fails.
            try {
              abertura(*execucao, entregue);
            } catch (...) {
              base::registrar_excecao(std::current_exception());
            }
            rt.lancar_periodica(nome, pausa, std::move(trabalho), std::move(pular));
          });
          break;
        }
        case RitmoDaPeca::UmaVezDepois: {
          const bool termina = p.modo_seguro == RegraDoModoSeguro::TerminaSemRodar;
          rt.lancar_depois(p.pausa, nome, [termina, execucao, trabalho = std::move(trabalho)] {
            if (termina && execucao->modo_seguro()) return;
            trabalho();
          });
          break;
        }
      }
    }
    iniciadas.push_back(std::move(nome));
  }
  return iniciadas;
}

}  // namespace quelmo::app
