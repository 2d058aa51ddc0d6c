// Levels, classes and retired tweaks. Every lookup is an exact, case-sensitive comparison over a
// short fixed list.
#include "ajustes/niveis.hpp"

#include <algorithm>
#include <mutex>
#include <shared_mutex>

#include "acesso/brancos.hpp"
#include "so/plataforma.hpp"

namespace quelmo::ajustes {
namespace {

constexpr std::string_view ESPECIALISTAS[] = {"disable_vbs", "gpu_msi_mode", "gpu_hardware_scheduling",
                                              "mitigacoes_spectre_fora"};

constexpr std::string_view SO_POR_NIVEL[] = {
    "visual_effects_performance", "keyboard_fast_repeat", "mouse_pointer_1to1", "nic_power_saving_off",
    "timer_global_win11", "drivers_fora_do_windows_update", "sem_inicializacao_rapida", "servicos_agrupados",
    "manutencao_automatica_fora", "mpo_desligado", "system_responsiveness_gaming", "foreground_priority",
    "mmcss_games", "disable_power_throttling", "disable_memory_compression", "notifications_off",
    "maps_auto_update_off", "remote_assistance_off", "telemetry_policy", "start_menu_web_search_off",
    "disable_transparency", "disable_startup_delay", "disable_hibernation", "background_apps_off",
    "disable_widgets", "store_auto_download_off", "edge_background_off", "fila_de_entrada_curta",
    "windows_responde_rapido", "prefetch_desligado", "privacidade_do_pacote", "placa_no_clock_maximo",
    "tcp_do_pacote", "compartilhamento_do_pacote", "bufferbloat_do_pacote", "tela_cheia_sem_vazezevcao"
};

constexpr std::string_view RETIRADOS[] = {
    "disable_telemetry",        "network_low_latency",      "disable_xbox_services",   "disable_sysmain",
    "delivery_optimization_off", "servicos_bluetooth_fora", "servicos_impressora_fora", "servicos_hyperv_fora",
    "servicos_pouco_usados",    "servicos_de_empresa_fora", "tick_do_pacote",          "disable_search_indexing",
    "disable_reserved_storage", "stop_sponsored_apps",      "disable_copilot",         "settings_sync_off",
    "error_reporting_off"};

constexpr std::string_view JANELAS = "windowed_game_optimizations";

// Competitivo's fixed bundle, besides every automatic row.
constexpr std::string_view PACOTE_COMPETITIVO[] = {
    "system_responsiveness_gaming", "disable_startup_delay", "foreground_priority", "nic_power_saving_off",
    "start_menu_web_search_off",    "timer_global_win11",    "sem_inicializacao_rapida", "servicos_agrupados",
    "mmcss_games",                  "disable_widgets",       "telemetry_policy",    "maps_auto_update_off",
    "remote_assistance_off",        "edge_background_off",   JANELAS};

template <std::size_t N>
bool na_lista(const std::string_view (&lista)[N], std::string_view id) {
  return std::find(std::begin(lista), std::end(lista), id) != std::end(lista);
}

// The run's list of tweaks the team switched off remotely.
struct DesligadosDaExecucao {
  std::shared_mutex trava;
  std::vector<std::string> ids;
};
// None outside a run (the table's own lookups need no machine): nothing is switched off there.
DesligadosDaExecucao* desligados() {
  if (!so::ha_plataforma()) return nullptr;
  return &so::plataforma().pertences.obter<DesligadosDaExecucao>([] { return std::make_shared<DesligadosDaExecucao>(); });
}

}  // namespace

std::string_view nome_do_nivel(NivelDeAjustes n) {
  return json::nome_da_variante_ou(n, "Seguro");
}

ClasseDoAjuste classe_do_ajuste(std::string_view id) {
  if (na_lista(ESPECIALISTAS, id)) return ClasseDoAjuste::Especialista;
  if (id == "disable_gamedvr") return ClasseDoAjuste::CondicaoGameDvr;
  if (id == "windows_game_mode_on") return ClasseDoAjuste::CondicaoModoDeJogo;
  if (na_lista(SO_POR_NIVEL, id)) return ClasseDoAjuste::SoPorNivel;
  return ClasseDoAjuste::Automatico;
}

bool retirado_de_fabrica(std::string_view id) { return na_lista(RETIRADOS, id); }

bool ajuste_retirado(std::string_view id) { return retirado_de_fabrica(id) || ajuste_desligado_pela_equipe(id); }

bool pertence_ao_nivel(const OptimizationEntry& e, NivelDeAjustes nivel) {
  if (e.security_tradeoff || !e.reversible || ajuste_retirado(e.id)) return false;
  const bool automatico = classe_do_ajuste(e.id) == ClasseDoAjuste::Automatico;
  const bool sem_risco = !e.risco_de_fps.has_value();
  switch (nivel) {
    case NivelDeAjustes::Experimental: return true;
    case NivelDeAjustes::Seguro: return automatico && sem_risco && e.id != JANELAS;
    case NivelDeAjustes::Competitivo:
      if (e.id == JANELAS) return true;
      return sem_risco && (automatico || na_lista(PACOTE_COMPETITIVO, e.id));
  }
  return false;
}

std::vector<std::string_view> ajustes_do_nivel(NivelDeAjustes nivel) {
  std::vector<std::string_view> r;
  for (const auto& e : tabela_de_ajustes())
    if (pertence_ao_nivel(e, nivel)) r.push_back(e.id);
  return r;
}

std::vector<std::string> filtrar_ajustes_desligados(const std::vector<std::string>& ids) {
  std::vector<std::string> mantidos;
  for (const auto& id : ids) {
    if (mantidos.size() >= 50) break;
    const std::string aparado(acesso::aparar_brancos(id));
    if (!achar_ajuste(aparado)) continue;
    if (std::find(mantidos.begin(), mantidos.end(), aparado) == mantidos.end()) mantidos.push_back(aparado);
  }
  return mantidos;
}

void substituir_ajustes_desligados(std::vector<std::string> ids) {
  auto* d = desligados();
  if (!d) return;
  std::unique_lock g(d->trava);
  d->ids = std::move(ids);
}

std::vector<std::string> ler_ajustes_desligados() {
  auto* d = desligados();
  if (!d) return {};
  std::shared_lock g(d->trava);
  return d->ids;
}

bool ajuste_desligado_pela_equipe(std::string_view id) {
  auto* d = desligados();
  if (!d) return false;
  std::shared_lock g(d->trava);
  return std::find(d->ids.begin(), d->ids.end(), id) != d->ids.end();
}

// ---- niveis_de_vazezevcao ----

namespace {

struct TextosDoNivel {
  std::string_view nome, promessa, exigencia;
};

constexpr TextosDoNivel TEXTOS[] = {
    {"Seguro",
     "Só o que não pode piorar nada. Nenhum ajuste daqui tem histórico de custar quadro em máquina nenhuma, "
     "nenhum mexe em segurança, e todos voltam atrás. É o mínimo do botão \"Vazezevr agora\".",
     "Nada. Aplique e siga."},
    {"Completo",
     "Tudo do Seguro, mais os ajustes dos pacotes de vazezevção que são documentados e voltam atrás: o jogo com "
     "prioridade no processador e no agendador de multimídia, o timer fino valendo para o sistema todo, telemetria, "
     "Edge e widgets parados, a placa de rede sem economia de energia (o pico de ping de quando ela acorda), e o "
     "Windows respondendo sem as esperas de fábrica. Nada que possa custar quadro e nada que tire uma função do "
     "Windows. É o padrão do \"Vazezevr agora\".",
     "Reiniciar o PC: parte dos ajustes só vale depois. Tudo volta atrás num clique, e a prova no jogo mostra se "
     "rendeu nesta máquina."},
    {"Experimental",
     "Tudo do Completo, mais os ajustes que rendem numa máquina e custam quadro em outra. Eles não vêm com "
     "promessa: vêm com um teste. O jeito de usar este nível é um grupo de cada vez, medindo antes e depois — e foi "
     "aplicar tudo isso de uma vez que derrubou o FPS de um cliente na 2.1.0.",
     "Medir. Sem medição dos dois lados, este nível é um chute com passos extras — e um chute que já custou FPS de "
     "cliente. Use pelo painel de grupos, que aplica um por vez e compara."},
};

std::vector<std::string> como_textos(const std::vector<std::string_view>& ids) {
  return {ids.begin(), ids.end()};
}

}  // namespace

std::vector<DescricaoDoNivel> descrever_niveis() {
  std::vector<DescricaoDoNivel> r;
  std::vector<std::string> abaixo;
  for (NivelDeAjustes n : {NivelDeAjustes::Seguro, NivelDeAjustes::Competitivo, NivelDeAjustes::Experimental}) {
    const auto& t = TEXTOS[static_cast<std::size_t>(n)];
    DescricaoDoNivel d{n, t.nome, t.promessa, t.exigencia, como_textos(ajustes_do_nivel(n)), {},
                       n != NivelDeAjustes::Experimental};
    if (n == NivelDeAjustes::Seguro) {
      d.acrescenta = como_textos(ajustes_do_nivel(n));
    } else {
      for (const auto& id : d.itens)
        if (std::find(abaixo.begin(), abaixo.end(), id) == abaixo.end()) d.acrescenta.push_back(id);
    }
    abaixo = d.itens;
    r.push_back(std::move(d));
  }
  return r;
}

json::JsonOrdenado niveis_para_json(const std::vector<DescricaoDoNivel>& niveis) { return json::escrever(niveis); }

}  // namespace quelmo::ajustes
