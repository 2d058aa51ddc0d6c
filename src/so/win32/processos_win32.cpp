#include "so/win32/processos_win32.hpp"

#include "so/win32/windows.hpp"


#include <algorithm>
#include <mutex>

#include "so/fim_do_processo.hpp"
#include "so/win32/comum_win32.hpp"
#include "so/win32/linha_de_comando.hpp"

namespace quelmo::so::win32 {
namespace {

// A pipe whose child end alone is inheritable.
struct Cano {
  Handle nosso, do_filho;
};

ResultadoDoSo<Cano> criar_cano(bool filho_le) {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  Cano c;
  HANDLE leitura = nullptr, escrita = nullptr;
  if (!CreatePipe(&leitura, &escrita, &sa, 0)) return ultimo_erro();
  Handle l(leitura), e(escrita);
  c.nosso = filho_le ? std::move(e) : std::move(l);
  c.do_filho = filho_le ? std::move(l) : std::move(e);
  if (!SetHandleInformation(c.nosso.get(), HANDLE_FLAG_INHERIT, 0)) return ultimo_erro();
  return c;
}

// The inherited environment with the request's variables set over it (names compare without case,
// as Windows compares them).
std::wstring bloco_de_ambiente(const std::vector<std::pair<std::string, std::string>>& extra) {
  std::vector<std::wstring> linhas;
  if (wchar_t* atual = GetEnvironmentStringsW()) {
    for (const wchar_t* p = atual; *p; p += wcslen(p) + 1) linhas.emplace_back(p);
    FreeEnvironmentStringsW(atual);
  }
  const auto nome_de = [](const std::wstring& linha) {
    // "=C:=C:\x" keeps its leading '=' in the name.
    const auto igual = linha.find(L'=', 1);
    std::wstring n = linha.substr(0, igual);
    CharUpperBuffW(n.data(), static_cast<DWORD>(n.size()));
    return n;
  };
  for (const auto& [nome, valor] : extra) {
    const auto linha = largo(nome) + L"=" + largo(valor);
    const auto n = nome_de(linha);
    std::erase_if(linhas, [&](const std::wstring& l) { return nome_de(l) == n; });
    linhas.push_back(linha);
  }
  std::sort(linhas.begin(), linhas.end(), [&](const auto& a, const auto& b) { return nome_de(a) < nome_de(b); });
  std::wstring bloco;
  for (const auto& l : linhas) {
    bloco += l;
    bloco.push_back(L'\0');
  }
  bloco.push_back(L'\0');
  return bloco;
}

// The list of handles a child may inherit, for STARTUPINFOEX.
class ListaDeHerdados {
 public:
  bool preparar(HANDLE* handles, std::size_t n) {
    SIZE_T tamanho = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &tamanho);
    memoria_.resize(tamanho);
    lista_ = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(memoria_.data());
    if (!InitializeProcThreadAttributeList(lista_, 1, 0, &tamanho)) {
      lista_ = nullptr;
      return false;
    }
    if (!UpdateProcThreadAttribute(lista_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles, n * sizeof(HANDLE), nullptr,
                                   nullptr)) {
      DeleteProcThreadAttributeList(lista_);
      lista_ = nullptr;
      return false;
    }
    return true;
  }
  ~ListaDeHerdados() {
    if (lista_) DeleteProcThreadAttributeList(lista_);
  }
  LPPROC_THREAD_ATTRIBUTE_LIST get() const { return lista_; }

 private:
  std::vector<std::uint8_t> memoria_;
  LPPROC_THREAD_ATTRIBUTE_LIST lista_ = nullptr;
};

class FilhoWin32 : public Filho {
 public:
  FilhoWin32(std::shared_ptr<Relogio> relogio, Handle processo, Handle job, std::uint32_t pid, Handle saida,
             Handle erro, Handle entrada)
      : relogio_(std::move(relogio)),
        processo_(std::move(processo)),
        job_(std::move(job)),
        pid_(pid),
        saida_(std::move(saida)),
        erro_(std::move(erro)),
        entrada_(std::move(entrada)) {}

  std::uint32_t pid() const override { return pid_; }
  std::string ler_saida() override { return ler(saida_, trava_saida_); }
  std::string ler_erro() override { return ler(erro_, trava_erro_); }

  ResultadoDoSo<void> escrever_entrada(std::string_view bytes) override {
    std::lock_guard g(trava_entrada_);
    if (!entrada_) return erro(ERRO_CANO_QUEBRADO);
    while (!bytes.empty()) {
      DWORD escritos = 0;
      const DWORD pedaco = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 20));
      if (!WriteFile(entrada_.get(), bytes.data(), pedaco, &escritos, nullptr)) return ultimo_erro();
      bytes.remove_prefix(escritos);
    }
    return {};
  }

  void fechar_entrada() override {
    std::lock_guard g(trava_entrada_);
    entrada_.fechar();
  }

  std::optional<std::uint32_t> esperar(Duracao limite) override {
    const auto real = relogio_->em_tempo_real(limite);
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(real).count();
    const DWORD espera = ms <= 0 ? 0 : ms >= static_cast<long long>(INFINITE - 1) ? INFINITE - 1 : static_cast<DWORD>(ms);
    if (WaitForSingleObject(processo_.get(), espera) != WAIT_OBJECT_0) return std::nullopt;
    DWORD codigo = 0;
    if (!GetExitCodeProcess(processo_.get(), &codigo)) return std::nullopt;
    return codigo;
  }

  void matar_arvore() override {
    // The job holds the child and everything it started; without one, the child alone.
    if (!job_ || !TerminateJobObject(job_.get(), 1)) TerminateProcess(processo_.get(), 1);
  }

 private:
  static std::string ler(Handle& h, std::mutex& trava) {
    std::lock_guard g(trava);
    if (!h) return {};
    char buffer[64 * 1024];
    DWORD lidos = 0;
    if (!ReadFile(h.get(), buffer, sizeof buffer, &lidos, nullptr) || lidos == 0) {
      h.fechar();  // broken pipe: every writer is gone
      return {};
    }
    return std::string(buffer, lidos);
  }

  std::shared_ptr<Relogio> relogio_;
  Handle processo_, job_;
  std::uint32_t pid_;
  std::mutex trava_saida_, trava_erro_, trava_entrada_;
  Handle saida_, erro_, entrada_;
};

std::string pasta_conhecida(UINT (*pedir)(LPWSTR, UINT), const char* reserva) {
  wchar_t b[MAX_PATH];
  const UINT n = pedir(b, MAX_PATH);
  return n > 0 && n < MAX_PATH ? estreito(std::wstring_view(b, n)) : reserva;
}

UINT pasta_do_sistema_w(LPWSTR b, UINT n) { return GetSystemDirectoryW(b, n); }
UINT pasta_do_windows_w(LPWSTR b, UINT n) { return GetSystemWindowsDirectoryW(b, n); }

std::optional<std::string> pasta_do_shell(REFKNOWNFOLDERID qual) {
  wchar_t* caminho = nullptr;
  std::optional<std::string> r;
  if (SUCCEEDED(SHGetKnownFolderPath(qual, KF_FLAG_DEFAULT, nullptr, &caminho)) && caminho && *caminho)
    r = estreito(caminho);
  CoTaskMemFree(caminho);
  return r;
}

}  // namespace

ResultadoDoSo<std::unique_ptr<Filho>> ProcessosWin32::iniciar(const PedidoDeProcesso& pedido) {
  auto linha = linha_de_comando(pedido.programa, pedido.argumentos);
  if (!linha) return erro(ERRO_PARAMETRO_INVALIDO);
  auto saida = criar_cano(false);
  if (!saida) return std::unexpected(saida.error());
  auto erro_ = criar_cano(false);
  if (!erro_) return std::unexpected(erro_.error());
  Cano entrada;
  if (pedido.com_entrada) {
    auto c = criar_cano(true);
    if (!c) return std::unexpected(c.error());
    entrada = std::move(*c);
  } else {
    // No input: the null device, which reads as its end at once.
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    entrada.do_filho = Handle(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                                          OPEN_EXISTING, 0, nullptr));
    if (!entrada.do_filho) return ultimo_erro();
  }

  HANDLE herdados[3] = {entrada.do_filho.get(), saida->do_filho.get(), erro_->do_filho.get()};
  // Without the list the child would inherit every inheritable handle of this process.
  ListaDeHerdados lista;
  if (const auto c = falha(EtapaDoInicio::ListaDeHerdados, 0)) return erro(c);
  if (!lista.preparar(herdados, 3)) return ultimo_erro();
  STARTUPINFOEXW si{};
  si.StartupInfo.cb = sizeof(STARTUPINFOEXW);
  si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  si.StartupInfo.hStdInput = herdados[0];
  si.StartupInfo.hStdOutput = herdados[1];
  si.StartupInfo.hStdError = herdados[2];
  si.lpAttributeList = lista.get();
  DWORD bandeiras = CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT;
  if (pedido.sem_janela) bandeiras |= CREATE_NO_WINDOW;

  auto programa = largo(pedido.programa);
  std::replace(programa.begin(), programa.end(), L'/', L'\\');
  auto linha_larga = largo(*linha);
  const auto ambiente = bloco_de_ambiente(pedido.ambiente_extra);
  const auto pasta = pedido.pasta ? largo(*pedido.pasta) : std::wstring();

  // From the job to the resume, the start is one piece of work at the process's door: a process that
  // ends between CreateProcessW and AssignProcessToJobObject leaves the child outside the job,
  // suspended for good, and under Wine a thread ended inside CreateProcessW (its fork) keeps the C
  // library's locks, so the end itself never finishes. After the door shuts, a start never begins.
  const ObraEmCurso obra;
  // While the child is suspended, closing the job ends it: if this process goes before the resume,
  // Windows closes the handle and the child does not stay behind, suspended, forever.
  Handle job(CreateJobObjectW(nullptr, nullptr));
  if (!job) return ultimo_erro();
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limites{};
  limites.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (!SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limites, sizeof limites))
    return ultimo_erro();
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(programa.c_str(), linha_larga.data(), nullptr, nullptr, TRUE, bandeiras,
                      const_cast<wchar_t*>(ambiente.c_str()), pedido.pasta ? pasta.c_str() : nullptr,
                      &si.StartupInfo, &pi))
    return ultimo_erro();
  Handle processo(pi.hProcess), thread(pi.hThread);
  // A child that cannot be put in its job or resumed is ended: outside the job no tree kill reaches
  // what it starts, and a suspended one would never run.
  const auto desistir = [&](CodigoDoSo c) {
    TerminateProcess(processo.get(), 1);
    WaitForSingleObject(processo.get(), 10'000);
    return erro(c);
  };
  // In the job before its first instruction, so nothing it starts escapes the tree.
  if (const auto c = falha(EtapaDoInicio::Job, pi.dwProcessId)) return desistir(c);
  if (!AssignProcessToJobObject(job.get(), processo.get())) return desistir(GetLastError());
  if (const auto c = falha(EtapaDoInicio::Retomada, pi.dwProcessId)) return desistir(c);
  if (ResumeThread(thread.get()) == static_cast<DWORD>(-1)) return desistir(GetLastError());
  // Running now: the child outlives this process, as a child of any program does.
  limites.BasicLimitInformation.LimitFlags = 0;
  SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limites, sizeof limites);
  return std::make_unique<FilhoWin32>(relogio_, std::move(processo), std::move(job), pi.dwProcessId,
                                      std::move(saida->nosso), std::move(erro_->nosso), std::move(entrada.nosso));
}

ResultadoDoSo<void> ProcessosWin32::iniciar_proprio_elevado(const std::vector<std::string>& argumentos) {
  std::string parametros;
  for (const auto& a : argumentos) {
    if (a.find('\0') != std::string::npos) return erro(ERRO_PARAMETRO_INVALIDO);
    if (!parametros.empty()) parametros.push_back(' ');
    parametros += citar_argumento(a);
  }
  const auto exe = largo(executavel_proprio());
  const auto params = largo(parametros);
  SHELLEXECUTEINFOW sei{};
  sei.cbSize = sizeof sei;
  sei.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
  sei.lpVerb = L"runas";
  sei.lpFile = exe.c_str();
  sei.lpParameters = params.c_str();
  sei.nShow = SW_SHOWNORMAL;
  if (!ShellExecuteExW(&sei)) return ultimo_erro();  // ERROR_CANCELLED when the person says no
  return {};
}

ResultadoDoSo<void> ProcessosWin32::iniciar_proprio(const std::vector<std::string>& argumentos) {
  auto linha = linha_de_comando(executavel_proprio(), argumentos);
  if (!linha) return erro(ERRO_PARAMETRO_INVALIDO);
  auto linha_larga = largo(*linha);
  const auto exe = largo(executavel_proprio());
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  // Nothing inherited, and out of any job this process is in, so it outlives it.
  if (!CreateProcessW(exe.c_str(), linha_larga.data(), nullptr, nullptr, FALSE,
                      DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP | CREATE_BREAKAWAY_FROM_JOB, nullptr, nullptr, &si,
                      &pi) &&
      !CreateProcessW(exe.c_str(), linha_larga.data(), nullptr, nullptr, FALSE,
                      DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP, nullptr, nullptr, &si, &pi))
    return ultimo_erro();
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return {};
}

std::string ProcessosWin32::pasta_do_sistema() { return pasta_conhecida(pasta_do_sistema_w, R"(C:\Windows\System32)"); }
std::string ProcessosWin32::pasta_do_windows() { return pasta_conhecida(pasta_do_windows_w, R"(C:\Windows)"); }

std::string ProcessosWin32::pasta_program_data() {
  return pasta_do_shell(FOLDERID_ProgramData).value_or(R"(C:\ProgramData)");
}

std::optional<std::string> ProcessosWin32::pasta_da_area_de_trabalho() { return pasta_do_shell(FOLDERID_Desktop); }

std::string ProcessosWin32::executavel_proprio() {
  std::wstring b(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, b.data(), static_cast<DWORD>(b.size()));
    if (n == 0) return {};
    if (n < b.size()) return estreito(std::wstring_view(b.data(), n));
    b.resize(b.size() * 2);
  }
}

std::uint32_t ProcessosWin32::pid_proprio() { return GetCurrentProcessId(); }

}  // namespace quelmo::so::win32
