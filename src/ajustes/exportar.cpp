#include "ajustes/exportar.hpp"

#include <algorithm>
#include <chrono>
#include <fmt/format.h>

#include "acesso/programas.hpp"
#include "acesso/registro.hpp"
#include "ajustes/ajuste.hpp"
#include "base/textos.hpp"
#include "so/pastas.hpp"
#include "so/plataforma.hpp"
#include "so/tempo.hpp"

namespace quelmo::ajustes {
namespace {

constexpr std::string_view BOM = "\xEF\xBB\xBF";
constexpr std::string_view CABECALHO = "data;id;ajuste;alteracao_e_valor_anterior;valor_novo;desfazer";
constexpr std::string_view COMO_DESFAZER = "pelo QUELMO, item a item ou Desfazer tudo";
// 0001-01-01 and 9999-12-31 23:59:59 UTC: what a four-digit year can show.
constexpr std::int64_t MENOR_DATA = -62135596800;
constexpr std::int64_t MAIOR_DATA = 253402300799;

bool e_pasta(const std::string& caminho) {
  auto md = so::arquivos().metadados(caminho);
  return md && md->pasta && !md->link;
}

std::string valor_do_registro_escrito(std::string_view id, const mudancas::RegistryValue& r) {
  const OptimizationEntry* ajuste = achar_ajuste(id);
  if (!ajuste) return {};
  for (const auto& a : ajuste->actions) {
    const auto* reg = std::get_if<acao::Registry>(&a);
    if (!reg || !base::iguais_sem_caixa_ascii(reg->path, r.path) || !base::iguais_sem_caixa_ascii(reg->name, r.name))
      continue;
    if (const auto* d = std::get_if<dado::Dword>(&reg->value)) return std::to_string(d->valor);
    if (const auto* t = std::get_if<dado::Text>(&reg->value)) return std::string(t->valor);
    std::string hex;
    for (std::uint8_t b : std::get<dado::Binary>(reg->value).valor) {
      if (!hex.empty()) hex += ' ';
      hex += fmt::format("{:02X}", b);
    }
    return hex;
  }
  return {};
}

std::string valor_novo(std::string_view id, const mudancas::ChangeRecord& m) {
  using namespace mudancas;
  if (const auto* r = std::get_if<RegistryValue>(&m)) return valor_do_registro_escrito(id, *r);
  if (std::holds_alternative<Hibernation>(m) || std::holds_alternative<MemoryCompression>(m)) return "desligada";
  if (std::holds_alternative<ReservedStorage>(m)) return "desligado";
  if (const auto* t = std::get_if<ScheduledTask>(&m)) return t->previously_enabled ? "desligada" : "ligada";
  if (const auto* p = std::get_if<PerfilNvidia>(&m)) return "perfil " + p->perfil;
  if (const auto* l = std::get_if<LimiteNvidia>(&m)) return std::to_string(l->fps) + " FPS";
  return {};
}

}  // namespace

std::string pasta_da_area_de_trabalho() {
  if (auto conhecida = so::processos().pasta_da_area_de_trabalho(); conhecida && e_pasta(*conhecida)) return *conhecida;
  auto v = acesso::ler_valor_do_registro("HKCU", R"(Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders)",
                                         "Desktop");
  if (v && v->kind == mudancas::TipoDeValorAnterior::Text && !v->texto.empty() && e_pasta(v->texto)) return v->texto;
  for (const char* nome : {"USERPROFILE", "HOME"})
    if (auto p = so::sistema().ambiente(nome)) return *p;
  return ".";
}

std::string formatar_data_para_exportar(std::int64_t timestamp) {
  if (timestamp == 0 || timestamp < MENOR_DATA || timestamp > MAIOR_DATA) return "sem data";
  // The offset is asked at the instant itself; instants past what nanoseconds hold ask at the edge.
  constexpr std::int64_t LIMITE_EM_NS = 9'000'000'000;
  const std::int64_t ns = std::clamp(timestamp, -LIMITE_EM_NS, LIMITE_EM_NS) * 1'000'000'000;
  const std::int64_t local = timestamp + so::relogio().deslocamento_local_s(ns);
  if (local < MENOR_DATA || local > MAIOR_DATA) return "sem data";
  const auto dias = std::chrono::floor<std::chrono::days>(std::chrono::sys_seconds(std::chrono::seconds(local)));
  const std::chrono::year_month_day ymd(dias);
  const auto s = local - std::chrono::sys_seconds(dias).time_since_epoch().count();
  return fmt::format("{:02}/{:02}/{:04} {:02}:{:02}", static_cast<unsigned>(ymd.day()),
                     static_cast<unsigned>(ymd.month()), static_cast<int>(ymd.year()), s / 3600, (s / 60) % 60);
}

std::string celula_do_csv(std::string_view texto) {
  std::string c;
  c.reserve(texto.size() + 3);
  c += '"';
  if (!texto.empty() && (texto[0] == '=' || texto[0] == '+' || texto[0] == '-' || texto[0] == '@')) c += '\'';
  for (char ch : texto) {
    if (ch == '"')
      c += "\"\"";
    else if (ch == '\r' || ch == '\n')
      c += ' ';
    else
      c += ch;
  }
  c += '"';
  return c;
}

std::string csv_das_alteracoes(const std::vector<mudancas::AppliedOptimization>& entradas) {
  std::string saida;
  saida += BOM;
  saida += CABECALHO;
  saida += "\r\n";
  for (const auto& e : entradas) {
    const std::string data = formatar_data_para_exportar(
        e.timestamp > static_cast<std::uint64_t>(MAIOR_DATA) ? MAIOR_DATA + 1 : static_cast<std::int64_t>(e.timestamp));
    for (const auto& m : e.changes) {
      saida += celula_do_csv(data) + ';' + celula_do_csv(e.optimization_id) + ';' + celula_do_csv(e.name) + ';' +
               celula_do_csv(mudancas::descrever_mudanca(m)) + ';' + celula_do_csv(valor_novo(e.optimization_id, m)) +
               ';' + celula_do_csv(COMO_DESFAZER) + "\r\n";
    }
  }
  return saida;
}

std::string nome_do_arquivo_de_exportacao() {
  const base::DataHora d = base::data_hora_local_agora();
  return fmt::format("QUELMO - alteracoes - {:04}-{:02}-{:02} {:02}h{:02}.csv", d.ano, d.mes, d.dia, d.hora, d.minuto);
}

Resultado<std::string> exportar_alteracoes(const mudancas::HistoricoCarregado& historico) {
  const std::string conteudo = csv_das_alteracoes(historico.entradas);
  const std::string caminho = base::juntar_caminho(pasta_da_area_de_trabalho(), nome_do_arquivo_de_exportacao());
  // Written beside and renamed over: a link planted under the file's name is replaced, never written
  // through.
  if (auto r = base::salvar_atomicamente(caminho, conteudo); !r)
    return falha(fmt::format("Não foi possível gravar em {}: {}", caminho, acesso::texto_do_erro_do_so(r.error())));
  return caminho;
}

}  // namespace quelmo::ajustes
