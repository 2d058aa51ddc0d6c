#include "manutencao/tarefas_agendadas.hpp"

#include <fmt/format.h>

#include <algorithm>

#include <nlohmann/json.hpp>

#include "acesso/powershell.hpp"
#include "acesso/programas.hpp"
#include "base/textos.hpp"
#include "manutencao/motivo_da_recusa.hpp"
#include "manutencao/mudanca_anotada.hpp"
#include "mudancas/desfazer.hpp"
#include "mudancas/setters.hpp"
#include "mudancas/validacao.hpp"
#include "scripts/manutencao_ps.hpp"
#include "so/plataforma.hpp"

namespace quelmo::manutencao {
namespace {

constexpr std::string_view PREFIXO_DAS_TAREFAS = "Não consegui ler as tarefas agendadas: ";

std::unexpected<std::string> formato_inesperado_das_tarefas(std::string_view defeito) {
  return falha(fmt::format("{}a resposta veio num formato inesperado ({})", PREFIXO_DAS_TAREFAS, defeito));
}

// A field that is text, null or missing.
Resultado<std::optional<std::string>> campo_de_texto(const json::Json& o, const char* chave) {
  const auto it = o.find(chave);
  if (it == o.end() || it->is_null()) return std::optional<std::string>{};
  if (!it->is_string()) return falha(fmt::format("o campo {} de uma tarefa não é texto", chave));
  return std::optional<std::string>(it->get<std::string>());
}

}  // namespace

bool tarefa_da_microsoft(std::string_view caminho) {
  constexpr std::string_view PASTA = "\\microsoft\\";
  return base::minusculas(caminho).starts_with(PASTA);
}

Resultado<std::vector<ScheduledTaskInfo>> ler_lista_de_tarefas(std::string_view saida) {
  const std::string_view texto = base::aparar_ascii(saida);
  if (texto.empty()) return falha(std::string(PREFIXO_DAS_TAREFAS) + "a consulta não devolveu resposta");
  auto doc = json::analisar(texto);
  if (!doc) return formato_inesperado_das_tarefas(doc.error());
  if (!doc->is_array()) return formato_inesperado_das_tarefas("não veio uma lista de tarefas");
  std::vector<ScheduledTaskInfo> lista;
  for (const auto& o : *doc) {
    if (!o.is_object()) return formato_inesperado_das_tarefas("uma tarefa não veio como objeto");
    auto nome = campo_de_texto(o, "TaskName");
    auto caminho = campo_de_texto(o, "TaskPath");
    auto autor = campo_de_texto(o, "Author");
    auto estado = campo_de_texto(o, "State");
    for (const auto* c : {&nome, &caminho, &autor, &estado})
      if (!*c) return formato_inesperado_das_tarefas(c->error());
    if (!*nome) continue;
    ScheduledTaskInfo t;
    t.name = **nome;
    t.path = caminho->value_or("\\");
    t.author = autor->value_or("");
    t.enabled = *estado != std::optional<std::string>("Disabled");
    t.microsoft = tarefa_da_microsoft(t.path);
    lista.push_back(std::move(t));
  }
  std::vector<std::pair<std::string, ScheduledTaskInfo>> chaves;
  chaves.reserve(lista.size());
  for (auto& t : lista) chaves.emplace_back(base::minusculas(t.name), std::move(t));
  std::stable_sort(chaves.begin(), chaves.end(), [](const auto& a, const auto& b) {
    if (a.second.enabled != b.second.enabled) return a.second.enabled;
    return a.first < b.first;
  });
  std::vector<ScheduledTaskInfo> r;
  for (auto& [_, t] : chaves)
    if (!t.microsoft) r.push_back(std::move(t));
  return r;
}

Resultado<std::vector<ScheduledTaskInfo>> listar_tarefas_agendadas() {
  auto r = acesso::rodar_powershell(scripts::TAREFAS, 120);
  if (!r) return falha(std::string(PREFIXO_DAS_TAREFAS) + r.error());
  if (!r->sucesso) return falha(std::string(PREFIXO_DAS_TAREFAS) + acesso::resumir_comando(motivo_da_recusa(*r)));
  return ler_lista_de_tarefas(r->saida_padrao);
}

std::string id_de_tarefa(std::string_view caminho, std::string_view nome) {
  return fmt::format("task:{}{}", caminho, nome);
}

Resultado<mudancas::OptimizationResult> set_scheduled_task(mudancas::HistoricoCarregado& historico,
                                                           std::string_view caminho, std::string_view nome,
                                                           bool ligar) {
  const std::string id = id_de_tarefa(caminho, nome);
  auto resposta = [&](const mudancas::ChangeRecord& registro, bool aplicado) {
    std::string mensagem =
        aplicado ? fmt::format("{} não é mais executada pelo agendador.", nome)
                 : fmt::format("{} volta a ser executada pelo agendador.", nome);
    return mudancas::resultado_de_uma_mudanca(id, std::string(nome), std::move(mensagem), registro, aplicado);
  };

  if (ligar) {
    if (no_historico(historico, id)) return mudancas::desfazer_do_historico(id, historico);
    auto feito = mudancas::mudar_tarefa_agendada(caminho, nome, true);
    if (!feito) return falha(std::move(feito.error()));
    return resposta(*feito, false);
  }

  // The refusals of the setter first, in its order, then the names a later undo would refuse.
  if (!so::sistema().elevado().value_or(false))
    return falha(std::string("Mexer em tarefas agendadas exige executar como administrador."));
  if (base::minusculas_ascii(caminho).starts_with("\\microsoft\\"))
    return falha(fmt::format("{} é uma tarefa do próprio Windows e não é mexida pelo QUELMO.", nome));
  if (auto ok = mudancas::conferir_tarefa_agendada(caminho, nome); !ok) return falha(std::move(ok.error()));
  if (!mudancas::validar_registro(mudancas::ScheduledTask{std::string(caminho), std::string(nome), true}))
    return falha(texto_de_nome_sem_volta(nome));

  auto antes = mudancas::ler_tarefa_agendada(caminho, nome);
  if (!antes) return falha(std::move(antes.error()));
  MudancaAnotada m{id, fmt::format("{} (tarefa agendada)", nome),
                   mudancas::ScheduledTask{std::string(caminho), std::string(nome), *antes}};
  auto feito = mudar_e_registrar(historico, m, [&]() -> Resultado<void> {
    auto t = mudancas::mudar_tarefa_agendada(caminho, nome, false);
    if (!t) return falha(std::move(t.error()));
    m.registro = std::move(*t);
    return {};
  });
  if (!feito) return falha(std::move(feito.error()));
  return resposta(m.registro, true);
}

}  // namespace quelmo::manutencao
