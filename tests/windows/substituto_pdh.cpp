// pdh.dll for the Wine tests: Wine's own has no GPU engine counters and no wildcard paths, so on it
// no window is ever judged a game by its graphics use. This one has the six calls the program imports,
// with their published signatures, and the counters its state file names; every other counter path is
// refused as Windows refuses a counter it lacks (PDH_CSTATUS_NO_OBJECT).
// State, substituto_pdh.txt beside this DLL, one counter instance per line:
//   <counter path, as added>|<process file name>|<value>
// e.g. "\GPU Engine(*engtype_3D)\Utilization Percentage|rdr2.exe|97": at each collection, every running
// process of that name gives the counter an instance "pid_<pid>_luid_0x00000000_0x0000D1F0_phys_0_eng_0_engtype_3D"
// with that value. The values are rates, as Windows' are: read only from a query's second collection on.
// Log, substituto_pdh.log beside it: one line per counter added, "<path> -> <status in hex>".
#include <windows.h>
#include <pdh.h>
#include <pdhmsg.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "substituto_comum.hpp"

namespace {

using substituto::utf8;

struct Instancia {
  std::wstring nome;
  double valor = 0;
};
struct Consulta;
struct Contador {
  Consulta* consulta = nullptr;
  std::map<std::wstring, double> por_processo;  // process file name in lower case -> value
  std::vector<Instancia> instancias;            // as of the last collection
};
struct Consulta {
  int coletas = 0;
  std::vector<std::unique_ptr<Contador>> contadores;
};

std::mutex trava;
std::set<Consulta*> consultas;

std::wstring largo(const std::string& s) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
  return w;
}

std::wstring minusculas(std::wstring s) {
  for (auto& c : s) c = static_cast<wchar_t>(towlower(c));
  return s;
}

// The state's instances of one counter path.
std::map<std::wstring, double> do_estado(const std::wstring& caminho) {
  std::map<std::wstring, double> r;
  std::ifstream f((substituto::pasta_do_modulo() + L"substituto_pdh.txt").c_str(), std::ios::binary);
  for (std::string linha; std::getline(f, linha);) {
    if (!linha.empty() && linha.back() == '\r') linha.pop_back();
    const auto a = linha.find('|'), b = linha.rfind('|');
    if (a == std::string::npos || a == b) continue;
    if (largo(linha.substr(0, a)) != caminho) continue;
    r[minusculas(largo(linha.substr(a + 1, b - a - 1)))] = std::strtod(linha.c_str() + b + 1, nullptr);
  }
  return r;
}

Contador* contador_valido(PDH_HCOUNTER h) {
  auto* c = static_cast<Contador*>(h);
  for (Consulta* q : consultas)
    for (const auto& x : q->contadores)
      if (x.get() == c) return c;
  return nullptr;
}

}  // namespace

extern "C" {

__declspec(dllexport) PDH_STATUS WINAPI PdhOpenQueryW(LPCWSTR fonte, DWORD_PTR, PDH_HQUERY* consulta) {
  if (!consulta) return PDH_INVALID_ARGUMENT;
  if (fonte) return PDH_CSTATUS_NO_MACHINE;  // live data only
  std::lock_guard g(trava);
  auto* q = new Consulta;
  consultas.insert(q);
  *consulta = q;
  return ERROR_SUCCESS;
}

__declspec(dllexport) PDH_STATUS WINAPI PdhAddEnglishCounterW(PDH_HQUERY consulta, LPCWSTR caminho, DWORD_PTR,
                                                              PDH_HCOUNTER* contador) {
  std::lock_guard g(trava);
  auto* q = static_cast<Consulta*>(consulta);
  PDH_STATUS s = ERROR_SUCCESS;
  std::map<std::wstring, double> estado;
  if (!consultas.count(q)) s = PDH_INVALID_HANDLE;
  else if (!caminho || !contador) s = PDH_INVALID_ARGUMENT;
  else if ((estado = do_estado(caminho)).empty()) s = PDH_CSTATUS_NO_OBJECT;
  char t[32];
  std::snprintf(t, sizeof t, " -> %08lx", static_cast<unsigned long>(s));
  substituto::anotar_ao_lado(L"substituto_pdh.log", utf8(caminho ? caminho : L"(nulo)") + t);
  if (s != ERROR_SUCCESS) return s;
  auto c = std::make_unique<Contador>();
  c->consulta = q;
  c->por_processo = std::move(estado);
  *contador = c.get();
  q->contadores.push_back(std::move(c));
  return ERROR_SUCCESS;
}

__declspec(dllexport) PDH_STATUS WINAPI PdhCollectQueryData(PDH_HQUERY consulta) {
  std::lock_guard g(trava);
  auto* q = static_cast<Consulta*>(consulta);
  if (!consultas.count(q)) return PDH_INVALID_HANDLE;
  if (q->contadores.empty()) return PDH_NO_DATA;
  std::vector<std::pair<DWORD, std::wstring>> processos;
  const HANDLE foto = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (foto != INVALID_HANDLE_VALUE) {
    PROCESSENTRY32W p{};
    p.dwSize = sizeof p;
    for (BOOL ok = Process32FirstW(foto, &p); ok; ok = Process32NextW(foto, &p))
      processos.emplace_back(p.th32ProcessID, minusculas(p.szExeFile));
    CloseHandle(foto);
  }
  for (auto& c : q->contadores) {
    c->instancias.clear();
    for (const auto& [pid, nome] : processos)
      if (auto v = c->por_processo.find(nome); v != c->por_processo.end())
        c->instancias.push_back({L"pid_" + std::to_wstring(pid) + L"_luid_0x00000000_0x0000D1F0_phys_0_eng_0_engtype_3D",
                                 v->second});
  }
  ++q->coletas;
  return ERROR_SUCCESS;
}

__declspec(dllexport) PDH_STATUS WINAPI PdhGetFormattedCounterValue(PDH_HCOUNTER contador, DWORD, LPDWORD,
                                                                    PPDH_FMT_COUNTERVALUE valor) {
  std::lock_guard g(trava);
  if (!contador_valido(contador)) return PDH_INVALID_HANDLE;
  if (!valor) return PDH_INVALID_ARGUMENT;
  // Every counter here has instances: a single value is asked of a wildcard path.
  valor->CStatus = PDH_CSTATUS_INVALID_DATA;
  return PDH_INVALID_DATA;
}

__declspec(dllexport) PDH_STATUS WINAPI PdhGetFormattedCounterArrayW(PDH_HCOUNTER contador, DWORD formato,
                                                                     LPDWORD tamanho, LPDWORD quantos,
                                                                     PPDH_FMT_COUNTERVALUE_ITEM_W itens) {
  std::lock_guard g(trava);
  Contador* c = contador_valido(contador);
  if (!c) return PDH_INVALID_HANDLE;
  if (!tamanho || !quantos) return PDH_INVALID_ARGUMENT;
  if (c->consulta->coletas < 2) return PDH_INVALID_DATA;
  // The items, then their names, in the one buffer.
  DWORD preciso = static_cast<DWORD>(c->instancias.size() * sizeof(PDH_FMT_COUNTERVALUE_ITEM_W));
  for (const auto& i : c->instancias) preciso += static_cast<DWORD>((i.nome.size() + 1) * sizeof(wchar_t));
  if (!itens || *tamanho < preciso) {
    *tamanho = preciso;
    *quantos = static_cast<DWORD>(c->instancias.size());
    return PDH_MORE_DATA;
  }
  auto* nomes = reinterpret_cast<wchar_t*>(itens + c->instancias.size());
  for (std::size_t k = 0; k < c->instancias.size(); ++k) {
    const auto& i = c->instancias[k];
    std::memcpy(nomes, i.nome.c_str(), (i.nome.size() + 1) * sizeof(wchar_t));
    itens[k].szName = nomes;
    nomes += i.nome.size() + 1;
    itens[k].FmtValue.CStatus = PDH_CSTATUS_VALID_DATA;
    if (formato & PDH_FMT_DOUBLE) itens[k].FmtValue.doubleValue = i.valor;
    else if (formato & PDH_FMT_LARGE) itens[k].FmtValue.largeValue = static_cast<LONGLONG>(i.valor);
    else itens[k].FmtValue.longValue = static_cast<LONG>(i.valor);
  }
  *tamanho = preciso;
  *quantos = static_cast<DWORD>(c->instancias.size());
  return ERROR_SUCCESS;
}

__declspec(dllexport) PDH_STATUS WINAPI PdhCloseQuery(PDH_HQUERY consulta) {
  std::lock_guard g(trava);
  auto* q = static_cast<Consulta*>(consulta);
  if (!consultas.erase(q)) return PDH_INVALID_HANDLE;
  delete q;
  return ERROR_SUCCESS;
}

}  // extern "C"
