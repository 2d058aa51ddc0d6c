/*
 * Runs frame generation over one game window, from opening the capture to the reason the run ends.
 * gerar_quadros builds a Geracao, takes it through its opening phases in a fixed order and then
 * stays in its loop. A cycle reads the present times, sets the window's visibility, consults the
 * guard, takes a desktop frame and presents what is due. Real frames go from the duplication to
 * the card, and then either fill a queue of timed entries or, in synchronized mode, define a pair
 * of times to interpolate between. Times are seconds on one loop clock, onto which outside QPC
 * values are converted.
 */
#include "gerador/laco_do_gerador.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <deque>
#include <functional>

#include <fmt/format.h>

#include "acesso/programas.hpp"
#include "acesso/sondas.hpp"
#include "base/textos.hpp"
#include "gerador/chaves.hpp"
#include "gerador/confinamento.hpp"
#include "gerador/cronometro.hpp"
#include "gerador/cursor.hpp"
#include "gerador/encaixe.hpp"
#include "gerador/gpu_do_gerador.hpp"
#include "gerador/guarda_de_fps.hpp"
#include "gerador/programa_de_geracao.hpp"
#include "medicao/fluxo_ao_vivo.hpp"
#include "so/log.hpp"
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

// Finds the output by geometry: the window's monitor rectangle must equal the position and size of
// a display's current mode. A display whose mode cannot be read is passed over, and no exact match
// gives an empty answer.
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

// Cuts the client area to the output and makes it relative to the output's corner. With an output
// from 0 to 1920, a window at x = -100 that is 1380 wide gives x = 0 and width 1280. The sums are
// 64-bit so that extreme coordinates cannot overflow.
std::optional<AreaDoGerador> parte_visivel(const AreaDoGerador& c, const so::Retangulo& s) {
  const std::int64_t esquerda = std::max<std::int64_t>(c.x, s.esquerda);
  const std::int64_t topo = std::max<std::int64_t>(c.y, s.topo);
  const std::int64_t l = std::min<std::int64_t>(std::int64_t{c.x} + c.largura, s.direita) - esquerda;
  const std::int64_t a = std::min<std::int64_t>(std::int64_t{c.y} + c.altura, s.baixo) - topo;
  // With no overlap the width or height comes out zero or negative, so this same test turns that
  // case away.
  if (l < 320 || a < 200) return std::nullopt;
  return AreaDoGerador{static_cast<std::int32_t>(esquerda - s.esquerda), static_cast<std::int32_t>(topo - s.topo),
                       static_cast<std::int32_t>(l), static_cast<std::int32_t>(a)};
}

namespace {

// The adapter under the game's display: its description and whether it is an integrated one beside a
// larger card.
struct PlacaDoJogo {
  // Empty when the adapter list, the output's index or the description could not be read; the run
  // goes on without it.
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
  // The text may carry NUL padding from a fixed-length field, so it is cut before the conversion.
  if (const auto nul = d.find(u'\0'); nul != std::u16string::npos) d.resize(nul);
  r.descricao = std::string(base::aparar_ascii(base::de_utf16(d)));
  constexpr std::uint64_t GIB = 1'073'741'824;
  constexpr std::uint32_t SOFTWARE = 2;  // DXGI_ADAPTER_FLAG_SOFTWARE
  // An adapter of 128 MiB beside one of 8 GiB counts as integrated. One of 700 MiB beside 1 GiB
  // does not, since the other must have more than twice its memory. Comparing the LUIDs keeps the
  // adapter from being matched with itself.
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
  // With no metadata there is no telling what changed, so the frame counts as touching the game
  // rather than being lost.
  if (!q.com_metadados) return true;
  for (const auto& r : q.sujos)
    if (sobrepoe(r, captura)) return true;
  for (const auto& r : q.destinos_movidos)
    if (sobrepoe(r, captura)) return true;
  return false;
}

std::string texto_do_so(so::CodigoDoSo c) { return acesso::texto_do_erro_do_so(c); }

// DuplicateOutput1 with the formats the generator takes (FP16 only when QUELMO_FG_FP16 is set), unless
// QUELMO_FG_CAPTURA_ANTIGA is; the old duplication when the output has no newer interface or the newer
// call refuses for a reason the old one may not share. The error side is the text the run ends with.
Resultado<std::unique_ptr<so::DuplicacaoDaTela>> duplicar_a_saida(so::CapturaDaTela& captura,
                                                                   const std::string& dispositivo,
                                                                   const std::shared_ptr<so::DispositivoDaPlaca>& placa,
                                                                   bool integrada) {
  const auto recusada = [](so::CodigoDoSo c) { return mensagem_do_erro_de_captura(c, texto_do_so(c)); };
  if (!so::sistema().ambiente("QUELMO_FG_CAPTURA_ANTIGA")) {
    static constexpr so::FormatoDaTela ambos[] = {so::FormatoDaTela::Rgba16f, so::FormatoDaTela::Bgra8};
    static constexpr so::FormatoDaTela so_fp16[] = {so::FormatoDaTela::Rgba16f};
    const std::span<const so::FormatoDaTela> formatos =
        so::sistema().ambiente("QUELMO_FG_FP16") ? std::span<const so::FormatoDaTela>(so_fp16)
                                                 : std::span<const so::FormatoDaTela>(ambos);
    auto nova = captura.duplicar_com_formatos(dispositivo, placa, formatos);
    if (nova && *nova) return std::move(*nova);
    // A call that succeeds but hands over nothing counts as code 0. It is logged like a refusal
    // and still goes on to the old duplication.
    const so::CodigoDoSo c = nova ? 0 : nova.error();
    if (c == so::ERRO_DXGI_INDISPONIVEL || (c == so::ERRO_DXGI_NAO_SUPORTADO && integrada)) return falha(recusada(c));
    if (c != so::ERRO_SEM_INTERFACE)
      base::anotar_no_log(base::NivelDoLog::Info,
                          "gerador: DuplicateOutput1 recusou (" + texto_do_so(c) + "); vai pela captura antiga");
  }
  auto antiga = captura.duplicar(dispositivo, placa);
  if (!antiga) return falha(recusada(antiga.error()));
  if (!*antiga) return falha(recusada(0));
  return std::move(*antiga);
}

}  // namespace

// Turns a rectangle of the upright desktop into the unrotated image that the duplication delivers.
// W and H are the desktop's size, after rotation. For G90 on a 1080 x 1920 desktop, {100, 200,
// 800, 600} becomes {200, 180, 600, 800}, since 1080 - 100 - 800 = 180; width and height change
// places.
AreaDoGerador retangulo_da_captura(const AreaDoGerador& v, std::int32_t W, std::int32_t H, so::GiroDaSaida g) {
  switch (g) {
    case so::GiroDaSaida::G90: return {v.y, W - v.x - v.largura, v.altura, v.largura};
    case so::GiroDaSaida::G180: return {W - v.x - v.largura, H - v.y - v.altura, v.largura, v.altura};
    case so::GiroDaSaida::G270: return {H - v.y - v.altura, v.x, v.altura, v.largura};
    default: return v;
  }
}

namespace {

// One run over a stable game window. Each phase picks up what the earlier ones opened; the members
// are let go in the reverse of their order here, the card's pieces after the window and the streams.
class Geracao {
 public:
  // The request and the stop flag are held by reference and must outlive the run. The multiplier
  // in use starts at the ceiling and adapts from there.
  Geracao(const PedidoDoGerador& pedido, const std::atomic<bool>& parar, std::uint64_t janela, std::uint8_t teto)
      : pedido(pedido), parar(parar), janela(janela), teto(teto), adaptacao{.em_uso = teto} {}
  Geracao(const Geracao&) = delete;
  Geracao& operator=(const Geracao&) = delete;
  ~Geracao();

  // The phases before the loop, in order; each returns the run's end when it cannot go on.
  std::optional<FimDoLaco> abrir_a_captura();
  std::optional<FimDoLaco> assentar_o_formato();
  std::optional<FimDoLaco> preparar_a_placa();
  std::optional<FimDoLaco> abrir_a_janela();
  void comecar();
  FimDoLaco laco();

 private:
  // One cycle of the loop, by step.
  void ler_as_transmissoes(double t);
  void mostrar_ou_esconder(double t, bool pausa);
  void resumir(double t);
  std::optional<FimDoLaco> atualizar(double t);
  std::optional<FimDoLaco> seguir_a_guarda(double t);
  std::optional<FimDoLaco> capturar(so::Duracao espera);
  void receber_o_real(const so::QuadroDaTela& q);
  void seguir_o_jogo(double x, double t);
  void apresentar_a_vez();

  void notar_o_ponteiro(const so::QuadroDaTela& q);
  bool passo_do_cursor();
  double agora() const { return segundos(so::relogio().monotonico() - inicio); }
  // Ticks to loop seconds: at 10,000,000 ticks per second and an offset of 5000 s, a QPC value of
  // 50,020,000,000 is 5002 - 5000 = 2 s.
  double no_relogio(std::int64_t qpc) const { return static_cast<double>(qpc) / frequencia - deslocamento; }
  static void fechar(std::optional<medicao::TransmissaoAoVivo>& s);
  void apresentar(bool gerado, float t);
  void descartar_a_fila();
  double medir_movimento();

  const PedidoDoGerador& pedido;
  const std::atomic<bool>& parar;
  const std::uint64_t janela;
  const std::uint8_t teto;

  // The game's window and output, the card under it and the output's duplication.
  so::Janelas* j = nullptr;
  // Read once at the start. The sizes of the run derive from it, so atualizar ends the run when a
  // new reading differs.
  std::optional<AreaDoGerador> cliente;
  std::uint32_t pid = 0;
  std::optional<SaidaDoJogo> saida;
  PlacaDoJogo placa_do_jogo;
  // Relative to the output's corner, unlike `area` below, which is in desktop coordinates.
  std::optional<AreaDoGerador> visivel;
  std::uint32_t hz = 0;
  std::shared_ptr<so::DispositivoDaPlaca> placa;
  std::unique_ptr<GpuDoGerador> gpu;
  // The level count from the settings. A smaller gpu->niveis_dis is how seguir_a_guarda knows that
  // the light mode is already on.
  std::uint32_t niveis_configurados = 0;
  std::unique_ptr<so::DuplicacaoDaTela> dup;

  // What the capture says of the pointer, kept until the own cursor takes it.
  std::optional<so::PosicaoDoPonteiro> ponteiro;
  std::optional<FormaDoCursor> forma_nova;
  std::vector<std::uint8_t> buffer_da_forma;

  // The desktop format, and the game's rectangle in the duplicated image and on the desktop.
  std::optional<so::FormatoDaTela> formato;
  bool hdr = false;
  so::GiroDaSaida giro = so::GiroDaSaida::Nenhum;
  std::int32_t W = 0, H = 0;
  // alvo and captado are the same rectangle of the duplicated image: edges for the overlap test
  // against changed regions, origin and size for the card.
  so::Retangulo alvo{};
  Retangulo captado{};
  AreaDoGerador area{};

  // The fit into the whole output, the window over the game and what it shows.
  std::optional<Retangulo> encaixe;
  std::optional<std::string> aviso;
  CursorDoSistema cursor;
  bool sincronizado = false;
  std::unique_ptr<so::JanelaDoGerador> saida_na_tela;
  // Set by apresentar just before the card draws, and read by the callback that hands the frame to
  // the window.
  so::NotaDoQuadro nota;
  JanelaDeApresentacao apresentacao;
  double intervalo_de_exibicao = 0;

  // The own cursor: the newest shape on the card, and where it is drawn.
  bool cursor_proprio = false;
  struct {
    bool tem = false;
    std::int32_t quente_x = 0, quente_y = 0;
    std::uint32_t largura = 0, altura = 0;
  } forma_no_cartao;
  RetanguloDoCursor desenhado;

  // The loop clock, and the QPC values of the outside brought onto it.
  so::Duracao inicio{};
  double frequencia = 1, deslocamento = 0;

  // do_jogo feeds the guard with the game's presents; na_tela gives the rate at which this
  // program's own frames are shown. Either may be missing.
  std::optional<medicao::TransmissaoAoVivo> do_jogo, na_tela;
  std::optional<GuardaDeFps> guarda;
  std::unique_ptr<CronometroDaPlaca> cronometro;
  ClipDoCursor clip;
  bool comecou = false;  // from here on, the end of the run puts back what the run took

  AdaptacaoDoMultiplicador adaptacao;
  EstimativaDoIntervalo intervalo;
  ContadoresDoGerador n;
  double ultima_atualizacao = 0, ultimo_resumo = 0;
  // The counters in `n` run on for the whole run. These copies are subtracted from it to get the
  // figures of one half-second or ten-second period.
  ContadoresDoGerador na_atualizacao, no_resumo;
  std::optional<double> ultimo_real;
  std::deque<double> anel_na_tela;
  std::deque<EntradaDoPlano> fila;
  // The fraction of a present that contagem_automatica carries from one real frame to the next.
  double sobra = 0;
  // Synchronized mode: smoothed present times, the game's interval, the pair to interpolate in.
  std::optional<double> apresentacao_suave, intervalo_do_jogo, ema_do_jogo, ema_da_latencia, atraso;
  std::optional<double> suave_anterior;
  // Ends of the interpolation pair, as smoothed present times of the last two real frames. They
  // mean something only while par_pronto is true.
  double par_a = 0, par_b = 0;
  bool par_pronto = false;
  std::uint64_t apresentacoes = 0, com_conteudo_novo = 0, apresentacoes_no_resumo = 0, novas_no_resumo = 0;
  bool primeiro_real_pendente = false;  // no present of the newest real frame yet
  double apresentacao_do_ultimo = 0;      // its present time on the loop clock
  // The window: shown by the loop's rule, hidden time kept per reason.
  bool mostrada = true;
  double escondida_desde = 0, escondida_total = 0, escondida_no_resumo = 0;
  std::array<double, 3> por_motivo{}, por_motivo_no_resumo{};  // sem quadro, guarda, jogo atrás
  double ciclo_anterior = 0;
};

Geracao::~Geracao() {
  // A run that ended in an earlier phase has hidden no cursor and confined nothing. abrir_a_janela
  // gives the cursor back itself when the window fails to open.
  if (!comecou) return;
  fechar(do_jogo);
  fechar(na_tela);
  // The window goes first, so the system cursor comes back when nothing of the generator covers
  // the game.
  saida_na_tela.reset();
  devolver_cursor_do_sistema(cursor);
  soltar_cursor(clip);
}

std::optional<FimDoLaco> Geracao::abrir_a_captura() {
  j = so::janelas();
  if (!j) return FimDoLaco::motivo("a janela sumiu");
  cliente = area_cliente_na_tela(janela);
  if (!cliente) return FimDoLaco::motivo("a janela sumiu");
  pid = j->pid_da_janela(janela);
  saida = saida_da_janela(janela);
  if (!saida) return FimDoLaco::erro("Não achei a saída de vídeo do monitor onde o jogo está.");
  placa_do_jogo = placa_da_saida(saida->dispositivo);
  visivel = parte_visivel(*cliente, saida->retangulo);
  if (!visivel) return FimDoLaco::motivo("a janela está fora do monitor ou pequena demais");
  hz = teto_em_hz(saida->dispositivo);

  so::CapturaDaTela* captura = so::captura();
  if (!captura) return FimDoLaco::erro(mensagem_do_erro_de_captura(0, texto_do_so(so::ERRO_NAO_SUPORTADO)));
  auto placa_aberta = captura->abrir_placa(saida->dispositivo);
  if (!placa_aberta) return FimDoLaco::erro(placa_aberta.error());
  // One device serves the generator, the duplication and the window, which lets the captured
  // texture be handed straight to the generator's passes.
  placa = *placa_aberta;
  auto criada = GpuDoGerador::criar(placa, programa_de_geracao());
  if (!criada) return FimDoLaco::erro(criada.error());
  gpu = std::move(*criada);
  niveis_configurados = ajustes_do_processo().niveis_dis;
  bool leve = pedido.leve;
  // The light mode also comes from the shared state, where seguir_a_guarda records it, so a later
  // run can start light without being asked.
  if (!leve) leve = estado_do_gerador().leve;
  // The minimum keeps a setting of 1 as it is: the light mode lowers the level count and never
  // raises it.
  gpu->niveis_dis = leve ? std::min<std::uint32_t>(niveis_configurados, 2) : niveis_configurados;

  auto duplicada = duplicar_a_saida(*captura, saida->dispositivo, placa, placa_do_jogo.integrada);
  if (!duplicada) return FimDoLaco::erro(duplicada.error());
  dup = std::move(*duplicada);
  return std::nullopt;
}

// Must run while the frame is still held, because the shape is read from the duplication. A frame
// without pointer news keeps the last position, and a shape that cannot be read keeps the one
// still pending.
void Geracao::notar_o_ponteiro(const so::QuadroDaTela& q) {
  if (q.atualizacao_do_ponteiro_qpc != 0) ponteiro = q.ponteiro;
  if (q.tamanho_da_forma != 0)
    if (auto f = capturar_forma_do_cursor(*dup, q.tamanho_da_forma, buffer_da_forma)) forma_nova = std::move(f);
}

// The desktop format: settled by two frames in a row that agree, else the last seen, else 8-bit SDR.
std::optional<FimDoLaco> Geracao::assentar_o_formato() {
  bool repetido = false;  // the previous attempt gave a frame, of `formato`
  // Twenty tries of at most 100 ms bound the wait to about two seconds on a desktop where nothing
  // moves.
  for (int i = 0; i < 20; ++i) {
    const auto q = dup->adquirir(100ms);
    if (!q) {
      if (q.error() == so::ERRO_DXGI_ACESSO_PERDIDO) return FimDoLaco::motivo(std::string(MOTIVO_TROCA_DE_MODO));
      // A failed attempt breaks the pair: the next frame must be confirmed again even if it has
      // the same format.
      repetido = false;
      continue;
    }
    // The pointer's first position and shape come with these frames and only once.
    notar_o_ponteiro(*q);
    // The duplication holds one frame at a time, so this one is given back before the next is
    // asked for.
    dup->liberar();
    if (repetido && formato == q->formato) break;
    formato = q->formato;
    repetido = true;
  }
  hdr = formato.value_or(so::FormatoDaTela::Bgra8) == so::FormatoDaTela::Rgba16f;
  return std::nullopt;
}

// The card's images for the game's rectangle as captured, and the enlarged one when it is fitted.
std::optional<FimDoLaco> Geracao::preparar_a_placa() {
  giro = dup->giro();
  // The output's size as the desktop sees it, rotation included, which is what
  // retangulo_da_captura expects.
  W = saida->retangulo.direita - saida->retangulo.esquerda;
  H = saida->retangulo.baixo - saida->retangulo.topo;
  const AreaDoGerador rc = retangulo_da_captura(*visivel, W, H, giro);
  alvo = {rc.x, rc.y, rc.x + rc.largura, rc.y + rc.altura};
  captado = rc;
  // The card gets the upright size and the rotation, while alvo and captado stay in the
  // orientation of the captured image. Swapping the two would turn width into height on a rotated
  // output.
  if (auto r = gpu->preparar(static_cast<std::uint32_t>(visivel->largura), static_cast<std::uint32_t>(visivel->altura),
                             hdr, static_cast<std::uint32_t>(giro));
      !r)
    return FimDoLaco::erro(r.error());

  base::anotar_no_log(base::NivelDoLog::Info,
                      "gerador: " + placa_do_jogo.descricao.value_or("") + " em " + saida->dispositivo + " (" +
                          std::to_string(hz) + " Hz" + (hdr ? ", HDR" : "") +
                          (giro != so::GiroDaSaida::Nenhum ? ", girado " + std::string(nome_do_giro(giro)) : "") +
                          (placa_do_jogo.integrada ? ", placa integrada" : "") + "), " +
                          std::to_string(visivel->largura) + "x" + std::to_string(visivel->altura));
  area = {saida->retangulo.esquerda + visivel->x, saida->retangulo.topo + visivel->y, visivel->largura,
          visivel->altura};

  // Scale: the game's image fitted into the whole output, enlarged on the card.
  if (pedido.escala) {
    // No fit is not an error: the run goes on with the window over the game at its own size.
    encaixe = encaixar_na_tela(visivel->largura, visivel->altura, W, H);
    if (encaixe)
      if (auto r = gpu->preparar_a_escala(static_cast<std::uint32_t>(encaixe->largura),
                                          static_cast<std::uint32_t>(encaixe->altura));
          !r)
        return FimDoLaco::erro(r.error());
    aviso = aviso_da_escala_para(static_cast<std::uint32_t>(W), static_cast<std::uint32_t>(H),
                                 static_cast<std::uint32_t>(visivel->largura),
                                 static_cast<std::uint32_t>(visivel->altura), static_cast<std::uint32_t>(*pedido.escala));
  }
  // Below a multiplier of 2 there is no frame to generate between real ones.
  gpu->so_copia = teto < 2;
  return std::nullopt;
}

// The generator's window over the game (or over the whole output, when fitted), and the own cursor.
std::optional<FimDoLaco> Geracao::abrir_a_janela() {
  // The own cursor: with the fit on an unrotated output the system cursor can be hidden while the
  // window shows, once the Magnification API is up.
  if (encaixe && giro == so::GiroDaSaida::Nenhum) {
    so::Janelas* j = so::janelas();
    // Only the ability to hide is set up here. The cursor itself is hidden in comecar, once the
    // window is open and the destructor is ready to undo it.
    cursor.estado = j && j->iniciar_lupa() ? CursorDoSistema::Iniciado : CursorDoSistema::Falhou;
  }
  // One present per display interval needs a known refresh rate and room for at least one
  // generated frame. Otherwise the queue of timed entries is used.
  sincronizado = pedido.automatico && !pedido.sem_limite && hz != 0 && teto >= 2;

  so::JanelasDoGerador* janelas_do_gerador = so::janela_do_gerador();
  if (!janelas_do_gerador) return FimDoLaco::erro("a janela do gerador não abriu: " + texto_do_so(so::ERRO_NAO_SUPORTADO));
  const AreaDoGerador sobre = encaixe ? AreaDoGerador{saida->retangulo.esquerda, saida->retangulo.topo, W, H} : area;
  auto aberta = janelas_do_gerador->abrir(
      placa, {.area = {sobre.x, sobre.y, sobre.x + sobre.largura, sobre.y + sobre.altura},
              .mostrar_na_captura = pedido.mostrar_na_captura,
              .hdr = hdr,
              .com_espera = sincronizado});
  if (!aberta) {
    // The destructor does nothing before comecou is set, so this exit has to undo the cursor's
    // set-up itself.
    devolver_cursor_do_sistema(cursor);
    return FimDoLaco::erro(aberta.error());
  }
  saida_na_tela = std::move(*aberta);
  // The callback keeps `this`, which holds because a Geracao can be neither copied nor moved. It
  // reads the note at the moment of the call, so the note must be current by then.
  apresentacao = {
      .back_buffer = {saida_na_tela->back_buffer(), static_cast<std::uint32_t>(sobre.largura),
                      static_cast<std::uint32_t>(sobre.altura)},
      .formato = hdr ? so::FormatoDaPlaca::Rgba16f : so::FormatoDaPlaca::Bgra8,
      .escala = encaixe.has_value(),
      .encaixe = encaixe.value_or(Retangulo{}),
      .com_espera = saida_na_tela->tem_espera(),
      .apresentar = [this](std::uint32_t intervalo) { saida_na_tela->apresentar(intervalo, nota); }};
  // Stays 0 when the rate is unknown; the synchronized mode, which uses it, is off in that case.
  intervalo_de_exibicao = hz ? 1.0 / hz : 0.0;

  cursor_proprio = encaixe && giro == so::GiroDaSaida::Nenhum;
  // Uses the pointer position and shape gathered while the format was settling. The answer is
  // dropped because nothing has been drawn yet that would need drawing again.
  if (cursor_proprio) (void)passo_do_cursor();
  return std::nullopt;
}

// True when what is drawn changed. A shape the card refuses leaves the previous one.
bool Geracao::passo_do_cursor() {
  bool mudou = false;
  if (forma_nova) {
    // Taken out before the upload, so a shape that the card refuses is not tried again on later
    // frames.
    FormaDoCursor f = std::move(*forma_nova);
    forma_nova.reset();
    if (gpu->subir_forma_do_cursor(std::move(f.pixels), f.largura, f.altura)) {
      forma_no_cartao = {true, f.quente_x, f.quente_y, f.largura, f.altura};
      mudou = true;
    }
  }
  RetanguloDoCursor r;
  // Reads *encaixe without a test, so this step may run only when cursor_proprio is set, which
  // requires a fit.
  if (ponteiro && ponteiro->visivel && forma_no_cartao.tem)
    r = retangulo_do_cursor(ponteiro->x, ponteiro->y, forma_no_cartao.quente_x, forma_no_cartao.quente_y,
                            forma_no_cartao.largura, forma_no_cartao.altura, captado, *encaixe);
  if (r != desenhado) mudou = true;
  desenhado = r;
  apresentacao.cursor_visivel = r.visivel;
  apresentacao.cursor = r.r;
  return mudou;
}

// The run is on: its state for the page, the loop clock, the PresentMon streams, the guard.
void Geracao::comecar() {
  escrever_estado_do_gerador([&](EstadoDoGerador& e) {
    e.aviso_da_escala = aviso;
    e.situacao = SituacaoDoGerador::Gerando;
    e.area = area;
    if (encaixe)
      e.ampliada = AreaDoGerador{encaixe->x + saida->retangulo.esquerda, encaixe->y + saida->retangulo.topo,
                                 encaixe->largura, encaixe->altura};
    else
      e.ampliada.reset();
    e.multiplicador = teto;
    e.erro.reset();
    e.hz = hz;
    e.hdr = hdr;
    e.placa = placa_do_jogo.descricao;
    e.integrada = placa_do_jogo.integrada;
  });

  // Must come before the first call to agora(), which measures from here.
  inicio = so::relogio().monotonico();
  frequencia = static_cast<double>(std::max<std::int64_t>(1, so::relogio().qpc_frequencia()));
  // The difference between the two clocks at one moment. no_relogio subtracts it, so QPC times and
  // agora() can be compared directly.
  deslocamento = static_cast<double>(so::relogio().qpc()) / frequencia - agora();

  if (auto s = medicao::iniciar_presentmon_ao_vivo(pid, "QuelmoGerador", false))
    do_jogo.emplace(std::move(*s));
  else
    base::log_aviso("gerador: a guarda conta pela captura (PresentMon: " + s.error() + ")");
  // Without the game's stream the guard starts out counting captured frames, so a failed
  // PresentMon session costs a warning and not the run.
  guarda.emplace(do_jogo.has_value());
  cronometro = CronometroDaPlaca::criar(*placa);
  if (auto s = medicao::iniciar_presentmon_ao_vivo(so::processos().pid_proprio(), "QuelmoNaTela", true))
    na_tela.emplace(std::move(*s));
  // Set before the cursor is hidden, so that whatever ends the run from here on brings it back.
  comecou = true;

  if (cursor.estado == CursorDoSistema::Iniciado)
    if (so::Janelas* j = so::janelas(); j && j->mostrar_cursor_do_sistema(false)) cursor.escondido = true;
  // Starts the count of hidden time now, leaving the set-up out of it.
  ciclo_anterior = agora();
}

void Geracao::fechar(std::optional<medicao::TransmissaoAoVivo>& s) {
  if (s) (void)medicao::encerrar_presentmon_ao_vivo(*s);
  s.reset();
}

void Geracao::apresentar(bool gerado, float t) {
  // Written first, since the callback reads it during the call below.
  nota = {gerado, t};
  gpu->apresentar_quadro(apresentacao, gerado, t, cronometro.get());
  if (gerado) ++n.gerados;
  // A generated frame leaves the mark standing; the delay is measured at the first present of the
  // real frame itself.
  if (!gerado && primeiro_real_pendente) {
    primeiro_real_pendente = false;
    const double d = (agora() - apresentacao_do_ultimo) * 1000;
    // Milliseconds from the game's present to this one. Readings outside 0 to 200 are dropped, and
    // the rest move the mean by a tenth: 20 followed by 30 gives 21.
    if (d >= 0 && d < 200) atraso = atraso ? 0.9 * *atraso + 0.1 * d : d;
  }
}

void Geracao::descartar_a_fila() {
  n.descartados += fila.size();
  fila.clear();
}

// Returns the wall time the loop spends in the call, in milliseconds. The stopwatch for the card
// is optional, and the estimate runs the same without it.
double Geracao::medir_movimento() {
  const so::Duracao antes = so::relogio().monotonico();
  if (cronometro)
    cronometro->medir([&] { gpu->estimar_movimento(); });
  else
    gpu->estimar_movimento();
  return std::chrono::duration<double, std::milli>(so::relogio().monotonico() - antes).count();
}

FimDoLaco Geracao::laco() {
  for (;;) {
    if (j->tratar_mensagens(ID_DO_ATALHO_DO_GERADOR)) return FimDoLaco::parar();
    if (cronometro) cronometro->colher();
    const double t = agora();
    ler_as_transmissoes(t);
    // A pause stops capture and presentation altogether. The guard can afford it only while the
    // game's own stream does the counting, since counting by capture needs the frames to keep
    // coming. With the fit, the window is the enlarged picture itself and must stay up.
    const bool pausa = guarda->sessao_do_jogo_aberta() && guarda->sem_gerador() && !encaixe;
    mostrar_ou_esconder(t, pausa);
    if (t - ultimo_resumo >= 10.0) resumir(t);
    if (t - ultima_atualizacao > 0.5)
      if (auto fim = atualizar(t)) return std::move(*fim);

    so::Duracao espera = 8ms;
    // No wait here, because the pacing comes from the window's own wait in apresentar_a_vez. In
    // the other mode an entry due in 3.4 ms gives a wait of 3.4 ms, an overdue one gives 0, and 8
    // ms is the most.
    if (sincronizado)
      espera = 0ms;
    else if (!fila.empty())
      // To the entry's due time, not floored to whole milliseconds: a wait of 0 while the entry is
      // still a fraction of a millisecond away would spin the loop until it falls due.
      espera = std::chrono::duration_cast<so::Duracao>(
          std::chrono::duration<double>(std::clamp(fila.front().quando - t, 0.0, 0.008)));

    // `pausa` was read before this step, so a pause that the guard begins here takes hold in the
    // next cycle.
    if (auto fim = seguir_a_guarda(t)) return std::move(*fim);
    if (pausa) {
      // Keeps the loop answering messages and the stop flag during a pause without spinning.
      so::relogio().dormir(8ms);
    } else {
      if (auto fim = capturar(espera)) return std::move(*fim);
      apresentar_a_vez();
    }
    if (parar.load()) return FimDoLaco::parar();
  }
}

// The times of the game's presents and of this program's own, as PresentMon sends them.
void Geracao::ler_as_transmissoes(double t) {
  if (na_tela) {
    const auto tempos = na_tela->receber_todos();
    for (const std::int64_t q : tempos) guardar_no_anel(anel_na_tela, no_relogio(q));
    // Closed only when the reader has stopped and nothing came this time, so the last times it
    // gathered are not lost.
    if (tempos.empty() && !na_tela->lendo()) fechar(na_tela);
  }
  if (do_jogo) {
    const auto tempos = do_jogo->receber_todos();
    for (const std::int64_t q : tempos) guarda->quadro_do_jogo(no_relogio(q));
    if (tempos.empty() && !do_jogo->lendo()) {
      base::anotar_no_log(base::NivelDoLog::Warn, "gerador: o PresentMon parou; a guarda volta a contar pela captura");
      fechar(do_jogo);
      // From this moment the guard refuses windows that began earlier, because their two halves
      // would come from different sources.
      guarda->cair_para_captura(t);
    }
  }
  // A stream can be alive and still see no frames of the game, which the end-of-stream test above
  // cannot notice.
  if (guarda->conferir_cegueira(t)) {
    base::anotar_no_log(base::NivelDoLog::Warn,
                        "gerador: o PresentMon não vê quadros do jogo; a guarda volta a contar pela captura");
    fechar(do_jogo);
  }
}

// Window visibility, and where the hidden time went.
void Geracao::mostrar_ou_esconder(double t, bool pausa) {
  const bool na_frente = jogo_em_primeiro_plano(pid);
  // With the fit, one real frame is enough to keep the window up, so a still game stays enlarged.
  // Without it, half a second with no new frame uncovers the game's own window.
  const bool recente = encaixe ? n.reais > 0 : ultimo_real && t - *ultimo_real <= 0.5;
  const bool mostrar = !pausa && na_frente && recente;
  // Charges the cycle just ended to a single reason. A game behind other windows comes first, then
  // the guard's pause, then missing frames.
  if (!mostrada) por_motivo[!na_frente ? 2 : pausa ? 1 : 0] += t - ciclo_anterior;
  ciclo_anterior = t;
  if (mostrar == mostrada) return;
  saida_na_tela->mostrar(mostrar);
  apresentacao.visivel = mostrar;
  // The system cursor is the opposite of the window: hidden while the window shows, back when it
  // hides. The record changes only if the call worked.
  if (cursor.estado == CursorDoSistema::Iniciado)
    if (so::Janelas* j = so::janelas(); j && j->mostrar_cursor_do_sistema(!mostrar)) cursor.escondido = mostrar;
  if (mostrar) {
    escondida_total += t - escondida_desde;
    // The real pointer is held inside the game's rectangle, while the own cursor is drawn at the
    // matching place of the enlarged image.
    if (encaixe) confinar_cursor(clip, area);
  } else {
    escondida_desde = t;
    if (encaixe) soltar_cursor(clip);
  }
  mostrada = mostrar;
}

// The log's line every 10 s.
void Geracao::resumir(double t) {
  // The floor guards the divisions below against a period of zero.
  const double P = std::max(t - ultimo_resumo, 0.001);
  std::string texto_da_placa = "placa sem medida";
  if (cronometro && cronometro->medidas > 0) {
    // 250 ms of card time per second is reported as 25.0% of the time, hence the division by 10
    // below.
    const double ms_por_s = cronometro->total_ms / P;
    escrever_estado_do_gerador([&](EstadoDoGerador& e) { e.placa_ms_por_s = uma_casa(ms_por_s); });
    texto_da_placa = fmt::format("placa {:.0f} ms/s ({:.1f}% do tempo), {:.2f} ms por real{}", ms_por_s,
                                 ms_por_s / 10, cronometro->total_ms / std::max<double>(n.reais - no_resumo.reais, 1),
                                 cronometro->perdidas ? fmt::format(", {} sem medir", cronometro->perdidas) : "");
    // These totals start again with each summary, unlike the counters in `n`, which are compared
    // with a copy.
    cronometro->total_ms = 0;
    cronometro->medidas = 0;
  }
  // Closed hidden stretches since the last summary, plus the one still open.
  const double escondida = escondida_total - escondida_no_resumo + (mostrada ? 0.0 : t - escondida_desde);
  const std::uint64_t ap = apresentacoes - apresentacoes_no_resumo, novas = com_conteudo_novo - novas_no_resumo;
  base::anotar_no_log(
      base::NivelDoLog::Info,
      fmt::format("gerador: 10 s · {:.0f} reais/s · {:.0f} gerados/s · {:.0f} iguais/s · {:.0f} fora do jogo/s · {} "
                  "recusados · escondida {:.0f}% (sem quadro {:.1f} s, guarda {:.1f} s, jogo atrás {:.1f} s) · {}× · "
                  "custo {:.1f} ms · {} · na tela {:.0f}/s, {:.0f}% das atualizações repetidas",
                  (n.reais - no_resumo.reais) / P, (n.gerados - no_resumo.gerados) / P,
                  (n.iguais - no_resumo.iguais) / P, (n.fora_do_jogo - no_resumo.fora_do_jogo) / P,
                  n.recusados - no_resumo.recusados, 100 * escondida / P, por_motivo[0] - por_motivo_no_resumo[0],
                  por_motivo[1] - por_motivo_no_resumo[1], por_motivo[2] - por_motivo_no_resumo[2],
                  adaptacao.em_uso, n.custo_ms, texto_da_placa, novas / P,
                  ap ? 100.0 * static_cast<double>(ap - novas) / static_cast<double>(ap) : 0.0));
  ultimo_resumo = t;
  no_resumo = n;
  escondida_no_resumo = escondida_total + (mostrada ? 0.0 : t - escondida_desde);
  // Closes the open stretch at this moment and starts another. Hidden from 12 s to 25 s with
  // summaries at 20 s and 30 s, the first reports 8 s and the second 5 s, with nothing counted
  // twice.
  if (!mostrada) {
    escondida_total += t - escondida_desde;
    escondida_desde = t;
    escondida_no_resumo = escondida_total;
  }
  por_motivo_no_resumo = por_motivo;
  apresentacoes_no_resumo = apresentacoes;
  novas_no_resumo = com_conteudo_novo;
}

// Every half second: the game's window still there as it was, the multiplier, the page's figures.
std::optional<FimDoLaco> Geracao::atualizar(double t) {
  if (!j->existe(janela)) return FimDoLaco::erro(std::string(ERRO_O_JOGO_FECHOU));
  if (j->minimizada(janela)) return FimDoLaco::motivo("o jogo foi minimizado");
  // The textures, the fit and the captured rectangle were all made for the old area, so a change
  // ends the run. An area that can no longer be read differs too.
  if (area_cliente_na_tela(janela) != cliente) return FimDoLaco::motivo("a janela mudou de tamanho ou de lugar");
  // Applied again each time because the clip region is shared by the whole system, and another
  // program may have replaced it.
  if (encaixe && mostrada) confinar_cursor(clip, area);
  const double p = t - ultima_atualizacao;
  // The caller lets more than half a second pass, so p is never zero here.
  const double r = static_cast<double>(n.reais - na_atualizacao.reais) / p;
  const double apresentados =
      static_cast<double>(n.reais + n.gerados - na_atualizacao.reais - na_atualizacao.gerados) / p;
  adaptacao.atualizar(r, teto, hz, pedido.sem_limite);
  const bool gerando = ultimo_real && t - *ultimo_real <= 2.0;
  std::optional<double> exibidos;
  // Looks at the two seconds that ended five seconds ago, which gives late times room to arrive.
  // Before t = 7 that window would begin before the clock did. 120 entries in it mean 60 per
  // second.
  if (na_tela && t - 5 > 2) {
    const auto dentro = std::count_if(anel_na_tela.begin(), anel_na_tela.end(),
                                      [&](double x) { return x >= t - 7 && x < t - 5; });
    exibidos = uma_casa(static_cast<double>(dentro) / 2);
  }
  escrever_estado_do_gerador([&](EstadoDoGerador& e) {
    e.fps_reais = uma_casa(r);
    e.fps_apresentados = uma_casa(apresentados);
    // Rates are weighted by time, so the sum over the seconds gives the true mean: 60 frames per
    // second for 0.5 s adds 30. Time hidden or without frames stays out.
    if (gerando && mostrada && r > 0) {
      e.sessao.segundos += p;
      e.sessao.soma_do_jogo += r * p;
      e.sessao.soma_apresentados += apresentados * p;
      if (exibidos && *exibidos > 0) {
        e.sessao.soma_exibidos += *exibidos * p;
        // Counted apart, because the shown rate is sometimes missing and those seconds would pull
        // its mean down.
        e.sessao.segundos_exibidos += p;
      }
    }
    e.comparacoes = static_cast<std::uint32_t>(guarda->amostras().size());
    e.contadores = n;
    e.multiplicador = adaptacao.em_uso;
    e.razao_fps = guarda->media();
    e.atraso_ms = atraso ? std::optional<double>(uma_casa(*atraso)) : std::nullopt;
    e.fps_exibidos = exibidos;
    e.situacao = gerando ? SituacaoDoGerador::Gerando : SituacaoDoGerador::SemQuadros;
  });
  ultima_atualizacao = t;
  na_atualizacao = n;
  return std::nullopt;
}

// The guard's verdict: a loss of the game's FPS goes to the light mode first, then ends the run.
std::optional<FimDoLaco> Geracao::seguir_a_guarda(double t) {
  const PassoDaGuarda passo = guarda->passo(t);
  // Frames planned before the pause must not be presented in the window that measures the game
  // without the generator.
  if (passo.tipo == PassoDaGuarda::Tipo::InicioSemGerador) descartar_a_fila();
  if (passo.tipo != PassoDaGuarda::Tipo::Perda) return std::nullopt;
  // Fewer levels than configured means that the light mode was already tried, so a second verdict
  // of loss ends the run.
  if (gpu->niveis_dis < niveis_configurados) {
    base::anotar_no_log(base::NivelDoLog::Warn,
                        fmt::format("gerador desligado pela guarda: razão de FPS {} (já no modo leve)", passo.razao));
    escrever_estado_do_gerador([&](EstadoDoGerador& e) {
      e.situacao = SituacaoDoGerador::DesligadoPorPerdaDeFps;
      e.razao_fps = passo.razao;
      e.fps_apresentados = 0;
    });
    return FimDoLaco::parar();
  }
  gpu->niveis_dis = std::min<std::uint32_t>(niveis_configurados, 2);
  // Drops the samples taken at the full level count, which would otherwise weigh on the verdict
  // about the light mode.
  guarda->recomecar(t);
  base::anotar_no_log(base::NivelDoLog::Warn,
                      fmt::format("gerador: o jogo perdia FPS (razão {}); modo leve, conferindo de novo", passo.razao));
  escrever_estado_do_gerador([](EstadoDoGerador& e) {
    // Kept in the shared state so that abrir_a_captura can read it when another run starts.
    e.leve = true;
    e.razao_fps.reset();
  });
  return std::nullopt;
}

// The next desktop frame: a new picture of the game is a real frame; the pointer's news move the own cursor.
std::optional<FimDoLaco> Geracao::capturar(so::Duracao espera) {
  const auto q = dup->adquirir(espera);
  if (!q) {
    if (q.error() == so::ERRO_DXGI_ACESSO_PERDIDO) return FimDoLaco::motivo(std::string(MOTIVO_TROCA_DE_MODO));
    // Running out of time is the ordinary case of a still desktop; the cycle goes on and presents
    // what is queued.
    if (q.error() != so::ERRO_DXGI_ESPERA_ESGOTADA) return FimDoLaco::erro("captura: " + texto_do_so(q.error()));
    return std::nullopt;
  }
  // A zero here means that the desktop image did not change and the frame carries only pointer
  // news.
  if (q->ultima_apresentacao_qpc != 0) {
    if (!toca_o_jogo(*q, alvo)) {
      ++n.fora_do_jogo;
    } else if (giro != so::GiroDaSaida::Nenhum && gpu->quadro_repetido(dup->textura(), captado, n.iguais)) {
      // the same picture again: dropped
    } else if (q->formato != formato.value_or(so::FormatoDaTela::Bgra8)) {
      // This exit skips the release at the end of the method, so the frame is given back here.
      dup->liberar();
      return FimDoLaco::motivo("o formato da tela mudou (HDR)");
    } else {
      receber_o_real(*q);
    }
  }
  if (cursor_proprio && (q->atualizacao_do_ponteiro_qpc != 0 || q->tamanho_da_forma != 0)) {
    // Before the release below, while the shape can still be read.
    notar_o_ponteiro(*q);
    // A paused game still shows the mouse move: its last frame again, under the cursor.
    if (passo_do_cursor() && fila.empty() && n.reais > 0 && !sincronizado)
      fila.push_back({EntradaDoPlano::Real, 0, agora()});
  }
  dup->liberar();
  return std::nullopt;
}

// A real frame on the card; unsynchronized, the plan of what to present until the next one.
void Geracao::receber_o_real(const so::QuadroDaTela& q) {
  // The captured texture belongs to the frame that capturar still holds, so the card's work on it
  // is issued before that frame is released.
  gpu->receber_quadro_real(dup->textura(), captado);
  const double t = agora();
  if (ultimo_real) intervalo.novo_real(t - *ultimo_real);
  guarda->quadro_capturado(t);
  ++n.reais;
  ultimo_real = t;
  // What was left of the previous frame's plan is out of date now and counts as discarded.
  descartar_a_fila();
  const double apresentado = no_relogio(q.ultima_apresentacao_qpc);
  apresentacao_do_ultimo = apresentado;
  primeiro_real_pendente = true;
  if (sincronizado) {
    // A frame without a usable present time falls back to its time of arrival.
    seguir_o_jogo(apresentado > 0 ? apresentado : t, t);
  } else if (gpu->reais() >= 2 && intervalo.valor && !guarda->sem_gerador() && adaptacao.em_uso >= 2) {
    const double custo = medir_movimento();
    // The first measurement is taken whole; starting the mean from 0 would understate the cost for
    // many frames.
    n.custo_ms = n.custo_ms == 0 ? custo : 0.9 * n.custo_ms + 0.1 * custo;
    std::uint8_t quantos = adaptacao.em_uso;
    if (pedido.automatico)
      quantos = contagem_automatica(pedido.sem_limite ? 2.0 * hz : hz, intervalo.valor, sobra, teto);
    // The plan covers what is left of the interval. With 16.7 ms between frames and 3 ms already
    // spent on the estimate, 13.7 ms remain, and a slow estimate leaves 0 rather than a negative
    // span.
    const double agora_mesmo = agora();
    for (const auto& e :
         plano_de_apresentacao(agora_mesmo, std::max(0.0, *intervalo.valor - (agora_mesmo - t)), quantos))
      fila.push_back(e);
  } else {
    // Due at once: with no interval, no pair or no generation, the real frame goes out alone.
    fila.push_back({EntradaDoPlano::Real, 0, t});
  }
}

// Synchronized mode: the real frame's present time `x`, smoothed, and the pair the next presents
// interpolate in.
void Geracao::seguir_o_jogo(double x, double t) {
  double x2 = x;
  if (apresentacao_suave && intervalo_do_jogo && *apresentacao_suave < x && x < *apresentacao_suave + 0.25) {
    const double p = *apresentacao_suave, i = *intervalo_do_jogo;
    // Expects the frame one interval after the last smoothed time and moves a quarter of the way
    // to the measured one. With p = 1.000, i = 0.016 and x = 1.020, the expected 1.016 becomes
    // 1.017. The clamp keeps the result within half an interval of the measurement.
    x2 = std::clamp(p + i + 0.25 * (x - (p + i)), x - i / 2, x + i / 2);
    // Keeps smoothed times strictly rising, without which the pair could have no length to divide
    // by.
    x2 = std::max(x2, p + 0.0001);
  }
  if (apresentacao_suave) {
    // Measured from the previous smoothed time, so this must run before apresentacao_suave is
    // replaced. A gap of 0.25 s or more is taken as a break, and the interval is learned afresh.
    const double d = x - *apresentacao_suave;
    if (d > 0 && d < 0.25)
      intervalo_do_jogo = intervalo_do_jogo ? 0.15 * d + 0.85 * *intervalo_do_jogo : d;
    else
      intervalo_do_jogo.reset();
  }
  apresentacao_suave = x2;
  // Cleared first, so that a frame whose motion is not estimated cannot be presented with the
  // previous pair's times.
  par_pronto = false;
  if (gpu->reais() >= 2 && intervalo.valor && !guarda->sem_gerador()) {
    (void)medir_movimento();
    if (suave_anterior && x2 > *suave_anterior) {
      const double d = x2 - *suave_anterior;
      if (d > 0 && d < 0.2) ema_do_jogo = ema_do_jogo ? 0.9 * *ema_do_jogo + 0.1 * d : d;
      par_a = *suave_anterior;
      par_b = x2;
      par_pronto = true;
      // Time from the game's present to its arrival here, which apresentar_a_vez adds to the delay
      // it keeps.
      const double l = t - x2;
      if (l >= 0 && l < 0.1) ema_da_latencia = ema_da_latencia ? 0.9 * *ema_da_latencia + 0.1 * l : l;
    }
  }
  // Set even when no pair was made, so the next real frame can pair with this one.
  suave_anterior = x2;
}

// Presentation: synchronized, one present per display interval; else the entry of the plan now due.
void Geracao::apresentar_a_vez() {
  double t = agora();
  if (sincronizado) {
    if (saida_na_tela->tem_espera()) saida_na_tela->esperar(50ms);
    // Read again because the wait may have taken up to 50 ms, and the target below depends on the
    // present moment.
    t = agora();
    // The starting values of 20 ms and 5 ms serve until a first pair has been measured.
    const double I = ema_do_jogo.value_or(0.02), L = ema_da_latencia.value_or(0.005);
    bool gerado = false;
    float tt = 0;
    if (!guarda->sem_gerador() && par_pronto && par_b > par_a) {
      // The moment of the game to show at the next refresh, held back by one interval, the latency
      // and 5 ms so that both ends of the pair have usually arrived. With a 7 ms refresh, I =
      // 0.016 and L = 0.004, it is t - 0.018. In a pair from t - 0.022 to t - 0.006 that is a
      // position of 0.25.
      const double meta = t + intervalo_de_exibicao - (I + L + 0.005);
      // At or past the end of the pair the real frame itself is presented. A target before the
      // start is clamped to 0.
      if (meta < par_b - 0.0001) {
        gerado = true;
        tt = static_cast<float>(std::clamp((meta - par_a) / (par_b - par_a), 0.0, 0.999));
      }
    }
    // Must be read before the call below, which clears the mark when it presents a real frame.
    const bool novo = gerado || primeiro_real_pendente;
    apresentar(gerado, tt);
    ++apresentacoes;
    if (novo) ++com_conteudo_novo;
  } else {
    std::optional<EntradaDoPlano> devida;
    while (!fila.empty() && fila.front().quando <= t + 0.0005) {
      // When several entries are due, the newest is shown and the others count as discarded. At t
      // = 1.0000, entries for 0.990, 0.998 and 1.007 present the second, drop the first and keep
      // the third.
      if (devida) ++n.descartados;
      devida = fila.front();
      fila.pop_front();
    }
    if (devida) apresentar(devida->tipo == EntradaDoPlano::Gerado, std::min(devida->t, 0.999f));
  }
}

}  // namespace

// Each phase relies on what the one before it opened, so the order is fixed. Whichever way the run
// ends, `g` is destroyed on return, and its destructor undoes what comecar put in place.
FimDoLaco gerar_quadros(const PedidoDoGerador& pedido, const std::atomic<bool>& parar, std::uint64_t janela,
                        std::uint8_t teto) {
  Geracao g(pedido, parar, janela, teto);
  if (auto fim = g.abrir_a_captura()) return std::move(*fim);
  if (auto fim = g.assentar_o_formato()) return std::move(*fim);
  if (auto fim = g.preparar_a_placa()) return std::move(*fim);
  if (auto fim = g.abrir_a_janela()) return std::move(*fim);
  g.comecar();
  return g.laco();
}

}  // namespace quelmo::gerador
