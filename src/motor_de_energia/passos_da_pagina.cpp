/*
 * Carries out the power page's steps: testing one candidate, listing neighbours, measuring the
 * machine as it stands, choosing among results and assembling the panel. Candidates are built over
 * a reading of the Balanced plan, so the steps that need them stop when that reading fails. Only
 * the candidate test changes the plan, and it sets its marker before doing so. Measuring and
 * scoring are delegated, and the panel is first gathered into a struct and then turned into JSON.
 */
#include "motor_de_energia/passos_da_pagina.hpp"

#include <algorithm>
#include <array>

#include "base/textos.hpp"
#include "energia/pasta_de_energia.hpp"
#include "jogos/titulo_do_jogo.hpp"
#include "motor_de_energia/gravar_candidato.hpp"
#include "motor_de_energia/torneio.hpp"
#include "so/plataforma.hpp"

namespace quelmo::motor_de_energia {
namespace {

// No entry ends in "1", because no_ppm strips that digit to reach these names. The size is written
// out and has to change with the list: a larger size than the entries given would leave empty
// names at the end.
constexpr std::array<std::string_view, 30> ALIASES_DO_PPM = {
    "PERFEPP",          "PERFAUTONOMOUS",   "PERFBOOSTMODE",       "PERFBOOSTPOL",    "PROCTHROTTLEMIN",
    "PROCTHROTTLEMAX",  "PROCFREQMAX",      "PERFINCPOL",          "PERFINCTHRESHOLD", "PERFINCTIME",
    "PERFDECPOL",       "PERFDECTHRESHOLD", "PERFDECTIME",         "LATENCYHINTPERF", "LATENCYHINTEPP",
    "LATENCYHINTUNPARK", "CPMINCORES",      "CPMAXCORES",          "CPINCREASETIME",  "CPDECREASETIME",
    "CPCONCURRENCY",    "CPDISTRIBUTION",   "CPHEADROOM",          "MODULEUNPARKPOLICY", "COMPLEXUNPARKPOLICY",
    "SMTUNPARKPOLICY",  "SCHEDPOLICY",      "SHORTSCHEDPOLICY",    "ASPM",            "USBSELECTIVESUSPEND"};

bool no_ppm(std::string_view alias) {
  // The whole name is tried first, then again after each trailing "1" is dropped: PERFINCTIME1
  // misses, becomes PERFINCTIME and matches. Each pass shortens the name, so the loop ends.
  while (true) {
    for (auto a : ALIASES_DO_PPM)
      if (base::iguais_sem_caixa_ascii(alias, a)) return true;
    if (!alias.ends_with('1')) return false;
    alias.remove_suffix(1);
  }
}

}  // namespace

// Kept within 10 to 60: 0 becomes 10, 25 stays, 600 becomes 60.
std::uint64_t segundos_do_passo(std::uint64_t segundos) { return std::clamp<std::uint64_t>(segundos, 10, 60); }

std::vector<std::string> aliases_do_teste(std::vector<std::string> controlados, const Candidato& candidato) {
  // The search runs over the growing list, so an alias repeated among the candidate's changes is
  // added once.
  for (const auto& m : candidato.mudancas)
    if (std::find(controlados.begin(), controlados.end(), m.alias) == controlados.end()) controlados.push_back(m.alias);
  return controlados;
}

Resultado<MedicaoDoCandidato> testar_candidato(const FerramentasDeMedicao& f, const Candidato& candidato,
                                               const std::optional<std::string>& processo, std::uint64_t segundos,
                                               std::uint32_t repeticoes) {
  // Both readings come before the marker and the write, so a failure to read Balanced returns with
  // nothing marked and nothing changed.
  const auto maquina = energia::retrato_de_energia();
  auto balanced = energia::ler_ajustes_do_plano(energia::GUID_EQUILIBRADO);
  if (!balanced) return falha(balanced.error());
  const auto aliases = aliases_do_teste(gerar_candidatos(maquina, balanced->ajustes).controlados, candidato);
  // Before the plan changes: a crash from here on is undone at the next start.
  (void)energia::marcar_teste_em_andamento(true);
  auto escrito = gravar_candidato_no_plano(candidato, aliases);
  if (!escrito) return falha(escrito.error());
  // Runs only after the write succeeded, so the figures belong to the candidate's settings and not
  // to whatever was active before.
  auto m = medir_candidato(f, candidato.id, processo, segundos_do_passo(segundos), repeticoes);
  if (!m) return falha(m.error());
  m->aplicacao = aplicacao_para_json(*escrito);
  return m;
}

Resultado<std::vector<Candidato>> candidatos_vizinhos(const Parametros& parametros) {
  const auto maquina = energia::retrato_de_energia();
  auto balanced = energia::ler_ajustes_do_plano(energia::GUID_EQUILIBRADO);
  if (!balanced) return falha(balanced.error());
  std::vector<Candidato> r;
  // The number is taken from the list's size before the push, so the first neighbour is "refino-1"
  // and the ids have no gaps.
  for (const auto& p :
       gerar_vizinhos(parametros, maquina.formato == energia::FormatoDaMaquina::Notebook, maquina.controle))
    r.push_back(montar_candidato(maquina, balanced->ajustes, "refino-" + std::to_string(r.size() + 1),
                                 PapelDoCandidato::Refino, p));
  return r;
}

Resultado<MedicaoDoCandidato> medir_configuracao_atual(const FerramentasDeMedicao& f,
                                                       const std::optional<std::string>& processo,
                                                       std::uint64_t segundos, std::uint32_t repeticoes) {
  return medir_candidato(f, "atual", processo, segundos_do_passo(segundos), repeticoes);
}

std::optional<Escolha> escolher_entre_medidos(const std::vector<ResultadoDoCandidato>& resultados,
                                              std::string_view base) {
  return pontuar_candidatos(corrigir_deriva_pela_base(resultados, base), base);
}

std::vector<energia::AjusteLido> selecionar_ppm(const std::vector<energia::AjusteLido>& leitura) {
  std::vector<energia::AjusteLido> r;
  // A setting without an alias has no name to compare and is left out.
  for (const auto& a : leitura)
    if (a.alias && no_ppm(*a.alias)) r.push_back(a);
  return r;
}

Resultado<PainelDeEnergia> montar_painel_de_energia() {
  PainelDeEnergia p;
  p.impressao = energia::retrato_de_energia();
  auto balanced = energia::ler_ajustes_do_plano(energia::GUID_EQUILIBRADO);
  if (!balanced) return falha(balanced.error());
  p.bateria = gerar_candidatos(p.impressao, balanced->ajustes);
  // An active plan that cannot be read leaves ppm_atual empty; the panel is still delivered.
  if (auto ativo = energia::ler_ajustes_do_plano(p.impressao.plano_ativo.value_or("")))
    p.ppm_atual = selecionar_ppm(ativo->ajustes);
  // The plan is recognised by its name, ASCII case ignored; without a name the answer is false.
  p.plano_quelmo_ativo =
      p.impressao.plano_ativo_nome && base::iguais_sem_caixa_ascii(*p.impressao.plano_ativo_nome, "quelmo");
  p.backup = energia::ler_backup_de_energia();
  p.perfis_de_jogo = ler_perfis_de_jogo();
  // One title per profile, in the same order: the JSON joins the two lists by index.
  for (const auto& perfil : p.perfis_de_jogo) p.titulos_dos_perfis.push_back(jogos::titulo_do_jogo(perfil.executavel));
  p.dinamico = energia::ler_modo_dinamico();
  const auto elevado = so::sistema().elevado();
  // When elevation cannot be determined, the panel shows it as not elevated.
  p.elevado = elevado && *elevado;
  p.teste_interrompido = energia::teste_em_andamento_existe();
  return p;
}

json::JsonOrdenado painel_para_json(const PainelDeEnergia& p) {
  using J = json::JsonOrdenado;
  J ppm = J::array();
  for (const auto& a : p.ppm_atual) ppm.push_back(energia::ajuste_lido_para_json(a));
  J j = J::object();
  j["impressao"] = energia::retrato_para_json(p.impressao);
  j["bateria"] = json::escrever(p.bateria);
  j["ppm_atual"] = std::move(ppm);
  j["plano_quelmo_ativo"] = p.plano_quelmo_ativo;
  // Without a backup the key is still written, with null.
  j["backup"] = p.backup ? json::escrever(*p.backup) : J(nullptr);
  j["perfis_de_jogo"] = json::escrever(p.perfis_de_jogo);
  // Adds the title to each profile object already written above, so it has to follow that line.
  // Both bounds are checked, which keeps the index inside the shorter of the two lists.
  for (std::size_t i = 0; i < p.titulos_dos_perfis.size() && i < j["perfis_de_jogo"].size(); ++i)
    j["perfis_de_jogo"][i]["titulo"] = p.titulos_dos_perfis[i];
  j["dinamico"] = p.dinamico;
  j["elevado"] = p.elevado;
  j["teste_interrompido"] = p.teste_interrompido;
  return j;
}

}  // namespace quelmo::motor_de_energia
