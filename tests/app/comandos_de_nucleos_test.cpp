// The cores from the console on the simulated PC: the topology with its advice and the game's mask,
// pinning and releasing the open game, and the core-set test's refusals.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "ambiente_do_app.hpp"
#include "comandos/comandos.hpp"
#include "app/despacho.hpp"
#include "app/registro_de_comandos.hpp"
#include "hardware/jogo_aberto.hpp"
#include "mudancas/pendencia.hpp"
#include "simulado/maquina/maquina.hpp"
#include "turbo/resultados_cpuset.hpp"

namespace quelmo::app {
namespace {

using so::simulado::MaquinaDeTeste;
using ::quelmo::teste::RespostaDoApp;

// The table is a function-local static: the first call builds it and later calls in the same
// process reuse it. Just the cores' commands are registered, so these tests reach them without the
// rest of the app's table. Arguments travel as JSON text, and the default is an empty object.
RespostaDoApp chamar_nucleos(std::string_view nome, std::string argumentos = "{}") {
  static const TabelaDeComandos tabela = [] {
    TabelaDeComandos t;
    registrar_comandos_de_nucleos(t);
    return t;
  }();
  return ::quelmo::teste::chamar_na_tabela(tabela, nome, std::move(argumentos));
}

// Gives the pid of the first process whose name matches exactly, case included, or 0 when there is
// none. The `0u` matters: the lambda names no return type, so both returns must have the type of
// `p.pid`.
std::uint32_t pid_no_pc_de_nucleos(so::simulado::Maquina& m, std::string_view nome) {
  return m.consultar([&](const so::simulado::EstadoDaMaquina& e) {
    for (const auto& p : e.processos)
      if (p.nome == nome) return p.pid;
    return 0u;
  });
}

// Starts every test with cs2.exe running and recorded as the open game. Derived fixtures pass
// another machine through the constructor, so the same setup runs on their PC.
class ComandosDeNucleos : public ::quelmo::teste::ComMaquina {
 protected:
  explicit ComandosDeNucleos(MaquinaDeTeste m = MaquinaDeTeste("desktop-gamer").processo("cs2.exe")) : ComMaquina(std::move(m)) {
    // The pid exists once the base class has created the machine, so it is looked up in the body.
    // The record must carry this same pid, because the commands refuse a process that is not the
    // open game.
    pid_ = pid_no_pc_de_nucleos(*pc_.maquina, "cs2.exe");
    hardware::JogoAberto j;
    j.pid = pid_;
    j.executavel = "cs2.exe";
    j.nome = "Counter-Strike 2";
    hardware::guardar_jogo_aberto(j);
  }

  // A pid of 0 stands for the fixture's own game. The answer becomes one string with an "ok: " or
  // "erro: " prefix, so one comparison checks outcome and text. A success is a JSON string and is
  // parsed to lose its quotes, while an error is already plain text.
  std::string prender(bool sim, std::uint32_t pid = 0) {
    const auto r = chamar_nucleos("prender_jogo_nos_nucleos",
                                  nlohmann::json{{"pid", pid ? pid : pid_}, {"prender", sim}}.dump());
    return (r.ok ? "ok: " : "erro: ") + (r.ok ? nlohmann::json::parse(r.texto).get<std::string>() : r.texto);
  }
  // A result of 0 means that no mask was set yet or that the process is gone. It does not mean
  // "all cores": a release writes the full mask instead.
  std::uint64_t mascara_do_jogo() {
    return pc_.maquina->consultar([&](const so::simulado::EstadoDaMaquina& e) {
      for (const auto& p : e.processos)
        if (p.pid == pid_) return p.afinidade;
      return std::uint64_t{0};
    });
  }

  std::uint32_t pid_ = 0;
};

TEST_F(ComandosDeNucleos, TopologiaHibridaComConselhoEMascara) {
  const auto r = chamar_nucleos("nucleos_da_maquina");
  ASSERT_TRUE(r.ok) << r.texto;
  // `ordered_json` keeps the keys as they stand in the answer. Plain `json` would sort them by
  // name and the order check below would test nothing.
  const auto j = nlohmann::ordered_json::parse(r.texto);
  std::vector<std::string> chaves;
  for (const auto& [k, v] : j.items()) chaves.push_back(k);
  EXPECT_EQ(chaves, (std::vector<std::string>{"topologia", "conselho", "fisicos", "mascara_de_desempenho", "jogo_nome",
                                              "jogo_pid", "jogo_mascara", "jogo_exe"}));
  EXPECT_EQ(j["topologia"]["nucleos"].size(), 20u);
  EXPECT_TRUE(j["topologia"]["hibrido"].get<bool>());
  // 20 logical cores on 14 physical ones fit 6 cores with two threads plus 8 with one: 12 + 8 = 20
  // and 6 + 8 = 14. The 12 performance cores are bits 0 to 11, so the mask is 2^12 - 1 = 4095,
  // sent as a decimal string and not as a number.
  EXPECT_EQ(j["fisicos"], 14);
  EXPECT_EQ(j["mascara_de_desempenho"], "4095");
  EXPECT_TRUE(j["conselho"]["cabe"].get<bool>());
  const auto explicacao = j["conselho"]["explicacao"].get<std::string>();
  EXPECT_NE(explicacao.find("12 núcleos lógicos de desempenho e 8 de eficiência"), std::string::npos) << explicacao;
}

TEST_F(ComandosDeNucleos, PrendeESoltaOJogoAberto) {
  EXPECT_EQ(prender(true), "ok: O jogo está preso nos 12 núcleos de desempenho. Isso vale para o processo aberto e some "
                           "quando o jogo fechar.");
  EXPECT_EQ(mascara_do_jogo(), 4095u);
  EXPECT_EQ(prender(false), "ok: O jogo voltou a poder usar todos os núcleos.");
  // Releasing sets bits 0 to 19, one for each logical core of this PC, which is 1048575. It does
  // not put back the 0 from before the pin.
  EXPECT_EQ(mascara_do_jogo(), (1ull << 20) - 1);
}

TEST_F(ComandosDeNucleos, SoMexeNoPidDoJogoAbertoOuDaFrente) {
  const auto outro = pid_no_pc_de_nucleos(*pc_.maquina, "Discord.exe");
  // This guard is needed because `prender` swaps a pid of 0 for the game's own. Without it, a PC
  // with no Discord.exe would have its game pinned and the refusal below would fail for the wrong
  // reason.
  ASSERT_NE(outro, 0u);
  for (bool sim : {true, false})
    EXPECT_EQ(prender(sim, outro), "erro: o processo não existe mais — ele fechou entre a leitura e agora.") << sim;
  // Here the pid is right but the executable is not, and the pair must match the open game. The
  // answer is the same as for a process that has closed.
  const auto t = chamar_nucleos("cpuset_testar", nlohmann::json{{"pid", pid_}, {"executavel", "GTA5.exe"}}.dump());
  EXPECT_FALSE(t.ok);
  EXPECT_EQ(t.texto, "o processo não existe mais — ele fechou entre a leitura e agora.");
  // A refused test must leave the long-operation slot free, or the next long operation would be
  // turned away. The mask of 0 below shows that none of the three refused calls reached the game.
  EXPECT_EQ(mudancas::OPERACAO_LONGA.load(), mudancas::OperacaoLonga::Nenhuma);
  EXPECT_EQ(mascara_do_jogo(), 0u);
}

TEST_F(ComandosDeNucleos, TesteRecusadoEnquantoOutraMedicaoLongaRoda) {
  struct Caso {
    mudancas::OperacaoLonga dona;
    std::string esperado;
  };
  const std::vector<Caso> casos = {
      {mudancas::OperacaoLonga::Prova, "Uma prova está rodando: espere ela terminar para testar os núcleos."},
      {mudancas::OperacaoLonga::TesteDeNucleos, "Uma prova está rodando: espere ela terminar para testar os núcleos."},
      {mudancas::OperacaoLonga::Calibracao, "Já tem uma calibração rodando."},
  };
  for (const auto& c : casos) {
    // The guard holds the slot for one turn of the loop and gives it back at the closing brace, so
    // the next case can take it. The last check of the turn proves that the refused command did
    // not release a slot it never owned.
    mudancas::GuardaDeOperacaoLonga outra(c.dona);
    ASSERT_TRUE(outra.tomada());
    const auto r = chamar_nucleos("cpuset_testar", nlohmann::json{{"pid", pid_}, {"executavel", "cs2.exe"}}.dump());
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.texto, c.esperado);
    EXPECT_EQ(mudancas::OPERACAO_LONGA.load(), c.dona) << "the holder keeps it";
  }
}

class NucleosQueRendem : public ComandosDeNucleos {
 protected:
  // cs2 gives 20% more frames, and steadier ones, held on the performance cores; a slower clock than
  // usual keeps a loaded host's real-time hiccups out of the six readings.
  NucleosQueRendem()
      : ComandosDeNucleos(MaquinaDeTeste("desktop-gamer").elevado(true).fator_do_relogio(50).processo("cs2.exe").com(
            [](so::simulado::EstadoDaMaquina& e) {
              for (auto& j : e.quadros.jogos)
                if (j.processo == "cs2.exe") {
                  // The factor applies while the game is held on the performance cores. At 1.2 it
                  // stays well clear of the 1.05 ratio the test asks for, even with some noise in
                  // the readings.
                  j.fps_nos_nucleos_de_desempenho = 1.2;
                  j.engasgos_por_minuto = 0;
                }
            })) {}
};

TEST_F(NucleosQueRendem, OTesteDeixaOJogoNosDeDesempenhoEGuardaOResultado) {
  // The name goes in as "CS2.exe" and comes back, and is saved, as "cs2.exe". Saved results are
  // keyed in lower case, so the "CS2.EXE" sent to `cpuset_esquecer` further down finds the same
  // entry.
  const auto r = chamar_nucleos("cpuset_testar", nlohmann::json{{"pid", pid_}, {"executavel", "CS2.exe"}}.dump());
  ASSERT_TRUE(r.ok) << r.texto;
  const auto j = nlohmann::ordered_json::parse(r.texto);
  EXPECT_EQ(j["executavel"], "cs2.exe");
  EXPECT_EQ(j["escolha"], "SoDesempenho") << r.texto;
  EXPECT_GT(j["fps_desempenho"].get<double>(), j["fps_todos"].get<double>() * 1.05) << r.texto;
  EXPECT_TRUE(j["diferenca_fps"].contains("Real")) << r.texto;
  // The winning choice stays applied when the test ends: the game is left on the 12 performance
  // cores, with the slot already free.
  EXPECT_EQ(mascara_do_jogo(), 4095u);
  EXPECT_EQ(mudancas::OPERACAO_LONGA.load(), mudancas::OperacaoLonga::Nenhuma);
  const auto guardados = turbo::ler_resultados_cpuset();
  ASSERT_EQ(guardados.size(), 1u);
  EXPECT_EQ(guardados.begin()->first, "cs2.exe");

  const auto e = chamar_nucleos("cpuset_esquecer", R"({"executavel":"CS2.EXE"})");
  ASSERT_TRUE(e.ok) << e.texto;
  EXPECT_EQ(e.texto, "null");
  EXPECT_EQ(chamar_nucleos("cpuset_resultados").texto, "[]");
}

class NucleosComVanguard : public ComandosDeNucleos {
 protected:
  NucleosComVanguard() : ComandosDeNucleos(MaquinaDeTeste("desktop-gamer").processo("cs2.exe").processo("vgc.exe")) {}
};

// Releasing is refused as well as pinning, since both alter the game's process. The running
// vgc.exe is all that sets this PC apart from the base fixture's.
TEST_F(NucleosComVanguard, PrenderESoltarSaoRecusados) {
  const std::string texto =
      "erro: Não mexi nos núcleos do jogo: o Riot Vanguard está ativo, e alterar o processo do jogo com ele rodando é "
      "risco desnecessário. Nenhum ganho de núcleo vale uma conta banida.";
  EXPECT_EQ(prender(true), texto);
  EXPECT_EQ(prender(false), texto);
}

class NucleosIguais : public ComandosDeNucleos {
 protected:
  NucleosIguais() : ComandosDeNucleos(MaquinaDeTeste("pc-16gb-ssd-8-nucleos").processo("cs2.exe")) {}
};

// With equal cores there is no better group, so testing and pinning are refused, while releasing
// still works because it needs no such group. The mask is then null, not "0", and the refused test
// saves no result.
TEST_F(NucleosIguais, SemNucleoMelhorNemTesteNemPino) {
  const auto t = chamar_nucleos("cpuset_testar", nlohmann::json{{"pid", pid_}, {"executavel", "CS2.exe"}}.dump());
  EXPECT_FALSE(t.ok);
  EXPECT_EQ(t.texto, "este processador tem todos os núcleos iguais: não existe núcleo melhor para testar.");
  EXPECT_EQ(prender(true), "erro: este processador tem todos os núcleos iguais: prender o jogo em parte deles só "
                           "reduziria o que a máquina entrega.");
  EXPECT_EQ(prender(false), "ok: O jogo voltou a poder usar todos os núcleos.");
  const auto n = chamar_nucleos("nucleos_da_maquina");
  ASSERT_TRUE(n.ok) << n.texto;
  const auto j = nlohmann::json::parse(n.texto);
  EXPECT_TRUE(j["mascara_de_desempenho"].is_null());
  EXPECT_FALSE(j["conselho"]["cabe"].get<bool>());
  EXPECT_TRUE(turbo::ler_resultados_cpuset().empty());
}

}  // namespace
}  // namespace quelmo::app
