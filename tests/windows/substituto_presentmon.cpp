// PresentMon.exe for the Wine tests (Wine has no event tracing, so a real one would measure nothing):
// a console program that takes the command lines the program gives PresentMon and answers as it does.
//   --process_id <pid> --timed <s> --terminate_after_timed --output_stdout --no_console_stats
//     --v2_metrics --track_frame_type --qpc_time --session_name <name> --stop_existing_session
//       a timed capture: frames for <s> seconds, then the end (code 0)
//   --process_id <pid> --output_stdout --no_console_stats --v2_metrics --track_frame_type --qpc_time
//     --terminate_on_proc_exit --session_name <name> --stop_existing_session
//       a live capture: frames until the process ends (code 0) or this one is ended
//   --session_name <name> --terminate_existing_session
//       the end of a session left open (code 0)
// Anything else, a switch twice, a number that is not one, or a process that is not running: a line on
// standard error and code 1, no output. The frames are a real capture's rows, quadros_do_presentmon.csv
// beside this program (its header, then its rows in a loop), written to standard output as time
// passes, each with the process's name and id and a CPUStartQPC of this machine's clock at the frame's
// start, as --qpc_time gives it.
// substituto_presentmon.log beside it gets one line, appended with one write, for each run and for the
// start of each capture (a live one is ended from outside and writes no end):
//   <arguments, one space apart> -> <medindo <name> | quadros N em S s (<why it ended>) |
//                                    sessao encerrada | recusado: <why>>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <fcntl.h>
#include <io.h>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "substituto_comum.hpp"

namespace {

using substituto::utf8;

std::string linha_de_argumentos;

void anotar(const std::string& desfecho) {
  substituto::anotar_ao_lado(L"substituto_presentmon.log", linha_de_argumentos + " -> " + desfecho);
}

int recusar(const std::string& motivo) {
  anotar("recusado: " + motivo);
  std::fprintf(stderr, "error: %s\n", motivo.c_str());
  return 1;
}

std::vector<std::string> celulas(const std::string& linha) {
  std::vector<std::string> c(1);
  for (char ch : linha) {
    if (ch == ',') c.emplace_back();
    else c.back() += ch;
  }
  return c;
}

std::string juntar(const std::vector<std::string>& c) {
  std::string s;
  for (std::size_t i = 0; i < c.size(); ++i) s += (i ? "," : "") + c[i];
  return s;
}

bool numero(const std::wstring& t, std::uint32_t& v) {
  if (t.empty() || t.size() > 9) return false;
  v = 0;
  for (wchar_t c : t) {
    if (c < L'0' || c > L'9') return false;
    v = v * 10 + static_cast<std::uint32_t>(c - L'0');
  }
  return true;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  for (int i = 1; i < argc; ++i) linha_de_argumentos += (i > 1 ? " " : "") + utf8(argv[i]);

  // The switches the program gives, and which of them take a value.
  const std::set<std::wstring> com_valor{L"--process_id", L"--timed", L"--session_name"};
  const std::set<std::wstring> sem_valor{L"--terminate_after_timed", L"--output_stdout", L"--no_console_stats",
                                         L"--v2_metrics", L"--track_frame_type", L"--qpc_time",
                                         L"--terminate_on_proc_exit", L"--stop_existing_session",
                                         L"--terminate_existing_session"};
  std::map<std::wstring, std::wstring> dados;
  for (int i = 1; i < argc; ++i) {
    const std::wstring a = argv[i];
    if (dados.count(a)) return recusar("repeated argument " + utf8(a));
    if (com_valor.count(a)) {
      if (i + 1 >= argc) return recusar("missing value for " + utf8(a));
      dados[a] = argv[++i];
    } else if (sem_valor.count(a)) {
      dados[a] = L"";
    } else {
      return recusar("unrecognized argument " + utf8(a));
    }
  }
  auto so = [&](std::set<std::wstring> esperados) {
    std::set<std::wstring> dados_vistos;
    for (const auto& [k, v] : dados) dados_vistos.insert(k);
    return dados_vistos == esperados;
  };
  if (so({L"--session_name", L"--terminate_existing_session"})) {
    anotar("sessao encerrada");
    return 0;
  }
  const std::set<std::wstring> comuns{L"--process_id", L"--output_stdout", L"--no_console_stats", L"--v2_metrics",
                                      L"--track_frame_type", L"--qpc_time", L"--session_name",
                                      L"--stop_existing_session"};
  auto com = [&](std::initializer_list<const wchar_t*> mais) {
    std::set<std::wstring> e = comuns;
    for (const wchar_t* m : mais) e.insert(m);
    return e;
  };
  const bool cronometrada = so(com({L"--timed", L"--terminate_after_timed"}));
  if (!cronometrada && !so(com({L"--terminate_on_proc_exit"}))) return recusar("not a capture the program asks for");
  std::uint32_t pid = 0, segundos = 0;
  if (!numero(dados[L"--process_id"], pid)) return recusar("--process_id is not a number");
  if (cronometrada && (!numero(dados[L"--timed"], segundos) || segundos == 0)) return recusar("--timed is not a number");
  if (dados[L"--session_name"].empty()) return recusar("empty --session_name");

  const HANDLE processo = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, pid);
  if (!processo) return recusar("process " + std::to_string(pid) + " is not running");
  wchar_t imagem[MAX_PATH];
  DWORD tamanho = MAX_PATH;
  if (!QueryFullProcessImageNameW(processo, 0, imagem, &tamanho)) return recusar("process name not read");
  std::wstring caminho(imagem, tamanho);
  const std::string nome = utf8(caminho.substr(caminho.find_last_of(L'\\') + 1));

  // The capture: its header and rows as recorded.
  FILE* f = _wfopen((substituto::pasta_do_modulo() + L"quadros_do_presentmon.csv").c_str(), L"rb");
  if (!f) return recusar("quadros_do_presentmon.csv missing");
  std::vector<std::string> linhas;
  std::string atual;
  for (int c; (c = std::fgetc(f)) != EOF;) {
    if (c == '\n') {
      if (!atual.empty() && atual.back() == '\r') atual.pop_back();
      linhas.push_back(std::move(atual));
      atual.clear();
    } else {
      atual += static_cast<char>(c);
    }
  }
  std::fclose(f);
  if (!atual.empty()) linhas.push_back(atual);
  // The byte-order mark belongs to the file, not to the output.
  if (!linhas.empty() && linhas[0].rfind("\xEF\xBB\xBF", 0) == 0) linhas[0].erase(0, 3);
  if (linhas.size() < 2) return recusar("quadros_do_presentmon.csv has no rows");
  const std::vector<std::string> cabecalho = celulas(linhas[0]);
  auto coluna = [&](const char* n) {
    for (std::size_t i = 0; i < cabecalho.size(); ++i)
      if (cabecalho[i] == n) return i;
    return cabecalho.size();
  };
  const std::size_t c_app = coluna("Application"), c_pid = coluna("ProcessID"), c_qpc = coluna("CPUStartQPC"),
                    c_tempo = coluna("FrameTime");
  if (c_tempo == cabecalho.size() || c_qpc == cabecalho.size()) return recusar("the capture has no FrameTime/CPUStartQPC");

  anotar("medindo " + nome);
  _setmode(_fileno(stdout), _O_BINARY);
  std::fputs((linhas[0] + "\n").c_str(), stdout);
  std::fflush(stdout);
  LARGE_INTEGER freq, inicio, agora;
  QueryPerformanceFrequency(&freq);
  QueryPerformanceCounter(&inicio);
  auto decorrido_ms = [&] {
    QueryPerformanceCounter(&agora);
    return static_cast<double>(agora.QuadPart - inicio.QuadPart) * 1000.0 / static_cast<double>(freq.QuadPart);
  };
  double frame_ms = 0;  // where the next frame starts, from the capture's start
  std::uint64_t quadros = 0;
  std::string desfecho;
  for (std::size_t i = 1;; i = i + 1 < linhas.size() ? i + 1 : 1) {
    if (cronometrada && frame_ms >= segundos * 1000.0) {
      desfecho = "fim do tempo";
      break;
    }
    if (WaitForSingleObject(processo, 0) == WAIT_OBJECT_0) {
      // A timed capture goes on to its end without frames; a live one ends with the process.
      if (cronometrada) Sleep(static_cast<DWORD>(std::max(0.0, segundos * 1000.0 - decorrido_ms())));
      desfecho = "o processo acabou";
      break;
    }
    std::vector<std::string> c = celulas(linhas[i]);
    if (c.size() != cabecalho.size()) continue;
    const double tempo = std::strtod(c[c_tempo].c_str(), nullptr);
    // Written when the frame has begun, in batches of at least 50 ms.
    if (const double falta = frame_ms - decorrido_ms(); falta > 0) {
      std::fflush(stdout);
      Sleep(static_cast<DWORD>(std::max(50.0, falta)));
    }
    if (c_app < c.size()) c[c_app] = nome;
    if (c_pid < c.size()) c[c_pid] = std::to_string(pid);
    c[c_qpc] = std::to_string(inicio.QuadPart + static_cast<std::int64_t>(frame_ms * static_cast<double>(freq.QuadPart) / 1000.0));
    if (std::fputs((juntar(c) + "\n").c_str(), stdout) < 0) {
      desfecho = "a saída fechou";
      break;
    }
    ++quadros;
    frame_ms += tempo > 0 ? tempo : 1;
  }
  std::fflush(stdout);
  char t[96];
  std::snprintf(t, sizeof t, "quadros %llu em %.1f s (%s)", static_cast<unsigned long long>(quadros),
                decorrido_ms() / 1000.0, desfecho.c_str());
  anotar(t);
  return 0;
}
