// The tweak table: lookups, the action kinds' labels and log forms, and the caution rows.
#include <algorithm>
#include <fmt/format.h>

#include "ajustes/ajuste.hpp"
#include "base/visitas.hpp"
#include "ajustes/tabela_interna.hpp"

namespace quelmo::ajustes {
namespace {

// The log's quoting of a text: double quotes, with backslashes and quotes escaped.
std::string entre_aspas(std::string_view t) {
  std::string r = "\"";
  for (char c : t) {
    switch (c) {
      case '\\': r += "\\\\"; break;
      case '"': r += "\\\""; break;
      case '\n': r += "\\n"; break;
      case '\r': r += "\\r"; break;
      case '\t': r += "\\t"; break;
      default: r += c;
    }
  }
  return r + "\"";
}

std::string_view booleano(bool b) { return b ? "true" : "false"; }

}  // namespace

std::string_view nome_da_categoria(OptimizationCategory c) {
  switch (c) {
    case OptimizationCategory::System: return "System";
    case OptimizationCategory::Gaming: return "Gaming";
    case OptimizationCategory::Network: return "Network";
    case OptimizationCategory::Startup: return "Startup";
    case OptimizationCategory::Privacy: return "Privacy";
  }
  return "System";
}

std::string_view nome_do_ganho(ExpectedGain g) {
  switch (g) {
    case ExpectedGain::Measurable: return "Measurable";
    case ExpectedGain::Situational: return "Situational";
    case ExpectedGain::Responsiveness: return "Responsiveness";
    case ExpectedGain::NoGain: return "NoGain";
  }
  return "NoGain";
}

std::string_view nome_do_custo(CustoDeFps c) {
  switch (c) {
    case CustoDeFps::FpsMedio: return "FpsMedio";
    case CustoDeFps::UmPorCentoPior: return "UmPorCentoPior";
    case CustoDeFps::Engasgo: return "Engasgo";
    case CustoDeFps::Boost: return "Boost";
  }
  return "FpsMedio";
}

std::string_view rotulo_do_custo(CustoDeFps c) {
  switch (c) {
    case CustoDeFps::FpsMedio: return "pode custar FPS";
    case CustoDeFps::UmPorCentoPior: return "pode piorar os quadros ruins";
    case CustoDeFps::Engasgo: return "pode causar engasgo";
    case CustoDeFps::Boost: return "pode segurar o turbo do processador";
  }
  return "pode custar FPS";
}

std::uint8_t tipo_da_acao(const OptimizationAction& a) {
  if (const auto* r = std::get_if<acao::Registry>(&a)) return static_cast<std::uint8_t>(r->value.index());
  return static_cast<std::uint8_t>(a.index() + 2);
}

std::string rotulo_da_acao(const OptimizationAction& a) {
  return std::visit(
      base::Visitas{
          [](const acao::Registry& r) { return fmt::format("registro {}\\…\\{}", r.hive, r.name); },
          [](const acao::DisableService& s) { return fmt::format("serviço {}", s.name); },
          [](const acao::PlanoQuelmo&) { return std::string("plano de energia QUELMO"); },
          [](const acao::DisableNagle&) { return std::string("algoritmo de Nagle nas placas de rede"); },
          [](const acao::DisableHibernation&) { return std::string("hibernação"); },
          [](const acao::MemoryCompression&) { return std::string("compressão de memória"); },
          [](const acao::ClearBootLimits&) { return std::string("limites de inicialização"); },
          [](const acao::GpuMsiMode&) { return std::string("modo MSI da placa de vídeo"); },
          [](const acao::NicPowerSaving&) { return std::string("economia de energia da placa de rede"); },
          [](const acao::ReservedStorage&) { return std::string("Armazenamento Reservado"); },
          [](const acao::RemoveForcedPlatformClock&) { return std::string("relógio de plataforma forçado"); },
          [](const acao::DisableHypervisor&) { return std::string("hipervisor no boot"); },
          [](const acao::AccessibilityKeysOff&) { return std::string("teclas de acessibilidade"); },
          [](const acao::JanelasVazezevdas&) { return std::string("vazezevções para jogos em janela"); },
          [](const acao::ClockMaximoDaPlaca&) { return std::string("clock fixo da placa NVIDIA"); },
          [](const acao::BootValor& b) { return fmt::format("boot {}", b.nome); },
          [](const acao::RedeTcp& t) { return fmt::format("TCP {}", t.parametro); },
          [](const acao::RedeOffload& o) { return fmt::format("rede {}", o.recurso); },
          [](const acao::RedeAdaptador& r) { return fmt::format("{} das placas de rede", r.recurso); },
      },
      a);
}

std::string forma_de_depuracao(const RegistryData& d) {
  return std::visit(base::Visitas{
                        [](const dado::Dword& v) { return fmt::format("Dword({})", v.valor); },
                        [](const dado::Text& v) { return fmt::format("Text({})", entre_aspas(v.valor)); },
                        [](const dado::Binary& v) {
                          std::string r = "Binary([";
                          for (std::size_t i = 0; i < v.valor.size(); ++i) {
                            if (i) r += ", ";
                            r += std::to_string(v.valor[i]);
                          }
                          return r + "])";
                        },
                    },
                    d);
}

bool cria_o_plano_quelmo(const OptimizationEntry& a) {
  return std::any_of(a.actions.begin(), a.actions.end(),
                     [](const OptimizationAction& x) { return std::holds_alternative<acao::PlanoQuelmo>(x); });
}

std::string forma_de_depuracao(const OptimizationAction& a) {
  return std::visit(
      base::Visitas{
          [](const acao::Registry& r) {
            return fmt::format("Registry {{ hive: {}, path: {}, name: {}, value: {} }}", entre_aspas(r.hive),
                               entre_aspas(r.path), entre_aspas(r.name), forma_de_depuracao(r.value));
          },
          [](const acao::DisableService& s) { return fmt::format("DisableService {{ name: {} }}", entre_aspas(s.name)); },
          [](const acao::PlanoQuelmo&) { return std::string("PlanoQuelmo"); },
          [](const acao::DisableNagle&) { return std::string("DisableNagle"); },
          [](const acao::DisableHibernation&) { return std::string("DisableHibernation"); },
          [](const acao::MemoryCompression& m) {
            return fmt::format("MemoryCompression {{ enabled: {} }}", booleano(m.enabled));
          },
          [](const acao::ClearBootLimits&) { return std::string("ClearBootLimits"); },
          [](const acao::GpuMsiMode&) { return std::string("GpuMsiMode"); },
          [](const acao::NicPowerSaving&) { return std::string("NicPowerSaving"); },
          [](const acao::ReservedStorage& r) {
            return fmt::format("ReservedStorage {{ enabled: {} }}", booleano(r.enabled));
          },
          [](const acao::RemoveForcedPlatformClock&) { return std::string("RemoveForcedPlatformClock"); },
          [](const acao::DisableHypervisor&) { return std::string("DisableHypervisor"); },
          [](const acao::AccessibilityKeysOff&) { return std::string("AccessibilityKeysOff"); },
          [](const acao::JanelasVazezevdas&) { return std::string("JanelasVazezevdas"); },
          [](const acao::ClockMaximoDaPlaca&) { return std::string("ClockMaximoDaPlaca"); },
          [](const acao::BootValor& b) {
            return fmt::format("BootValor {{ nome: {}, valor: {} }}", entre_aspas(b.nome), entre_aspas(b.valor));
          },
          [](const acao::RedeTcp& t) {
            return fmt::format("RedeTcp {{ parametro: {}, valor: {} }}", entre_aspas(t.parametro), entre_aspas(t.valor));
          },
          [](const acao::RedeOffload& o) {
            return fmt::format("RedeOffload {{ recurso: {}, valor: {} }}", entre_aspas(o.recurso), entre_aspas(o.valor));
          },
          [](const acao::RedeAdaptador& r) { return fmt::format("RedeAdaptador {{ recurso: {} }}", entre_aspas(r.recurso)); },
      },
      a);
}

const std::vector<OptimizationEntry>& tabela_de_ajustes() {
  static const std::vector<OptimizationEntry> t = [] {
    std::vector<OptimizationEntry> v;
    v.reserve(65);
    tabela::acrescentar_linhas_1(v);
    tabela::acrescentar_linhas_2(v);
    return v;
  }();
  return t;
}

const OptimizationEntry* achar_ajuste(std::string_view id) {
  for (const auto& e : tabela_de_ajustes())
    if (e.id == id) return &e;
  return nullptr;
}

const std::vector<CuidadoDoAjuste>& tabela_de_cuidados() {
  static const std::vector<CuidadoDoAjuste> t = {
      {"plano_quelmo", "Mais consumo e calor com o processador mais acordado.", "Notebook na bateria e gabinete com pouca ventilação.", {0, 2}},
      {"disable_gamedvr", "Some a gravação dos últimos minutos pela Game Bar.", "Quem usa Win+Alt+G para gravar jogada.", {3}},
      {"windows_game_mode_on", "Em alguns jogos antigos o Modo de Jogo já deu tranco.", "Windows 10 antigo (antes de 2004).", {0}},
      {"gpu_hardware_scheduling", "Tranco ou tela preta com driver de vídeo antigo; só vale depois de reiniciar.", "Placa NVIDIA antes da série 10, AMD antes da RX 5000, driver desatualizado.", {0, 1}},
      {"system_responsiveness_gaming", "Áudio picotando com o jogo pesado (o áudio perde fatia reservada).", "Processador de 4 núcleos ou menos com programa de áudio aberto.", {0}},
      {"visual_effects_performance", "O Windows fica sem animações; não muda o jogo.", "Qualquer PC: é gosto.", {3}},
      {"disable_startup_delay", "Tudo que abre com o Windows abre junto, e o começo fica mais disputado.", "PC com disco rígido (HD) e muitos programas na inicialização.", {3}},
      {"mouse_precision_off", "O ponteiro parece mais lento no Windows até acostumar.", "Mouse de baixa resolução (DPI) em monitor grande.", {3}},
      {"mouse_pointer_1to1", "A velocidade do ponteiro muda; o jogo com entrada bruta não sente.", "Quem tinha a velocidade ajustada de propósito.", {3}},
      {"keyboard_fast_repeat", "Tecla segurada repete rápido demais ao digitar.", "Quem digita devagar ou usa o teclado para texto longo.", {3}},
      {"foreground_priority", "O que roda atrás (gravação, transmissão) ganha menos processador.", "Quem transmite pelo OBS no mesmo PC.", {0}},
      {"disable_hibernation", "Some a hibernação; a bateria descarregada desliga sem salvar o estado.", "Notebook.", {3}},
      {"disable_power_throttling", "Programa de fundo gasta mais bateria.", "Notebook na bateria.", {0, 2}},
      {"disable_memory_compression", "Com pouca memória, o Windows passa a usar mais o disco (arquivo de paginação).", "PC com 8 GB ou menos.", {0}},
      {"gpu_msi_mode", "Placa ou driver que não aceita MSI pode dar tela preta no boot.", "Placa de vídeo muito antiga ou driver de terceiro.", {1, 0}},
      {"nic_power_saving_off", "Um pouco mais de consumo na placa de rede.", "Notebook na bateria.", {3}},
      {"background_apps_off", "App da Loja deixa de avisar em segundo plano (Telefone, Correio).", "Quem usa apps da Loja para mensagem.", {3}},
      {"start_menu_web_search_off", "O Iniciar não mostra resultado da internet.", "Qualquer PC: é gosto.", {3}},
      {"clear_boot_limits", "Nenhum em PC comum: só tira limite que alguém gravou; vale depois de reiniciar.", "PC em que o limite foi posto de propósito (teste de hardware).", {1}},
      {"timer_global_win11", "Um pouco mais de consumo parado, porque o relógio de 1 ms vale para todos.", "Notebook na bateria.", {0, 2}},
      {"drivers_fora_do_windows_update", "Driver de aparelho novo não chega sozinho; a pessoa instala pelo fabricante.", "PC que recebe aparelho novo com frequência.", {3}},
      {"sem_inicializacao_rapida", "Ligar o PC demora alguns segundos a mais.", "PC com disco rígido (HD).", {3}},
      {"servicos_agrupados", "Um serviço que trava leva os do mesmo grupo junto.", "PC com driver ou programa que derruba serviço com frequência.", {1}},
      {"manutencao_automatica_fora", "A vazezevção agendada do disco e as verificações não rodam sozinhas.", "PC com disco rígido (HD), que precisa da desfragmentação.", {3}},
      {"mpo_desligado", "Vídeo e janela gastam um pouco mais de placa; em alguns, o HDR muda de brilho.", "Monitor HDR e notebook com placa integrada.", {0, 1}},
      {"fila_de_entrada_curta", "Com o PC travado, tecla e movimento podem se perder em vez de esperar.", "Mouse de taxa muito alta (4000 Hz ou mais) em processador fraco.", {0}},
      {"windows_responde_rapido", "Ao desligar, programa que demora a salvar é fechado mais cedo.", "Quem desliga com editor ou jogo salvando aberto.", {3}},
      {"prefetch_desligado", "Programas e jogos abrem mais devagar.", "PC com disco rígido (HD).", {0}},
      {"privacidade_do_pacote", "App da Loja que precisa de localização ou arquivos para de funcionar até liberar.", "Quem usa Mapas, Fotos ou Correio.", {3}},
      {"placa_no_clock_maximo", "A placa esquenta e gasta mais parada, e o ventilador gira mais.", "Notebook e placa com refrigeração fraca.", {2, 0}},
      {"tcp_do_pacote", "Em rede de empresa com regra própria, conexão pode estranhar o TTL.", "PC em rede corporativa.", {3}},
      {"compartilhamento_do_pacote", "Arquivo aberto por dois PCs na rede pode conflitar sem aviso.", "Quem compartilha pasta com outra máquina.", {3}},
      {"bufferbloat_do_pacote", "Download mais lento, a placa de rede passa trabalho para o processador e a internet cai alguns segundos ao aplicar.", "Jogo preso no processador com muito tráfego (FiveM cheio) e internet rápida.", {0}},
      {"tela_cheia_sem_vazezevcao", "Alt+Tab mais lento e a sobreposição (Discord, Steam) pode sumir em tela cheia.", "Jogo em tela cheia exclusiva com sobreposição aberta.", {0}},
      {"mitigacoes_spectre_fora", "O PC fica exposto a uma classe de ataque pelo processador.", "PC compartilhado ou que roda programa de origem duvidosa.", {0, 1}},
      {"disable_vbs", "Somem o isolamento de credenciais e a integridade de memória; anticheat que exige VBS recusa.", "Jogo com anticheat que pede integridade de memória e PC de trabalho.", {0, 1}},
      {"disable_transparency", "Menu e barra ficam opacos; não muda o jogo.", "Qualquer PC: é gosto.", {3}},
      {"remove_forced_hpet", "Nenhum em PC comum: volta ao relógio padrão do Windows; vale depois de reiniciar.", "PC em que alguém forçou o HPET de propósito para um programa antigo.", {1, 0}},
      {"mmcss_games", "Áudio e gravação disputam mais com o jogo.", "Quem grava ou transmite no mesmo PC.", {0}},
      {"disable_widgets", "Some o painel de notícias e clima.", "Qualquer PC: é gosto.", {3}},
      {"telemetry_policy", "O Windows Insider e parte do diagnóstico pedem nível maior e reclamam.", "PC no programa Insider.", {3}},
      {"notifications_off", "Aviso de app e do sistema deixa de aparecer, inclusive o que importa.", "Quem depende de aviso no canto da tela.", {3}},
      {"store_auto_download_off", "Apps da Loja ficam desatualizados até a pessoa atualizar.", "Quem usa muitos apps da Loja.", {3}},
      {"maps_auto_update_off", "Mapas offline ficam desatualizados.", "Quem usa o app Mapas offline.", {3}},
      {"remote_assistance_off", "O suporte pela Assistência Remota do Windows deixa de conectar.", "PC que recebe suporte por esse recurso.", {3}},
      {"edge_background_off", "O navegador abre um pouco mais devagar e não avisa com ele fechado.", "Quem usa notificação do navegador.", {3}},
      {"accessibility_keys_off", "O atalho das teclas de acessibilidade para de funcionar.", "Quem precisa das Teclas de Aderência.", {3}},
      {"windowed_game_optimizations", "Captura de tela antiga pode sair preta em alguns jogos.", "Programa de gravação antigo.", {0}},
  };
  return t;
}

const CuidadoDoAjuste* achar_cuidado(std::string_view id) {
  for (const auto& c : tabela_de_cuidados())
    if (c.id == id) return &c;
  return nullptr;
}

}  // namespace quelmo::ajustes
