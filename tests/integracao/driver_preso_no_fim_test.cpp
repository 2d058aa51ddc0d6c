// A driver call that never returns, still inside the driver when the person closes the program: the
// call fails at its deadline, and the end goes on as always, within its bounds, with its usual code
// and the session record closed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quelmo_em_processo.hpp"

namespace quelmo::integracao {
namespace {

struct Caso {
  const char* nome;
  const char* modelo;
  const char* fornecedor;  // the simulated driver's state, by its value under HKLM\SIMULADO\Drivers
  const char* estado;
  const char* operacao;  // the call that never returns
  const char* comando;
  const char* resposta;  // the start of the command's answer
};

const Caso CASOS[] = {
    {"abertura da AMD", "desktop-amd", nullptr, nullptr, "amd.listar_gpus", "driver_amd {}",
     R"(ok driver_amd {"estado":"NaoCarregou")"},
    {"opção da AMD", "desktop-amd", nullptr, nullptr, "amd.obter_recurso", R"(aplicar_ajuste_amd {"opcao":"amd-antilag"})",
     R"(erro aplicar_ajuste_amd "o driver AMD não respondeu a tempo. Nada foi alterado.")"},
    {"abertura da Intel", "desktop-gamer", "Intel", R"({"carga":0,"adaptadores":[1]})", "intel.iniciar",
     "driver_intel {}", R"(ok driver_intel {"estado":"NaoCarregou")"},
    {"placas da NVIDIA no painel", "desktop-nvidia", nullptr, nullptr, "nvidia.enumerar_gpus", "ajustes_do_driver_nvidia {}",
     R"(ok ajustes_do_driver_nvidia {"estado":"NaoCarregou")"},
    {"sessão da NVIDIA", "desktop-nvidia", nullptr, nullptr, "nvidia.criar_sessao",
     R"(aplicar_ajuste_nvidia {"opcao":"latencia"})",
     R"(erro aplicar_ajuste_nvidia "o driver da NVIDIA não respondeu a tempo. Nada foi alterado.")"},
};

TEST(DriverPresoNoFim, OProgramaFechaComOCodigoDeSempreEASessaoFechada) {
  for (const Caso& c : CASOS) {
    SCOPED_TRACE(c.nome);
    MaquinaDoTeste pc(c.modelo);
    if (c.fornecedor) {
      ASSERT_EQ(pc.quelmo_pc({"registro", "HKLM\\SIMULADO\\Drivers", c.fornecedor, "REG_SZ", c.estado}), 0);
    }
    ASSERT_EQ(pc.quelmo_pc({"falha", c.operacao, "*", "travar"}), 0);
    auto q = pc.quelmo();
    q->escrever(c.comando);
    const auto resposta = q->esperar_linha(c.resposta);
    ASSERT_TRUE(resposta) << q->saida();
    q->fechar_entrada();
    EXPECT_EQ(q->esperar_fim(), 0) << q->saida();
    EXPECT_EQ(q->linhas_do_log_com("fim do processo: uma chamada"),
              std::vector<std::string>{"fim do processo: uma chamada a um driver ainda não voltou; o processo termina sem ela"})
        << q->saida();
    EXPECT_NE(MaquinaDoTeste::ler(pc.na_pasta_de_dados("sessao.json")).value_or("").find(R"("fechou_normalmente":true)"),
              std::string::npos);
    // Nothing half-done is left for the next start: the history holds no change.
    EXPECT_EQ(MaquinaDoTeste::ler(pc.na_pasta_de_dados("changes.json")).value_or("").find(R"("changes":[{)"),
              std::string::npos);
  }
}

}  // namespace
}  // namespace quelmo::integracao
