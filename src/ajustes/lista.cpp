#include "ajustes/lista.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "acesso/brancos.hpp"
#include "acesso/powershell.hpp"
#include "ajustes/condicoes.hpp"
#include "ajustes/leituras.hpp"
#include "ajustes/niveis.hpp"
#include "mudancas/setters.hpp"
#include "scripts/leituras_dos_ajustes_ps.hpp"

namespace quelmo::ajustes {
namespace {

constexpr std::string_view SO_COMO_ADMINISTRADOR = "Só dá para conferir o estado atual como administrador.";

bool perfil_vale(PerfilDeMaquina p, const acesso::ResumoDeHardware& f) {
  switch (p) {
    case PerfilDeMaquina::PoucaMemoria: return f.memoria_gb <= 8.5;
    case PerfilDeMaquina::DiscoMecanico: return f.disco_do_sistema == acesso::TipoDeDisco::Hdd;
    case PerfilDeMaquina::PoucosNucleos: return f.processadores_logicos <= 4;
  }
  return false;
}

std::string sem_casas(double x) { return fmt::format("{:.0f}", x); }

std::optional<std::string> detalhe_do_requisito(const OptimizationEntry& e, const acesso::ResumoDeHardware& f) {
  return std::visit(
      [&](const auto& r) -> std::optional<std::string> {
        using R = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<R, requisito::SistemaEmSsd>) {
          if (f.disco_do_sistema == acesso::TipoDeDisco::Hdd)
            return "Não oferecemos: seu disco de sistema é mecânico, e aqui isso deixaria o PC mais lento.";
          if (f.disco_do_sistema == acesso::TipoDeDisco::Desconhecido)
            return "Não oferecemos: não foi possível ler se o disco de sistema é SSD ou mecânico nesta máquina. Em "
                   "disco mecânico este ajuste piora o PC, e sem saber o tipo não dá para arriscar.";
          return "Não oferecemos, e o motivo não pôde ser determinado.";
        } else if constexpr (std::is_same_v<R, requisito::MemoriaMinimaGb>) {
          return fmt::format(
              "Não oferecemos: esta máquina tem {} GB de memória e este ajuste só ajuda a partir de {} GB. Abaixo "
              "disso, aplicar piora o desempenho.",
              sem_casas(f.memoria_gb), sem_casas(r.gb));
        } else {
          return "Não oferecemos: não deu para confirmar que o driver de vídeo desta máquina é WDDM 2.7 ou mais "
                 "novo. Abaixo disso o Windows ignora este ajuste — aplicar marcaria como feito o que não teria "
                 "efeito nenhum.";
        }
      },
      *e.requisito);
}

struct Leitura {
  bool requisito = true;
  OptimizationState estado = OptimizationState::Unknown;
  std::vector<EstadoDaAcao> acoes;  // empty when the actions were not read
};

Leitura ler_linha(const OptimizationEntry& e, const Historico& historico) {
  Leitura l;
  l.requisito = requisito_atendido(e);
  if (esta_no_historico(historico, e.id)) {
    l.estado = OptimizationState::Applied;
  } else if (!l.requisito) {
    l.estado = OptimizationState::Unavailable;
  } else {
    for (const auto& a : e.actions) l.acoes.push_back(estado_da_acao(a));
    l.estado = juntar_estados(l.acoes);
  }
  return l;
}

std::optional<std::string> detalhe(const OptimizationEntry& e, const Leitura& l, const acesso::ResumoDeHardware& f) {
  if (!l.requisito) return detalhe_do_requisito(e, f);
  if (e.id == "disable_vbs") {
    switch (vbs_em_execucao()) {
      case VbsEmExecucao::Nao: return "Agora: VBS não está em execução nesta máquina.";
      case VbsEmExecucao::Sim: return "Agora: VBS ligado e em execução nesta máquina.";
      case VbsEmExecucao::NaoSabe: return "Não foi possível ler se o VBS está em execução nesta máquina.";
    }
  }
  const OptimizationAction* primeira = e.actions.empty() ? nullptr : &e.actions.front();
  if (primeira && (std::holds_alternative<acao::ClearBootLimits>(*primeira) ||
                   std::holds_alternative<acao::RemoveForcedPlatformClock>(*primeira)) &&
      !processo_elevado_agora())
    return std::string(SO_COMO_ADMINISTRADOR);
  if (primeira && std::holds_alternative<acao::ReservedStorage>(*primeira)) {
    if (!processo_elevado_agora()) return std::string(SO_COMO_ADMINISTRADOR);
    // The action's own reading says whether the query ran; an applied row was not read.
    const bool nao_rodou = l.acoes.empty()
                               ? ler_estado_do_armazenamento_reservado() == ArmazenamentoReservado::NaoRodou
                               : l.acoes.front() == EstadoDaAcao::NaoLeu;
    if (nao_rodou)
      return "O Windows recusou informar o estado atual, mesmo como administrador. Não sabemos se há espaço "
             "reservado nesta máquina.";
  }
  if (l.estado == OptimizationState::Unknown)
    return "Não foi possível ler o estado atual desta configuração. Costuma ser permissão negada, Windows "
           "modificado ou política de domínio — o item fica fora do \"Vazezevr agora\" por isso.";
  return std::nullopt;
}

bool visivel(const OptimizationEntry& e, const Historico& historico) {
  const bool aplicado = esta_no_historico(historico, e.id);
  if (ajuste_retirado(e.id) && !aplicado) return false;
  const ClasseDoAjuste c = classe_do_ajuste(e.id);
  if (!classe_com_condicao(c)) return true;
  return condicao_da_classe_vale(c) != LeituraDaCondicao::Nao || aplicado;
}

OptimizationListItem montar_item(const OptimizationEntry& e, const Historico& historico) {
  const auto fatos = fatos_da_maquina();
  const Leitura l = ler_linha(e, historico);
  OptimizationListItem i;
  i.id = e.id;
  i.name = e.name;
  i.description = e.description;
  i.honest_effect = e.honest_effect;
  i.category = e.category;
  i.expected_gain = e.expected_gain;
  i.risco_de_fps = e.risco_de_fps;
  i.requires_admin = e.requires_admin;
  i.requires_restart = e.requires_restart;
  i.reversible = e.reversible;
  i.security_tradeoff = e.security_tradeoff;
  i.recommended = recomendado_nesta_maquina(e, fatos);
  i.retirado = ajuste_retirado(e.id);
  const ClasseDoAjuste c = classe_do_ajuste(e.id);
  i.expert = c == ClasseDoAjuste::Especialista;
  if (auto t = texto_da_condicao(c)) i.condicao = std::string(*t);
  i.cuidado = texto_do_cuidado(e.id);
  i.state = l.estado;
  i.detail = detalhe(e, l, fatos);
  return i;
}

std::vector<std::string> ids_de(const Historico& h) {
  std::vector<std::string> r;
  for (const auto& e : h) r.push_back(e.optimization_id);
  std::sort(r.begin(), r.end());
  return r;
}

}  // namespace

json::JsonOrdenado risco_para_json(const std::optional<RiscoDeFps>& r) {
  json::JsonOrdenado o = json::JsonOrdenado::object();
  if (!r) {
    o["risco"] = "Nenhum";
    return o;
  }
  o["risco"] = "PodeCustar";
  o["o_que"] = nome_do_custo(r->o_que);
  o["rotulo"] = rotulo_do_custo(r->o_que);
  o["quando"] = r->quando;
  return o;
}

std::optional<std::string_view> texto_da_condicao(ClasseDoAjuste classe) {
  switch (classe) {
    case ClasseDoAjuste::CondicaoGameDvr:
      return "Aparece porque a gravação em segundo plano do Game Bar está ligada nesta máquina.";
    case ClasseDoAjuste::CondicaoModoDeJogo:
      return "Aparece porque o Modo de Jogo do Windows está desligado nesta máquina — o Windows o traz ligado.";
    case ClasseDoAjuste::CondicaoPoucosRecursos:
      return "Aparece porque esta máquina tem até 8 GB de memória ou até 4 núcleos — é onde a área de trabalho mais "
             "pesa.";
    case ClasseDoAjuste::CondicaoDiscoCheio: return "Aparece porque o disco do Windows tem menos de 20 GB livres.";
    case ClasseDoAjuste::CondicaoMemoriaMedia:
      return "Aparece porque esta máquina tem até 16 GB de memória, e processo de fundo disputa memória com o jogo.";
    case ClasseDoAjuste::SoPorNivel:
      return "Só se você quiser: nada medido nesta máquina decide isto por você, então nunca entra no \"Vazezevr "
             "agora\".";
    default: return std::nullopt;
  }
}

std::optional<std::string> texto_do_cuidado(std::string_view id) {
  const CuidadoDoAjuste* c = achar_cuidado(id);
  if (!c || std::all_of(c->marcas.begin(), c->marcas.end(), [](std::uint8_t m) { return m == 3; })) return std::nullopt;
  std::string_view onde = c->mais_provavel_em;
  while (onde.ends_with('.')) onde.remove_suffix(1);
  return fmt::format("{} Mais provável em: {}", c->custo, onde);
}

bool recomendado_nesta_maquina(const OptimizationEntry& e, const acesso::ResumoDeHardware& f) {
  return std::any_of(e.recomendado_para.begin(), e.recomendado_para.end(),
                     [&](PerfilDeMaquina p) { return perfil_vale(p, f); });
}

VbsEmExecucao vbs_em_execucao() {
  auto r = acesso::rodar_powershell(scripts::VBS, 120);
  if (!r || !r->sucesso || acesso::aparar_brancos(r->saida_padrao).empty()) return VbsEmExecucao::NaoSabe;
  const auto n = mudancas::ler_numero_anterior(acesso::aparar_brancos(r->saida_padrao));
  if (!n) return VbsEmExecucao::NaoSabe;
  return *n == 2 ? VbsEmExecucao::Sim : VbsEmExecucao::Nao;
}

std::optional<OptimizationListItem> proximo_item_da_lista(std::size_t& posicao, const Historico& historico) {
  const auto& tabela = tabela_de_ajustes();
  while (posicao < tabela.size()) {
    const OptimizationEntry& e = tabela[posicao++];
    if (visivel(e, historico)) return montar_item(e, historico);
  }
  return std::nullopt;
}

std::vector<OptimizationListItem> montar_lista_de_ajustes(const Historico& historico) {
  std::vector<OptimizationListItem> r;
  std::size_t p = 0;
  while (auto i = proximo_item_da_lista(p, historico)) r.push_back(std::move(*i));
  return r;
}

std::vector<OptimizationListItem> montar_lista_conferida(const std::function<Historico()>& ler_historico) {
  Historico h = ler_historico();
  std::vector<OptimizationListItem> lista;
  for (int tentativa = 0; tentativa < 3; ++tentativa) {
    lista = montar_lista_de_ajustes(h);
    Historico agora = ler_historico();
    if (ids_de(agora) == ids_de(h)) break;
    h = std::move(agora);
  }
  return lista;
}

// ---- Profiles ----

const std::vector<PerfilDeAjustes>& perfis_de_ajustes() {
  static const std::vector<PerfilDeAjustes> p = {
      {"jogos", "Jogos",
       "Foco em quadro estável e resposta do mouse, não em número de FPS médio. Travada de meio segundo estraga mais "
       "partida que dez quadros a menos, e é nela que estes ajustes mexem.",
       "Mantém o PC em desempenho máximo o tempo todo: gasta mais energia e esquenta mais. Em notebook na bateria, "
       "isso encurta a autonomia de forma bem visível.",
       {"disable_gamedvr", "mouse_precision_off", "plano_quelmo", "remove_forced_hpet", "clear_boot_limits"}},
  };
  return p;
}

json::JsonOrdenado perfis_para_json(const std::vector<PerfilDeAjustes>& perfis) { return json::escrever(perfis); }

}  // namespace quelmo::ajustes
