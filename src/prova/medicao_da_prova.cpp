/*
 * Measures a running game, keeps one such measurement on disk as JSON and compares two of them,
 * ending in a verdict written for the user. medir_jogo_para_prova fills a Prova, guardar_prova and
 * carregar_prova store and reload it, and comparar_provas works only on the two it is given. The
 * comparison first gathers every warning that applies, then computes the differences, then picks a
 * single verdict, the first matching case winning. The field list near the end serves both reading
 * and writing.
 */
#include "prova/medicao_da_prova.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "base/textos.hpp"
#include "gerador/processo_pelo_nome.hpp"
#include "jogos/configuracoes_gta.hpp"
#include "jogos/titulo_do_jogo.hpp"
#include "medicao/captura.hpp"
#include "medicao/sessao_de_quadros.hpp"
#include "partida/medicoes.hpp"
#include "prova/arquivo_de_prova.hpp"
#include "so/arquivo_de_estado.hpp"
#include "so/log.hpp"
#include "so/pastas.hpp"
#include "so/plataforma.hpp"
#include "so/tempo.hpp"

namespace quelmo::prova {
namespace {

using J = json::JsonOrdenado;
using json::JsonOrdenado;

// A value that is not text is a type error, and a text naming no known variant is a value error.
// The type test has to come first, because get_ref to a string throws on any other JSON type.
Resultado<frame_boost::GeracaoVista> ler_geracao_da_prova(const json::Valor& v) {
  if (!v.e_texto()) return v.erro_tipo("enum GeracaoVista");
  auto g = frame_boost::geracao_de_nome(v.json().get_ref<const std::string&>());
  if (!g) return v.erro_valor("a known variant of GeracaoVista");
  return *g;
}

// Both names the same but for the letters A to Z: nothing else folds.
bool mesmo_jogo(std::string_view a, std::string_view b) { return base::iguais_sem_caixa_ascii(a, b); }

// A change of 15 on a base of 60 gives 25. A base of zero or less gives 0, so no infinity or NaN
// from a division by zero reaches the texts or the JSON.
double pct_de(double delta, double base) { return base > 0 ? delta / base * 100 : 0; }

std::string inteiro(double x) { return fmt::format("{:.0f}", x); }
// Keeps the plus sign on gains: 12.4 becomes "+12" and -3.6 becomes "-4".
std::string com_sinal(double x) { return fmt::format("{:+.0f}", x); }

// In percent of the first measurement's FPS. Compared with a strict "less than", so a change of
// exactly 3% is already more than noise.
constexpr double LIMIAR_DE_RUIDO_PCT = 3;

JsonOrdenado escrever_geracao_da_prova(const frame_boost::GeracaoVista& g) {
  return J(std::string(frame_boost::nome_da_geracao(g)));
}

}  // namespace

Resultado<Prova> ler_prova(std::string_view texto) { return json::ler_texto<Prova>(texto); }

std::string caminho_da_prova() { return base::juntar_caminho(base::obter_pasta_de_dados(), ARQUIVO_DA_PROVA); }

std::optional<Prova> carregar_prova() {
  // Read only (capped, a link never followed): the next save sets a damaged one aside.
  const auto lido = base::ler_estado(caminho_da_prova(), LIMITE_DO_ARQUIVO_DE_PROVA);
  if (!lido.lido()) return std::nullopt;
  auto p = ler_prova(lido.texto);
  if (!p) return std::nullopt;
  return std::move(*p);
}

Resultado<void> guardar_prova(const Prova& p) {
  const std::string texto = json::escrever_json_indentado(json::escrever(p));
  // The test for a readable file is the same ler_prova that carregar_prova uses, so valid JSON
  // that does not describe a Prova counts as unreadable too.
  return gravar_arquivo_de_prova(
      ARQUIVO_DA_PROVA, texto, [](std::string_view t) { return ler_prova(t).has_value(); },
      {"não consegui criar a pasta: ", "não consegui gravar a medição: "});
}

Resultado<Prova> medir_jogo_para_prova(std::string_view processo, std::uint64_t segundos,
                                       const frame_boost::ConsultasDoGeradorProprio& gerador_proprio) {
  const auto jogo = gerador::achar_processo_pelo_nome(processo);
  if (!jogo)
    return falha(fmt::format("Não encontrei nenhum processo com {} no nome. Abra o jogo antes de medir.", base::citavel(processo)));
  // Clamped while still 64 bits wide, so a huge request cannot wrap in the cast: 0 becomes 3, 45
  // becomes 30, and 4294967301 becomes 30 instead of 5.
  const auto s = static_cast<std::uint32_t>(std::clamp<std::uint64_t>(segundos, 3, 30));
  medicao::ResumoDeQuadros quadros;
  // Stays empty when the old channel measures; that absence is how comparar_provas later tells
  // which meter was used.
  std::optional<medicao::Resumo> presentmon;
  if (auto c = medicao::medir_com_presentmon(jogo->pid, jogo->nome, s)) {
    quadros = std::move(c->quadros);
    presentmon = std::move(c->resumo);
  } else {
    // The first failure goes only to the log. If the old channel fails as well, its error is the
    // one the caller gets.
    base::anotar_no_log(base::NivelDoLog::Warn,
                        base::escapar_controles("prova: PresentMon não mediu (" + c.error() + "); medindo pelo canal antigo"));
    auto etw = medicao::medir_quadros_etw(jogo->pid, jogo->nome, s);
    if (!etw) return std::unexpected(std::move(etw.error()));
    quadros = std::move(*etw);
  }
  Prova p;
  // Taken after the capture, so it marks the end of the measurement, not its start.
  p.quando = base::agora_unix();
  // Must run before `presentmon` is moved into the Prova below, since it reads that summary.
  p.geracao = frame_boost::geracao_em_uso(presentmon, gerador_proprio);
  p.configuracao_do_jogo = jogos::calcular_impressao_da_config_do_jogo(jogo->nome);
  p.jogo = jogo->nome;
  p.fps = quadros.fps;
  p.low_1pct = quadros.low_1pct;
  p.engasgos_por_minuto = quadros.engasgos_por_minuto;
  p.segundos = quadros.segundos;
  p.confiavel = quadros.confiavel;
  p.presentmon = std::move(presentmon);
  return p;
}

ComparacaoDasProvas comparar_provas(const Prova& antes, const Prova& depois) {
  ComparacaoDasProvas c;
  c.antes = antes;
  c.depois = depois;
  const bool mesmo = mesmo_jogo(antes.jogo, depois.jogo);
  // Unknown on either side means "not known to have changed", so these two flags need both values
  // present. The meter flag needs no such care, because a missing summary is itself the answer.
  c.mudou_a_configuracao_do_jogo =
      antes.configuracao_do_jogo && depois.configuracao_do_jogo && *antes.configuracao_do_jogo != *depois.configuracao_do_jogo;
  c.mudou_a_geracao = antes.geracao && depois.geracao && *antes.geracao != *depois.geracao;
  c.mudou_o_medidor = antes.presentmon.has_value() != depois.presentmon.has_value();

  auto& r = c.ressalvas;
  if (!mesmo)
    r.push_back(fmt::format("As duas medições são de jogos diferentes: {} e {}. Não dá para comparar.",
                            jogos::titulo_do_jogo(antes.jogo, {}), jogos::titulo_do_jogo(depois.jogo, {})));
  // Added every time, since nothing in a Prova records where in the game it was taken. This is
  // what keeps the list from ever being empty.
  r.emplace_back(
      "As duas medições precisam ter sido feitas no MESMO lugar do jogo. Menu e rua movimentada dão números muito "
      "diferentes na mesma máquina.");
  const bool confiaveis = antes.confiavel && depois.confiavel;
  if (!confiaveis)
    r.emplace_back("Uma das medições foi curta demais para os detalhes serem confiáveis. Meça por mais tempo.");
  // The gap is measured against the longer of the two: 10 s and 20 s give 0.5 and pass, 9 s and 20
  // s give 0.55 and are warned about. The 1.0 avoids dividing by zero when both durations are 0.
  if (std::abs(antes.segundos - depois.segundos) / std::max({antes.segundos, depois.segundos, 1.0}) > 0.5)
    r.push_back(fmt::format("As medições duraram tempos bem diferentes ({}s e {}s).", inteiro(antes.segundos),
                            inteiro(depois.segundos)));
  if (c.mudou_a_geracao)
    r.emplace_back(
        "A geração de quadros estava diferente nas duas medições. Gerador divide a placa com o jogo: com ele ligado "
        "de um lado só, a diferença de FPS não mede a vazezevção.");
  if (c.mudou_o_medidor)
    r.emplace_back(
        "Uma das medições foi feita pelo PresentMon e a outra pelo canal antigo. O canal antigo conta todo quadro que "
        "o processo apresenta; o PresentMon só os do jogo, na janela principal. No FiveM o canal antigo conta o "
        "dobro: a diferença pode ser inteira do medidor.");
  if (c.mudou_a_configuracao_do_jogo)
    r.emplace_back(
        "A configuração gráfica do jogo mudou entre as medições. O que mudou de FPS por isso é qualidade menor, não "
        "vazezevção do Windows.");
  // The presentation mode exists only in PresentMon summaries, so both sides need one. It adds a
  // warning but does not affect the verdict.
  if (antes.presentmon && depois.presentmon &&
      antes.presentmon->modo_de_apresentacao != depois.presentmon->modo_de_apresentacao)
    r.push_back(fmt::format("O jeito de o jogo chegar à tela mudou: de \"{}\" para \"{}\". Isso muda o atraso, e às "
                            "vezes o FPS.",
                            antes.presentmon->modo_de_apresentacao, depois.presentmon->modo_de_apresentacao));

  // Always after minus before: positive is a gain for FPS and the 1% low, but for stutters per
  // minute negative is the improvement.
  c.fps_delta = depois.fps - antes.fps;
  c.fps_pct = pct_de(c.fps_delta, antes.fps);
  c.low_delta = depois.low_1pct - antes.low_1pct;
  c.low_pct = pct_de(c.low_delta, antes.low_1pct);
  c.engasgos_delta = depois.engasgos_por_minuto - antes.engasgos_por_minuto;
  const double tamanho = std::abs(c.fps_pct);

  const std::string a = inteiro(antes.fps), d = inteiro(depois.fps);
  // The order of the cases matters. What makes the numbers incomparable comes first, then noise,
  // and only then the direction of the change. With changed game settings, 100 to 102 FPS is still
  // noise, 100 to 110 is credited to the settings, and 100 to 90 is reported as a drop.
  if (!mesmo) {
    c.veredito = "Não dá para comparar medições de jogos diferentes.";
  } else if (c.mudou_a_geracao) {
    c.veredito = fmt::format(
        "O FPS do jogo foi de {} para {}, mas a geração de quadros não estava igual nas duas medições: meça as duas "
        "com ela desligada (ou as duas com ela ligada) para saber o que a vazezevção fez.",
        a, d);
  } else if (c.mudou_o_medidor) {
    c.veredito = fmt::format(
        "As duas medições vieram de medidores diferentes ({} e {} quadros por segundo) e não se comparam: no FiveM o "
        "medidor antigo conta o dobro dos quadros. Meça o \"antes\" de novo para comparar.",
        a, d);
  } else if (tamanho < LIMIAR_DE_RUIDO_PCT) {
    // Decided on the unrounded change, though the text shows whole numbers: 100 to 102.9 is 2.9%,
    // so it lands here and reads as 100 and 103.
    c.veredito = fmt::format(
        "O FPS médio praticamente não mudou: {} antes, {} depois. Uma diferença abaixo de {}% é ruído de medição, não "
        "ganho.",
        a, d, inteiro(LIMIAR_DE_RUIDO_PCT));
  } else if (c.mudou_a_configuracao_do_jogo && c.fps_delta > 0) {
    c.veredito = fmt::format(
        "De {} para {} quadros por segundo ({}%), mas a configuração gráfica do jogo mudou entre as medições: esse "
        "ganho vem da qualidade menor, não de vazezevção.",
        a, d, com_sinal(c.fps_pct));
  } else if (c.fps_delta <= 0) {
    // Noise is already ruled out, so this is a fall of at least 3%, whether or not the settings
    // changed.
    c.veredito = fmt::format("O FPS CAIU: de {} para {} ({}%). Vale desfazer as mudanças e medir de novo.", a, d,
                             com_sinal(c.fps_pct));
  } else {
    // Stutters are mentioned only when they fell by more than half a stutter per minute; otherwise
    // the sentence is left out and the verdict speaks of frame rate alone.
    const std::string engasgos =
        c.engasgos_delta < -0.5
            ? fmt::format(" E os engasgos caíram de {} para {} por minuto, que é o que se sente como travada.",
                          inteiro(antes.engasgos_por_minuto), inteiro(depois.engasgos_por_minuto))
            : std::string();
    c.veredito = fmt::format(
        "De {} para {} quadros por segundo — {}%. Nos piores momentos (1% mais lento), de {} para {}.{}", a, d,
        com_sinal(c.fps_pct), inteiro(antes.low_1pct), inteiro(depois.low_1pct), engasgos);
    // The only place that can set this to true. It takes the same game, no known change of
    // generation, meter or settings, a gain of at least 3% and two reliable measurements; every
    // other case keeps the default false.
    c.vale_como_prova = confiaveis;
  }
  return c;
}

}  // namespace quelmo::prova

// The fields of a measured window come from the shared list in `partida`, and only the three
// optional ones are added here. The generation needs its own reader and writer because it is
// stored by name.
QUELMO_DESCRICAO(quelmo::prova::Prova) {
  static inline const auto campos = std::tuple_cat(partida::campos_da_janela_medida<R>(), std::tuple{
      campo("presentmon", &R::presentmon),
      campo("geracao", &R::geracao).com(&prova::ler_geracao_da_prova, &prova::escrever_geracao_da_prova),
      campo("configuracao_do_jogo", &R::configuracao_do_jogo),
  });
};

namespace quelmo::json {
// The header only declares this pair, so other code, including the description of
// ComparacaoDasProvas, can read and write a Prova without seeing its field list.
Resultado<prova::Prova> Leitura<prova::Prova>::ler(const Valor& v) { return ler_descrito<prova::Prova>(v); }
JsonOrdenado Escrita<prova::Prova>::escrever(const prova::Prova& p) { return escrever_descrito(p); }
}  // namespace quelmo::json
