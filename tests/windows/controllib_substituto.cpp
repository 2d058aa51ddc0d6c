// A stand-in for Intel's ControlLib.dll, for the tests under Wine: ctlInit, ctlEnumerateDevices and
// ctlGetSet3DFeature (left out when built with QUELMO_SEM_GET_SET) with the published ABI. It reads
// the records as bytes at the published header's offsets (not through the program's declarations),
// refuses a wrong size, version or member as a driver does, and writes one line per call, with the
// bytes it got, to C:\quelmo_intel\chamadas.txt. Its state is C:\quelmo_intel\estado.txt, lines of
// <key>=<value>:
//   init=<result>       what ctlInit answers (0); "nulo": success with a null handle
//   adaptadores=0,7     the adapters' ids in the order listed, 0 a null handle (none: no adapter)
//   listar=<result>     what the second listing answers (0)
//   2=<E>:<V>           the frame limit (Enable, Value); 16=<n> the low-latency mode
//   falha=<feature>     that feature's calls answer 0x4000FFFF
//   travar=<feature>    that feature's call waits while C:\quelmo_intel\segurar exists
// A set writes the feature's new value back into the state.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t SUCESSO = 0;
constexpr std::uint32_t VERSAO_NAO_SUPORTADA = 0x40000009;
constexpr std::uint32_t RECURSO_NAO_SUPORTADO = 0x4000000A;
constexpr std::uint32_t ARGUMENTO_INVALIDO = 0x4000000B;
constexpr std::uint32_t HANDLE_NULO = 0x4000000D;
constexpr std::uint32_t PONTEIRO_NULO = 0x4000000E;
constexpr std::uint32_t TAMANHO_INVALIDO = 0x4000000F;
constexpr std::uint32_t DESCONHECIDO = 0x4000FFFF;

const char* const PASTA = "C:\\quelmo_intel\\";
std::mutex trava;

using Estado = std::map<std::string, std::string>;

Estado ler_estado() {
  Estado e;
  std::ifstream f(std::string(PASTA) + "estado.txt");
  std::string linha;
  while (std::getline(f, linha)) {
    if (!linha.empty() && linha.back() == '\r') linha.pop_back();
    const auto igual = linha.find('=');
    if (igual != std::string::npos) e[linha.substr(0, igual)] = linha.substr(igual + 1);
  }
  return e;
}

// Only the whole stand-in writes: the one without ctlGetSet3DFeature never sets a value.
[[maybe_unused]] void gravar_estado(const Estado& e) {
  std::ofstream f(std::string(PASTA) + "estado.txt", std::ios::trunc);
  for (const auto& [k, v] : e) f << k << '=' << v << '\n';
}

void anotar(const std::string& linha) {
  std::ofstream f(std::string(PASTA) + "chamadas.txt", std::ios::app);
  f << linha << '\n';
}

std::string hex(const unsigned char* p, std::size_t n) {
  std::string s;
  char b[3];
  for (std::size_t i = 0; i < n; ++i) {
    std::snprintf(b, sizeof b, "%02x", p[i]);
    s += b;
  }
  return s;
}

// The record in groups of `grupo` bytes; the group at `ponteiro` (a pointer) as "ponteiro" when set.
std::string bytes(const void* r, std::size_t n, std::size_t grupo, std::size_t ponteiro = SIZE_MAX) {
  const auto* p = static_cast<const unsigned char*>(r);
  std::string s;
  for (std::size_t i = 0; i < n; i += grupo) {
    if (i) s += ' ';
    std::uint64_t v = 0;
    std::memcpy(&v, p + i, sizeof v < grupo ? sizeof v : grupo);
    s += i == ponteiro && v != 0 ? "ponteiro" : hex(p + i, grupo);
  }
  return s;
}

std::string codigo(std::uint32_t r) {
  char b[16];
  std::snprintf(b, sizeof b, r ? "0x%08X" : "0", r);
  return b;
}

template <class T>
T ler(const void* base, std::size_t deslocamento) {
  T v;
  std::memcpy(&v, static_cast<const unsigned char*>(base) + deslocamento, sizeof v);
  return v;
}
template <class T>
void escrever(void* base, std::size_t deslocamento, T v) {
  std::memcpy(static_cast<unsigned char*>(base) + deslocamento, &v, sizeof v);
}

int g_api = 0;                    // the API handle points here
std::vector<unsigned char> g_ids;  // one byte per adapter handed out, its id
std::vector<int> g_ids_numericos;

std::vector<int> adaptadores(const Estado& e) {
  std::vector<int> v;
  auto it = e.find("adaptadores");
  if (it == e.end() || it->second.empty()) return v;
  std::stringstream s(it->second);
  std::string x;
  while (std::getline(s, x, ',')) v.push_back(std::stoi(x));
  return v;
}

std::uint32_t resultado(const Estado& e, const char* chave) {
  auto it = e.find(chave);
  return it == e.end() ? SUCESSO : static_cast<std::uint32_t>(std::stoul(it->second, nullptr, 0));
}

}  // namespace

extern "C" {

__declspec(dllexport) std::uint32_t ctlInit(void* args, void** handle) {
  std::lock_guard g(trava);
  if (!args || !handle) return PONTEIRO_NULO;
  const std::string recebido = bytes(args, 36, 4);
  std::uint32_t r = SUCESSO;
  if (ler<std::uint32_t>(args, 0) != 36) r = TAMANHO_INVALIDO;
  else if (ler<std::uint8_t>(args, 4) != 0) r = VERSAO_NAO_SUPORTADA;
  else if ((ler<std::uint32_t>(args, 8) >> 16) != 1) r = VERSAO_NAO_SUPORTADA;
  const Estado e = ler_estado();
  const bool nulo = e.count("init") && e.at("init") == "nulo";
  if (r == SUCESSO && !nulo) r = resultado(e, "init");
  if (r == SUCESSO) {
    escrever<std::uint32_t>(args, 16, (1u << 16) | 1u);
    *handle = nulo ? nullptr : &g_api;
  }
  anotar("ctlInit " + recebido + " -> " + codigo(r));
  return r;
}

__declspec(dllexport) std::uint32_t ctlEnumerateDevices(void* api, std::uint32_t* quantos, void** lista) {
  std::lock_guard g(trava);
  std::uint32_t r = SUCESSO;
  const std::uint32_t pedidos = quantos ? *quantos : 0;
  if (api != &g_api) r = HANDLE_NULO;
  else if (!quantos) r = PONTEIRO_NULO;
  const Estado e = ler_estado();
  const std::vector<int> ids = adaptadores(e);
  if (r == SUCESSO && lista && pedidos) r = resultado(e, "listar");
  if (r == SUCESSO) {
    if (lista && pedidos) {
      g_ids_numericos = ids;
      g_ids.assign(ids.size(), 0);
      for (std::uint32_t i = 0; i < pedidos && i < ids.size(); ++i) lista[i] = ids[i] ? &g_ids[i] : nullptr;
    }
    *quantos = static_cast<std::uint32_t>(ids.size());
  }
  anotar("ctlEnumerateDevices " + std::to_string(pedidos) + (lista ? " lista" : " sem-lista") + " -> " + codigo(r));
  return r;
}

#ifndef QUELMO_SEM_GET_SET
__declspec(dllexport) std::uint32_t ctlGetSet3DFeature(void* adaptador, void* pedido) {
  // The wait happens outside the lock, as a driver stuck in its own call keeps only that call.
  const std::string segurar = std::string(PASTA) + "segurar";
  {
    const Estado e = ler_estado();
    if (pedido && e.count("travar") && std::to_string(ler<std::uint32_t>(pedido, 8)) == e.at("travar") &&
        GetFileAttributesA(segurar.c_str()) != INVALID_FILE_ATTRIBUTES) {
      anotar("ctlGetSet3DFeature esperando");
      while (GetFileAttributesA(segurar.c_str()) != INVALID_FILE_ATTRIBUTES) Sleep(20);
    }
  }
  std::lock_guard g(trava);
  if (!pedido) return PONTEIRO_NULO;
  std::string id = "?";
  for (std::size_t i = 0; i < g_ids.size(); ++i)
    if (adaptador == &g_ids[i]) id = std::to_string(g_ids_numericos[i]);
  const std::string recebido = bytes(pedido, 56, 8, 16);
  const char* nome = ler<const char*>(pedido, 16);
  const std::string nome_lido = nome ? nome : "";
  const std::uint32_t recurso = ler<std::uint32_t>(pedido, 8);
  const std::uint32_t tipo = ler<std::uint32_t>(pedido, 28);
  const bool definir = ler<std::uint8_t>(pedido, 25) != 0;
  std::uint32_t r = SUCESSO;
  Estado e = ler_estado();
  if (id == "?") r = HANDLE_NULO;
  else if (ler<std::uint32_t>(pedido, 0) != 56) r = TAMANHO_INVALIDO;
  else if (ler<std::uint8_t>(pedido, 4) != 0) r = VERSAO_NAO_SUPORTADA;
  else if (!nome) r = PONTEIRO_NULO;
  else if (static_cast<std::size_t>(ler<std::int8_t>(pedido, 24)) != nome_lido.size()) r = ARGUMENTO_INVALIDO;
  else if (ler<std::int32_t>(pedido, 40) != 0 || ler<void*>(pedido, 48) != nullptr) r = ARGUMENTO_INVALIDO;
  else if (recurso != 2 && recurso != 16) r = RECURSO_NAO_SUPORTADO;
  else if (tipo != (recurso == 2 ? 2u : 4u)) r = ARGUMENTO_INVALIDO;
  else if (e.count("falha") && e.at("falha") == std::to_string(recurso)) r = DESCONHECIDO;
  if (r == SUCESSO) {
    const std::string chave = std::to_string(recurso);
    if (recurso == 2) {
      if (definir) {
        const bool ligado = ler<std::uint8_t>(pedido, 32) != 0;
        e[chave] = std::string(ligado ? "1" : "0") + ":" + std::to_string(ler<std::int32_t>(pedido, 36));
      } else {
        const std::string v = e.count(chave) ? e.at(chave) : "0:0";
        const auto dois_pontos = v.find(':');
        escrever<std::uint8_t>(pedido, 32, v.substr(0, dois_pontos) == "1" ? 1 : 0);
        escrever<std::int32_t>(pedido, 36, std::stoi(v.substr(dois_pontos + 1)));
      }
    } else if (definir) {
      e[chave] = std::to_string(ler<std::uint32_t>(pedido, 32));
    } else {
      escrever<std::uint32_t>(pedido, 32, e.count(chave) ? static_cast<std::uint32_t>(std::stoul(e.at(chave))) : 0u);
    }
    if (definir) gravar_estado(e);
  }
  anotar("ctlGetSet3DFeature " + id + " " + recebido + " nome=\"" + nome_lido + "\" -> " + codigo(r));
  return r;
}
#endif

}  // extern "C"
