#include "ajustes/servicos_essenciais.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "acesso/programas.hpp"
#include "acesso/registro.hpp"
#include "ajustes/leituras.hpp"
#include "base/textos.hpp"
#include "hardware/relatorio_de_compatibilidade.hpp"
#include "mudancas/pendencia.hpp"
#include "mudancas/setters.hpp"
#include "so/log.hpp"
#include "so/pastas.hpp"
#include "so/tempo.hpp"

namespace quelmo::ajustes {
namespace {

using mudancas::ChangeRecord;

constexpr std::array<LinhaDeServicoEssencial, 11> TABELA{{
    {"PlugPlay", "demand"},
    {"AppXSvc", "demand"},
    {"ClipSVC", "demand"},
    {"LicenseManager", "demand"},
    {"StateRepository", "demand"},
    {"AppReadiness", "demand"},
    {"KeyIso", "demand"},
    {"CryptSvc", "auto"},
    {"SamSs", "auto"},
    {"TimeBrokerSvc", "demand"},
    {"TokenBroker", "demand"},
}};

constexpr std::string_view NOME_DA_ENTRADA = "Serviços essenciais do Windows religados";
constexpr std::string_view NOME_DO_RESULTADO = "Serviços essenciais do Windows";


// The machine reports read the same eleven services; one reading serves both.
constexpr bool mesma_lista_do_relatorio() {
  for (std::size_t i = 0; i < TABELA.size(); ++i)
    if (TABELA[i].servico != hardware::SERVICOS_ESSENCIAIS[i]) return false;
  return TABELA.size() == hardware::SERVICOS_ESSENCIAIS.size();
}
static_assert(mesma_lista_do_relatorio());

EstadoDoServicoEssencial do_relatorio(hardware::EstadoDoServico e) {
  switch (e) {
    case hardware::EstadoDoServico::Desativado: return EstadoDoServicoEssencial::Desativado;
    case hardware::EstadoDoServico::Ativado: return EstadoDoServicoEssencial::Ativo;
    case hardware::EstadoDoServico::Ausente: return EstadoDoServicoEssencial::NaoExiste;
    case hardware::EstadoDoServico::Ilegivel: break;
  }
  return EstadoDoServicoEssencial::NaoConsegui;
}

std::string forma_opcional(const std::optional<std::string>& t) {
  if (!t) return "None";
  std::string r = "Some(\"";
  for (char c : *t) {
    if (c == '"' || c == '\\') r += '\\';
    r += c;
  }
  return r + "\")";
}

// The key under which the entry is recorded: one per run, even for two runs within one second (the
// history keeps one entry per key and would drop the second run's changes without a word).
std::string id_livre(const mudancas::HistoricoCarregado& h, std::uint64_t agora) {
  const std::string base = fmt::format("religar_essenciais:{}", agora);
  auto ocupado = [&](const std::string& id) {
    return std::any_of(h.entradas.begin(), h.entradas.end(),
                       [&](const mudancas::AppliedOptimization& e) { return e.optimization_id == id; });
  };
  std::string id = base;
  for (int n = 2; ocupado(id); ++n) id = fmt::format("{}-{}", base, n);
  return id;
}

}  // namespace

std::span<const LinhaDeServicoEssencial> servicos_essenciais() { return TABELA; }

std::string_view nome_do_estado_essencial(EstadoDoServicoEssencial e) {
  return json::nome_da_variante_ou(e, "NaoConsegui");
}

EstadoDoServicoEssencial ler_start_do_servico(std::string_view servico) {
  return do_relatorio(hardware::ler_start_do_servico(servico));
}

ChecagemDosEssenciais verificar_servicos_essenciais() {
  const hardware::EssenciaisDoWindows lidos = hardware::verificar_servicos_essenciais();
  ChecagemDosEssenciais c;
  for (const auto& [servico, estado] : lidos.servicos) c.servicos.push_back({servico, do_relatorio(estado)});
  c.desativados = lidos.desativados;
  c.fabricante = lidos.fabricante_oem;
  c.modelo = lidos.modelo_oem;
  return c;
}

std::string linha_de_log_dos_essenciais(const ChecagemDosEssenciais& c) {
  std::string r = fmt::format("essenciais: {} desativado(s)", c.desativados);
  if (c.desativados > 0) {
    std::vector<std::string> nomes;
    for (const auto& s : c.servicos)
      if (s.inicio == EstadoDoServicoEssencial::Desativado) nomes.push_back(s.servico);
    r += ": " + base::juntar(nomes, ", ");
  }
  return r + " — fabricante " + forma_opcional(c.fabricante) + ", modelo " + forma_opcional(c.modelo);
}

Resultado<mudancas::OptimizationResult> religar_servicos_essenciais(mudancas::HistoricoCarregado& historico) {
  if (!processo_elevado_agora()) return falha(std::string(TEXTO_RELIGAR_SEM_ADMIN));

  const std::string id = id_livre(historico, base::agora_unix());
  // Write-ahead: before each service changes, the journal on disk already holds it, so a kill in the
  // middle leaves the recovery what it needs to put the machine back.
  mudancas::DiarioDoLote diario;
  diario.base.id = id;
  diario.base.nome = std::string(NOME_DA_ENTRADA);
  diario.base.intencao = mudancas::Intencao::Aplicar;

  std::vector<ChangeRecord> feitas;
  std::vector<std::string> falhas;
  for (const auto& linha : TABELA) {
    if (ler_start_do_servico(linha.servico) != EstadoDoServicoEssencial::Desativado) continue;
    base::log_info(fmt::format("religar `{}`: de desativado para {}", linha.servico, linha.inicio));
    std::vector<ChangeRecord> com_esta = feitas;
    com_esta.emplace_back(mudancas::ServiceStartType{std::string(linha.servico), "disabled"});
    if (auto g = diario.gravar(com_esta); !g) {
      // Without the journal no change may go ahead: what was made so far stays journaled below.
      falhas.push_back(fmt::format("{}: {}", linha.servico, g.error()));
      base::log_aviso(fmt::format("religar `{}` falhou: {}", linha.servico, g.error()));
      break;
    }
    if (auto r = mudancas::mudar_inicio_do_servico(linha.servico, linha.inicio)) {
      feitas = std::move(com_esta);
    } else {
      base::log_aviso(fmt::format("religar `{}` falhou: {}", linha.servico, r.error()));
      falhas.push_back(fmt::format("{}: {}", linha.servico, r.error()));
      // The journal again holds only what was made.
      if (auto g = diario.gravar(feitas); !g) base::log_aviso(fmt::format("religar: diário não acompanhou: {}", g.error()));
    }
  }

  mudancas::OptimizationResult r =
      mudancas::novo_resultado_de_ajuste(id, std::string(NOME_DO_RESULTADO), "Nenhum serviço essencial estava desativado.");
  if (feitas.empty()) {
    if (diario.caminho)
      if (auto f = mudancas::fechar_diario(*diario.caminho); !f)
        base::log_aviso(fmt::format("não consegui fechar o diário de `{}`: {}", id, f.error()));
    if (!falhas.empty()) return falha("Nenhum serviço essencial foi religado. " + base::juntar(falhas, " · "));
    r.success = true;
    return r;
  }

  for (const auto& c : feitas) r.changes.push_back(mudancas::descrever_mudanca(c));
  mudancas::AppliedOptimization entrada{id, std::string(NOME_DA_ENTRADA), base::agora_unix(), feitas};
  if (auto g = mudancas::registrar_no_historico(historico, std::move(entrada)); !g) {
    // The journal stays on disk for the recovery: it is the only copy on disk of what changed.
    mudancas::largar_diario(*diario.caminho);
    return falha(std::move(g.error()));
  }
  if (auto f = mudancas::fechar_diario(*diario.caminho); !f)
    base::log_aviso(fmt::format("não consegui fechar o diário de `{}`: {}", id, f.error()));

  const std::size_t n = feitas.size();
  r.success = falhas.empty();
  r.applied = true;
  r.requires_restart = true;
  r.changes_count = n;
  r.message = falhas.empty()
                  ? fmt::format("{} serviço(s) essencial(is) religado(s). Reinicie o PC para o Windows subir com eles.", n)
                  : fmt::format("{} religado(s); {} não: {}. Reinicie o PC para os religados valerem.", n, falhas.size(),
                                base::juntar(falhas, " · "));
  return r;
}

}  // namespace quelmo::ajustes
