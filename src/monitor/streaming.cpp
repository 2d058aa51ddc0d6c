#include "monitor/streaming.hpp"

#include "medicao/catalogo_de_metricas.hpp"
#include "medicao/leituras_ao_vivo.hpp"
#include "prova/itens_marcados.hpp"
#include "monitor/retratos.hpp"

namespace quelmo::monitor {
namespace {

using V = VereditoDoStreaming;

std::optional<double> valor_de(const std::map<std::string, medicao::Metric>& m, const std::string& chave) {
  auto it = m.find(chave);
  if (it == m.end()) return std::nullopt;
  return it->second.value;
}

constexpr std::string_view PASSO_DA_MIDIA_LENTA =
    "Mover este jogo para o disco mais rápido da máquina é a mudança que ataca a causa medida aqui. Antes de mover, "
    "guarde a linha de base desta máquina; depois de mover, repita a medição de quadros e compare. Só a comparação com "
    "repetição diz se a mudança valeu — uma partida antes e uma depois não distinguem melhora de variação normal.";
constexpr std::string_view PASSO_DE_OUTRA_COISA =
    "Meça de novo com a gravação de vídeo desligada e sem varredura em andamento. Se os trancos continuarem, o próximo "
    "suspeito é a compilação de shader, que aparece forte nas primeiras partidas depois de atualizar o driver.";
constexpr std::string_view FALTA_O_DISCO = "o disco onde o jogo está instalado";

}  // namespace

AnaliseDeStreaming analisar_streaming(const std::map<std::string, medicao::Metric>& metrics,
                                      std::optional<prova::TipoDeMidia> midia) {
  AnaliseDeStreaming a;
  a.engasgos_por_minuto = valor_de(metrics, "frametime.stutters_per_minute");
  a.coincidencia_pct = valor_de(metrics, "frametime.stutters_with_disk");
  a.latencia_ms = valor_de(metrics, "storage.latency");
  a.memoria_pct = valor_de(metrics, "ram.usage");
  a.midia = midia;
  const auto& s = a.engasgos_por_minuto;
  const auto& d = a.coincidencia_pct;
  const auto& l = a.latencia_ms;
  const auto& r = a.memoria_pct;

  if (!s) {
    a.veredito = V::SemMedicao;
    a.falta = {medicao::nome_da_metrica("frametime.stutters_per_minute")};
    if (valor_de(metrics, "fps.average")) {
      // A match was measured, only not its stutters: the screen beside this shows that match.
      const auto it = metrics.find("frametime.stutters_per_minute");
      const std::string porque = it != metrics.end() && it->second.reason ? ": " + *it->second.reason : std::string();
      a.explicacao = "A última partida foi medida, mas sem contar os trancos" + porque +
                     ". Sem isso não há tranco para investigar, e o disco onde o jogo mora não responde a pergunta "
                     "sozinho.";
    } else {
      a.explicacao =
          "Ninguém mediu os quadros durante uma partida ainda. Sem isso não há tranco para investigar, e o disco onde "
          "o jogo mora não responde a pergunta sozinho.";
    }
    a.proximo_passo = "Rode a medição de quadros com o jogo aberto, andando pelo mapa — é andando que o jogo pede asset novo.";
    return a;
  }
  if (*s < 6.0) {
    a.veredito = V::SemEngasgos;
    a.explicacao = "A partida medida teve " + uma_casa(*s) +
                   " trancos por minuto, abaixo do que se sente como engasgo. Não há o que investigar no disco.";
    return a;
  }
  if (!d) {
    a.veredito = V::SemMedicao;
    a.falta = {medicao::nome_da_metrica("frametime.stutters_with_disk")};
    a.explicacao = "A partida teve " + uma_casa(*s) +
                   " trancos por minuto, mas não se mediu se eles caíram junto com atividade de disco. Sem esse "
                   "instante, apontar o disco seria chute — shader compilando e disputa de memória fazem o mesmo buraco.";
    return a;
  }
  if (*d < 60.0) {
    a.veredito = V::NaoEODisco;
    a.explicacao = "Os trancos existem — " + uma_casa(*s) + " por minuto — mas só " + sem_casas(*d) +
                   "% deles caíram com o disco ocupado. O disco não é a explicação, e mover o jogo de unidade não "
                   "mudaria isto. A causa está no diagnóstico de gargalo.";
    return a;
  }
  if (r && *r >= 90.0) {
    a.veredito = V::TrocaDeMemoria;
    a.explicacao = "Os trancos caem com o disco ocupado (" + sem_casas(*d) + "% deles), mas a memória do sistema está em " +
                   sem_casas(*r) +
                   "%. Nesse estado o Windows troca página com o disco, e a atividade que coincide com o tranco é ISSO "
                   "— não o jogo lendo asset. Mover o jogo de disco ameniza e não resolve.";
    a.proximo_passo =
        "Feche o que estiver consumindo memória e meça de novo. Se os trancos sumirem com a memória folgada, a resposta "
        "era memória, e é aí que vale investir.";
    return a;
  }
  if (!r) a.falta.push_back(medicao::nome_da_metrica("ram.usage"));

  const bool mecanico = midia == prova::TipoDeMidia::Mecanico;
  const bool desconhecida = !midia || *midia == prova::TipoDeMidia::NaoDeuParaLer;
  std::optional<std::string> clausula;
  std::string sufixo;
  if (l && *l >= 10.0) {
    clausula = "o disco responde em " + uma_casa(*l) + " ms por transferência" + (mecanico ? " e é um disco mecânico" : "");
  } else if (mecanico) {
    clausula = "o jogo está num disco mecânico";
  } else if (l) {
    if (desconhecida) a.falta.push_back(std::string(FALTA_O_DISCO));
    sufixo = " (" + uma_casa(*l) + " ms por transferência)";
  } else {
    a.falta.push_back(medicao::nome_da_metrica("storage.latency"));
    if (desconhecida) a.falta.push_back(std::string(FALTA_O_DISCO));
  }
  if (clausula) {
    a.veredito = V::AssetsDeMidiaLenta;
    a.explicacao = sem_casas(*d) + "% dos trancos caíram com o disco ocupado, e " + *clausula +
                   ". Este é o caso em que o jogo está esperando o asset chegar: andar pelo mapa pede conteúdo que "
                   "ainda não está na memória, e ele vem devagar.";
    a.proximo_passo = std::string(PASSO_DA_MIDIA_LENTA);
  } else {
    a.veredito = V::OutraCoisaNoDisco;
    a.explicacao = sem_casas(*d) + "% dos trancos caíram com o disco ocupado, mas o disco está dando conta" + sufixo +
                   ". Então não é a mídia: é outra coisa mexendo no disco durante a partida — antivírus varrendo, "
                   "gravação de vídeo, ou shader sendo compilado para o cache. Trocar o jogo de disco não muda nada "
                   "disto.";
    a.proximo_passo = std::string(PASSO_DE_OUTRA_COISA);
  }
  return a;
}

std::optional<prova::TipoDeMidia> midia_para_a_analise(const prova::MidiasDosJogos& discos) {
  if (prova::selecionar_itens_marcados(discos.jogos).empty()) return std::nullopt;
  return prova::TipoDeMidia::Mecanico;
}

LaboratorioDeStreaming montar_laboratorio_de_streaming(const medicao::PerformanceMetrics& p,
                                                       const prova::MidiasDosJogos& discos,
                                                       const std::optional<medicao::UltimaMedicao>& ultima,
                                                       std::uint64_t agora) {
  LaboratorioDeStreaming l;
  const auto marcados = prova::selecionar_itens_marcados(discos.jogos);
  if (!marcados.empty()) l.jogo = marcados.front().get();
  // The lab judges the last match however long ago it was played; the live reading lets go of one
  // after 30 min.
  medicao::Telemetry t = p.telemetry;
  if (ultima) medicao::etapas::gravar_quadros_da_medicao(*ultima, agora, t);
  l.analise = analisar_streaming(t.metrics, midia_para_a_analise(discos));
  l.lacunas = discos.lacunas;
  return l;
}

}  // namespace quelmo::monitor
