/*
 * Checks how DPC and ISR timings become a per-driver report, first from tables filled by hand and
 * then from whole captures on a simulated PC. The hand-made cases pass a collection and an
 * end-of-session record to montar_relatorio_dpc, so limits and discards are reached without a
 * session. The fixtures instead change the machine's state, call executar_captura_dpc and read
 * both the result and what was left on the machine. Captures share the process-wide marks
 * capturando_dpc and cancelar_dpc, so a test that sets the running mark by hand has to clear it
 * again.
 */
#include "comum/esperar_no_relogio.hpp"
#include "travadas/captura_de_dpc.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <thread>

#include <nlohmann/json.hpp>

#include "app/ambiente_do_app.hpp"
#include "so/plataforma.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"
#include "travadas/veredito_de_dpc.hpp"

namespace quelmo::travadas {
namespace {

using namespace std::chrono_literals;
using so::simulado::ChamadaRoteirizada;
using so::simulado::DriverSimulado;
using so::simulado::EstadoDaMaquina;
using so::simulado::MaquinaDeTeste;
using Estado = ResultadoDaCapturaDpc::Estado;

// ---- Attribution and the report, from tables made here ----

TEST(AtribuirRotina, ModuloDriverProximoOuNenhum) {
  // A module has a base and a size, so a hit inside it is exact. A loaded driver has just a base,
  // so the nearest one below the address is an approximation.
  const std::vector<acesso::Modulo> modulos = {{"a.sys", 0xFFFFF80010000000, 0x1000},
                                               {"b.sys", 0xFFFFF80020000000, 0x1000}};
  const std::vector<so::DriverCarregado> drivers = {{0xFFFFF80030000000, "c.sys"}};
  // The b.sys pair pins the half-open range: base + 0xFFF is its last byte, and base + 0x1000 is
  // already outside. That second address gets no name because c.sys starts above it.
  const struct {
    std::uint64_t rotina;
    AtribuicaoDaRotina esperada;
  } casos[] = {
      {0xFFFFF80010000010, {"a.sys", AtribuicaoDpc::Exata}},
      {0xFFFFF80020000FFF, {"b.sys", AtribuicaoDpc::Exata}},
      {0xFFFFF80020001000, {"", AtribuicaoDpc::SemModulo}},  // past b, no driver below
      {0xFFFFF80030000500, {"c.sys", AtribuicaoDpc::Aproximada}},
      {0x00007FF612340000, {"", AtribuicaoDpc::SemModulo}},  // user space
  };
  for (const auto& c : casos) EXPECT_EQ(atribuir_rotina(c.rotina, modulos, drivers), c.esperada) << std::hex << c.rotina;
  // Base plus size overflows 64 bits here: 0xFFFFFFFFFFFFF000 + 0x10000 wraps to 0xF000. Compared
  // with that wrapped end, an address 0xFF0 bytes into the module would seem to lie past it.
  const std::vector<acesso::Modulo> no_fim = {{"z.sys", 0xFFFFFFFFFFFFF000, 0x10000}};
  EXPECT_EQ(atribuir_rotina(0xFFFFFFFFFFFFFFF0, no_fim, {}).atribuicao, AtribuicaoDpc::Exata) << "the end saturates";
}

// At 1,000,000,000 ticks per second one tick is one nanosecond, so stamps 0 and 1000 mean a call
// of 1 µs.
acesso::ColetaDeDpc coleta_em_ns() {
  acesso::ColetaDeDpc c;
  c.frequencia = 1'000'000'000;
  return c;
}

// The lost-event counts and the clock keep their defaults; a test that needs others sets them on
// the returned value.
FimDaSessao fim_de(double segundos) {
  FimDaSessao f;
  f.duracao_s = segundos;
  f.nucleos = 8;
  f.sessao = "logger de sistema próprio";
  return f;
}

// The pointer aims into r.drivers, so the report must outlive it. Names are compared exactly, and
// an empty name finds the row for routines outside the modules. Null means that the report has no
// such row.
const DriverDpc* linha_de(const RelatorioDpc& r, std::string_view arquivo) {
  for (const auto& d : r.drivers)
    if (d.arquivo == arquivo) return &d;
  return nullptr;
}

TEST(MontarRelatorioDpc, RotinasAlemDoLimiteEPicosSemCarimbo) {
  auto c = coleta_em_ns();
  acesso::anotar_modulo(c, 0xFFFFF80010000000, 0x100000, "\\SystemRoot\\a.sys");
  // The <= registers one routine more than the table holds. The last address is still inside the
  // 0x100000 bytes of a.sys, so it is the full table, not the address, that sends it to the
  // unnamed row.
  for (std::uint64_t i = 0; i <= acesso::MAXIMO_DE_ROTINAS; ++i) acesso::registrar_dpc_isr(c, false, 0xFFFFF80010000000 + i, 0, 1000);
  // These calls reuse the first routine's address, which already has a place in the table, so they
  // add nothing to the unnamed row. Their stamps go backwards, from 20010 down in steps of 10, so
  // the ordering check below fails if spikes are merely kept in arrival order.
  for (std::size_t i = 0; i <= acesso::MAXIMO_DE_PICOS; ++i)
    acesso::registrar_dpc_isr(c, false, 0xFFFFF80010000000, static_cast<std::int64_t>(10 * (2001 - i)),
                              static_cast<std::int64_t>(10 * (2001 - i)) + 600'000);
  const auto r = montar_relatorio_dpc(c, fim_de(10), {});
  const auto* resto = linha_de(r, "");
  ASSERT_NE(resto, nullptr);
  EXPECT_EQ(resto->contagem, 1u) << "the 4097th routine lands in the row outside the modules";
  EXPECT_EQ(resto->atribuicao, AtribuicaoDpc::SemModulo);
  // A spike that finds the list full is still counted, though its time is not kept.
  EXPECT_EQ(r.picos_sem_carimbo, 1u);
  ASSERT_EQ(r.picos.size(), acesso::MAXIMO_DE_PICOS);
  EXPECT_LT(r.picos.front().fim_qpc, r.picos.back().fim_qpc);
  EXPECT_EQ(r.picos.front().arquivo, "a.sys");
  EXPECT_EQ(r.picos.front().tipo, TipoDeRotina::Dpc);
  // 600,000 ticks at one per nanosecond are 600 µs.
  EXPECT_EQ(r.picos.front().duracao_us, 600.0);
  EXPECT_TRUE(r.avisos.empty());
}

TEST(MontarRelatorioDpc, AvisosEVereditoSobreOQueEntrouNaConta) {
  auto semtempo = coleta_em_ns();
  semtempo.relogio = acesso::Relogio::HoraDoSistema;
  // Each call lasts 2 ms, long enough to count as a spike if it were accepted.
  for (int i = 0; i < 5; ++i) acesso::registrar_dpc_isr(semtempo, false, 0xFFFFF80010000000, 0, 2'000'000);
  auto fim = fim_de(10);
  fim.relogio = acesso::Relogio::HoraDoSistema;
  fim.eventos_perdidos = 7;
  fim.buffers_perdidos = 2;
  const auto r = montar_relatorio_dpc(semtempo, fim, {});
  // Discarded events stay in the total: five arrived and five were discarded, so the two counts
  // are equal rather than adding up to ten.
  EXPECT_EQ(r.eventos, 5u);
  EXPECT_EQ(r.descartados, 5u);
  EXPECT_EQ(r.veredito.tipo, VereditoDpc::Tipo::SemEventos) << "nothing entered the tables";
  // The comparison covers the order as well as the wording: clock, losses, then discards. No
  // module event arrived here either, but that warning is expected only in the next case, where a
  // routine did enter the tables.
  EXPECT_EQ(r.avisos, (std::vector<std::string>{
                          "A sessão não usou o contador de alta resolução (Sistema): durações curtas ficam imprecisas.",
                          "O Windows perdeu 7 eventos (2 buffers) durante a captura: as contagens são um piso.",
                          "5 eventos com carimbo inconsistente ficaram fora da conta."}));

  auto sem_modulos = coleta_em_ns();
  acesso::registrar_dpc_isr(sem_modulos, false, 0xFFFFF80030000100, 0, 1000);
  // The driver list spells the name in capitals while the lookup below uses small letters, so the
  // report has to fold the case. The routine lies 0x100 above the driver's base.
  const auto a = montar_relatorio_dpc(sem_modulos, fim_de(5), {{0xFFFFF80030000000, "C.SYS"}});
  EXPECT_EQ(a.avisos, std::vector<std::string>{
                          "Nenhum evento de módulo chegou: os nomes vieram da lista de drivers do Windows (aproximados)."});
  ASSERT_NE(linha_de(a, "c.sys"), nullptr);
  EXPECT_EQ(linha_de(a, "c.sys")->atribuicao, AtribuicaoDpc::Aproximada);
  EXPECT_EQ(a.modulos_vistos, 0u);
}

TEST(ResultadoDpcEmJson, CadaEstadoComSuasChaves) {
  // The stage and the code are filled in for every state, so the expected strings show that only a
  // failure writes them out.
  const auto resultado = [](Estado e) {
    ResultadoDaCapturaDpc r;
    r.estado = e;
    r.texto = "t";
    r.etapa = "abrir";
    r.codigo = 5;
    return r;
  };
  const struct {
    Estado estado;
    std::string_view json;
  } casos[] = {
      {Estado::PrecisaDeAdministrador, R"({"estado":"PrecisaDeAdministrador","texto":"t"})"},
      {Estado::SessaoOcupada, R"({"estado":"SessaoOcupada","texto":"t"})"},
      {Estado::JaEmAndamento, R"({"estado":"JaEmAndamento","texto":"t"})"},
      {Estado::Falhou, R"({"estado":"Falhou","etapa":"abrir","codigo":5,"texto":"t"})"},
  };
  // dump() compares the text, so the order of the keys is part of the check too.
  for (const auto& c : casos) EXPECT_EQ(resultado_dpc_para_json(resultado(c.estado)).dump(), c.json);

  // The clock by its short name; the origin and the verdict as the report's own.
  ResultadoDaCapturaDpc medido = resultado(Estado::Medido);
  // A measured result needs a report. The default one has a verdict of SemEventos, which is the
  // type expected below.
  medido.relatorio = RelatorioDpc{};
  medido.relatorio->relogio = acesso::Relogio::HoraDoSistema;
  medido.relatorio->veredito.texto = "v";
  const auto j = resultado_dpc_para_json(medido);
  // Just the state and the report: the text, stage and code set by the lambda are left out of a
  // measured result.
  EXPECT_EQ(j.size(), 2u);
  EXPECT_EQ(j["relatorio"]["origem"], "MEDIDO");
  EXPECT_EQ(j["relatorio"]["relogio"], "Sistema");
  EXPECT_EQ(j["relatorio"]["veredito"].dump(), R"({"tipo":"SemEventos","texto":"v"})");
}

// ---- Captures over the simulated PC ----

DriverSimulado driver(std::string arquivo, std::uint64_t base, double dpc_por_ms = 0.2, double isr_por_ms = 0.05) {
  // Each driver covers 0x100000 bytes from its base, so bases in one machine must be at least that
  // far apart. Passing zero for both rates leaves a driver silent except for scripted calls.
  return {"\\SystemRoot\\System32\\drivers\\" + arquivo, base, 0x100000, dpc_por_ms, isr_por_ms, 4};
}

// Derived fixtures hand in a machine that is already altered, so their drivers and scripted calls
// exist before the test body starts.
class CapturaNoPc : public teste::ComPc {
 protected:
  explicit CapturaNoPc(MaquinaDeTeste m = MaquinaDeTeste("latencia")) : ComPc(std::move(m)) {}
  so::simulado::EstadoDaLatencia latencia() {
    // The lambda returns the latency state by value, so a test can look at it while a capture on
    // another thread goes on changing the machine.
    return pc_.maquina->consultar([](const EstadoDaMaquina& e) { return e.latencia; });
  }
};

std::vector<std::string> arquivos_de(const RelatorioDpc& r) {
  std::vector<std::string> v;
  for (const auto& d : r.drivers) v.push_back(d.arquivo);
  return v;
}

// The whole seconds a verdict sentence names for a capture's reported duration.
std::string segundos_da_frase(double duracao_s) {
  // Rounds the reported duration to a whole number as the sentence does: 10.04 gives "10".
  // Expected texts are built from it because the window may run past the asked length.
  return std::to_string(static_cast<long long>(arredondar_casas(duracao_s, 0)));
}

// The window runs on the machine's clock, which a loaded host can carry past the asked length: the
// bounds are the asked window and the time the call itself took on that clock.
TEST_F(CapturaNoPc, DriversComPicoNaOrdemENoJson) {
  const auto antes = so::relogio().monotonico();
  const auto r = executar_captura_dpc(10);
  const double chamada_s = std::chrono::duration<double>(so::relogio().monotonico() - antes).count();
  ASSERT_EQ(r.estado, Estado::Medido) << r.texto;
  const RelatorioDpc& x = *r.relatorio;
  EXPECT_EQ(x.sessao, "logger de sistema próprio");
  // The order is checked as well as the names: here the rows go from Pico through Atencao to
  // Saudavel.
  EXPECT_EQ(arquivos_de(x), (std::vector<std::string>{"nvlddmkm.sys", "storport.sys", "ndis.sys"}));
  EXPECT_EQ(x.drivers[0].nivel, NivelDpc::Pico);
  EXPECT_EQ(x.drivers[1].nivel, NivelDpc::Atencao);
  EXPECT_EQ(x.drivers[2].nivel, NivelDpc::Saudavel);
  EXPECT_EQ(x.drivers[0].atribuicao, AtribuicaoDpc::Exata);
  EXPECT_EQ(x.veredito.tipo, VereditoDpc::Tipo::DriversComPico);
  EXPECT_EQ(x.veredito.culpados, std::vector<std::string>{"Driver de vídeo NVIDIA (nvlddmkm.sys)"});
  EXPECT_EQ(x.veredito.texto,
            "Driver de vídeo NVIDIA (nvlddmkm.sys) segurou o processador por até 1,50 ms (2 vezes acima de 1 ms em " +
                segundos_da_frase(x.duracao_s) +
                " s). Atualize ou reinstale o driver de vídeo limpo (desinstalar o atual e instalar o mais novo do site "
                "do fabricante).");
  // The verdict counts two calls over 1 ms for the video driver, yet storport.sys sits in the
  // middle, so the list is not grouped by driver.
  ASSERT_EQ(x.picos.size(), 3u);
  EXPECT_EQ(x.picos[1].arquivo, "storport.sys");
  EXPECT_GE(x.duracao_s, 10.0);
  // Rounding can add up to half a hundredth: 10.006 s is reported as 10.01. Without the allowance,
  // a correct window could exceed the time of the call.
  EXPECT_LE(x.duracao_s, chamada_s + 0.005);  // reported to two places
  EXPECT_EQ(x.resolucao_ns, 100.0);
  // A mark left set would make the next capture answer JaEmAndamento.
  EXPECT_FALSE(capturando_dpc.load());

  const auto j = resultado_dpc_para_json(r);
  std::vector<std::string> chaves;
  for (auto it = j["relatorio"].begin(); it != j["relatorio"].end(); ++it) chaves.push_back(it.key());
  // The loop reads the keys in the order the JSON keeps them, so moving a field in the report
  // breaks this list.
  EXPECT_EQ(chaves, (std::vector<std::string>{"origem", "duracao_s", "nucleos", "relogio", "resolucao_ns", "eventos",
                                              "descartados", "eventos_perdidos", "buffers_perdidos", "modulos_vistos",
                                              "sessao", "pct_total_de_um_nucleo", "pct_total_do_processador",
                                              "drivers", "picos", "picos_sem_carimbo", "veredito", "avisos"}));
  EXPECT_EQ(j["estado"], "Medido");
  EXPECT_EQ(j["relatorio"]["duracao_s"].get<double>(), x.duracao_s);
  // Index 2 is the healthy ndis.sys. Its action is present as null instead of being left out.
  EXPECT_TRUE(j["relatorio"]["drivers"][2]["acao"].is_null());
  EXPECT_TRUE(j["relatorio"]["avisos"].is_array());
}

class CapturaComAudioIsolado : public CapturaNoPc {
 protected:
  CapturaComAudioIsolado()
      : CapturaNoPc(MaquinaDeTeste("latencia").com([](EstadoDaMaquina& e) {
          e.latencia.drivers = {driver("intcaudiobus.sys", 0xFFFFF80040000000), driver("ndis.sys", 0xFFFFF80041000000)};
          // The call lasts 800 µs and comes at second 3: under the 1 ms limit and not repeated, so
          // it earns a remark but no blame. The empty name in the next entry means that the
          // routine belongs to no driver, so its full address is given.
          e.latencia.chamadas = {ChamadaRoteirizada{"intcaudiobus.sys", 0, 800, 3},
                                 ChamadaRoteirizada{"", 0x00007FF612340000, 30, 5}};  // a user-space routine
        })) {}
};

TEST_F(CapturaComAudioIsolado, NenhumPicoComObservacao) {
  const auto r = executar_captura_dpc(10);
  ASSERT_EQ(r.estado, Estado::Medido) << r.texto;
  EXPECT_EQ(r.relatorio->veredito.tipo, VereditoDpc::Tipo::NenhumPico);
  EXPECT_GE(r.relatorio->duracao_s, 10.0);
  EXPECT_EQ(r.relatorio->veredito.texto, "Nenhum driver causando pico em " + segundos_da_frase(r.relatorio->duracao_s) +
                                             " s medidos: nenhuma rotina passou de 1 ms de forma repetida. Relógio com "
                                             "resolução de 100 ns.");
  EXPECT_EQ(r.relatorio->veredito.observacao, "Isolado, sem repetir: Áudio (intcaudiobus.sys): máximo de 800 µs. Vale "
                                              "capturar de novo durante o jogo se o tranco continuar.");
  // A routine without a module still gets a row, so its time is not hidden from the report.
  const auto* fora = linha_de(*r.relatorio, "");
  ASSERT_NE(fora, nullptr);
  EXPECT_EQ(fora->atribuicao, AtribuicaoDpc::SemModulo);
  EXPECT_EQ(fora->nome_amigavel, "Endereço fora dos módulos conhecidos");
}

// Drivers that make no calls of their own: only the two scripted ones, one just inside the asked five
// seconds since the reader began reading and one just past them.
class CapturaComChamadasNaBorda : public CapturaNoPc {
 protected:
  CapturaComChamadasNaBorda()
      : CapturaNoPc(MaquinaDeTeste("latencia").com([](EstadoDaMaquina& e) {
          e.latencia.drivers = {driver("dentro.sys", 0xFFFFF80040000000, 0, 0),
                                driver("depois.sys", 0xFFFFF80041000000, 0, 0)};
          // In a five-second window, 4.95 falls inside and 5.005 falls 5 ms past the end. That is
          // less than the 10 ms between looks, so a window counted from a late look could still
          // take in the second call.
          e.latencia.chamadas = {ChamadaRoteirizada{"dentro.sys", 0, 800, 4.95},
                                 ChamadaRoteirizada{"depois.sys", 0, 800, 5.005}};
        })) {}
};

// The window is the reader's: it ends the asked seconds after the reader began reading, however late
// the capture's own thread saw it answer (it looks every 10 ms, and which of the two runs first is the
// scheduler's). A window counted from that look ran on past the seconds the report divides by.
TEST_F(CapturaComChamadasNaBorda, AJanelaTerminaOsSegundosPedidosDepoisDoLeitorComecar) {
  const auto r = executar_captura_dpc(5);
  ASSERT_EQ(r.estado, Estado::Medido) << r.texto;
  // The late driver must be absent altogether, not listed with a count of zero.
  EXPECT_EQ(arquivos_de(*r.relatorio), std::vector<std::string>{"dentro.sys"});
  EXPECT_EQ(r.relatorio->eventos, 1u);
  EXPECT_EQ(r.relatorio->duracao_s, 5.0);
}

class CapturaComSessoesDiferentes : public CapturaNoPc {
 protected:
  // Changes the machine between captures. A failed ASSERT here returns from this helper alone, and
  // the calling test carries on.
  void preparar(std::function<void(EstadoDaMaquina&)> f) {
    ASSERT_TRUE(pc_.maquina->anotar([&](EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
      f(e);
      return {};
    }));
  }
};

TEST_F(CapturaComSessoesDiferentes, LoggerDoKernelComoReserva) {
  preparar([](EstadoDaMaquina& e) { e.latencia.logger_proprio_sem_suporte = true; });
  const auto r = executar_captura_dpc(5);
  ASSERT_EQ(r.estado, Estado::Medido) << r.texto;
  EXPECT_EQ(r.relatorio->sessao, "NT Kernel Logger");
  EXPECT_GT(r.relatorio->eventos, 0u);

  // The earlier change still holds, so the system logger remains unsupported. With the kernel
  // logger busy as well, the capture has no session left to use.
  preparar([](EstadoDaMaquina& e) { e.latencia.logger_do_kernel_ocupado = true; });
  const auto ocupado = executar_captura_dpc(5);
  EXPECT_EQ(ocupado.estado, Estado::SessaoOcupada);
  EXPECT_TRUE(ocupado.texto.starts_with("Outra ferramenta está usando o rastreamento do kernel agora"));
  EXPECT_TRUE(latencia().logger_do_kernel_ocupado) << "another tool's session is left running";
}

TEST_F(CapturaComSessoesDiferentes, SessaoDeixadaPorProgramaQueMorreuELimpa) {
  // The leftover has the same name as the capture's own session, so it stands in the way of
  // opening a new one. The empty list at the end shows that neither of them remains.
  preparar([](EstadoDaMaquina& e) { e.latencia.sessoes_abertas = {"QUELMO-DPC"}; });
  const auto r = executar_captura_dpc(5);
  ASSERT_EQ(r.estado, Estado::Medido) << r.texto;
  EXPECT_TRUE(latencia().sessoes_abertas.empty());
}

TEST_F(CapturaComSessoesDiferentes, SemRundownEPerdas) {
  preparar([](EstadoDaMaquina& e) {
    e.latencia.sem_rundown = true;
    e.latencia.eventos_perdidos = 12;
    e.latencia.buffers_perdidos = 1;
  });
  const auto r = executar_captura_dpc(5);
  ASSERT_EQ(r.estado, Estado::Medido) << r.texto;
  EXPECT_EQ(r.relatorio->modulos_vistos, 0u);
  EXPECT_EQ(r.relatorio->eventos_perdidos, 12u);
  EXPECT_EQ(r.relatorio->drivers.front().atribuicao, AtribuicaoDpc::Aproximada);
  // One warning is for the lost events and the other for the missing module events.
  EXPECT_EQ(r.relatorio->avisos.size(), 2u);
}

TEST_F(CapturaComSessoesDiferentes, RelogioQueNaoEOContadorNaoDizQueEstaSaudavel) {
  preparar([](EstadoDaMaquina& e) { e.latencia.relogio_do_cabecalho = 2; });
  const auto r = executar_captura_dpc(5);
  ASSERT_EQ(r.estado, Estado::Medido) << r.texto;
  EXPECT_GT(r.relatorio->descartados, 0u);
  // With no usable event, a verdict of NenhumPico would read as good news about something that was
  // not measured.
  EXPECT_EQ(r.relatorio->veredito.tipo, VereditoDpc::Tipo::SemEventos);
}

TEST_F(CapturaComSessoesDiferentes, SemAdministradorEOutraCapturaRodando) {
  preparar([](EstadoDaMaquina& e) { e.elevado = false; });
  const auto sem = executar_captura_dpc(5);
  EXPECT_EQ(sem.estado, Estado::PrecisaDeAdministrador);
  EXPECT_EQ(sem.texto, "O Caçador de DPC precisa do QUELMO aberto como administrador: o Windows só abre o "
                       "rastreamento do kernel com essa permissão. Nada foi medido.");
  EXPECT_FALSE(capturando_dpc.load());

  preparar([](EstadoDaMaquina& e) { e.elevado = true; });
  // The test plays the running capture by setting the mark itself. The refused call must leave it
  // set, or a third call could start beside the first.
  capturando_dpc = true;
  const auto outra = executar_captura_dpc(5);
  EXPECT_EQ(outra.estado, Estado::JaEmAndamento);
  EXPECT_EQ(outra.texto, "Já há uma captura de DPC em andamento.");
  EXPECT_TRUE(capturando_dpc.load()) << "the mark belongs to the running capture";
  // The mark outlives the fixture, so without this line later captures in the same process would
  // be refused too.
  capturando_dpc = false;
  EXPECT_EQ(executar_captura_dpc(5).estado, Estado::Medido);
}

// At ×10: the window opens only once the reader has answered, which a loaded host can delay by more
// than the 8 s slept would be on the fixture's fast clock.
class CancelarACaptura : public CapturaNoPc {
 protected:
  CancelarACaptura() : CapturaNoPc(MaquinaDeTeste("latencia").fator_do_relogio(10)) {}
};

TEST_F(CancelarACaptura, CancelarEncurtaAJanela) {
  // The capture has to drop a cancel left from before it began, or the window would end at once
  // and miss the lower bound of 3 s.
  cancelar_dpc = true;  // a cancel before the capture does not end it
  std::promise<ResultadoDaCapturaDpc> fim;
  auto futuro = fim.get_future();
  // Wrapped so that the capture on the new thread works on the same simulated machine that this
  // test polls.
  std::thread captura(so::na_plataforma_atual([&fim] { fim.set_value(executar_captura_dpc(60)); }));
  const auto aberta = [&] {
    const auto s = latencia().sessoes_abertas;
    return std::find(s.begin(), s.end(), "QUELMO-DPC") != s.end();
  };
  // Waits for the session, since sleeping from the thread's start could cancel before the window
  // opens. EXPECT lets the test go on to the join: leaving with a joinable thread would terminate
  // the process.
  EXPECT_TRUE(quelmo::teste::ate_no_relogio(aberta, 60s));
  so::relogio().dormir(8s);
  cancelar_dpc = true;
  const auto r = futuro.get();
  captura.join();
  ASSERT_EQ(r.estado, Estado::Medido) << r.texto;
  // The cancel comes about 8 s into a 60 s request. The wide bounds absorb delays of the host and
  // still tell a shortened window from a full one.
  EXPECT_GE(r.relatorio->duracao_s, 3.0);
  EXPECT_LT(r.relatorio->duracao_s, 30.0);
}

TEST_F(CapturaComSessoesDiferentes, LeitorQueNaoAbreParaASessao) {
  preparar([](EstadoDaMaquina& e) {
    // Opening the session for reading fails with code 1168 after the session itself has started,
    // so the capture has something to undo.
    e.falhas.push_back({"rastreamento.abrir", "QUELMO-DPC", {so::simulado::EfeitoDeFalha::Tipo::Codigo, 1168}, 0});
  });
  const auto r = executar_captura_dpc(5);
  EXPECT_EQ(r.estado, Estado::Falhou);
  EXPECT_EQ(r.etapa, "ler a sessão");
  EXPECT_EQ(r.codigo, 1168u);
  EXPECT_EQ(r.texto, "A sessão abriu, mas não deu para ler os eventos (código 1168).");
  // Stopping the session again serves as the probe: it fails because the capture already stopped
  // it on its way out.
  EXPECT_FALSE(so::rastreamento().parar_sessao(SESSAO_DE_DPC)) << "the session was stopped";
}

}  // namespace
}  // namespace quelmo::travadas
