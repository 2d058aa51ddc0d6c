/*
 * Keeps the watched changes and their verdicts in portao.json and judges, from a game's matches
 * before and after a change, whether it stays. Loading goes from base::ler_estado to text and then
 * to Estado through the JSON readers; saving first checks what is already on disk. A
 * load-change-save cycle needs the mutex from travar_portao held throughout, while the plain
 * readers and gravar_portao take no lock themselves. The comparison half uses neither the file nor
 * the lock: it works on spans of matches handed in, and the last functions turn its verdict into
 * text.
 */
#include "partida/portao.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "acesso/programas.hpp"
#include "base/json_opcional.hpp"
#include "base/textos.hpp"
#include "jogos/catalogo.hpp"
#include "partida/arquivos_da_partida.hpp"
#include "so/arquivo_de_estado.hpp"
#include "so/log.hpp"
#include "so/pastas.hpp"
#include "so/plataforma.hpp"

namespace quelmo::json {

// Payload of the waiting verdict in JSON, read as an object of its own so that its error text can
// name the variant it belongs to.
struct ContagensDoAguardando {
  std::uint64_t antes = 0;
  std::uint64_t depois = 0;
};

template <>
struct Leitura<ContagensDoAguardando> {
  static Resultado<ContagensDoAguardando> ler(const Valor& v) {
    LeitorDeObjeto l(v, "struct variant Veredito::Aguardando");
    ContagensDoAguardando c;
    c.antes = l.campo<std::uint64_t>("antes");
    c.depois = l.campo<std::uint64_t>("depois");
    return l.concluir(c);
  }
};

// Accepts an object whose single member Aguardando holds the counts, or a form that
// ler_indice_de_variante resolves to a name. {"Aguardando": {"antes": 3, "depois": 2}} becomes
// Aguardando with 3 and 2; "Desfazer" becomes Desfazer with both counts zero.
Resultado<partida::Veredito> Leitura<partida::Veredito>::ler(const Valor& v) {
    using T = partida::Veredito::Tipo;
    // The order must match Veredito::Tipo, because the index found here is cast straight to the
    // enum: index 2 is Melhorou in both.
    static constexpr std::string_view NOMES[] = {"Aguardando", "Desfazer", "Melhorou", "SemMudanca", "SemBase"};
    if (v.e_objeto() && v.tamanho() == 1) {
      const auto membros = v.membros();
      if (membros[0].first == "Aguardando") {
        auto c = Leitura<ContagensDoAguardando>::ler(membros[0].second);
        if (!c) return std::unexpected(std::move(c.error()));
        return partida::Veredito{T::Aguardando, c->antes, c->depois};
      }
    }
    auto i = ler_indice_de_variante(v, NOMES);
    if (!i) return std::unexpected(std::move(i.error()));
    // Index 0 gets here when Aguardando came without the one-member object handled above, so there
    // are no counts to fill in and the value is refused instead of being read as 0 and 0.
    if (*i == 0) return v.erro_tipo("struct variant Veredito::Aguardando");
    return partida::Veredito{static_cast<T>(*i), 0, 0};
}

JsonOrdenado Escrita<partida::Veredito>::escrever(const partida::Veredito& v) {
  // Only Aguardando keeps its counts; antes and depois of another verdict are not written and come
  // back as zero.
  if (v.tipo != partida::Veredito::Tipo::Aguardando) return JsonOrdenado(partida::nome_do_veredito(v.tipo));
  JsonOrdenado c = JsonOrdenado::object();
  c["antes"] = v.antes;
  c["depois"] = v.depois;
  JsonOrdenado j = JsonOrdenado::object();
  j["Aguardando"] = std::move(c);
  return j;
}

}  // namespace quelmo::json

namespace quelmo::partida {
namespace {

using J = json::JsonOrdenado;
using medicao::repeticoes::ComparacaoDeAmostras;
using medicao::repeticoes::Diferenca;

constexpr std::uint64_t LIMITE_DO_PORTAO = 4u * 1024 * 1024;

// The run's lock over portao.json: two runs in one process keep apart files.
struct TravaDoPortao {
  std::mutex m;
};
std::mutex& trava_do_portao() {
  return so::plataforma().pertences.obter<TravaDoPortao>([] { return std::make_shared<TravaDoPortao>(); }).m;
}

// Passes an absent comparison on as absent, so a metric that could not be compared takes no part
// in the verdict.
std::optional<MetricaComparada> metrica(std::optional<ComparacaoDeAmostras> c) {
  if (!c) return std::nullopt;
  return MetricaComparada{std::move(c->diferenca), c->media_antes, c->media_depois};
}

// The difference when it is real and has a percentage: (delta, pct).
std::optional<std::pair<double, double>> real_com_pct(const std::optional<MetricaComparada>& m) {
  if (!m) return std::nullopt;
  const auto* r = std::get_if<Diferenca::Real>(&m->diferenca.valor);
  if (!r || !r->pct) return std::nullopt;
  return std::pair{r->delta, *r->pct};
}

// Looser than real_com_pct: a real difference counts here even without a percentage. The
// improvement test needs just the sign, while the undo thresholds need the percentage too.
std::optional<double> delta_real(const std::optional<MetricaComparada>& m) {
  if (!m) return std::nullopt;
  const auto* r = std::get_if<Diferenca::Real>(&m->diferenca.valor);
  if (!r) return std::nullopt;
  return r->delta;
}

// nearbyint follows the current rounding mode, which by default sends halves to the even
// neighbour: 62.5 prints as 62 and 63.5 as 64.
std::string inteiro(double x) { return fmt::format("{:.0f}", std::nearbyint(x)); }

}  // namespace

// ---- The file ----

std::string_view nome_do_veredito(Veredito::Tipo t) {
  switch (t) {
    case Veredito::Tipo::Aguardando: return "Aguardando";
    case Veredito::Tipo::Desfazer: return "Desfazer";
    case Veredito::Tipo::Melhorou: return "Melhorou";
    case Veredito::Tipo::SemMudanca: return "SemMudanca";
    case Veredito::Tipo::SemBase: return "SemBase";
  }
  // Reached only by a value outside the enum; the cases above cover every declared verdict.
  return "Aguardando";
}


std::optional<std::string> montar_caminho_do_portao() { return na_pasta_de_dados_absoluta("portao.json"); }

std::unique_lock<std::mutex> travar_portao() { return std::unique_lock(trava_do_portao()); }

Resultado<Estado> ler_estado_do_texto(std::string_view texto) { return json::ler_texto<Estado>(texto); }

// Reports the outcome in tipo, and estado is filled only for Lido. A missing data folder counts as
// Ausente, just like a missing file, and a file that reads fine but does not parse as Estado
// counts as Ilegivel.
LeituraDoPortao ler_portao() {
  LeituraDoPortao r;
  const auto caminho = montar_caminho_do_portao();
  if (!caminho) return r;
  const auto lido = base::ler_estado(*caminho, LIMITE_DO_PORTAO);
  switch (lido.tipo) {
    case base::LeituraDeEstado::Tipo::Ausente: return r;
    case base::LeituraDeEstado::Tipo::FalhaDeLeitura:
    case base::LeituraDeEstado::Tipo::Ilegivel:
      r.tipo = LeituraDoPortao::Tipo::Ilegivel;
      r.motivo = lido.motivo;
      return r;
    case base::LeituraDeEstado::Tipo::Lido: break;
  }
  auto e = ler_estado_do_texto(lido.texto);
  if (!e) {
    r.tipo = LeituraDoPortao::Tipo::Ilegivel;
    r.motivo = e.error();
    return r;
  }
  r.tipo = LeituraDoPortao::Tipo::Lido;
  r.estado = std::move(*e);
  return r;
}

Estado carregar_portao() { return ler_portao().estado; }

// The caller must hold the lock from its load until this returns; otherwise a save made in between
// would be overwritten and lost.
Resultado<void> gravar_portao(const Estado& estado) {
  const auto caminho = montar_caminho_do_portao();
  if (!caminho) return falha(std::string(SEM_PASTA_DE_DADOS));
  auto& arq = so::arquivos();
  if (auto pasta = base::pasta_de(*caminho))
    if (auto r = arq.criar_pastas(*pasta); !r) return falha(acesso::texto_do_erro_do_so(r.error()));
  // What cannot be read is kept aside before anything replaces it.
  const auto lido = base::ler_estado(*caminho, LIMITE_DO_PORTAO);
  // Set when the content on disk cannot serve as an Estado, whether ler_estado rejected it or the
  // JSON did not parse. A missing or valid file leaves it empty and goes straight to the save.
  std::optional<std::string> motivo;
  if (lido.tipo == base::LeituraDeEstado::Tipo::Ilegivel) {
    motivo = lido.motivo;
  } else if (lido.tipo == base::LeituraDeEstado::Tipo::FalhaDeLeitura) {
    // A failed read says nothing about the content, which may be a good state, so the save stops
    // here and leaves the file as it is.
    return falha(lido.motivo);
  } else if (lido.tipo == base::LeituraDeEstado::Tipo::Lido) {
    if (auto e = ler_estado_do_texto(lido.texto); !e) motivo = e.error();
  }
  if (motivo)
    if (auto r = base::por_de_lado_com_aviso(*caminho, *motivo, aviso_de_novo_no_lugar); !r)
      return std::unexpected(std::move(r.error()));
  if (auto r = base::salvar_estado(*caminho, json::escrever_json_indentado(json::escrever(estado))); !r)
    return falha(acesso::texto_do_erro_do_so(r.error()));
  return {};
}

Resultado<void> vigiar_mudanca(const Vigiado& v) {
  auto trava = travar_portao();
  Estado e = carregar_portao();
  // Checked under the same lock as the insertion, so two callers cannot both add one id. A
  // duplicate returns success without writing, and the entry already there keeps its own
  // aplicado_em.
  if (std::any_of(e.vigiados.begin(), e.vigiados.end(), [&](const Vigiado& x) { return x.id == v.id; })) return {};
  e.vigiados.push_back(v);
  return gravar_portao(e);
}

Resultado<std::size_t> tirar_vigiados(std::string_view id) {
  auto trava = travar_portao();
  const auto lido = ler_portao();
  // Without a readable state there is nothing to remove, so this reports zero and skips the save,
  // which also leaves an unreadable file where it is.
  if (lido.tipo != LeituraDoPortao::Tipo::Lido) return std::size_t{0};
  Estado e = lido.estado;
  const std::size_t tirados = std::erase_if(e.vigiados, [&](const Vigiado& v) { return v.id == id; });
  if (tirados == 0) return tirados;
  if (auto r = gravar_portao(e); !r) return std::unexpected(std::move(r.error()));
  return tirados;
}

// Unlike ler_portao, tells a failed read apart from bad content and treats a missing data folder
// as an error, for callers that must not take an unreadable file for an empty state.
Resultado<Estado> ler_portao_com_erro() {
  const auto caminho = montar_caminho_do_portao();
  if (!caminho) return falha(std::string(SEM_PASTA_DE_DADOS));
  const auto lido = base::ler_estado(*caminho, LIMITE_DO_PORTAO);
  switch (lido.tipo) {
    case base::LeituraDeEstado::Tipo::Ausente: return Estado{};
    case base::LeituraDeEstado::Tipo::FalhaDeLeitura: return falha("portao.json: " + lido.motivo);
    case base::LeituraDeEstado::Tipo::Ilegivel: return falha("portao.json ilegível: " + lido.motivo);
    case base::LeituraDeEstado::Tipo::Lido: break;
  }
  auto e = ler_estado_do_texto(lido.texto);
  if (!e) return falha("portao.json ilegível: " + e.error());
  return e;
}

Resultado<void> registrar_vigilia_do_governador_com_trava(std::string_view processo, std::string_view nome,
                                                          std::uint64_t instante, bool agiu) {
  // The strict reader is needed here: an unreadable file loaded as empty would be replaced by a
  // state holding just this game.
  auto lido = ler_portao_com_erro();
  if (!lido) return falha("O governador fica parado: " + lido.error() + ".");
  Estado e = std::move(*lido);
  auto it = std::find_if(e.governador.begin(), e.governador.end(),
                         [&](const GovernadorNoJogo& g) { return g.processo == processo; });
  // desde is taken from the first session's instant; later sessions leave it and nome unchanged.
  if (it == e.governador.end()) {
    e.governador.push_back({std::string(processo), std::string(nome), instante, std::nullopt, {}});
    // push_back may have moved the vector's storage, so the iterator is taken again before its use
    // below.
    it = e.governador.end() - 1;
  }
  if (agiu) {
    it->sessoes_agindo.push_back(instante);
    // New instants go in at the back, so the surplus is cut from the front: with 11 entries, the
    // range up to end minus 10 holds just the oldest one.
    if (it->sessoes_agindo.size() > MAXIMO_DE_SESSOES_AGINDO)
      it->sessoes_agindo.erase(it->sessoes_agindo.begin(),
                               it->sessoes_agindo.end() - static_cast<std::ptrdiff_t>(MAXIMO_DE_SESSOES_AGINDO));
  }
  if (auto r = gravar_portao(e); !r)
    return falha("O governador fica parado: não gravei a vigília do governador em " + std::string(nome) + ": " +
                 r.error() + ".");
  return {};
}

Resultado<void> registrar_vigilia_do_governador(std::string_view processo, std::string_view nome,
                                                std::uint64_t instante, bool agiu) {
  // std::mutex is not recursive, so calling this form while already holding the lock would lock it
  // twice from one thread.
  auto trava = travar_portao();
  return registrar_vigilia_do_governador_com_trava(processo, nome, instante, agiu);
}

// ---- Comparing ----

bool detectar_piora_forte(std::span<const MedicaoAutomatica> antes, std::span<const MedicaoAutomatica> depois) {
  // Both limits come from reliable matches before the change. A non-finite reading is left out of
  // its limit, but its match still counts towards the three required.
  std::size_t confiaveis = 0;
  std::optional<double> menor_fps;
  double maior_tranco = 0;
  for (const auto& m : antes) {
    if (!m.confiavel) continue;
    ++confiaveis;
    if (std::isfinite(m.fps) && (!menor_fps || m.fps < *menor_fps)) menor_fps = m.fps;
    if (std::isfinite(m.engasgos_por_minuto)) maior_tranco = std::max(maior_tranco, m.engasgos_por_minuto);
  }
  if (confiaveis < 3) return false;
  // With a lowest FPS of 100, a match at 74 triggers and one at exactly 75 does not. For stutters
  // the stricter limit decides: from a highest of 4, 9 is above twice but 14 is needed; from a
  // highest of 12, the value must exceed 24, although 22 is already 10 over.
  return std::any_of(depois.begin(), depois.end(), [&](const MedicaoAutomatica& m) {
    if (!m.confiavel) return false;
    if (menor_fps && std::isfinite(m.fps) && m.fps < 0.75 * *menor_fps) return true;
    return std::isfinite(m.engasgos_por_minuto) && m.engasgos_por_minuto > 2 * maior_tranco &&
           m.engasgos_por_minuto >= maior_tranco + 10;
  });
}

std::vector<MedicaoAutomatica> ultimas_partidas_com_governador(std::span<const MedicaoAutomatica> medicoes,
                                                               std::string_view jogo, AcaoDoGovernador acao) {
  const std::string chave = jogos::obter_chave_do_jogo(jogo);
  std::vector<MedicaoAutomatica> r;
  for (const auto& m : medicoes)
    if (m.governador == acao && jogos::obter_chave_do_jogo(m.jogo) == chave) r.push_back(m);
  // Sorting comes before the cut, so the matches dropped are the oldest. The sort is stable:
  // matches with the same quando keep their input order.
  std::stable_sort(r.begin(), r.end(), [](const MedicaoAutomatica& a, const MedicaoAutomatica& b) { return a.quando > b.quando; });
  if (r.size() > PARTIDAS_POR_LADO) r.resize(PARTIDAS_POR_LADO);
  return r;
}

ComparacaoDoPortao comparar_partidas_do_portao(std::span<const MedicaoAutomatica> antes,
                                               std::span<const MedicaoAutomatica> depois) {
  ComparacaoDoPortao c;
  const auto n_antes = antes.size(), n_depois = depois.size();
  // With fewer than three matches on a side, only strong worsening can decide. Five reliable
  // matches before and one very bad one after give Desfazer at once; two before and four after
  // give Aguardando with 2 and 4. The counts include unreliable matches, and the four metrics stay
  // empty on this path.
  if (n_antes < 3 || n_depois < 3) {
    c.piora_forte = !depois.empty() && detectar_piora_forte(antes, depois);
    c.veredito = c.piora_forte ? Veredito{Veredito::Tipo::Desfazer, 0, 0}
                               : Veredito{Veredito::Tipo::Aguardando, n_antes, n_depois};
    return c;
  }
  // Collects one metric from one side, skipping absent values. The 1% low and stutters use
  // reliable matches alone while FPS and p99 use all of them, so sample sizes can differ between
  // metrics and may fall below three even after the check above.
  auto valores = [](std::span<const MedicaoAutomatica> lado, auto&& campo, bool so_confiaveis) {
    std::vector<double> v;
    for (const auto& m : lado) {
      if (so_confiaveis && !m.confiavel) continue;
      if (auto x = campo(m)) v.push_back(*x);
    }
    return v;
  };
  auto fps = [](const MedicaoAutomatica& m) { return std::optional<double>(m.fps); };
  auto low = [](const MedicaoAutomatica& m) { return std::optional<double>(m.low_1pct); };
  auto trancos = [](const MedicaoAutomatica& m) { return std::optional<double>(m.engasgos_por_minuto); };
  auto p99 = [](const MedicaoAutomatica& m) { return m.frametime_p99_ms; };
  c.fps = metrica(medicao::repeticoes::comparar_amostras("fps.average", valores(antes, fps, false), valores(depois, fps, false)));
  c.low = metrica(medicao::repeticoes::comparar_amostras("fps.low_1pct", valores(antes, low, true), valores(depois, low, true)));
  c.trancos = metrica(medicao::repeticoes::comparar_amostras("frames.stutters_per_min", valores(antes, trancos, true),
                                                             valores(depois, trancos, true)));
  c.p99 = metrica(medicao::repeticoes::comparar_amostras("frames.p99_ms", valores(antes, p99, false), valores(depois, p99, false)));
  c.piora_forte = detectar_piora_forte(antes, depois);

  // Each of these is empty unless the difference is real and has a percentage, so noise cannot
  // meet the thresholds below.
  const auto f = real_com_pct(c.fps), l = real_com_pct(c.low), t = real_com_pct(c.trancos), p = real_com_pct(c.p99);
  // One metric is enough, and the sign of the delta tells which way is worse: down for FPS and 1%
  // low, up for stutters and p99. Stutters must pass two limits: a real change from 4 to 5 per
  // minute is +25% but only +1, so it does not count, while 8 to 10 is +25% and +2, so it does.
  const bool desfazer = (f && f->first < 0 && f->second <= -5) || (l && l->first < 0 && l->second <= -5) ||
                        (t && t->first > 0 && t->second >= 25 && t->first >= 2) || (p && p->first > 0 && p->second >= 10) ||
                        c.piora_forte;
  const auto df = delta_real(c.fps), dl = delta_real(c.low);
  // Undo is tested first, so a gain in one metric does not cancel a marked loss in another: FPS up
  // 8% with p99 up 12% still gives Desfazer.
  if (desfazer)
    c.veredito = {Veredito::Tipo::Desfazer, 0, 0};
  else if ((df && *df > 0) || (dl && *dl > 0))
    c.veredito = {Veredito::Tipo::Melhorou, 0, 0};
  else
    c.veredito = {Veredito::Tipo::SemMudanca, 0, 0};
  return c;
}

std::string texto_do_veredito(const Veredito& v) {
  // Doubled braces are fmt's escape for literal ones.
  if (v.tipo == Veredito::Tipo::Aguardando) return fmt::format("Aguardando {{ antes: {}, depois: {} }}", v.antes, v.depois);
  return std::string(nome_do_veredito(v.tipo));
}

std::string frase_do_veredito(const Decidido& d) {
  const std::string& nome = d.vigiado.nome;
  const bool com_fps = d.fps_antes && d.fps_depois;
  const bool com_low = d.low_antes && d.low_depois;
  const std::string parte_fps =
      com_fps ? " (FPS médio " + inteiro(*d.fps_antes) + " sem ele, " + inteiro(*d.fps_depois) + " com ele" : " (";
  const std::string parte_low = com_low ? "; 1% pior " + inteiro(*d.low_antes) + " sem, " + inteiro(*d.low_depois) + " com)" : ")";
  const std::string sufixo = !com_fps && !com_low ? "" : parte_fps + parte_low;
  switch (d.veredito.tipo) {
    case Veredito::Tipo::Desfazer:
      // With erro set, the sentence ends in that text in place of the claim that the programs are
      // back to normal.
      if (d.erro)
        return "O " + nome + " derrubou o FPS" + sufixo + " e foi desligado, mas não consegui devolver tudo: " + *d.erro;
      return "O " + nome + " foi desligado sozinho: nas partidas medidas o jogo rodou pior com ele" + sufixo +
             ". Os programas voltaram ao normal.";
    case Veredito::Tipo::Melhorou: return "O " + nome + " passou na comparação: o jogo rodou melhor com ele" + sufixo + ".";
    // Quotes no figures, because the two sides were measured in different ways and their means
    // cannot be set against each other.
    case Veredito::Tipo::SemBase:
      return "Não dá mais para comparar o " + nome +
             " com as partidas de antes: o QUELMO passou a medir pelo PresentMon, que conta os quadros de outro jeito. O "
             "ajuste continua aplicado e deixou de ser vigiado; se o jogo piorou, desfaça.";
    case Veredito::Tipo::Aguardando:
    case Veredito::Tipo::SemMudanca: break;
  }
  return "O " + nome + " passou na comparação: sem diferença além do ruído" + sufixo + ".";
}

}  // namespace quelmo::partida
