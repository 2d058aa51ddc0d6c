/*
 * Exercises the record of processes this program paused and devolver_suspensos, which resumes them
 * from it. Tests build entries from the simulated machine's own processes, write them to the
 * record, call devolver_suspensos, then compare the names returned, the pause count of each thread
 * and what is left on disk. The record is the only link between pausing and resuming, so much of
 * the checking is about when an entry is acted on, dropped or kept for another try.
 */
#include "app/suspensos.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <string>
#include <thread>

#include <fmt/core.h>

#include "so/plataforma.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"
#include "ambiente_do_app.hpp"

namespace quelmo::app {
namespace {

using so::simulado::EstadoDaMaquina;
using so::simulado::MaquinaDeTeste;
using so::simulado::ProcessoSimulado;

// Makes one thread for each pause count given. The pid and start time are not set here; tests read
// them back from the machine through processo.
ProcessoSimulado processo_pausado(std::string nome, std::vector<std::uint32_t> suspensoes, std::string usuario = {}) {
  ProcessoSimulado p;
  p.nome = std::move(nome);
  p.usuario = std::move(usuario);
  for (auto s : suspensoes) p.threads.push_back({0, s});
  return p;
}

class Suspensos : public quelmo::teste::ComPc {
 protected:
  // The counts 3, 0 and 1 give one process a thread paused several times, one running and one
  // paused once.
  Suspensos()
      : ComPc(MaquinaDeTeste()
                  .processo(processo_pausado("ChatPausado.exe", {3, 0, 1}))
                  .processo(processo_pausado("LojaPausada.exe", {1}))
                  .processo(processo_pausado("DeOutraConta.exe", {1}, "outra"))) {}

  // Returns a reference into estado_, which the next call overwrites. Copy the result if entrada,
  // suspensoes or processo will be called while it is still in use.
  const ProcessoSimulado& processo(std::string_view nome) {
    estado_ = pc_.maquina->copia();
    for (const auto& p : estado_.processos)
      if (p.nome == nome) return p;
    ADD_FAILURE() << nome;
    // Gives the reference something to point to after the failure has been noted.
    static ProcessoSimulado nenhum;
    return nenhum;
  }
  std::vector<std::uint32_t> suspensoes(std::string_view nome) {
    std::vector<std::uint32_t> r;
    for (const auto& t : processo(nome).threads) r.push_back(t.suspensoes);
    return r;
  }
  std::string entrada(std::string_view nome, std::string_view visivel, std::int64_t desvio_do_inicio = 0) {
    const auto& p = processo(nome);
    // The start is kept in whole seconds, the division dropping the rest: 1,500,000,000 ns becomes
    // 1. The offset lets a test miss the real start by a second.
    return fmt::format(R"({{"pid":{},"nome":"{}","visivel":"{}","inicio":{}}})", p.pid, p.nome, visivel,
                       p.inicio_utc_ns / 1'000'000'000 + desvio_do_inicio);
  }
  void guardar(std::string_view texto) { guardado(caminho_dos_suspensos(), texto); }
  std::optional<std::string> no_disco() { return lido(caminho_dos_suspensos()); }
  void falhar(std::string operacao, std::string alvo) {
    (void)pc_.maquina->mudar([&](EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
      e.falhas.push_back({operacao, alvo, {}, 0});
      return {};
    });
  }
  // An error and an empty success both give an empty list, so tests that must tell them apart
  // check r itself.
  static std::vector<std::string> visiveis(const Resultado<std::vector<Suspenso>>& r) {
    std::vector<std::string> v;
    if (r)
      for (const auto& s : *r) v.push_back(s.visivel);
    return v;
  }

  EstadoDaMaquina estado_;
};

TEST_F(Suspensos, LeituraEntradaPorEntrada) {
  // A copy, not a reference, because entrada on the next line refreshes estado_.
  const auto d = processo("ChatPausado.exe");
  const std::string boa = entrada("ChatPausado.exe", "Discord");
  // A bad entry is dropped alone and the good one beside it survives. A bad document yields
  // nothing, not even its time: with the list missing, quando reads 0 although the text says 1.
  struct Caso {
    std::string texto;
    std::size_t entradas;
    std::uint64_t quando;
  } casos[] = {
      {R"({"suspensos":[]})", 0, 0},
      {"{\"suspensos\":[" + boa + "],\"quando\":77,\"outra\":{}}\n", 1, 77},
      {"{\"suspensos\":[{\"pid\":1,\"nome\":\"x\",\"inicio\":1}," + boa + "]}", 1, 0},
      {"{\"suspensos\":[{\"pid\":-1,\"nome\":\"x\",\"visivel\":\"x\",\"inicio\":1}," + boa + "]}", 1, 0},
      {"{\"suspensos\":[{\"pid\":1.5,\"nome\":\"x\",\"visivel\":\"x\",\"inicio\":1}," + boa + "]}", 1, 0},
      {"{\"suspensos\":[{\"pid\":1,\"pid\":1,\"nome\":\"x\",\"visivel\":\"x\",\"inicio\":1}," + boa + "]}", 1, 0},
      {"{\"suspensos\":[7, null, " + boa + "]}", 1, 0},
      {"{\"suspensos\":[" + boa + "]} x", 0, 0},
      {"{\"quando\":1}", 0, 0},
      {"[" + boa + "]", 0, 0},
      {"\xFF", 0, 0},
  };
  for (const auto& c : casos) {
    guardar(c.texto);
    const auto r = ler_suspensos(caminho_dos_suspensos());
    EXPECT_EQ(r.suspensos.size(), c.entradas) << c.texto;
    EXPECT_EQ(r.quando, c.quando) << c.texto;
    if (c.entradas == 1) {
      // The bad entries carry other pids, so this shows that the one kept is the good one.
      EXPECT_EQ(r.suspensos[0].pid, d.pid);
    }
  }
  EXPECT_TRUE(ler_suspensos("C:\\nao\\existe.json").suspensos.empty());
}

TEST_F(Suspensos, SemRegistroNadaAcontece) {
  // No record is a success with nothing to return, not an error.
  auto r = devolver_suspensos();
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->empty());
  EXPECT_EQ(suspensoes("ChatPausado.exe"), (std::vector<std::uint32_t>{3, 0, 1}));
}

TEST_F(Suspensos, RetomaCadaThreadPausadaUmaVez) {
  guardar("{\"suspensos\":[" + entrada("ChatPausado.exe", "Discord") + "," + entrada("LojaPausada.exe", "Steam") + "]}");
  const auto r = devolver_suspensos();
  EXPECT_EQ(visiveis(r), (std::vector<std::string>{"Discord", "Steam"}));
  // A thread paused three times was paused by someone else too: only this program's pause is undone.
  EXPECT_EQ(suspensoes("ChatPausado.exe"), (std::vector<std::uint32_t>{2, 0, 0}));
  EXPECT_EQ(suspensoes("LojaPausada.exe"), (std::vector<std::uint32_t>{0}));
  EXPECT_FALSE(no_disco());
  // A second pass over the same record would take the first thread from 2 to 1, undoing a pause
  // that is not this program's.
  EXPECT_TRUE(devolver_suspensos()->empty()) << "nada fica para a próxima vez";
}

TEST_F(Suspensos, SoOMesmoProcessoDoMesmoUsuario) {
  const std::string discord = entrada("ChatPausado.exe", "Discord");
  // Four reasons to skip an entry: a start one second off, another account, a pid no longer
  // present and a repeat. The repeated process goes from 3 to 2, not to 1. Skipped entries are not
  // kept, so the record still goes away.
  guardar("{\"suspensos\":[" + entrada("LojaPausada.exe", "Steam", 1) + "," + entrada("DeOutraConta.exe", "Alheio") + "," +
          R"({"pid":123456,"nome":"Foi.exe","visivel":"Foi","inicio":1},)" + discord + "," + discord + "]}");
  const auto r = devolver_suspensos();
  EXPECT_EQ(visiveis(r), std::vector<std::string>{"Discord"});
  EXPECT_EQ(suspensoes("LojaPausada.exe"), std::vector<std::uint32_t>{1}) << "início um segundo diferente";
  EXPECT_EQ(suspensoes("DeOutraConta.exe"), std::vector<std::uint32_t>{1}) << "de outro usuário";
  EXPECT_EQ(suspensoes("ChatPausado.exe"), (std::vector<std::uint32_t>{2, 0, 0})) << "repetido no registro, uma vez só";
  EXPECT_FALSE(no_disco());
}

TEST_F(Suspensos, RegistroMaisNovoQueEstaExecucaoFica) {
  // Dated 86400 seconds, one day, ahead of the simulated clock. Such a record is left untouched,
  // and the same entry dated 1 is acted on below.
  const std::string texto = fmt::format(R"({{"suspensos":[{}],"quando":{}}})", entrada("LojaPausada.exe", "Steam"),
                                        static_cast<std::uint64_t>(so::relogio().utc_ns() / 1'000'000'000) + 86400);
  guardar(texto);
  const auto r = devolver_suspensos();
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->empty());
  EXPECT_EQ(suspensoes("LojaPausada.exe"), std::vector<std::uint32_t>{1});
  EXPECT_EQ(no_disco(), texto);

  guardar(fmt::format(R"({{"suspensos":[{}],"quando":1}})", entrada("LojaPausada.exe", "Steam")));
  EXPECT_EQ(visiveis(devolver_suspensos()), std::vector<std::string>{"Steam"});
}

TEST_F(Suspensos, OQueNaoVoltouFicaNoRegistro) {
  // Every resume fails, so the live process stays in the record for a later try. The entry whose
  // process is gone is dropped, and the original quando of 5 is carried over.
  falhar("controle.retomar_thread", "*");
  guardar("{\"suspensos\":[" + entrada("ChatPausado.exe", "Discord") + "," +
          R"({"pid":123456,"nome":"Foi.exe","visivel":"Foi","inicio":1}],"quando":5})");
  const auto r = devolver_suspensos();
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->empty());
  const auto resto = ler_suspensos(caminho_dos_suspensos());
  // ASSERT, because the next line indexes the first entry.
  ASSERT_EQ(resto.suspensos.size(), 1u);
  EXPECT_EQ(resto.suspensos[0].visivel, "Discord");
  EXPECT_EQ(resto.quando, 5u);

  // Once it can be resumed, the record goes.
  (void)pc_.maquina->mudar([](EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
    e.falhas.clear();
    return {};
  });
  EXPECT_EQ(visiveis(devolver_suspensos()), std::vector<std::string>{"Discord"});
  EXPECT_FALSE(no_disco());
}

TEST_F(Suspensos, RegistroQueNaoSeApaga) {
  // Resuming works and only the removal fails: the thread is already at 0 when the error comes
  // back, and the record stays on disk.
  falhar("arquivos.apagar", "*suspensos.json");
  guardar("{\"suspensos\":[" + entrada("LojaPausada.exe", "Steam") + "]}");
  const auto r = devolver_suspensos();
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("Não foi possível limpar o registro: ")) << r.error();
  // The message must go on past the fixed prefix, so that it also carries a cause.
  EXPECT_GT(r.error().size(), std::string_view("Não foi possível limpar o registro: ").size());
  EXPECT_EQ(suspensoes("LojaPausada.exe"), std::vector<std::uint32_t>{0});
  EXPECT_TRUE(no_disco());
}

TEST_F(Suspensos, TravaOcupadaNaoImpedeADevolucao) {
  std::mutex m;
  std::condition_variable cv;
  bool segurando = false, soltar = false;
  std::thread dono([&] {
    // Held from another thread until soltar is set, so that the attempts below meet a busy lock.
    auto t = travar_suspensao();
    ASSERT_TRUE(t.owns_lock());
    std::unique_lock l(m);
    segurando = true;
    cv.notify_all();
    cv.wait(l, [&] { return soltar; });
  });
  {
    std::unique_lock l(m);
    // The predicate covers a notification sent before this wait begins.
    cv.wait(l, [&] { return segurando; });
  }
  EXPECT_FALSE(travar_suspensao().owns_lock());
  guardar("{\"suspensos\":[" + entrada("LojaPausada.exe", "Steam") + "]}");
  // The entry is returned while the other thread still holds the lock.
  EXPECT_EQ(visiveis(devolver_suspensos()), std::vector<std::string>{"Steam"});
  {
    // Changed under m, so the waiting thread cannot check the flag and then miss the notification.
    std::lock_guard l(m);
    soltar = true;
  }
  cv.notify_all();
  // The thread's lock is released as its body ends, so after the join it can be taken again.
  dono.join();
  EXPECT_TRUE(travar_suspensao().owns_lock());
}

TEST_F(Suspensos, ListaDeProcessos) {
  const auto vivos = listar_processos();
  const auto& d = processo("ChatPausado.exe");
  const auto it = std::find_if(vivos.begin(), vivos.end(), [&](const ProcessoVivo& p) { return p.pid == d.pid; });
  ASSERT_NE(it, vivos.end());
  EXPECT_EQ(it->nome, "ChatPausado.exe");
  // Compares whole seconds, the unit the record stores.
  EXPECT_EQ(it->inicio, static_cast<std::uint64_t>(d.inicio_utc_ns / 1'000'000'000));
  // An unknown pid resumes 0 threads.
  EXPECT_EQ(retomar_processo(123456), 0u);
}

}  // namespace
}  // namespace quelmo::app
