#include "gerador/laco_do_gerador.hpp"

#include <algorithm>
#include <chrono>

#include "acesso/sondas.hpp"
#include "base/log.hpp"
#include "base/textos.hpp"
#include "gerador/guarda_de_fps.hpp"
#include "so/plataforma.hpp"

namespace quelmo::gerador {
namespace {

using namespace std::chrono_literals;

double segundos(so::Duracao d) { return std::chrono::duration<double>(d).count(); }

std::optional<AreaDoGerador> cliente_do_jogo(so::Janelas& j, std::uint64_t janela) {
  const auto c = j.retangulo_do_cliente(janela);
  if (!c) return std::nullopt;
  const auto p = j.cliente_para_tela(janela, {0, 0});
  if (!p) return std::nullopt;
  return AreaDoGerador{p->x, p->y, c->direita - c->esquerda, c->baixo - c->topo};
}

// QUELMO_FG_SEM_TETO set (any value): no ceiling. Else the output's rate, the primary's, or 0.
std::uint32_t teto_em_hz(const std::string& dispositivo) {
  if (so::sistema().ambiente("QUELMO_FG_SEM_TETO")) return 0;
  const auto monitores = acesso::listar_monitores(false);
  for (const auto& m : monitores)
    if (base::minusculas_ascii(m.dispositivo) == base::minusculas_ascii(dispositivo)) return m.hz_atual;
  for (const auto& m : monitores)
    if (m.principal) return m.hz_atual;
  return 0;
}

}  // namespace

std::optional<SaidaDoJogo> saida_da_janela(std::uint64_t janela) {
  so::Janelas* j = so::janelas();
  if (!j) return std::nullopt;
  const auto monitor = j->monitor_da_janela(janela);
  if (!monitor) return std::nullopt;
  for (const auto& m : acesso::listar_monitores(false)) {
    const auto modo = so::telas().modo(m.dispositivo, so::MODO_ATUAL);
    if (!modo) continue;
    const so::Retangulo r{modo->x, modo->y, modo->x + static_cast<std::int32_t>(modo->largura),
                          modo->y + static_cast<std::int32_t>(modo->altura)};
    if (r == *monitor) return SaidaDoJogo{m.dispositivo, r, m.hz_atual};
  }
  return std::nullopt;
}

std::optional<AreaDoGerador> parte_visivel(const AreaDoGerador& c, const so::Retangulo& s) {
  const std::int64_t esquerda = std::max<std::int64_t>(c.x, s.esquerda);
  const std::int64_t topo = std::max<std::int64_t>(c.y, s.topo);
  const std::int64_t l = std::min<std::int64_t>(std::int64_t{c.x} + c.largura, s.direita) - esquerda;
  const std::int64_t a = std::min<std::int64_t>(std::int64_t{c.y} + c.altura, s.baixo) - topo;
  if (l < 320 || a < 200) return std::nullopt;
  return AreaDoGerador{static_cast<std::int32_t>(esquerda - s.esquerda), static_cast<std::int32_t>(topo - s.topo),
                       static_cast<std::int32_t>(l), static_cast<std::int32_t>(a)};
}

FimDoLaco gerar_quadros(const PedidoDoGerador& pedido, const std::atomic<bool>& parar, std::uint64_t janela,
                        std::uint8_t teto) {
  so::Janelas* j = so::janelas();
  if (!j) return FimDoLaco::motivo("a janela sumiu");
  const auto cliente = cliente_do_jogo(*j, janela);
  if (!cliente) return FimDoLaco::motivo("a janela sumiu");
  const auto saida = saida_da_janela(janela);
  if (!saida) return FimDoLaco::erro("Não achei a saída de vídeo do monitor onde o jogo está.");
  const auto visivel = parte_visivel(*cliente, saida->retangulo);
  if (!visivel) return FimDoLaco::motivo("a janela está fora do monitor ou pequena demais");
  const std::uint32_t hz = teto_em_hz(saida->dispositivo);
  const AreaDoGerador area{saida->retangulo.esquerda + visivel->x, saida->retangulo.topo + visivel->y,
                           visivel->largura, visivel->altura};
  base::anotar_no_log(base::NivelDoLog::Info, "gerador: " + saida->dispositivo + " (" + std::to_string(hz) +
                                                   " Hz), " + std::to_string(visivel->largura) + "x" +
                                                   std::to_string(visivel->altura));
  escrever_estado_do_gerador([&](EstadoDoGerador& e) {
    e.situacao = SituacaoDoGerador::Gerando;
    e.area = area;
    e.ampliada.reset();
    e.multiplicador = teto;
    e.erro.reset();
    e.hz = hz;
    e.hdr = false;
    e.placa.reset();
    e.integrada = false;
    e.aviso_da_escala.reset();
  });

  const so::Duracao inicio = so::relogio().monotonico();
  const auto agora = [&] { return segundos(so::relogio().monotonico() - inicio); };
  AdaptacaoDoMultiplicador adaptacao{.em_uso = teto};
  double ultima_checagem = 0;
  std::uint64_t reais = 0, reais_na_ultima = 0;
  std::optional<double> ultimo_real;
  for (;;) {
    if (j->tratar_mensagens(ID_DO_ATALHO_DO_GERADOR)) return FimDoLaco::parar();
    const double t = agora();
    if (t - ultima_checagem > 0.5) {
      if (!j->existe(janela)) return FimDoLaco::erro(std::string(ERRO_O_JOGO_FECHOU));
      if (j->minimizada(janela)) return FimDoLaco::motivo("o jogo foi minimizado");
      if (cliente_do_jogo(*j, janela) != cliente) return FimDoLaco::motivo("a janela mudou de tamanho ou de lugar");
      const double p = t - ultima_checagem;
      const double r = static_cast<double>(reais - reais_na_ultima) / p;
      adaptacao.atualizar(r, teto, hz, pedido.sem_limite);
      const bool gerando = ultimo_real && t - *ultimo_real <= 2.0;
      escrever_estado_do_gerador([&](EstadoDoGerador& e) {
        e.fps_reais = uma_casa(r);
        e.fps_apresentados = uma_casa(r);
        e.multiplicador = adaptacao.em_uso;
        e.situacao = gerando ? SituacaoDoGerador::Gerando : SituacaoDoGerador::SemQuadros;
      });
      ultima_checagem = t;
      reais_na_ultima = reais;
    }
    so::relogio().dormir(8ms);
    if (parar.load()) return FimDoLaco::parar();
  }
}

}  // namespace quelmo::gerador
