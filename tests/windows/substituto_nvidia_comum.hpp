#pragma once
// What the stand-ins of NVIDIA's libraries share: the folder in the prefix that holds their driver
// state and their call log, the log itself (one line per call, the records as received) and JSON.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

namespace substituto {

using Json = nlohmann::json;

inline const char* const PASTA = "C:\\quelmo_nvidia\\";

inline std::mutex& trava_do_log() {
  static std::mutex m;
  return m;
}

// Appended whole, one line at a time: the program calls from several threads.
inline void anotar(const std::string& linha) {
  std::lock_guard g(trava_do_log());
  if (FILE* f = std::fopen((std::string(PASTA) + "chamadas.txt").c_str(), "ab")) {
    std::fwrite(linha.data(), 1, linha.size(), f);
    std::fputc('\n', f);
    std::fclose(f);
  }
}

// A record as the library received it: its size, then every run of non-zero bytes as
// "<offset>:<hex>" (the rest is zero).
inline std::string bytes(const char* nome, const void* p, std::size_t tamanho) {
  if (!p) return std::string(nome) + "[nulo]";
  const auto* b = static_cast<const std::uint8_t*>(p);
  std::string t = std::string(nome) + "[" + std::to_string(tamanho) + "]";
  for (std::size_t i = 0; i < tamanho;) {
    if (!b[i]) {
      ++i;
      continue;
    }
    char c[32];
    std::snprintf(c, sizeof c, " %zu:", i);
    t += c;
    for (; i < tamanho && b[i]; ++i) {
      std::snprintf(c, sizeof c, "%02x", b[i]);
      t += c;
    }
  }
  return t;
}

// What a hung call waits for: the program's next call into either stand-in (a session opened, an NVML
// call), made once it went on without the hung one.
inline HANDLE evento_de_soltar() {
  static const HANDLE h = CreateEventW(
      nullptr, TRUE, FALSE, (L"Local\\quelmo_substituto_soltar_" + std::to_wstring(GetCurrentProcessId())).c_str());
  return h;
}
inline void soltar() { SetEvent(evento_de_soltar()); }
inline void travar(const std::string& linha, const std::string& funcao) {
  ResetEvent(evento_de_soltar());
  anotar(linha + " travou");
  WaitForSingleObject(evento_de_soltar(), INFINITE);
  anotar(funcao + " soltou");
}

inline Json ler_estado(const char* arquivo) {
  std::ifstream f(std::string(PASTA) + arquivo, std::ios::binary);
  if (!f) return Json::object();
  std::stringstream s;
  s << f.rdbuf();
  Json j = Json::parse(s.str(), nullptr, false);
  return j.is_object() ? j : Json::object();
}

inline void gravar_estado(const char* arquivo, const Json& j) {
  std::ofstream f(std::string(PASTA) + arquivo, std::ios::binary | std::ios::trunc);
  f << j.dump(2);
}

// The status a call answers instead of working: "falhas": {"<function>": <status>}.
inline bool falha_em(const Json& estado, const char* funcao, std::int64_t& status) {
  const Json f = estado.value("falhas", Json::object());
  if (!f.contains(funcao)) return false;
  status = f[funcao].get<std::int64_t>();
  return true;
}

}  // namespace substituto
