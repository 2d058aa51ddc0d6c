// The network aids' PowerShell scripts on the simulated PC: the QoS policies of the ActiveStore (kept in
// the machine's state until a reboot), Delivery Optimization's background limit read from its policy
// value, and the default route with its packet scheduler from the network model. Every value must come
// as a single-quoted literal; anything else is refused loudly.
#include <fmt/format.h>

#include <algorithm>

#include "base/textos.hpp"
#include "scripts/banda_ps.hpp"
#include "so/rede.hpp"
#include "simulado/processos/ferramentas.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/registro/registro_guardado.hpp"

namespace quelmo::so::simulado {
namespace {

namespace s = rede::scripts;

// Looks at the outer quotes alone. The length test comes first because a single ' would otherwise
// count as both the opening and the closing quote.
bool e_literal(std::string_view t) { return t.size() >= 2 && t.front() == '\'' && t.back() == '\''; }

// An empty text is refused explicitly, since all_of is true on an empty range. criar_politica
// relies on this before std::stoul and std::stoull, which would also take leading spaces or a
// sign.
bool so_digitos(std::string_view t) {
  return !t.empty() && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Returns the text with its surrounding quotes, so callers put it into their JSON as it is. A path
// such as C:\a.exe comes out as "C:\\a.exe".
std::string json_de_texto(std::string_view t) {
  std::string r = "\"";
  for (char c : t) {
    if (c == '"' || c == '\\') r.push_back('\\');
    r.push_back(c);
  }
  return r + "\"";
}

// Writes the error and hands back exit code 1, so a handler can return the call directly;
// sem_admin works the same way.
std::uint32_t sem_modulo(SaidaDoSubstituto& saida, std::string_view comando) {
  saida.escrever_erro_texto(fmt::format("O termo '{}' não é reconhecido como nome de cmdlet.\r\n", comando));
  return 1;
}

std::uint32_t sem_admin(SaidaDoSubstituto& saida) {
  saida.escrever_erro_texto("Acesso negado.\r\n");
  return 1;
}

// The answer is in the output alone: the exit code is 0 whether the module is there or not.
std::uint32_t tem_qos(const ChamadaDeScript&, Maquina& m, SaidaDoSubstituto& saida) {
  const bool tem = m.consultar([](const EstadoDaMaquina& e) { return e.rede.modulo_qos; });
  saida.escrever_texto(tem ? "true\r\n" : "false\r\n");
  return 0;
}

std::uint32_t listar_qos(const ChamadaDeScript&, Maquina& m, SaidaDoSubstituto& saida) {
  // The lambda returns a copy of the network state, so the text below is built after the query has
  // ended.
  const auto r = m.consultar([](const EstadoDaMaquina& e) { return e.rede; });
  if (!r.modulo_qos) return sem_modulo(saida, "Get-NetQosPolicy");
  std::string t = "[";
  for (std::size_t i = 0; i < r.politicas_qos.size(); ++i) {
    const auto& p = r.politicas_qos[i];
    // The comma goes before every element but the first, so an empty list gives [] and a single
    // policy is still an array. A policy without a program is written with a JSON null rather than
    // an empty string.
    t += fmt::format("{}{{\"nome\":{},\"app\":{}}}", i ? "," : "", json_de_texto(p.nome),
                     p.app.empty() ? std::string("null") : json_de_texto(p.app));
  }
  saida.escrever_texto(t + "]\r\n");
  return 0;
}

std::uint32_t limite_do_update(const ChamadaDeScript&, Maquina& m, SaidaDoSubstituto& saida) {
  const std::uint64_t bps = m.consultar([](const EstadoDaMaquina& e) -> std::uint64_t {
    const auto* v = ler_valor(e.registro, Raiz::HKLM, R"(SOFTWARE\Policies\Microsoft\Windows\DeliveryOptimization)", "DOMaxBackgroundDownloadBandwidth");
    // A missing value, one of another type and one that cannot be read as a DWORD all give 0, the
    // same output as a stored 0.
    if (!v || v->tipo != REG_DWORD) return 0;
    const auto n = dword_do_valor(*v);
    // Widened to 64 bits before multiplying, because a large DWORD times 1024 does not fit in 32.
    // A stored 500 is printed as 512000.
    return n ? std::uint64_t{*n} * 1024 : 0;
  });
  saida.escrever_texto(std::to_string(bps) + "\r\n");
  return 0;
}

// The destination is only validated; the adapter comes from the route index in the network model,
// whatever the address.
std::uint32_t rota_padrao(const ChamadaDeScript& c, Maquina& m, SaidaDoSubstituto& saida) {
  const std::string destino = c.parametro("destino");
  if (!e_literal(destino) || !ler_endereco_ip(texto_de_aspas_simples(destino)))
    return recusar(saida, "Find-NetRoute com um endereço que não é literal: " + destino);
  const auto r = m.consultar([](const EstadoDaMaquina& e) { return e.rede; });
  // Points into r, the local copy, so it stays valid until the function returns. It remains null
  // when there is no route or no adapter has that index as its IPv4 or IPv6 interface.
  const AdaptadorSimulado* a = nullptr;
  if (r.rota)
    for (const auto& x : r.adaptadores)
      if (x.indice_ipv4 == *r.rota || x.indice_ipv6 == *r.rota) a = &x;
  if (!a) {
    saida.escrever_erro_texto("Find-NetRoute : Nenhuma rota encontrada para o destino.\r\n");
    return 1;
  }
  // Tunnels of VPN clients carry no packet scheduler.
  const bool pacer = a->tipo != IF_PROP_VIRTUAL && a->tipo != IF_TUNNEL;
  saida.escrever_texto(fmt::format("{{\"interface\":{},\"descricao\":{},\"pacer\":{}}}\r\n", json_de_texto(a->nome_amigavel),
                                   json_de_texto(a->descricao), pacer ? "true" : "false"));
  return 0;
}

// Serves two scripts: marca picks the "dscp" parameter and fills p.dscp, otherwise "taxa" fills
// p.limite_bps. The other field keeps its default.
std::uint32_t criar_politica(const ChamadaDeScript& c, Maquina& m, SaidaDoSubstituto& saida, bool marca) {
  const std::string nome = c.parametro("nome"), exe = c.parametro("exe");
  const std::string valor = c.parametro(marca ? "dscp" : "taxa");
  if (!e_literal(nome) || !e_literal(exe) || !so_digitos(valor))
    return recusar(saida, "New-NetQosPolicy com argumentos desconhecidos: " + c.texto);
  PoliticaDeQosSimulada p;
  p.nome = texto_de_aspas_simples(nome);
  p.app = texto_de_aspas_simples(exe);
  if (marca) p.dscp = static_cast<std::uint32_t>(std::stoul(valor));
  else p.limite_bps = std::stoull(valor);
  // A refusal for one executable alone ("qos.criar" with the program's name as target).
  if (auto f = m.falha_para("qos.criar", p.app)) {
    saida.escrever_erro_texto("New-NetQosPolicy : o Windows recusou a política (erro " + std::to_string(f->codigo) + ").\r\n");
    return 1;
  }
  // The lambda reports through d and returns success in each case; the messages are written after
  // the change has ended. The order decides which error wins: module first, then elevation, then a
  // duplicate name, compared without regard to case.
  enum class Desfecho { Criada, SemModulo, SemAdmin, Duplicada } d = Desfecho::Criada;
  (void)m.mudar([&](EstadoDaMaquina& e) -> ResultadoDoSo<void> {
    if (!e.rede.modulo_qos) d = Desfecho::SemModulo;
    else if (!e.elevado) d = Desfecho::SemAdmin;
    else if (std::any_of(e.rede.politicas_qos.begin(), e.rede.politicas_qos.end(),
                         [&](const auto& q) { return base::iguais_sem_caixa(q.nome, p.nome); }))
      d = Desfecho::Duplicada;
    else e.rede.politicas_qos.push_back(p);
    return {};
  });
  switch (d) {
    case Desfecho::Criada: return 0;
    case Desfecho::SemModulo: return sem_modulo(saida, "New-NetQosPolicy");
    case Desfecho::SemAdmin: return sem_admin(saida);
    case Desfecho::Duplicada:
      saida.escrever_erro_texto("New-NetQosPolicy : Já existe um objeto com o nome " + p.nome + ".\r\n");
      return 1;
  }
  return 1;
}

std::uint32_t remover_politica(const ChamadaDeScript& c, Maquina& m, SaidaDoSubstituto& saida) {
  const std::string nome = c.parametro("nome");
  if (!e_literal(nome)) return recusar(saida, "Remove-NetQosPolicy com um nome que não é literal: " + nome);
  const std::string alvo = texto_de_aspas_simples(nome);
  // Two flags, because without elevation nothing is erased either, and achou alone would report
  // that as a policy not found.
  bool achou = false, admin = true;
  (void)m.mudar([&](EstadoDaMaquina& e) -> ResultadoDoSo<void> {
    if (!e.elevado) {
      admin = false;
      return {};
    }
    achou = std::erase_if(e.rede.politicas_qos, [&](const auto& q) { return base::iguais_sem_caixa(q.nome, alvo); }) > 0;
    return {};
  });
  if (!admin) return sem_admin(saida);
  if (!achou) {
    saida.escrever_erro_texto("Remove-NetQosPolicy : Nenhum objeto MSFT_NetQosPolicySettingData com Name '" + alvo +
                              "'.\r\n");
    return 1;
  }
  return 0;
}

// Like PowerShell's -like with a trailing '*': the only pattern the program sends.
std::uint32_t remover_marcas(const ChamadaDeScript& c, Maquina& m, SaidaDoSubstituto& saida) {
  const std::string padrao = c.parametro("padrao");
  const std::string p = texto_de_aspas_simples(padrao);
  // The first '*' must also be the last character: 'abc*' passes, 'a*b*' and 'abc' are refused. A
  // lone '*' leaves an empty prefix, which matches every policy.
  if (!e_literal(padrao) || !p.ends_with('*') || p.find('*') != p.size() - 1)
    return recusar(saida, "Where-Object -like com um padrão desconhecido: " + padrao);
  const std::string prefixo = base::minusculas(p.substr(0, p.size() - 1));
  (void)m.mudar([&](EstadoDaMaquina& e) -> ResultadoDoSo<void> {
    // Without elevation or the module nothing is removed, and the script still ends with 0 and no
    // message, as it does when no name matches.
    if (!e.elevado || !e.rede.modulo_qos) return {};
    std::erase_if(e.rede.politicas_qos, [&](const auto& q) { return base::minusculas(q.nome).starts_with(prefixo); });
    return {};
  });
  return 0;
}

}  // namespace

// Ties each script's identifier and text to its handler. The limit and the mark share
// criar_politica, so each goes through a lambda that fixes its last argument.
void registrar_substitutos_de_qos() {
  registrar_script(std::string(s::ID_TEM_QOS), std::string(s::TEM_QOS), tem_qos);
  registrar_script(std::string(s::ID_LISTAR_QOS), std::string(s::LISTAR_QOS), listar_qos);
  registrar_script(std::string(s::ID_LIMITE_DO_UPDATE), std::string(s::LIMITE_DO_UPDATE), limite_do_update);
  registrar_script(std::string(s::ID_ROTA_PADRAO), std::string(s::ROTA_PADRAO), rota_padrao);
  registrar_script(std::string(s::ID_CRIAR_LIMITE), std::string(s::CRIAR_LIMITE),
                   [](const ChamadaDeScript& c, Maquina& m, SaidaDoSubstituto& sd) { return criar_politica(c, m, sd, false); });
  registrar_script(std::string(s::ID_MARCAR_JOGO), std::string(s::MARCAR_JOGO),
                   [](const ChamadaDeScript& c, Maquina& m, SaidaDoSubstituto& sd) { return criar_politica(c, m, sd, true); });
  registrar_script(std::string(s::ID_REMOVER_POLITICA), std::string(s::REMOVER_POLITICA), remover_politica);
  registrar_script(std::string(s::ID_REMOVER_MARCAS), std::string(s::REMOVER_MARCAS), remover_marcas);
}

}  // namespace quelmo::so::simulado
