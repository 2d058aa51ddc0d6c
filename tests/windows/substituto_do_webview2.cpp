// WebView2Loader.dll for the Wine tests: the loader's seven exports, whose environment hands out objects
// of its own that implement WebView2.h's interfaces, write every call to a log and raise events when
// the test asks. No browser runs: a navigation only records its address.
//
// The log: substituto_do_webview2.log beside this DLL, UTF-8, one line per call, appended with one
// write, each line after its process id and a space (two processes, as a program and the copy it
// restarts, may write at once). After the id:
//   == processo <program's path>                            first call of each process
//   CreateCoreWebView2EnvironmentWithOptions pasta=<browser folder|(nula)> dados=<user-data folder|(nula)>
//       opcoes=<sim|nao> apartamento=<STA|MTA|nenhum>
//   ICoreWebView2EnvironmentOptions.<get_...> <value>       each option read from the host's object
//       (AdditionalBrowserArguments, Language, TargetCompatibleBrowserVersion,
//       AllowSingleSignOnUsingOSPrimaryAccount, and of Options2..8 what the object answers; an
//       interface it lacks: "ICoreWebView2EnvironmentOptionsN ausente")
//   ICoreWebView2Environment.CreateCoreWebView2Controller janela=<hex> classe=<class> estilo=<hex>
//   ICoreWebView2Controller.put_Bounds <left> <top> <right> <bottom> cliente=<w>x<h>   (the parent's
//       client area at that moment)
//   <Interface>.put_<Name> <value>                          every property set (settings, controller...)
//   ICoreWebView2.Navigate <uri>, .Reload, .PostWebMessageAsJson <json>, .PostWebMessageAsString <text>,
//       .ExecuteScript <script>, .AddScriptToExecuteOnDocumentCreated <script>
//   <Interface>.add_<Event> token=<n> / .remove_<Event> token=<n>
//   <Interface>.<method> E_NOTIMPL                          a method the stand-in does not model
//   <Interface>.QueryInterface <name or {iid}> E_NOINTERFACE
//   evento <Event> <what was raised> -> <hex HRESULT of each handler's Invoke>
//   ERRO <text>                                             a fault of the host's: a call off the window
//       thread (answered RPC_E_WRONG_THREAD, as WebView2 does), a call after Close, a reference released
//       that it did not hold, an unknown token
//
// Control: a message-only window (class "QuelmoSubstitutoDoWebView2") on the thread that created the
// environment, the window thread, where WebView2 raises its events. Another process sends it WM_COPYDATA
// with a command as UTF-16 text; dwData 1 runs it at once and SendMessage answers its result, dwData 2
// queues it (the answer is 0 at once; it runs from the thread's message loop, for a command whose
// handler does not return at once, as a drag's does). Commands:
//   falha <kind>          ProcessFailed to each handler, the web view as sender, the kind as given
//                         (ICoreWebView2ProcessFailedEventArgs2 answers reason 0, exit code -1)
//   falha-sem-argumentos  ProcessFailed with no argument object
//   mensagem <json>       WebMessageReceived: the message as that JSON text, the source the current
//                         address; TryGetWebMessageAsString gives the text of a JSON string, else E_INVALIDARG
//   mensagem-de <uri> <json> the same from a document at that address (the page went elsewhere)
//   navegou <1|0> [status] NavigationCompleted of the last Navigate (success, COREWEBVIEW2_WEB_ERROR_STATUS)
//   navegando <uri>       NavigationStarting for that address; answers 1 when a handler cancelled it
//   janela                answers the controller's parent window (0 before a controller exists)
//   minmax                sends WM_GETMINMAXINFO to that window, logs
//                         "janela WM_GETMINMAXINFO minimo=<w>x<h> maximo=<w>x<h>", answers MAKELONG(min w, min h)
//   fechar                sends WM_CLOSE to that window, as its close button does
// ao_navegar.txt beside this DLL, one command a line: a process's first Navigate takes the file's first
// line off it and runs it inside the call, before the host goes on (what the runtime or the window says
// while the host is still starting).
// Each command answers -1 when it cannot run (no web view yet, an unknown command).
#include <windows.h>
#include <objbase.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "WebView2.h"

namespace {

void comando_ao_navegar();

constexpr wchar_t CLASSE_DO_CONTROLE[] = L"QuelmoSubstitutoDoWebView2";
constexpr UINT MENSAGEM_PENDENTE = WM_APP + 1;  // lParam: a std::function<void()>* to run and delete
constexpr wchar_t VERSAO[] = L"131.0.2903.112";

// ---- The log ----

std::wstring pasta_da_dll() {
  HMODULE m = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&pasta_da_dll), &m);
  wchar_t caminho[MAX_PATH];
  const DWORD n = GetModuleFileNameW(m, caminho, MAX_PATH);
  std::wstring s(caminho, n);
  return s.substr(0, s.find_last_of(L'\\') + 1);
}

std::string utf8(const std::wstring& w) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string s(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
  return s;
}

void escrever(const std::wstring& linha) {
  std::wstring uma = linha;
  for (auto& c : uma)
    if (c == L'\r' || c == L'\n') c = L' ';
  const std::string bytes = utf8(std::to_wstring(GetCurrentProcessId()) + L" " + uma + L"\n");
  HANDLE h = CreateFileW((pasta_da_dll() + L"substituto_do_webview2.log").c_str(), FILE_APPEND_DATA,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return;
  DWORD escritos = 0;
  WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &escritos, nullptr);
  CloseHandle(h);
}

void registrar(const std::wstring& linha) {
  static bool primeira = true;
  if (primeira) {
    primeira = false;
    wchar_t programa[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, programa, MAX_PATH);
    escrever(L"== processo " + std::wstring(programa, n));
  }
  escrever(linha);
}

std::wstring texto(LPCWSTR s) { return s ? std::wstring(s) : L"(nula)"; }
std::wstring hex(std::uint64_t v) {
  wchar_t b[24];
  std::swprintf(b, 24, L"%llx", static_cast<unsigned long long>(v));
  return b;
}
std::wstring hresult(HRESULT r) {
  wchar_t b[16];
  std::swprintf(b, 16, L"%08lx", static_cast<unsigned long>(r));
  return b;
}
std::wstring booleano(BOOL b) { return b ? L"1" : L"0"; }

LPWSTR copia(const std::wstring& s) {
  auto* p = static_cast<LPWSTR>(CoTaskMemAlloc((s.size() + 1) * sizeof(wchar_t)));
  if (p) std::wmemcpy(p, s.c_str(), s.size() + 1);
  return p;
}

// ---- The window thread, and what the host may not do ----

DWORD fio_da_janela = 0;
HWND janela_de_controle = nullptr;

bool no_fio(const wchar_t* chamada) {
  if (GetCurrentThreadId() == fio_da_janela) return true;
  registrar(std::wstring(L"ERRO ") + chamada + L" fora do fio da janela (fio " + std::to_wstring(GetCurrentThreadId()) +
            L", o da janela é " + std::to_wstring(fio_da_janela) + L")");
  return false;
}
#define NO_FIO(chamada) \
  if (!no_fio(chamada)) return RPC_E_WRONG_THREAD

HRESULT nao_feito(const wchar_t* interface_, const char* metodo) {
  registrar(std::wstring(interface_) + L"." + std::wstring(metodo, metodo + std::strlen(metodo)) + L" E_NOTIMPL");
  return E_NOTIMPL;
}
#define NAO_FEITO(metodo) \
  { return nao_feito(nome_, #metodo); }

void mais_tarde(std::function<void()> f) {
  PostMessageW(janela_de_controle, MENSAGEM_PENDENTE, 0, reinterpret_cast<LPARAM>(new std::function<void()>(std::move(f))));
}

// The names of the interfaces a host may ask for, for the log.
struct NomeDeInterface {
  const IID* iid;
  const wchar_t* nome;
};
#define N(i) {&IID_##i, L## #i}
const NomeDeInterface NOMES[] = {
    N(ICoreWebView2_2), N(ICoreWebView2_3), N(ICoreWebView2_4), N(ICoreWebView2_5), N(ICoreWebView2_6),
    N(ICoreWebView2_7), N(ICoreWebView2_8), N(ICoreWebView2_9), N(ICoreWebView2_10), N(ICoreWebView2_11),
    N(ICoreWebView2_12), N(ICoreWebView2_13), N(ICoreWebView2_14), N(ICoreWebView2_15), N(ICoreWebView2_16),
    N(ICoreWebView2_17), N(ICoreWebView2_18), N(ICoreWebView2_19), N(ICoreWebView2_20), N(ICoreWebView2_21),
    N(ICoreWebView2_22), N(ICoreWebView2_23), N(ICoreWebView2_24), N(ICoreWebView2_25), N(ICoreWebView2_26),
    N(ICoreWebView2_27), N(ICoreWebView2_28), N(ICoreWebView2_29), N(ICoreWebView2Environment2),
    N(ICoreWebView2Environment3), N(ICoreWebView2Environment4), N(ICoreWebView2Environment5),
    N(ICoreWebView2Environment6), N(ICoreWebView2Environment7), N(ICoreWebView2Environment8),
    N(ICoreWebView2Environment9), N(ICoreWebView2Environment10), N(ICoreWebView2Environment11),
    N(ICoreWebView2Environment12), N(ICoreWebView2Environment13), N(ICoreWebView2Environment14),
    N(ICoreWebView2Environment15), N(ICoreWebView2ProcessFailedEventArgs3), N(ICoreWebView2ProcessFailedEventArgs4),
    N(ICoreWebView2WebMessageReceivedEventArgs2), N(ICoreWebView2NavigationCompletedEventArgs2),
    N(ICoreWebView2NavigationStartingEventArgs2), N(ICoreWebView2NavigationStartingEventArgs3),
    N(ICoreWebView2CompositionController), N(IMarshal), N(INoMarshal), N(IAgileObject)};
#undef N

std::wstring nome_da_interface(REFIID iid) {
  for (const auto& n : NOMES)
    if (IsEqualIID(iid, *n.iid)) return n.nome;
  wchar_t b[40];
  StringFromGUID2(iid, b, 40);
  return b;
}

// ---- IUnknown for every object: the interface chain it answers, a count that never frees ----
// Objects are never deleted: a host that releases one reference too many is told in the log instead
// of crashing here.

template <class Interface>
class Objeto : public Interface {
 public:
  Objeto(const wchar_t* nome, std::vector<const IID*> iids) : nome_(nome), iids_(std::move(iids)) {}
  virtual ~Objeto() = default;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** p) override {
    if (!p) return E_POINTER;
    bool ok = IsEqualIID(riid, IID_IUnknown);
    for (const IID* i : iids_) ok = ok || IsEqualIID(riid, *i);
    if (!ok) {
      *p = nullptr;
      registrar(std::wstring(nome_) + L".QueryInterface " + nome_da_interface(riid) + L" E_NOINTERFACE");
      return E_NOINTERFACE;
    }
    *p = static_cast<Interface*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
  ULONG STDMETHODCALLTYPE Release() override {
    if (refs_ <= 0) {
      registrar(std::wstring(L"ERRO ") + nome_ + L".Release de uma referência que ninguém tinha");
      return 0;
    }
    return static_cast<ULONG>(InterlockedDecrement(&refs_));
  }
  LONG referencias() const { return refs_; }

 protected:
  const wchar_t* nome_;

 private:
  std::vector<const IID*> iids_;
  LONG refs_ = 1;  // the stand-in's own
};

// ---- Event handlers as the host registers them ----

class Eventos {
 public:
  explicit Eventos(const wchar_t* dono) : dono_(dono) {}
  HRESULT adicionar(const char* evento, IUnknown* h, EventRegistrationToken* token) {
    const std::wstring nome(evento, evento + std::strlen(evento));
    if (!h || !token) {
      registrar(std::wstring(dono_) + L".add_" + nome + L" E_POINTER");
      return E_POINTER;
    }
    h->AddRef();
    token->value = ++proximo_;
    lista_[evento].push_back({token->value, h});
    registrar(std::wstring(dono_) + L".add_" + nome + L" token=" + std::to_wstring(token->value));
    return S_OK;
  }
  HRESULT remover(const char* evento, EventRegistrationToken token) {
    const std::wstring nome(evento, evento + std::strlen(evento));
    auto& l = lista_[evento];
    for (auto i = l.begin(); i != l.end(); ++i)
      if (i->first == token.value) {
        i->second->Release();
        l.erase(i);
        registrar(std::wstring(dono_) + L".remove_" + nome + L" token=" + std::to_wstring(token.value));
        return S_OK;
      }
    registrar(std::wstring(L"ERRO ") + dono_ + L".remove_" + nome + L" de um token que não existe: " +
              std::to_wstring(token.value));
    return S_OK;
  }
  // Each handler, in registration order; each Invoke's result for the log.
  template <class Manipulador>
  std::wstring disparar(const char* evento, const std::function<HRESULT(Manipulador*)>& chamar) {
    std::vector<IUnknown*> copia;
    for (auto& [t, h] : lista_[evento]) {
      h->AddRef();
      copia.push_back(h);
    }
    std::wstring resultados;
    for (IUnknown* h : copia) {
      resultados += L" " + hresult(chamar(static_cast<Manipulador*>(h)));
      h->Release();
    }
    return copia.empty() ? L" (nenhum manipulador)" : resultados;
  }
  void soltar_todos() {
    for (auto& [e, l] : lista_)
      for (auto& [t, h] : l) h->Release();
    lista_.clear();
  }

 private:
  const wchar_t* dono_;
  std::map<std::string, std::vector<std::pair<std::int64_t, IUnknown*>>> lista_;
  std::int64_t proximo_ = 0;
};

#define EVENTO(Nome, Manipulador)                                                            \
  HRESULT STDMETHODCALLTYPE add_##Nome(Manipulador* h, EventRegistrationToken* t) override { \
    NO_FIO(L"add_" #Nome);                                                                   \
    return eventos_.adicionar(#Nome, h, t);                                                  \
  }                                                                                          \
  HRESULT STDMETHODCALLTYPE remove_##Nome(EventRegistrationToken t) override {               \
    NO_FIO(L"remove_" #Nome);                                                                \
    return eventos_.remover(#Nome, t);                                                       \
  }

// A BOOL property kept and logged.
#define BOOLEANO(Nome, inicial)                                      \
  BOOL Nome##_ = inicial;                                            \
  HRESULT STDMETHODCALLTYPE get_##Nome(BOOL* v) override {           \
    NO_FIO(L"get_" #Nome);                                           \
    if (!v) return E_POINTER;                                        \
    *v = Nome##_;                                                    \
    return S_OK;                                                     \
  }                                                                  \
  HRESULT STDMETHODCALLTYPE put_##Nome(BOOL v) override {            \
    NO_FIO(L"put_" #Nome);                                           \
    Nome##_ = v;                                                     \
    registrar(std::wstring(nome_) + L".put_" #Nome L" " + booleano(v)); \
    return S_OK;                                                     \
  }

// ---- The settings ----

class Configuracoes final : public Objeto<ICoreWebView2Settings9> {
 public:
  Configuracoes()
      : Objeto(L"ICoreWebView2Settings",
               {&IID_ICoreWebView2Settings, &IID_ICoreWebView2Settings2, &IID_ICoreWebView2Settings3,
                &IID_ICoreWebView2Settings4, &IID_ICoreWebView2Settings5, &IID_ICoreWebView2Settings6,
                &IID_ICoreWebView2Settings7, &IID_ICoreWebView2Settings8, &IID_ICoreWebView2Settings9}) {}
  // WebView2's defaults.
  BOOLEANO(IsScriptEnabled, TRUE)
  BOOLEANO(IsWebMessageEnabled, TRUE)
  BOOLEANO(AreDefaultScriptDialogsEnabled, TRUE)
  BOOLEANO(IsStatusBarEnabled, TRUE)
  BOOLEANO(AreDevToolsEnabled, TRUE)
  BOOLEANO(AreDefaultContextMenusEnabled, TRUE)
  BOOLEANO(AreHostObjectsAllowed, TRUE)
  BOOLEANO(IsZoomControlEnabled, TRUE)
  BOOLEANO(IsBuiltInErrorPageEnabled, TRUE)
  BOOLEANO(AreBrowserAcceleratorKeysEnabled, TRUE)
  BOOLEANO(IsPasswordAutosaveEnabled, FALSE)
  BOOLEANO(IsGeneralAutofillEnabled, TRUE)
  BOOLEANO(IsPinchZoomEnabled, TRUE)
  BOOLEANO(IsSwipeNavigationEnabled, TRUE)
  BOOLEANO(IsReputationCheckingRequired, TRUE)
  BOOLEANO(IsNonClientRegionSupportEnabled, FALSE)

  std::wstring agente_ = L"Mozilla/5.0 (Windows NT 10.0; Win64; x64) Edg/131.0.0.0";
  HRESULT STDMETHODCALLTYPE get_UserAgent(LPWSTR* v) override {
    NO_FIO(L"get_UserAgent");
    if (!v) return E_POINTER;
    *v = copia(agente_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_UserAgent(LPCWSTR v) override {
    NO_FIO(L"put_UserAgent");
    agente_ = texto(v);
    registrar(L"ICoreWebView2Settings.put_UserAgent " + agente_);
    return S_OK;
  }
  COREWEBVIEW2_PDF_TOOLBAR_ITEMS pdf_ = COREWEBVIEW2_PDF_TOOLBAR_ITEMS_NONE;
  HRESULT STDMETHODCALLTYPE get_HiddenPdfToolbarItems(COREWEBVIEW2_PDF_TOOLBAR_ITEMS* v) override {
    NO_FIO(L"get_HiddenPdfToolbarItems");
    if (!v) return E_POINTER;
    *v = pdf_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_HiddenPdfToolbarItems(COREWEBVIEW2_PDF_TOOLBAR_ITEMS v) override {
    NO_FIO(L"put_HiddenPdfToolbarItems");
    pdf_ = v;
    registrar(L"ICoreWebView2Settings.put_HiddenPdfToolbarItems " + std::to_wstring(static_cast<int>(v)));
    return S_OK;
  }
};

// ---- Event arguments ----

class ArgumentosDaFalha final : public Objeto<ICoreWebView2ProcessFailedEventArgs2> {
 public:
  explicit ArgumentosDaFalha(COREWEBVIEW2_PROCESS_FAILED_KIND tipo)
      : Objeto(L"ICoreWebView2ProcessFailedEventArgs",
               {&IID_ICoreWebView2ProcessFailedEventArgs, &IID_ICoreWebView2ProcessFailedEventArgs2}),
        tipo_(tipo) {}
  HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* v) override {
    NO_FIO(L"get_ProcessFailedKind");
    if (!v) return E_POINTER;
    *v = tipo_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Reason(COREWEBVIEW2_PROCESS_FAILED_REASON* v) override {
    NO_FIO(L"get_Reason");
    if (!v) return E_POINTER;
    *v = COREWEBVIEW2_PROCESS_FAILED_REASON_UNEXPECTED;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_ExitCode(int* v) override {
    NO_FIO(L"get_ExitCode");
    if (!v) return E_POINTER;
    *v = -1;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_ProcessDescription(LPWSTR* v) override {
    NO_FIO(L"get_ProcessDescription");
    if (!v) return E_POINTER;
    *v = copia(L"");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_FrameInfosForFailedProcess(ICoreWebView2FrameInfoCollection**) override
      NAO_FEITO(get_FrameInfosForFailedProcess)

 private:
  COREWEBVIEW2_PROCESS_FAILED_KIND tipo_;
};

// The text of a JSON string (its escapes undone), or false when the JSON is not one string.
bool texto_do_json(const std::wstring& json, std::wstring& saida) {
  std::size_t a = json.find_first_not_of(L" \t\r\n");
  std::size_t b = json.find_last_not_of(L" \t\r\n");
  if (a == std::wstring::npos || json[a] != L'"' || b == a || json[b] != L'"') return false;
  saida.clear();
  for (std::size_t i = a + 1; i < b; ++i) {
    wchar_t c = json[i];
    if (c == L'"') return false;
    if (c != L'\\') {
      saida += c;
      continue;
    }
    if (++i >= b) return false;
    switch (json[i]) {
      case L'"': saida += L'"'; break;
      case L'\\': saida += L'\\'; break;
      case L'/': saida += L'/'; break;
      case L'b': saida += L'\b'; break;
      case L'f': saida += L'\f'; break;
      case L'n': saida += L'\n'; break;
      case L'r': saida += L'\r'; break;
      case L't': saida += L'\t'; break;
      case L'u':
        if (i + 4 >= b) return false;
        saida += static_cast<wchar_t>(std::wcstoul(json.substr(i + 1, 4).c_str(), nullptr, 16));
        i += 4;
        break;
      default: return false;
    }
  }
  return true;
}

class ArgumentosDaMensagem final : public Objeto<ICoreWebView2WebMessageReceivedEventArgs> {
 public:
  ArgumentosDaMensagem(std::wstring origem, std::wstring json)
      : Objeto(L"ICoreWebView2WebMessageReceivedEventArgs", {&IID_ICoreWebView2WebMessageReceivedEventArgs}),
        origem_(std::move(origem)),
        json_(std::move(json)) {}
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* v) override {
    NO_FIO(L"get_Source");
    if (!v) return E_POINTER;
    *v = copia(origem_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* v) override {
    NO_FIO(L"get_WebMessageAsJson");
    if (!v) return E_POINTER;
    *v = copia(json_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* v) override {
    NO_FIO(L"TryGetWebMessageAsString");
    if (!v) return E_POINTER;
    std::wstring s;
    if (!texto_do_json(json_, s)) {
      *v = nullptr;
      return E_INVALIDARG;
    }
    *v = copia(s);
    return S_OK;
  }

 private:
  std::wstring origem_, json_;
};

class ArgumentosDaNavegacaoConcluida final : public Objeto<ICoreWebView2NavigationCompletedEventArgs> {
 public:
  ArgumentosDaNavegacaoConcluida(BOOL ok, COREWEBVIEW2_WEB_ERROR_STATUS estado, UINT64 id)
      : Objeto(L"ICoreWebView2NavigationCompletedEventArgs", {&IID_ICoreWebView2NavigationCompletedEventArgs}),
        ok_(ok),
        estado_(estado),
        id_(id) {}
  HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* v) override {
    NO_FIO(L"get_IsSuccess");
    if (!v) return E_POINTER;
    *v = ok_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_WebErrorStatus(COREWEBVIEW2_WEB_ERROR_STATUS* v) override {
    NO_FIO(L"get_WebErrorStatus");
    if (!v) return E_POINTER;
    *v = estado_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* v) override {
    NO_FIO(L"get_NavigationId");
    if (!v) return E_POINTER;
    *v = id_;
    return S_OK;
  }

 private:
  BOOL ok_;
  COREWEBVIEW2_WEB_ERROR_STATUS estado_;
  UINT64 id_;
};

class ArgumentosDoInicioDaNavegacao final : public Objeto<ICoreWebView2NavigationStartingEventArgs> {
 public:
  ArgumentosDoInicioDaNavegacao(std::wstring endereco, UINT64 id)
      : Objeto(L"ICoreWebView2NavigationStartingEventArgs", {&IID_ICoreWebView2NavigationStartingEventArgs}),
        endereco_(std::move(endereco)),
        id_(id) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* v) override {
    NO_FIO(L"get_Uri");
    if (!v) return E_POINTER;
    *v = copia(endereco_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* v) override {
    NO_FIO(L"get_IsUserInitiated");
    if (!v) return E_POINTER;
    *v = TRUE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_IsRedirected(BOOL* v) override {
    NO_FIO(L"get_IsRedirected");
    if (!v) return E_POINTER;
    *v = FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_RequestHeaders(ICoreWebView2HttpRequestHeaders**) override NAO_FEITO(get_RequestHeaders)
  HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* v) override {
    NO_FIO(L"get_Cancel");
    if (!v) return E_POINTER;
    *v = cancelada_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Cancel(BOOL v) override {
    NO_FIO(L"put_Cancel");
    cancelada_ = v;
    registrar(L"ICoreWebView2NavigationStartingEventArgs.put_Cancel " + booleano(v));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* v) override {
    NO_FIO(L"get_NavigationId");
    if (!v) return E_POINTER;
    *v = id_;
    return S_OK;
  }
  BOOL cancelada_ = FALSE;

 private:
  std::wstring endereco_;
  UINT64 id_;
};

// ---- The web view ----

class WebView final : public Objeto<ICoreWebView2> {
 public:
  WebView() : Objeto(L"ICoreWebView2", {&IID_ICoreWebView2}), eventos_(L"ICoreWebView2") {}
  Configuracoes configuracoes;
  bool fechado = false;

  HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** v) override {
    NO_FIO(L"get_Settings");
    if (!v) return E_POINTER;
    if (fechou(L"get_Settings")) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    configuracoes.AddRef();
    *v = &configuracoes;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* v) override {
    NO_FIO(L"get_Source");
    if (!v) return E_POINTER;
    *v = copia(endereco_.empty() ? L"about:blank" : endereco_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override {
    NO_FIO(L"Navigate");
    if (!uri) return E_POINTER;
    if (fechou(L"Navigate")) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    registrar(L"ICoreWebView2.Navigate " + texto(uri));
    endereco_ = uri;
    if (++navegacao_ == 1) comando_ao_navegar();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR html) override {
    NO_FIO(L"NavigateToString");
    registrar(L"ICoreWebView2.NavigateToString " + std::to_wstring(html ? std::wcslen(html) : 0) + L" caracteres");
    ++navegacao_;
    return S_OK;
  }
  EVENTO(NavigationStarting, ICoreWebView2NavigationStartingEventHandler)
  EVENTO(ContentLoading, ICoreWebView2ContentLoadingEventHandler)
  EVENTO(SourceChanged, ICoreWebView2SourceChangedEventHandler)
  EVENTO(HistoryChanged, ICoreWebView2HistoryChangedEventHandler)
  EVENTO(NavigationCompleted, ICoreWebView2NavigationCompletedEventHandler)
  EVENTO(FrameNavigationStarting, ICoreWebView2NavigationStartingEventHandler)
  EVENTO(FrameNavigationCompleted, ICoreWebView2NavigationCompletedEventHandler)
  EVENTO(ScriptDialogOpening, ICoreWebView2ScriptDialogOpeningEventHandler)
  EVENTO(PermissionRequested, ICoreWebView2PermissionRequestedEventHandler)
  EVENTO(ProcessFailed, ICoreWebView2ProcessFailedEventHandler)
  HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
      LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* h) override {
    NO_FIO(L"AddScriptToExecuteOnDocumentCreated");
    registrar(L"ICoreWebView2.AddScriptToExecuteOnDocumentCreated " + texto(script));
    const std::wstring id = std::to_wstring(++scripts_);
    if (h) {
      h->AddRef();
      mais_tarde([h, id] {
        h->Invoke(S_OK, id.c_str());
        h->Release();
      });
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE RemoveScriptToExecuteOnDocumentCreated(LPCWSTR id) override {
    NO_FIO(L"RemoveScriptToExecuteOnDocumentCreated");
    registrar(L"ICoreWebView2.RemoveScriptToExecuteOnDocumentCreated " + texto(id));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR script, ICoreWebView2ExecuteScriptCompletedHandler* h) override {
    NO_FIO(L"ExecuteScript");
    if (fechou(L"ExecuteScript")) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    registrar(L"ICoreWebView2.ExecuteScript " + texto(script));
    if (h) {
      h->AddRef();
      mais_tarde([h] {
        h->Invoke(S_OK, L"null");
        h->Release();
      });
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE CapturePreview(COREWEBVIEW2_CAPTURE_PREVIEW_IMAGE_FORMAT, IStream*,
                                           ICoreWebView2CapturePreviewCompletedHandler*) override NAO_FEITO(CapturePreview)
  HRESULT STDMETHODCALLTYPE Reload() override {
    NO_FIO(L"Reload");
    if (fechou(L"Reload")) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    registrar(L"ICoreWebView2.Reload");
    ++navegacao_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR json) override {
    NO_FIO(L"PostWebMessageAsJson");
    if (fechou(L"PostWebMessageAsJson")) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    registrar(L"ICoreWebView2.PostWebMessageAsJson " + texto(json));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR s) override {
    NO_FIO(L"PostWebMessageAsString");
    if (fechou(L"PostWebMessageAsString")) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    registrar(L"ICoreWebView2.PostWebMessageAsString " + texto(s));
    return S_OK;
  }
  EVENTO(WebMessageReceived, ICoreWebView2WebMessageReceivedEventHandler)
  HRESULT STDMETHODCALLTYPE CallDevToolsProtocolMethod(LPCWSTR, LPCWSTR,
                                                       ICoreWebView2CallDevToolsProtocolMethodCompletedHandler*) override
      NAO_FEITO(CallDevToolsProtocolMethod)
  HRESULT STDMETHODCALLTYPE get_BrowserProcessId(UINT32* v) override {
    NO_FIO(L"get_BrowserProcessId");
    if (!v) return E_POINTER;
    *v = GetCurrentProcessId();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_CanGoBack(BOOL* v) override {
    if (!v) return E_POINTER;
    *v = FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_CanGoForward(BOOL* v) override {
    if (!v) return E_POINTER;
    *v = FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GoBack() override NAO_FEITO(GoBack)
  HRESULT STDMETHODCALLTYPE GoForward() override NAO_FEITO(GoForward)
  HRESULT STDMETHODCALLTYPE GetDevToolsProtocolEventReceiver(LPCWSTR, ICoreWebView2DevToolsProtocolEventReceiver**) override
      NAO_FEITO(GetDevToolsProtocolEventReceiver)
  HRESULT STDMETHODCALLTYPE Stop() override {
    NO_FIO(L"Stop");
    registrar(L"ICoreWebView2.Stop");
    return S_OK;
  }
  EVENTO(NewWindowRequested, ICoreWebView2NewWindowRequestedEventHandler)
  EVENTO(DocumentTitleChanged, ICoreWebView2DocumentTitleChangedEventHandler)
  HRESULT STDMETHODCALLTYPE get_DocumentTitle(LPWSTR* v) override {
    NO_FIO(L"get_DocumentTitle");
    if (!v) return E_POINTER;
    *v = copia(L"QUELMO");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE AddHostObjectToScript(LPCWSTR, VARIANT*) override NAO_FEITO(AddHostObjectToScript)
  HRESULT STDMETHODCALLTYPE RemoveHostObjectFromScript(LPCWSTR) override NAO_FEITO(RemoveHostObjectFromScript)
  HRESULT STDMETHODCALLTYPE OpenDevToolsWindow() override {
    NO_FIO(L"OpenDevToolsWindow");
    registrar(L"ICoreWebView2.OpenDevToolsWindow");
    return S_OK;
  }
  EVENTO(ContainsFullScreenElementChanged, ICoreWebView2ContainsFullScreenElementChangedEventHandler)
  HRESULT STDMETHODCALLTYPE get_ContainsFullScreenElement(BOOL* v) override {
    if (!v) return E_POINTER;
    *v = FALSE;
    return S_OK;
  }
  EVENTO(WebResourceRequested, ICoreWebView2WebResourceRequestedEventHandler)
  HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(const LPCWSTR uri, const COREWEBVIEW2_WEB_RESOURCE_CONTEXT c) override {
    NO_FIO(L"AddWebResourceRequestedFilter");
    registrar(L"ICoreWebView2.AddWebResourceRequestedFilter " + texto(uri) + L" " + std::to_wstring(static_cast<int>(c)));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE RemoveWebResourceRequestedFilter(const LPCWSTR uri, const COREWEBVIEW2_WEB_RESOURCE_CONTEXT c) override {
    NO_FIO(L"RemoveWebResourceRequestedFilter");
    registrar(L"ICoreWebView2.RemoveWebResourceRequestedFilter " + texto(uri) + L" " + std::to_wstring(static_cast<int>(c)));
    return S_OK;
  }
  EVENTO(WindowCloseRequested, ICoreWebView2WindowCloseRequestedEventHandler)

  // ---- What the test raises ----

  // An event's arguments are only lent to each handler: after the Invoke they must still hold the
  // stand-in's reference (the web view's own count may fall, as a host lets go of its references).
  template <class A>
  void conferir_emprestimo(const wchar_t* evento, const A* argumentos) {
    if (argumentos && argumentos->referencias() < 1)
      registrar(std::wstring(L"ERRO o manipulador de ") + evento + L" liberou os argumentos que só recebeu emprestados");
  }

  LRESULT falha(bool com_argumentos, COREWEBVIEW2_PROCESS_FAILED_KIND tipo) {
    auto* a = com_argumentos ? new ArgumentosDaFalha(tipo) : nullptr;
    const std::wstring r = eventos_.disparar<ICoreWebView2ProcessFailedEventHandler>(
        "ProcessFailed", [&](ICoreWebView2ProcessFailedEventHandler* h) { return h->Invoke(this, a); });
    registrar(L"evento ProcessFailed " + (a ? L"tipo " + std::to_wstring(static_cast<int>(tipo)) : L"sem argumentos") +
              L" ->" + r);
    conferir_emprestimo(L"ProcessFailed", a);
    if (a) a->Release();
    return 0;
  }
  LRESULT mensagem(const std::wstring& origem, const std::wstring& json) {
    auto* a = new ArgumentosDaMensagem(origem.empty() ? endereco_ : origem, json);
    const std::wstring r = eventos_.disparar<ICoreWebView2WebMessageReceivedEventHandler>(
        "WebMessageReceived", [&](ICoreWebView2WebMessageReceivedEventHandler* h) { return h->Invoke(this, a); });
    registrar(L"evento WebMessageReceived " + (origem.empty() ? L"" : L"de " + origem + L" ") + json + L" ->" + r);
    conferir_emprestimo(L"WebMessageReceived", a);
    a->Release();
    return 0;
  }
  LRESULT navegou(BOOL ok, COREWEBVIEW2_WEB_ERROR_STATUS estado) {
    auto* a = new ArgumentosDaNavegacaoConcluida(ok, estado, navegacao_);
    const std::wstring r = eventos_.disparar<ICoreWebView2NavigationCompletedEventHandler>(
        "NavigationCompleted", [&](ICoreWebView2NavigationCompletedEventHandler* h) { return h->Invoke(this, a); });
    registrar(L"evento NavigationCompleted " + booleano(ok) + L" " + std::to_wstring(static_cast<int>(estado)) + L" ->" + r);
    conferir_emprestimo(L"NavigationCompleted", a);
    a->Release();
    return 0;
  }
  LRESULT navegando(const std::wstring& endereco) {
    auto* a = new ArgumentosDoInicioDaNavegacao(endereco, navegacao_ + 1);
    const std::wstring r = eventos_.disparar<ICoreWebView2NavigationStartingEventHandler>(
        "NavigationStarting", [&](ICoreWebView2NavigationStartingEventHandler* h) { return h->Invoke(this, a); });
    registrar(L"evento NavigationStarting " + endereco + L" ->" + r);
    conferir_emprestimo(L"NavigationStarting", a);
    const BOOL cancelada = a->cancelada_;
    if (!cancelada) {
      endereco_ = endereco;
      ++navegacao_;
    }
    a->Release();
    return cancelada ? 1 : 0;
  }
  void fechar() {
    fechado = true;
    eventos_.soltar_todos();
  }

 private:
  bool fechou(const wchar_t* chamada) {
    if (!fechado) return false;
    registrar(std::wstring(L"ERRO ICoreWebView2.") + chamada + L" depois do Close do controlador");
    return true;
  }
  Eventos eventos_;
  std::wstring endereco_;
  UINT64 navegacao_ = 0;
  int scripts_ = 0;
};

// ---- The controller ----

class Controlador final : public Objeto<ICoreWebView2Controller4> {
 public:
  explicit Controlador(HWND pai)
      : Objeto(L"ICoreWebView2Controller", {&IID_ICoreWebView2Controller, &IID_ICoreWebView2Controller2,
                                            &IID_ICoreWebView2Controller3, &IID_ICoreWebView2Controller4}),
        eventos_(L"ICoreWebView2Controller"),
        pai_(pai) {}
  WebView webview;

  HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL* v) override {
    NO_FIO(L"get_IsVisible");
    if (!v) return E_POINTER;
    *v = visivel_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL v) override {
    NO_FIO(L"put_IsVisible");
    if (fechou(L"put_IsVisible")) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    visivel_ = v;
    registrar(L"ICoreWebView2Controller.put_IsVisible " + booleano(v));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Bounds(RECT* v) override {
    NO_FIO(L"get_Bounds");
    if (!v) return E_POINTER;
    *v = limites_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Bounds(RECT v) override {
    NO_FIO(L"put_Bounds");
    if (fechou(L"put_Bounds")) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    limites_ = v;
    registrar(L"ICoreWebView2Controller.put_Bounds " + retangulo(v) + L" cliente=" + cliente());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_ZoomFactor(double* v) override {
    NO_FIO(L"get_ZoomFactor");
    if (!v) return E_POINTER;
    *v = zoom_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_ZoomFactor(double v) override {
    NO_FIO(L"put_ZoomFactor");
    zoom_ = v;
    registrar(L"ICoreWebView2Controller.put_ZoomFactor " + std::to_wstring(v));
    return S_OK;
  }
  EVENTO(ZoomFactorChanged, ICoreWebView2ZoomFactorChangedEventHandler)
  HRESULT STDMETHODCALLTYPE SetBoundsAndZoomFactor(RECT b, double z) override {
    NO_FIO(L"SetBoundsAndZoomFactor");
    limites_ = b;
    zoom_ = z;
    registrar(L"ICoreWebView2Controller.SetBoundsAndZoomFactor " + retangulo(b) + L" " + std::to_wstring(z) +
              L" cliente=" + cliente());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON r) override {
    NO_FIO(L"MoveFocus");
    if (fechou(L"MoveFocus")) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    registrar(L"ICoreWebView2Controller.MoveFocus " + std::to_wstring(static_cast<int>(r)));
    return S_OK;
  }
  EVENTO(MoveFocusRequested, ICoreWebView2MoveFocusRequestedEventHandler)
  EVENTO(GotFocus, ICoreWebView2FocusChangedEventHandler)
  EVENTO(LostFocus, ICoreWebView2FocusChangedEventHandler)
  EVENTO(AcceleratorKeyPressed, ICoreWebView2AcceleratorKeyPressedEventHandler)
  HRESULT STDMETHODCALLTYPE get_ParentWindow(HWND* v) override {
    NO_FIO(L"get_ParentWindow");
    if (!v) return E_POINTER;
    *v = pai_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_ParentWindow(HWND v) override {
    NO_FIO(L"put_ParentWindow");
    pai_ = v;
    registrar(L"ICoreWebView2Controller.put_ParentWindow " + hex(reinterpret_cast<std::uintptr_t>(v)));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override {
    NO_FIO(L"NotifyParentWindowPositionChanged");
    if (fechou(L"NotifyParentWindowPositionChanged")) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    registrar(L"ICoreWebView2Controller.NotifyParentWindowPositionChanged");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Close() override {
    NO_FIO(L"Close");
    registrar(L"ICoreWebView2Controller.Close");
    fechado_ = true;
    webview.fechar();
    eventos_.soltar_todos();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** v) override {
    NO_FIO(L"get_CoreWebView2");
    if (!v) return E_POINTER;
    if (fechou(L"get_CoreWebView2")) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    webview.AddRef();
    *v = &webview;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_DefaultBackgroundColor(COREWEBVIEW2_COLOR* v) override {
    NO_FIO(L"get_DefaultBackgroundColor");
    if (!v) return E_POINTER;
    *v = fundo_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(COREWEBVIEW2_COLOR v) override {
    NO_FIO(L"put_DefaultBackgroundColor");
    fundo_ = v;
    wchar_t b[32];
    std::swprintf(b, 32, L"%02x%02x%02x%02x", v.A, v.R, v.G, v.B);
    registrar(std::wstring(L"ICoreWebView2Controller.put_DefaultBackgroundColor ") + b);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_RasterizationScale(double* v) override {
    NO_FIO(L"get_RasterizationScale");
    if (!v) return E_POINTER;
    *v = escala_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_RasterizationScale(double v) override {
    NO_FIO(L"put_RasterizationScale");
    escala_ = v;
    registrar(L"ICoreWebView2Controller.put_RasterizationScale " + std::to_wstring(v));
    return S_OK;
  }
  BOOLEANO(ShouldDetectMonitorScaleChanges, TRUE)
  EVENTO(RasterizationScaleChanged, ICoreWebView2RasterizationScaleChangedEventHandler)
  HRESULT STDMETHODCALLTYPE get_BoundsMode(COREWEBVIEW2_BOUNDS_MODE* v) override {
    NO_FIO(L"get_BoundsMode");
    if (!v) return E_POINTER;
    *v = modo_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_BoundsMode(COREWEBVIEW2_BOUNDS_MODE v) override {
    NO_FIO(L"put_BoundsMode");
    modo_ = v;
    registrar(L"ICoreWebView2Controller.put_BoundsMode " + std::to_wstring(static_cast<int>(v)));
    return S_OK;
  }
  BOOLEANO(AllowExternalDrop, TRUE)

  HWND pai() const { return pai_; }

 private:
  static std::wstring retangulo(RECT r) {
    return std::to_wstring(r.left) + L" " + std::to_wstring(r.top) + L" " + std::to_wstring(r.right) + L" " +
           std::to_wstring(r.bottom);
  }
  std::wstring cliente() const {
    RECT c{};
    if (!GetClientRect(pai_, &c)) return L"?";
    return std::to_wstring(c.right - c.left) + L"x" + std::to_wstring(c.bottom - c.top);
  }
  bool fechou(const wchar_t* chamada) {
    if (!fechado_) return false;
    registrar(std::wstring(L"ERRO ICoreWebView2Controller.") + chamada + L" depois do Close");
    return true;
  }
  Eventos eventos_;
  HWND pai_;
  BOOL visivel_ = TRUE;
  RECT limites_{};
  double zoom_ = 1.0, escala_ = 1.0;
  COREWEBVIEW2_COLOR fundo_{255, 255, 255, 255};
  COREWEBVIEW2_BOUNDS_MODE modo_ = COREWEBVIEW2_BOUNDS_MODE_USE_RAW_PIXELS;
  bool fechado_ = false;
};

// The last controller made: the one the test's commands reach.
Controlador* controlador_atual = nullptr;

// ---- The environment ----

class Ambiente final : public Objeto<ICoreWebView2Environment> {
 public:
  Ambiente() : Objeto(L"ICoreWebView2Environment", {&IID_ICoreWebView2Environment}), eventos_(L"ICoreWebView2Environment") {}

  HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(HWND pai,
                                                         ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* h) override {
    NO_FIO(L"CreateCoreWebView2Controller");
    wchar_t classe[128] = L"";
    GetClassNameW(pai, classe, 128);
    registrar(L"ICoreWebView2Environment.CreateCoreWebView2Controller janela=" +
              hex(reinterpret_cast<std::uintptr_t>(pai)) + L" classe=" + classe + L" estilo=" +
              hex(static_cast<std::uint32_t>(GetWindowLongPtrW(pai, GWL_STYLE))));
    if (!h) return E_POINTER;
    if (!IsWindow(pai)) return E_INVALIDARG;
    auto* c = new Controlador(pai);
    controlador_atual = c;
    h->AddRef();
    mais_tarde([h, c] {
      const HRESULT r = h->Invoke(S_OK, c);
      registrar(L"ICoreWebView2CreateCoreWebView2ControllerCompletedHandler.Invoke -> " + hresult(r));
      h->Release();
    });
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream*, int, LPCWSTR, LPCWSTR, ICoreWebView2WebResourceResponse**) override
      NAO_FEITO(CreateWebResourceResponse)
  HRESULT STDMETHODCALLTYPE get_BrowserVersionString(LPWSTR* v) override {
    NO_FIO(L"get_BrowserVersionString");
    if (!v) return E_POINTER;
    *v = copia(VERSAO);
    return S_OK;
  }
  EVENTO(NewBrowserVersionAvailable, ICoreWebView2NewBrowserVersionAvailableEventHandler)

 private:
  Eventos eventos_;
};

// ---- The host's options, read as the runtime reads them ----

void ler_texto(const wchar_t* nome, HRESULT r, LPWSTR v) {
  registrar(std::wstring(L"ICoreWebView2EnvironmentOptions.") + nome + L" " + (SUCCEEDED(r) ? texto(v) : hresult(r)));
  if (SUCCEEDED(r)) CoTaskMemFree(v);
}
void ler_booleano(const wchar_t* nome, HRESULT r, BOOL v) {
  registrar(std::wstring(L"ICoreWebView2EnvironmentOptions.") + nome + L" " + (SUCCEEDED(r) ? booleano(v) : hresult(r)));
}
template <class I, class F>
void com_interface(ICoreWebView2EnvironmentOptions* o, REFIID iid, const wchar_t* nome, F f) {
  I* i = nullptr;
  if (FAILED(o->QueryInterface(iid, reinterpret_cast<void**>(&i))) || !i) {
    registrar(std::wstring(nome) + L" ausente");
    return;
  }
  f(i);
  i->Release();
}

void ler_opcoes(ICoreWebView2EnvironmentOptions* o) {
  LPWSTR s = nullptr;
  BOOL b = FALSE;
  HRESULT r = o->get_AdditionalBrowserArguments(&s);
  ler_texto(L"get_AdditionalBrowserArguments", r, s);
  s = nullptr;
  r = o->get_Language(&s);
  ler_texto(L"get_Language", r, s);
  s = nullptr;
  r = o->get_TargetCompatibleBrowserVersion(&s);
  ler_texto(L"get_TargetCompatibleBrowserVersion", r, s);
  r = o->get_AllowSingleSignOnUsingOSPrimaryAccount(&b);
  ler_booleano(L"get_AllowSingleSignOnUsingOSPrimaryAccount", r, b);
  com_interface<ICoreWebView2EnvironmentOptions2>(o, IID_ICoreWebView2EnvironmentOptions2, L"ICoreWebView2EnvironmentOptions2",
                                                  [](auto* i) {
                                                    BOOL v = FALSE;
                                                    const HRESULT r = i->get_ExclusiveUserDataFolderAccess(&v);
                                                    ler_booleano(L"get_ExclusiveUserDataFolderAccess", r, v);
                                                  });
  com_interface<ICoreWebView2EnvironmentOptions3>(o, IID_ICoreWebView2EnvironmentOptions3, L"ICoreWebView2EnvironmentOptions3",
                                                  [](auto* i) {
                                                    BOOL v = FALSE;
                                                    const HRESULT r = i->get_IsCustomCrashReportingEnabled(&v);
                                                    ler_booleano(L"get_IsCustomCrashReportingEnabled", r, v);
                                                  });
  com_interface<ICoreWebView2EnvironmentOptions4>(o, IID_ICoreWebView2EnvironmentOptions4, L"ICoreWebView2EnvironmentOptions4",
                                                  [](auto* i) {
                                                    UINT32 n = 0;
                                                    ICoreWebView2CustomSchemeRegistration** l = nullptr;
                                                    const HRESULT r = i->GetCustomSchemeRegistrations(&n, &l);
                                                    registrar(L"ICoreWebView2EnvironmentOptions.GetCustomSchemeRegistrations " +
                                                              (SUCCEEDED(r) ? std::to_wstring(n) : hresult(r)));
                                                    if (SUCCEEDED(r) && l) {
                                                      for (UINT32 k = 0; k < n; ++k)
                                                        if (l[k]) l[k]->Release();
                                                      CoTaskMemFree(l);
                                                    }
                                                  });
  com_interface<ICoreWebView2EnvironmentOptions5>(o, IID_ICoreWebView2EnvironmentOptions5, L"ICoreWebView2EnvironmentOptions5",
                                                  [](auto* i) {
                                                    BOOL v = FALSE;
                                                    const HRESULT r = i->get_EnableTrackingPrevention(&v);
                                                    ler_booleano(L"get_EnableTrackingPrevention", r, v);
                                                  });
  com_interface<ICoreWebView2EnvironmentOptions6>(o, IID_ICoreWebView2EnvironmentOptions6, L"ICoreWebView2EnvironmentOptions6",
                                                  [](auto* i) {
                                                    BOOL v = FALSE;
                                                    const HRESULT r = i->get_AreBrowserExtensionsEnabled(&v);
                                                    ler_booleano(L"get_AreBrowserExtensionsEnabled", r, v);
                                                  });
  com_interface<ICoreWebView2EnvironmentOptions7>(o, IID_ICoreWebView2EnvironmentOptions7, L"ICoreWebView2EnvironmentOptions7",
                                                  [](auto* i) {
                                                    COREWEBVIEW2_CHANNEL_SEARCH_KIND k{};
                                                    const HRESULT r = i->get_ChannelSearchKind(&k);
                                                    registrar(L"ICoreWebView2EnvironmentOptions.get_ChannelSearchKind " +
                                                              (SUCCEEDED(r) ? std::to_wstring(static_cast<int>(k)) : hresult(r)));
                                                  });
  com_interface<ICoreWebView2EnvironmentOptions8>(o, IID_ICoreWebView2EnvironmentOptions8, L"ICoreWebView2EnvironmentOptions8",
                                                  [](auto* i) {
                                                    COREWEBVIEW2_SCROLLBAR_STYLE e{};
                                                    const HRESULT r = i->get_ScrollBarStyle(&e);
                                                    registrar(L"ICoreWebView2EnvironmentOptions.get_ScrollBarStyle " +
                                                              (SUCCEEDED(r) ? std::to_wstring(static_cast<int>(e)) : hresult(r)));
                                                  });
}

std::wstring apartamento() {
  APTTYPE tipo{};
  APTTYPEQUALIFIER q{};
  if (FAILED(CoGetApartmentType(&tipo, &q))) return L"nenhum";
  switch (tipo) {
    case APTTYPE_STA:
    case APTTYPE_MAINSTA: return L"STA";
    case APTTYPE_MTA: return L"MTA";
    default: return L"outro";
  }
}

// ---- The control window ----

std::deque<std::wstring> fila;

LRESULT comando(const std::wstring& linha) {
  const std::size_t espaco = linha.find(L' ');
  const std::wstring verbo = linha.substr(0, espaco);
  const std::wstring resto = espaco == std::wstring::npos ? L"" : linha.substr(espaco + 1);
  Controlador* c = controlador_atual;
  if (verbo == L"janela") return c ? reinterpret_cast<LRESULT>(c->pai()) : 0;
  if (!c) {
    registrar(L"controle " + linha + L": ainda não há controlador");
    return -1;
  }
  if (verbo == L"falha") return c->webview.falha(true, static_cast<COREWEBVIEW2_PROCESS_FAILED_KIND>(_wtoi(resto.c_str())));
  if (verbo == L"falha-sem-argumentos") return c->webview.falha(false, COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED);
  if (verbo == L"mensagem") return c->webview.mensagem(L"", resto);
  if (verbo == L"mensagem-de") {
    const std::size_t e = resto.find(L' ');
    if (e == std::wstring::npos) return -1;
    return c->webview.mensagem(resto.substr(0, e), resto.substr(e + 1));
  }
  if (verbo == L"navegou") {
    wchar_t* fim = nullptr;
    const long ok = std::wcstol(resto.c_str(), &fim, 10);
    const long estado = fim && *fim ? std::wcstol(fim, nullptr, 10) : 0;
    return c->webview.navegou(ok ? TRUE : FALSE, static_cast<COREWEBVIEW2_WEB_ERROR_STATUS>(estado));
  }
  if (verbo == L"navegando") return c->webview.navegando(resto);
  if (verbo == L"minmax") {
    MINMAXINFO m{};
    RECT r{};
    GetWindowRect(c->pai(), &r);
    m.ptMaxSize = {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    m.ptMaxPosition = {0, 0};
    m.ptMinTrackSize = {GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
    m.ptMaxTrackSize = {GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
    SendMessageW(c->pai(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&m));
    registrar(L"janela WM_GETMINMAXINFO minimo=" + std::to_wstring(m.ptMinTrackSize.x) + L"x" +
              std::to_wstring(m.ptMinTrackSize.y) + L" maximo=" + std::to_wstring(m.ptMaxTrackSize.x) + L"x" +
              std::to_wstring(m.ptMaxTrackSize.y));
    return MAKELONG(m.ptMinTrackSize.x, m.ptMinTrackSize.y);
  }
  if (verbo == L"fechar") return SendMessageW(c->pai(), WM_CLOSE, 0, 0);
  registrar(L"controle: comando desconhecido: " + linha);
  return -1;
}

void comando_ao_navegar() {
  const std::wstring caminho = pasta_da_dll() + L"ao_navegar.txt";
  HANDLE h = CreateFileW(caminho.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return;
  std::string tudo;
  char bloco[4096];
  DWORD lidos = 0;
  while (ReadFile(h, bloco, sizeof bloco, &lidos, nullptr) && lidos > 0) tudo.append(bloco, lidos);
  const std::size_t fim = tudo.find('\n');
  std::string linha = tudo.substr(0, fim);
  const std::string resto = fim == std::string::npos ? std::string() : tudo.substr(fim + 1);
  SetFilePointer(h, 0, nullptr, FILE_BEGIN);
  DWORD escritos = 0;
  WriteFile(h, resto.data(), static_cast<DWORD>(resto.size()), &escritos, nullptr);
  SetEndOfFile(h);
  CloseHandle(h);
  while (!linha.empty() && (linha.back() == '\r' || linha.back() == ' ')) linha.pop_back();
  if (linha.empty()) return;
  const std::wstring comando_lido(linha.begin(), linha.end());
  registrar(L"ao navegar: " + comando_lido + L" -> " + std::to_wstring(comando(comando_lido)));
}

LRESULT CALLBACK procedimento(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == MENSAGEM_PENDENTE) {
    std::unique_ptr<std::function<void()>> f(reinterpret_cast<std::function<void()>*>(l));
    (*f)();
    return 0;
  }
  if (m == WM_APP + 2) {
    while (!fila.empty()) {
      const std::wstring linha = fila.front();
      fila.pop_front();
      comando(linha);
    }
    return 0;
  }
  if (m == WM_COPYDATA) {
    const auto* d = reinterpret_cast<const COPYDATASTRUCT*>(l);
    const std::wstring linha(static_cast<const wchar_t*>(d->lpData), d->cbData / sizeof(wchar_t));
    if (d->dwData == 2) {
      fila.push_back(linha);
      PostMessageW(h, WM_APP + 2, 0, 0);
      return 0;
    }
    return comando(linha);
  }
  return DefWindowProcW(h, m, w, l);
}

bool ligar_controle() {
  if (janela_de_controle) return true;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = procedimento;
  HMODULE eu = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&ligar_controle), &eu);
  wc.hInstance = eu;
  wc.lpszClassName = CLASSE_DO_CONTROLE;
  RegisterClassExW(&wc);
  janela_de_controle = CreateWindowExW(0, CLASSE_DO_CONTROLE, L"substituto do WebView2", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                       nullptr, eu, nullptr);
  if (!janela_de_controle) return false;
  fio_da_janela = GetCurrentThreadId();
  return true;
}

// Dotted numbers compared part by part, as the loader compares versions.
int comparar_versoes(const std::wstring& a, const std::wstring& b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() || j < b.size()) {
    unsigned long x = 0, y = 0;
    while (i < a.size() && a[i] != L'.') x = x * 10 + static_cast<unsigned long>(a[i++] - L'0');
    while (j < b.size() && b[j] != L'.') y = y * 10 + static_cast<unsigned long>(b[j++] - L'0');
    if (x != y) return x < y ? -1 : 1;
    ++i;
    ++j;
  }
  return 0;
}

}  // namespace

// ---- The exports ----

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE CreateCoreWebView2EnvironmentWithOptions(
    PCWSTR pasta_do_navegador, PCWSTR dados, ICoreWebView2EnvironmentOptions* opcoes,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* h) {
  registrar(L"CreateCoreWebView2EnvironmentWithOptions pasta=" + texto(pasta_do_navegador) + L" dados=" + texto(dados) +
            L" opcoes=" + (opcoes ? L"sim" : L"nao") + L" apartamento=" + apartamento());
  if (!h) return E_POINTER;
  if (opcoes) ler_opcoes(opcoes);
  if (!ligar_controle()) return HRESULT_FROM_WIN32(GetLastError());
  auto* a = new Ambiente();
  h->AddRef();
  mais_tarde([h, a] {
    const HRESULT r = h->Invoke(S_OK, a);
    registrar(L"ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler.Invoke -> " + hresult(r));
    h->Release();
  });
  return S_OK;
}

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE
CreateCoreWebView2Environment(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* h) {
  return CreateCoreWebView2EnvironmentWithOptions(nullptr, nullptr, nullptr, h);
}

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE GetAvailableCoreWebView2BrowserVersionString(PCWSTR pasta,
                                                                                                     LPWSTR* versao) {
  registrar(L"GetAvailableCoreWebView2BrowserVersionString pasta=" + texto(pasta));
  if (!versao) return E_POINTER;
  *versao = copia(VERSAO);
  return S_OK;
}

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE GetAvailableCoreWebView2BrowserVersionStringWithOptions(
    PCWSTR pasta, ICoreWebView2EnvironmentOptions* opcoes, LPWSTR* versao) {
  registrar(L"GetAvailableCoreWebView2BrowserVersionStringWithOptions pasta=" + texto(pasta) + L" opcoes=" +
            (opcoes ? L"sim" : L"nao"));
  if (!versao) return E_POINTER;
  *versao = copia(VERSAO);
  return S_OK;
}

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE CompareBrowserVersions(PCWSTR a, PCWSTR b, int* resultado) {
  if (!a || !b || !resultado) return E_INVALIDARG;
  *resultado = comparar_versoes(a, b);
  registrar(L"CompareBrowserVersions " + texto(a) + L" " + texto(b) + L" -> " + std::to_wstring(*resultado));
  return S_OK;
}

// Undeclared in WebView2.h: present so that the export table is the loader's; never modelled.
extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE CreateOrJoinCoreWebView2ClusterEnvironment() {
  registrar(L"CreateOrJoinCoreWebView2ClusterEnvironment E_NOTIMPL");
  return E_NOTIMPL;
}
extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE GetCoreWebView2ClusterEnvironmentOptions() {
  registrar(L"GetCoreWebView2ClusterEnvironmentOptions E_NOTIMPL");
  return E_NOTIMPL;
}
