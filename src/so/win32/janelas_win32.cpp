#include "so/win32/janelas_win32.hpp"

#include <commctrl.h>

#include <mutex>

#include "so/win32/comum_win32.hpp"
#include "so/win32/janela_de_mensagens_win32.hpp"

namespace quelmo::so::win32 {
namespace {

HWND hwnd(std::uint64_t janela) { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(janela)); }
std::uint64_t numero(HWND h) { return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(h)); }

Retangulo de_rect(const RECT& r) { return Retangulo{r.left, r.top, r.right, r.bottom}; }

// A handle that names no window reads as the seam's invalid handle, on every call that can fail;
// whatever else Windows says comes through raw.
std::unexpected<CodigoDoSo> falha_da_janela(HWND h) {
  const DWORD e = GetLastError();
  if (!h || !IsWindow(h)) return erro(ERRO_HANDLE_INVALIDO);
  return erro(e == ERROR_INVALID_WINDOW_HANDLE ? ERRO_HANDLE_INVALIDO : (e ? e : ERRO_ACESSO_NEGADO));
}

std::optional<MONITORINFOEXW> monitor_de(std::uint64_t janela) {
  const HWND h = hwnd(janela);
  if (!h || !IsWindow(h)) return std::nullopt;
  const HMONITOR m = MonitorFromWindow(h, MONITOR_DEFAULTTONEAREST);
  if (!m) return std::nullopt;
  MONITORINFOEXW info{};
  info.cbSize = sizeof info;
  if (!GetMonitorInfoW(m, &info)) return std::nullopt;
  return info;
}

static_assert(MENSAGEM_PEDE_FIM_DA_SESSAO == WM_QUERYENDSESSION && MENSAGEM_FIM_DA_SESSAO == WM_ENDSESSION);

class EscutaWin32 : public EscutaDoFimDaSessao {
 public:
  explicit EscutaWin32(AoFimDaSessao f) : f_(std::move(f)) {}

  // The window exists once this answers true.
  bool iniciar() {
    JanelaDeMensagens::Pedido p;
    p.classe = largo(CLASSE_DA_JANELA_DO_FIM_DA_SESSAO);
    // Never answers the query itself: the end of the session is not held up by this program.
    p.tratador = [this](HWND, UINT m, WPARAM w, LPARAM) -> std::optional<LRESULT> {
      if (m == WM_QUERYENDSESSION || m == WM_ENDSESSION) f_(m, w);
      return std::nullopt;
    };
    return janela_.iniciar(std::move(p)).has_value();
  }

 private:
  AoFimDaSessao f_;
  // Last: its thread is stopped before the callback goes.
  JanelaDeMensagens janela_;
};

// The program's own identifier for its subclass of the main window ("QLSB").
constexpr UINT_PTR ID_DA_SUBCLASSE = 0x514C5342;

// The one session-end subclass's callback; the reference data stays 0.
std::mutex trava_da_subclasse;
AoFimDaSessao ao_fim_pela_subclasse;

LRESULT CALLBACK subclasse_do_fim_da_sessao(HWND h, UINT m, WPARAM w, LPARAM l, UINT_PTR, DWORD_PTR) {
  if (m == WM_QUERYENDSESSION || m == WM_ENDSESSION) {
    AoFimDaSessao f;
    {
      std::lock_guard g(trava_da_subclasse);
      f = ao_fim_pela_subclasse;
    }
    if (f) f(m, w);
  }
  return DefSubclassProc(h, m, w, l);
}

using MagInicio = BOOL(WINAPI*)();
using MagCursor = BOOL(WINAPI*)(BOOL);

}  // namespace

JanelasWin32::~JanelasWin32() {
  encerrar_lupa();
  if (lupa_) FreeLibrary(lupa_);
}

std::uint64_t JanelasWin32::em_primeiro_plano() { return numero(GetForegroundWindow()); }

std::vector<std::uint64_t> JanelasWin32::de_topo() {
  std::vector<std::uint64_t> r;
  EnumWindows(
      [](HWND h, LPARAM p) -> BOOL {
        reinterpret_cast<std::vector<std::uint64_t>*>(p)->push_back(numero(h));
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&r));
  return r;
}

bool JanelasWin32::visivel(std::uint64_t janela) { return janela && IsWindowVisible(hwnd(janela)); }

std::uint32_t JanelasWin32::pid_da_janela(std::uint64_t janela) {
  DWORD pid = 0;
  if (!janela || !GetWindowThreadProcessId(hwnd(janela), &pid)) return 0;
  return pid;
}

ResultadoDoSo<Retangulo> JanelasWin32::retangulo(std::uint64_t janela) {
  RECT r{};
  if (!janela || !GetWindowRect(hwnd(janela), &r)) return falha_da_janela(hwnd(janela));
  return de_rect(r);
}

ResultadoDoSo<Retangulo> JanelasWin32::retangulo_do_cliente(std::uint64_t janela) {
  RECT r{};
  if (!janela || !GetClientRect(hwnd(janela), &r)) return falha_da_janela(hwnd(janela));
  return de_rect(r);
}

ResultadoDoSo<Ponto> JanelasWin32::cliente_para_tela(std::uint64_t janela, Ponto p) {
  POINT q{p.x, p.y};
  if (!janela || !ClientToScreen(hwnd(janela), &q)) return falha_da_janela(hwnd(janela));
  return Ponto{q.x, q.y};
}

std::optional<Retangulo> JanelasWin32::monitor_da_janela(std::uint64_t janela) {
  const auto m = monitor_de(janela);
  if (!m) return std::nullopt;
  return de_rect(m->rcMonitor);
}

std::optional<std::string> JanelasWin32::dispositivo_do_monitor(std::uint64_t janela) {
  const auto m = monitor_de(janela);
  if (!m) return std::nullopt;
  std::size_t n = 0;
  while (n < std::size(m->szDevice) && m->szDevice[n]) ++n;
  return estreito(std::wstring_view(m->szDevice, n));
}

bool JanelasWin32::sempre_por_cima(std::uint64_t janela) {
  return janela && IsWindow(hwnd(janela)) && (GetWindowLongPtrW(hwnd(janela), GWL_EXSTYLE) & WS_EX_TOPMOST);
}

bool JanelasWin32::existe(std::uint64_t janela) { return janela && IsWindow(hwnd(janela)); }
bool JanelasWin32::minimizada(std::uint64_t janela) { return janela && IsIconic(hwnd(janela)); }
bool JanelasWin32::maximizada(std::uint64_t janela) { return janela && IsZoomed(hwnd(janela)); }

ResultadoDoSo<void> JanelasWin32::posicionar(std::uint64_t janela, Retangulo r) {
  const auto largura = static_cast<std::int64_t>(r.direita) - r.esquerda;
  const auto altura = static_cast<std::int64_t>(r.baixo) - r.topo;
  if (largura < 0 || altura < 0 || largura > INT32_MAX || altura > INT32_MAX) return erro(ERRO_PARAMETRO_INVALIDO);
  if (!janela || !SetWindowPos(hwnd(janela), nullptr, r.esquerda, r.topo, static_cast<int>(largura),
                               static_cast<int>(altura), SWP_NOZORDER | SWP_NOACTIVATE))
    return falha_da_janela(hwnd(janela));
  return {};
}

void JanelasWin32::mostrar(std::uint64_t janela, Mostrar como) {
  if (!janela) return;
  const int sw = como == Mostrar::Maximizar ? SW_SHOWMAXIMIZED : como == Mostrar::Minimizar ? SW_MINIMIZE : SW_RESTORE;
  ShowWindow(hwnd(janela), sw);
}

std::uint64_t JanelasWin32::achar_por_titulo(std::string_view titulo) {
  return numero(FindWindowW(nullptr, largo(titulo).c_str()));
}

bool JanelasWin32::trazer_para_frente(std::uint64_t janela) { return janela && SetForegroundWindow(hwnd(janela)); }

bool JanelasWin32::registrar_atalho(std::uint32_t id, std::uint32_t modificadores, std::uint32_t tecla) {
  return RegisterHotKey(nullptr, static_cast<int>(id), modificadores, tecla);
}

void JanelasWin32::desregistrar_atalho(std::uint32_t id) { UnregisterHotKey(nullptr, static_cast<int>(id)); }

bool JanelasWin32::tratar_mensagens(std::uint32_t id) {
  bool veio = false;
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (m.message == WM_HOTKEY && !m.hwnd) {
      veio = veio || m.wParam == id;
      continue;
    }
    // The thread's own windows still get theirs.
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  return veio;
}

ResultadoDoSo<Retangulo> JanelasWin32::clip_do_cursor() {
  RECT r{};
  if (!GetClipCursor(&r)) return ultimo_erro();
  return de_rect(r);
}

ResultadoDoSo<void> JanelasWin32::prender_cursor(Retangulo r) {
  const RECT rc{r.esquerda, r.topo, r.direita, r.baixo};
  if (!ClipCursor(&rc)) return ultimo_erro();
  return {};
}

bool JanelasWin32::iniciar_lupa() {
  std::lock_guard g(trava_);
  if (lupa_iniciada_) return true;
  // From System32 only: a Magnification.dll beside the program is never the one loaded.
  if (!lupa_) lupa_ = LoadLibraryExW(L"Magnification.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (!lupa_) return false;
  const auto iniciar = reinterpret_cast<MagInicio>(reinterpret_cast<void*>(GetProcAddress(lupa_, "MagInitialize")));
  lupa_iniciada_ = iniciar && iniciar();
  return lupa_iniciada_;
}

bool JanelasWin32::mostrar_cursor_do_sistema(bool mostrar) {
  std::lock_guard g(trava_);
  if (!lupa_iniciada_) return false;
  const auto cursor =
      reinterpret_cast<MagCursor>(reinterpret_cast<void*>(GetProcAddress(lupa_, "MagShowSystemCursor")));
  return cursor && cursor(mostrar ? TRUE : FALSE);
}

void JanelasWin32::encerrar_lupa() {
  std::lock_guard g(trava_);
  if (!lupa_iniciada_) return;
  if (const auto fim = reinterpret_cast<MagInicio>(reinterpret_cast<void*>(GetProcAddress(lupa_, "MagUninitialize"))))
    fim();
  lupa_iniciada_ = false;
}

std::unique_ptr<EscutaDoFimDaSessao> JanelasWin32::ouvir_fim_da_sessao(AoFimDaSessao f) {
  if (!f) return nullptr;
  auto escuta = std::make_unique<EscutaWin32>(std::move(f));
  if (!escuta->iniciar()) return nullptr;
  return escuta;
}

bool JanelasWin32::subclassificar_para_fim_da_sessao(std::uint64_t janela, AoFimDaSessao f) {
  const HWND h = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(janela));
  DWORD pid = 0;
  const DWORD linha = GetWindowThreadProcessId(h, &pid);
  if (!f || linha == 0 || pid != GetCurrentProcessId()) return false;
  {
    std::lock_guard g(trava_da_subclasse);
    ao_fim_pela_subclasse = std::move(f);
  }
  // Windows subclasses a window only from the thread that made it: a window of the program's own
  // message windows runs the call there.
  bool ligada = false;
  std::function<void()> ligar = [&] { ligada = SetWindowSubclass(h, subclasse_do_fim_da_sessao, ID_DA_SUBCLASSE, 0); };
  if (linha == GetCurrentThreadId())
    ligar();
  else
    SendMessageW(h, JanelaDeMensagens::mensagem_para_executar(), 0, reinterpret_cast<LPARAM>(&ligar));
  return ligada;
}

bool JanelasWin32::botao_direito_apertado() { return GetAsyncKeyState(VK_RBUTTON) & 0x8000; }

}  // namespace quelmo::so::win32
