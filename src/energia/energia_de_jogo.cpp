/*
 * Raises one processor setting for the length of a game and puts the old value back, with the
 * state file as the only memory between calls. Applying picks the setting, saves the old and new
 * values, writes them, reads them back and reactivates the scheme; giving back writes the old
 * values, reactivates the scheme if it is still the active one, and clears the record last. That
 * order keeps a record on disk for as long as a value may be raised. The public entry points that
 * change power take the process lock and then call the inner functions, which expect it to be
 * held.
 */
#include "energia/energia_de_jogo.hpp"

#include <fmt/format.h>

#include <memory>
#include <mutex>

#include "acesso/programas.hpp"
#include "base/textos.hpp"
#include "energia/pasta_de_energia.hpp"
#include "energia/processador.hpp"
#include "so/arquivo_de_estado.hpp"
#include "so/log.hpp"
#include "so/pastas.hpp"
#include "so/plataforma.hpp"

namespace quelmo::energia {
namespace {

// A type of its own around the mutex, so that the platform's store can be asked for this lock by
// type.
struct TravaDaEnergiaDeJogo {
  std::mutex m;
};

// The mutex is not recursive: code that already holds it must call the functions ending in
// _sob_a_trava, as calling the public ones would lock it twice on the same thread.
std::mutex& trava_da_energia_de_jogo() {
  return so::plataforma().pertences.obter<TravaDaEnergiaDeJogo>([] { return std::make_shared<TravaDaEnergiaDeJogo>(); }).m;
}

// What reaches powercfg from the file must look like what the apply wrote.
std::optional<std::string> registro_suspeito(const EstadoDaEnergiaDeJogo& e) {
  // Gives the reason for refusing the record, or nothing when it is acceptable. With nothing
  // applied there are no values that could reach powercfg.
  if (!e.aplicado) return std::nullopt;
  if (!base::e_guid(e.aplicado->plano)) return "o plano " + e.aplicado->plano + " não tem a forma de um GUID";
  for (const auto& g : e.aplicado->valores) {
    // Compared by exact case, since escolher_ajuste_de_jogo stores its own spelling of the alias;
    // "perfepp" is refused.
    if (g.alias != "PERFEPP" && g.alias != "PROCTHROTTLEMIN") return "o ajuste " + g.alias + " não é de energia de jogo";
    if (!base::e_guid(g.subgrupo) || !base::e_guid(g.ajuste)) return "um ajuste guardado não tem a forma de um GUID";
  }
  return std::nullopt;
}

std::string caminho_do_estado() { return na_pasta_de_energia(ARQUIVO_DA_ENERGIA_DE_JOGO); }

std::string ou_interrogacao(std::optional<std::uint32_t> v) { return v ? std::to_string(*v) : "?"; }
std::string ou_traco(std::optional<std::uint32_t> v) { return v ? std::to_string(*v) : "-"; }

// A scheme that cannot be read counts as not active.
bool ativo_e(std::string_view plano) {
  auto a = ler_plano_ativo();
  return a && base::iguais_sem_caixa_ascii(*a, plano);
}

bool esquema_listado(std::string_view plano) {
  auto lista = acesso::rodar_comando("powercfg", {"/list"}, 60);
  if (!lista) return true;  // unknown: keep the record and try again later
  for (const auto& p : interpretar_lista_de_planos(*lista))
    if (base::iguais_sem_caixa_ascii(p.guid, plano)) return true;
  return false;
}

// The caller holds the process lock. An empty success means nothing was changed; an error may come
// after some values were written, and the saved record then covers them.
Resultado<std::optional<std::string>> aplicar_sob_a_trava(std::string_view jogo) {
  auto estado = ler_energia_de_jogo();
  // The file holds one record only. Applying over an existing one would replace its old values,
  // and those could then no longer be given back.
  if (!estado.ligado || estado.aplicado) return std::nullopt;
  // Lacking elevation is a quiet no here; definir_energia_de_jogo is where the user gets the
  // message as an error.
  if (!exigir_administrador_para_a_energia()) return std::nullopt;
  const RetratoDeEnergia retrato = retrato_de_energia();
  auto plano = ler_plano_ativo();
  if (!plano) return falha(plano.error());
  auto leitura = ler_ajustes_do_plano(*plano);
  if (!leitura) return falha(leitura.error());
  // Any control other than SistemaOperacional takes the energy preference path.
  auto valores = escolher_ajuste_de_jogo(retrato.controle != ControleDaCpu::SistemaOperacional,
                                         retrato.formato == FormatoDaMaquina::Notebook, leitura->ajustes);
  if (valores.empty()) return std::nullopt;
  estado.aplicado = Aplicado{base::minusculas_ascii(*plano), std::string(jogo), valores};
  // Saved before the first write, so an interruption at any later point still leaves the values to
  // restore. If the save fails, the scheme has not been touched.
  if (auto g = gravar_energia_de_jogo(estado); !g) return falha(g.error());
  for (const auto& v : valores) {
    if (auto r = gravar_ac_e_dc(estado.aplicado->plano, v.subgrupo, v.ajuste, v.novo_ac, v.novo_dc); !r)
      return falha(r.error());
    // Trusted only once read back; the record stays for the give-back either way.
    const auto ac = ler_indice_do_plano(estado.aplicado->plano, v.subgrupo, v.ajuste, false);
    const auto dc = ler_indice_do_plano(estado.aplicado->plano, v.subgrupo, v.ajuste, true);
    // Only the sides that were asked for are compared. With novo_ac 0 and novo_dc empty, a battery
    // value of 50 is ignored, while a plugged-in value that reads 50, or does not read at all,
    // fails.
    if ((v.novo_ac && ac != v.novo_ac) || (v.novo_dc && dc != v.novo_dc))
      return falha(fmt::format("O comando foi aceito, mas o valor relido não é o pedido (tomada: {}, bateria: {}).",
                               ou_traco(ac), ou_traco(dc)));
  }
  // Windows takes up changed values of the active scheme when it is activated again, so this is
  // needed even though the scheme is the same.
  if (auto a = ativar_plano(estado.aplicado->plano); !a) return falha(a.error());
  return frase_da_energia_de_jogo(valores);
}

// The caller holds the process lock. An error leaves the record on file, so a later call starts
// again from the first value; writing the same old value twice does no harm.
Resultado<bool> devolver_sob_a_trava() {
  auto estado = ler_energia_de_jogo();
  if (!estado.aplicado) return false;
  // A reference into the state: it must not be used after aplicado is reset, which is why both
  // resets come after its last use.
  const Aplicado& a = *estado.aplicado;
  // A deleted scheme has nowhere to write the old values to, and keeping its record would block
  // every later apply.
  if (!esquema_listado(a.plano)) {
    base::anotar_no_log(base::NivelDoLog::Warn,
                        fmt::format("energia de jogo: o plano {} não existe mais; o registro dos valores de antes foi "
                                    "descartado",
                                    a.plano));
    estado.aplicado.reset();
    if (auto g = gravar_energia_de_jogo(estado); !g) return falha(g.error());
    return false;
  }
  for (const auto& v : a.valores) {
    // A side is restored only if it was changed and its old value is known. For a notebook with
    // antes_ac 33, novo_ac 0 and novo_dc empty, 33 goes back to the plugged-in side and the
    // battery side is left alone.
    const auto ac = v.antes_ac && v.novo_ac ? v.antes_ac : std::nullopt;
    const auto dc = v.antes_dc && v.novo_dc ? v.antes_dc : std::nullopt;
    if (auto r = gravar_ac_e_dc(a.plano, v.subgrupo, v.ajuste, ac, dc); !r) return falha(r.error());
  }
  // Activating a scheme that is no longer the active one would undo the user's switch to another.
  if (ativo_e(a.plano))
    if (auto r = acesso::rodar_comando("powercfg", {"/setactive", a.plano}, 60); !r) return falha(r.error());
  // Cleared only after the values are back: a crash before this repeats the give-back, while
  // clearing earlier could lose the old values.
  estado.aplicado.reset();
  if (auto g = gravar_energia_de_jogo(estado); !g) return falha(g.error());
  return true;
}

}  // namespace

// A record refused by the shape check fails just like broken JSON, so the loader handles both the
// same way.
Resultado<EstadoDaEnergiaDeJogo> interpretar_energia_de_jogo(std::string_view texto) {
  auto e = json::ler_texto<EstadoDaEnergiaDeJogo>(texto);
  if (!e) return e;
  if (auto s = registro_suspeito(*e)) return falha(*s);
  return e;
}

bool maquina_modesta(std::uint32_t logicos, std::uint64_t memoria_bytes) {
  constexpr std::uint64_t LIMITE = 17ull << 29;  // 8.5 GiB
  // Either condition is enough, and a zero does not count for its side: 4 processors with 32 GiB
  // is modest, 8 with 8 GiB is modest, 8 with 16 GiB is not, and 0 with 0 is not.
  return (logicos >= 1 && logicos <= 4) || (memoria_bytes > 0 && memoria_bytes <= LIMITE);
}

namespace {
// It may hold the only record of values still changed: one that does not read is set aside with the
// folder's warning, never overwritten; capped, a link never followed.
base::EstadoCarregado<EstadoDaEnergiaDeJogo> carregar_energia_de_jogo() {
  return base::carregar_estado_como<EstadoDaEnergiaDeJogo>(caminho_do_estado(), interpretar_energia_de_jogo,
                                                           como_ler_na_pasta_de_energia());
}
}  // namespace

EstadoDaEnergiaDeJogo ler_energia_de_jogo() {
  if (auto e = carregar_energia_de_jogo().valor) return std::move(*e);
  auto& s = so::sistema();
  // The default is worked out on each read and not saved here; it reaches the file only when a
  // caller saves the state.
  return {maquina_modesta(s.processador().logicos, s.memoria().total_bytes), std::nullopt};
}

// Locks the file only for this write. A caller that read the state in order to change it must hold
// the process lock from before that read.
Resultado<void> gravar_energia_de_jogo(const EstadoDaEnergiaDeJogo& e) {
  const std::string caminho = caminho_do_estado();
  auto trava = base::trancar_estado(caminho);
  if (auto r = so::arquivos().criar_pastas(pasta_de_energia()); !r) return falha(acesso::texto_do_erro_do_so(r.error()));
  // The current file is loaded again just before it is replaced. If it cannot be read and could
  // not be set aside either, the save is refused, because overwriting it might destroy the only
  // record of the old values.
  if (const auto antes = carregar_energia_de_jogo(); antes.leitura.ilegivel() && !antes.leitura.guardado_em)
    return falha(fmt::format("Não foi possível gravar a energia de jogo: {} ilegível ({}) e não consegui pô-lo de lado",
                             ARQUIVO_DA_ENERGIA_DE_JOGO, antes.leitura.motivo));
  if (auto r = base::salvar_estado(caminho, json::escrever_json_indentado(json::escrever(e))); !r)
    return falha("Não foi possível gravar a energia de jogo: " + acesso::texto_do_erro_do_so(r.error()));
  return {};
}

Resultado<void> exigir_administrador_para_a_energia() {
  auto e = so::sistema().elevado();
  // A failed elevation query is treated as not elevated.
  if (!e || !*e) return falha(std::string(MENSAGEM_DE_ADMINISTRADOR_DA_ENERGIA));
  return {};
}

// Returns at most one item. It changes nothing itself, so the status can use it for a preview and
// the apply for the real thing.
std::vector<Guardado> escolher_ajuste_de_jogo(bool processador_decide, bool notebook,
                                              const std::vector<AjusteLido>& ajustes) {
  const std::string_view alias = processador_decide ? "PERFEPP" : "PROCTHROTTLEMIN";
  // The two scales run opposite ways: 0 is full performance for the energy preference, 100 is the
  // highest minimum state.
  const std::uint32_t alvo = processador_decide ? 0 : 100;
  const AjusteLido* a = nullptr;
  for (const auto& x : ajustes)
    if (x.alias && base::iguais_sem_caixa_ascii(*x.alias, alias)) {
      // Points into the caller's vector, which outlives the use below; the first match wins.
      a = &x;
      break;
    }
  if (!a) return {};
  // Plugged in is what decides: a notebook's battery side is its own, and a desktop has no battery
  // (a machine with one counts as a notebook), so its battery value goes along only with a change.
  if (a->ac == alvo) return {};
  // Filled by position, so it depends on the field order of Guardado: old plugged-in, old battery,
  // new plugged-in, new battery. The four share one type, and a swap would compile unnoticed.
  Guardado g{std::string(alias), a->subgrupo, a->guid, a->ac, a->dc, alvo, std::nullopt};
  // On a desktop with 33 on both sides, both go to 0. On a notebook, or when the battery side is
  // at the target already, novo_dc stays empty and that side is neither written nor restored.
  if (!notebook && a->dc != alvo) g.novo_dc = alvo;
  return {g};
}

std::optional<std::string> frase_da_energia_de_jogo(const std::vector<Guardado>& valores) {
  if (valores.empty()) return std::nullopt;
  // The first item is enough, as the chooser yields no more than one.
  const Guardado& g = valores.front();
  // A record that left the plugged-in value alone (an older one, from the battery side only) changes
  // nothing a game would feel.
  if (!g.novo_ac) return std::nullopt;
  if (g.alias == "PERFEPP")
    return fmt::format("Preferência de energia do processador: {} → 0 (desempenho total) só com o jogo aberto. Ele sobe "
                       "de frequência na hora em vez de esperar a carga se firmar.",
                       ou_interrogacao(g.antes_ac));
  return fmt::format("Estado mínimo do processador: {}% → 100% só com o jogo aberto. A frequência não cai entre um "
                     "quadro e outro.",
                     ou_interrogacao(g.antes_ac));
}

Resultado<std::optional<std::string>> aplicar_energia_de_jogo(std::string_view jogo) {
  const std::lock_guard g(trava_da_energia_de_jogo());
  return aplicar_sob_a_trava(jogo);
}

Resultado<bool> devolver_energia_de_jogo() {
  const std::lock_guard g(trava_da_energia_de_jogo());
  return devolver_sob_a_trava();
}

// The check and the give-back share one hold of the lock, so no apply can slip in between. Nothing
// in force, or in force on another scheme, is a success.
Resultado<void> devolver_energia_de_jogo_no_plano(std::string_view plano) {
  const std::lock_guard g(trava_da_energia_de_jogo());
  const auto e = ler_energia_de_jogo();
  if (!e.aplicado || !base::iguais_sem_caixa_ascii(e.aplicado->plano, plano)) return {};
  if (auto r = devolver_sob_a_trava(); !r) return falha(r.error());
  return {};
}

// Takes no process lock and reports no error: what cannot be read leaves its field empty.
SituacaoDaEnergiaDeJogo estado_da_energia_de_jogo() {
  const auto e = ler_energia_de_jogo();
  SituacaoDaEnergiaDeJogo s;
  s.ligado = e.ligado;
  if (auto a = exigir_administrador_para_a_energia(); !a) s.impedimento = a.error();
  if (e.aplicado) {
    s.agindo_em = e.aplicado->jogo;
    // Worded from the record, since the scheme is already at the target by now and choosing again
    // would find nothing to change.
    s.o_que_muda = frase_da_energia_de_jogo(e.aplicado->valores);
    return s;
  }
  const RetratoDeEnergia retrato = retrato_de_energia();
  auto plano = ler_plano_ativo();
  if (!plano) return s;
  auto leitura = ler_ajustes_do_plano(*plano);
  if (!leitura) return s;
  // Makes the same choice as the apply, so the preview names what a game start would change. It is
  // filled even when the switch is off.
  s.o_que_muda = frase_da_energia_de_jogo(escolher_ajuste_de_jogo(
      retrato.controle != ControleDaCpu::SistemaOperacional, retrato.formato == FormatoDaMaquina::Notebook,
      leitura->ajustes));
  return s;
}

Resultado<SituacaoDaEnergiaDeJogo> definir_energia_de_jogo(bool ligado, const ConsultasDaEnergiaDeJogo& consultas) {
  // Only switching on needs elevation up front; switching off goes ahead, so the choice can be
  // saved without it.
  if (ligado)
    if (auto a = exigir_administrador_para_a_energia(); !a) return falha(a.error());
  {
    // One hold for the switch and its effect: a game start in between would otherwise apply after
    // the switch-off, or be written over by it.
    const std::lock_guard g(trava_da_energia_de_jogo());
    auto e = ler_energia_de_jogo();
    e.ligado = ligado;
    // Saved before the effect, because aplicar_sob_a_trava reads the state from the file again and
    // does nothing while the switch there is off. If the effect then fails, the new switch
    // position stays saved.
    if (auto r = gravar_energia_de_jogo(e); !r) return falha(r.error());
    if (ligado) {
      // Switching on in the middle of a game applies at once. An unset query counts as no game.
      if (auto jogo = consultas.jogo_em_sessao ? consultas.jogo_em_sessao() : std::nullopt)
        if (auto r = aplicar_sob_a_trava(*jogo); !r) return falha(r.error());
    } else if (auto r = devolver_sob_a_trava(); !r) {
      return falha(r.error());
    }
  }
  return estado_da_energia_de_jogo();
}

bool energia_de_jogo_ligada() {
  const auto e = ler_energia_de_jogo();
  // The record counts as well: after a switch-off whose give-back failed, this stays true while
  // there are values left to restore.
  return e.ligado || e.aplicado.has_value();
}

}  // namespace quelmo::energia
