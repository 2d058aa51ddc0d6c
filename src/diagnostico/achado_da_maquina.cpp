/*
 * Completes machine findings from rules keyed on group and id, ranks them for recovery, and gives
 * names and labels to their enumerations. `correcao_do_achado` sets the cause and confidence that
 * `prioridade_do_achado` later reads, so a change to a rule in the first can move a finding in the
 * recovery list. The ids are plain texts matched in both functions, and an id renamed in one place
 * quietly falls to the defaults. Nothing here keeps state except one constant action built on
 * first use.
 */
#include "diagnostico/achado_da_maquina.hpp"

namespace quelmo::diagnostico {

// The names come from the lists at the end of the header, which hold only texts in the
// enumerators' order; a new enumerator needs its name at the same position.
std::string_view nome_da_origem(OrigemDoAchado o) { return json::nome_da_variante(o); }

std::string_view nome_da_causa(CausaDoAchado c) { return json::nome_da_variante(c); }

std::string_view nome_da_prioridade(PrioridadeDeRecuperacao p) { return json::nome_da_variante(p); }

std::string_view nome_do_perdido(Perdido p) { return json::nome_da_variante(p); }

std::string escrever_diagnostico(const DiagnosticoDaMaquina& d) { return json::escrever_json_compacto(json::escrever(d)); }

namespace {

// `substr` stops at the end of the text, so an id shorter than the prefix just compares unequal.
bool comeca_com(std::string_view id, std::string_view prefixo) { return id.substr(0, prefixo.size()) == prefixo; }

// Shared by the two groups that offer the power plan, so both show the same label and run the same
// command. Callers copy it into the finding.
const AcaoDeCorrecao& plano_do_produto() {
  static const AcaoDeCorrecao a{"apply_optimization", "plano_quelmo", "Aplicar o plano de energia do QUELMO", true};
  return a;
}

}  // namespace

AchadoDaMaquina correcao_do_achado(OrigemDoAchado origem, std::string id, std::string title, std::string measured,
                                   std::string advice, Severity severity, FixLocation fix_location) {
  AchadoDaMaquina a;
  a.origem = origem;
  a.title = std::move(title);
  a.measured = std::move(measured);
  a.advice = std::move(advice);
  a.severity = severity;
  a.fix_location = fix_location;
  // The default that the groups below override; a group that sets nothing keeps Medido.
  a.confianca = Confianca::Medido;
  // A view into `id`, which is why `id` is moved into the record only after the switch.
  const std::string_view i = id;
  switch (origem) {
    case OrigemDoAchado::Memoria:
      a.causa = CausaDoAchado::Memoria;
      // Two separate tests: "pagefile_small" meets both and gets Historico and the fix, while
      // "memoria_esgotada_historico" gets no fix.
      if (i == "pagefile_small" || i == "memoria_esgotada_historico") a.confianca = Confianca::Historico;
      if (i == "pagefile_off" || i == "pagefile_small" || i == "pagefile_manual")
        a.acao = AcaoDeCorrecao{"set_automatic_pagefile", std::nullopt, "Deixar o Windows gerenciar a paginação", true};
      break;
    case OrigemDoAchado::Firmware:
      // The prefix picks the cause and the tests after it work on the whole id: "memory_xmp_off"
      // gives Memoria and Inferido, "boot_limits_present" gives Configuracao, stays Medido and
      // gets a fix.
      a.causa = comeca_com(i, "memory_")      ? CausaDoAchado::Memoria
                : comeca_com(i, "sustained_") ? CausaDoAchado::Refrigeracao
                                              : CausaDoAchado::Configuracao;
      if (i == "vbs_running" || i == "vbs_sem_uso" || i == "memory_xmp_off") a.confianca = Confianca::Inferido;
      if (i == "boot_limits_present")
        a.acao = AcaoDeCorrecao{"apply_optimization", "clear_boot_limits", "Liberar os limites de inicialização", true};
      break;
    case OrigemDoAchado::Saude:
      // The "disk_" cause matters beyond display: `prioridade_do_achado` needs Armazenamento to
      // put a critical disk finding at P0.
      a.causa = comeca_com(i, "disk_") ? CausaDoAchado::Armazenamento : CausaDoAchado::Configuracao;
      a.confianca = Confianca::Historico;
      break;
    case OrigemDoAchado::Conflitos:
      a.causa = CausaDoAchado::Conflito;
      a.confianca = Confianca::Inferido;
      break;
    case OrigemDoAchado::Prontidao:
      a.causa = i == "trim" || i == "paginacao" ? CausaDoAchado::Armazenamento : CausaDoAchado::Configuracao;
      a.confianca = Confianca::Inferido;
      if (i == "trim") a.acao = AcaoDeCorrecao{"fix_readiness", "trim", "Ligar o TRIM do SSD", true};
      if (i == "plano_de_terceiro") a.acao = plano_do_produto();
      if (i == "janelas_vazezevdas_desligada")
        a.acao = AcaoDeCorrecao{"apply_optimization", "windowed_game_optimizations",
                                "Ligar as vazezevções para jogos em janela", false};
      break;
    case OrigemDoAchado::Termico:
      a.causa = CausaDoAchado::Refrigeracao;
      if (i == "teto_no_plano_de_energia") a.acao = plano_do_produto();
      break;
    case OrigemDoAchado::Boot:
      a.causa = CausaDoAchado::Configuracao;
      a.confianca = Confianca::Historico;
      break;
    case OrigemDoAchado::Gargalo:
    case OrigemDoAchado::PlacaDeVideo:
      a.causa = CausaDoAchado::Configuracao;
      break;
    // Disco, Monitor, ConfigDoJogo, Pressao and Esgotamento land here, keeping Medido and no
    // action.
    default:
      // The groups whose checks fill the record themselves.
      a.causa = CausaDoAchado::Indefinida;
      break;
  }
  a.id = std::move(id);
  return a;
}

// The first rule that matches wins, so the order of the tests is the ranking. A passed finding
// leaves before its id is looked at, and the P0 ids come before severity, so "pagefile_off" is P0
// even when not critical.
std::optional<PrioridadeDeRecuperacao> prioridade_do_achado(const AchadoDaMaquina& a) {
  using P = PrioridadeDeRecuperacao;
  if (a.severity == Severity::Ok) return std::nullopt;
  const std::string_view i = a.id;
  if (i == "pagefile_off" || i == "windows_registrou_esgotamento" || i == "boot_limits_present") return P::P0;
  if (a.causa == CausaDoAchado::Armazenamento && a.severity == Severity::Critical && comeca_com(i, "disk_")) return P::P0;
  // These ids are P1 below critical too. "memory_xmp_off" shows why the list precedes the
  // confidence test: it is Inferido and would otherwise fall to P3.
  static constexpr std::string_view SEMPRE_P1[] = {"low_ram",         "memory_xmp_off",        "sustained_decay",
                                                   "pressao_recorrente", "memory_single_channel", "config_do_jogo_pesada",
                                                   "teto_no_plano_de_energia", "memoria_esgotada_historico"};
  if (a.severity == Severity::Critical) return P::P1;
  for (auto s : SEMPRE_P1)
    if (i == s) return P::P1;
  // "pagefile_manual" is Medido and gives P2; "vbs_running" is Inferido and gives P3, when neither
  // is critical.
  return a.confianca == Confianca::Inferido ? P::P3 : P::P2;
}

// Not the enumerator's own value: Medido is 1 and Historico 2 in the enum, the reverse of here.
// Sort by this function, not by a cast.
int forca_da_confianca(Confianca c) {
  switch (c) {
    case Confianca::Declarado: return 0;
    case Confianca::Historico: return 1;
    case Confianca::Medido: return 2;
    case Confianca::Inferido: return 3;
  }
  return 3;
}

// The switch has no default, so a compiler that warns about unhandled enumerators can point out a
// new group without a label.
std::string_view rotulo_da_origem(OrigemDoAchado o) {
  switch (o) {
    case OrigemDoAchado::Memoria: return "Memória e paginação";
    case OrigemDoAchado::Firmware: return "Memória instalada e BIOS";
    case OrigemDoAchado::Saude: return "Saúde do disco e da bateria";
    case OrigemDoAchado::Conflitos: return "Programas em conflito";
    case OrigemDoAchado::Prontidao: return "Prontidão do sistema";
    case OrigemDoAchado::Gargalo: return "Gargalo de desempenho";
    case OrigemDoAchado::Termico: return "Limitação por temperatura";
    case OrigemDoAchado::Boot: return "Tempo de inicialização";
    case OrigemDoAchado::Disco: return "Espaço em disco";
    case OrigemDoAchado::Monitor: return "Monitor e taxa de atualização";
    case OrigemDoAchado::ConfigDoJogo: return "Configuração gráfica do jogo";
    case OrigemDoAchado::PlacaDeVideo: return "Placa de vídeo por jogo";
    case OrigemDoAchado::Pressao: return "Observação dos últimos dias";
    case OrigemDoAchado::Esgotamento: return "Registro de eventos do Windows";
  }
  return "";
}

}  // namespace quelmo::diagnostico
