// The server tests' PowerShell scripts on the simulated PC: a process's established TCP connections
// (from the connections every process of its executable holds) and the .NET ping series of the game
// server, each echo drawn from the route model and taking its time on the machine's clock.
#include <fmt/format.h>

#include <algorithm>

#include "scripts/testes_de_rede_ps.hpp"
#include "so/rede.hpp"
#include "simulado/processos/ferramentas.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/rede/rede_simulada.hpp"
#include "simulado/registro/registro_guardado.hpp"

namespace quelmo::so::simulado {
namespace {

namespace s = rede::scripts;

std::uint32_t conexoes_do_processo(const ChamadaDeScript& c, Maquina& m, SaidaDoSubstituto& saida) {
  const std::string pid = c.parametro("pid");
  if (pid.empty() || pid.size() > 10 || !std::all_of(pid.begin(), pid.end(), [](char x) { return x >= '0' && x <= '9'; }))
    return recusar(saida, "Get-NetTCPConnection com um processo que não é número: " + pid);
  const auto n = static_cast<std::uint32_t>(std::stoull(pid));
  const std::string lista = m.consultar([&](const EstadoDaMaquina& e) {
    std::string t = "[";
    const auto p = std::find_if(e.processos.begin(), e.processos.end(), [&](const auto& x) { return x.pid == n; });
    if (p != e.processos.end())
      for (const auto& x : e.rede.conexoes)
        if (mesmo_nome(x.programa, p->nome))
          t += fmt::format("{}{{\"RemoteAddress\":\"{}\",\"RemotePort\":{}}}", t.size() > 1 ? "," : "", x.remoto, x.porta);
    return t + "]";
  });
  saida.escrever_texto(lista + "\r\n");
  return 0;
}

std::uint32_t ping_do_servidor(const ChamadaDeScript& c, Maquina& m, SaidaDoSubstituto& saida) {
  const std::string host = c.parametro("host");
  const auto destino = host.size() >= 2 && host.front() == '\'' && host.back() == '\''
                           ? ler_endereco_ip(texto_de_aspas_simples(host))
                           : std::nullopt;
  if (!destino) return recusar(saida, "Ping.Send com um endereço que não é literal: " + host);
  PedidoDeEco pedido;
  pedido.destino = *destino;
  pedido.dados.assign(32, 0x61);
  std::string t = "[";
  unsigned seguidas = 0;
  for (unsigned i = 0; i < 20 && seguidas < 5; ++i) {
    const EstadoDaRede rede = m.consultar([](const EstadoDaMaquina& e) { return e.rede; });
    const auto chave = static_cast<std::uint64_t>(m.agora_utc_ns()) * 0x9E3779B97F4A7C15ull + i;
    // The echo's place in the series: a modelled route's losses and times go by it.
    const EcoSimulado eco = simular_eco(rede, pedido, chave, i);
    if (eco.duracao_ms) m.relogio().dormir(std::chrono::milliseconds(eco.duracao_ms));
    const bool ok = eco.resposta.status == IP_SUCCESS && eco.resposta.respostas > 0;
    seguidas = ok ? 0 : seguidas + 1;
    t += i ? "," : "";
    t += ok ? fmt::format("{{\"ms\":{}.0,\"ok\":true}}", eco.resposta.ida_e_volta_ms) : "{\"ms\":null,\"ok\":false}";
  }
  saida.escrever_texto(t + "]\r\n");
  return 0;
}

}  // namespace

void registrar_substitutos_dos_testes_de_rede() {
  registrar_script(std::string(s::ID_CONEXOES_DO_PROCESSO), std::string(s::CONEXOES_DO_PROCESSO), conexoes_do_processo);
  registrar_script(std::string(s::ID_PING_DO_SERVIDOR), std::string(s::PING_DO_SERVIDOR), ping_do_servidor);
}

}  // namespace quelmo::so::simulado
