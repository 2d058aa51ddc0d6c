#include "manutencao/sistema_e_pontos.hpp"

#include <fmt/format.h>

#include <optional>

#include "acesso/brancos.hpp"
#include "acesso/powershell.hpp"
#include "acesso/programas.hpp"
#include "acesso/registro.hpp"
#include "base/textos.hpp"
#include "scripts/manutencao_ps.hpp"
#include "scripts/pontos_de_restauracao_ps.hpp"
#include "so/plataforma.hpp"
#include "so/sistema.hpp"
#include "scripts/trechos.hpp"

namespace quelmo::manutencao {
namespace {

bool com_administrador() { return so::sistema().elevado().value_or(false); }

// Whether System Protection is on, as Windows' own switch says; nothing when the switch cannot be read.
std::optional<bool> protecao_ligada() {
  const auto v = acesso::ler_valor_do_registro("HKLM", mudancas::CHAVE_DA_RESTAURACAO, mudancas::VALOR_DA_PROTECAO);
  if (!v || v->kind != mudancas::TipoDeValorAnterior::Dword) return std::nullopt;
  return v->dword == 1;
}

}  // namespace

Resultado<std::string> ligar_paginacao_automatica() {
  if (!com_administrador()) return falha("Alterar o arquivo de paginação exige executar como administrador.");
  auto r = acesso::rodar_script_powershell(scripts::PAGINACAO);
  if (!r) return falha("Não foi possível alterar o arquivo de paginação: " + r.error());
  return std::string("O Windows voltou a gerenciar o arquivo de paginação. Reinicie o PC para valer.");
}

RestoreStatus ler_estado_dos_pontos() {
  RestoreStatus s;
  if (!com_administrador()) {
    s.message =
        "O Windows não deixa consultar pontos de restauração sem administrador. Reabra como administrador para ver "
        "e criar.";
    return s;
  }
  s.points = mudancas::listar_pontos_de_restauracao();
  // A point can be made while protection is on, points or not; without its switch the points tell.
  const std::optional<bool> ligada = protecao_ligada();
  s.available = ligada.value_or(!s.points.empty());
  if (s.points.empty()) {
    s.message = s.available ? "A Proteção do Sistema está ligada, mas ainda não há ponto de restauração neste PC. Crie o "
                              "primeiro agora."
                            : "Nenhum ponto de restauração neste PC: a Proteção do Sistema está desligada, que é o "
                              "padrão em muitas instalações do Windows.";
    return s;
  }
  s.message = fmt::format("{} ponto(s) de restauração disponível(is).", s.points.size());
  if (!s.available) s.message += " A Proteção do Sistema está desligada: um novo ponto só depois de ligá-la.";
  return s;
}

Resultado<std::string> criar_ponto_manual() {
  return mudancas::criar_ponto_de_restauracao(mudancas::DESCRICAO_PONTO_MANUAL);
}

std::string unidade_do_sistema_para_o_script() {
  const auto v = so::sistema().ambiente("SystemDrive");
  if (v && v->size() == 2 && (*v)[1] == ':' && (((*v)[0] >= 'A' && (*v)[0] <= 'Z') || ((*v)[0] >= 'a' && (*v)[0] <= 'z')))
    return *v;
  return "C:";
}

Resultado<std::string> ligar_protecao_do_sistema() {
  if (!com_administrador()) return falha("Ativar a Proteção do Sistema exige executar como administrador.");
  const std::string unidade = unidade_do_sistema_para_o_script();
  auto r = acesso::rodar_script_powershell(trechos::preencher(scripts::PROTECAO, {{"unidade", unidade}}));
  if (!r) return falha(r.error());
  return fmt::format("Proteção do Sistema ativada em {}. Agora dá para criar pontos de restauração.", unidade);
}

std::string versao_do_windows() {
  const auto cmd = acesso::caminho_no_system32("cmd");
  if (!cmd) return std::string(VERSAO_DESCONHECIDA);
  auto r = acesso::rodar_programa_sem_decodificar(*cmd, {"/C", "ver"}, LIMITE_DO_VER_S);
  if (!r || !base::utf8_valido(r->saida_padrao)) return std::string(VERSAO_DESCONHECIDA);
  return std::string(acesso::aparar_brancos(r->saida_padrao));
}

json::JsonOrdenado informacao_da_plataforma() {
  json::JsonOrdenado j = json::JsonOrdenado::object();
  j["platform"] = "Windows";
  j["os_type"] = "windows";
  j["arch"] = "x86_64";
  j["version"] = versao_do_windows();
  return j;
}

}  // namespace quelmo::manutencao
