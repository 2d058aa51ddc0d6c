/*
 * Asks a PowerShell script for two account names, the one this process runs as and the one that
 * owns the desktop shell, and turns the answer into a state, a count and a text in Portuguese.
 * conta_que_esta_rodando drives the steps: the comparison and the count come first, because the
 * explanation is built from both. A failure along the way becomes the state NaoDeuParaLer with a
 * reason, which the explanation quotes.
 */
#include "manutencao/conta.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <vector>

#include <nlohmann/json.hpp>

#include "acesso/brancos.hpp"
#include "acesso/powershell.hpp"
#include "ajustes/ajuste.hpp"
#include "base/textos.hpp"
#include "scripts/manutencao_ps.hpp"

namespace quelmo::manutencao {
namespace {

using Estado = ComparacaoDeContas::Estado;

// The reason must be a full sentence with its own period, since explicar_conta sets it in the
// middle of a paragraph and starts a new sentence right after it.
ComparacaoDeContas nao_deu(std::string motivo) {
  ComparacaoDeContas c;
  c.estado = Estado::NaoDeuParaLer;
  c.motivo = std::move(motivo);
  return c;
}

}  // namespace

// The order of the output lines matters: the first is the process's account, the second the
// shell's.
ComparacaoDeContas comparar_contas(bool rodou, std::string_view saida) {
  if (!rodou) return nao_deu("não deu para perguntar ao Windows quem está com a sessão aberta.");
  std::vector<std::string> linhas;
  // Blank lines are dropped before counting, so a trailing line break does not turn two names into
  // three lines.
  base::cada_linha(saida, [&](std::string_view l) {
    if (const std::string_view linha = acesso::aparar_brancos(l); !linha.empty()) linhas.emplace_back(linha);
  });
  if (linhas.empty() || linhas.size() >= 3) return nao_deu("o Windows respondeu de um jeito que não deu para ler.");
  if (linhas.size() == 1)
    return nao_deu(
        "não há um Explorer rodando nesta sessão, então não dá para saber que conta está na frente da máquina.");
  // Windows names no owner: the script writes the bare separator, which is no account to compare.
  const auto sem_usuario = [](const std::string& l) { return l.empty() || l.ends_with('\\'); };
  // Without this test, two answers of a bare "\" would compare equal and be reported as the same
  // account.
  if (sem_usuario(linhas[0]) || sem_usuario(linhas[1]))
    return nao_deu("o Windows não respondeu o nome de uma das contas.");
  ComparacaoDeContas c;
  // Account names in Windows ignore case, so "PC\Ana" and "pc\ana" are one account.
  if (base::iguais_sem_caixa_ascii(linhas[0], linhas[1])) {
    c.estado = Estado::Mesma;
    c.usuario = linhas[0];
  } else {
    c.estado = Estado::Diferente;
    c.processo = linhas[0];
    c.shell = linhas[1];
  }
  return c;
}

std::uint32_t contar_ajustes_por_conta() {
  std::uint32_t n = 0;
  for (const ajustes::OptimizationEntry& e : ajustes::tabela_de_ajustes()) {
    // Counts entries, not actions: one with three HKCU actions adds 1. get_if gives null for the
    // other kinds of action, which the test on r turns into false.
    const bool por_conta = std::any_of(e.actions.begin(), e.actions.end(), [](const ajustes::OptimizationAction& a) {
      const auto* r = std::get_if<ajustes::acao::Registry>(&a);
      return r && base::iguais_sem_caixa_ascii(r->hive, "HKCU");
    });
    n += por_conta ? 1 : 0;
  }
  return n;
}

std::string explicar_conta(const ComparacaoDeContas& c, std::uint32_t n) {
  switch (c.estado) {
    case Estado::Mesma:
      return fmt::format("O QUELMO está rodando pela conta {}, que é a mesma que está usando o computador. Os ajustes "
                         "que dependem da conta — mouse, transparência, notificações — vão para o lugar certo.",
                         c.usuario);
    case Estado::Diferente:
      return fmt::format(
          "ATENÇÃO: o QUELMO está rodando pela conta {0}, e quem está usando o computador é {1}. Isso acontece quando "
          "a senha digitada na tela de administrador é de outra conta.\n\n{2} ajustes deste catálogo são por CONTA, e "
          "não pela máquina — mouse, transparência, notificações, aplicativos em segundo plano. Aplicados assim, eles "
          "vão para o perfil de {0} e não vão surtir efeito nenhum para {1}. O QUELMO vai dizer que conferiu e vai "
          "estar certo: ele confere a conta que está gravando, que é a errada.\n\nO que resolve: feche o QUELMO, torne "
          "{1} administrador do computador, e abra de novo por essa conta. Os ajustes que valem para a máquina inteira "
          "— plano de energia, serviços, placa de vídeo — funcionam do mesmo jeito e não são afetados por isto.",
          c.processo, c.shell, n);
    // Leaves the switch for the shared return below, which also gives the function a value on
    // every path.
    case Estado::NaoDeuParaLer: break;
  }
  return fmt::format("Não deu para saber se o QUELMO está rodando pela mesma conta que está usando o computador: {} "
                     "Isso importa porque {} ajustes são por conta, e elevados por outra eles iriam para o perfil "
                     "errado. Esta verificação não aconteceu — o que não quer dizer que esteja tudo bem.",
                     c.motivo, n);
}

ContaQueRoda conta_que_esta_rodando() {
  auto r = acesso::rodar_powershell(scripts::CONTA, 120);
  ContaQueRoda c;
  // The output counts only when the script ran and succeeded. Otherwise the view may be empty,
  // which does no harm because comparar_contas returns on rodou before reading it.
  c.conta = comparar_contas(r && r->sucesso, r ? std::string_view(r->saida_padrao) : std::string_view{});
  c.ajustes_por_conta = contar_ajustes_por_conta();
  c.explicacao = explicar_conta(c.conta, c.ajustes_por_conta);
  return c;
}

json::JsonOrdenado conta_para_json(const ContaQueRoda& c) {
  json::JsonOrdenado conta;
  // Only the fields of the current state are written, so a reader must look at "estado" before
  // asking for "usuario", "processo" or "motivo".
  switch (c.conta.estado) {
    case Estado::Mesma:
      conta["estado"] = "Mesma";
      conta["usuario"] = c.conta.usuario;
      break;
    case Estado::Diferente:
      conta["estado"] = "Diferente";
      conta["processo"] = c.conta.processo;
      conta["shell"] = c.conta.shell;
      break;
    case Estado::NaoDeuParaLer:
      conta["estado"] = "NaoDeuParaLer";
      conta["motivo"] = c.conta.motivo;
      break;
  }
  json::JsonOrdenado j;
  j["conta"] = std::move(conta);
  j["ajustes_por_conta"] = c.ajustes_por_conta;
  j["explicacao"] = c.explicacao;
  return j;
}

}  // namespace quelmo::manutencao
