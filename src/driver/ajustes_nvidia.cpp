/*
 * Writes NVIDIA driver settings so that each change can be undone from the history. A writer
 * checks its request, then hands the driver work to a call with a deadline: open a session, find
 * the profile, read the earlier value, write the new one, ask whether the caller still waits,
 * save. That work returns a change record, and the record enters the caller's history only after
 * the session is closed. The driver work never touches the history itself, because it may still be
 * running when the writer has returned. The panel works from a copy of the history and asks the
 * driver only for its card count.
 */
#include "driver/ajustes_nvidia.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "acesso/jogos_e_anticheats.hpp"
#include "base/textos.hpp"
#include "comandos/chamada_de_driver.hpp"
#include "driver/nvidia_com_prazo.hpp"
#include "jogos/titulo_do_jogo.hpp"
#include "mudancas/desfazer.hpp"
#include "mudancas/drivers.hpp"
#include "mudancas/executor.hpp"
#include "so/log.hpp"
#include "so/plataforma.hpp"
#include "so/tempo.hpp"

namespace quelmo::driver {
namespace {

using mudancas::AcessoNvidia;
using mudancas::EstadoNvidia;
using mudancas::HistoricoCarregado;
using mudancas::OpcaoDoDriver;
using mudancas::OptimizationResult;

// Half of a stored id: the writer and the panel both build it as this prefix plus the option's
// key. Changing it would make entries already in a history look as if they were not applied.
constexpr std::string_view PREFIXO_DO_AJUSTE = "driver_nvidia:";

// A session closed once on every way out, before anything is recorded.
class SessaoDoDriverNvidia {
 public:
  // Takes over a session that is already open and loaded. The driver is held by reference, so it
  // must outlive this object.
  SessaoDoDriverNvidia(so::DriverNvidia& d, so::SessaoNvidia s) : d_(d), s_(s) {}
  ~SessaoDoDriverNvidia() { fechar(); }
  // Not copyable: two owners of one handle would each destroy the session.
  SessaoDoDriverNvidia(const SessaoDoDriverNvidia&) = delete;
  SessaoDoDriverNvidia& operator=(const SessaoDoDriverNvidia&) = delete;
  so::SessaoNvidia operator*() const { return s_; }
  // The flag makes a second call do nothing, so closing early and then leaving the scope still
  // destroys the session once. Closing does not save: whatever was written without salvar is
  // dropped with the session.
  void fechar() {
    if (aberta_) d_.destruir_sessao(s_);
    aberta_ = false;
  }

 private:
  so::DriverNvidia& d_;
  so::SessaoNvidia s_;
  bool aberta_ = true;
};

// Compares whole ids, case included, so game ids have to come from the id functions that lower the
// case first.
bool tem_entrada(const HistoricoCarregado& h, std::string_view id) {
  return std::any_of(h.entradas.begin(), h.entradas.end(),
                     [&](const mudancas::AppliedOptimization& e) { return e.optimization_id == id; });
}

// Access, session and loaded settings, with the shared texts.
Resultado<so::SessaoNvidia> abrir_sessao(so::DriverNvidia*& d) {
  // On success the caller owns the session and must destroy it; on failure there is nothing to
  // close. `d` is filled only once the driver is known to be available, so it may be dereferenced
  // only after the result was checked.
  const AcessoNvidia a = mudancas::acesso_nvidia();
  if (a.estado != EstadoNvidia::Disponivel) return falha(mudancas::nota_do_driver_nvidia(a.estado));
  d = a.driver;
  so::SessaoNvidia s = 0;
  if (d->criar_sessao(s) != so::NVAPI_OK)
    return falha(std::string("não consegui abrir a configuração do driver da NVIDIA."));
  if (d->carregar_ajustes(s) != so::NVAPI_OK) {
    // Closed by hand here: the caller builds its guard only from a successful result, so this
    // session would otherwise stay open.
    d->destruir_sessao(s);
    return falha(std::string("não consegui ler a configuração atual do driver da NVIDIA."));
  }
  return s;
}

// "padrao" only for a setting the profile does not hold or holds at the driver's own value: any
// other failed read would make the undo wipe what the user had.
Resultado<std::string> valor_anterior(so::DriverNvidia& d, so::SessaoNvidia s, so::PerfilNvidiaDoDriver p,
                                      std::uint32_t id, std::string_view titulo) {
  so::AjusteLidoNvidia lido;
  // The status and the origin flag are both needed, since a successful read may still return the
  // driver's own value, which must be undone by going back to the default and not by writing a
  // number.
  const so::StatusNvapi st = d.ler_ajuste_com_origem(s, p, id, lido);
  if (st == so::NVAPI_SETTING_NOT_FOUND || (st == so::NVAPI_OK && lido.predefinido)) return std::string("padrao");
  if (st != so::NVAPI_OK)
    return falha(fmt::format("não consegui ler \"{}\" no driver da NVIDIA. Nada foi alterado.", titulo));
  // Kept as decimal text so that one field holds either a number or the word for the default: a
  // user's value of 60 is stored as "60".
  return std::to_string(lido.valor);
}

// The step that makes the session's writes last. It has to come after the earlier value was read
// and after the caller was asked whether it still waits.
Resultado<void> salvar(so::DriverNvidia& d, so::SessaoNvidia s) {
  if (d.salvar_ajustes(s) != so::NVAPI_OK)
    return falha(std::string("mudei a configuração mas o driver não deixou salvar. Rode o QUELMO como administrador."));
  return {};
}

// Records the one change; when the history cannot keep it the driver is put back and the entry
// leaves memory too, so nothing claims a change that is gone.
Resultado<OptimizationResult> registrar(HistoricoCarregado& h, std::string id, std::string nome_da_entrada,
                                        std::string nome, std::string mensagem, mudancas::ChangeRecord registro,
                                        std::string_view aviso, std::string_view ao_desfazer) {
  // `id` and `registro` are copied into the entry, not moved: both are needed again below, for the
  // removal, the reversal and the result.
  mudancas::AppliedOptimization entrada{id, std::move(nome_da_entrada), base::agora_unix(), {registro}};
  if (auto r = mudancas::registrar_no_historico(h, std::move(entrada)); !r) {
    // An empty `aviso` means that the caller wants no log line for this failure.
    if (!aviso.empty())
      base::anotar_no_log(base::NivelDoLog::Warn,
                          fmt::format("{}: histórico não gravou ({}); desfazendo", aviso, r.error()));
    // Removing by id takes out only the entry just added, because each writer has made sure
    // beforehand that no entry with this id is left.
    std::erase_if(h.entradas, [&](const mudancas::AppliedOptimization& e) { return e.optimization_id == id; });
    // The driver is reverted from the same record the undo would have used. If that fails too, the
    // message joins the history's error, the `ao_desfazer` text and the reversal's errors, so the
    // user learns that the change is still in the driver.
    if (auto v = mudancas::reverter_mudanca({registro}, h.ganchos.depois_da_reversao); !v)
      return falha(fmt::format("{} {}{}", r.error(), ao_desfazer, base::juntar(v.error(), "; ")));
    return falha(std::move(r.error()));
  }
  return mudancas::resultado_de_uma_mudanca(std::move(id), std::move(nome), std::move(mensagem), registro, true);
}

// `criado` is copied into the change record, so the record tells a profile made for this change
// from one that was already there.
struct PerfilDoJogo {
  so::PerfilNvidiaDoDriver perfil = 0;
  bool criado = false;
};

Resultado<PerfilDoJogo> achar_ou_criar_perfil(so::DriverNvidia& d, so::SessaoNvidia s, std::string_view executavel,
                                              std::string_view aplicacao) {
  PerfilDoJogo p;
  // A zero handle counts as not found even when the status is OK. A profile that already holds the
  // game is reused, with `criado` left false.
  if (d.achar_aplicacao(s, aplicacao, p.perfil) == so::NVAPI_OK && p.perfil != 0) return p;
  // The new profile is named after the executable, while the application tied to it below may be a
  // full path.
  if (d.criar_perfil(s, mudancas::perfil_do_jogo(executavel), p.perfil) != so::NVAPI_OK)
    return falha(std::string("o driver da NVIDIA não deixou criar o perfil deste jogo. Nada foi alterado."));
  // Failing here leaves the new profile only in the unsaved session, which the caller's guard then
  // discards; that is why the message can say nothing was changed.
  if (d.criar_aplicacao(s, p.perfil, aplicacao) != so::NVAPI_OK)
    return falha(std::string("o driver da NVIDIA não deixou ligar o jogo ao perfil. Nada foi alterado."));
  p.criado = true;
  return p;
}

using mudancas::SEM_RESPOSTA_NVIDIA;

// The whole session (open, read, write, save) under the vendor deadline, so a hung driver never keeps
// the history lock; a save that lands after the caller gave up is put back from the record it answers.
Resultado<mudancas::ChangeRecord> sessao_com_prazo(
    std::function<Resultado<mudancas::ChangeRecord>(const std::function<bool()>& seguir)> f) {
  // Shared, not a local variable: the work may finish after this function has returned, and both
  // it and the late reversal need the record to be still alive.
  auto registro = std::make_shared<std::optional<mudancas::ChangeRecord>>();
  auto feito = mudancas::com_prazo_nvidia(
      [f = std::move(f), registro](const std::function<bool()>& seguir) -> Resultado<void> {
        auto r = f(seguir);
        // On failure the slot stays empty. It is filled only when `f` succeeded, which here means
        // that the save went through, so a success always comes with a record to read.
        if (!r) return falha(std::move(r.error()));
        *registro = std::move(*r);
        return {};
      },
      // A late save outlives the caller's history; a driver record touches no reading kept above.
      [registro] { (void)mudancas::reverter_mudanca({**registro}, {}); });
  // After a missed deadline the record is not read here, since the work may still be writing to
  // it.
  if (!feito) return falha(std::move(feito.error()));
  return **registro;
}

// Runs before any driver call, so a refused name or path costs no session. It returns the first
// problem found: the name's form, then the lengths of the name and of its profile, then the length
// of the application.
Resultado<void> conferir_executavel_e_tamanhos(std::string_view executavel, std::string_view aplicacao) {
  if (auto ok = mudancas::conferir_nome_do_executavel(executavel); !ok) return ok;
  // The profile's name is built from the executable's, so a name that fits does not prove that the
  // profile name fits; both are measured.
  if (!mudancas::curto_para_o_driver(executavel) || !mudancas::curto_para_o_driver(mudancas::perfil_do_jogo(executavel)))
    return falha(std::string("o nome do executável é longo demais para o driver."));
  if (!mudancas::curto_para_o_driver(aplicacao)) return falha(std::string("o caminho do jogo é longo demais para o driver."));
  return {};
}

}  // namespace

// Everything is copied by value, so the panel can be built, slow driver call included, after the
// history's lock was released.
CopiaParaOPainel copiar_para_o_painel(const HistoricoCarregado& h) {
  CopiaParaOPainel c;
  for (const auto& e : h.entradas) {
    c.ids.push_back(e.optimization_id);
    // An entry without a limit adds only its id. A limit also carries the id of its entry, which
    // ties the row on the page to the entry that holds it.
    for (const auto& m : e.changes)
      if (const auto* l = std::get_if<mudancas::LimiteNvidia>(&m)) c.limites.push_back({l->executavel, l->fps, e.optimization_id});
  }
  return c;
}

json::JsonOrdenado painel_do_driver_nvidia(const CopiaParaOPainel& copia) {
  const AcessoNvidia a = mudancas::acesso_nvidia();
  EstadoNvidia estado = a.estado;
  if (estado == EstadoNvidia::Disponivel) {
    // Owned by the call's thread, which a hung driver keeps past the deadline.
    std::shared_ptr<so::DriverNvidia> d = so::plataforma().driver_nvidia;
    using Contagem = std::pair<so::StatusNvapi, std::uint32_t>;
    // An empty result means that the deadline passed. The lambda holds its own shared pointer and
    // returns by value, so a call that ends late touches nothing of this frame.
    const auto contagem = app::chamar_driver_com_prazo<Contagem>(app::PRAZO_DA_CHAMADA_DE_DRIVER, [d]() -> Contagem {
      std::uint32_t placas = 0;
      // A throw is a broken driver, not a hung one.
      try {
        // Braces evaluate from left to right, so the count is filled by the call before it is
        // copied into the pair.
        return {d->enumerar_gpus(placas), placas};
      } catch (...) {
        return {so::NVAPI_ERROR, 0};
      }
    });
    if (!contagem) base::anotar_no_log(base::NivelDoLog::Warn, "driver da NVIDIA: a lista de placas não respondeu a tempo");
    // A timeout is turned into a general error with no cards, which ends below as "did not load",
    // the same as a call that threw.
    const auto [st, placas] = contagem.value_or(Contagem{so::NVAPI_ERROR, 0});
    // The library answers "no device" for a count of zero: that is no card, not a broken driver.
    if (st == so::NVAPI_NVIDIA_DEVICE_NOT_FOUND || (st == so::NVAPI_OK && placas == 0))
      estado = EstadoNvidia::SemPlacaNvidia;
    else if (st != so::NVAPI_OK)
      estado = EstadoNvidia::NaoCarregou;
  }
  json::JsonOrdenado ajustes = json::JsonOrdenado::array();
  json::JsonOrdenado por_jogo = json::JsonOrdenado::array();
  for (const OpcaoDoDriver& o : mudancas::opcoes_do_driver_nvidia()) {
    const std::string historico = std::string(PREFIXO_DO_AJUSTE) + std::string(o.chave);
    const bool aplicado = std::find(copia.ids.begin(), copia.ids.end(), historico) != copia.ids.end();
    // A per-game option that an earlier global write left applied stays in the main list, with its
    // history id, so it can still be undone there. The others go to `por_jogo` with only a key and
    // a title.
    if (o.so_por_jogo && !aplicado) {
      por_jogo.push_back({{"id", o.chave}, {"titulo", o.titulo}});
      continue;
    }
    ajustes.push_back({{"id", o.chave}, {"titulo", o.titulo}, {"explicacao", o.explicacao}, {"historico", historico},
                       {"aplicado", aplicado}});
  }
  json::JsonOrdenado limites = json::JsonOrdenado::array();
  // These are the limits as the history recorded them. A limit changed in the driver by other
  // means does not show here.
  for (const auto& l : copia.limites)
    limites.push_back(
        {{"executavel", l.executavel}, {"fps", l.fps}, {"historico", l.historico}, {"titulo", jogos::titulo_do_jogo(l.executavel)}});
  // Uses the local `estado`, not `a.estado`, so the name and the note agree with what the card
  // count found.
  return {{"estado", mudancas::nome_do_estado_nvidia(estado)},
          {"nota", mudancas::nota_do_driver_nvidia(estado)},
          {"ajustes", std::move(ajustes)},
          {"limites", std::move(limites)},
          {"por_jogo", std::move(por_jogo)},
          {"onde_por_jogo", std::string(ONDE_NO_PERFIL_DO_JOGO)}};
}

// The name is lowered, so Jogo.exe and jogo.exe share the entry limite_nvidia:jogo.exe. Smooth
// Motion has its own prefix, and one game can hold both entries at once.
std::string id_do_limite_nvidia(std::string_view executavel) { return "limite_nvidia:" + base::minusculas(executavel); }
std::string id_do_smooth_motion_nvidia(std::string_view executavel) {
  return "smooth_motion_nvidia:" + base::minusculas(executavel);
}

Resultado<OptimizationResult> aplicar_ajuste_nvidia(HistoricoCarregado& h, std::string_view chave) {
  // The pointer is captured by the driver work below, which may outlive this call, so it must
  // point to an option that lasts and not to a temporary.
  const OpcaoDoDriver* o = mudancas::achar_opcao_do_driver(chave);
  if (!o) return falha(fmt::format("não conheço o ajuste de driver \"{}\".", base::citavel(chave)));
  const std::string id = std::string(PREFIXO_DO_AJUSTE) + std::string(chave);
  // A repeated request succeeds without touching the driver. Writing again would read the value
  // set by the first request as the earlier one, and the undo would lose what the user had.
  if (tem_entrada(h, id)) {
    OptimizationResult r = mudancas::novo_resultado_de_ajuste(id, std::string(o->titulo), "Este ajuste já está aplicado pelo QUELMO.");
    r.success = true;
    return r;
  }
  base::anotar_no_log(base::NivelDoLog::Info, fmt::format("driver NVIDIA `{}`: aplicando", base::escapar_controles(chave)));
  if (!o->id)
    return falha(fmt::format("o ajuste \"{}\" não tem como voltar ao padrão, então o QUELMO não o aplica.", o->titulo));
  // Comes after the history check, so an option applied globally in the past still answers as
  // applied instead of being refused.
  if (o->so_por_jogo)
    return falha(fmt::format("\"{}\" não é mais aplicado para todos os jogos: o driver da NVIDIA só o aceita no perfil de "
                             "cada jogo. {} Nada foi alterado.",
                             o->titulo, ONDE_NO_PERFIL_DO_JOGO));
  const std::uint32_t numero = *o->id;
  // The key is copied to a string because the view's text belongs to the caller, which may be gone
  // if the driver answers late.
  auto feito = sessao_com_prazo([o, numero, opcao = std::string(chave)](
                                    const std::function<bool()>& seguir) -> Resultado<mudancas::ChangeRecord> {
    so::DriverNvidia* d = nullptr;
    auto s = abrir_sessao(d);
    if (!s) return falha(std::move(s.error()));
    SessaoDoDriverNvidia sessao(*d, *s);
    so::PerfilNvidiaDoDriver base_ = 0;
    if (d->perfil_base(*sessao, base_) != so::NVAPI_OK)
      return falha(std::string("não consegui abrir o perfil global do driver da NVIDIA."));
    // Checked before the first write, so a refusal leaves the setting as it was.
    if (auto ok = mudancas::conferir_nome_do_ajuste_nvidia(*o, numero); !ok) return falha(std::move(ok.error()));
    // Must stay ahead of the write: afterwards the driver would give back the new value, and the
    // record would undo to that.
    auto lido = valor_anterior(*d, *sessao, base_, numero, o->titulo);
    if (!lido) return falha(std::move(lido.error()));
    if (d->gravar_ajuste(*sessao, base_, numero, o->valor) != so::NVAPI_OK)
      return falha(fmt::format("o driver da NVIDIA recusou o ajuste {}. Nada foi alterado.", mudancas::id_do_ajuste(numero)));
    // Last point at which giving up costs nothing. When the caller has stopped waiting, the guard
    // destroys the session without a save.
    if (!seguir()) return falha(std::string(SEM_RESPOSTA_NVIDIA));
    if (auto ok = salvar(*d, *sessao); !ok) return falha(std::move(ok.error()));
    return mudancas::ChangeRecord(mudancas::DriverNvidia{opcao, std::move(*lido)});
  });
  if (!feito) return falha(std::move(feito.error()));
  // Only reached once the session is closed, so a reversal inside registrar starts from a clean
  // state and not from a second open session.
  return registrar(h, id, std::string(o->titulo) + " (driver NVIDIA)", std::string(o->titulo),
                   fmt::format("\"{}\" aplicado no perfil global do driver. Vale na próxima vez que o jogo abrir, e o "
                               "Desfazer devolve o que existia antes.",
                               o->titulo),
                   *feito, fmt::format("driver NVIDIA {}", base::escapar_controles(chave)),
                   "E não consegui devolver o ajuste ao que era: ");
}

Resultado<OptimizationResult> aplicar_limite_de_fps_nvidia(std::string_view executavel, std::int64_t fps,
                                                          std::optional<std::string> caminho, HistoricoCarregado& h) {
  const std::string id = id_do_limite_nvidia(executavel);
  // The full path when the caller has it, otherwise the bare executable name. The history id uses
  // the name in both cases, so a game has one limit however it was found.
  const std::string aplicacao = caminho.value_or(std::string(executavel));
  base::anotar_no_log(base::NivelDoLog::Info,
                      fmt::format("limite NVIDIA `{}`: {} FPS", base::escapar_controles(base::citavel(executavel)), fps));
  // Checked before the earlier limit is undone: a refused request leaves that limit in place.
  if (auto ok = mudancas::conferir_nome_do_executavel(executavel); !ok) return falha(std::move(ok.error()));
  // 0 and 1024 are refused, 1 and 1023 accepted. The later cast to 32 bits unsigned depends on
  // this check, since a negative or huge `fps` would otherwise wrap into another number.
  if (fps < 1 || fps > FPS_MAXIMO_NVIDIA)
    return falha(fmt::format("o limite precisa ficar entre 1 e {} quadros por segundo.", FPS_MAXIMO_NVIDIA));
  if (auto ok = conferir_executavel_e_tamanhos(executavel, aplicacao); !ok) return falha(std::move(ok.error()));
  // The earlier limit is undone first so that the value read next is the user's. Going from 60 to
  // 90 without this would record 60 as the earlier value, and undoing would bring back 60 instead
  // of what was there before both.
  if (tem_entrada(h, id)) {
    auto r = mudancas::desfazer_do_historico(id, h);
    if (!r) return falha(std::move(r.error()));
    // An undo can return a result and still leave its entry in place. Going on would put two
    // entries under one id, so its message is returned instead.
    if (tem_entrada(h, id)) return falha(r->message);
  }
  mudancas::LimiteNvidia inicio;
  inicio.executavel = std::string(executavel);
  inicio.fps = static_cast<std::uint32_t>(fps);
  inicio.caminho = caminho;
  // Mutable because the work completes its own copy of the record: whether the profile was created
  // and the earlier value are known only inside the session.
  auto feito = sessao_com_prazo([registro = std::move(inicio), aplicacao](
                                    const std::function<bool()>& seguir) mutable -> Resultado<mudancas::ChangeRecord> {
    const mudancas::OpcaoDoDriver& limitador = mudancas::opcao_do_limitador();
    so::DriverNvidia* d = nullptr;
    auto s = abrir_sessao(d);
    if (!s) return falha(std::move(s.error()));
    SessaoDoDriverNvidia sessao(*d, *s);
    if (auto ok = mudancas::conferir_nome_do_ajuste_nvidia(limitador, mudancas::ID_DO_LIMITADOR_NVIDIA); !ok)
      return falha(std::move(ok.error()));
    // Without per-game profiles the request is refused. It does not fall back to the global
    // profile, where the limit would reach every game.
    if (!d->tem_perfis_por_jogo())
      return falha(std::string("este driver não oferece perfil por jogo, então o limite não foi aplicado."));
    auto p = achar_ou_criar_perfil(*d, *sessao, registro.executavel, aplicacao);
    if (!p) return falha(std::move(p.error()));
    registro.perfil_criado = p->criado;
    auto lido = valor_anterior(*d, *sessao, p->perfil, mudancas::ID_DO_LIMITADOR_NVIDIA, limitador.titulo);
    if (!lido) return falha(std::move(lido.error()));
    registro.valor_anterior = std::move(*lido);
    if (d->gravar_ajuste(*sessao, p->perfil, mudancas::ID_DO_LIMITADOR_NVIDIA, registro.fps) != so::NVAPI_OK)
      return falha(fmt::format("o driver da NVIDIA recusou o ajuste {}. Nada foi alterado.",
                               mudancas::id_do_ajuste(mudancas::ID_DO_LIMITADOR_NVIDIA)));
    // Asked after the write and before the save, so a caller that gave up leaves neither the limit
    // nor a newly created profile behind.
    if (!seguir()) return falha(std::string(SEM_RESPOSTA_NVIDIA));
    if (auto ok = salvar(*d, *sessao); !ok) return falha(std::move(ok.error()));
    return mudancas::ChangeRecord(registro);
  });
  if (!feito) return falha(std::move(feito.error()));
  const std::string jogo = jogos::titulo_do_jogo(executavel);
  return registrar(h, id, fmt::format("{} limitado a {} FPS (driver NVIDIA)", jogo, fps), jogo,
                   fmt::format("{} limitado a {} quadros por segundo, no perfil dele no driver. Vale na próxima vez "
                               "que o jogo abrir.",
                               jogo, fps),
                   *feito, fmt::format("limite NVIDIA {}", base::escapar_controles(executavel)),
                   "E não consegui tirar o limite que acabei de pôr: ");
}

Resultado<OptimizationResult> ligar_smooth_motion_nvidia(std::string_view executavel, HistoricoCarregado& h) {
  const std::string id = id_do_smooth_motion_nvidia(executavel);
  // Answers before the name is checked or the driver opened; the value recorded the first time
  // stays the one to go back to.
  if (tem_entrada(h, id)) {
    OptimizationResult r = mudancas::novo_resultado_de_ajuste(id, jogos::titulo_do_jogo(executavel),
                                                              "O Smooth Motion já estava ligado neste jogo.");
    r.success = true;
    return r;
  }
  base::anotar_no_log(base::NivelDoLog::Info,
                      fmt::format("Smooth Motion NVIDIA (experimental) em `{}`", base::escapar_controles(executavel)));
  // The executable's name is also the application here, so the profile is matched by name and not
  // by a full path.
  if (auto ok = conferir_executavel_e_tamanhos(executavel, executavel); !ok) return falha(std::move(ok.error()));
  auto feito = sessao_com_prazo([exe = std::string(executavel)](
                                    const std::function<bool()>& seguir) -> Resultado<mudancas::ChangeRecord> {
    mudancas::SmoothMotionNvidia registro;
    registro.executavel = exe;
    so::DriverNvidia* d = nullptr;
    auto s = abrir_sessao(d);
    if (!s) return falha(std::move(s.error()));
    SessaoDoDriverNvidia sessao(*d, *s);
    if (auto ok = mudancas::conferir_nome_do_smooth_motion_nvidia(); !ok) return falha(std::move(ok.error()));
    if (!d->tem_perfis_por_jogo())
      return falha(std::string("este driver não oferece perfil por jogo, então o Smooth Motion não foi ligado."));
    auto p = achar_ou_criar_perfil(*d, *sessao, exe, exe);
    if (!p) return falha(std::move(p.error()));
    registro.perfil_criado = p->criado;
    auto lido = valor_anterior(*d, *sessao, p->perfil, mudancas::ID_DO_SMOOTH_MOTION_NVIDIA, "Smooth Motion");
    if (!lido) return falha(std::move(lido.error()));
    registro.valor_anterior = std::move(*lido);
    // 1 turns it on. Any refusal is reported as lack of support, and since nothing was saved the
    // driver keeps its settings.
    if (d->gravar_ajuste(*sessao, p->perfil, mudancas::ID_DO_SMOOTH_MOTION_NVIDIA, 1) != so::NVAPI_OK)
      return falha(std::string("este driver da NVIDIA não conhece o Smooth Motion (precisa de RTX 40 ou 50 e driver "
                               "recente). Nada foi alterado: atualize o driver ou ligue pelo app da NVIDIA."));
    if (!seguir()) return falha(std::string(SEM_RESPOSTA_NVIDIA));
    if (auto ok = salvar(*d, *sessao); !ok) return falha(std::move(ok.error()));
    return mudancas::ChangeRecord(registro);
  });
  if (!feito) return falha(std::move(feito.error()));
  const std::string jogo = jogos::titulo_do_jogo(executavel);
  // The empty text before the last one means a history failure here is not logged; it still
  // reaches the user in the returned error.
  return registrar(h, id, fmt::format("Smooth Motion em {} (driver NVIDIA)", jogo), jogo,
                   "Smooth Motion ligado no perfil do jogo. Feche e abra o jogo para valer.", *feito, "",
                   "E não consegui desligar o que acabei de ligar: ");
}

std::optional<std::uint32_t> ler_limite_de_fps_nvidia(std::string_view executavel) {
  // Needs the game's process to give its path. Without one, or with a path too long for the
  // driver, the answer is none and no session is opened.
  const auto caminho = acesso::caminho_do_processo(executavel);
  if (!caminho || !mudancas::curto_para_o_driver(*caminho)) return std::nullopt;
  // A read only: under the deadline all the same, as a hung driver must not keep the caller.
  auto lido = std::make_shared<std::optional<std::uint32_t>>();
  // The path is copied and the result shared, so a read that ends after the deadline writes to
  // memory that still exists. Nothing is written to the driver, so no late reversal is needed.
  auto feito = mudancas::com_prazo_nvidia([aplicacao = *caminho, lido](const std::function<bool()>&) -> Resultado<void> {
    so::DriverNvidia* d = nullptr;
    auto s = abrir_sessao(d);
    if (!s) return falha(std::move(s.error()));
    SessaoDoDriverNvidia sessao(*d, *s);
    so::PerfilNvidiaDoDriver base_ = 0;
    if (d->perfil_base(*sessao, base_) != so::NVAPI_OK || !d->tem_perfis_por_jogo())
      return falha(std::string("sem perfil por jogo"));
    so::PerfilNvidiaDoDriver p = 0;
    std::uint32_t v = 0;
    // A game with no profile, or with no limiter value to read, gives 0. `v` is cleared again
    // because a failed read may have left something in it.
    if (d->achar_aplicacao(*sessao, aplicacao, p) != so::NVAPI_OK || p == 0 ||
        d->ler_ajuste(*sessao, p, mudancas::ID_DO_LIMITADOR_NVIDIA, v) != so::NVAPI_OK)
      v = 0;
    *lido = v;
    return {};
  });
  // No session, no per-game support and a missed deadline all end as none, which keeps them apart
  // from a limit of 0.
  if (!feito) return std::nullopt;
  return *lido;
}

}  // namespace quelmo::driver
