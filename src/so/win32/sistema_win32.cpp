#include "so/win32/sistema_win32.hpp"

#include "so/win32/windows.hpp"

#include <cpuid.h>

#include <algorithm>
#include <cstring>

#include "so/win32/registro_win32.hpp"
#include "so/win32/terminal_win32.hpp"

namespace quelmo::so::win32 {
namespace {

std::string texto_do_registro(Raiz raiz, std::string_view chave, std::string_view nome) {
  RegistroWin32 r;
  auto v = r.ler(raiz, chave, nome);
  if (!v || (v->tipo != REG_SZ && v->tipo != REG_EXPAND_SZ)) return {};
  std::wstring w(reinterpret_cast<const wchar_t*>(v->dados.data()), v->dados.size() / sizeof(wchar_t));
  while (!w.empty() && w.back() == L'\0') w.pop_back();
  return estreito(w);
}

std::optional<std::uint32_t> dword_do_registro(Raiz raiz, std::string_view chave, std::string_view nome) {
  RegistroWin32 r;
  auto v = r.ler(raiz, chave, nome);
  if (!v || v->tipo != REG_DWORD || v->dados.size() != 4) return std::nullopt;
  std::uint32_t x;
  std::memcpy(&x, v->dados.data(), 4);
  return x;
}

// The byte after Flags (EfficiencyClass since Windows 10; the mingw-w64 headers still call it reserved).
BYTE classe_de_eficiencia(const PROCESSOR_RELATIONSHIP& p) { return reinterpret_cast<const BYTE*>(&p.Flags)[1]; }

Handle abrir_processo(std::uint32_t pid, DWORD direitos) { return Handle(OpenProcess(direitos, FALSE, pid)); }

// ProcessPowerThrottling (ProcessInformationClass 4) and its record, as Windows 11 documents them.
constexpr int CLASSE_DE_ESTRANGULAMENTO = 4;
struct EstadoDeEstrangulamento {
  ULONG versao;
  ULONG controle;
  ULONG estado;
};
using ObterInformacao = BOOL(WINAPI*)(HANDLE, int, LPVOID, DWORD);
using DefinirInformacao = BOOL(WINAPI*)(HANDLE, int, LPVOID, DWORD);

template <class F>
F do_kernel32(const char* nome) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), nome)));
}

}  // namespace

ResultadoDoSo<bool> SistemaWin32::elevado() {
  Handle token;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.receber())) return ultimo_erro();
  TOKEN_ELEVATION e{};
  DWORD n = 0;
  if (!GetTokenInformation(token.get(), TokenElevation, &e, sizeof e, &n)) return ultimo_erro();
  return e.TokenIsElevated != 0;
}

Memoria SistemaWin32::memoria() {
  MEMORYSTATUSEX m{};
  m.dwLength = sizeof m;
  if (!GlobalMemoryStatusEx(&m)) return {};
  return {m.ullTotalPhys, m.ullAvailPhys, m.dwMemoryLoad};
}

RegistrosDaCpuid SistemaWin32::cpuid(std::uint32_t folha, std::uint32_t subfolha) {
  unsigned a = 0, b = 0, c = 0, d = 0;
  __cpuid_count(folha, subfolha, a, b, c, d);
  return {a, b, c, d};
}

CodigoDoSo SistemaWin32::nucleos_do_processador(std::uint8_t* buffer, std::uint32_t& tamanho) {
  DWORD n = tamanho;
  if (GetLogicalProcessorInformationEx(RelationProcessorCore,
                                       reinterpret_cast<PSYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX>(buffer), &n)) {
    tamanho = n;
    return ERRO_OK;
  }
  const DWORD e = GetLastError();
  if (e == ERROR_INSUFFICIENT_BUFFER) tamanho = n;
  return e;
}

Processador SistemaWin32::processador() {
  Processador p;
  const auto f0 = cpuid(0, 0);
  char fabricante[13] = {};
  std::memcpy(fabricante, &f0.ebx, 4);
  std::memcpy(fabricante + 4, &f0.edx, 4);
  std::memcpy(fabricante + 8, &f0.ecx, 4);
  p.fabricante = fabricante;
  if (cpuid(0x80000000, 0).eax >= 0x80000004) {
    char marca[49] = {};
    for (std::uint32_t i = 0; i < 3; ++i) {
      const auto r = cpuid(0x80000002 + i, 0);
      std::memcpy(marca + 16 * i, &r, 16);
    }
    p.marca = marca;
    while (!p.marca.empty() && p.marca.back() == ' ') p.marca.pop_back();
    p.marca.erase(0, p.marca.find_first_not_of(' '));
  }
  SYSTEM_INFO si{};
  GetSystemInfo(&si);
  p.logicos = si.dwNumberOfProcessors;
  // Cores and their efficiency classes from the raw records.
  std::uint32_t tamanho = 0;
  if (nucleos_do_processador(nullptr, tamanho) == ERRO_BUFFER_PEQUENO && tamanho > 0) {
    std::vector<std::uint8_t> b(tamanho);
    if (nucleos_do_processador(b.data(), tamanho) == ERRO_OK) {
      BYTE maior = 0, menor = 0xFF;
      for (std::uint32_t o = 0; o + sizeof(DWORD) * 2 <= tamanho;) {
        auto* r = reinterpret_cast<PSYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX>(b.data() + o);
        if (r->Size == 0) break;
        if (r->Relationship == RelationProcessorCore) {
          ++p.fisicos;
          maior = std::max(maior, classe_de_eficiencia(r->Processor));
          menor = std::min(menor, classe_de_eficiencia(r->Processor));
        }
        o += r->Size;
      }
      p.hibrido = p.fisicos > 0 && maior != menor;
      for (std::uint32_t o = 0; o + sizeof(DWORD) * 2 <= tamanho;) {
        auto* r = reinterpret_cast<PSYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX>(b.data() + o);
        if (r->Size == 0) break;
        if (r->Relationship == RelationProcessorCore && classe_de_eficiencia(r->Processor) == maior &&
            r->Processor.GroupCount > 0 && r->Processor.GroupMask[0].Group == 0)
          p.mascara_desempenho |= r->Processor.GroupMask[0].Mask;
        o += r->Size;
      }
    }
  }
  return p;
}

Energia SistemaWin32::energia() {
  SYSTEM_POWER_STATUS s{};
  Energia e;
  if (!GetSystemPowerStatus(&s)) return e;
  e.na_tomada = s.ACLineStatus != 0;
  e.tem_bateria = s.BatteryFlag != 128 && s.BatteryFlag != 255;
  if (e.tem_bateria && s.BatteryLifePercent <= 100) e.bateria_pct = s.BatteryLifePercent;
  return e;
}

VersaoDoWindows SistemaWin32::versao() {
  VersaoDoWindows v;
  // RtlGetVersion answers the real version whatever the manifest says.
  using RtlGetVersion = LONG(WINAPI*)(OSVERSIONINFOW*);
  auto rtl = reinterpret_cast<RtlGetVersion>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion")));
  OSVERSIONINFOW o{};
  o.dwOSVersionInfoSize = sizeof o;
  if (rtl && rtl(&o) == 0) {
    v.maior = o.dwMajorVersion;
    v.menor = o.dwMinorVersion;
    v.build = o.dwBuildNumber;
  }
  constexpr std::string_view chave = R"(SOFTWARE\Microsoft\Windows NT\CurrentVersion)";
  v.revisao = dword_do_registro(Raiz::HKLM, chave, "UBR").value_or(0);
  v.edicao = texto_do_registro(Raiz::HKLM, chave, "EditionID");
  wchar_t idioma[LOCALE_NAME_MAX_LENGTH];
  if (GetUserDefaultLocaleName(idioma, LOCALE_NAME_MAX_LENGTH) > 0) v.idioma = estreito(idioma);
  return v;
}

std::uint64_t SistemaWin32::tempo_ligado_ms() { return GetTickCount64(); }

std::optional<std::string> SistemaWin32::ambiente(std::string_view nome) {
  const auto n = largo(nome);
  std::wstring b(256, L'\0');
  for (;;) {
    SetLastError(ERROR_SUCCESS);
    const DWORD k = GetEnvironmentVariableW(n.c_str(), b.data(), static_cast<DWORD>(b.size()));
    if (k == 0) {
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();
    }
    if (k < b.size()) return estreito(std::wstring_view(b.data(), k));
    b.resize(k);
  }
}

void SistemaWin32::definir_ambiente(std::string_view nome, std::optional<std::string_view> valor) {
  const auto v = valor ? largo(*valor) : std::wstring();
  SetEnvironmentVariableW(largo(nome).c_str(), valor ? v.c_str() : nullptr);
}

ResultadoDoSo<bool> SistemaWin32::criar_mutex(std::string_view nome) {
  std::lock_guard g(trava_);
  if (mutexes_.find(nome) != mutexes_.end()) return true;
  Handle m(CreateMutexW(nullptr, FALSE, largo(nome).c_str()));
  if (!m) return ultimo_erro();
  const bool existia = GetLastError() == ERROR_ALREADY_EXISTS;
  mutexes_.emplace(std::string(nome), std::move(m));
  return existia;
}

void SistemaWin32::soltar_mutex(std::string_view nome) {
  std::lock_guard g(trava_);
  if (auto it = mutexes_.find(nome); it != mutexes_.end()) mutexes_.erase(it);
}

int SistemaWin32::caixa_de_mensagem(std::string_view titulo, std::string_view texto, std::uint32_t estilo) {
  return MessageBoxW(nullptr, largo(texto).c_str(), largo(titulo).c_str(), estilo);
}

void SistemaWin32::escrever_na_saida_padrao(std::string_view texto) { (void)escrever_no_fluxo(stdout, texto); }

std::string SistemaWin32::texto_do_erro(CodigoDoSo codigo) {
  wchar_t* b = nullptr;
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                     FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, codigo, 0, reinterpret_cast<LPWSTR>(&b), 0, nullptr);
  std::wstring w = n && b ? std::wstring(b, n) : std::wstring();
  LocalFree(b);
  while (!w.empty() && (w.back() == L'\n' || w.back() == L'\r' || w.back() == L' ')) w.pop_back();
  return estreito(w);
}

std::string SistemaWin32::nome_do_computador() {
  wchar_t b[MAX_COMPUTERNAME_LENGTH + 1];
  DWORD n = MAX_COMPUTERNAME_LENGTH + 1;
  return GetComputerNameW(b, &n) ? estreito(std::wstring_view(b, n)) : std::string();
}

std::string SistemaWin32::nome_do_usuario() {
  wchar_t b[257];
  DWORD n = 257;
  if (!GetUserNameW(b, &n) || n == 0) return {};
  return estreito(std::wstring_view(b, n - 1));  // n counts the NUL
}

bool SistemaWin32::parametros_do_sistema(const ChamadaDeParametros& c) {
  auto inteiros = c.inteiros;
  void* pv = inteiros.empty() ? reinterpret_cast<void*>(c.pv) : inteiros.data();
  return SystemParametersInfoW(c.acao, c.ui, pv, c.flags) != FALSE;
}

ResultadoDoSo<bool> SistemaWin32::tampa_presente() {
  SYSTEM_POWER_CAPABILITIES cap{};
  if (!GetPwrCapabilities(&cap)) return ultimo_erro();
  return cap.LidPresent != 0;
}

ResultadoDoSo<void> SistemaWin32::bytes_aleatorios(std::span<std::uint8_t> destino) {
  // ULONG lengths: a larger buffer goes in pieces.
  while (!destino.empty()) {
    const auto n = static_cast<ULONG>(std::min<std::size_t>(destino.size(), 1u << 30));
    const NTSTATUS st = BCryptGenRandom(nullptr, destino.data(), n, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    // An NTSTATUS, not a Windows error code: the caller only needs to know it failed.
    if (st < 0) return std::unexpected(static_cast<CodigoDoSo>(ERROR_GEN_FAILURE));
    destino = destino.subspan(n);
  }
  return {};
}

namespace {

// What CryptProtectData/CryptUnprotectData hand back, freed with LocalFree.
ResultadoDoSo<std::string> texto_do_blob(DATA_BLOB& saida) {
  std::string r(reinterpret_cast<const char*>(saida.pbData), saida.cbData);
  SecureZeroMemory(saida.pbData, saida.cbData);
  LocalFree(saida.pbData);
  return r;
}

DATA_BLOB blob_de(std::string_view dados) {
  return DATA_BLOB{static_cast<DWORD>(dados.size()), reinterpret_cast<BYTE*>(const_cast<char*>(dados.data()))};
}

}  // namespace

ResultadoDoSo<std::string> SistemaWin32::proteger_para_o_usuario(std::string_view dados) {
  if (dados.size() > 0x7FFFFFFF) return std::unexpected(ERRO_PARAMETRO_INVALIDO);
  DATA_BLOB entrada = blob_de(dados), saida{};
  if (!CryptProtectData(&entrada, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &saida))
    return ultimo_erro();
  return texto_do_blob(saida);
}

ResultadoDoSo<std::string> SistemaWin32::desproteger_do_usuario(std::string_view protegidos) {
  if (protegidos.size() > 0x7FFFFFFF) return std::unexpected(ERRO_DADOS_INVALIDOS);
  DATA_BLOB entrada = blob_de(protegidos), saida{};
  if (!CryptUnprotectData(&entrada, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &saida)) {
    const DWORD e = GetLastError();
    // Another user's, another machine's or damaged bytes: all one answer to the caller.
    if (e == ERROR_INVALID_DATA || e == static_cast<DWORD>(NTE_BAD_DATA) || e == static_cast<DWORD>(NTE_BAD_KEY_STATE))
      return std::unexpected(ERRO_DADOS_INVALIDOS);
    return std::unexpected(static_cast<CodigoDoSo>(e));
  }
  return texto_do_blob(saida);
}

ResultadoDoSo<std::vector<InformacaoDeProcesso>> InformacaoWin32::processos() {
  Handle foto(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!foto) return ultimo_erro();
  PROCESSENTRY32W e{};
  e.dwSize = sizeof e;
  std::vector<InformacaoDeProcesso> r;
  if (!Process32FirstW(foto.get(), &e)) return ultimo_erro();
  do {
    InformacaoDeProcesso i;
    i.pid = e.th32ProcessID;
    i.pai = e.th32ParentProcessID;
    i.nome = estreito(e.szExeFile);
    i.threads = e.cntThreads;
    DWORD sessao = 0;
    if (ProcessIdToSessionId(i.pid, &sessao)) i.sessao = sessao;
    if (Handle h = abrir_processo(i.pid, PROCESS_QUERY_LIMITED_INFORMATION)) {
      wchar_t caminho[MAX_PATH * 4];
      DWORD n = MAX_PATH * 4;
      if (QueryFullProcessImageNameW(h.get(), 0, caminho, &n)) i.caminho = estreito(std::wstring_view(caminho, n));
      FILETIME criado, fim, kernel, usuario;
      if (GetProcessTimes(h.get(), &criado, &fim, &kernel, &usuario)) {
        const auto c = cem_ns_de(criado);
        constexpr auto de_1970 = static_cast<std::uint64_t>(DE_1601_A_1970_100NS);
        if (c > de_1970) i.inicio_unix = (c - de_1970) / 10'000'000ULL;
        i.tempo_de_cpu_100ns = cem_ns_de(kernel) + cem_ns_de(usuario);
      }
    }
    r.push_back(std::move(i));
  } while (Process32NextW(foto.get(), &e));
  return r;
}

ResultadoDoSo<void> ControleWin32::abrir(std::uint32_t pid) {
  return abrir_com(pid, PROCESS_SET_INFORMATION | PROCESS_QUERY_LIMITED_INFORMATION);
}

ResultadoDoSo<void> ControleWin32::abrir_com(std::uint32_t pid, std::uint32_t direitos) {
  if (!abrir_processo(pid, direitos)) return ultimo_erro();
  return {};
}

ResultadoDoSo<std::uint32_t> ControleWin32::prioridade(std::uint32_t pid) {
  Handle h = abrir_processo(pid, PROCESS_QUERY_LIMITED_INFORMATION);
  if (!h) return ultimo_erro();
  const DWORD c = GetPriorityClass(h.get());
  if (c == 0) return ultimo_erro();
  return c;
}

ResultadoDoSo<void> ControleWin32::definir_prioridade(std::uint32_t pid, std::uint32_t classe) {
  Handle h = abrir_processo(pid, PROCESS_SET_INFORMATION);
  if (!h) return ultimo_erro();
  if (!SetPriorityClass(h.get(), classe)) return ultimo_erro();
  return {};
}

ResultadoDoSo<EstadoEcoQos> ControleWin32::ecoqos(std::uint32_t pid) {
  auto obter = do_kernel32<ObterInformacao>("GetProcessInformation");
  if (!obter) return erro(ERRO_NAO_SUPORTADO);
  Handle h = abrir_processo(pid, PROCESS_QUERY_LIMITED_INFORMATION);
  if (!h) return ultimo_erro();
  EstadoDeEstrangulamento e{1, 0, 0};
  if (!obter(h.get(), CLASSE_DE_ESTRANGULAMENTO, &e, sizeof e)) return ultimo_erro();
  return EstadoEcoQos{e.controle, e.estado};
}

ResultadoDoSo<void> ControleWin32::definir_ecoqos(std::uint32_t pid, EstadoEcoQos estado) {
  auto definir = do_kernel32<DefinirInformacao>("SetProcessInformation");
  if (!definir) return erro(ERRO_NAO_SUPORTADO);
  Handle h = abrir_processo(pid, PROCESS_SET_INFORMATION);
  if (!h) return ultimo_erro();
  EstadoDeEstrangulamento e{1, estado.controle, estado.estado};
  if (!definir(h.get(), CLASSE_DE_ESTRANGULAMENTO, &e, sizeof e)) return ultimo_erro();
  return {};
}

ResultadoDoSo<std::uint64_t> ControleWin32::afinidade(std::uint32_t pid) {
  auto a = afinidades(pid);
  if (!a) return std::unexpected(a.error());
  return a->processo;
}

ResultadoDoSo<AfinidadesDoProcesso> ControleWin32::afinidades(std::uint32_t pid) {
  Handle h = abrir_processo(pid, PROCESS_QUERY_LIMITED_INFORMATION);
  if (!h) return ultimo_erro();
  DWORD_PTR processo = 0, sistema = 0;
  if (!GetProcessAffinityMask(h.get(), &processo, &sistema)) return ultimo_erro();
  return AfinidadesDoProcesso{processo, sistema};
}

ResultadoDoSo<void> ControleWin32::definir_afinidade(std::uint32_t pid, std::uint64_t mascara) {
  Handle h = abrir_processo(pid, PROCESS_SET_INFORMATION | PROCESS_QUERY_LIMITED_INFORMATION);
  if (!h) return ultimo_erro();
  if (!SetProcessAffinityMask(h.get(), static_cast<DWORD_PTR>(mascara))) return ultimo_erro();
  return {};
}

ResultadoDoSo<std::vector<InformacaoDeThread>> ControleWin32::threads(std::uint32_t pid) {
  Handle foto(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
  if (!foto) return ultimo_erro();
  THREADENTRY32 e{};
  e.dwSize = sizeof e;
  std::vector<InformacaoDeThread> r;
  if (!Thread32First(foto.get(), &e)) return ultimo_erro();
  do {
    if (e.th32OwnerProcessID == pid) r.push_back({e.th32ThreadID, e.th32OwnerProcessID, 0});
  } while (Thread32Next(foto.get(), &e));
  return r;
}

ResultadoDoSo<std::uint32_t> ControleWin32::retomar_thread(std::uint32_t tid) {
  Handle h(OpenThread(THREAD_SUSPEND_RESUME, FALSE, tid));
  if (!h) return ultimo_erro();
  const DWORD antes = ResumeThread(h.get());
  if (antes == static_cast<DWORD>(-1)) return ultimo_erro();
  return antes;
}

ResultadoDoSo<std::uint32_t> ControleWin32::suspender_thread(std::uint32_t tid) {
  Handle h(OpenThread(THREAD_SUSPEND_RESUME, FALSE, tid));
  if (!h) return ultimo_erro();
  const DWORD antes = SuspendThread(h.get());
  if (antes == static_cast<DWORD>(-1)) return ultimo_erro();
  return antes;
}

ResultadoDoSo<void> ControleWin32::encerrar(std::uint32_t pid, std::uint32_t codigo) {
  Handle h = abrir_processo(pid, PROCESS_TERMINATE);
  if (!h) return ultimo_erro();
  if (!TerminateProcess(h.get(), codigo)) return ultimo_erro();
  return {};
}

TemposDoProcesso ControleWin32::tempos_proprios() {
  FILETIME criado, fim, kernel, usuario;
  if (!GetProcessTimes(GetCurrentProcess(), &criado, &fim, &kernel, &usuario)) return {};
  return {cem_ns_de(kernel), cem_ns_de(usuario)};
}

}  // namespace quelmo::so::win32
