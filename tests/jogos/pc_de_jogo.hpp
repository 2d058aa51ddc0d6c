#pragma once
// A simulated PC for the game-in-front tests: one 1920×1080 monitor at 0,0, programs opened with a
// window where the case wants it, a clock the test moves by hand, and GPU-engine counters whose 3D
// readings the case sets per pid (and whose queries it counts, or holds mid-way).
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "comandos/comandos.hpp"
#include "app/despacho.hpp"
#include "app/registro_de_comandos.hpp"
#include "base/textos.hpp"
#include "casca/casca.hpp"
#include "so/plataforma.hpp"
#include "simulado/telas/estado_janelas.hpp"
#include "simulado/hardware/hardware_simulado.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"

namespace quelmo::teste {

// Time moves only when the case says so, or when the code under test sleeps (a sleep is instant).
class RelogioManual : public so::Relogio {
 public:
  explicit RelogioManual(std::int64_t utc_ns) : utc_(utc_ns) {}
  so::Duracao monotonico() override { return so::Duracao(mono_.load()); }
  std::int64_t utc_ns() override { return utc_.load(); }
  std::int32_t deslocamento_local_s(std::int64_t) override { return -3 * 3600; }
  void dormir(so::Duracao d) override { avancar(d); }
  // Waits on condition variables last a little real time each round, so they never spin.
  std::chrono::nanoseconds em_tempo_real(so::Duracao) override { return std::chrono::milliseconds(5); }
  std::int64_t qpc() override { return mono_.load() / 100; }
  std::int64_t qpc_frequencia() override { return 10'000'000; }
  void periodo_de_1ms(bool) override {}
  void avancar(so::Duracao d) {
    mono_ += d.count();
    utc_ += d.count();
  }

 private:
  std::atomic<std::int64_t> utc_;
  std::atomic<std::int64_t> mono_{1'000'000'000'000};
};

// "\GPU Engine(*engtype_3D)\Utilization Percentage" with one 3D and one copy engine per pid that has
// a reading; everything else of the interface answers as a machine without those counters would.
class ContadoresDeGpu : public so::Contadores {
 public:
  void definir(std::uint32_t pid, double pct) {
    std::lock_guard g(trava_);
    uso_[pid] = pct;
  }
  void tirar(std::uint32_t pid) {
    std::lock_guard g(trava_);
    uso_.erase(pid);
  }
  int consultas() const { return consultas_.load(); }
  // The next query stops in its first collection until `soltar`.
  void segurar() {
    std::lock_guard g(trava_);
    segurando_ = true;
    parado_ = false;
  }
  bool esperar_parada() {
    std::unique_lock l(trava_);
    return cv_.wait_for(l, std::chrono::seconds(20), [&] { return parado_; });
  }
  void soltar() {
    {
      std::lock_guard g(trava_);
      segurando_ = false;
    }
    cv_.notify_all();
  }

  so::StatusPdh abrir_consulta(so::ConsultaPdh& consulta) override {
    ++consultas_;
    consulta = 1;
    return so::PDH_OK;
  }
  so::StatusPdh adicionar_contador(so::ConsultaPdh, std::string_view caminho, so::ContadorPdh& contador) override {
    if (caminho != R"(\GPU Engine(*engtype_3D)\Utilization Percentage)") return so::PDH_CSTATUS_NO_COUNTER;
    contador = 7;
    return so::PDH_OK;
  }
  so::StatusPdh coletar(so::ConsultaPdh) override {
    std::unique_lock l(trava_);
    if (segurando_) {
      parado_ = true;
      cv_.notify_all();
      cv_.wait_for(l, std::chrono::seconds(20), [&] { return !segurando_; });
    }
    return so::PDH_OK;
  }
  so::StatusPdh valor(so::ContadorPdh, std::uint32_t, so::ValorPdh&) override { return so::PDH_CSTATUS_NO_COUNTER; }
  so::StatusPdh valores(so::ContadorPdh, std::uint32_t, std::vector<so::ItemDoContador>& itens) override {
    std::lock_guard g(trava_);
    itens.clear();
    for (const auto& [pid, pct] : uso_) {
      const std::string base = "pid_" + std::to_string(pid) + "_luid_0x00000000_0x0000C5F1_phys_0_eng_";
      // Two 3D engines share the use; the copy engine must not count.
      itens.push_back({base::para_utf16(base + "0_engtype_3D"), false, so::PDH_CSTATUS_VALID_DATA, pct / 2});
      itens.push_back({base::para_utf16(base + "1_engtype_Copy"), false, so::PDH_CSTATUS_VALID_DATA, 40});
      itens.push_back({base::para_utf16(base + "2_engtype_3D"), false, so::PDH_CSTATUS_VALID_DATA, pct / 2});
    }
    return so::PDH_OK;
  }
  so::StatusPdh fechar_consulta(so::ConsultaPdh) override { return so::PDH_OK; }
  std::int32_t adaptadores_dxgi(std::vector<so::AdaptadorDxgi>& saida) override {
    saida.clear();
    return 0;
  }

 private:
  mutable std::mutex trava_;
  std::condition_variable cv_;
  std::map<std::uint32_t, double> uso_;
  std::atomic<int> consultas_{0};
  bool segurando_ = false;
  bool parado_ = false;
};

struct RespostaDoComando {
  bool ok = false;
  std::string texto;
};

// A command of the games' rows, through the table's wrapper, run to its answer.
inline RespostaDoComando chamar_comando_de_jogos(std::string_view nome, std::string argumentos = "{}") {
  static const app::TabelaDeComandos tabela = [] {
    app::TabelaDeComandos t;
    app::registrar_comandos_de_jogos(t);
    return t;
  }();
  RespostaDoComando r;
  const app::LinhaDeComando* linha = tabela.achar(nome);
  EXPECT_NE(linha, nullptr) << nome;
  if (!linha) return r;
  EXPECT_EQ(linha->subsistema, 7);
  EXPECT_EQ(linha->forma, app::Forma::SincronoValorOuErro);
  EXPECT_TRUE(linha->entradas.empty());
  casca::ChamadaDeComando c;
  c.nome = std::string(nome);
  c.argumentos_json = std::move(argumentos);
  c.janela = std::string(casca::JANELA_PRINCIPAL);
  c.responder = [&](bool ok, std::string t) { r = {ok, std::move(t)}; };
  app::executar_comando(*linha, std::move(c), nullptr);
  return r;
}

inline constexpr so::Retangulo TELA_CHEIA{0, 0, 1920, 1080};

struct OpcoesDoPc {
  std::string modelo = "desktop-gamer";
  bool relogio_manual = true;
  bool gpu_falsa = true;
};

class PcDeJogo {
 public:
  explicit PcDeJogo(OpcoesDoPc o = {}) : pc_(so::simulado::MaquinaDeTeste(o.modelo).criar()) {
    // One 1920×1080 monitor at the origin, whatever the template had.
    auto h = so::simulado::ler_hardware(*pc_.maquina);
    if (h.telas.size() > 1) h.telas.resize(1);
    if (!h.telas.empty()) {
      auto& t = h.telas[0];
      t.atual = so::ModoDeTela{1920, 1080, 32, 60, 0, 0};
      t.modos = {so::ModoDeTela{1920, 1080, 32, 60, 0, 0}};
    }
    EXPECT_TRUE(so::simulado::definir_hardware(*pc_.maquina, h));
    plataforma_ = std::make_shared<so::Plataforma>(*pc_.plataforma);
    if (o.relogio_manual) {
      relogio_ = std::make_shared<RelogioManual>(pc_.maquina->agora_utc_ns());
      plataforma_->relogio = relogio_;
    }
    if (o.gpu_falsa) {
      gpu_ = std::make_shared<ContadoresDeGpu>();
      plataforma_->contadores = gpu_;
    }
    guarda_ = std::make_unique<so::GuardaDePlataforma>(plataforma_);
  }

  // A new run of the program over the same machine and clocks: nothing the last run kept is remembered.
  void nova_execucao() {
    auto p = std::make_shared<so::Plataforma>(*plataforma_);
    guarda_.reset();
    plataforma_ = std::move(p);
    guarda_ = std::make_unique<so::GuardaDePlataforma>(plataforma_);
  }

  std::int64_t agora_ns() { return so::relogio().utc_ns(); }

  // A program of the person, started `idade_s` ago, with one window; its pid.
  std::uint32_t abrir(std::string nome, std::string caminho, std::int64_t idade_s, so::Retangulo janela = TELA_CHEIA,
                      bool primeiro_plano = true) {
    const std::int64_t agora = agora_ns();
    std::uint32_t pid = 0;
    EXPECT_TRUE(pc_.maquina->mudar([&](so::simulado::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
      pid = so::simulado::abrir_programa_com_janela(e, nome, caminho, agora, idade_s, janela, primeiro_plano);
      return {};
    }));
    return pid;
  }

  void fechar(std::uint32_t pid) {
    EXPECT_TRUE(pc_.maquina->mudar([&](so::simulado::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
      EXPECT_TRUE(so::simulado::fechar_processo(e, pid));
      return {};
    }));
  }

  void mudar(const std::function<void(so::simulado::EstadoDaMaquina&)>& f) {
    EXPECT_TRUE(pc_.maquina->mudar([&](so::simulado::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
      f(e);
      return {};
    }));
  }

  void avancar(so::Duracao d) {
    if (relogio_)
      relogio_->avancar(d);
    else
      so::relogio().dormir(d);
  }

  // A file on the machine's disk, its folder made first.
  void arquivo(std::string_view caminho, std::string_view conteudo = "x") {
    const std::string c(caminho);
    ASSERT_TRUE(so::arquivos().criar_pastas(c.substr(0, c.rfind('\\'))));
    ASSERT_TRUE(so::arquivos().escrever(c, conteudo));
  }

  ContadoresDeGpu& gpu() { return *gpu_; }
  so::simulado::Maquina& maquina() { return *pc_.maquina; }
  const std::string& pasta() const { return pc_.pasta; }

 private:
  so::simulado::MaquinaPronta pc_;
  std::shared_ptr<so::Plataforma> plataforma_;
  std::shared_ptr<RelogioManual> relogio_;
  std::shared_ptr<ContadoresDeGpu> gpu_;
  std::unique_ptr<so::GuardaDePlataforma> guarda_;
};

}  // namespace quelmo::teste
