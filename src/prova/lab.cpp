/*
 * Measures the running game once per call, adds the run to the stored experiment and compares the
 * two sides metric by metric. `medir_para_o_lab` drives it: find the process, capture, note
 * whether frame generation was seen, load the lab, append, save, build the verdict. lab.json is
 * the only state carried from one call to the next, and the save works under a lock on that path.
 * Runs with frame generation are stored like the others but left out of the verdict.
 */
#include "prova/lab.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "acesso/programas.hpp"
#include "base/textos.hpp"
#include "frame_boost/geracao.hpp"
#include "gerador/processo_pelo_nome.hpp"
#include "jogos/catalogo.hpp"
#include "medicao/captura.hpp"
#include "medicao/estatistica.hpp"
#include "partida/arquivos_da_partida.hpp"
#include "so/arquivo_de_estado.hpp"
#include "so/pastas.hpp"
#include "so/plataforma.hpp"
#include "so/tempo.hpp"

namespace quelmo::prova {
namespace {

// Runs without a value are skipped, so the list can be shorter than the number of runs. The 1% low
// may thus lack data while the other metrics have enough.
std::vector<double> valores_do_lado(const std::vector<RodadaDoLab>& rodadas, std::optional<double> (*campo)(const RodadaDoLab&)) {
  std::vector<double> v;
  for (const auto& r : rodadas)
    if (auto x = campo(r)) v.push_back(*x);
  return v;
}

}  // namespace

std::string caminho_do_lab() { return base::juntar_caminho(base::obter_pasta_de_dados(), "lab.json"); }

std::string lab_no_arquivo(const Laboratorio& lab) { return json::escrever_json_indentado(json::escrever(lab)); }

Resultado<Laboratorio> lab_do_texto(std::string_view texto) { return json::ler_texto<Laboratorio>(texto); }

namespace {
// Capped, a link never followed; one that does not read is kept aside once, so a hand edit is not
// lost to the next save.
base::EstadoCarregado<Laboratorio> carregar_lab() {
  base::ComoLerEstado como;
  como.aviso = partida::aviso_de_novo_no_lugar;
  return base::carregar_estado_como<Laboratorio>(caminho_do_lab(), lab_do_texto, como);
}
}  // namespace

// A load that yields no value becomes an empty lab, so callers get no error from here.
Laboratorio ler_lab() { return std::move(carregar_lab().valor).value_or(Laboratorio{}); }

// An unreadable file blocks the save only when it could not be put aside; once it has a kept copy,
// the new lab is written.
Resultado<void> salvar_lab(const Laboratorio& lab) {
  const std::string caminho = caminho_do_lab();
  // Held until the function returns, so the check of the old file and the write of the new one
  // form a single step for others that take the same lock.
  auto trava = base::trancar_estado(caminho);
  if (auto r = so::arquivos().criar_pastas(base::obter_pasta_de_dados()); !r)
    return std::unexpected(acesso::texto_do_erro_do_so(r.error()));
  // Zeroing too: a file that does not read goes aside before the new one, never under it.
  if (const auto antes = carregar_lab(); antes.leitura.ilegivel() && !antes.leitura.guardado_em)
    return falha("lab.json ilegível (" + antes.leitura.motivo + ") e não consegui pô-lo de lado");
  if (auto r = base::salvar_estado(caminho, lab_no_arquivo(lab)); !r)
    return std::unexpected(acesso::texto_do_erro_do_so(r.error()));
  return {};
}

// Compares the sides as intervals, mean plus or minus margin. A before of 100±2 and an after of
// 110±3 leave a gap from 102 to 107: the difference is 10%, the gap 5% of the before mean, so
// Alta. An after of 106±3 leaves a gap of only 1, so Media with 6%.
LinhaDoVeredito comparar_linha_do_lab(std::string metrica, bool menor_e_melhor, const std::vector<double>& antes,
                                      const std::vector<double>& depois) {
  namespace rep = medicao::repeticoes;
  LinhaDoVeredito l{std::move(metrica), std::nullopt, std::nullopt, std::nullopt, ConfiancaDoLab::Insuficiente,
                    menor_e_melhor};
  const auto a = rep::resumir_repeticoes("antes", antes);
  const auto d = rep::resumir_repeticoes("depois", depois);
  if (a) l.antes = a->media;
  if (d) l.depois = d->media;
  // A side without a margin cannot be judged. The means that exist are already in the line, so
  // they are still shown beside Insuficiente.
  if (!a || !d || !a->margem || !d->margem) return l;
  const double sobreposicao =
      std::min(a->media + *a->margem, d->media + *d->margem) - std::max(a->media - *a->margem, d->media - *d->margem);
  // Zero means the intervals just touch, which counts as no difference; the percentage stays
  // empty.
  if (sobreposicao >= 0) {
    l.confianca = ConfiancaDoLab::SemDiferenca;
    return l;
  }
  // The sides do differ here, but a percentage of zero does not exist. A before side without a
  // single stutter gets here as soon as the after side clearly has some.
  if (a->media == 0) {
    l.confianca = ConfiancaDoLab::Media;
    return l;
  }
  // Positive means the value rose, which is good or bad depending on `menor_e_melhor`. Dividing by
  // the absolute mean keeps the sign that of the change.
  l.diferenca_pct = (d->media - a->media) / std::abs(a->media) * 100;
  // The overlap is negative at this point, so its opposite is the width of the gap between the
  // intervals. It is this gap, not the difference of the means, that must reach 3%.
  l.confianca = -sobreposicao / std::abs(a->media) * 100 >= 3 ? ConfiancaDoLab::Alta : ConfiancaDoLab::Media;
  return l;
}

// Frame generation changes what the frame numbers mean, so those runs are dropped from both sides
// before anything is counted or compared.
VereditoDoLab montar_veredito_do_lab(const Laboratorio& lab) {
  auto sem_geracao = [](const std::vector<RodadaDoLab>& r) {
    std::vector<RodadaDoLab> k;
    std::copy_if(r.begin(), r.end(), std::back_inserter(k), [](const RodadaDoLab& x) { return !x.com_geracao; });
    return k;
  };
  const auto antes = sem_geracao(lab.antes);
  const auto depois = sem_geracao(lab.depois);
  VereditoDoLab v;
  v.nome = lab.nome;
  v.rodadas_antes = antes.size();
  v.rodadas_depois = depois.size();
  // One total for both sides: 5 and 4 stored with 4 and 4 kept gives 1. Kept runs cannot outnumber
  // stored ones, so the unsigned subtraction does not wrap.
  v.descartadas = lab.antes.size() + lab.depois.size() - antes.size() - depois.size();
  struct Metrica {
    const char* nome;
    std::optional<double> (*campo)(const RodadaDoLab&);
    bool menor_e_melhor;
  };
  // The table's order is the order of the verdict's lines. `low_1pct` is already optional; the
  // other fields are wrapped so that all the lambdas fit one function pointer type, which also
  // means they cannot capture.
  static constexpr Metrica METRICAS[] = {
      {"FPS médio", [](const RodadaDoLab& r) -> std::optional<double> { return r.fps; }, false},
      {"1% low", [](const RodadaDoLab& r) { return r.low_1pct; }, false},
      {"Tempo de quadro", [](const RodadaDoLab& r) -> std::optional<double> { return r.frametime_ms; }, true},
      {"Pior 1% do tempo de quadro", [](const RodadaDoLab& r) -> std::optional<double> { return r.p99_ms; }, true},
      {"Engasgos por minuto", [](const RodadaDoLab& r) -> std::optional<double> { return r.engasgos_por_minuto; }, true},
  };
  for (const auto& m : METRICAS)
    v.linhas.push_back(comparar_linha_do_lab(m.nome, m.menor_e_melhor, valores_do_lado(antes, m.campo), valores_do_lado(depois, m.campo)));
  return v;
}

// Filled by position, so the order must follow the fields of `RodadaDoLab`. Several neighbours are
// doubles, and swapping two would still compile.
RodadaDoLab rodada_do_lab(const medicao::Resumo& resumo, std::uint64_t quando, bool com_geracao) {
  return {quando, resumo.fps_do_jogo_medio, resumo.low_1pct, resumo.quadro_medio_ms, resumo.quadro_p99_ms,
          resumo.engasgos_por_minuto, com_geracao};
}

void acrescentar_ao_lab(Laboratorio& lab, const std::string& jogo, const std::string& nome, LadoDoLab lado,
                        const RodadaDoLab& rodada) {
  // `nome` is set only when starting over. An after-run on a fresh lab is accepted and leaves the
  // before side empty, so its lines stay Insuficiente.
  if (lab.jogo.empty() || lab.jogo != jogo || (lado == LadoDoLab::Antes && !lab.depois.empty()))
    lab = Laboratorio{jogo, nome, {}, {}};
  (lado == LadoDoLab::Antes ? lab.antes : lab.depois).push_back(rodada);
}

Resultado<VereditoDoLab> medir_para_o_lab(std::string_view processo, LadoDoLab lado, std::uint32_t segundos,
                                          const frame_boost::ConsultasDoGeradorProprio& gerador_proprio) {
  const auto achado = gerador::achar_processo_pelo_nome(processo);
  if (!achado)
    return std::unexpected("Não encontrei o jogo " + std::string(processo) + " aberto. Abra o jogo e entre na partida.");
  // Out-of-range requests are adjusted, not refused: 5 becomes 10 and 300 becomes 120.
  const std::uint32_t s = std::clamp(segundos, SEGUNDOS_MINIMOS_DO_LAB, SEGUNDOS_MAXIMOS_DO_LAB);
  // Captured before the lab is loaded, so a failed capture leaves the stored experiment untouched.
  auto captura = medicao::medir_com_presentmon(achado->pid, achado->nome, s);
  if (!captura) return std::unexpected(captura.error());
  const bool geracao = frame_boost::geracao_em_uso(captura->resumo, gerador_proprio) != frame_boost::GeracaoVista::NenhumaVisivel;
  const RodadaDoLab rodada = rodada_do_lab(captura->resumo, base::agora_unix(), geracao);
  // Identified from the executable found, not from the text asked for, so different ways of naming
  // the same process lead to the same experiment.
  const auto id = jogos::identificar_jogo_do_executavel(achado->nome);
  Laboratorio lab = ler_lab();
  acrescentar_ao_lab(lab, id.id, id.nome, lado, rodada);
  // A run that was not saved gives an error and no verdict, so what is shown matches what the next
  // call will load.
  if (auto r = salvar_lab(lab); !r) return std::unexpected(r.error());
  return montar_veredito_do_lab(lab);
}

}  // namespace quelmo::prova
