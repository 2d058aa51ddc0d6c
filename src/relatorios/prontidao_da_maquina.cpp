/*
 * Checks four conditions of the running Windows through the registry, powercfg, PowerShell and the
 * hardware summary, and turns those that hold into findings. examinar_prontidao asks about them in
 * turn; the readers here answer with an empty optional or list both when there is nothing to
 * report and when the reading failed, so the caller has a single case to skip. The parsers outside
 * the anonymous namespace take plain text and run no command. The one state shared between calls
 * is the short-lived list of power plans, kept with the platform object and guarded by its own
 * mutex.
 */
#include "relatorios/prontidao_da_maquina.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <mutex>

#include "acesso/brancos.hpp"
#include "acesso/powershell.hpp"
#include "acesso/programas.hpp"
#include "acesso/registro.hpp"
#include "acesso/resumo_do_sistema.hpp"
#include "acesso/sondas.hpp"
#include "ajustes/leituras.hpp"
#include "ajustes/prontidao.hpp"
#include "base/json.hpp"
#include "base/textos.hpp"
#include "mudancas/setters.hpp"
#include "relatorios/saida_do_powershell.hpp"
#include "scripts/suporte_ps.hpp"
#include "so/plataforma.hpp"

namespace quelmo::relatorios {
namespace {

using diagnostico::AchadoDaMaquina;
using diagnostico::FixLocation;
using diagnostico::OrigemDoAchado;
using diagnostico::Severity;

// Compared without regard to case. A GUID does not change with the display language, so
// plano_de_terceiro tries these before the names.
constexpr std::array<std::string_view, 4> GUIDS_DO_WINDOWS = {
    "381b4222-f694-41f0-9685-ff5bb260df2e", "8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c",
    "a1841308-3541-4fab-bc81-f71556f20b4a", "e9a42b02-d5df-448d-aa00-03f14749eb61"};
// Both these and the plan's name go through normalizar_nome_do_plano before the comparison. They
// are searched for as parts of a name: a copy called "Balanced 2" still counts as one of Windows'
// plans.
constexpr std::array<std::string_view, 8> NOMES_DO_WINDOWS = {
    "equilibrado",         "balanced",    "alto desempenho",   "high performance",
    "economia de energia", "power saver", "desempenho máximo", "ultimate performance"};
// A list younger than this is reused; at exactly ten seconds powercfg runs again.
constexpr auto VALIDADE_DA_LISTA = std::chrono::seconds(10);

struct ListaGuardada {
  std::mutex trava;
  // Empty until the first successful powercfg run; a failed run leaves it as it was.
  std::optional<so::Duracao> lida_em;
  std::vector<PlanoListado> planos;
};
// The run's: a new run (or a test's machine) lists the plans afresh.
ListaGuardada& lista_guardada() {
  return so::plataforma().pertences.obter<ListaGuardada>([] { return std::make_shared<ListaGuardada>(); });
}

// Keeps ASCII letters, digits and spaces and drops every other byte, so accents play no part in
// the match: "Desempenho máximo" becomes "desempenho mximo", and so does the table's entry.
std::string normalizar_nome_do_plano(std::string_view nome) {
  std::string r;
  for (char c : base::minusculas(nome))
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ') r.push_back(c);
  return r;
}

// Hands out the kept list while it is fresh, otherwise runs powercfg and keeps what was parsed.
// None means the run failed; nothing is stored then, so the next call tries again.
std::optional<std::vector<PlanoListado>> planos_do_powercfg() {
  auto& l = lista_guardada();
  const so::Duracao agora = so::relogio().monotonico();
  {
    std::lock_guard g(l.trava);
    // The returned copy is made with the lock still held, because another thread may replace the
    // vector.
    if (l.lida_em && agora - *l.lida_em < VALIDADE_DA_LISTA) return l.planos;
  }
  // Never held while powercfg runs: two probes at once may both run it, and the later store wins.
  const auto r = acesso::rodar_programa("powercfg", {"/list"}, 60);
  if (!r || !r->sucesso) return std::nullopt;
  auto planos = interpretar_planos_listados(r->saida_padrao);
  std::lock_guard g(l.trava);
  // Read again after the run, so the time powercfg took does not count towards the list's age.
  l.lida_em = so::relogio().monotonico();
  l.planos = planos;
  return planos;
}

// Three independent signs, each adding its own phrase, so one finding can name several reasons.
// For the two keys only the answer Presente counts; any other adds nothing.
std::vector<std::string> motivos_do_reinicio() {
  std::vector<std::string> motivos;
  using P = ajustes::PresencaDaChave;
  if (ajustes::chave_hklm_existe(R"(SOFTWARE\Microsoft\Windows\CurrentVersion\Component Based Servicing\RebootPending)") ==
      P::Presente)
    motivos.emplace_back("instalação de componente do Windows");
  if (ajustes::chave_hklm_existe(R"(SOFTWARE\Microsoft\Windows\CurrentVersion\WindowsUpdate\Auto Update\RebootRequired)") ==
      P::Presente)
    motivos.emplace_back("atualização do Windows");
  const auto v = acesso::ler_valor_do_registro("HKLM", R"(SYSTEM\CurrentControlSet\Control\Session Manager)",
                                               "PendingFileRenameOperations");
  // The value's existence is the sign; its contents are not looked at. Absent and AbsentKey arrive
  // inside a successful read, so they are ruled out separately from a failed one.
  if (v && v->kind != mudancas::TipoDeValorAnterior::Absent && v->kind != mudancas::TipoDeValorAnterior::AbsentKey)
    motivos.emplace_back("arquivo aguardando substituição");
  return motivos;
}

// A failed run, blank or unparsable output and a disk that is not mechanical all give none, so the
// finding needs a positive answer from the script.
std::optional<std::string> paginacao_mecanica() {
  const auto r = acesso::rodar_powershell(scripts::PAGINACAO_NO_DISCO, 120);
  if (!r || !r->sucesso || acesso::aparar_brancos(r->saida_padrao).empty()) return std::nullopt;
  const auto p = interpretar_paginacao_no_disco(r->saida_padrao);
  if (!p || !p->Mecanico) return std::nullopt;
  return p->Name;
}

// The active GUID and the plan names come from two different readings, joined here by GUID. An
// active plan missing from the list gives none, as there would be no name to show.
std::optional<std::string> nome_do_plano_de_terceiro() {
  const auto ativo = acesso::ler_plano_ativo();
  if (!ativo) return std::nullopt;
  const auto planos = planos_do_powercfg();
  if (!planos) return std::nullopt;
  // The first row with the active GUID decides: the loop returns there whether or not the plan is
  // a third party's.
  for (const auto& p : *planos)
    if (base::iguais_sem_caixa_ascii(p.guid, *ativo)) return plano_de_terceiro(*ativo, p) ? std::optional(p.nome) : std::nullopt;
  return std::nullopt;
}

AchadoDaMaquina prontidao(std::string id, std::string title, std::string measured, std::string advice) {
  return diagnostico::correcao_do_achado(OrigemDoAchado::Prontidao, std::move(id), std::move(title), std::move(measured),
                                    std::move(advice), Severity::Important, FixLocation::Software);
}

}  // namespace

std::optional<RawPaginacao> interpretar_paginacao_no_disco(std::string_view saida) {
  return ler_json_da_saida<RawPaginacao>(saida, [](const json::Valor& v) -> Resultado<RawPaginacao> {
    // An array or a bare value is refused before any key is read.
    if (!v.e_objeto()) return v.erro_tipo("struct RawPaginacao");
    json::LeitorDeObjeto l(v, "struct RawPaginacao");
    RawPaginacao p;
    p.Name = l.campo<std::string>("Name");
    p.Mecanico = l.campo<bool>("Mecanico");
    return l.concluir(std::move(p));
  });
}

// Relies on the shape of a row and not on its words, which change with the language of Windows. In
// "GUID: 381b4222-f694-41f0-9685-ff5bb260df2e  (Equilibrado) *" the text after the first colon
// yields the GUID from its first 36 characters and "Equilibrado" from the parentheses; the
// asterisk is ignored.
std::vector<PlanoListado> interpretar_planos_listados(std::string_view saida) {
  std::vector<PlanoListado> planos;
  base::cada_linha(saida, [&](std::string_view linha) {
    const auto dois_pontos = linha.find(':');
    if (dois_pontos == std::string_view::npos) return;
    const std::string_view resto = acesso::aparar_brancos(linha.substr(dois_pontos + 1));
    const std::string guid = base::cortar_em_pontos_de_codigo(resto, 36);
    // Drops titles and other lines that happen to hold a colon. Only the number of hyphens is
    // tested, not that the rest is hexadecimal.
    if (std::count(guid.begin(), guid.end(), '-') != 4) return;
    std::string nome;
    // Taking the last closing parenthesis keeps names that have their own: "(Jogos (noite))" gives
    // "Jogos (noite)". The order test below keeps the length from wrapping around.
    const auto abre = resto.find('('), fecha = resto.rfind(')');
    if (abre != std::string_view::npos && fecha != std::string_view::npos && fecha > abre)
      nome = std::string(resto.substr(abre + 1, fecha - abre - 1));
    planos.push_back({guid, std::move(nome)});
  });
  return planos;
}

bool plano_de_terceiro(std::string_view guid_ativo, const PlanoListado& plano) {
  std::string_view g = acesso::aparar_brancos(guid_ativo);
  while (!g.empty() && (g.front() == '{' || g.front() == '}')) g.remove_prefix(1);
  while (!g.empty() && (g.back() == '{' || g.back() == '}')) g.remove_suffix(1);
  // Text of any other length cannot equal a GUID of the table, so the name alone decides then.
  if (g.size() == 36)
    for (auto w : GUIDS_DO_WINDOWS)
      if (base::iguais_sem_caixa_ascii(g, w)) return false;
  const std::string nome = normalizar_nome_do_plano(plano.nome);
  for (auto w : NOMES_DO_WINDOWS)
    if (nome.find(normalizar_nome_do_plano(w)) != std::string::npos) return false;
  // The program's own plan is a copy of Balanced named "QUELMO": reporting it would offer a fix
  // that applies that very plan.
  return !mudancas::achar_plano_quelmo_na_lista({acesso::PlanoDaLista{base::minusculas_ascii(plano.guid), plano.nome}});
}

std::vector<AchadoDaMaquina> examinar_prontidao() {
  std::vector<AchadoDaMaquina> r;
  if (const auto motivos = motivos_do_reinicio(); !motivos.empty())
    r.push_back(prontidao("reinicio", "Reinício pendente", "Aguardando reinício por: " + base::juntar(motivos, ", ") + ".",
                          "Parte das mudanças de sistema só passa a valer depois de reiniciar. Vazezevr antes disso "
                          "costuma dar a impressão de que nada funcionou — o ajuste foi aplicado, mas o Windows ainda não "
                          "o assumiu. Reinicie antes de medir qualquer coisa."));
  // The disk type is tested first, so TRIM is not even read unless the system disk is an SSD.
  if (acesso::resumo_de_hardware().disco_do_sistema == acesso::TipoDeDisco::Ssd && ajustes::ler_trim_ligado() == false)
    r.push_back(prontidao("trim", "TRIM desligado num SSD", "O Windows não está avisando o disco sobre blocos apagados.",
                          "Sem esse aviso o SSD vai perdendo velocidade de escrita com o tempo, e a queda é gradual o "
                          "bastante para ninguém associar à causa. Costuma ser resultado de um \"tutorial de vazezevção\" "
                          "antigo. Religar é imediato e não tem contraindicação."));
  if (const auto nome = paginacao_mecanica())
    r.push_back(prontidao("paginacao", "Arquivo de paginação num disco mecânico", "O arquivo está em " + *nome + ".",
                          "Quando a memória acaba, o Windows recorre a este arquivo — e aqui ele está na peça mais lenta "
                          "da máquina, justamente no pior momento. Mover para o disco do sistema, se ele for SSD, muda de "
                          "forma perceptível o comportamento em travadas."));
  if (const auto nome = nome_do_plano_de_terceiro())
    r.push_back(prontidao("plano_de_terceiro", "O plano de energia ativo não é do Windows",
                          "Plano em uso: \"" + *nome + "\".",
                          "Programas de vazezevção e fabricantes de notebook criam planos de energia próprios e os deixam "
                          "ativos. Alguns são bons; outros limitam o processador para economizar bateria, e quem instalou "
                          "já desinstalou o programa faz tempo. O QUELMO não mexe nele sem você mandar — mas você merece "
                          "saber que o plano em uso não é nenhum dos que o Windows traz."));
  // All four are Important: the stable sort keeps this order.
  std::stable_sort(r.begin(), r.end(), [](const auto& a, const auto& b) { return a.severity < b.severity; });
  return r;
}


}  // namespace quelmo::relatorios
