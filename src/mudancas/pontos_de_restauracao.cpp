#include "mudancas/pontos_de_restauracao.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "acesso/powershell.hpp"
#include "base/json.hpp"
#include "base/registro.hpp"
#include "mudancas/setters.hpp"
#include "scripts/pontos_de_restauracao_ps.hpp"
#include "so/plataforma.hpp"
#include "so/tempo.hpp"
#include "scripts/trechos.hpp"

// Only read (what the restore-point listing prints); each key may be missing or null.
QUELMO_DESCRICAO(quelmo::mudancas::RawPoint) {
  static inline const auto campos = std::tuple{
      campo("SequenceNumber", &R::SequenceNumber),
      campo("Description", &R::Description),
      campo("CreationTime", &R::CreationTime),
  };
};

namespace quelmo::mudancas {
namespace {

constexpr std::string_view SEGUIU_SEM_ELE =
    " O QUELMO seguiu sem ele; suas vazezevções continuam reversíveis pelo histórico do QUELMO.";

struct ServicoDoPonto {
  std::string_view nome;
  std::string_view exibido;
};
constexpr ServicoDoPonto SERVICOS[] = {
    {"VSS", "Cópia de Sombra de Volume"},
    {"swprv", "Provedor de Cópia de Sombra de Software da Microsoft"},
};

bool so_digitos(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool desativado(std::string_view servico) {
  auto tipo = ler_tipo_de_inicio_do_servico(servico);
  return tipo && *tipo == "disabled";  // unreadable counts as usable
}

std::string frase_dos_servicos(const std::vector<std::string_view>& nomes) {
  auto entre_aspas = [](std::string_view n) { return "\"" + std::string(n) + "\""; };
  if (nomes.size() == 1) return "o serviço " + entre_aspas(nomes[0]) + " está desativado";
  std::string r = "os serviços ";
  for (std::size_t i = 0; i + 1 < nomes.size(); ++i) {
    if (i > 0) r += ", ";
    r += entre_aspas(nomes[i]);
  }
  return r + " e " + entre_aspas(nomes.back()) + " estão desativados";
}

// yyyymmddHHMMSS of local time now, to compare with a point's CreationTime.
std::string carimbo_local_agora() {
  const base::DataHora d = base::data_hora_local_agora();
  return fmt::format("{:04}{:02}{:02}{:02}{:02}{:02}", d.ano, d.mes, d.dia, d.hora, d.minuto, d.segundo);
}

}  // namespace

std::string data_do_ponto(std::string_view t) {
  if (t.size() < 14 || !so_digitos(t.substr(0, 14))) return std::string(t);
  return fmt::format("{}/{}/{} {}:{}", t.substr(6, 2), t.substr(4, 2), t.substr(0, 4), t.substr(8, 2), t.substr(10, 2));
}

namespace {

// The points with the raw creation time of each kept beside it (same order).
struct Listagem {
  std::vector<RestorePoint> pontos;
  std::vector<std::string> criados_brutos;
};

Resultado<Listagem> interpretar_com_horas(std::string_view saida) {
  auto brutos = json::ler_texto<std::vector<RawPoint>>(saida);
  if (!brutos) return std::unexpected(std::move(brutos.error()));
  std::vector<std::pair<RestorePoint, std::string>> pares;
  for (const auto& b : *brutos) {
    if (!b.SequenceNumber) continue;
    pares.push_back({{*b.SequenceNumber, b.Description.value_or(""),
                      b.CreationTime ? data_do_ponto(*b.CreationTime) : std::string()},
                     b.CreationTime.value_or("")});
  }
  std::stable_sort(pares.begin(), pares.end(),
                   [](const auto& a, const auto& b) { return a.first.sequence > b.first.sequence; });
  Listagem l;
  for (auto& [p, bruto] : pares) {
    l.pontos.push_back(std::move(p));
    l.criados_brutos.push_back(std::move(bruto));
  }
  return l;
}

Resultado<Listagem> listar_com_horas() {
  auto r = acesso::rodar_powershell(SCRIPT_LISTAR_PONTOS, LIMITE_DA_LISTAGEM_S);
  if (!r) return std::unexpected(std::move(r.error()));
  if (!r->sucesso) return std::unexpected("a listagem terminou com falha");
  if (r->saida_padrao.find_first_not_of(" \t\r\n") == std::string::npos)
    return std::unexpected("a listagem não imprimiu nada");
  return interpretar_com_horas(r->saida_padrao);
}

}  // namespace

Resultado<std::vector<RestorePoint>> interpretar_lista_de_pontos(std::string_view saida) {
  auto l = interpretar_com_horas(saida);
  if (!l) return std::unexpected(std::move(l.error()));
  return std::move(l->pontos);
}

Resultado<std::vector<RestorePoint>> ler_pontos_de_restauracao() {
  auto l = listar_com_horas();
  if (!l) return std::unexpected(std::move(l.error()));
  return std::move(l->pontos);
}

std::vector<RestorePoint> listar_pontos_de_restauracao() {
  auto l = ler_pontos_de_restauracao();
  return l ? std::move(*l) : std::vector<RestorePoint>{};
}

Resultado<std::string> criar_ponto_de_restauracao(std::string_view descricao) {
  auto elevado = so::sistema().elevado();
  if (!elevado || !*elevado) return std::unexpected("Criar ponto de restauração exige executar como administrador.");

  std::vector<std::string_view> parados;
  const bool vss_parado = desativado(SERVICOS[0].nome);
  if (vss_parado) parados.push_back(SERVICOS[0].exibido);
  if (desativado(SERVICOS[1].nome)) parados.push_back(SERVICOS[1].exibido);
  if (!parados.empty())
    return std::unexpected("Ponto de restauração não criado: " + frase_dos_servicos(parados) +
                           " neste Windows, e sem isso o Windows não cria ponto de restauração." +
                           std::string(SEGUIU_SEM_ELE));

  const auto antes = listar_com_horas();
  const std::uint32_t maior_antes = antes && !antes->pontos.empty() ? antes->pontos.front().sequence : 0;
  const bool havia_pontos = antes && !antes->pontos.empty();
  const std::string inicio_do_pedido = carimbo_local_agora();

  // The description travels out of band: whatever it holds, it is never read as script.
  const std::string script = trechos::preencher(SCRIPT_CRIAR_PONTO, {{"descricao", "$descricao"}});
  auto pedido =
      acesso::rodar_powershell(script, {acesso::ValorDoScript{"descricao", std::string(descricao)}}, LIMITE_DO_PEDIDO_S);

  const auto depois = listar_com_horas();
  if (depois && !depois->pontos.empty()) {
    bool novo = false;
    if (antes) {
      novo = depois->pontos.front().sequence > maior_antes;
    } else {
      // Without a listing from before, only a point of ours taken since the request counts: an older
      // point with the same description must not pass for a new one.
      for (std::size_t i = 0; i < depois->pontos.size() && !novo; ++i) {
        const std::string& bruto = depois->criados_brutos[i];
        novo = depois->pontos[i].description == descricao && bruto.size() >= 14 && so_digitos(bruto.substr(0, 14)) &&
               bruto.substr(0, 14) >= inicio_do_pedido;
      }
    }
    if (novo) return fmt::format("Ponto de restauração criado ({} no total).", depois->pontos.size());
  }

  if (!pedido)
    return std::unexpected("Ponto de restauração não confirmado: o pedido ao Windows não terminou (" + pedido.error() +
                           ")." + std::string(SEGUIU_SEM_ELE));
  if (!antes)
    return std::unexpected(
        "Ponto de restauração não confirmado: a lista de pontos não pôde ser lida antes do pedido, e depois dele não "
        "apareceu nenhum ponto novo com esta descrição." +
        std::string(SEGUIU_SEM_ELE));
  if (havia_pontos)
    return std::unexpected(
        "Não foi possível criar: o Windows só permite um ponto de restauração a cada 24 horas, e já existe um recente. "
        "Suas vazezevções continuam reversíveis pelo histórico do QUELMO.");
  return std::unexpected(std::string(TEXTO_DA_PROTECAO_DESLIGADA));
}

}  // namespace quelmo::mudancas
