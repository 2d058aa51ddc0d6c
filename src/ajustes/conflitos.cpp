/*
 * Holds a fixed table of pairs of tweaks that interfere with each other and picks out the pairs
 * whose two sides are both applied. Each row carries its own id, the ids of the two tweaks, the
 * kind of conflict and two texts for the user, one on what happens and one on what to do. Nothing
 * here blocks or changes a tweak: the caller passes the applied ids and receives the matching
 * rows. The tweak ids must be spelled exactly as the caller's, because a row with a mistyped id
 * simply never matches.
 */
#include "ajustes/conflitos.hpp"

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>

namespace quelmo::ajustes {
namespace {

// clang-format off
constexpr std::array<ConflitoEntreAjustes, 5> CONFLITOS = {{
    {"hpet_e_boot", "remove_forced_hpet", "clear_boot_limits", TipoDeConflito::MesmoLugar,
     "Os dois escrevem na configuração de inicialização pelo bcdedit, e os dois exigem reiniciar. Aplicados na mesma sessão, o resultado final depende de qual rodou por último — e como os dois só valem depois do reinício, uma medição feita antes dele mede a máquina de antes, sem nenhum dos dois.",
     "Não é problema aplicar os dois: eles escrevem valores diferentes e não se sobrepõem. O cuidado é com a MEDIÇÃO — reinicie antes de medir, senão o teste do grupo H vai comparar duas vezes a mesma configuração."},
    {"compressao_e_sysmain", "disable_memory_compression", "disable_sysmain", TipoDeConflito::JuntosCustamCaro,
     "Os dois tiram muletas de memória ao mesmo tempo. Sem a compressão, o que não cabe vai para o disco; sem o SysMain, o Windows para de adiantar leitura do que costuma ser usado. Cada um sozinho é uma troca defensável em máquina com folga — juntos, numa máquina apertada, somam-se e o sintoma é engasgo de carregamento no meio da partida.",
     "Com 16 GB ou menos, aplique no máximo um dos dois e meça. Se o jogo está num disco mecânico, NÃO desligue o SysMain: é justamente nesse disco que ele adianta leitura."},
    {"prioridade_e_mmcss", "foreground_priority", "mmcss_games", TipoDeConflito::MesmoLugar,
     "Os dois mexem em quem ganha processador, por caminhos diferentes: o primeiro muda a fatia da janela em primeiro plano, e o segundo eleva a prioridade das tarefas de jogo pelo agendador de multimídia. Aplicados juntos, o efeito de um esconde o do outro numa medição — e se o FPS piorar, não dá para saber qual dos dois foi.",
     "Os dois estão no MESMO grupo do protocolo (B) justamente por isso: eles são testados juntos ou nenhum, e o veredito é do par. Testar um de cada vez aqui daria uma resposta que não se confirma."},
    {"hags_e_msi", "gpu_hardware_scheduling", "gpu_msi_mode", TipoDeConflito::MesmoLugar,
     "Os dois mudam como o trabalho chega à placa de vídeo — um passa a fila para a própria GPU gerenciar, o outro muda como ela avisa o processador de que terminou. Os dois exigem reiniciar e os dois são dos que mais variam entre máquinas. Aplicados juntos e o FPS caindo, o culpado é um dos dois e não há como saber qual sem desfazer um.",
     "Estão no mesmo grupo (C) e são testados juntos. Se o grupo C piorar, desfaça o agendamento por hardware primeiro: ele é o que tem o histórico de custar quadro em combinação de placa e driver."},
    {"plano_e_throttling", "plano_quelmo", "disable_power_throttling", TipoDeConflito::DependeDoOutro,
     "A limitação de energia por processo age sobre programas que o Windows considera de segundo plano. Com o plano QUELMO ativo — estado mínimo em 100% e preferência de desempenho no máximo —, boa parte do que ela faria já não acontece. Desligá-la sem o plano ativo tem efeito bem maior do que com ele.",
     "Aplique o plano primeiro e meça. Se o grupo A já resolveu, a limitação por processo vira um ajuste sem efeito visível nesta máquina — e saber disso é melhor que aplicar e achar que ajudou."},
}};
// clang-format on

bool contem(std::span<const std::string> ids, std::string_view id) {
  // The comparison is exact, case included. It walks the whole list when the id is absent, which
  // stays cheap with five rows and at most two searches for each.
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace

// MesmoLugar is handed over as the name to fall back on, so a kind that has no name still gives a
// usable text.
std::string_view nome_do_tipo_de_conflito(TipoDeConflito t) {
  return json::nome_da_variante_ou(t, "MesmoLugar");
}

// The span looks into a constant that lives as long as the program, so callers may keep it.
std::span<const ConflitoEntreAjustes> tabela_de_conflitos() { return CONFLITOS; }

// The answer follows the table's order, not that of `aplicados`, and a repeated id does not repeat
// a row. With disable_sysmain, mmcss_games and disable_memory_compression applied, only
// compressao_e_sysmain comes back: mmcss_games lacks its partner foreground_priority. An empty
// list gives an empty answer.
std::vector<ConflitoEntreAjustes> conflitos_presentes(std::span<const std::string> aplicados) {
  std::vector<ConflitoEntreAjustes> r;
  for (const auto& c : CONFLITOS)
    if (contem(aplicados, c.um) && contem(aplicados, c.outro)) r.push_back(c);
  return r;
}

}  // namespace quelmo::ajustes
