/*
 * Exercises the record a run keeps of itself on disk and the count of runs that ended badly, which
 * decides safe mode. Tests write a previous run's record as JSON, call abrir_sessao, then look at
 * the count and flag in memory, the log and the new record. Order matters: the record one
 * abrir_sessao leaves open is what the next one counts, unless marcar_sessao_como_fechada comes
 * between them. Disk, clock and processes belong to a simulated machine, so write faults and
 * Windows restarts can be staged.
 */
#include "app/sessao.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include <fmt/core.h>

#include "ambiente_do_app.hpp"
#include "app/despacho.hpp"
#include "app/registro_de_comandos.hpp"
#include "comandos/comandos.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"
#include "so/log.hpp"
#include "so/plataforma.hpp"
#include "so/tempo.hpp"

namespace quelmo::app {
namespace {

using so::simulado::MaquinaDeTeste;

// Stops just before the version number, so the same prefix matches a record from 4.0.0 or from
// 3.9.
constexpr std::string_view LINHA_DA_ANTERIOR = "A sessão anterior (versão ";
constexpr std::string_view LINHA_DO_MODO_SEGURO = "modo seguro: ";

using Resposta = quelmo::teste::RespostaDoApp;

using quelmo::teste::chamar;

class SessaoTeste : public quelmo::teste::ComPc {
 protected:
  explicit SessaoTeste(MaquinaDeTeste m = MaquinaDeTeste()) : ComPc(std::move(m)) {}

  // Dereferences the optional, so APPDATA must be set. guardar, no_disco and gravada go through
  // here and share that precondition.
  std::string caminho() { return *caminho_da_sessao(); }
  void guardar(std::string_view texto) { guardado(caminho(), texto); }
  std::optional<std::string> no_disco() { return lido(caminho()); }
  // Uses EXPECT because gtest's ASSERT needs a function returning void. A missing or refused
  // record becomes a default Sessao, so the caller can go on once the failure is noted.
  Sessao gravada() {
    auto t = no_disco();
    EXPECT_TRUE(t);
    auto s = sessao_do_json(t.value_or(""));
    EXPECT_TRUE(s) << t.value_or("");
    return s.value_or(Sessao{});
  }
  std::string log() {
    auto c = base::caminho_do_log();
    if (!c) return {};
    auto r = so::arquivos().ler(*c);
    return r ? *r : std::string();
  }
  static std::size_t contar(const std::string& texto, std::string_view parte) {
    std::size_t n = 0;
    for (auto p = texto.find(parte); p != std::string::npos; p = texto.find(parte, p + 1)) ++n;
    return n;
  }
  // A live process with this program's file name (in capitals: the name is compared without case).
  std::uint32_t processo_deste_programa() {
    const std::string exe = so::processos().executavel_proprio();
    std::uint32_t pid = 0;
    (void)pc_.maquina->mudar([&](so::simulado::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
      so::simulado::ProcessoSimulado p;
      p.pid = pid = so::simulado::novo_id(e);
      // Without a backslash rfind gives npos, and npos + 1 wraps to 0, which keeps the whole name.
      p.nome = exe.substr(exe.rfind('\\') + 1);
      // toupper is undefined for negative values, hence the step through unsigned char.
      for (auto& ch : p.nome) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      p.usuario = e.usuario;
      e.processos.push_back(p);
      return {};
    });
    return pid;
  }
  // A run of the same program file, opened now, that is gone.
  Sessao anterior() {
    // The baseline is a run that counts as one bad ending: left open, same executable, opened
    // since Windows started. Cases alter a field or two from here.
    Sessao s;
    s.versao = "4.0.0";
    s.aberta_em = "2026-03-01 09:05:07";
    s.pid = 4;  // System: alive, but not this program
    s.quedas_seguidas = 0;
    s.aberta_em_epoch = base::agora_unix();
    s.exe = assinatura_do_executavel();
    return s;
  }
};

TEST_F(SessaoTeste, FormaGuardada) {
  Sessao s{"4.0.1", "2026-03-01 09:05:07", 1234, false, 0, 1772366707, "1772366000:2048"};
  const std::string texto = sessao_para_json(s);
  EXPECT_EQ(texto,
            R"({"versao":"4.0.1","aberta_em":"2026-03-01 09:05:07","pid":1234,"fechou_normalmente":false,)"
            R"("quedas_seguidas":0,"aberta_em_epoch":1772366707,"exe":"1772366000:2048"})");
  EXPECT_EQ(sessao_do_json(texto), s);

  // Each text breaks one rule: a required key missing, a pid below 0 or one past the 32-bit
  // maximum (4294967295), a wrong type, a repeated key, an array at the top, or text after the
  // object. Null in an optional field is refused too, although leaving that field out is accepted
  // below.
  const char* invalidas[] = {
      R"({"aberta_em":"x","pid":1,"fechou_normalmente":false})",
      R"({"versao":"4","aberta_em":"x","pid":-1,"fechou_normalmente":false})",
      R"({"versao":"4","aberta_em":"x","pid":4294967296,"fechou_normalmente":false})",
      R"({"versao":"4","aberta_em":"x","pid":"1","fechou_normalmente":false})",
      R"({"versao":"4","aberta_em":"x","pid":1,"fechou_normalmente":0})",
      R"({"versao":"4","aberta_em":"x","pid":1,"fechou_normalmente":false,"quedas_seguidas":null})",
      R"({"versao":"4","aberta_em":"x","pid":1,"fechou_normalmente":false,"exe":null})",
      R"({"versao":"4","aberta_em":"x","pid":1,"pid":1,"fechou_normalmente":false})",
      R"(["4","x",1,false])",
      R"({"versao":"4","aberta_em":"x","pid":1,"fechou_normalmente":false} x)",
  };
  for (const char* t : invalidas) EXPECT_FALSE(sessao_do_json(t)) << t;
  // The last three fields are optional and fall back to zero or empty, and an unknown key is
  // ignored, so records in the shorter format still load.
  auto antiga = sessao_do_json(R"({"versao":"3","aberta_em":"x","pid":1,"fechou_normalmente":true,"outra":[1]})");
  ASSERT_TRUE(antiga);
  EXPECT_EQ(antiga->quedas_seguidas, 0u);
  EXPECT_EQ(antiga->aberta_em_epoch, 0u);
  EXPECT_EQ(antiga->exe, "");
}

TEST_F(SessaoTeste, ContagemNaAbertura) {
  // With an empty signature the exe comparison at the end of each case could pass without proving
  // anything.
  ASSERT_FALSE(assinatura_do_executavel().empty());
  // An open record adds one to its own count: 1 becomes 2, and from 2 on safe mode is on. A normal
  // close or a start before Windows came up gives 0 whatever was stored. A record from another
  // executable keeps its 3, neither raised to 4 nor cleared.
  struct Caso {
    const char* nome;
    std::function<std::string(Sessao)> registro;  // "" for no file
    std::uint32_t quedas;
    bool linha_da_anterior;
  } casos[] = {
      {"sem registro", [](Sessao) { return std::string(); }, 0, false},
      {"fechou", [](Sessao s) { s.fechou_normalmente = true; s.quedas_seguidas = 5; return sessao_para_json(s); }, 0, false},
      {"uma queda", [](Sessao s) { return sessao_para_json(s); }, 1, true},
      {"segunda queda", [](Sessao s) { s.quedas_seguidas = 1; return sessao_para_json(s); }, 2, true},
      {"antes do Windows ligar", [](Sessao s) { s.quedas_seguidas = 3; s.aberta_em_epoch = 1; return sessao_para_json(s); }, 0, false},
      {"outro executavel", [](Sessao s) { s.quedas_seguidas = 3; s.exe = "1:1"; return sessao_para_json(s); }, 3, true},
      {"formato antigo", [](Sessao s) {
         // Doubled braces are fmt's escape for literal ones. The absent opening time and signature
         // must not be taken for "before Windows started" or "another executable": the result is 0
         // + 1 = 1.
         return fmt::format(R"({{"versao":"3.9","aberta_em":"x","pid":{},"fechou_normalmente":false}})", s.pid);
       }, 1, true},
      {"campo faltando", [](Sessao s) {
         // aberta_em is required, so the whole record is refused and its 4 is lost: the count is
         // 0, not 5.
         return fmt::format(R"({{"versao":"3.9","pid":{},"fechou_normalmente":false,"quedas_seguidas":4}})", s.pid);
       }, 0, false},
      {"utf-8 ruim", [](Sessao s) { return sessao_para_json(s) + "\xFF"; }, 0, false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    nova_execucao();
    (void)so::arquivos().apagar(caminho());
    // Lines are counted over the whole log, so one left by an earlier case would turn an expected
    // 1 into 2.
    if (auto c0 = base::caminho_do_log()) (void)so::arquivos().apagar(*c0);
    const std::string texto = c.registro(anterior());
    if (!texto.empty()) guardar(texto);

    abrir_sessao();

    EXPECT_EQ(quedas_seguidas_agora().load(), c.quedas);
    EXPECT_EQ(modo_seguro_ligado().load(), c.quedas >= 2);
    const std::string l = log();
    EXPECT_EQ(contar(l, LINHA_DA_ANTERIOR), c.linha_da_anterior ? 1u : 0u) << l;
    EXPECT_EQ(contar(l, LINHA_DO_MODO_SEGURO), c.quedas >= 2 ? 1u : 0u) << l;
    const Sessao nova = gravada();
    EXPECT_EQ(nova.versao, "4.0.1");
    EXPECT_EQ(nova.pid, so::processos().pid_proprio());
    EXPECT_FALSE(nova.fechou_normalmente);
    EXPECT_EQ(nova.quedas_seguidas, c.quedas);
    EXPECT_EQ(nova.exe, assinatura_do_executavel());
  }
}

TEST_F(SessaoTeste, LinhasDeAviso) {
  Sessao s = anterior();
  // One stored bad ending plus this open record makes 2, the lowest count that produces both
  // warnings.
  s.quedas_seguidas = 1;
  guardar(sessao_para_json(s));
  abrir_sessao();
  const std::string l = log();
  EXPECT_NE(l.find("[WARN] A sessão anterior (versão 4.0.0, aberta em 2026-03-01 09:05:07, processo 4) não fechou "
                   "normalmente: o programa caiu, travou e foi encerrado, ou o Windows desligou com ele aberto."),
            std::string::npos)
      << l;
  EXPECT_NE(l.find("[WARN] modo seguro: 2 sessões seguidas terminaram sem fechar normalmente; as tarefas automáticas "
                   "ficam paradas"),
            std::string::npos)
      << l;
  const auto r = chamar("modo_seguro");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.texto, R"({"ativo":true,"quedas_seguidas":2})");
}

TEST_F(SessaoTeste, ProgramaAnteriorAindaRodandoMantemAContagem) {
  // The previous record belongs to a live process with this program's file name, which never ends.
  Sessao s = anterior();
  // The live pid outweighs the rest of the record. Were that process gone, the closing mark would
  // give 0; while it runs, the 4 is neither cleared nor raised to 5. Since it never ends,
  // abrir_sessao has to give up waiting by itself.
  s.pid = processo_deste_programa();
  s.fechou_normalmente = true;
  s.quedas_seguidas = 4;
  guardar(sessao_para_json(s));
  abrir_sessao();
  EXPECT_EQ(quedas_seguidas_agora().load(), 4u);
  EXPECT_TRUE(modo_seguro_ligado().load());
}

// A run that restarts itself starts the next copy while it is still ending: the copy waits for its end
// and counts that run as it left its record, so restarts that keep failing reach safe mode.
TEST_F(SessaoTeste, ACopiaDeUmReinicioEsperaOFimDaAnteriorEAConta) {
  struct Caso {
    const char* nome;
    bool fecha_normalmente;  // the run ends through the exit sequence without a restart mark
    std::uint32_t quedas_antes, quedas;
    bool modo_seguro;
  } casos[] = {
      {"o primeiro reinício por falha do navegador", false, 0, 1, false},
      {"o segundo reinício seguido", false, 1, 2, true},
      {"um reinício que fecha normalmente (como administrador)", true, 1, 0, false},
  };
  for (const auto& c : casos) {
    // The second case ends with the flag on. Clearing it here makes the value checked belong to
    // the case's own open.
    modo_seguro_ligado() = false;
    Sessao s = anterior();
    s.pid = processo_deste_programa();
    s.quedas_seguidas = c.quedas_antes;
    guardar(sessao_para_json(s));
    // Ends the previous run while abrir_sessao is waiting on it. The process was added before this
    // thread starts, so the copy finds it alive.
    std::thread fim([&] {
      so::relogio().dormir(std::chrono::seconds(2));
      if (c.fecha_normalmente) {
        // The closed record goes to disk before the process disappears, as the copy may read it as
        // soon as the process is gone. In the other order it could still see the run open and
        // count 1 + 1 = 2 instead of 0.
        Sessao fechada = s;
        fechada.fechou_normalmente = true;
        guardar(sessao_para_json(fechada));
      }
      (void)pc_.maquina->mudar([&](so::simulado::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
        std::erase_if(e.processos, [&](const so::simulado::ProcessoSimulado& p) { return p.pid == s.pid; });
        return {};
      });
    });
    abrir_sessao();
    // The thread uses s and c by reference, so it must finish before this iteration ends.
    fim.join();
    EXPECT_EQ(quedas_seguidas_agora().load(), c.quedas) << c.nome;
    EXPECT_EQ(modo_seguro_ligado().load(), c.modo_seguro) << c.nome;
    EXPECT_EQ(gravada().quedas_seguidas, c.quedas) << c.nome;
  }
}

TEST_F(SessaoTeste, QuedasSeguidasEReinicioDoWindows) {
  // Each open without a close in between is one more run that did not end cleanly.
  abrir_sessao();
  abrir_sessao();
  abrir_sessao();
  // The first open finds no record and gives 0; the second and third each find one left open,
  // giving 1 and then 2.
  EXPECT_EQ(quedas_seguidas_agora().load(), 2u);
  EXPECT_TRUE(modo_seguro_ligado().load());

  const auto r = chamar("sair_do_modo_seguro");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.texto, "null");
  EXPECT_EQ(chamar("modo_seguro").texto, R"({"ativo":false,"quedas_seguidas":0})");
  EXPECT_EQ(gravada().quedas_seguidas, 0u);
  // Leaving safe mode clears the count but does not close the run, so the next open counts 0 + 1 =
  // 1.
  EXPECT_FALSE(gravada().fechou_normalmente);
  EXPECT_NE(log().find("[INFO] modo seguro: desligado pela pessoa; tarefas automáticas religadas"), std::string::npos);

  abrir_sessao();
  EXPECT_EQ(quedas_seguidas_agora().load(), 1u);
  // Puts the record's opening time well before the new Windows start, which is why the count drops
  // to 0 instead of reaching 2.
  so::relogio().dormir(std::chrono::seconds(5));
  ASSERT_TRUE(pc_.maquina->reiniciar());
  abrir_sessao();
  EXPECT_EQ(quedas_seguidas_agora().load(), 0u);

  // Without this mark the next open would count 1.
  marcar_sessao_como_fechada();
  EXPECT_TRUE(gravada().fechou_normalmente);
  abrir_sessao();
  EXPECT_EQ(quedas_seguidas_agora().load(), 0u);
}

TEST_F(SessaoTeste, MarcarComoFechada) {
  abrir_sessao();
  marcar_sessao_como_fechada();
  // Keeps the full text, so the second call is shown to change nothing at all in the file.
  const auto uma_vez = no_disco();
  EXPECT_TRUE(gravada().fechou_normalmente);
  marcar_sessao_como_fechada();
  EXPECT_EQ(no_disco(), uma_vez);

  // Another run's record stays as it is.
  Sessao alheia = anterior();
  // Replaces this run's record with one holding another pid, which marking must leave alone.
  guardar(sessao_para_json(alheia));
  marcar_sessao_como_fechada();
  EXPECT_EQ(gravada(), alheia);

  // A run that restarts itself leaves its record open.
  abrir_sessao();
  // With a restart requested, marking does nothing, so the next copy counts this run as a bad
  // ending.
  reinicio_pedido() = true;
  marcar_sessao_como_fechada();
  EXPECT_FALSE(gravada().fechou_normalmente);
}

TEST_F(SessaoTeste, GravacaoInterrompidaNaoZeraAContagem) {
  abrir_sessao();
  abrir_sessao();
  const auto antes = no_disco();
  ASSERT_EQ(gravada().quedas_seguidas, 1u);
  (void)pc_.maquina->mudar([](so::simulado::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
    // Makes the rename onto the session file fail. The old record must survive whole: the disk
    // still says 1, where an emptied file would start the count again at 0.
    e.falhas.push_back({"arquivos.renomear", "*sessao*", {}, 0});
    return {};
  });
  abrir_sessao();
  EXPECT_EQ(no_disco(), antes);
}

TEST_F(SessaoTeste, SemAppdataNadaAcontece) {
  so::sistema().definir_ambiente("APPDATA", std::nullopt);
  abrir_sessao();
  abrir_sessao();
  abrir_sessao();
  // With APPDATA set, three opens in a row reach 2 and safe mode. Here there is no path to keep a
  // record in, so no open sees the one before it.
  EXPECT_EQ(quedas_seguidas_agora().load(), 0u);
  EXPECT_FALSE(modo_seguro_ligado().load());
  EXPECT_FALSE(caminho_da_sessao());
  EXPECT_EQ(chamar("modo_seguro").texto, R"({"ativo":false,"quedas_seguidas":0})");
}

}  // namespace
}  // namespace quelmo::app
