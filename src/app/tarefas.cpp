#include "app/tarefas.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <queue>
#include <system_error>
#include <thread>
#include <vector>

#include "base/falhas.hpp"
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

// Workers that grow when none is idle and stay for reuse.
class Conjunto {
 public:
  explicit Conjunto(std::string_view nome) : nome_(nome) {}
  ~Conjunto() { parar(); }

  void enviar(std::function<void()> f) {
    std::unique_lock l(trava_);
    if (parar_) return;  // the runtime is going: nothing new starts
    // A job runs over the machine it was sent on, even if a test has installed the next one meanwhile.
    fila_.push_back(so::na_plataforma_atual(std::move(f)));
    if (fila_.size() > ociosos_) {
      try {
        threads_.emplace_back([this] { trabalhar(); });
      } catch (const std::system_error&) {
        // The queued work still runs on the workers there are; with none at all nothing would.
        if (threads_.empty()) {
          l.unlock();
          base::entrar_em_panico(fmt::format("não foi possível criar uma thread de {}", nome_));
        }
      }
    }
    l.unlock();
    cv_.notify_one();
  }

  void parar() {
    std::vector<std::thread> threads;
    {
      std::lock_guard g(trava_);
      parar_ = true;
    }
    cv_.notify_all();
    {
      std::lock_guard g(trava_);
      threads.swap(threads_);
    }
    for (auto& t : threads)
      if (t.joinable()) t.join();
  }

 private:
  void trabalhar() {
    base::nomear_thread(nome_);
    std::unique_lock l(trava_);
    for (;;) {
      ++ociosos_;
      cv_.wait(l, [&] { return parar_ || !fila_.empty(); });
      --ociosos_;
      if (fila_.empty()) return;  // stopping, nothing left
      auto f = std::move(fila_.front());
      fila_.pop_front();
      l.unlock();
      f();
      l.lock();
    }
  }

  std::string nome_;
  mutable std::mutex trava_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> fila_;
  std::size_t ociosos_ = 0;
  bool parar_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace

struct RuntimeDeTarefas::Interno {
  Conjunto trabalhadores{NOME_DO_TRABALHADOR};
  Conjunto bloqueantes{NOME_DO_BLOQUEANTE};

  struct Alarme {
    so::Duracao quando;
    std::uint64_t ordem;
    std::function<void()> f;
    bool operator>(const Alarme& o) const { return quando != o.quando ? quando > o.quando : ordem > o.ordem; }
  };
  std::mutex trava_dos_alarmes;
  std::condition_variable cv_dos_alarmes;
  std::priority_queue<Alarme, std::vector<Alarme>, std::greater<>> alarmes;
  std::uint64_t proxima_ordem = 0;
  bool parar = false;
  std::thread relogio_dos_alarmes;
};

RuntimeDeTarefas::RuntimeDeTarefas(std::shared_ptr<so::Relogio> relogio)
    : i_(std::make_unique<Interno>()), relogio_(std::move(relogio)) {}

RuntimeDeTarefas::~RuntimeDeTarefas() {
  {
    std::lock_guard g(i_->trava_dos_alarmes);
    i_->parar = true;
  }
  i_->cv_dos_alarmes.notify_all();
  if (i_->relogio_dos_alarmes.joinable()) i_->relogio_dos_alarmes.join();
  i_->trabalhadores.parar();
  i_->bloqueantes.parar();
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
  i_->trabalhadores.enviar([estado, nome = std::move(nome), corpo = std::move(corpo)] {
    estado->terminar(rodar_como_tarefa(nome, NOME_DO_TRABALHADOR, corpo));
  });
  return AlcaDaTarefa(estado);
}

namespace {
void armar(RuntimeDeTarefas& rt, RuntimeDeTarefas::Interno& i, so::Duracao atraso, std::function<void()> f);
}

AlcaDaTarefa RuntimeDeTarefas::lancar_depois(so::Duracao atraso, std::string nome, std::function<void()> corpo) {
  auto estado = std::make_shared<AlcaDaTarefa::Estado>();
  estado->relogio = relogio_de(relogio_);
  armar(*this, *i_, atraso, [this, estado, nome = std::move(nome), corpo = std::move(corpo)]() mutable {
    i_->trabalhadores.enviar([estado, nome = std::move(nome), corpo = std::move(corpo)] {
      estado->terminar(rodar_como_tarefa(nome, NOME_DO_TRABALHADOR, corpo));
    });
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
static void proxima_rodada(RuntimeDeTarefas& rt, RuntimeDeTarefas::Interno& i, std::shared_ptr<Laco> laco) {
  armar(rt, i, laco->pausa, [&rt, &i, laco] {
    i.trabalhadores.enviar([&rt, &i, laco] {
      const bool falhou = rodar_como_tarefa(laco->nome, NOME_DO_TRABALHADOR, [&] {
        if (laco->pular && laco->pular()) return;
        laco->rodada();
      });
      if (falhou) {
        laco->estado->terminar(true);
        return;
      }
      proxima_rodada(rt, i, laco);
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
  proxima_rodada(*this, *i_, laco);
  return AlcaDaTarefa(laco->estado);
}

namespace {

std::string segundos_de(so::Duracao d) {
  return fmt::format("{}", std::chrono::duration<double>(d).count());
}

void armar(RuntimeDeTarefas& rt, RuntimeDeTarefas::Interno& i, so::Duracao atraso, std::function<void()> f) {
  std::lock_guard g(i.trava_dos_alarmes);
  if (i.parar) return;
  i.alarmes.push({rt.relogio().monotonico() + atraso, i.proxima_ordem++, std::move(f)});
  if (!i.relogio_dos_alarmes.joinable()) {
    i.relogio_dos_alarmes = std::thread([&rt, &i] {
      base::nomear_thread("relogio-das-tarefas");
      std::unique_lock l(i.trava_dos_alarmes);
      while (!i.parar) {
        if (i.alarmes.empty()) {
          i.cv_dos_alarmes.wait(l);
          continue;
        }
        auto& relogio = rt.relogio();
        const auto agora = relogio.monotonico();
        if (i.alarmes.top().quando <= agora) {
          auto f = std::move(const_cast<RuntimeDeTarefas::Interno::Alarme&>(i.alarmes.top()).f);
          i.alarmes.pop();
          l.unlock();
          f();  // only hands work to the workers
          l.lock();
          continue;
        }
        // Woken early by a new alarm; otherwise at the due time of the first one.
        relogio.esperar_ate(i.cv_dos_alarmes, l, i.alarmes.top().quando);
      }
    });
  } else {
    i.cv_dos_alarmes.notify_all();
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
  i_->bloqueantes.enviar([espera, nome, corpo = std::move(corpo)] {
    const bool falhou = rodar_como_tarefa(nome, NOME_DO_BLOQUEANTE, corpo);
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
  // Kept to the end of the process: detached tasks may still run while static objects go.
  static auto* rt = new RuntimeDeTarefas();
  return *rt;
}

AlcaDaTarefa lancar_tarefa(std::string nome, std::function<void()> corpo) {
  return runtime().lancar(std::move(nome), std::move(corpo));
}

AlcaDaTarefa lancar_tarefa_periodica(std::string nome, so::Duracao pausa, std::function<void()> rodada,
                                     std::function<bool()> pular) {
  return runtime().lancar_periodica(std::move(nome), pausa, std::move(rodada), std::move(pular));
}

void iniciar_thread(std::optional<std::string> nome, std::function<void()> corpo) {
  try {
    std::thread([nome = std::move(nome), corpo = std::move(corpo)] {
      if (nome) base::nomear_thread(*nome);
      try {
        corpo();
      } catch (...) {
        base::registrar_excecao(std::current_exception());
      }
    }).detach();
  } catch (const std::system_error& e) {
    base::entrar_em_panico(fmt::format("não foi possível criar a thread {}: {}", nome.value_or("sem nome"), e.what()));
  }
}

// ---- Safe mode ----

namespace {
std::mutex trava_da_consulta;
std::function<bool()> consulta_do_modo_seguro;
}  // namespace

void definir_consulta_do_modo_seguro(std::function<bool()> consulta) {
  std::lock_guard g(trava_da_consulta);
  consulta_do_modo_seguro = std::move(consulta);
}

bool modo_seguro_agora() {
  std::function<bool()> c;
  {
    std::lock_guard g(trava_da_consulta);
    c = consulta_do_modo_seguro;
  }
  return c ? c() : false;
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
                                                       RuntimeDeTarefas& rt) {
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
    auto trabalho = [corpo = std::move(corpo), entregue] { corpo(entregue); };
    std::string nome(p.nome);
    if (p.tipo == TipoDePeca::Thread) {
      iniciar_thread(p.nome_da_thread ? std::optional<std::string>(*p.nome_da_thread) : std::nullopt,
                     std::move(trabalho));
    } else {
      switch (p.ritmo) {
        case RitmoDaPeca::UmaVez:
        case RitmoDaPeca::Continua:
          rt.lancar(nome, std::move(trabalho));
          break;
        case RitmoDaPeca::Periodica: {
          std::function<bool()> pular;
          if (p.modo_seguro == RegraDoModoSeguro::RodadaVazia) pular = [] { return modo_seguro_agora(); };
          if (!abertura) {
            rt.lancar_periodica(nome, p.pausa, std::move(trabalho), std::move(pular));
            break;
          }
          rt.lancar(nome, [&rt, nome, pausa = p.pausa, abertura = std::move(abertura), entregue,
                           trabalho = std::move(trabalho), pular = std::move(pular)]() mutable {
            // The rounds start even when the start-up step fails.
            try {
              abertura(entregue);
            } catch (...) {
              base::registrar_excecao(std::current_exception());
            }
            rt.lancar_periodica(nome, pausa, std::move(trabalho), std::move(pular));
          });
          break;
        }
        case RitmoDaPeca::UmaVezDepois: {
          const bool termina = p.modo_seguro == RegraDoModoSeguro::TerminaSemRodar;
          rt.lancar_depois(p.pausa, nome, [termina, trabalho = std::move(trabalho)] {
            if (termina && modo_seguro_agora()) return;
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

RoteiroDeFundo& roteiro_de_fundo() {
  static auto* r = new RoteiroDeFundo();
  return *r;
}

bool registrar_tarefa(std::string_view nome, CorpoDaPeca corpo, CorpoDaPeca abertura) {
  return roteiro_de_fundo().registrar(nome, std::move(corpo), std::move(abertura));
}

std::vector<std::string> iniciar_pecas_da_etapa(int etapa, const std::shared_ptr<casca::Aplicacao>& aplicacao) {
  return roteiro_de_fundo().iniciar_etapa(etapa, aplicacao, runtime());
}

}  // namespace quelmo::app
