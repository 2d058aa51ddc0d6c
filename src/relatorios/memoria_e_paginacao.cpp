#include "relatorios/memoria_e_paginacao.hpp"

#include <fmt/format.h>

#include "acesso/brancos.hpp"
#include "acesso/powershell.hpp"
#include "base/json.hpp"
#include "base/numeros.hpp"
#include "base/registro.hpp"
#include "relatorios/saida_do_powershell.hpp"
#include "scripts/suporte_ps.hpp"
#include "so/plataforma.hpp"

QUELMO_DESCRICAO(quelmo::relatorios::RawMemory) {
  static inline const auto campos = std::tuple{
      campo("TotalVisibleKb", &R::TotalVisibleKb), campo("FreePhysicalKb", &R::FreePhysicalKb),
      campo("TotalVirtualKb", &R::TotalVirtualKb), campo("FreeVirtualKb", &R::FreeVirtualKb),
      campo("Automatic", &R::Automatic),
  };
};
QUELMO_DESCRICAO(quelmo::relatorios::RawPagefile) {
  static inline const auto campos = std::tuple{
      campo("Name", &R::Name),
      campo("AllocatedBaseSizeMb", &R::AllocatedBaseSizeMb),
      campo("PeakUsageMb", &R::PeakUsageMb),
  };
};

namespace quelmo::relatorios {
namespace {

using diagnostico::FixLocation;
using diagnostico::Severity;

constexpr double KB_POR_GB = 1048576.0;
constexpr double MB_POR_GB = 1024.0;
constexpr double RAM_BAIXA_GB = 8.5;

std::string gb(double v) { return base::decimal_br(v); }

AchadoDoExame achado(std::string id, std::string title, std::string measured, std::string advice, Severity s,
                     FixLocation f) {
  return AchadoDoExame{std::move(id), std::move(title), std::move(measured), std::move(advice), s, f};
}

LeituraDaPaginacao ler_paginacao() {
  const auto r = acesso::rodar_powershell(scripts::USO_DA_PAGINACAO, 120);
  if (!r || !r->sucesso) return {};
  return ler_saida_da_paginacao(r->saida_padrao);
}

}  // namespace

std::optional<RawMemory> interpretar_memoria(std::string_view saida) {
  return ler_json_da_saida<RawMemory>(saida, json::Leitura<RawMemory>::ler);
}

std::optional<RawPagefile> interpretar_paginacao(std::string_view saida) {
  return ler_json_da_saida<RawPagefile>(saida, json::Leitura<RawPagefile>::ler);
}

LeituraDaPaginacao ler_saida_da_paginacao(std::string_view saida) {
  LeituraDaPaginacao l;
  if (acesso::aparar_brancos(saida).empty()) {
    l.estado = LeituraDaPaginacao::Estado::Nenhuma;
    return l;
  }
  if (auto p = interpretar_paginacao(saida)) {
    l.estado = LeituraDaPaginacao::Estado::Lida;
    l.arquivo = std::move(*p);
  }
  return l;
}

ExameDeMemoriaEPaginacao avaliar_memoria_e_paginacao(const std::optional<RawMemory>& memoria,
                                                     const LeituraDaPaginacao& paginacao, std::uint64_t ligado_ms) {
  ExameDeMemoriaEPaginacao e;
  if (!memoria) {
    e.arquivo_de_paginacao = "não foi possível ler";
    return e;
  }
  e.lido = true;
  const auto kb = [](const std::optional<std::uint64_t>& v) { return static_cast<double>(v.value_or(0)) / KB_POR_GB; };
  const double T = kb(memoria->TotalVisibleKb);
  e.ram_total_gb = T;
  e.ram_livre_gb = kb(memoria->FreePhysicalKb);
  const double C = kb(memoria->TotalVirtualKb) - kb(memoria->FreeVirtualKb);
  e.memoria_comprometida_gb = C;
  e.paginacao_automatica = memoria->Automatic.value_or(false);

  double A = 0, P = 0;
  e.arquivo_de_paginacao = "não encontrado";
  if (paginacao.estado == LeituraDaPaginacao::Estado::Lida) {
    const auto& f = paginacao.arquivo;
    A = static_cast<double>(f.AllocatedBaseSizeMb.value_or(0)) / MB_POR_GB;
    P = static_cast<double>(f.PeakUsageMb.value_or(0)) / MB_POR_GB;
    if (f.Name) e.arquivo_de_paginacao = *f.Name;
  } else if (paginacao.estado == LeituraDaPaginacao::Estado::NaoLida) {
    e.arquivo_de_paginacao = "não foi possível ler";
  }
  e.paginacao_alocada_gb = A;
  e.paginacao_pico_gb = P;
  const double horas = static_cast<double>(ligado_ms / 1000) / 3600.0;
  const bool ram_baixa = T <= RAM_BAIXA_GB;
  auto& r = e.achados;

  // A query that did not answer is no evidence of a missing page file: no finding then, and so no
  // one-click fix that would change Windows on a failed read.
  if (paginacao.estado != LeituraDaPaginacao::Estado::NaoLida) {
    if (A <= 0.01) {
      r.push_back(achado(
          "pagefile_off", "Arquivo de paginação desativado",
          fmt::format("Nenhuma paginação configurada, com {} GB de RAM.", gb(T)),
          ram_baixa ? "Com esta quantidade de memória, o arquivo de paginação é o que impede programas de fecharem "
                      "sozinhos quando a RAM acaba. Desativá-lo não ganha desempenho — é a causa mais comum de \"o "
                      "programa fechou sozinho\" e de travamentos em jogo. Ligue de volta em Configurações Avançadas do "
                      "Sistema, ou pelo botão desta tela."
                    : "Sua memória é folgada, então o risco é menor, mas alguns programas exigem arquivo de paginação "
                      "para abrir. Recomendamos deixar o Windows gerenciar.",
          ram_baixa ? Severity::Critical : Severity::Important, FixLocation::Software));
    } else if (P > 0 && P >= 0.8 * A) {
      r.push_back(achado("pagefile_small", "Arquivo de paginação perto do limite",
                         fmt::format("Já chegou a usar {} GB de {} GB disponíveis.", gb(P), gb(A)),
                         "Este PC já esteve perto de ficar sem memória. Deixar o Windows gerenciar o tamanho evita que "
                         "um programa feche sozinho quando isso acontecer de novo.",
                         Severity::Important, FixLocation::Software));
    } else if (e.paginacao_automatica) {
      r.push_back(achado("pagefile_ok", "Arquivo de paginação bem configurado",
                         fmt::format("{} GB, gerenciado pelo Windows.", gb(A)), "", Severity::Ok, FixLocation::None));
    } else {
      r.push_back(achado("pagefile_manual", "Arquivo de paginação com tamanho fixo",
                         fmt::format("{} GB fixos, definidos manualmente.", gb(A)),
                         "Tamanho fixo só ajuda quando alguém mediu a necessidade real da máquina. Na dúvida, deixar o "
                         "Windows gerenciar é mais seguro: ele cresce quando falta e devolve o espaço quando sobra.",
                         Severity::Important, FixLocation::Software));
    }
  }

  const auto excesso = [&] {
    r.push_back(achado("over_committed", "Programas pedindo mais memória do que existe",
                       fmt::format("{} GB prometidos para {} GB de memória física.", gb(C), gb(T)),
                       "O PC está se sustentando com disco no lugar de memória, e disco é ordens de grandeza mais "
                       "lento. Feche o que não estiver usando, reveja os programas de inicialização — e, se isso for "
                       "rotina, acrescentar memória resolve mais que qualquer ajuste de software.",
                       Severity::Critical, FixLocation::Hardware));
  };
  if (T > 0 && P >= 0.5 * T) {
    r.push_back(achado(
        "memoria_esgotada_historico", "Esta máquina já ficou sem memória",
        fmt::format("Pico de {} GB de paginação desde que o PC ligou, com {} GB de memória física: a demanda chegou a "
                    "cerca de {} GB.",
                    gb(P), gb(T), gb(P + T)),
        ram_baixa ? "Quando a memória acaba, não é só o jogo que trava: tudo para junto esperando o disco — o jogo, o "
                    "navegador, o programa de voz, o Windows. É esta a causa de \"o PC inteiro congela\", e nenhum "
                    "ajuste de software resolve, porque não existe ajuste que crie memória. Fechar programas durante o "
                    "jogo alivia; acrescentar um pente resolve."
                  : "A máquina tem memória folgada, então isto foi provavelmente um pico de uso pesado e não a rotina. "
                    "Vale acompanhar: se voltar a acontecer com frequência, o caminho é reduzir o que roda junto, não "
                    "ajustar o Windows.",
        ram_baixa ? Severity::Critical : Severity::Important, FixLocation::Hardware));
    if (C > T) excesso();
  } else {
    if (horas < 1)
      r.push_back(achado("memoria_sem_observacao", "Ainda não deu para observar o uso de memória",
                         fmt::format("PC ligado há {:.0f} minutos. O pico de memória é contado desde o boot e zera a "
                                     "cada reinício.",
                                     horas * 60),
                         "Deixe o PC ligado durante o uso normal — inclusive jogando — e volte aqui depois. Só assim dá "
                         "para afirmar se falta memória nesta máquina.",
                         Severity::Ok, FixLocation::None));
    if (C > T && T > 0) excesso();
  }
  if (T > 0 && ram_baixa)
    r.push_back(achado("low_ram", "Memória abaixo do confortável para o Windows", fmt::format("{} GB de memória física.", gb(T)),
                       "Nenhum ajuste de software cria memória. Dá para aliviar bastante — efeitos visuais, programas de "
                       "inicialização, aplicativos em segundo plano — e o QUELMO marca justamente esses como os que "
                       "pesam nesta máquina. Mas o salto de verdade vem de acrescentar um pente.",
                       Severity::Important, FixLocation::Hardware));
  diagnostico::ordenar_por_severidade(r);
  return e;
}

ExameDeMemoriaEPaginacao examinar_memoria_e_paginacao() {
  std::optional<RawMemory> memoria;
  if (auto saida = ler_saida_aparada_do_powershell(scripts::MEMORIA)) memoria = interpretar_memoria(*saida);
  if (!memoria) return avaliar_memoria_e_paginacao(std::nullopt, {}, 0);
  return avaliar_memoria_e_paginacao(memoria, ler_paginacao(), so::sistema().tempo_ligado_ms());
}

}  // namespace quelmo::relatorios
