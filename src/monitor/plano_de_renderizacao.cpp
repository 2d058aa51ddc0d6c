/*
 * Decides whether changing a game's graphics settings is worth recommending, and with which
 * profile. The streaming verdict is worked out first; together with the bottleneck findings and
 * the video memory state it goes through an ordered chain of checks in which the first match wins.
 * The outcome carries its reasons for and against. The resources left unverified are then added,
 * the profile name is derived from the decision, and the whole is turned into JSON.
 */
#include "monitor/plano_de_renderizacao.hpp"

#include <algorithm>

#include "monitor/retratos.hpp"
#include "prova/receita_da_partida.hpp"

namespace quelmo::monitor {
namespace {

using medicao::ClasseDeGargalo;
using medicao::ConclusaoDoGargalo;
using Tipo = DecisaoGrafica::Tipo;

bool tem(const monitor::Gargalo& g, ClasseDeGargalo c) {
  return std::any_of(g.achados.begin(), g.achados.end(), [c](const auto& a) { return a.classe == c; });
}

// Builds every outcome of `decidir`. The baseline requirement follows from the type, so no plan to
// apply can leave without it. `perfil` means something only for `Aplicar`; elsewhere it is just
// the default.
PlanoGrafico linha(Tipo tipo, std::vector<std::string> porque, std::vector<std::string> contra,
                   PerfilGrafico perfil = PerfilGrafico::SemTeto) {
  PlanoGrafico p;
  p.decisao = DecisaoGrafica{tipo, perfil};
  p.porque = std::move(porque);
  p.contra = std::move(contra);
  p.exige_baseline = tipo == Tipo::Aplicar;
  return p;
}

// The order of the checks is the priority between causes, and several can hold at once. Missing
// evidence comes first, then limits that settings cannot move, and the profiles are reached only
// when nothing earlier explains the result. Moving a check changes the advice for machines with
// more than one finding.
PlanoGrafico decidir(bool configuracao_lida, const monitor::Gargalo& g, VereditoDoStreaming veredito,
                     const medicao::AvaliacaoDeVram& vram) {
  // Without the file there is nothing to apply a profile to, so even a clear graphics card limit
  // ends here.
  if (!configuracao_lida)
    return linha(Tipo::SemEvidencia, {"o arquivo de configuração do jogo não foi encontrado nesta máquina"}, {});
  if (g.conclusao == ConclusaoDoGargalo::SemEvidencia)
    return linha(Tipo::SemEvidencia,
                 {"nenhum recurso foi medido; sem classificação de gargalo não há ajuste a recomendar"}, {});
  if (g.conclusao == ConclusaoDoGargalo::SemCarga)
    return linha(Tipo::SemEvidencia, {"a máquina está parada; medir com o jogo aberto é o que diz qual ajuste cabe"},
                 {});
  // Comes before the processor and graphics card checks: a machine with both a thermal and a `Gpu`
  // finding is told that settings do not help, although `Gpu` alone would lead to a profile.
  if (tem(g, ClasseDeGargalo::LimiteTermico) || tem(g, ClasseDeGargalo::LimiteEletrico))
    return linha(Tipo::NaoResolveAqui,
                 {"o Windows está segurando o processador por temperatura ou por energia; o limite é físico e nenhuma "
                  "linha de arquivo de configuração muda refrigeração"},
                 {"Enquanto o firmware estiver segurando, qualquer ganho de configuração some dentro do mesmo limite."});
  // Slow disk delivery outranks the remaining findings, since lighter graphics would leave the
  // wait for the file unchanged.
  if (veredito == VereditoDoStreaming::AssetsDeMidiaLenta)
    return linha(Tipo::NaoResolveAqui,
                 {"os trancos medidos caem junto com atividade de disco, e o disco está entregando devagar; o jogo está "
                  "esperando o arquivo chegar"},
                 {"Sombra mais baixa não faz o asset chegar mais rápido: o jogo continua esperando o mesmo arquivo. "
                  "Veja o laboratório de streaming."});
  if (tem(g, ClasseDeGargalo::TetoDeQuadros))
    return linha(Tipo::Aplicar,
                 {"os quadros estão colados na taxa do monitor, o que é sinal de teto escrito no arquivo do jogo ou de "
                  "sincronia ligada"},
                 {"Se a sincronia com a tela estiver ligada dentro do jogo, o teto volta: essa é a única parte que o "
                  "arquivo não controla."},
                 PerfilGrafico::SemTeto);
  // Kept apart because it does two jobs: it opens the branch and also adds the second reason,
  // which holds for the single-core case only.
  const bool um_nucleo = tem(g, ClasseDeGargalo::CpuUmNucleo);
  if (um_nucleo || tem(g, ClasseDeGargalo::CpuTodosNucleos)) {
    std::vector<std::string> porque = {"o processador é que está no limite, e não a placa de vídeo"};
    if (um_nucleo)
      porque.emplace_back(
          "um núcleo no talo com os outros sobrando é o retrato de simulação pesada, que nenhuma configuração gráfica "
          "alivia");
    return linha(Tipo::NaoResolveAqui, std::move(porque),
                 {"Baixar textura, sombra e reflexo tira trabalho da placa de vídeo. Com a placa já sobrando, o jogo "
                  "fica mais feio e o número não sai do lugar."});
  }
  // Tested before the graphics card limit, so a card that is both full and at its limit gets
  // `Equilibrado` and not `Competitivo`.
  if (vram.estado == medicao::EstadoDaVram::Transbordando) {
    // The spilled amount is optional; without it the reason is given with no number, as the value
    // may only be read when present.
    std::string porque = vram.derramado_gb ? "a memória da placa acabou e " + uma_casa(*vram.derramado_gb) +
                                                 " GB de textura foram parar na memória do sistema (vram.shared_used)"
                                           : "a memória da placa está transbordando para a memória do sistema";
    return linha(Tipo::Aplicar, {std::move(porque)},
                 {"O ganho aqui é o fim dos trancos ao entrar em área nova, e não um número maior de quadros na média."},
                 PerfilGrafico::Equilibrado);
  }
  if (tem(g, ClasseDeGargalo::Gpu))
    return linha(Tipo::Aplicar, {"a placa de vídeo está no limite medido, e é dela que a configuração gráfica tira trabalho"},
                 {"Quanto isso rende nesta máquina não dá para saber antes de medir. Guarde a linha de base, aplique e "
                  "compare com repetição."},
                 PerfilGrafico::Competitivo);
  // Reached when there is load but none of the checks above matched.
  return linha(Tipo::NaoResolveAqui,
               {"há carga e nenhum recurso medido encostou no limite; não há gargalo que uma configuração gráfica "
                "resolva"},
               {"Isto não é o mesmo que estar tudo bem: veja o que não foi verificado antes de concluir."});
}

std::optional<std::string> perfil_para_aplicar(const DecisaoGrafica& d) {
  // Stops the default profile of the other decisions from being taken for a recommendation.
  if (d.tipo != Tipo::Aplicar) return std::nullopt;
  return std::string(jogos::nome_do_perfil(d.perfil));
}

// `Aplicar` becomes an object holding the profile, as in {"Aplicar": name}, and the others are
// bare strings, so a reader has to accept both shapes. The name comes from
// `prova::nome_do_perfil_grafico`, while `perfil_para_aplicar` uses `jogos::nome_do_perfil`; a new
// profile concerns both.
json::JsonOrdenado decisao_para_json(const DecisaoGrafica& d) {
  switch (d.tipo) {
    case Tipo::Aplicar: {
      json::JsonOrdenado j = json::JsonOrdenado::object();
      j["Aplicar"] = std::string(prova::nome_do_perfil_grafico(d.perfil));
      return j;
    }
    case Tipo::SemEvidencia: return "SemEvidencia";
    case Tipo::NaoResolveAqui: return "NaoResolveAqui";
  }
  return "SemEvidencia";
}

}  // namespace

PlanoGrafico decidir_plano_grafico(bool configuracao_lida, const monitor::Gargalo& gargalo,
                                   VereditoDoStreaming veredito, const medicao::AvaliacaoDeVram& vram) {
  PlanoGrafico p = decidir(configuracao_lida, gargalo, veredito, vram);
  // Done here and not in `decidir`, so that each of its early returns gets the list of what was
  // not verified.
  for (const auto& n : gargalo.nao_verificado) p.nao_verificado.push_back(n.classe + ": " + n.falta);
  return p;
}

PlanoDeRenderizacao montar_plano_de_renderizacao(const medicao::PerformanceMetrics& p,
                                                 const prova::MidiasDosJogos& discos,
                                                 const jogos::AnaliseDaConfig& configuracao) {
  const AnaliseDeStreaming streaming = analisar_streaming(p.telemetry.metrics, midia_para_a_analise(discos));
  PlanoDeRenderizacao r;
  r.plano = decidir_plano_grafico(configuracao.arquivo.has_value(), p.gargalo, streaming.veredito, p.vram);
  // Derived from the finished decision and not chosen again, so the two cannot disagree.
  r.perfil_para_aplicar = perfil_para_aplicar(r.plano.decisao);
  // The game's name is given only along with its configuration file; otherwise it stays empty,
  // whatever the analysis holds.
  r.jogo = configuracao.arquivo ? configuracao.jogo : std::string();
  return r;
}

json::JsonOrdenado plano_de_renderizacao_para_json(const PlanoDeRenderizacao& p) {
  json::JsonOrdenado plano = json::JsonOrdenado::object();
  plano["decisao"] = decisao_para_json(p.plano.decisao);
  plano["porque"] = p.plano.porque;
  plano["contra"] = p.plano.contra;
  plano["nao_verificado"] = p.plano.nao_verificado;
  plano["exige_baseline"] = p.plano.exige_baseline;
  json::JsonOrdenado j = json::JsonOrdenado::object();
  j["plano"] = std::move(plano);
  // The key is written either way, with null when there is no profile to apply.
  j["perfil_para_aplicar"] =
      p.perfil_para_aplicar ? json::JsonOrdenado(*p.perfil_para_aplicar) : json::JsonOrdenado(nullptr);
  j["jogo"] = p.jogo;
  return j;
}

}  // namespace quelmo::monitor
