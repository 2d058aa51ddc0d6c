// The cloud restore as the command runs it, with the owners of the files: killed after each change it
// makes to the machine, every file is its old or its restored content and the next run finishes the
// work with the old contents still aside; a match record appended during the restore of the history
// is neither lost nor written into the history being replaced.
#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <map>

#include "../comum/back_end_substituto.hpp"
#include "../comum/esperar_no_relogio.hpp"
#include "../comum/filho_de_teste.hpp"
#include "ajustes/comandos/donos_da_nuvem.hpp"
#include "comunidade/identidade.hpp"
#include "comunidade/nuvem.hpp"
#include "estado/preferencias.hpp"
#include "partida/medicao_automatica.hpp"
#include "partida/medicoes.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"
#include "simulado/maquina/plataforma_simulada.hpp"
#include "so/pastas.hpp"
#include "so/plataforma.hpp"

namespace quelmo::app {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
namespace sim = so::simulado;
using Conteudos = std::map<std::string, std::string>;

constexpr const char* HOST = "servidor.quelmo.test";
constexpr const char* PASTA_DA_QUEDA = "QUELMO_TESTE_NUVEM_PASTA";
constexpr const char* QUEDA = "QUELMO_TESTE_NUVEM_QUEDA";

partida::MedicaoAutomatica partida_de(std::uint64_t quando, double fps) {
  partida::MedicaoAutomatica m;
  m.jogo = "cs2.exe";
  m.quando = quando;
  m.fps = fps;
  m.low_1pct = fps * 0.8;
  m.segundos = 20;
  m.confiavel = true;
  m.versao_do_formato = 1;
  return m;
}

std::string preferencias_com(bool auto_game_mode) {
  Preferences p;
  p.auto_game_mode = auto_game_mode;
  return preferencias_para_texto(p);
}

// The six files before, and as the package brings them (preferences.json already in the form its
// owner stores).
const Conteudos& antigos() {
  static const Conteudos c = {{"medicoes.json", partida::serializar_medicao_automatica({partida_de(1, 100)})},
                              {"rota-historico.json", "[\"velho\"]"},
                              {"preferences.json", preferencias_com(false)},
                              {"overlay.json", "{\"velho\":1}"},
                              {"cores-perfis.json", "{\"perfis\":[]}"},
                              {"lab.json", "{\"lab\":\"velho\"}"}};
  return c;
}
const Conteudos& novos() {
  static const Conteudos c = {{"medicoes.json", partida::serializar_medicao_automatica({partida_de(7, 200), partida_de(8, 210)})},
                              {"rota-historico.json", "[\"novo\",\"da nuvem\"]"},
                              {"preferences.json", preferencias_com(true)},
                              {"overlay.json", "{\"novo\":2}"},
                              {"cores-perfis.json", "{\"perfis\":[{\"nome\":\"noite\"}]}"},
                              {"lab.json", "{\"lab\":\"novo\"}"}};
  return c;
}

std::string pacote() {
  nlohmann::ordered_json arquivos = nlohmann::ordered_json::object();
  for (const auto& [nome, conteudo] : novos()) arquivos[nome] = conteudo;  // the map keeps name order
  return nlohmann::ordered_json{{"versao", 1}, {"feito_em", 5}, {"arquivos", arquivos}}.dump();
}

std::string na_pasta(std::string_view nome) { return base::juntar_caminho(base::obter_pasta_de_dados(), nome); }
std::optional<std::string> lido(const std::string& caminho) {
  auto r = so::arquivos().ler(caminho);
  return r ? std::optional<std::string>(*r) : std::nullopt;
}

// The child: the restore from the stand-in the parent keeps running, ended after its n-th change.
TEST(QuedaNaRestauracao, DISABLED_Filho) {
  const char* pasta = std::getenv(PASTA_DA_QUEDA);
  const char* queda = std::getenv(QUEDA);
  if (!pasta || !queda) GTEST_SKIP();
  auto m = sim::abrir_maquina(pasta);
  if (!m) std::_Exit(10);
  so::GuardaDePlataforma guarda(sim::plataforma_simulada(*m));
  // Counted from here: the identity is already on the machine, the request changes nothing.
  (*m)->definir_queda(std::stoull(queda));
  const auto r = comunidade::nuvem_restaurar(gravar_restaurado_com_o_dono);
  std::_Exit(r ? 0 : 11);
}

TEST(QuedaNaRestauracao, MortaEmCadaMudancaDeixaCadaArquivoVelhoOuNovoEASeguinteTermina) {
  bool terminou = false;
  int n = 1;
  for (; n < 100 && !terminou; ++n) {
    SCOPED_TRACE("queda depois da mudança " + std::to_string(n));
    const std::string pasta =
        sim::pasta_temporaria_de_teste() + "/quelmo-restauracao-" + std::to_string(::getpid()) + "-" + std::to_string(n);
    fs::remove_all(pasta);
    struct Apagar {
      std::string p;
      ~Apagar() { fs::remove_all(p); }
    } apagar{pasta};
    // At real time: the child's request to the stand-in has its 12 s, which a ×100 clock makes 120 ms.
    auto pc = sim::MaquinaDeTeste().fator_do_relogio(1).na_pasta(pasta).criar();
    so::GuardaDePlataforma guarda(pc.plataforma);
    quelmo::teste::BackEndSubstituto b(pc.maquina->relogio_compartilhado());
    quelmo::teste::mapear(*pc.maquina, HOST, b.servidor());
    ASSERT_TRUE(so::arquivos().criar_pastas(base::obter_pasta_de_dados()));
    for (const auto& [nome, conteudo] : antigos()) ASSERT_TRUE(so::arquivos().escrever(na_pasta(nome), conteudo));
    const auto id = comunidade::identidade_do_pc();
    ASSERT_TRUE(id) << id.error();
    b.guardar_para(id->chave, pacote());

    const pid_t pid = quelmo::teste::iniciar_este_teste_como_filho(
        "QuedaNaRestauracao.DISABLED_Filho", {"QUELMO_PC_QUEDA=", "QUELMO_TESTE_NUVEM_"},
        {std::string(PASTA_DA_QUEDA) + "=" + pasta, std::string(QUEDA) + "=" + std::to_string(n)});
    const int saida = quelmo::teste::esperar_filho(pid);
    ASSERT_TRUE(saida == 0 || saida == sim::CODIGO_DA_QUEDA) << saida;
    terminou = saida == 0;

    // Never half a file; a restored one has its old content aside.
    std::size_t ja_novos = 0;
    for (const auto& [nome, antigo] : antigos()) {
      const auto texto = lido(na_pasta(nome)).value_or("<sem arquivo>");
      const auto copia = lido(na_pasta(nome + std::string(comunidade::SUFIXO_ANTES_DA_NUVEM)));
      if (texto == novos().at(nome)) {
        ++ja_novos;
        EXPECT_EQ(copia, antigo) << nome << ": trocado sem a cópia do antigo";
      } else {
        EXPECT_EQ(texto, antigo) << nome;
        EXPECT_TRUE(!copia || *copia == antigo) << nome << ": cópia pela metade: " << *copia;
      }
    }
    if (terminou) { EXPECT_EQ(ja_novos, 6u); }

    // The next run, whole: every file restored, every old content still aside.
    const auto r = comunidade::nuvem_restaurar(gravar_restaurado_com_o_dono);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(*r, "Restaurado: 6 arquivos. Abra o QUELMO de novo para tudo aparecer.");
    for (const auto& [nome, antigo] : antigos()) {
      EXPECT_EQ(lido(na_pasta(nome)), novos().at(nome)) << nome;
      EXPECT_EQ(lido(na_pasta(nome + std::string(comunidade::SUFIXO_ANTES_DA_NUVEM))), antigo) << nome;
    }
    EXPECT_TRUE(partida::ler_historico_de_medicoes(partida::montar_caminho_das_medicoes()));
    EXPECT_EQ(b.problemas(), std::vector<std::string>{});
  }
  EXPECT_TRUE(terminou) << "a restauração nunca terminou sem queda";
  // Six files, each copied aside and replaced: far more changes than crash points tried would mean none was hit.
  EXPECT_GT(n, 12) << "a restauração mudou a máquina poucas vezes: as quedas não foram exercitadas";
}

TEST(DonosNaRestauracao, MedicaoGravadaDuranteARestauracaoDoHistoricoFicaDepoisDela) {
  auto pc = sim::MaquinaDeTeste().criar();
  so::GuardaDePlataforma guarda(pc.plataforma);
  const std::string antigo = antigos().at("medicoes.json");
  ASSERT_TRUE(so::arquivos().criar_pastas(base::obter_pasta_de_dados()));
  ASSERT_TRUE(so::arquivos().escrever(partida::montar_caminho_das_medicoes(), antigo));

  std::future<Resultado<void>> partida_gravada;
  bool gravou_durante = false;
  const comunidade::DonoDosArquivos dono = [&](const comunidade::ArquivoDaNuvem& a, const comunidade::GravarArquivo& gravar) {
    return gravar_restaurado_com_o_dono(a, [&](std::string_view conteudo) {
      // The match ends while the history is being replaced.
      partida_gravada = std::async(std::launch::async, [] { return partida::anexar_medicao(partida_de(9, 144)); });
      // The machine's time moves only once every thread waits: an append outside the history's lock
      // ends before 10 ms of it pass; under it, it is still waiting for the restore then.
      gravou_durante = quelmo::teste::ate_no_relogio(
          [&] { return partida_gravada.wait_for(0s) == std::future_status::ready; }, 10ms);
      return gravar(conteudo);
    });
  };
  const auto r = comunidade::gravar_arquivos_restaurados(base::obter_pasta_de_dados(), {{"medicoes.json", novos().at("medicoes.json")}}, dono);
  ASSERT_TRUE(r) << r.error();
  ASSERT_TRUE(partida_gravada.valid());
  const auto gravada = partida_gravada.get();
  ASSERT_TRUE(gravada) << gravada.error();
  EXPECT_FALSE(gravou_durante) << "a medição foi gravada no meio da restauração do histórico";

  const auto historico = partida::ler_historico_de_medicoes(partida::montar_caminho_das_medicoes());
  ASSERT_TRUE(historico) << historico.error();
  EXPECT_EQ(*historico, (std::vector<partida::MedicaoAutomatica>{partida_de(7, 200), partida_de(8, 210), partida_de(9, 144)}));
  EXPECT_EQ(lido(partida::montar_caminho_das_medicoes() + std::string(comunidade::SUFIXO_ANTES_DA_NUVEM)), antigo);
}

// The other owner: a restored preferences.json is stored as its writers store it, this PC's
// `comunidade` kept; a file of no owner goes as it came.
TEST(DonosNaRestauracao, PreferenciasPeloDonoOutrosComoVieram) {
  auto pc = sim::MaquinaDeTeste().criar();
  so::GuardaDePlataforma guarda(pc.plataforma);
  ASSERT_TRUE(alterar_preferencias([](Preferences& p) { p.comunidade = true; }));
  const auto r = comunidade::gravar_arquivos_restaurados(
      base::obter_pasta_de_dados(),
      {{"lab.json", " [1] "}, {"preferences.json", R"({"comunidade": false, "auto_game_mode": true, "metrics_interval_seconds": 7})"}},
      gravar_restaurado_com_o_dono);
  ASSERT_TRUE(r) << r.error();
  Preferences esperado;
  esperado.auto_game_mode = true;
  esperado.comunidade = true;
  EXPECT_EQ(lido(caminho_das_preferencias()), preferencias_para_texto(esperado));
  EXPECT_EQ(lido(na_pasta("lab.json")), " [1] ");
}

}  // namespace
}  // namespace quelmo::app
