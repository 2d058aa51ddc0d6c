// The network scripts run by PowerShell with stand-ins of Windows' cmdlets, read by the program's own
// readers.
#include <gtest/gtest.h>

#include "acesso/powershell.hpp"
#include "rede/servidor_do_jogo.hpp"
#include "scripts/no_powershell.hpp"
#include "scripts/testes_de_rede_ps.hpp"
#include "scripts/trechos.hpp"

namespace quelmo {
namespace {

using testes::CasoNoPowershell;

// Get-NetTCPConnection's objects carry many more properties; the script selects two. Shape written by
// hand from the cmdlet's MSFT_NetTCPConnection output.
std::string conexoes(std::string_view objetos) {
  return "function Get-NetTCPConnection { [CmdletBinding()] param($OwningProcess, $State) " + std::string(objetos) + " }";
}

TEST(ScriptsDeRedeNoPowershell, ConexoesDoProcessoChegamAoLeitorDoServidor) {
  PULAR_SEM_POWERSHELL();
  const std::string script = trechos::preencher(rede::scripts::CONEXOES_DO_PROCESSO, {{"pid", "4242"}});
  const std::string um =
      "[pscustomobject]@{ LocalAddress = '192.168.0.10'; RemoteAddress = '155.133.252.38'; RemotePort = [uint16]27015; "
      "State = 'Established'; OwningProcess = 4242 }";
  const std::string web = "[pscustomobject]@{ RemoteAddress = '20.1.2.3'; RemotePort = [uint16]443 }";
  struct Caso {
    std::string nome, objetos;
    std::optional<std::string> servidor;
  };
  const std::vector<Caso> tabela = {
      {"nenhuma", "", std::nullopt},
      {"uma", um, "155.133.252.38:27015"},
      {"a do jogo e a da web", um + "; " + web, "155.133.252.38:27015"},
      {"duas vezes a mesma", um + "; " + um, "155.133.252.38:27015"},
  };
  std::vector<CasoNoPowershell> casos;
  for (const auto& c : tabela) casos.push_back({c.nome, conexoes(c.objetos), script});
  const auto saidas = testes::rodar_no_powershell(casos);
  ASSERT_TRUE(saidas);
  for (const auto& c : tabela) {
    const auto& s = saidas->at(c.nome);
    ASSERT_TRUE(s.sucesso) << c.nome << ": " << s.erro;
    EXPECT_EQ(rede::servidor_da_lista_de_conexoes(s.saida), c.servidor) << c.nome << ": " << s.saida;
  }
}

}  // namespace
}  // namespace quelmo
