// Security virtualization: its state and the service count's output read strictly, and the check over
// the simulated PC's DeviceGuard answers.
#include "relatorios/verificacoes_do_sistema.hpp"

#include <gtest/gtest.h>

#include "acesso/powershell.hpp"
#include "so/plataforma.hpp"
#include "so/simulado/maquina_de_teste.hpp"
#include "so/simulado/registro_guardado.hpp"

namespace quelmo::relatorios {
namespace {

using ajustes::VbsEmExecucao;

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
    EXPECT_EQ(r->front().confianca,
              *c.id == "vbs_off" ? diagnostico::Confianca::Medido : diagnostico::Confianca::Inferido);
  }
}

TEST(VirtualizacaoDeSeguranca, NoPcSimulado) {
  namespace sim = so::simulado;
  acesso::zerar_powershell_para_testes();
  auto pc = sim::MaquinaDeTeste()
                .valor(so::Raiz::HKLM, "SIMULADO\\DeviceGuard", "VirtualizationBasedSecurityStatus", sim::valor_dword(2))
                .com([](sim::EstadoDaMaquina& e) { e.firmware.servicos_de_seguranca = {0}; })
                .criar();
  {
    so::GuardaDePlataforma guarda(pc.plataforma);
    const auto r = checar_virtualizacao_de_seguranca();
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->front().id, "vbs_sem_uso");
    acesso::zerar_powershell_para_testes();
  }
}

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

mudancas::PreviousValue binario(std::vector<std::uint8_t> b) {
  mudancas::PreviousValue v;
  v.kind = mudancas::TipoDeValorAnterior::Binary;
  v.bytes = std::move(b);
  return v;
}

TEST(MicrocodigoIntel, RevisaoDoRegistro) {
  using R = Resultado<mudancas::PreviousValue>;
  const R i9 = texto("Intel(R) Core(TM) i9-14900K");
  const R modelo = texto("Intel64 Family 6 Model 183 Stepping 1");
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
    EXPECT_EQ(r->front().fix_location, diagnostico::FixLocation::Bios);
  }
}

}  // namespace
}  // namespace quelmo::relatorios
