#include "relatorios/verificacoes_da_maquina.hpp"

#include <fmt/format.h>

#include <compare>

#include "base/numeros.hpp"
#include "base/textos.hpp"
#include "hardware/memoria_instalada.hpp"
#include "relatorios/disco_e_bateria.hpp"
#include "relatorios/espaco_do_disco.hpp"
#include "relatorios/eventos_do_windows.hpp"
#include "relatorios/memoria_e_paginacao.hpp"
#include "relatorios/programas_em_conflito.hpp"
#include "relatorios/prontidao_da_maquina.hpp"
#include "relatorios/verificacoes_de_video.hpp"
#include "relatorios/verificacoes_do_sistema.hpp"
#include "so/sistema.hpp"

namespace quelmo::relatorios {
namespace {

using diagnostico::OrigemDoAchado;
using diagnostico::Severity;
using diagnostico::FixLocation;

AchadoDaMaquina do_exame(OrigemDoAchado origem, const diagnostico::AchadoDoExame& a) {
  return diagnostico::correcao_do_achado(origem, a.id, a.title, a.measured, a.advice, a.severity, a.fix_location);
}

// "2025-03-07T21" → "07/03 por volta das 21h"; anything else as written.
std::string quando_legivel(const std::string& quando) {
  const auto t = quando.find('T');
  if (t == std::string::npos) return quando;
  std::vector<std::string> partes(1);
  for (char c : quando.substr(0, t)) {
    if (c == '-')
      partes.emplace_back();
    else
      partes.back().push_back(c);
  }
  if (partes.size() != 3) return quando;
  return fmt::format("{}/{} por volta das {}h", partes[2], partes[1], quando.substr(t + 1));
}

}  // namespace

SaidaDaVerificacao checar_prontidao() {
  auto achados = examinar_prontidao();
  if (achados.empty())
    achados.push_back(diagnostico::correcao_do_achado(
        OrigemDoAchado::Prontidao, "prontidao", "Windows pronto para medir",
        "Sem reinício pendente, TRIM e paginação em ordem, plano de energia do Windows.", "", Severity::Ok,
        FixLocation::None));
  return achados;
}

SaidaDaVerificacao checar_saude_do_disco() {
  const auto exame = examinar_disco_e_bateria();
  if (exame.disco_exige_admin && exame.achados.empty())
    return std::unexpected(std::string("Ler a saúde do disco exige executar o QUELMO como administrador."));
  std::vector<AchadoDaMaquina> r;
  for (const auto& a : exame.achados) r.push_back(do_exame(OrigemDoAchado::Saude, a));
  return r;
}

SaidaDaVerificacao checar_memoria_e_paginacao() {
  const auto exame = examinar_memoria_e_paginacao();
  if (!exame.lido) return std::unexpected(std::string("nao consegui ler a memoria desta maquina"));
  std::vector<AchadoDaMaquina> r;
  for (const auto& a : exame.achados) r.push_back(do_exame(OrigemDoAchado::Memoria, a));
  return r;
}

std::vector<AchadoDaMaquina> achados_da_pressao(const diagnostico::Janela& janela) {
  const diagnostico::Hora* pior = nullptr;
  std::size_t apertadas = 0;
  for (const auto& h : janela.horas) {
    if (h.amostras_apertadas < 50) continue;
    ++apertadas;
    // Ties go to the later hour.
    if (!pior || std::strong_order(h.commit_max_gb, pior->commit_max_gb) >= 0) pior = &h;
  }
  if (!pior) return {};
  std::string naquele;
  if (!pior->piores.empty()) {
    std::vector<std::string> nomes;
    for (std::size_t i = 0; i < pior->piores.size() && i < 3; ++i)
      nomes.push_back(fmt::format("{} com {} GB", pior->piores[i].first, base::decimal_br(pior->piores[i].second)));
    naquele = " Naquele momento: " + base::juntar(nomes, ", ") + ".";
  }
  AchadoDaMaquina a;
  a.id = "pressao_recorrente";
  a.origem = OrigemDoAchado::Pressao;
  a.causa = diagnostico::CausaDoAchado::Memoria;
  a.title = "A memória vive no limite nesta máquina";
  a.measured = fmt::format(
      "{} hora(s) de uso apertado nos últimos {} dias. A pior foi em {}, com {} GB comprometidos e só {} GB "
      "livres.{}",
      apertadas, 14, quando_legivel(pior->quando), base::decimal_br(pior->commit_max_gb), base::decimal_br(pior->disponivel_min_gb), naquele);
  a.advice =
      "Não é um pico isolado: são horas seguidas raspando o limite. Nesse estado o Windows passa mais tempo movendo "
      "memória para o disco do que trabalhando, e é isso que o cliente sente como \"o PC engasga\". Fechar o que não "
      "está em uso durante o jogo alivia; mais memória resolve.";
  a.severity = Severity::Critical;
  a.fix_location = FixLocation::Hardware;
  a.confianca = diagnostico::Confianca::Historico;
  return {a};
}

SaidaDaVerificacao checar_pressao_recorrente() { return achados_da_pressao(diagnostico::ler_janela_de_pressao()); }

SaidaDaVerificacao achados_dos_limites_de_boot(const Resultado<std::vector<mudancas::LimiteDeBoot>>& limites,
                                               bool elevado) {
  const bool vazio = !limites || limites->empty();
  if (vazio && !elevado)
    return std::unexpected(
        std::string("Os limites de núcleo e memória do boot só podem ser lidos com o QUELMO aberto como administrador."));
  // Elevated and still unread: an entry that could not be read is not an entry without limits.
  if (!limites) return std::unexpected(limites.error());
  if (limites->empty())
    return std::vector{diagnostico::correcao_do_achado(
        OrigemDoAchado::Firmware, "boot_limits_clear", "Inicialização sem limites artificiais",
        "Nenhum limite de núcleos ou memória na configuração de boot.", "", Severity::Ok, FixLocation::None)};
  std::vector<std::string> partes;
  for (const auto& l : *limites) partes.push_back(l.nome + " = " + l.valor);
  return std::vector{diagnostico::correcao_do_achado(
      OrigemDoAchado::Firmware, "boot_limits_present", "Inicialização limitando o hardware", base::juntar(partes, ", "),
      "O Windows está usando de propósito menos processador ou menos memória do que você tem. Isso quase sempre é "
      "sobra de mexida no msconfig. A vazezevção \"Liberar limites de inicialização\" corrige.",
      Severity::Critical, FixLocation::Software)};
}

SaidaDaVerificacao checar_limites_de_boot() {
  const auto limites = mudancas::ler_limites_de_boot();
  const auto elevado = so::sistema().elevado();
  return achados_dos_limites_de_boot(limites, elevado && *elevado);
}

std::vector<AchadoDaMaquina> achados_do_limite(const diagnostico::LimiteDoProcessador& l) {
  struct Linha {
    const char* id;
    const char* titulo;
    Severity severidade;
    FixLocation lugar;
  };
  std::optional<Linha> linha;
  switch (l.causa) {
    case diagnostico::CausaDoLimite::SemLimite:
    case diagnostico::CausaDoLimite::Bateria: return {};
    case diagnostico::CausaDoLimite::PlanoDeEnergia:
      linha = {"teto_no_plano_de_energia", "O plano de energia está segurando o processador", Severity::Important,
               FixLocation::Software};
      break;
    case diagnostico::CausaDoLimite::Calor:
      linha = {"throttling_termico", "O processador está sendo segurado por temperatura", Severity::Critical,
               FixLocation::Hardware};
      break;
    case diagnostico::CausaDoLimite::Eletrico:
      linha = {"limite_eletrico", "O processador está limitado por energia, não por temperatura", Severity::Important,
               FixLocation::Hardware};
      break;
    case diagnostico::CausaDoLimite::NaoIdentificada:
      linha = {"frequencia_baixa_sem_causa", "O processador está abaixo do que pode, e não sei dizer por quê",
               Severity::Important, FixLocation::None};
      break;
  }
  if (!linha) return {};
  return {diagnostico::correcao_do_achado(OrigemDoAchado::Termico, linha->id, linha->titulo, l.motivo, l.conselho,
                                          linha->severidade, linha->lugar)};
}

SaidaDaVerificacao checar_limite_do_processador() { return achados_do_limite(diagnostico::examinar_limite_do_processador()); }

SaidaDaVerificacao checar_pentes_de_memoria() {
  const auto achados = hardware::checar_memoria_instalada();
  if (!achados) return std::unexpected(achados.error());
  std::vector<AchadoDaMaquina> r;
  for (const auto& a : *achados)
    r.push_back(diagnostico::correcao_do_achado(OrigemDoAchado::Firmware, a.id, a.title, a.measured, a.advice,
                                                a.severity, a.fix_location));
  return r;
}

SaidaDaVerificacao achados_dos_jogos_em_janela(const Resultado<ajustes::AjusteDeJanelas>& ajuste) {
  if (!ajuste) return std::unexpected(ajuste.error());
  if (*ajuste != ajustes::AjusteDeJanelas::Desligado) return std::vector<AchadoDaMaquina>{};
  return std::vector{diagnostico::correcao_do_achado(
      OrigemDoAchado::Prontidao, "janelas_vazezevdas_desligada", "Vazezevções para jogos em janela desligada",
      "A opção do Windows 11 está desligada nesta máquina.",
      "Ligada, ela tira o atraso dos jogos em tela cheia sem borda e deixa o VRR funcionar nesse modo. Não é um "
      "ajuste para aumentar o FPS.",
      Severity::Important, FixLocation::Software)};
}

SaidaDaVerificacao checar_jogos_em_janela() { return achados_dos_jogos_em_janela(ajustes::ler_ajuste_de_janelas()); }

const std::vector<diagnostico::Verificacao>& tabela_de_verificacoes() {
  static const std::vector<diagnostico::Verificacao> tabela = {
      {OrigemDoAchado::Prontidao, checar_prontidao},
      {OrigemDoAchado::Saude, checar_saude_do_disco},
      {OrigemDoAchado::Memoria, checar_memoria_e_paginacao},
      {OrigemDoAchado::Pressao, checar_pressao_recorrente},
      {OrigemDoAchado::Monitor, checar_taxa_dos_monitores},
      {OrigemDoAchado::PlacaDeVideo, checar_placa_de_video_do_jogo},
      {OrigemDoAchado::ConfigDoJogo, checar_config_grafica_do_jogo},
      {OrigemDoAchado::Esgotamento, checar_esgotamento_e_travamentos},
      {OrigemDoAchado::Firmware, checar_pentes_de_memoria},
      {OrigemDoAchado::Firmware, checar_virtualizacao_de_seguranca},
      {OrigemDoAchado::Firmware, checar_limites_de_boot},
      {OrigemDoAchado::Termico, checar_limite_do_processador},
      {OrigemDoAchado::Prontidao, checar_jogos_em_janela},
      {OrigemDoAchado::Esgotamento, checar_erros_de_hardware_e_video},
      {OrigemDoAchado::Prontidao, checar_x3d_de_dois_blocos},
      {OrigemDoAchado::Prontidao, checar_apo_da_intel},
      {OrigemDoAchado::Firmware, checar_microcodigo_intel},
      {OrigemDoAchado::Disco, checar_espaco_do_disco},
      {OrigemDoAchado::Disco, checar_idade_do_driver_de_video},
      {OrigemDoAchado::Conflitos, checar_programas_em_conflito},
  };
  return tabela;
}

Resultado<diagnostico::DiagnosticoDaMaquina> diagnosticar_maquina() {
  return diagnostico::diagnosticar_com(tabela_de_verificacoes(), so::sistema().processador().logicos);
}

}  // namespace quelmo::relatorios
