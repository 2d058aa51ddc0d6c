// Displays, their modes and mode changes, and top-level windows on the Win32 back end. Under Wine
// these run on its null driver's desktop (one display, kept in memory); what that desktop does not
// do is skipped by name with the reason.
#include "so/win32/windows.hpp"

#include <algorithm>
#include <array>

#include "so/contrato.hpp"
#include "so/win32/apoio.hpp"
#include "so/win32/comum_win32.hpp"
#include "so/win32/janela_de_mensagens_win32.hpp"

namespace quelmo::testes {
namespace {

using namespace std::chrono_literals;
namespace w32 = so::win32;

class Win32Grafico : public NaPlataformaWin32 {};

// The display the desktop's primary monitor is on, as the seam lists it.
std::optional<so::DispositivoDeTela> tela_principal() {
  for (std::uint32_t i = 0;; ++i) {
    auto d = so::telas().dispositivo(std::nullopt, i, 0);
    if (!d) return std::nullopt;
    if ((d->estado & so::TELA_NA_AREA_DE_TRABALHO) && (d->estado & so::TELA_PRINCIPAL)) return d;
  }
}

std::vector<so::ModoDeTela> modos_de(std::string_view tela) {
  std::vector<so::ModoDeTela> r;
  for (std::int32_t i = 0; i < 100'000; ++i) {
    auto m = so::telas().modo(tela, i);
    if (!m) break;
    r.push_back(*m);
  }
  return r;
}

// A request for a whole mode, the fields the feature code sets.
so::PedidoDeModo pedido_de(const so::ModoDeTela& m) {
  so::PedidoDeModo p;
  p.campos = so::DM_BITSPERPEL | so::DM_PELSWIDTH | so::DM_PELSHEIGHT | so::DM_DISPLAYFLAGS | so::DM_DISPLAYFREQUENCY;
  p.modo = m;
  p.flags_de_exibicao = m.flags;
  p.orientacao = m.orientacao;
  return p;
}

bool mesmo_tamanho(const so::ModoDeTela& a, const so::ModoDeTela& b) {
  return a.largura == b.largura && a.altura == b.altura && a.bits == b.bits && a.hz == b.hz;
}

TEST_F(Win32Grafico, TelaPrincipalSeusMonitoresEModos) {
  const auto tela = tela_principal();
  ASSERT_TRUE(tela) << "nenhuma tela principal na área de trabalho";
  EXPECT_TRUE(tela->nome.starts_with("\\\\.\\DISPLAY")) << tela->nome;
  EXPECT_FALSE(tela->descricao.empty());
  EXPECT_FALSE(so::telas().dispositivo(std::nullopt, 10'000, 0));

  const auto monitor = so::telas().dispositivo(tela->nome, 0, 0);
  ASSERT_TRUE(monitor) << "a tela principal sem monitor";
  EXPECT_TRUE(monitor->nome.starts_with(tela->nome + "\\Monitor")) << monitor->nome;
  const auto interface = so::telas().dispositivo(tela->nome, 0, so::TELA_NOME_DA_INTERFACE);
  ASSERT_TRUE(interface);
  EXPECT_TRUE(interface->id.starts_with("\\\\?\\DISPLAY#")) << interface->id;
  EXPECT_FALSE(so::telas().dispositivo(tela->nome, 10'000, 0));

  // The current mode is what the desktop measures, and one of the listed modes.
  const auto atual = so::telas().modo(tela->nome, so::MODO_ATUAL);
  ASSERT_TRUE(atual);
  EXPECT_EQ(atual->largura, static_cast<std::uint32_t>(GetSystemMetrics(SM_CXSCREEN)));
  EXPECT_EQ(atual->altura, static_cast<std::uint32_t>(GetSystemMetrics(SM_CYSCREEN)));
  const auto modos = modos_de(tela->nome);
  ASSERT_FALSE(modos.empty());
  EXPECT_TRUE(std::any_of(modos.begin(), modos.end(), [&](const auto& m) { return mesmo_tamanho(m, *atual); }));
  for (const auto& m : modos) EXPECT_TRUE(m.largura > 0 && m.altura > 0 && m.bits > 0) << m.largura << "x" << m.altura;

  EXPECT_FALSE(so::telas().modo(tela->nome, -2)) << "só -1 é o modo atual";
  EXPECT_FALSE(so::telas().modo("\\\\.\\DISPLAY99", so::MODO_ATUAL));
  EXPECT_FALSE(so::telas().modo("\\\\.\\DISPLAY99", 0));
}

// Test, on screen only, back to the stored mode; stored without switching, then brought on screen.
TEST_F(Win32Grafico, MudarModoTestaAplicaEVoltaAoGuardado) {
  const auto tela = tela_principal();
  ASSERT_TRUE(tela);
  const auto original = so::telas().modo(tela->nome, so::MODO_ATUAL);
  ASSERT_TRUE(original);
  const auto modos = modos_de(tela->nome);
  const auto outro = std::find_if(modos.begin(), modos.end(), [&](const so::ModoDeTela& m) {
    return m.bits == original->bits && m.hz == original->hz &&
           (m.largura != original->largura || m.altura != original->altura);
  });
  if (outro == modos.end()) GTEST_SKIP() << "a tela só tem um tamanho nesta profundidade e frequência";
  // Whatever fails below, the display ends in the mode it had, on screen and stored.
  struct Volta {
    std::string tela;
    so::PedidoDeModo modo;
    ~Volta() { so::telas().mudar_modo(tela, &modo, so::CDS_UPDATEREGISTRY); }
  } volta{tela->nome, pedido_de(*original)};
  auto atual = [&] { return so::telas().modo(tela->nome, so::MODO_ATUAL).value_or(so::ModoDeTela{}); };

  const auto alvo = pedido_de(*outro);
  EXPECT_EQ(so::telas().mudar_modo(tela->nome, &alvo, so::CDS_TEST), so::DISP_CHANGE_SUCCESSFUL);
  EXPECT_TRUE(mesmo_tamanho(atual(), *original)) << "um teste não muda nada";
  auto absurdo = alvo;
  absurdo.modo.largura = 12'345;
  absurdo.modo.altura = 777;
  EXPECT_EQ(so::telas().mudar_modo(tela->nome, &absurdo, so::CDS_TEST), so::DISP_CHANGE_BADMODE);
  EXPECT_EQ(so::telas().mudar_modo("\\\\.\\DISPLAY99", &alvo, so::CDS_TEST), so::DISP_CHANGE_BADPARAM);

  ASSERT_EQ(so::telas().mudar_modo(tela->nome, &alvo, 0), so::DISP_CHANGE_SUCCESSFUL);
  EXPECT_TRUE(mesmo_tamanho(atual(), *outro));
  EXPECT_EQ(static_cast<std::uint32_t>(GetSystemMetrics(SM_CXSCREEN)), outro->largura);
  ASSERT_EQ(so::telas().mudar_modo(tela->nome, nullptr, 0), so::DISP_CHANGE_SUCCESSFUL);
  EXPECT_TRUE(mesmo_tamanho(atual(), *original)) << "sem modo volta o guardado";

  ASSERT_EQ(so::telas().mudar_modo(tela->nome, &alvo, so::CDS_UPDATEREGISTRY | so::CDS_NORESET),
            so::DISP_CHANGE_SUCCESSFUL);
  EXPECT_TRUE(mesmo_tamanho(atual(), *original)) << "guardado sem trocar";
  ASSERT_EQ(so::telas().mudar_modo(tela->nome, nullptr, 0), so::DISP_CHANGE_SUCCESSFUL);
  EXPECT_TRUE(mesmo_tamanho(atual(), *outro)) << "o guardado vem para a tela";

  ASSERT_EQ(so::telas().mudar_modo(tela->nome, &volta.modo, so::CDS_UPDATEREGISTRY), so::DISP_CHANGE_SUCCESSFUL);
  EXPECT_TRUE(mesmo_tamanho(atual(), *original));
}

// The monitor's EDID is the Device Parameters value of its instance; a monitor without one (Wine's
// has none) and an unknown instance are "not found".
TEST_F(Win32Grafico, EdidDoMonitorPelaInstancia) {
  const auto tela = tela_principal();
  ASSERT_TRUE(tela);
  const auto monitor = so::telas().dispositivo(tela->nome, 0, so::TELA_NOME_DA_INTERFACE);
  ASSERT_TRUE(monitor);
  // "\\?\DISPLAY#GSM5BBF#5&1a2b&0&UID4352#{e6f07b5f-...}" names the instance "DISPLAY\GSM5BBF\5&1a2b&0&UID4352".
  std::string instancia = monitor->id.substr(4, monitor->id.rfind('#') - 4);
  std::replace(instancia.begin(), instancia.end(), '#', '\\');
  const auto guardado = so::registro().ler(
      so::Raiz::HKLM, "SYSTEM\\CurrentControlSet\\Enum\\" + instancia + "\\Device Parameters", "EDID");
  const auto edid = so::telas().edid(instancia);
  if (guardado) {
    ASSERT_TRUE(edid) << edid.error();
    EXPECT_EQ(*edid, guardado->dados);
    const std::vector<std::uint8_t> cabecalho{0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0};
    EXPECT_TRUE(edid->size() >= 128 && std::equal(cabecalho.begin(), cabecalho.end(), edid->begin()));
  } else {
    EXPECT_EQ(codigo(edid), so::ERRO_ARQUIVO_NAO_ENCONTRADO) << instancia;
  }
  EXPECT_EQ(codigo(so::telas().edid("DISPLAY\\QUELMO0000\\nenhum")), so::ERRO_ARQUIVO_NAO_ENCONTRADO);
  EXPECT_EQ(codigo(so::telas().edid("")), so::ERRO_PARAMETRO_INVALIDO);
}

TEST_F(Win32Grafico, RampaDeGamaLidaEDevolvida) {
  const auto tela = tela_principal();
  ASSERT_TRUE(tela);
  EXPECT_FALSE(so::telas().definir_rampa(tela->nome, std::vector<std::uint16_t>(767, 0))) << "rampa curta";
  const auto rampa = so::telas().ler_rampa(tela->nome);
  if (!rampa && sob_o_wine()) {
    EXPECT_FALSE(so::telas().definir_rampa(tela->nome, std::vector<std::uint16_t>(768, 0)));
    GTEST_SKIP() << "o driver nulo do Wine não tem rampa de gama (GetDeviceGammaRamp falha)";
  }
  ASSERT_TRUE(rampa) << rampa.error();
  ASSERT_EQ(rampa->size(), 768u);
  EXPECT_TRUE(so::telas().definir_rampa(tela->nome, *rampa));
  EXPECT_EQ(so::telas().ler_rampa(tela->nome), so::ResultadoDoSo<std::vector<std::uint16_t>>(*rampa));
  EXPECT_FALSE(so::telas().ler_rampa("\\\\.\\DISPLAY99"));
}

TEST_F(Win32Grafico, EstadoDeNotificacao) {
  const auto estado = so::telas().estado_de_notificacao();
  ASSERT_TRUE(estado) << estado.error();
  if (*estado == 0 && sob_o_wine()) GTEST_SKIP() << "o Wine responde SHQueryUserNotificationState sem estado (0)";
  EXPECT_GE(*estado, so::QUNS_NOT_PRESENT);
  EXPECT_LE(*estado, so::QUNS_APP);
}

// A top-level window of this test, destroyed once.
class JanelaDeTeste {
 public:
  JanelaDeTeste(int x, int y, int largura, int altura, DWORD estilo_estendido = 0)
      : h_(CreateWindowExW(estilo_estendido, L"STATIC", L"quelmo-teste", WS_OVERLAPPEDWINDOW | WS_VISIBLE, x, y,
                           largura, altura, nullptr, nullptr, nullptr, nullptr)) {}
  ~JanelaDeTeste() { destruir(); }
  JanelaDeTeste(const JanelaDeTeste&) = delete;
  JanelaDeTeste& operator=(const JanelaDeTeste&) = delete;
  HWND get() const { return h_; }
  std::uint64_t id() const { return reinterpret_cast<std::uintptr_t>(h_); }
  void destruir() {
    if (h_) DestroyWindow(h_);
    h_ = nullptr;
  }

 private:
  HWND h_;
};

bool listada(std::uint64_t janela) {
  const auto todas = so::janelas()->de_topo();
  return std::find(todas.begin(), todas.end(), janela) != todas.end();
}

TEST_F(Win32Grafico, JanelaPropriaGeometriaEstadosEFim) {
  ASSERT_NE(so::janelas(), nullptr);
  auto& j = *so::janelas();
  JanelaDeTeste w(40, 50, 300, 200);
  ASSERT_TRUE(w.get()) << "CreateWindowExW falhou: " << GetLastError();
  const auto id = w.id();

  EXPECT_TRUE(listada(id));
  EXPECT_TRUE(j.existe(id));
  EXPECT_TRUE(j.visivel(id));
  EXPECT_EQ(j.pid_da_janela(id), GetCurrentProcessId());
  EXPECT_FALSE(j.sempre_por_cima(id));
  EXPECT_EQ(j.retangulo(id), so::ResultadoDoSo<so::Retangulo>(so::Retangulo{40, 50, 340, 250}));
  const auto cliente = j.retangulo_do_cliente(id);
  ASSERT_TRUE(cliente) << cliente.error();
  EXPECT_EQ(cliente->esquerda, 0);
  EXPECT_EQ(cliente->topo, 0);
  EXPECT_TRUE(cliente->direita > 0 && cliente->direita < 300 && cliente->baixo > 0 && cliente->baixo < 200)
      << "a moldura e a barra de título ficam fora: " << cliente->direita << "x" << cliente->baixo;
  // The client area sits inside the frame, and spans its own size on the screen.
  const auto origem = j.cliente_para_tela(id, {0, 0});
  const auto canto = j.cliente_para_tela(id, {cliente->direita, cliente->baixo});
  ASSERT_TRUE(origem && canto);
  EXPECT_TRUE(origem->x >= 40 && origem->y > 50 && canto->x <= 340 && canto->y <= 250) << origem->x << "," << origem->y;
  EXPECT_EQ(canto->x - origem->x, cliente->direita);
  EXPECT_EQ(canto->y - origem->y, cliente->baixo);

  // Its monitor is the primary display, measured as the seam's displays measure it.
  const auto tela = tela_principal();
  ASSERT_TRUE(tela);
  const auto modo = so::telas().modo(tela->nome, so::MODO_ATUAL);
  ASSERT_TRUE(modo);
  EXPECT_EQ(j.monitor_da_janela(id),
            std::optional<so::Retangulo>(so::Retangulo{modo->x, modo->y, modo->x + static_cast<std::int32_t>(modo->largura),
                                                       modo->y + static_cast<std::int32_t>(modo->altura)}));
  EXPECT_EQ(j.dispositivo_do_monitor(id), std::optional<std::string>(tela->nome));

  if (SetForegroundWindow(w.get())) {
    EXPECT_EQ(j.em_primeiro_plano(), id);
  }

  ASSERT_TRUE(j.posicionar(id, {60, 70, 460, 370}));
  EXPECT_EQ(j.retangulo(id), so::ResultadoDoSo<so::Retangulo>(so::Retangulo{60, 70, 460, 370}));
  EXPECT_EQ(codigo(j.posicionar(id, {10, 10, 5, 5})), so::ERRO_PARAMETRO_INVALIDO) << "direita antes da esquerda";
  j.mostrar(id, so::Janelas::Mostrar::Maximizar);
  EXPECT_TRUE(j.maximizada(id));
  EXPECT_FALSE(j.minimizada(id));
  j.mostrar(id, so::Janelas::Mostrar::Restaurar);
  EXPECT_FALSE(j.maximizada(id));
  EXPECT_EQ(j.retangulo(id), so::ResultadoDoSo<so::Retangulo>(so::Retangulo{60, 70, 460, 370})) << "de volta ao lugar";
  j.mostrar(id, so::Janelas::Mostrar::Minimizar);
  EXPECT_TRUE(j.minimizada(id));
  j.mostrar(id, so::Janelas::Mostrar::Restaurar);
  EXPECT_FALSE(j.minimizada(id));
  EXPECT_FALSE(j.maximizada(id));

  JanelaDeTeste por_cima(0, 0, 100, 100, WS_EX_TOPMOST);
  ASSERT_TRUE(por_cima.get());
  EXPECT_TRUE(j.sempre_por_cima(por_cima.id()));

  // Gone: every call says so, none reads another window.
  w.destruir();
  for (const std::uint64_t morta : {id, std::uint64_t{0}}) {
    SCOPED_TRACE(morta);
    EXPECT_FALSE(j.existe(morta));
    EXPECT_FALSE(j.visivel(morta));
    EXPECT_EQ(j.pid_da_janela(morta), 0u);
    EXPECT_FALSE(j.sempre_por_cima(morta));
    EXPECT_EQ(codigo(j.retangulo(morta)), so::ERRO_HANDLE_INVALIDO);
    EXPECT_EQ(codigo(j.retangulo_do_cliente(morta)), so::ERRO_HANDLE_INVALIDO);
    EXPECT_EQ(codigo(j.cliente_para_tela(morta, {0, 0})), so::ERRO_HANDLE_INVALIDO);
    EXPECT_EQ(codigo(j.posicionar(morta, {0, 0, 10, 10})), so::ERRO_HANDLE_INVALIDO);
    EXPECT_EQ(j.monitor_da_janela(morta), std::nullopt);
    EXPECT_EQ(j.dispositivo_do_monitor(morta), std::nullopt);
    j.mostrar(morta, so::Janelas::Mostrar::Maximizar);
  }
  EXPECT_FALSE(listada(id));
}

// Another program's window: its owner, its place, moved from here; gone with its program.
TEST_F(Win32Grafico, JanelaDeOutroProcesso) {
  auto& j = *so::janelas();
  auto pedido = pedido_win32("janela");
  pedido.com_entrada = true;
  auto f = so::processos().iniciar(pedido);
  ASSERT_TRUE(f) << f.error();
  std::string linha;
  while (linha.find('\n') == std::string::npos) {
    const auto p = (*f)->ler_saida();
    if (p.empty()) break;
    linha += p;
  }
  ASSERT_NE(linha.find('\n'), std::string::npos) << "o filho não fez a janela: " << linha;
  const std::uint64_t id = std::stoull(linha);

  EXPECT_EQ(j.pid_da_janela(id), (*f)->pid());
  EXPECT_TRUE(listada(id));
  EXPECT_TRUE(j.visivel(id));
  EXPECT_EQ(j.retangulo(id), so::ResultadoDoSo<so::Retangulo>(so::Retangulo{100, 120, 420, 360}));
  ASSERT_TRUE(j.posicionar(id, {150, 160, 550, 460}));
  EXPECT_EQ(j.retangulo(id), so::ResultadoDoSo<so::Retangulo>(so::Retangulo{150, 160, 550, 460}));

  (*f)->fechar_entrada();
  EXPECT_EQ((*f)->esperar(120s), std::optional<std::uint32_t>(0));
  EXPECT_FALSE(j.existe(id));
  EXPECT_EQ(j.pid_da_janela(id), 0u);
  EXPECT_EQ(codigo(j.retangulo(id)), so::ERRO_HANDLE_INVALIDO);
}

// The thread's hotkeys: a WM_HOTKEY of the id is seen once, another id's is not, and a free id
// can be taken again.
TEST_F(Win32Grafico, AtalhosDaThreadEMensagens) {
  auto& j = *so::janelas();
  constexpr std::uint32_t id = 0x51;
  ASSERT_TRUE(j.registrar_atalho(id, MOD_CONTROL | MOD_ALT | MOD_NOREPEAT, VK_F12));
  EXPECT_FALSE(j.registrar_atalho(id + 1, MOD_CONTROL | MOD_ALT | MOD_NOREPEAT, VK_F12)) << "a mesma tecla duas vezes";
  EXPECT_FALSE(j.tratar_mensagens(id));
  ASSERT_TRUE(PostThreadMessageW(GetCurrentThreadId(), WM_HOTKEY, id, 0));
  ASSERT_TRUE(PostThreadMessageW(GetCurrentThreadId(), WM_USER, 0, 0));
  EXPECT_TRUE(j.tratar_mensagens(id));
  EXPECT_FALSE(j.tratar_mensagens(id)) << "a fila ficou vazia";
  ASSERT_TRUE(PostThreadMessageW(GetCurrentThreadId(), WM_HOTKEY, id + 7, 0));
  EXPECT_FALSE(j.tratar_mensagens(id));
  j.desregistrar_atalho(id);
  EXPECT_TRUE(j.registrar_atalho(id + 1, MOD_CONTROL | MOD_ALT | MOD_NOREPEAT, VK_F12));
  j.desregistrar_atalho(id + 1);
}

TEST_F(Win32Grafico, FimDaSessaoPorUmaJanelaOcultaDeTopoNumaThreadPropria) {
  struct Recebida {
    std::uint32_t mensagem;
    std::uintptr_t wparam;
    DWORD thread;
  };
  std::vector<Recebida> recebidas;  // SendMessageW returns once the callback has run
  auto escuta = so::janelas()->ouvir_fim_da_sessao(
      [&](std::uint32_t m, std::uintptr_t w) { recebidas.push_back({m, w, GetCurrentThreadId()}); });
  ASSERT_NE(escuta, nullptr);
  const std::wstring classe = w32::largo(so::CLASSE_DA_JANELA_DO_FIM_DA_SESSAO);
  const HWND h = FindWindowExW(nullptr, nullptr, classe.c_str(), nullptr);
  ASSERT_NE(h, nullptr) << "uma janela de topo (não só de mensagens) com a classe";
  DWORD pid = 0;
  EXPECT_NE(GetWindowThreadProcessId(h, &pid), GetCurrentThreadId());
  EXPECT_EQ(pid, GetCurrentProcessId());
  EXPECT_FALSE(IsWindowVisible(h));
  // The default answer lets the session end: the program never holds up a sign-out.
  EXPECT_EQ(SendMessageW(h, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE);
  EXPECT_EQ(SendMessageW(h, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF), 0);
  EXPECT_EQ(SendMessageW(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"outra")), TRUE);
  ASSERT_EQ(recebidas.size(), 2u) << "só as duas mensagens do fim da sessão";
  EXPECT_EQ(recebidas[0].mensagem, so::MENSAGEM_PEDE_FIM_DA_SESSAO);
  EXPECT_EQ(recebidas[1].mensagem, so::MENSAGEM_FIM_DA_SESSAO);
  EXPECT_EQ(recebidas[1].wparam, 1u);
  EXPECT_NE(recebidas[0].thread, GetCurrentThreadId());
  escuta.reset();
  EXPECT_FALSE(IsWindow(h)) << "a janela vai com a escuta";
}

// The main window's subclass for the end of the session: made from another thread (Windows subclasses
// only on the window's own, where the call is carried), the two messages reach the callback on the
// window's thread with their wparam, every answer stays the window's own, and a window of another
// process, or none, is refused.
TEST_F(Win32Grafico, SubclasseDoFimDaSessaoNaJanelaDoProgramaPelaSuaThread) {
  constexpr UINT PERGUNTA = WM_APP + 6;
  w32::JanelaDeMensagens janela;
  w32::JanelaDeMensagens::Pedido p;
  p.classe = L"QuelmoTesteDaSubclasse";
  p.titulo = L"principal";
  p.tratador = [](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m == PERGUNTA) return 33;
    return std::nullopt;
  };
  ASSERT_TRUE(janela.iniciar(std::move(p)));
  const HWND h = janela.janela();
  struct Recebida {
    std::uint32_t mensagem;
    std::uintptr_t wparam;
    DWORD thread;
  };
  std::vector<Recebida> recebidas;  // SendMessageW returns once the subclass has run
  auto guardar = [&](std::uint32_t m, std::uintptr_t w) { recebidas.push_back({m, w, GetCurrentThreadId()}); };
  ASSERT_TRUE(so::janelas()->subclassificar_para_fim_da_sessao(reinterpret_cast<std::uintptr_t>(h), guardar));
  EXPECT_EQ(SendMessageW(h, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE) << "a subclasse não segura o fim da sessão";
  EXPECT_EQ(SendMessageW(h, WM_ENDSESSION, FALSE, ENDSESSION_LOGOFF), 0);
  EXPECT_EQ(SendMessageW(h, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF), 0);
  EXPECT_EQ(SendMessageW(h, PERGUNTA, 0, 0), 33) << "o resto chega ao procedimento da janela";
  ASSERT_EQ(recebidas.size(), 3u);
  EXPECT_EQ(recebidas[0].mensagem, so::MENSAGEM_PEDE_FIM_DA_SESSAO);
  EXPECT_EQ(recebidas[1].mensagem, so::MENSAGEM_FIM_DA_SESSAO);
  EXPECT_EQ(recebidas[1].wparam, 0u);
  EXPECT_EQ(recebidas[2].wparam, 1u);
  for (const auto& r : recebidas) EXPECT_NE(r.thread, GetCurrentThreadId()) << "na thread da janela";

  EXPECT_FALSE(so::janelas()->subclassificar_para_fim_da_sessao(0, guardar));
  EXPECT_FALSE(so::janelas()->subclassificar_para_fim_da_sessao(reinterpret_cast<std::uintptr_t>(GetDesktopWindow()), guardar))
      << "a janela de outro processo";
  janela.parar();
  EXPECT_FALSE(so::janelas()->subclassificar_para_fim_da_sessao(reinterpret_cast<std::uintptr_t>(h), guardar))
      << "a janela que já foi";
}

// Work posted to a window's thread runs there, in order; once the window is gone nothing more is taken.
TEST_F(Win32Grafico, JanelaDeMensagensRodaOQueLheEPostadoNaSuaThread) {
  w32::JanelaDeMensagens janela;
  w32::JanelaDeMensagens::Pedido p;
  p.classe = L"QuelmoTesteDoPostado";
  ASSERT_TRUE(janela.iniciar(std::move(p)));
  EXPECT_FALSE(janela.na_linha_da_janela());
  std::vector<std::pair<int, DWORD>> feitos;
  std::promise<bool> na_linha;
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(janela.postar([&, i] { feitos.push_back({i, GetCurrentThreadId()}); }));
  ASSERT_TRUE(janela.postar([&] { na_linha.set_value(janela.na_linha_da_janela()); }));
  EXPECT_TRUE(na_linha.get_future().get());
  ASSERT_EQ(feitos.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(feitos[i].first, i);
    EXPECT_NE(feitos[i].second, GetCurrentThreadId());
  }
  janela.parar();
  EXPECT_FALSE(janela.postar([&] { feitos.push_back({9, 0}); }));
  EXPECT_EQ(feitos.size(), 3u);
}

// Two windows of one class, as two listeners of the process make: the second finds the class
// registered; each has its own title, handler and thread, and stopping one leaves the other.
TEST_F(Win32Grafico, JanelasDeMensagensDeUmaClasseCadaUmaComSeuTratadorESuaThread) {
  constexpr UINT PERGUNTA = WM_APP + 5;
  struct Visto {
    UINT mensagem;
    DWORD thread;
    bool janela_existe;
  };
  struct Lado {
    std::wstring titulo;
    LRESULT resposta;
    std::vector<Visto> vistos;  // SendMessageW and parar() return once the handler has run
    w32::JanelaDeMensagens janela;
  };
  const std::wstring classe = L"QuelmoTesteDeJanelaDeMensagens";
  std::array<Lado, 2> lados{{{L"primeira", 11, {}, {}}, {L"segunda", 22, {}, {}}}};
  for (auto& lado : lados) {
    w32::JanelaDeMensagens::Pedido p;
    p.classe = classe;
    p.titulo = lado.titulo;
    p.tratador = [&lado](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
      if (m != PERGUNTA && m != WM_DESTROY) return std::nullopt;
      lado.vistos.push_back({m, GetCurrentThreadId(), IsWindow(h) != FALSE});
      return lado.resposta;
    };
    const auto r = lado.janela.iniciar(std::move(p));
    ASSERT_TRUE(r) << w32::estreito(lado.titulo) << ": código " << r.error();
  }
  for (auto& lado : lados) {
    SCOPED_TRACE(w32::estreito(lado.titulo));
    const HWND h = FindWindowExW(nullptr, nullptr, classe.c_str(), lado.titulo.c_str());
    ASSERT_NE(h, nullptr) << "de topo, com a classe e o título pedidos";
    EXPECT_EQ(h, lado.janela.janela());
    EXPECT_FALSE(IsWindowVisible(h));
    EXPECT_TRUE(GetWindowLongPtrW(h, GWL_EXSTYLE) & WS_EX_TOOLWINDOW) << "sem botão na barra de tarefas";
    EXPECT_EQ(SendMessageW(h, PERGUNTA, 0, 0), lado.resposta);
    // What the handler leaves goes to Windows' default.
    EXPECT_EQ(SendMessageW(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"trocado")), TRUE);
    wchar_t titulo[16]{};
    GetWindowTextW(h, titulo, 16);
    EXPECT_STREQ(titulo, L"trocado");
    ASSERT_EQ(lado.vistos.size(), 1u);
    EXPECT_NE(lado.vistos[0].thread, GetCurrentThreadId());
  }
  EXPECT_NE(lados[0].vistos[0].thread, lados[1].vistos[0].thread);
  const HWND primeira = lados[0].janela.janela(), segunda = lados[1].janela.janela();
  lados[0].janela.parar();
  EXPECT_FALSE(IsWindow(primeira));
  ASSERT_EQ(lados[0].vistos.size(), 2u);
  EXPECT_EQ(lados[0].vistos[1].mensagem, static_cast<UINT>(WM_DESTROY));
  EXPECT_TRUE(lados[0].vistos[1].janela_existe) << "o tratador ainda vê a janela ao ser destruída";
  EXPECT_EQ(lados[0].vistos[1].thread, lados[0].vistos[0].thread);
  EXPECT_EQ(SendMessageW(segunda, PERGUNTA, 0, 0), lados[1].resposta) << "a outra segue viva";
}

// A window that is not created answers with a code and leaves no thread behind; a second start of
// a running one is refused.
TEST_F(Win32Grafico, JanelaDeMensagensQueNaoNasceOuQueJaRoda) {
  w32::JanelaDeMensagens::Pedido recusa;
  recusa.classe = L"QuelmoTesteDeJanelaRecusada";
  recusa.tratador = [](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_NCCREATE) return FALSE;
    return std::nullopt;
  };
  w32::JanelaDeMensagens j;
  const auto r = j.iniciar(recusa);
  ASSERT_FALSE(r);
  EXPECT_NE(r.error(), so::ERRO_OK);
  EXPECT_EQ(j.janela(), nullptr);
  EXPECT_EQ(FindWindowExW(nullptr, nullptr, recusa.classe.c_str(), nullptr), nullptr);

  w32::JanelaDeMensagens::Pedido aceita;
  aceita.classe = recusa.classe;
  ASSERT_TRUE(j.iniciar(aceita)) << "o mesmo objeto depois da falha";
  const HWND h = j.janela();
  EXPECT_TRUE(IsWindow(h));
  EXPECT_EQ(j.iniciar(aceita), so::ResultadoDoSo<void>(std::unexpected(so::ERRO_JA_EXISTE)));
  EXPECT_EQ(j.janela(), h) << "a que roda fica";
}

TEST_F(Win32Grafico, CursorPresoEDevolvido) {
  auto& j = *so::janelas();
  const auto antes = j.clip_do_cursor();
  ASSERT_TRUE(antes) << antes.error();
  if (sob_o_wine() && antes->direita == 0 && antes->baixo == 0)
    GTEST_SKIP() << "o driver nulo do Wine não prende o cursor (GetClipCursor vazio, ClipCursor ignorado)";
  ASSERT_TRUE(j.prender_cursor({10, 20, 110, 120}));
  EXPECT_EQ(j.clip_do_cursor(), so::ResultadoDoSo<so::Retangulo>(so::Retangulo{10, 20, 110, 120}));
  ASSERT_TRUE(j.prender_cursor(*antes));
  EXPECT_EQ(j.clip_do_cursor(), antes);
}

// The Magnification API comes from System32 or not at all; without it nothing is claimed.
TEST_F(Win32Grafico, LupaSoDoSystem32) {
  auto& j = *so::janelas();
  const std::string dll = so::processos().pasta_do_sistema() + "\\Magnification.dll";
  const bool existe = GetFileAttributesW(w32::largo(dll).c_str()) != INVALID_FILE_ATTRIBUTES;
  const bool iniciada = j.iniciar_lupa();
  if (!existe) {
    EXPECT_FALSE(iniciada);
    EXPECT_FALSE(j.mostrar_cursor_do_sistema(false));
    j.encerrar_lupa();
    return;
  }
  ASSERT_TRUE(iniciada);
  EXPECT_TRUE(j.mostrar_cursor_do_sistema(false));
  EXPECT_TRUE(j.mostrar_cursor_do_sistema(true));
  j.encerrar_lupa();
  EXPECT_FALSE(j.mostrar_cursor_do_sistema(true)) << "encerrada";
}

// A mouse move sent to the system reaches the message-only window as one raw report with its
// deltas; once the registration is removed, none comes.
TEST_F(Win32Grafico, EntradaBrutaDoMouse) {
  ASSERT_NE(so::entrada(), nullptr);
  auto janela = so::entrada()->criar_janela();
  ASSERT_TRUE(janela) << janela.error();
  ASSERT_TRUE((*janela)->registrar_mouse());
  // Some window has the foreground, as on any desktop in use: Wine drops mouse input, raw reports
  // included, while none has it (after an earlier test's window went away).
  JanelaDeTeste frente(200, 200, 200, 150);
  ASSERT_TRUE(frente.get());
  SetForegroundWindow(frente.get());
  auto mover = [] {
    INPUT i{};
    i.type = INPUT_MOUSE;
    i.mi.dx = 5;
    i.mi.dy = -3;
    i.mi.dwFlags = MOUSEEVENTF_MOVE;
    return SendInput(1, &i, sizeof i) == 1;
  };
  ASSERT_TRUE(mover());
  std::vector<so::RelatoBruto> lidos;
  LARGE_INTEGER antes;
  QueryPerformanceCounter(&antes);
  for (int i = 0; i < 300 && lidos.empty(); ++i) lidos = (*janela)->esperar_entrada(100);
  ASSERT_EQ(lidos.size(), 1u);
  EXPECT_EQ(lidos[0].tipo, so::ENTRADA_DO_MOUSE);
  EXPECT_EQ(lidos[0].dx, 5);
  EXPECT_EQ(lidos[0].dy, -3);
  EXPECT_GE(lidos[0].qpc, antes.QuadPart);

  ASSERT_TRUE((*janela)->remover_mouse());
  ASSERT_TRUE(mover());
  EXPECT_TRUE((*janela)->esperar_entrada(200).empty());
}

}  // namespace
}  // namespace quelmo::testes
