#pragma once
// A stand-in for everything the Turbo reaches above its area: a game that is open or not, game power
// as a switch, Frame Boost and the driver cap as notes, a scripted recipe effect on each round, the
// events and the launched work kept for the test.
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/textos.hpp"
#include "comandos/execucao.hpp"
#include "mudancas/pendencia.hpp"
#include "so/plataforma.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"
#include "turbo/turbo_no_jogo.hpp"

namespace quelmo::turbo::teste_falso {

struct Falso {
  std::optional<JogoDoTurbo> jogo = JogoDoTurbo{4242, "Cyberpunk2077.exe", "Cyberpunk 2077"};
  bool energia = false;
  std::optional<std::string> falha_da_energia;
  bool frame_boost = false;
  std::optional<NivelDeEscala> escala_ligada;
  std::vector<std::string> chamadas;
  std::map<std::string, bool> historico;  // driver cap ids
  bool seguro = false;
  bool escala_permitida = false;
  MedidaDoJogo medida;
  SomasDaSessaoDoTurbo somas;
  std::vector<std::pair<std::string, std::string>> eventos;
  std::vector<std::pair<std::string, std::function<void()>>> lancados;
  // The recipe's scripted effect on the game's FPS (+0.08: 8% better) and on its 1% low.
  double efeito_fps = 0, efeito_low = 0;
  std::optional<std::size_t> rodada_sem_presentmon;  // 0-based
  std::optional<std::size_t> fechar_no_segundo;       // of the warm-up
  std::size_t segundos = 0, rodadas = 0;
  std::mt19937 ruido{7};

  AmbienteDoTurbo ambiente() {
    AmbienteDoTurbo a;
    a.jogo_aberto = [this] { return jogo; };
    a.energia_ligada = [this] { return energia; };
    a.definir_energia = [this](bool l) -> Resultado<void> {
      chamadas.push_back(l ? "energia:on" : "energia:off");
      if (falha_da_energia) return falha(*falha_da_energia);
      energia = l;
      return {};
    };
    a.ligar_frame_boost = [this](std::uint8_t m, std::optional<NivelDeEscala> e, std::optional<std::uint32_t>) {
      chamadas.push_back("fb:" + std::to_string(m));
      frame_boost = true;
      escala_ligada = e;
      return Resultado<void>{};
    };
    a.desligar_frame_boost = [this] {
      frame_boost = false;
      escala_ligada.reset();
      return Resultado<void>{};
    };
    a.gerador_trabalhando = [] { return true; };
    a.somas_do_gerador = [this] { return somas; };
    a.apresentacao = [](std::uint32_t) { return std::optional<std::pair<bool, bool>>(); };
    a.travar_base = [this](const std::string& exe) {
      const std::string id = "limite_nvidia:" + base::minusculas(exe);
      const bool novo = !historico[id];
      historico[id] = true;
      return novo;
    };
    a.soltar_base = [this](const std::string& id) -> Resultado<bool> {
      chamadas.push_back("soltar:" + id);
      const bool tinha = historico[id];
      historico[id] = false;
      return tinha;
    };
    a.pode_acalmar = [] { return true; };
    a.acalmar = [this]() -> Resultado<std::vector<std::string>> {
      chamadas.push_back("acalmar");
      return std::vector<std::string>{"chrome.exe acalmado."};
    };
    a.devolver_acalmados = [this]() -> Resultado<std::string> {
      chamadas.push_back("devolver");
      return std::string("devolvido");
    };
    a.medir = [this](std::uint32_t) -> Resultado<MedidaDoJogo> { return medida; };
    a.escala_permitida = [this] { return escala_permitida; };
    a.modo_seguro = [this] { return seguro; };
    a.emitir = [this](std::string_view n, const std::string& c) { eventos.emplace_back(std::string(n), c); };
    a.dormir = [this](so::Duracao d) {
      if (d == std::chrono::seconds(1) && ++segundos == fechar_no_segundo) jogo.reset();
    };
    a.agora_unix = [] { return std::uint64_t{1700000000}; };
    a.medir_rodada = [this](std::uint32_t, const std::string&, LadoDaRodada lado, std::uint64_t) -> Resultado<Rodada> {
      std::normal_distribution<double> n(0, 0.4);
      const bool com = lado == LadoDaRodada::ComQuelmo;
      Rodada r;
      r.lado = lado;
      r.fps_do_jogo = 60 * (com ? 1 + efeito_fps : 1) + n(ruido);
      r.low_1pct = 40 * (com ? 1 + efeito_low : 1) + n(ruido);
      r.quadros = 1800;
      r.geracao = GeracaoVista::NenhumaVisivel;
      r.pelo_presentmon = rodada_sem_presentmon != rodadas;
      ++rodadas;
      return r;
    };
    a.lancar = [this](std::string nome, std::function<void()> f) { lancados.emplace_back(std::move(nome), std::move(f)); };
    return a;
  }
};

class ComTurboFalso : public ::testing::Test {
 protected:
  ComTurboFalso() : pc_(so::simulado::MaquinaDeTeste().criar()), guarda_(pc_.plataforma) {
    execucao_->de<AmbienteDoTurbo>() = f_.ambiente();
  }
  // The run's record the steps under test are handed.
  const AmbienteDoTurbo& ambiente() { return execucao_->de<AmbienteDoTurbo>(); }
  // Runs what was launched, in order (the automatic proof, the recipe measured in a match).
  void rodar_lancados() {
    auto l = std::move(f_.lancados);
    f_.lancados.clear();
    for (auto& [n, corpo] : l) corpo();
  }
  Falso f_;
  so::simulado::MaquinaPronta pc_;
  so::GuardaDePlataforma guarda_;
  // Last: the run starts over the test's machine and ends before it.
  std::shared_ptr<app::Execucao> execucao_ = std::make_shared<app::Execucao>();
};

}  // namespace quelmo::turbo::teste_falso
