#pragma once
// powercfg for tests of the system summary: while the simulated PC has no powercfg of its own, one
// that prints real outputs from fixtures/windows/powercfg (/getactivescheme and /list), in CRLF.
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>

#include "so/simulado/ferramentas.hpp"

namespace quelmo::teste {

struct SaidasDoPowercfg {
  std::string ativo = "getactivescheme-balanced-win11.en-US.txt";
  std::string lista = "list-balanced-active.en-US.txt";
};

inline std::string ler_fixture_do_powercfg(const std::string& nome) {
  std::ifstream f(std::string(QUELMO_FIXTURES) + "/windows/powercfg/" + nome, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  std::string crlf;
  for (char c : ss.str()) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  return crlf;
}

inline std::mutex& trava_do_powercfg() {
  static std::mutex m;
  return m;
}
inline SaidasDoPowercfg& saidas_do_powercfg() {
  static SaidasDoPowercfg s;
  return s;
}

// Whether the fixtures answer (false when the simulated PC brings a powercfg of its own).
inline bool usar_powercfg_de_teste(SaidasDoPowercfg saidas = {}) {
  static const bool nosso = [] {
    if (so::simulado::achar_ferramenta("powercfg.exe")) return false;
    so::simulado::registrar_ferramenta(
        "powercfg.exe", [](const so::PedidoDeProcesso& p, so::simulado::Maquina&, so::simulado::SaidaDoSubstituto& s) {
          SaidasDoPowercfg atual;
          {
            std::lock_guard g(trava_do_powercfg());
            atual = saidas_do_powercfg();
          }
          const std::string arg = p.argumentos.empty() ? "" : p.argumentos[0];
          if (arg == "/getactivescheme")
            s.escrever_texto(ler_fixture_do_powercfg(atual.ativo));
          else if (arg == "/list")
            s.escrever_texto(ler_fixture_do_powercfg(atual.lista));
          else
            return so::simulado::recusar(s, "powercfg de teste: " + arg);
          return std::uint32_t{0};
        });
    return true;
  }();
  std::lock_guard g(trava_do_powercfg());
  saidas_do_powercfg() = std::move(saidas);
  return nosso;
}

}  // namespace quelmo::teste
