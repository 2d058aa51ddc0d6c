/*
 * Finds background processes that take processor time from a game and lowers their priority. A
 * process table becomes samples, the samples are filtered down to pids, a separate check gives a
 * reason to spare a process, and the last step changes one process and records its former state.
 * Choosing and sparing work on the data they are given; acalmar_processo is the step that changes
 * the system, and it does not repeat their checks.
 */
#include "partida/acalmar.hpp"

#include <cmath>
#include <unordered_map>

#include "acesso/jogos_e_anticheats.hpp"
#include "base/textos.hpp"
#include "medicao/contadores_ao_vivo.hpp"
#include "rede/intocaveis.hpp"
#include "so/controle.hpp"
#include "so/plataforma.hpp"

namespace quelmo::partida {
namespace {

// A share of the whole machine, not of one processor: with 16 logical processors, 80% of one is
// 0.05 and passes, 40% is 0.025 and does not.
constexpr double PARTE_MINIMA_DA_MAQUINA = 0.03;
constexpr std::uint32_t THROTTLING_DA_EXECUCAO = 0x1;  // PROCESS_POWER_THROTTLING_EXECUTION_SPEED

// A Windows path for component-wise comparison: lower case, "\" only, no trailing separator.
std::string caminho_comparavel(std::string_view caminho) {
  // "D:/Jogos/X/" becomes "d:\jogos\x".
  std::string c = base::minusculas(caminho);
  for (char& ch : c)
    if (ch == '/') ch = '\\';
  while (c.size() > 1 && c.back() == '\\') c.pop_back();
  return c;
}

// pasta must already have gone through caminho_comparavel. A bare prefix is not enough:
// "d:\jogos\xy\a.exe" begins with "d:\jogos\x" but lies in another folder, which the separator
// test tells apart.
bool sob_a_pasta(const std::string& pasta, std::string_view caminho) {
  const std::string c = caminho_comparavel(caminho);
  if (!c.starts_with(pasta)) return false;
  // A drive's root ("c:\") already ends in the separator; any other folder must be followed by one.
  return pasta.ends_with('\\') || c.size() == pasta.size() || c[pasta.size()] == '\\';
}

// "PC\Jogador" and "jogador" both give "jogador"; a name without a separator is taken whole.
std::string conta_sem_dominio(std::string_view conta) {
  const auto barra = conta.find_last_of('\\');
  return base::minusculas(barra == std::string_view::npos ? conta : conta.substr(barra + 1));
}

class TabelaDosContadores final : public medicao::FonteDeProcessos {
 public:
  void atualizar() override {
    // A failed refresh leaves the previous list in place instead of emptying it.
    if (!medicao::atualizar_tabela(tabela_)) return;
    usos_.clear();
    usos_.reserve(tabela_.linhas.size());
    for (const auto& l : tabela_.linhas) usos_.push_back({l.processo.pid, l.processo.nome, l.cpu_de_um_pct});
  }
  const std::vector<medicao::UsoDeProcesso>& processos() const override { return usos_; }

 private:
  medicao::TabelaDeProcessos tabela_;
  std::vector<medicao::UsoDeProcesso> usos_;
};

}  // namespace

std::unique_ptr<medicao::FonteDeProcessos> tabela_para_os_contadores() {
  auto t = std::make_unique<TabelaDosContadores>();
  t->atualizar();
  return t;
}

std::vector<AmostraDeProcesso> amostrar_processos(const medicao::TabelaDeProcessos& tabela, std::uint32_t logicos) {
  // An unknown processor count of 0 is taken as 1, which avoids a division by zero.
  const double n = logicos == 0 ? 1.0 : static_cast<double>(logicos);
  std::vector<AmostraDeProcesso> r;
  r.reserve(tabela.linhas.size());
  for (const auto& l : tabela.linhas) {
    AmostraDeProcesso a;
    a.nome = base::utf8_com_substituicao(l.processo.nome);
    if (!l.processo.caminho.empty()) a.caminho = l.processo.caminho;
    a.cpu = l.cpu_de_um_pct / 100.0 / n;
    a.pid = l.processo.pid;
    a.pai = l.processo.pai;
    r.push_back(std::move(a));
  }
  return r;
}

std::optional<std::string> radical_do_jogo(std::string_view caminho_do_jogo) {
  std::string r = base::minusculas(base::radical_de(caminho_do_jogo));
  // Cuts the stem at the first separator, so "jogo-win64" gives "jogo" and matches its sibling
  // programs. Under three bytes there is no result, since so short a prefix would match unrelated
  // names: "ab_x" leaves "ab" and is dropped.
  if (const auto corte = r.find_first_of("-._"); corte != std::string::npos) r.resize(corte);
  if (r.size() < 3) return std::nullopt;
  return r;
}

std::vector<std::uint32_t> escolher_processos_para_acalmar(std::span<const AmostraDeProcesso> amostra,
                                                           std::uint32_t pid_do_jogo,
                                                           const std::optional<std::string>& caminho_do_jogo,
                                                           std::uint32_t pid_proprio) {
  std::optional<std::string> pasta;
  std::optional<std::string> radical;
  if (caminho_do_jogo) {
    if (auto p = base::pasta_de(*caminho_do_jogo); p && !p->empty()) pasta = caminho_comparavel(*p);
    radical = radical_do_jogo(*caminho_do_jogo);
  }
  std::vector<std::uint32_t> r;
  for (const auto& a : amostra) {
    // On Windows, pids 0 and 4 are the idle and System processes.
    if (a.pid == pid_do_jogo || a.pid <= 4 || a.pid == pid_proprio) continue;
    if (pid_proprio != 0 && a.pai == pid_proprio) continue;
    // Written as a negation so that a NaN is skipped as well.
    if (!(a.cpu >= PARTE_MINIMA_DA_MAQUINA)) continue;
    if (rede::e_programa_intocavel(a.nome)) continue;
    // Needs both paths; a process whose path could not be read is still held to the name test
    // below.
    if (pasta && a.caminho && sob_a_pasta(*pasta, *a.caminho)) continue;
    if (radical && base::minusculas(a.nome).starts_with(*radical)) continue;
    r.push_back(a.pid);
  }
  return r;
}

// The first reason that applies is returned, and an empty result means nothing here spares the
// process.
std::optional<std::string> motivo_para_poupar(const so::InformacaoDeProcesso& p, std::string_view usuario) {
  if (p.protegido) return std::string("processo protegido ou crítico do Windows");
  if (auto a = acesso::anticheat_do_processo(p.nome)) return "anti-cheat (" + std::string(acesso::nome_do_anticheat(*a)) + ")";
  // Must come before the account comparison, where an empty name would equal an empty usuario.
  if (p.usuario.empty()) return std::string("não deu para ler de qual conta ele é");
  if (conta_sem_dominio(p.usuario) != conta_sem_dominio(usuario)) return "roda em outra conta (" + p.usuario + ")";
  if (p.sessao == 0) return std::string("roda na sessão dos serviços");
  return std::nullopt;
}

ResultadoDeAcalmar acalmar_processo(std::uint32_t pid) {
  auto& c = so::controle();
  ResultadoDeAcalmar r;
  if (auto a = c.abrir(pid); !a) {
    r.codigo = a.error();
    return r;
  }
  auto classe = c.prioridade(pid);
  // A class of 0 counts as a failure even without an error, and is reported as access denied.
  if (!classe || *classe == 0) {
    r.codigo = classe ? so::ERRO_ACESSO_NEGADO : classe.error();
    return r;
  }
  if (*classe == so::PRIORIDADE_ALTA || *classe == so::PRIORIDADE_TEMPO_REAL) {
    r.tipo = ResultadoDeAcalmar::Tipo::Poupado;
    r.prioridade_anterior = *classe;
    r.motivo = *classe == so::PRIORIDADE_ALTA ? "prioridade alta" : "prioridade de tempo real";
    return r;
  }
  // Idle and below normal are left alone, as setting the class would raise an idle process. Both
  // still count as Acalmado.
  if (*classe != so::PRIORIDADE_OCIOSA && *classe != so::PRIORIDADE_ABAIXO_DO_NORMAL)
    if (auto d = c.definir_prioridade(pid, so::PRIORIDADE_ABAIXO_DO_NORMAL); !d) {
      r.codigo = d.error();
      return r;
    }
  r.tipo = ResultadoDeAcalmar::Tipo::Acalmado;
  r.prioridade_anterior = *classe;
  // The old masks are read first so that they can be put back; if they can't be read, EcoQoS is
  // left untouched. A failure here doesn't undo the result, it just leaves ecoqos_ligado false.
  if (auto eco = c.ecoqos(pid)) {
    r.controle_anterior = eco->controle;
    r.estado_anterior = eco->estado;
    r.ecoqos_ligado = static_cast<bool>(c.definir_ecoqos(pid, {THROTTLING_DA_EXECUCAO, THROTTLING_DA_EXECUCAO}));
  }
  return r;
}

}  // namespace quelmo::partida
