#include "app/vigia_de_sessoes.hpp"

#include <chrono>
#include <mutex>
#include <vector>

#include "app/emissor.hpp"
#include "app/flags.hpp"
#include "app/tarefas.hpp"
#include "base/log.hpp"
#include "base/textos.hpp"
#include "jogos/capas_e_jogar.hpp"
#include "jogos/fivem.hpp"
#include "jogos/catalogo.hpp"
#include "partida/jogo_em_andamento.hpp"

namespace quelmo::app {
namespace {

// Long enough for a hardware probe made of several PowerShell runs; past it the pass goes on and
// later passes wait for the probe to end before they start another.
constexpr so::Duracao LIMITE_DA_SONDAGEM = std::chrono::minutes(10);

struct Vigia {
  std::mutex trava;
  std::optional<hardware::ProcessoDoJogo> conhecido;
  bool em_curso = false;
  std::vector<std::function<void()>> trabalhos;
};

Vigia& vigia() {
  static auto* v = new Vigia();
  return *v;
}

void anotar_fechou() {
  base::anotar_no_log(base::NivelDoLog::Info, "jogo fechou");
  partida::guardar_jogo_em_andamento(std::nullopt);
}

}  // namespace

void tratar_sondagem(const hardware::ResultadoDaSondagem& r) {
  using Tipo = hardware::ResultadoDaSondagem::Tipo;
  auto& v = vigia();
  switch (r.tipo) {
    case Tipo::Igual:
      return;
    case Tipo::Fechou: {
      {
        std::lock_guard g(v.trava);
        v.conhecido.reset();
      }
      anotar_fechou();
      return;
    }
    case Tipo::Abriu: {
      if (!r.jogo) return;
      const hardware::JogoAberto& j = *r.jogo;
      if (r.fechou_o_anterior) anotar_fechou();
      {
        std::lock_guard g(v.trava);
        v.conhecido = hardware::ProcessoDoJogo{j.pid, j.inicio_unix};
      }
      // Names come from other programs' files and processes: no control character reaches the log.
      base::anotar_no_log(base::NivelDoLog::Info, "jogo aberto: " + base::escapar_controles(j.nome) + " (" +
                                                      base::escapar_controles(j.executavel) + ")");
      partida::guardar_jogo_em_andamento(partida::JogoAberto{j.pid, j.executavel, j.nome});
      if (jogos::tomar_ultimo_jogar(j.executavel, j.nome))
        base::anotar_no_log(base::NivelDoLog::Info, "jogo aberto pelo QUELMO: " + base::escapar_controles(j.nome));
      (void)emitir_evento("jogo:sessao", hardware::serializar_jogo_aberto(j));
      return;
    }
  }
}

void rodada_da_vigia_de_sessoes() {
  auto& v = vigia();
  std::optional<hardware::ProcessoDoJogo> anterior;
  {
    std::lock_guard g(v.trava);
    if (v.em_curso) return;
    v.em_curso = true;
    anterior = v.conhecido;
  }
  auto r = rodar_bloqueante("sondar_jogo_aberto", LIMITE_DA_SONDAGEM, [anterior] {
    struct Fim {
      ~Fim() {
        auto& v = vigia();
        std::lock_guard g(v.trava);
        v.em_curso = false;
      }
    } fim;
    hardware::OpcoesDaSondagem opcoes;
    opcoes.smooth_motion_pelo_driver = ler_flags().smooth_motion_drs;
    tratar_sondagem(hardware::sondar_jogo_aberto(anterior, opcoes));
    std::vector<std::function<void()>> trabalhos;
    {
      auto& v = vigia();
      std::lock_guard g(v.trava);
      trabalhos = v.trabalhos;
    }
    for (const auto& t : trabalhos) t();
  });
  if (!r) base::anotar_no_log(base::NivelDoLog::Warn, "vigia de sessões: " + r.error());
}

void acrescentar_a_vigia(std::function<void()> trabalho) {
  if (!trabalho) return;
  auto& v = vigia();
  std::lock_guard g(v.trava);
  v.trabalhos.push_back(std::move(trabalho));
}

std::optional<hardware::ProcessoDoJogo> jogo_conhecido_pela_vigia() {
  auto& v = vigia();
  std::lock_guard g(v.trava);
  return v.conhecido;
}

void registrar_vigia_de_sessoes() {
  jogos::instalar_catalogo_no_acesso();
  // FiveM's field of view and counter wait for the game to close; each pass carries them out, except
  // in safe mode, where the watcher starts nothing of its own.
  acrescentar_a_vigia([] {
    if (!modo_seguro_agora()) jogos::aplicar_pendencias_do_fivem();
  });
  (void)registrar_tarefa("vigiar_sessoes_de_jogo",
                         [](const std::shared_ptr<casca::Aplicacao>&) { rodada_da_vigia_de_sessoes(); });
}

namespace teste {
void esquecer_vigia_de_sessoes() {
  auto& v = vigia();
  std::lock_guard g(v.trava);
  v.conhecido.reset();
  v.em_curso = false;
  v.trabalhos.clear();
}
}  // namespace teste

}  // namespace quelmo::app
