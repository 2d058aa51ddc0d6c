#include "simulado/quadros/captura_simulada.hpp"
#include "simulado/quadros/janela_do_gerador_simulada.hpp"
#include "simulado/rastreamento/entrada_simulada.hpp"
#include "simulado/maquina/plataforma_simulada.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fmt/format.h>

#include "so/plataforma.hpp"
#include "so/posix/falhas_posix.hpp"
#include "so/posix/relogio_posix.hpp"
#include "simulado/hardware/carga_simulada.hpp"
#include "simulado/hardware/contadores_simulados.hpp"
#include "simulado/maquina/contexto.hpp"
#include "simulado/processos/hospedeiro.hpp"
#include "simulado/rastreamento/rastreamento_simulado.hpp"
#include "simulado/rede/rede_simulada.hpp"
#include "simulado/rede/https_simulado.hpp"
#include "simulado/hardware/sensores_simulados.hpp"
#include "simulado/registro/registro_guardado.hpp"
#include "simulado/hardware/drivers_simulados.hpp"
#include "simulado/telas/telas_simulado.hpp"
#include "simulado/telas/estado_janelas.hpp"

namespace quelmo::so::simulado {
namespace {

std::optional<bool> elevacao_do_ambiente() {
  const char* v = std::getenv("QUELMO_PC_ELEVADO");
  if (!v || !*v) return std::nullopt;
  return std::string_view(v) != "0";
}

// The program's own process enters the table as Windows would show it, tied to this host process.
std::uint32_t registrar_processo_proprio(Maquina& m) {
  std::uint32_t pid = 0;
  const auto agora = m.agora_utc_ns();
  const auto host = static_cast<std::uint32_t>(::getpid());
  const auto inicio = inicio_do_processo_do_host(host);
  (void)m.anotar([&](EstadoDaMaquina& e) -> ResultadoDoSo<void> {
    // A stale entry of this very host process (the state was copied, or opened twice) is replaced.
    std::erase_if(e.processos, [&](const ProcessoSimulado& p) {
      return p.pid_hospedeiro == host && p.inicio_hospedeiro == inicio;
    });
    ProcessoSimulado p;
    p.pid = pid = novo_id(e);
    const auto barra = e.executavel_proprio.find_last_of('\\');
    p.nome = barra == std::string::npos ? e.executavel_proprio : e.executavel_proprio.substr(barra + 1);
    p.caminho = e.executavel_proprio;
    p.usuario = e.usuario;
    p.inicio_utc_ns = agora;
    for (const auto& q : e.processos)
      if (mesmo_nome(q.nome, "explorer.exe")) p.pai = q.pid;
    p.threads.resize(8);
    for (auto& t : p.threads) t.tid = novo_id(e);
    p.memoria_bytes = 180ull << 20;
    p.pid_hospedeiro = host;
    p.inicio_hospedeiro = inicio;
    e.processos.push_back(std::move(p));
    // A crash point stored in the state is taken by the program that starts next.
    if (e.queda_apos_mudancas) {
      m.definir_queda(e.queda_apos_mudancas);
      e.queda_apos_mudancas = 0;
    }
    return {};
  });
  if (pid == 0) pid = 4000 + static_cast<std::uint32_t>(host % 1000) * 4;  // the state could not be written
  return pid;
}

}  // namespace

std::shared_ptr<so::Plataforma> plataforma_simulada(std::shared_ptr<Maquina> maquina, OpcoesDaPlataforma opcoes) {
  registrar_substitutos();
  auto c = std::make_shared<ContextoDaPlataforma>();
  c->maquina = maquina;
  c->opcoes = opcoes;
  c->elevacao_do_processo = elevacao_do_ambiente();
  c->pid_proprio = opcoes.processo_proprio ? registrar_processo_proprio(*maquina)
                                           : 4000 + static_cast<std::uint32_t>(::getpid() % 1000) * 4;
  c->filhos = std::make_shared<ContextoDosFilhos>();
  c->filhos->maquina = maquina;
  c->filhos->pid_proprio = c->pid_proprio;
  c->filhos->executavel_proprio = maquina->consultar([](const EstadoDaMaquina& e) { return e.executavel_proprio; });

  auto p = std::make_shared<so::Plataforma>();
  p->relogio = maquina->relogio_compartilhado();
  // The machine's clock runs at its factor; the program's own figures want the host's.
  p->relogio_real = std::make_shared<posix::RelogioRealPosix>();
  p->arquivos = criar_arquivos_simulados(c);
  p->processos = criar_processos_simulados(c);
  p->registro = criar_registro_simulado(c);
  p->sistema = criar_sistema_simulado(c);
  p->informacao = criar_informacao_simulada(c);
  p->controle = criar_controle_simulado(c);
  p->rastreamento = criar_rastreamento_simulado(c);
  // The program runs on the host: its faults are the host's.
  p->falhas_fatais = posix::falhas_fatais_posix();
  p->telas = criar_telas_simuladas(c);
  p->janelas = criar_janelas_simuladas(c);
  p->captura = criar_captura_simulada(c);
  p->janela_do_gerador = std::make_shared<JanelasDoGeradorSimuladas>(maquina, c->pid_proprio);
  p->entrada = criar_entrada_simulada(c);
  p->rede = criar_rede_simulada(maquina);
  p->https = criar_https_simulado(maquina);
  p->driver_nvidia = criar_driver_nvidia_simulado(maquina);
  p->driver_amd = criar_driver_amd_simulado(maquina);
  p->driver_intel = criar_driver_intel_simulado(maquina);
  p->contadores = criar_contadores_simulados(maquina);
  p->sensores_nvidia = criar_sensores_nvidia_simulados(maquina);
  p->carga = criar_carga_simulada(maquina);
  return p;
}

std::string pasta_padrao_da_maquina() {
  const char* home = std::getenv("HOME");
  return fmt::format("{}/.quelmo/pc-demo", home && *home ? home : ".");
}

Resultado<std::shared_ptr<so::Plataforma>> plataforma_padrao() {
  const char* pc = std::getenv("QUELMO_PC");
  const std::string pasta = pc && *pc ? std::string(pc) : pasta_padrao_da_maquina();
  const char* m = std::getenv("QUELMO_PC_MODELO");
  const std::string modelo = m && *m ? std::string(m) : std::string("desktop-gamer");
  struct stat st {};
  const bool existe = ::stat((pasta + "/maquina.json").c_str(), &st) == 0;
  auto maquina = existe ? abrir_maquina(pasta) : criar_maquina(pasta, modelo);
  // Another program may have made it meanwhile.
  if (!maquina && !existe && ::stat((pasta + "/maquina.json").c_str(), &st) == 0) maquina = abrir_maquina(pasta);
  if (!maquina) return falha(maquina.error());
  OpcoesDaPlataforma o;
  o.iniciar_de_verdade = true;
  auto p = plataforma_simulada(std::move(*maquina), o);
  // The program's own settings it was started with are in its block, as a launcher's variables are
  // on Windows; the machine's variables stay the machine's.
  for (char** e = environ; *e; ++e) {
    const std::string_view v(*e);
    const auto igual = v.find('=');
    if (v.starts_with("QUELMO_") && igual != std::string_view::npos)
      p->sistema->definir_ambiente(v.substr(0, igual), v.substr(igual + 1));
  }
  return p;
}

}  // namespace quelmo::so::simulado
