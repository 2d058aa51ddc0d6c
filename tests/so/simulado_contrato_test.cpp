// The seam's contract suites on the simulated PC. The named child programs are stand-ins registered
// in the simulated tool table, as every Windows tool is.
#include <unistd.h>

#include <map>
#include <mutex>

#include "so/contrato.hpp"
#include "so/posix/arquivos_posix.hpp"
#include "simulado/maquina/estado_json.hpp"
#include "simulado/processos/ferramentas.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/plataforma_simulada.hpp"

namespace quelmo::testes {
namespace {

using namespace std::chrono_literals;
namespace sim = so::simulado;

// Supplies the contract suites with a factory for simulated machines. Creating a platform
// registers the child programs once, loads a model, builds a machine in the suite's folder and
// records where its disk lies on the host. That record is what later lets a link be planted on the
// disk from outside the platform. Requests carry only a program path, so a case name must equal
// the name of a registered program without its extension.
constexpr so::Duracao kPraSempre = std::chrono::hours(1000);

std::string pasta_dos_programas() { return R"(C:\QUELMO-testes)"; }

// Runs for every platform created, but the flag lets the registration happen once per test
// process, even with several threads.
void registrar_programas_de_teste() {
  static std::once_flag uma_vez;
  std::call_once(uma_vez, [] {
    sim::registrar_ferramenta("eco.exe", [](const so::PedidoDeProcesso&, sim::Maquina&, sim::SaidaDoSubstituto& s) {
      s.escrever("saida\n");
      s.escrever_erro("erro\n");
      return 0u;
    });
    sim::registrar_ferramenta("codigo_3.exe",
                              [](const so::PedidoDeProcesso&, sim::Maquina&, sim::SaidaDoSubstituto&) { return 3u; });
    sim::registrar_ferramenta("dorme.exe", [](const so::PedidoDeProcesso&, sim::Maquina&, sim::SaidaDoSubstituto& s) {
      // At the clock factor of 1000 used here, 1000 machine hours are one real hour, so the
      // program ends only if something stops it.
      s.dormir(kPraSempre);
      return 0u;
    });
    sim::registrar_ferramenta("neto_dorme.exe",
                              [](const so::PedidoDeProcesso&, sim::Maquina&, sim::SaidaDoSubstituto& s) -> std::uint32_t {
                                so::PedidoDeProcesso neto;
                                neto.programa = pasta_dos_programas() + R"(\dorme.exe)";
                                auto f = s.iniciar(neto, /*herdar_saida=*/true);
                                if (!f) return 9;
                                // The grandchild's pid goes out on its own line before the sleep,
                                // so a test can find that process while both are still running.
                                // Exit code 9 means it could not be started.
                                s.escrever(std::to_string((*f)->pid()) + "\n");
                                s.dormir(kPraSempre);
                                return 0;
                              });
    sim::registrar_ferramenta("inunda.exe", [](const so::PedidoDeProcesso&, sim::Maquina&, sim::SaidaDoSubstituto& s) {
      // Over 64 rounds this makes 4 MiB of output and 1 MiB of errors, interleaved, so a reader
      // has to keep up with both streams.
      const std::string o(64 * 1024, 'o'), e(16 * 1024, 'e');
      for (int i = 0; i < 64; ++i) {
        s.escrever(o);
        s.escrever_erro(e);
      }
      return 0u;
    });
    sim::registrar_ferramenta("entrada_eco.exe",
                              [](const so::PedidoDeProcesso&, sim::Maquina&, sim::SaidaDoSubstituto& s) {
                                // An empty chunk marks the end of the input and ends the loop.
                                for (auto b = s.ler_entrada(); !b.empty(); b = s.ler_entrada()) s.escrever(b);
                                return 0u;
                              });
  });
}

std::mutex trava_das_pastas;
// Keyed by platform address and guarded by the mutex above. Entries are not removed; a new
// platform at a reused address overwrites the old one.
std::map<const so::Plataforma*, std::string> discos;

std::shared_ptr<so::Plataforma> criar_simulada(const std::string& pasta) {
  registrar_programas_de_teste();
  auto estado = sim::ler_modelo(sim::pasta_dos_modelos(), "desktop-gamer");
  if (!estado) {
    ADD_FAILURE() << estado.error();
    return nullptr;
  }
  // Has to be set before the state is moved into criar_maquina.
  estado->fator_do_relogio = 1000;
  auto m = sim::criar_maquina(pasta + "/pc", std::move(*estado));
  if (!m) {
    ADD_FAILURE() << m.error();
    return nullptr;
  }
  (*m)->sincronizar_no_disco(false);  // a throwaway machine: no fsync per change
  auto p = sim::plataforma_simulada(*m);
  std::lock_guard g(trava_das_pastas);
  discos[p.get()] = (*m)->pasta_do_disco();
  return p;
}

so::PedidoDeProcesso pedido_simulado(std::string_view caso) {
  so::PedidoDeProcesso p;
  p.programa = pasta_dos_programas() + "\\" + std::string(caso) + ".exe";
  return p;
}

// Creates the link directly on the host's file system, inside the folder that holds the machine's
// disk. The lock covers only the copy of that path.
bool link_simulado(so::Plataforma& p, const std::string& alvo, const std::string& link) {
  std::string disco;
  {
    std::lock_guard g(trava_das_pastas);
    disco = discos[&p];
  }
  so::posix::ArquivosPosix a(disco, so::posix::OpcoesDeArquivos{.sem_caixa = true});
  auto de = a.caminho_no_host(alvo);
  auto para = a.caminho_no_host(link);
  // Either path may fail to translate, and then no link is attempted. symlink takes the target
  // first and the new link second.
  return de && para && ::symlink(de->c_str(), para->c_str()) == 0;
}

FabricaDeContrato fabrica_simulada() {
  return {.nome = "simulado",
          .criar = criar_simulada,
          .pasta_base_windows = "C:\\teste",
          .pedido = pedido_simulado,
          .criar_link = link_simulado,
          .processo_vivo = {}};
}

}  // namespace
}  // namespace quelmo::testes

QUELMO_INSTANCIAR_CONTRATOS(simulado, fabrica_simulada());
