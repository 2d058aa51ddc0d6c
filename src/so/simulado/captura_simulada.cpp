#include "so/simulado/captura_simulada.hpp"

#include <algorithm>
#include <chrono>
#include <string>

#include "so/simulado/contexto.hpp"
#include "so/simulado/estado.hpp"
#include "so/simulado/estado_janelas.hpp"
#include "so/simulado/hardware_simulado.hpp"
#include "so/simulado/maquina.hpp"
#include "so/simulado/modelo_de_quadros.hpp"

namespace quelmo::so::simulado {
namespace {

using namespace std::chrono_literals;

// The client area of a process's first visible window, in screen coordinates.
std::optional<Retangulo> cliente_do_jogo(const EstadoDaMaquina& e, std::uint32_t pid) {
  for (const auto& p : e.processos) {
    if (p.pid != pid) continue;
    for (const auto& w : p.janelas) {
      if (!w.visivel) continue;
      const GeometriaDeJanela g = geometria_da_janela(e.janelas, w.hwnd);
      if (g.minimizada) return std::nullopt;
      return Retangulo{g.retangulo.esquerda + g.borda, g.retangulo.topo + g.barra_de_titulo,
                       g.retangulo.direita - g.borda, g.retangulo.baixo - g.borda};
    }
  }
  return std::nullopt;
}

class DuplicacaoSimulada final : public DuplicacaoDaTela {
 public:
  DuplicacaoSimulada(std::shared_ptr<ContextoDaPlataforma> c, std::string dispositivo, ModoDeTela modo,
                     Retangulo saida, GiroDaSaida giro)
      : c_(std::move(c)),
        dispositivo_(std::move(dispositivo)),
        modo_(modo),
        saida_(saida),
        giro_(giro),
        desde_(c_->maquina->relogio().qpc()),
        conferido_(c_->maquina->relogio().monotonico()) {}

  ResultadoDoSo<QuadroDaTela> adquirir(Duracao limite) override {
    Relogio& r = c_->maquina->relogio();
    if (perdida_ || modo_mudou()) return std::unexpected(ERRO_DXGI_ACESSO_PERDIDO);
    const Duracao fim = r.monotonico() + limite;
    const std::int64_t f = std::max<std::int64_t>(1, r.qpc_frequencia());
    for (;;) {
      const std::int64_t agora = r.qpc();
      QuadroDaTela q;
      for (const auto& jogo : jogos_em_execucao(*c_->maquina)) {
        const auto quadros = quadros_do_jogo(jogo, desde_, agora, f);
        if (quadros.empty()) continue;
        const auto area = c_->maquina->consultar([&](const EstadoDaMaquina& e) { return cliente_do_jogo(e, jogo.pid); });
        if (!area) continue;
        q.ultima_apresentacao_qpc = std::max(q.ultima_apresentacao_qpc, quadros.back().apresentacao_qpc);
        q.sujos.push_back({area->esquerda - saida_.esquerda, area->topo - saida_.topo, area->direita - saida_.esquerda,
                           area->baixo - saida_.topo});
      }
      desde_ = agora;
      if (q.ultima_apresentacao_qpc != 0) return q;
      const Duracao resta = fim - r.monotonico();
      if (resta <= Duracao::zero()) return std::unexpected(ERRO_DXGI_ESPERA_ESGOTADA);
      r.dormir(std::min<Duracao>(resta, 1ms));
    }
  }

  void liberar() override {}
  GiroDaSaida giro() override { return giro_; }

 private:
  // A mode change on the display loses the duplication for good, as Windows does. The display is
  // looked at no more than ten times a second of the machine's clock.
  bool modo_mudou() {
    const Duracao agora = c_->maquina->relogio().monotonico();
    if (agora - conferido_ < 100ms) return false;
    conferido_ = agora;
    for (const auto& t : ler_hardware(*c_->maquina).telas)
      if (t.dispositivo == dispositivo_) perdida_ = !t.atual || *t.atual != modo_;
    return perdida_;
  }

  std::shared_ptr<ContextoDaPlataforma> c_;
  std::string dispositivo_;
  ModoDeTela modo_;
  Retangulo saida_;
  GiroDaSaida giro_;
  std::int64_t desde_;
  Duracao conferido_;
  bool perdida_ = false;
};

class CapturaSimulada final : public CapturaDaTela {
 public:
  explicit CapturaSimulada(std::shared_ptr<ContextoDaPlataforma> c) : c_(std::move(c)) {}

  ResultadoDoSo<std::unique_ptr<DuplicacaoDaTela>> duplicar(std::string_view dispositivo) override {
    if (auto f = efeito_em_codigo(*c_->maquina, "captura.duplicar", dispositivo)) return std::unexpected(*f);
    for (const auto& t : ler_hardware(*c_->maquina).telas) {
      if (t.dispositivo != dispositivo || !t.atual) continue;
      const Retangulo r{t.atual->x, t.atual->y, t.atual->x + static_cast<std::int32_t>(t.atual->largura),
                        t.atual->y + static_cast<std::int32_t>(t.atual->altura)};
      const GiroDaSaida giro = t.atual->orientacao == 1   ? GiroDaSaida::G90
                               : t.atual->orientacao == 2 ? GiroDaSaida::G180
                               : t.atual->orientacao == 3 ? GiroDaSaida::G270
                                                          : GiroDaSaida::Nenhum;
      return std::unique_ptr<DuplicacaoDaTela>(std::make_unique<DuplicacaoSimulada>(c_, t.dispositivo, *t.atual, r, giro));
    }
    return std::unexpected(ERRO_DXGI_INDISPONIVEL);
  }

  std::optional<std::uint32_t> adaptador_da_saida(std::string_view dispositivo) override {
    for (const auto& t : ler_hardware(*c_->maquina).telas)
      if (t.dispositivo == dispositivo) return static_cast<std::uint32_t>(t.placa);
    return std::nullopt;
  }

 private:
  std::shared_ptr<ContextoDaPlataforma> c_;
};

}  // namespace

std::shared_ptr<CapturaDaTela> criar_captura_simulada(std::shared_ptr<ContextoDaPlataforma> c) {
  return std::make_shared<CapturaSimulada>(std::move(c));
}

}  // namespace quelmo::so::simulado
