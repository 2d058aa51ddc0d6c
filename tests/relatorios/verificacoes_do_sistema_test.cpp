// Security virtualization: its state and the service count's output read strictly, and the check over
// the simulated PC's DeviceGuard answers.
#include "relatorios/verificacoes_do_sistema.hpp"

#include <gtest/gtest.h>

#include "so/plataforma.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"
#include "simulado/registro/registro_guardado.hpp"

namespace quelmo::relatorios {
namespace {

using ajustes::VbsEmExecucao;

// An unknown state gives an error whatever the count says, and a stopped VBS needs no count. When
// it runs, "+3" is read as 3 and "0" selects a different id. A missing count, an error message,
// "-1" or 18446744073709551616, one past the largest 64-bit value, all fall back to 1, so a bad
// count is never reported as zero services.
TEST(VirtualizacaoDeSeguranca, EstadoEContagem) {
  const struct {
    VbsEmExecucao estado;
    std::optional<std::string> contagem;
    std::optional<std::string> id;  // none: the check does not conclude
    std::string medido = {};
  } casos[] = {
      {VbsEmExecucao::NaoSabe, "2", std::nullopt},
      {VbsEmExecucao::Nao, std::nullopt, "vbs_off", "VBS não está em execução."},
      {VbsEmExecucao::Sim, "2", "vbs_running", "VBS ativa e em execução, com 2 serviço(s) de segurança usando."},
      {VbsEmExecucao::Sim, "+3", "vbs_running", "VBS ativa e em execução, com 3 serviço(s) de segurança usando."},
      {VbsEmExecucao::Sim, "0", "vbs_sem_uso", "VBS ativa e em execução, com 0 serviços de segurança rodando em cima dela."},
      {VbsEmExecucao::Sim, std::nullopt, "vbs_running", "VBS ativa e em execução, com 1 serviço(s) de segurança usando."},
      {VbsEmExecucao::Sim, "Get-CimInstance : Classe inválida", "vbs_running",
       "VBS ativa e em execução, com 1 serviço(s) de segurança usando."},
      {VbsEmExecucao::Sim, "-1", "vbs_running", "VBS ativa e em execução, com 1 serviço(s) de segurança usando."},
      {VbsEmExecucao::Sim, "18446744073709551616", "vbs_running",
       "VBS ativa e em execução, com 1 serviço(s) de segurança usando."},
  };
  for (const auto& c : casos) {
    const auto r = achados_da_virtualizacao(c.estado, c.contagem);
    const std::string nome = c.contagem.value_or("(nada)");
    if (!c.id) {
      ASSERT_FALSE(r) << nome;
      EXPECT_EQ(r.error(), "Não foi possível perguntar ao Windows se a Integridade de Memória está ligada.");
      continue;
    }
    ASSERT_TRUE(r && r->size() == 1u) << nome;
    EXPECT_EQ(r->front().id, *c.id) << nome;
    EXPECT_EQ(r->front().measured, c.medido) << nome;
    // Only the stopped state is a measured fact; both findings about a running VBS are marked as
    // inferred.
    EXPECT_EQ(r->front().confianca,
              *c.id == "vbs_off" ? diagnostico::Confianca::Medido : diagnostico::Confianca::Inferido);
  }
}

TEST(X3dDeDoisBlocos, NoPcSimulado) {
  namespace sim = so::simulado;
  // The Game Bar answer is left unknown, so the stopped service alone has to be enough for the
  // finding.
  auto pc = sim::MaquinaDeTeste()
                .com([](sim::EstadoDaMaquina& e) {
                  e.processador.marca = "AMD Ryzen 9 7950X3D 16-Core Processor";
                  e.diagnostico.servico_vcache = "ausente";
                  e.diagnostico.game_bar = std::nullopt;
                })
                .criar();
  {
    // The guard makes the simulated machine the current platform for this block only, and it ends
    // before `pc` is destroyed.
    so::GuardaDePlataforma guarda(pc.plataforma);
    const auto r = checar_x3d_de_dois_blocos();
    ASSERT_TRUE(r && !r->empty());
    EXPECT_TRUE(r->front().measured.starts_with(
        "No AMD Ryzen 9 7950X3D 16-Core Processor: o serviço 3D V-Cache Performance Optimizer da AMD não está rodando"))
        << r->front().measured;
  }
}

TEST(VirtualizacaoDeSeguranca, NoPcSimulado) {
  namespace sim = so::simulado;
  // Status 2 means VBS is running. The service list is not empty but holds the single entry 0,
  // which stands for no service, so the check must arrive at "vbs_sem_uso" and not count one.
  auto pc = sim::MaquinaDeTeste()
                .valor(so::Raiz::HKLM, "SIMULADO\\DeviceGuard", "VirtualizationBasedSecurityStatus", sim::valor_dword(2))
                .com([](sim::EstadoDaMaquina& e) { e.firmware.servicos_de_seguranca = {0}; })
                .criar();
  {
    so::GuardaDePlataforma guarda(pc.plataforma);
    const auto r = checar_virtualizacao_de_seguranca();
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->front().id, "vbs_sem_uso");
  }
}

// The reasons come in a fixed order, service, Game Bar, plan, joined by semicolons in a single
// finding. The 7800X3D has one block, so it gives nothing even with the service stopped, no Game
// Bar and another plan.
TEST(X3dDeDoisBlocos, MotivosNaOrdem) {
  // The trailing space is deliberate input: the expected texts have the colon right after
  // "Processor", so the name must be trimmed.
  const std::string r9 = "AMD Ryzen 9 7950X3D 16-Core Processor ";
  const std::string equilibrado = "GUID do Esquema de Energia: 381b4222-f694-41f0-9685-ff5bb260df2e  (Equilibrado)\r\n";
  const std::string do_produto = "GUID do Esquema de Energia: 0d3c7e8a-5b8e-4f8a-9c3c-5a0f2b9e4d11  (Quelmo)\r\n";
  const std::string alto = "GUID do Esquema de Energia: 8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c  (Alto desempenho)\r\n";
  // A failed probe is not an error of the whole check: the service and Game Bar reasons are
  // dropped, and the power plan is still judged.
  const Resultado<SondaDoX3d> falhou = std::unexpected(std::string("x"));
  const struct {
    const char* nome;
    std::optional<std::string> cpu;
    Resultado<SondaDoX3d> sonda;
    std::optional<std::string> powercfg;
    std::optional<std::string> medido;
  } casos[] = {
      {"serviço parado", r9, SondaDoX3d{"Stopped", true}, equilibrado,
       "No AMD Ryzen 9 7950X3D 16-Core Processor: o serviço 3D V-Cache Performance Optimizer da AMD não está rodando."},
      {"sem serviço, sem Game Bar, plano do produto", r9, SondaDoX3d{"ausente", false}, do_produto,
       "No AMD Ryzen 9 7950X3D 16-Core Processor: o serviço 3D V-Cache Performance Optimizer da AMD não está rodando; "
       "a Xbox Game Bar não está instalada; o plano ativo é o QUELMO, uma cópia do Equilibrado com ajustes, e a AMD "
       "recomenda o Equilibrado original."},
      {"sonda que falha e outro plano", r9, falhou, alto,
       "No AMD Ryzen 9 7950X3D 16-Core Processor: o plano de energia ativo não é o Equilibrado do Windows."},
      {"nulos e plano desconhecido", r9, SondaDoX3d{std::nullopt, std::nullopt}, std::nullopt, std::nullopt},
      {"tudo em ordem", r9, SondaDoX3d{"Running", true}, equilibrado, std::nullopt},
      {"um bloco só", "AMD Ryzen 7 7800X3D 8-Core Processor", SondaDoX3d{"Stopped", false}, alto, std::nullopt},
  };
  for (const auto& c : casos) {
    const auto r = achados_do_x3d(c.cpu, c.sonda, c.powercfg);
    ASSERT_TRUE(r) << c.nome;
    if (!c.medido) {
      EXPECT_TRUE(r->empty()) << c.nome;
      continue;
    }
    ASSERT_EQ(r->size(), 1u) << c.nome;
    EXPECT_EQ(r->front().id, "x3d_bloco_errado");
    EXPECT_EQ(r->front().measured, *c.medido) << c.nome;
  }
  // A JSON null is a valid "unknown" and becomes an empty optional. A field of the wrong type, or
  // text that is not JSON, rejects the whole answer.
  EXPECT_EQ(ler_sonda_do_x3d(R"({"Servico":"Running","GameBar":null})"), (SondaDoX3d{"Running", std::nullopt}));
  EXPECT_FALSE(ler_sonda_do_x3d(R"({"Servico":1,"GameBar":true})"));
  EXPECT_FALSE(ler_sonda_do_x3d("aviso"));
}

// The model token has to match as a whole: 14600KF passes, but 14900KX does not pass for starting
// like 14900K. For Ultra chips the word after the number counts too, as 265K Plus is refused and
// 270K Plus accepted. An Intel-like token in an AMD name is not enough.
TEST(ApoDaIntel, TokenDoModeloEALista) {
  const std::pair<const char*, bool> casos[] = {
      {"Intel(R) Core(TM) i9-14900K", true},
      {"Intel(R) Core(TM) i5-14600KF", true},
      {"Intel(R) Core(TM) i7-13700K", false},
      {"Intel(R) Core(TM) i9-14900KX", false},
      {"Intel(R) Core(TM) Ultra 9 285K", true},
      {"Intel(R) Core(TM) Ultra 7 265K Plus", false},
      {"Intel(R) Core(TM) Ultra 7 270K Plus", true},
      {"Intel(R) Core(TM) Ultra 9", false},
      {"AMD Ryzen 9 i9-14900K", false},
      {"Intel(R) Core(TM) i9-", false},
  };
  for (const auto& [nome, sim] : casos) EXPECT_EQ(apo_suportado(nome), sim) << nome;

  const std::string i9 = " Intel(R) Core(TM) i9-14900K ";
  // Build 22631 is Windows 11 and 19045 is Windows 10, where the finding does not apply. Only a
  // clear "nao" about the driver gives a finding; "erro" or no answer gives an empty list, so an
  // unknown is not reported as a missing driver.
  EXPECT_EQ(achados_do_apo(i9, 22631, "nao")->front().measured,
            "O Intel(R) Core(TM) i9-14900K está na lista validada da Intel, e o driver Intel Dynamic Tuning não aparece "
            "no Gerenciador de Dispositivos.");
  EXPECT_TRUE(achados_do_apo(i9, 19045, "nao")->empty());
  EXPECT_TRUE(achados_do_apo(i9, 22631, "sim")->empty());
  EXPECT_TRUE(achados_do_apo(i9, 22631, "erro")->empty());
  EXPECT_TRUE(achados_do_apo(i9, 22631, std::nullopt)->empty());
}

mudancas::PreviousValue texto(std::string t) {
  mudancas::PreviousValue v;
  v.kind = mudancas::TipoDeValorAnterior::Text;
  v.texto = std::move(t);
  return v;
}

// Registry binary data as it would be read, byte by byte, with no byte order applied; decoding is
// left to the code under test.
mudancas::PreviousValue binario(std::vector<std::uint8_t> b) {
  mudancas::PreviousValue v;
  v.kind = mudancas::TipoDeValorAnterior::Binary;
  v.bytes = std::move(b);
  return v;
}

// The processor name is judged first: the AMD row ends with an empty list although its model read
// failed. For an Intel chip a failed read passes its own error on, and a missing, short or zero
// revision is an error rather than a pass.
TEST(MicrocodigoIntel, RevisaoDoRegistro) {
  using R = Resultado<mudancas::PreviousValue>;
  const R i9 = texto("Intel(R) Core(TM) i9-14900K");
  const R modelo = texto("Intel64 Family 6 Model 183 Stepping 1");
  // The revision sits in the upper four of the eight bytes, little-endian: 29 01 00 00 is 0x129.
  // The lower half here would read as 0x112, so using the wrong half changes the text. For the
  // same reason the four-byte row is refused, although its bytes alone would give 0x129.
  const R antiga = binario({0x12, 0x01, 0, 0, 0x29, 0x01, 0, 0});
  const R nova = binario({0, 0, 0, 0, 0x2F, 0x01, 0, 0});
  const struct {
    const char* nome;
    R cpu, id, rev;
    std::optional<std::string> medido;  // none with an empty `erro`: no finding
    std::string erro = {};
  } casos[] = {
      {"0x129 é antiga", i9, modelo, antiga, "O microcódigo carregado é o 0x129; a correção da Intel é o 0x12F."},
      {"0x12F está em dia", i9, modelo, nova, std::nullopt},
      {"sem revisão", i9, modelo, mudancas::PreviousValue::absent(), std::nullopt,
       "não deu para ler o modelo do chip ou o microcódigo"},
      {"revisão curta", i9, modelo, binario({0x29, 0x01, 0, 0}), std::nullopt,
       "não deu para ler o modelo do chip ou o microcódigo"},
      {"revisão zero", i9, modelo, binario({0x12, 0x01, 0, 0, 0, 0, 0, 0}), std::nullopt,
       "não deu para ler o modelo do chip ou o microcódigo"},
      {"AMD não interessa", texto("AMD Ryzen 9 7950X3D"), std::unexpected(std::string("x")), antiga, std::nullopt},
      {"nome que não é texto", mudancas::PreviousValue::absent(), modelo, antiga, std::nullopt,
       "o registro não diz qual é o processador"},
      {"leitura que falha", i9, std::unexpected(std::string("acesso negado")), antiga, std::nullopt, "acesso negado"},
  };
  for (const auto& c : casos) {
    const auto r = achados_do_microcodigo(c.cpu, c.id, c.rev);
    // An expected error is tested before `medido`, because those rows also have an empty `medido`
    // and would otherwise be taken for the no-finding case.
    if (!c.erro.empty()) {
      ASSERT_FALSE(r) << c.nome;
      EXPECT_EQ(r.error(), c.erro) << c.nome;
      continue;
    }
    ASSERT_TRUE(r) << c.nome << ": " << r.error();
    if (!c.medido) {
      EXPECT_TRUE(r->empty()) << c.nome;
      continue;
    }
    ASSERT_EQ(r->size(), 1u) << c.nome;
    EXPECT_EQ(r->front().measured, *c.medido);
    EXPECT_EQ(r->front().severity, diagnostico::Severity::Critical);
    // New microcode is delivered by a firmware update, so the fix is placed in the BIOS and not in
    // software.
    EXPECT_EQ(r->front().fix_location, diagnostico::FixLocation::Bios);
  }
}

}  // namespace
}  // namespace quelmo::relatorios
