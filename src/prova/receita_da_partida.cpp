/*
 * Builds the advice shown for a match: for each diagnosed cause, the adjustments that may help and
 * whether trying them should be offered. montar_receita_da_partida reads the measurements, turns
 * earlier verdicts into memories and hands both to ofertas_por_causa, where the newest memory of
 * the same strategy and game decides the offer. Games are matched by the key from
 * chave_da_receita, so a name must pass through it before being compared. The field descriptions
 * in the middle give the answer its JSON form.
 */
#include "prova/receita_da_partida.hpp"

#include <utf8proc.h>

#include <algorithm>

#include "base/registro.hpp"
#include "base/textos.hpp"
#include "prova/causas_da_partida.hpp"
#include "prova/prova_alternada.hpp"

namespace quelmo::prova {
namespace {

// Labels are matched to the variant's alternatives by position, so changing the order of one
// requires the same change in the other.
json::JsonOrdenado estrategia_para_json(const EstrategiaDeJogo& e) {
  return json::escrever_etiquetado("tipo", e, {"PlanoQuelmo", "PerfilGrafico", "ModoJogo"});
}

json::JsonOrdenado oferta_para_json(const OfertaDeProva& o) {
  return json::escrever_etiquetado("estado", o, {"Oferecer", "NaoOferecer", "ProvarDeNovo", "JaProvado"});
}

// Variant equality: the alternative must be the same first, and then its content.
bool mesma_estrategia(const EstrategiaDeJogo& a, const EstrategiaDeJogo& b) { return a == b; }

// Up to the first ".": the build, without the monthly revision.
std::string_view build_do_windows(std::string_view w) { return w.substr(0, w.find('.')); }

// Only a strategy that made things worse needs the environment; any other outcome is simply
// reported as already proven. After Piorou, a new driver or Windows build reopens the trial,
// because the old verdict may no longer hold.
OfertaDeProva oferta_da_lembranca(const LembrancaDeProva& l, const EstrategiaDeJogo& estrategia,
                                  const std::optional<partida::Ambiente>& atual) {
  if (l.resultado != ResultadoLembrado::Piorou) return JaProvado{l.resultado, l.quando};
  // Without both environments nothing can be compared, so the bad verdict stands and the reason
  // given is NaoLido.
  if (!l.ambiente || !atual) return NaoOferecer{l.quando, ContextoNaoOferecido::NaoLido};
  const auto& a = *l.ambiente;
  const auto& b = *atual;
  // A pair counts only when both sides were read; a missing value is neither a change nor a match.
  const bool drivers = a.driver && b.driver;
  const bool builds = a.windows && b.windows;
  const bool outro_driver = drivers && *a.driver != *b.driver;
  // Only builds are compared: "22631.3155" and "22631.3296" both give "22631", so a monthly update
  // does not reopen a trial.
  const bool outro_windows = builds && build_do_windows(*a.windows) != build_do_windows(*b.windows);
  // A governor that made things worse stays off: a new driver does not change what it calms.
  if (!std::holds_alternative<EstrategiaModoJogo>(estrategia) && (outro_driver || outro_windows))
    return ProvarDeNovo{l.quando};
  // Igual is claimed only when driver and build were both read and both match. One missing reading
  // is enough to fall back to NaoLido.
  const bool igual = drivers && builds && !outro_driver && !outro_windows;
  return NaoOferecer{l.quando, igual ? ContextoNaoOferecido::Igual : ContextoNaoOferecido::NaoLido};
}

// The plan's own id is not mapped here: its memory comes from the alternating proof, in
// lembrancas_do_portao. Ids without a strategy give none, and their verdicts are left out.
std::optional<EstrategiaDeJogo> estrategia_do_id(std::string_view id) {
  if (id == "config_jogo_equilibrado") return EstrategiaPerfilGrafico{PerfilGrafico::Equilibrado};
  if (id == "config_jogo_competitivo") return EstrategiaPerfilGrafico{PerfilGrafico::Competitivo};
  if (id == "config_jogo_sem_teto") return EstrategiaPerfilGrafico{PerfilGrafico::SemTeto};
  if (id.starts_with("governador:")) return EstrategiaModoJogo{};
  return std::nullopt;
}

// Verdicts that settle nothing give none, so they leave no memory that could block an offer.
std::optional<ResultadoLembrado> resultado_do_veredito(partida::Veredito::Tipo t) {
  switch (t) {
    case partida::Veredito::Tipo::Melhorou: return ResultadoLembrado::Ganhou;
    case partida::Veredito::Tipo::Desfazer: return ResultadoLembrado::Piorou;
    case partida::Veredito::Tipo::SemMudanca: return ResultadoLembrado::SemDiferenca;
    default: return std::nullopt;
  }
}

}  // namespace
}  // namespace quelmo::prova

// Written only: the recipe's answer.
QUELMO_DESCRICAO(quelmo::prova::SugestaoDaReceita) {
  // The two variants need a writer of their own to carry their labels; the nullptr stands where a
  // reader would go.
  static inline const auto campos = std::tuple{
      campo("ajuste", &R::ajuste),
      campo("estrategia", &R::estrategia).com(nullptr, quelmo::prova::estrategia_para_json),
      campo("aplicado", &R::aplicado),
      campo("oferta", &R::oferta).com(nullptr, quelmo::prova::oferta_para_json),
      campo("como_provar", &R::como_provar),
  };
};
QUELMO_DESCRICAO(quelmo::prova::LembrancaDeProva) {
  static inline const auto campos = std::tuple{
      campo("estrategia", &R::estrategia).com(nullptr, quelmo::prova::estrategia_para_json),
      campo("jogo", &R::jogo),
      campo("resultado", &R::resultado),
      campo("quando", &R::quando),
      campo("ambiente", &R::ambiente),
  };
};
// por_causa and lembrancas nest the two types described above, so a field added to either one also
// shows up in this answer.
QUELMO_DESCRICAO(quelmo::prova::ReceitaDaPartida) {
  static inline const auto campos = std::tuple{
      campo("diagnostico", &R::diagnostico),
      campo("por_causa", &R::por_causa),
      campo("lembrancas", &R::lembrancas),
      campo("memoria_ilegivel", &R::memoria_ilegivel),
  };
};

namespace quelmo::prova {

// Lowercases the name and keeps only Unicode letters and numbers, so spellings of one game meet:
// "Counter-Strike 2.exe" becomes "counterstrike2exe" and then "counterstrike2". An empty name, or
// one with only punctuation, gives an empty key.
std::string chave_da_receita(std::string_view nome) {
  const std::string minusculo = base::minusculas(nome);
  std::string k;
  const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(minusculo.data());
  utf8proc_ssize_t resta = static_cast<utf8proc_ssize_t>(minusculo.size());
  while (resta > 0) {
    utf8proc_int32_t c = 0;
    const utf8proc_ssize_t n = utf8proc_iterate(p, resta, &c);
    // Not valid UTF-8 at this byte: one byte is skipped and decoding goes on, so the loop always
    // moves forward.
    if (n <= 0) {
      ++p;
      --resta;
      continue;
    }
    switch (utf8proc_category(c)) {
      case UTF8PROC_CATEGORY_LU: case UTF8PROC_CATEGORY_LL: case UTF8PROC_CATEGORY_LT: case UTF8PROC_CATEGORY_LM:
      case UTF8PROC_CATEGORY_LO: case UTF8PROC_CATEGORY_ND: case UTF8PROC_CATEGORY_NL: case UTF8PROC_CATEGORY_NO:
        // Copies the character's original bytes, which may be several, instead of encoding it
        // again.
        k.append(reinterpret_cast<const char*>(p), static_cast<std::size_t>(n));
        break;
      default: break;
    }
    p += n;
    resta -= n;
  }
  // Tested before the other game because a name may contain both, as in "FiveM_GTA5.exe", and must
  // then give "fivem".
  if (k.find("fivem") != std::string::npos) return "fivem";
  if (k.find("gta5") != std::string::npos || k.find("gtav") != std::string::npos) return "gta5";
  while (k.ends_with("exe")) k.resize(k.size() - 3);
  return k;
}

// Finds which environment a verdict was reached in, as the verdicts do not carry one. With windows
// at 100, 200 and 300, a verdict at 250 takes the one from 200; one at 50 has nothing earlier and
// takes the one from 100.
std::optional<partida::Ambiente> ambiente_em_vigor(std::uint64_t quando, std::string_view chave,
                                                   std::span<const partida::MedicaoAutomatica> janelas) {
  const partida::MedicaoAutomatica* antes = nullptr;
  const partida::MedicaoAutomatica* depois = nullptr;
  for (const auto& j : janelas) {
    // Windows without an environment are passed over, so a farther one that has it is used
    // instead. The chave argument must already be a key, since only the window's name is converted
    // here.
    if (!j.ambiente || chave_da_receita(j.jogo) != chave) continue;
    if (j.quando <= quando) {
      // On equal times the later element wins.
      if (!antes || j.quando >= antes->quando) antes = &j;
    } else if (!depois || j.quando < depois->quando) {
      depois = &j;
    }
  }
  if (antes) return antes->ambiente;
  if (depois) return depois->ambiente;
  return std::nullopt;
}

// Keeps the order of the causes and of the help within each. A cause stays in the answer even when
// it has no help to offer.
std::vector<std::pair<CausaDaPartida, std::vector<SugestaoDaReceita>>> ofertas_por_causa(
    std::span<const CausaDaPartida> causas, const EntradasDasOfertas& e) {
  // Graphics profiles exist as a strategy only for these two keys; for other games the same help
  // stays without a strategy.
  const bool gta = e.chave == "gta5" || e.chave == "fivem";
  auto perfil_aplicado = [&](auto pred) {
    return std::any_of(e.perfis.begin(), e.perfis.end(), [&](const PerfilAplicado& p) { return p.jogo == e.chave && pred(p.perfil); });
  };
  std::vector<std::pair<CausaDaPartida, std::vector<SugestaoDaReceita>>> r;
  for (const auto& c : causas) {
    // A mere hypothesis is not enough ground to suggest changing something.
    if (c.confianca == ConfiancaDaCausa::Hipotese) continue;
    std::vector<SugestaoDaReceita> ofertas;
    for (const Ajuda a : c.ajuda) {
      SugestaoDaReceita s;
      s.ajuste = a;
      // The starting value, kept by help that matches no branch below. Such help has no strategy,
      // so it is never looked up in the memories.
      s.como_provar = ComoProvar::PeloCliente;
      if (a == Ajuda::PerfilGraficoMaisLeve && gta) {
        s.estrategia = EstrategiaPerfilGrafico{PerfilGrafico::Equilibrado};
        s.como_provar = ComoProvar::ProximasPartidas;
        // Either capped profile counts as a lighter one already in place, while the next branch
        // accepts only Competitivo.
        s.aplicado = perfil_aplicado([](PerfilGrafico p) { return p != PerfilGrafico::SemTeto; });
      } else if (a == Ajuda::MenosCargaNoProcessador && gta) {
        s.estrategia = EstrategiaPerfilGrafico{PerfilGrafico::Competitivo};
        s.como_provar = ComoProvar::ProximasPartidas;
        s.aplicado = perfil_aplicado([](PerfilGrafico p) { return p == PerfilGrafico::Competitivo; });
      } else if (a == Ajuda::PlanoDeEnergiaQuelmo) {
        s.estrategia = EstrategiaPlanoQuelmo{};
        s.como_provar = ComoProvar::ProvaNoJogo;
        s.aplicado = e.plano_aplicado;
      } else if (a == Ajuda::FecharProgramasPesados) {
        s.estrategia = EstrategiaModoJogo{};
        s.como_provar = ComoProvar::ProximasPartidas;
        s.aplicado = e.modo_jogo_automatico;
      }
      // Offered unless a memory says otherwise. When the memory could not be read the offer also
      // stays open, and the answer's memoria_ilegivel tells why.
      s.oferta = Oferecer{};
      if (s.estrategia && !e.memoria_ilegivel) {
        // The newest memory wins whatever the order of the list; on equal times, the later
        // element.
        const LembrancaDeProva* mais_nova = nullptr;
        for (const auto& l : e.lembrancas)
          if (mesma_estrategia(l.estrategia, *s.estrategia) && l.jogo == e.chave &&
              (!mais_nova || l.quando >= mais_nova->quando))
            mais_nova = &l;
        if (mais_nova) s.oferta = oferta_da_lembranca(*mais_nova, *s.estrategia, e.ambiente_atual);
      }
      ofertas.push_back(std::move(s));
    }
    r.emplace_back(c, std::move(ofertas));
  }
  return r;
}

// Gathers memories from two sources, the gate's decided trials and the saved alternating proof,
// into one list with the newest first.
std::vector<LembrancaDeProva> lembrancas_do_portao(const partida::Estado& portao,
                                                   const std::optional<turbo::ResultadoDaProva>& prova,
                                                   std::span<const partida::MedicaoAutomatica> janelas) {
  std::vector<LembrancaDeProva> r;
  for (const auto& d : portao.decididos) {
    auto estrategia = estrategia_do_id(d.vigiado.id);
    auto resultado = resultado_do_veredito(d.veredito.tipo);
    if (!estrategia || !resultado) continue;
    std::string jogo = chave_da_receita(d.vigiado.processo);
    // Looked up while jogo still holds the key; the next line moves it into the record.
    auto ambiente = ambiente_em_vigor(d.quando, jogo, janelas);
    r.push_back(LembrancaDeProva{*estrategia, std::move(jogo), *resultado, d.quando, std::move(ambiente)});
  }
  // A proof without a fair comparison says nothing about the plan, so it leaves no memory.
  // Anything other than a win or a loss is stored as SemDiferenca.
  if (prova && prova->desfecho != turbo::DesfechoDaProva::SemComparacaoJusta) {
    const ResultadoLembrado resultado = prova->desfecho == turbo::DesfechoDaProva::Ganhou   ? ResultadoLembrado::Ganhou
                                        : prova->desfecho == turbo::DesfechoDaProva::Piorou ? ResultadoLembrado::Piorou
                                                                                            : ResultadoLembrado::SemDiferenca;
    std::string jogo = chave_da_receita(prova->jogo);
    auto ambiente = ambiente_em_vigor(prova->quando, jogo, janelas);
    r.push_back(LembrancaDeProva{EstrategiaPlanoQuelmo{}, std::move(jogo), resultado, prova->quando, std::move(ambiente)});
  }
  std::stable_sort(r.begin(), r.end(), [](const auto& a, const auto& b) { return a.quando > b.quando; });
  return r;
}

std::string_view nome_do_perfil_grafico(PerfilGrafico p) {
  switch (p) {
    case PerfilGrafico::SemTeto: return "SemTeto";
    case PerfilGrafico::Equilibrado: return "Equilibrado";
    case PerfilGrafico::Competitivo: return "Competitivo";
  }
  // Reached only with a value outside the enum; it gives every path a return.
  return "Equilibrado";
}

std::vector<PerfilAplicado> perfis_aplicados_do_historico(std::span<const mudancas::AppliedOptimization> entradas) {
  // These ids also appear in estrategia_do_id; a new profile has to be added in both places, or
  // its verdicts and its applied state stop matching.
  static constexpr std::pair<std::string_view, PerfilGrafico> IDS[] = {
      {"config_jogo_sem_teto", PerfilGrafico::SemTeto},
      {"config_jogo_equilibrado", PerfilGrafico::Equilibrado},
      {"config_jogo_competitivo", PerfilGrafico::Competitivo},
  };
  std::vector<PerfilAplicado> r;
  for (const auto& e : entradas) {
    const auto* id = std::find_if(std::begin(IDS), std::end(IDS), [&](const auto& p) { return p.first == e.optimization_id; });
    if (id == std::end(IDS)) continue;
    for (const auto& c : e.changes) {
      if (const auto* g = std::get_if<mudancas::GameConfig>(&c)) {
        r.push_back(PerfilAplicado{id->second, chave_da_receita(g->jogo)});
        // One profile per history entry: the first GameConfig names the game and the remaining
        // changes are ignored. An entry without one adds nothing.
        break;
      }
    }
  }
  return r;
}

bool plano_aplicado_no_historico(std::span<const mudancas::AppliedOptimization> entradas) {
  return std::any_of(entradas.begin(), entradas.end(),
                     [](const auto& e) { return e.optimization_id == "plano_quelmo"; });
}

// The two failures weigh differently. Unreadable measurements end the call with an error, since
// there is nothing to diagnose; an unreadable gate only leaves the memories empty and its text in
// the answer.
Resultado<ReceitaDaPartida> montar_receita_da_partida(std::span<const PerfilAplicado> perfis, bool plano_aplicado,
                                                      const std::function<bool()>& modo_jogo) {
  auto janelas = partida::ler_historico_de_medicoes(partida::montar_caminho_das_medicoes());
  if (!janelas) return std::unexpected(std::move(janelas.error()));
  ReceitaDaPartida r;
  r.diagnostico = diagnosticar_partida(*janelas);
  auto portao = partida::ler_portao_com_erro();
  if (!portao) r.memoria_ilegivel = std::move(portao.error());
  else r.lembrancas = lembrancas_do_portao(*portao, ler_prova_alternada(), *janelas);
  EntradasDasOfertas e;
  // With no game diagnosed the key is empty, which rules out the graphics profiles.
  e.chave = chave_da_receita(r.diagnostico.jogo.value_or(""));
  e.perfis = perfis;
  e.plano_aplicado = plano_aplicado;
  e.ambiente_atual = partida::montar_ambiente();
  e.modo_jogo_automatico = modo_jogo();
  // Tells an unreadable memory apart from an empty one; both arrive with no memories in the list.
  e.memoria_ilegivel = r.memoria_ilegivel.has_value();
  e.lembrancas = r.lembrancas;
  r.por_causa = ofertas_por_causa(r.diagnostico.causas, e);
  return r;
}

json::JsonOrdenado receita_para_json(const ReceitaDaPartida& r) { return json::escrever(r); }

}  // namespace quelmo::prova
