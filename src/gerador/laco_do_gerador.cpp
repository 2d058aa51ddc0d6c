#include "gerador/laco_do_gerador.hpp"

#include <algorithm>
#include <chrono>

#include <fmt/format.h>

#include "acesso/programas.hpp"
#include "acesso/sondas.hpp"
#include "gerador/chaves.hpp"
#include "gerador/confinamento.hpp"
#include "gerador/encaixe.hpp"
#include "medicao/fluxo_ao_vivo.hpp"
#include "base/log.hpp"
#include "base/textos.hpp"
#include "gerador/guarda_de_fps.hpp"
#include "so/plataforma.hpp"

namespace quelmo::gerador {
namespace {

using namespace std::chrono_literals;

double segundos(so::Duracao d) { return std::chrono::duration<double>(d).count(); }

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

namespace {

// The adapter under the game's display: its description and whether it is an integrated one beside a
// larger card.
struct PlacaDoJogo {
  std::optional<std::string> descricao;
  bool integrada = false;
};

PlacaDoJogo placa_da_saida(std::string_view dispositivo) {
  PlacaDoJogo r;
  so::Contadores* c = so::contadores();
  so::CapturaDaTela* cap = so::captura();
  if (!c || !cap) return r;
  std::vector<so::AdaptadorDxgi> lista;
  if (c->adaptadores_dxgi(lista) != 0) return r;
  const auto i = cap->adaptador_da_saida(dispositivo);
  if (!i || *i >= lista.size()) return r;
  const so::AdaptadorDxgi& a = lista[*i];
  if (a.hr_da_descricao < 0) return r;
  std::u16string d = a.descricao;
  if (const auto nul = d.find(u'\0'); nul != std::u16string::npos) d.resize(nul);
  r.descricao = std::string(base::aparar_ascii(base::de_utf16(d)));
  constexpr std::uint64_t GIB = 1'073'741'824;
  constexpr std::uint32_t SOFTWARE = 2;  // DXGI_ADAPTER_FLAG_SOFTWARE
  if (a.memoria_de_video < GIB)
    for (const auto& b : lista)
      if (!(b.flags & SOFTWARE) && (b.luid_alto != a.luid_alto || b.luid_baixo != a.luid_baixo) &&
          b.memoria_de_video > std::max<std::uint64_t>(2 * a.memoria_de_video, GIB - 1))
        r.integrada = true;
  return r;
}

std::string_view nome_do_giro(so::GiroDaSaida g) {
  switch (g) {
    case so::GiroDaSaida::G90: return "G90";
    case so::GiroDaSaida::G180: return "G180";
    case so::GiroDaSaida::G270: return "G270";
    default: return "Nenhum";
  }
}

// Strict overlap on all four sides: touching edges do not count.
bool sobrepoe(const so::Retangulo& a, const so::Retangulo& b) {
  return a.esquerda < b.direita && b.esquerda < a.direita && a.topo < b.baixo && b.topo < a.baixo;
}

bool toca_o_jogo(const so::QuadroDaTela& q, const so::Retangulo& captura) {
  if (!q.com_metadados) return true;
  for (const auto& r : q.sujos)
    if (sobrepoe(r, captura)) return true;
  for (const auto& r : q.destinos_movidos)
    if (sobrepoe(r, captura)) return true;
  return false;
}

std::string texto_do_so(so::CodigoDoSo c) { return acesso::texto_do_erro_do_so(c); }

}  // namespace

AreaDoGerador retangulo_da_captura(const AreaDoGerador& v, std::int32_t W, std::int32_t H, so::GiroDaSaida g) {
  switch (g) {
    case so::GiroDaSaida::G90: return {v.y, W - v.x - v.largura, v.altura, v.largura};
    case so::GiroDaSaida::G180: return {W - v.x - v.largura, H - v.y - v.altura, v.largura, v.altura};
    case so::GiroDaSaida::G270: return {H - v.y - v.altura, v.x, v.altura, v.largura};
    default: return v;
  }
}

FimDoLaco gerar_quadros(const PedidoDoGerador& pedido, const std::atomic<bool>& parar, std::uint64_t janela,
                        std::uint8_t teto) {
  so::Janelas* j = so::janelas();
  if (!j) return FimDoLaco::motivo("a janela sumiu");
  const auto cliente = area_cliente_na_tela(janela);
  if (!cliente) return FimDoLaco::motivo("a janela sumiu");
  const std::uint32_t pid = j->pid_da_janela(janela);
  const auto saida = saida_da_janela(janela);
  if (!saida) return FimDoLaco::erro("Não achei a saída de vídeo do monitor onde o jogo está.");
  const PlacaDoJogo placa = placa_da_saida(saida->dispositivo);
  const auto visivel = parte_visivel(*cliente, saida->retangulo);
  if (!visivel) return FimDoLaco::motivo("a janela está fora do monitor ou pequena demais");
  const std::uint32_t hz = teto_em_hz(saida->dispositivo);

  so::CapturaDaTela* captura = so::captura();
  if (!captura) return FimDoLaco::erro(mensagem_do_erro_de_captura(0, texto_do_so(so::ERRO_NAO_SUPORTADO)));
  auto duplicada = captura->duplicar(saida->dispositivo);
  if (!duplicada) return FimDoLaco::erro(mensagem_do_erro_de_captura(duplicada.error(), texto_do_so(duplicada.error())));
  so::DuplicacaoDaTela& dup = **duplicada;

  // The desktop format: settled by two frames in a row that agree, else the last seen, else 8-bit SDR.
  std::optional<so::FormatoDaTela> formato;
  bool repetido = false;  // the previous attempt gave a frame, of `formato`
  for (int i = 0; i < 20; ++i) {
    const auto q = dup.adquirir(100ms);
    if (!q) {
      if (q.error() == so::ERRO_DXGI_ACESSO_PERDIDO) return FimDoLaco::motivo(std::string(MOTIVO_TROCA_DE_MODO));
      repetido = false;
      continue;
    }
    dup.liberar();
    if (repetido && formato == q->formato) break;
    formato = q->formato;
    repetido = true;
  }
  const bool hdr = formato.value_or(so::FormatoDaTela::Bgra8) == so::FormatoDaTela::Rgba16f;
  const so::GiroDaSaida giro = dup.giro();
  const std::int32_t W = saida->retangulo.direita - saida->retangulo.esquerda;
  const std::int32_t H = saida->retangulo.baixo - saida->retangulo.topo;
  const AreaDoGerador rc = retangulo_da_captura(*visivel, W, H, giro);
  const so::Retangulo alvo{rc.x, rc.y, rc.x + rc.largura, rc.y + rc.altura};

  base::anotar_no_log(base::NivelDoLog::Info,
                      "gerador: " + placa.descricao.value_or("") + " em " + saida->dispositivo + " (" +
                          std::to_string(hz) + " Hz" + (hdr ? ", HDR" : "") +
                          (giro != so::GiroDaSaida::Nenhum ? ", girado " + std::string(nome_do_giro(giro)) : "") +
                          (placa.integrada ? ", placa integrada" : "") + "), " + std::to_string(visivel->largura) +
                          "x" + std::to_string(visivel->altura));
  const AreaDoGerador area{saida->retangulo.esquerda + visivel->x, saida->retangulo.topo + visivel->y,
                           visivel->largura, visivel->altura};
  bool leve = pedido.leve;
  escrever_estado_do_gerador([&](EstadoDoGerador& e) {
    leve = leve || e.leve;
    e.aviso_da_escala.reset();
    e.situacao = SituacaoDoGerador::Gerando;
    e.area = area;
    e.ampliada.reset();
    e.multiplicador = teto;
    e.erro.reset();
    e.hz = hz;
    e.hdr = hdr;
    e.placa = placa.descricao;
    e.integrada = placa.integrada;
  });
  const std::uint32_t niveis_configurados = ajustes_do_processo().niveis_dis;
  std::uint32_t niveis = leve ? std::min<std::uint32_t>(niveis_configurados, 2) : niveis_configurados;

  // The loop clock, and the QPC values of the outside brought onto it.
  const so::Duracao inicio = so::relogio().monotonico();
  const auto agora = [&] { return segundos(so::relogio().monotonico() - inicio); };
  const double frequencia = static_cast<double>(std::max<std::int64_t>(1, so::relogio().qpc_frequencia()));
  const double deslocamento = static_cast<double>(so::relogio().qpc()) / frequencia - agora();
  const auto no_relogio = [&](std::int64_t qpc) { return static_cast<double>(qpc) / frequencia - deslocamento; };

  std::optional<medicao::TransmissaoAoVivo> do_jogo;
  if (auto s = medicao::iniciar_presentmon_ao_vivo(pid, "QuelmoGerador", false))
    do_jogo.emplace(std::move(*s));
  else
    base::log_aviso("gerador: a guarda conta pela captura (PresentMon: " + s.error() + ")");
  GuardaDeFps guarda(do_jogo.has_value());
  const auto fechar_sessao_do_jogo = [&] {
    if (do_jogo) (void)medicao::encerrar_presentmon_ao_vivo(*do_jogo);
    do_jogo.reset();
  };
  struct AoSair {
    std::function<void()> f;
    ~AoSair() { f(); }
  } ao_sair{fechar_sessao_do_jogo};

  AdaptacaoDoMultiplicador adaptacao{.em_uso = teto};
  EstimativaDoIntervalo intervalo;
  ContadoresDoGerador n;
  double ultima_atualizacao = 0, ultimo_resumo = 0;
  ContadoresDoGerador na_atualizacao, no_resumo;
  std::optional<double> ultimo_real;
  for (;;) {
    if (j->tratar_mensagens(ID_DO_ATALHO_DO_GERADOR)) return FimDoLaco::parar();
    double t = agora();
    if (do_jogo) {
      const auto tempos = do_jogo->receber_todos();
      for (const std::int64_t q : tempos) guarda.quadro_do_jogo(no_relogio(q));
      if (tempos.empty() && !do_jogo->lendo()) {
        base::anotar_no_log(base::NivelDoLog::Warn, "gerador: o PresentMon parou; a guarda volta a contar pela captura");
        fechar_sessao_do_jogo();
        guarda.cair_para_captura(t);
      }
    }
    if (guarda.conferir_cegueira(t)) {
      base::anotar_no_log(base::NivelDoLog::Warn,
                          "gerador: o PresentMon não vê quadros do jogo; a guarda volta a contar pela captura");
      fechar_sessao_do_jogo();
    }
    const bool pausa = guarda.sessao_do_jogo_aberta() && guarda.sem_gerador();

    if (t - ultimo_resumo >= 10.0) {
      const double P = std::max(t - ultimo_resumo, 0.001);
      base::anotar_no_log(
          base::NivelDoLog::Info,
          fmt::format("gerador: 10 s · {:.0f} reais/s · {:.0f} gerados/s · {:.0f} iguais/s · {:.0f} fora do jogo/s · {} "
                      "recusados · escondida {:.0f}% (sem quadro {:.1f} s, guarda {:.1f} s, jogo atrás {:.1f} s) · {}× · "
                      "custo {:.1f} ms · {} · na tela {:.0f}/s, {:.0f}% das atualizações repetidas",
                      (n.reais - no_resumo.reais) / P, (n.gerados - no_resumo.gerados) / P,
                      (n.iguais - no_resumo.iguais) / P, (n.fora_do_jogo - no_resumo.fora_do_jogo) / P,
                      n.recusados - no_resumo.recusados, 0.0, 0.0, 0.0, 0.0, adaptacao.em_uso, n.custo_ms,
                      "placa sem medida", 0.0, 0.0));
      ultimo_resumo = t;
      no_resumo = n;
    }

    if (t - ultima_atualizacao > 0.5) {
      if (!j->existe(janela)) return FimDoLaco::erro(std::string(ERRO_O_JOGO_FECHOU));
      if (j->minimizada(janela)) return FimDoLaco::motivo("o jogo foi minimizado");
      if (area_cliente_na_tela(janela) != cliente) return FimDoLaco::motivo("a janela mudou de tamanho ou de lugar");
      const double p = t - ultima_atualizacao;
      const double r = static_cast<double>(n.reais - na_atualizacao.reais) / p;
      const double apresentados =
          static_cast<double>(n.reais + n.gerados - na_atualizacao.reais - na_atualizacao.gerados) / p;
      adaptacao.atualizar(r, teto, hz, pedido.sem_limite);
      const bool gerando = ultimo_real && t - *ultimo_real <= 2.0;
      escrever_estado_do_gerador([&](EstadoDoGerador& e) {
        e.fps_reais = uma_casa(r);
        e.fps_apresentados = uma_casa(apresentados);
        if (gerando && r > 0) {
          e.sessao.segundos += p;
          e.sessao.soma_do_jogo += r * p;
          e.sessao.soma_apresentados += apresentados * p;
        }
        e.comparacoes = static_cast<std::uint32_t>(guarda.amostras().size());
        e.contadores = n;
        e.multiplicador = adaptacao.em_uso;
        e.razao_fps = guarda.media();
        e.atraso_ms.reset();
        e.fps_exibidos.reset();
        e.situacao = gerando ? SituacaoDoGerador::Gerando : SituacaoDoGerador::SemQuadros;
      });
      ultima_atualizacao = t;
      na_atualizacao = n;
    }

    const PassoDaGuarda passo = guarda.passo(t);
    if (passo.tipo == PassoDaGuarda::Tipo::Perda) {
      if (niveis < niveis_configurados) {
        base::anotar_no_log(base::NivelDoLog::Warn,
                            fmt::format("gerador desligado pela guarda: razão de FPS {} (já no modo leve)", passo.razao));
        escrever_estado_do_gerador([&](EstadoDoGerador& e) {
          e.situacao = SituacaoDoGerador::DesligadoPorPerdaDeFps;
          e.razao_fps = passo.razao;
          e.fps_apresentados = 0;
        });
        return FimDoLaco::parar();
      }
      niveis = std::min<std::uint32_t>(niveis_configurados, 2);
      guarda.recomecar(t);
      base::anotar_no_log(base::NivelDoLog::Warn,
                          fmt::format("gerador: o jogo perdia FPS (razão {}); modo leve, conferindo de novo", passo.razao));
      escrever_estado_do_gerador([](EstadoDoGerador& e) {
        e.leve = true;
        e.razao_fps.reset();
      });
    }

    if (pausa) {
      so::relogio().dormir(8ms);
    } else {
      const auto q = dup.adquirir(8ms);
      if (!q) {
        if (q.error() == so::ERRO_DXGI_ACESSO_PERDIDO) return FimDoLaco::motivo(std::string(MOTIVO_TROCA_DE_MODO));
        if (q.error() != so::ERRO_DXGI_ESPERA_ESGOTADA) return FimDoLaco::erro("captura: " + texto_do_so(q.error()));
      } else {
        if (q->ultima_apresentacao_qpc != 0) {
          if (!toca_o_jogo(*q, alvo)) {
            ++n.fora_do_jogo;
          } else if (q->formato != formato.value_or(so::FormatoDaTela::Bgra8)) {
            dup.liberar();
            return FimDoLaco::motivo("o formato da tela mudou (HDR)");
          } else {
            t = agora();
            if (ultimo_real) intervalo.novo_real(t - *ultimo_real);
            guarda.quadro_capturado(t);
            ++n.reais;
            ultimo_real = t;
          }
        }
        dup.liberar();
      }
    }
    if (parar.load()) return FimDoLaco::parar();
  }
}

}  // namespace quelmo::gerador
