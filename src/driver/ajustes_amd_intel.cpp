/*
 * Applies and undoes single driver settings for AMD and Intel cards and builds the panel data for
 * each. An apply parses the text, reads the driver's present state, writes the new one and then
 * records the old state in the history, so that the undo has something to return to. On/off
 * settings are applied once, while a new frame limit first undoes the earlier one. Driver work
 * runs inside com_adlx or com_igcl with a deadline, so values shared with it live in shared_ptrs
 * and are used here only after the call succeeded. The panels only read, and leave null what they
 * could not learn.
 */
#include "driver/ajustes_amd_intel.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <optional>

#include "acesso/brancos.hpp"
#include "base/textos.hpp"
#include "mudancas/desfazer.hpp"
#include "mudancas/drivers.hpp"
#include "mudancas/executor.hpp"
#include "so/log.hpp"
#include "so/tempo.hpp"

namespace quelmo::driver {
namespace {

using mudancas::HistoricoCarregado;
using mudancas::OptimizationResult;
using so::Recurso3dAmd;

// Both vendors share these limits; the AMD driver's own range may narrow the value further.
constexpr std::int32_t FPS_MINIMO_DE_FORNECEDOR = 20;
constexpr std::int32_t FPS_MAXIMO_DE_FORNECEDOR = 1000;

bool ok_adlx(so::ResultadoAdlx r) {
  return r == so::ADLX_OK || r == so::ADLX_ALREADY_ENABLED || r == so::ADLX_ALREADY_INITIALIZED;
}

// Matches the whole id. A frame limit's id carries no number, so any earlier limit of that vendor
// is found.
bool ha_entrada(const HistoricoCarregado& h, std::string_view id) {
  return std::any_of(h.entradas.begin(), h.entradas.end(),
                     [&](const mudancas::AppliedOptimization& e) { return e.optimization_id == id; });
}

// An optional single sign, then digits only, 20 to 1000.
std::optional<std::int32_t> fps_do_texto(std::string_view t) {
  // Refuses a lone sign and a doubled one such as "+-60". "+60" gives 60, while "-60" parses and
  // then fails the range check.
  if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
    if (t.size() == 1 || t[1] == '+' || t[1] == '-') return std::nullopt;
  }
  std::string_view digitos = t;
  const bool negativo = !t.empty() && t[0] == '-';
  if (!t.empty() && (t[0] == '+' || t[0] == '-')) digitos = t.substr(1);
  if (digitos.empty() || !std::all_of(digitos.begin(), digitos.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  std::int64_t v = 0;
  for (char c : digitos) {
    v = v * 10 + (c - '0');
    // Checked after each digit, so a long run of digits stops here before the 64-bit value can
    // overflow.
    if (v > 0x80000000LL) return std::nullopt;
  }
  if (negativo) v = -v;
  if (v < FPS_MINIMO_DE_FORNECEDOR || v > FPS_MAXIMO_DE_FORNECEDOR) return std::nullopt;
  return static_cast<std::int32_t>(v);
}

// Records the one change; when the history cannot keep it the driver is put back and the entry
// leaves memory too.
Resultado<OptimizationResult> gravar_no_historico(HistoricoCarregado& h, const std::string& id, std::string nome_da_entrada,
                                                  std::string nome, std::string mensagem, mudancas::ChangeRecord registro) {
  // Call this after the driver was changed: registro holds the state from before, and the same
  // record serves the history and the way back.
  if (auto r = mudancas::registrar_no_historico(h, {id, std::move(nome_da_entrada), base::agora_unix(), {registro}}); !r) {
    // Removes by id, which is enough because both callers make sure no entry with this id exists
    // before they get here.
    std::erase_if(h.entradas, [&](const mudancas::AppliedOptimization& e) { return e.optimization_id == id; });
    if (auto v = mudancas::reverter_mudanca({registro}, h.ganchos.depois_da_reversao); !v)
      return falha(fmt::format("{} E não consegui devolver o ajuste ao que era: {}", r.error(), base::juntar(v.error(), "; ")));
    return falha(std::move(r.error()));
  }
  return mudancas::resultado_de_uma_mudanca(id, std::move(nome), std::move(mensagem), registro, true);
}

// Reports success without touching the driver. Applying again would record our own setting as the
// state to return to.
OptimizationResult ja_aplicado(std::string id, std::string nome) {
  OptimizationResult r = mudancas::novo_resultado_de_ajuste(std::move(id), std::move(nome),
                                                            "Este ajuste já está aplicado pelo QUELMO.");
  r.success = true;
  r.applied = true;
  return r;
}

// Undoes the vendor's earlier frame limit before the new one; the undo's text when it fails.
Resultado<void> tirar_limite_anterior(HistoricoCarregado& h, std::string_view id) {
  // Nothing to undo counts as success, so a first limit passes straight through.
  if (!ha_entrada(h, id)) return {};
  auto r = mudancas::desfazer_do_historico(id, h);
  if (!r) return falha(std::move(r.error()));
  // The undo can return a result and still keep the entry. Only the entry's absence lets the new
  // limit go on; otherwise the result's message becomes the error.
  if (ha_entrada(h, id)) return falha(r->message);
  return {};
}

// The views point at string literals, so a copy stays valid in a driver call that outlives the
// apply.
struct OpcaoAmd {
  std::string_view id, nome;
  Recurso3dAmd recurso;
  std::optional<std::int32_t> fps;  // the frame limit
};

std::optional<OpcaoAmd> ler_opcao_amd(std::string_view texto) {
  const std::string_view t = acesso::aparar_brancos(texto);
  if (t == "amd-antilag") return OpcaoAmd{"amd-antilag", "Radeon Anti-Lag", Recurso3dAmd::AntiLag, std::nullopt};
  if (t == "amd-afmf")
    return OpcaoAmd{"amd-afmf", "AMD Fluid Motion Frames", Recurso3dAmd::FluidMotionFrames, std::nullopt};
  if (t == "amd-rsr")
    return OpcaoAmd{"amd-rsr", "Radeon Super Resolution", Recurso3dAmd::RadeonSuperResolution, std::nullopt};
  // The prefix is 9 characters long, so "amd-frtc:144" leaves "144". A bad or out-of-range number
  // falls through to none, and is reported as an unknown setting.
  if (t.starts_with("amd-frtc:"))
    if (auto fps = fps_do_texto(t.substr(9)))
      return OpcaoAmd{"amd-frtc", "Frame Rate Target Control", Recurso3dAmd::FrameRateTargetControl, *fps};
  return std::nullopt;
}

// The feature's interface for the length of `f`, released on every road.
template <class F>
Resultado<void> com_recurso(so::DriverAmd& d, const OpcaoAmd& o, F&& f) {
  // When the interface was not obtained there is nothing to release, so this returns before f
  // runs.
  if (!ok_adlx(d.obter_recurso(o.recurso))) return falha(fmt::format("{} não existe nesta placa ou neste driver.", o.nome));
  auto r = f();
  d.soltar_recurso(o.recurso);
  return r;
}

// One sample of the kept GPU's metrics, each member null when its read failed or is not a finite
// number; null as a whole when the driver offers no performance monitoring.
json::JsonOrdenado ler_sensores_amd() {
  using J = json::JsonOrdenado;
  // Starts as null and stays so when monitoring is not offered; that is a successful call with no
  // sample, not an error.
  auto s = std::make_shared<J>(nullptr);
  const auto lido = mudancas::com_adlx([s](so::DriverAmd& d) -> Resultado<void> {
    if (!ok_adlx(d.servicos_de_desempenho())) return {};
    // From here the services are held, so this failure has to release them before leaving.
    if (!ok_adlx(d.metricas_atuais())) {
      d.soltar_servicos_de_desempenho();
      return {};
    }
    struct Linha {
      const char* chave;
      so::MetricaAmd metrica;
      // True drops the fraction: 1999.7 becomes 1999.
      bool inteiro;
    };
    static constexpr Linha LINHAS[] = {{"uso_pct", so::MetricaAmd::Uso, false},
                                       {"temperatura_c", so::MetricaAmd::Temperatura, false},
                                       {"ponto_quente_c", so::MetricaAmd::PontoQuente, false},
                                       {"clock_mhz", so::MetricaAmd::Clock, true},
                                       {"potencia_w", so::MetricaAmd::Potencia, false},
                                       {"vram_usada_mb", so::MetricaAmd::Vram, true}};
    // Filled locally and handed over only when complete.
    J lidos = J::object();
    for (const Linha& l : LINHAS) {
      double v = 0;
      if (!ok_adlx(d.ler_metrica(l.metrica, v)) || !std::isfinite(v))
        lidos[l.chave] = nullptr;
      else if (l.inteiro)
        lidos[l.chave] = static_cast<std::int32_t>(v);
      else
        lidos[l.chave] = v;
    }
    // Released in the reverse order of getting them: the sample first, then the services it came
    // from.
    d.soltar_metricas();
    d.soltar_servicos_de_desempenho();
    *s = std::move(lidos);
    return {};
  });
  // Past the deadline the call's thread may still be writing it.
  if (!lido) return nullptr;
  // Reached only when the call finished in time, so nothing else is writing the value being moved.
  return std::move(*s);
}

}  // namespace

// Ids come back in history order; an empty prefix matches every entry.
std::vector<std::string> ajustes_aplicados_com_prefixo(const HistoricoCarregado& h, std::string_view prefixo) {
  std::vector<std::string> v;
  for (const auto& e : h.entradas)
    if (e.optimization_id.starts_with(prefixo)) v.push_back(e.optimization_id);
  return v;
}

// ---- AMD ----

Resultado<OptimizationResult> aplicar_opcao_amd(std::string_view texto, HistoricoCarregado& h) {
  const auto o = ler_opcao_amd(texto);
  if (!o) return falha(fmt::format("não conheço o ajuste AMD \"{}\".", base::citavel(texto)));
  const std::string id(o->id);
  // Applies to the on/off settings only. A frame limit may carry a new number, so it is replaced
  // instead.
  if (!o->fps && ha_entrada(h, id)) return ja_aplicado(id, std::string(o->nome));
  // The earlier limit is undone before the present state is read. If the user had 60 and we set
  // 120, then going to 90 must record 60 as the state to return to, not 120.
  if (o->fps)
    if (auto r = tirar_limite_anterior(h, id); !r) return falha(std::move(r.error()));
  base::anotar_no_log(base::NivelDoLog::Info, fmt::format("driver AMD `{}`: aplicando", base::escapar_controles(texto)));
  // Owned by the call: it may answer after this apply gave up on it.
  auto anterior = std::make_shared<std::string>();
  // Stays empty until the old limit was read, which tells the late callback whether there is a
  // number to put back.
  auto antes_do_limite = std::make_shared<std::optional<std::int32_t>>();
  // Copied into both lambdas, because the local option is gone once this function returns.
  const OpcaoAmd opcao = *o;
  auto feito = mudancas::com_adlx(
      [opcao, anterior, antes_do_limite](so::DriverAmd& d) -> Resultado<void> {
        const OpcaoAmd* o = &opcao;
        return com_recurso(d, *o, [&]() -> Resultado<void> {
          bool suportado = false;
          if (!ok_adlx(d.suportado(o->recurso, suportado)) || !suportado)
            return falha(fmt::format("{} não existe nesta placa ou neste driver.", o->nome));
          bool ligado = false;
          // Without the old state there would be nothing to return to, so the apply stops before
          // its first write.
          if (!ok_adlx(d.esta_ligado(o->recurso, ligado)))
            return falha(fmt::format("O driver não disse se {} estava ligado. Nada foi alterado.", o->nome));
          // The old state is recorded before the write: "1" or "0" for a switch, and for the limit
          // the switch and the number, so 144 and on gives "1:144".
          if (!o->fps) {
            *anterior = ligado ? "1" : "0";
            if (!ok_adlx(d.ligar(o->recurso, true))) return falha(fmt::format("O driver recusou ligar {}.", o->nome));
            return {};
          }
          std::int32_t antes = 0;
          if (!ok_adlx(d.ler_fps(antes)))
            return falha(std::string("O driver não disse qual limite estava. Nada foi alterado."));
          *anterior = fmt::format("{}:{}", ligado ? 1 : 0, antes);
          *antes_do_limite = antes;
          std::int32_t alvo = *o->fps, minimo = 0, maximo = 0;
          // When the range cannot be read, the number goes to the driver as asked. With a range of
          // 30 to 300, a request for 1000 becomes 300.
          if (ok_adlx(d.faixa_de_fps(minimo, maximo))) {
            // Such a range bounds nothing: writing through it would be a guess.
            if (minimo > maximo)
              return falha(std::string("O driver informou uma faixa de FPS impossível. Nada foi alterado."));
            alvo = std::clamp(alvo, minimo, maximo);
          }
          // The number goes in before the switch, so the limiter never turns on with the old one;
          // a refused number also skips the switch. Either failure puts the old number back, and
          // the switch was not turned on.
          if (!ok_adlx(d.definir_numero(o->recurso, alvo)) || !ok_adlx(d.ligar(o->recurso, true))) {
            (void)d.definir_numero(o->recurso, antes);
            return falha(std::string("O driver recusou o limite de FPS."));
          }
          return {};
        });
      },
      // A write that landed after the apply gave up has no history entry: it goes back.
      [opcao, anterior, antes_do_limite](so::DriverAmd& d) {
        // The interface obtained by the apply was already released, so the callback gets its own.
        if (!ok_adlx(d.obter_recurso(opcao.recurso))) return;
        // The old number goes back before the old switch state. The first character of the record
        // is the switch in both forms, "1" and "1:144".
        if (*antes_do_limite) (void)d.definir_numero(opcao.recurso, **antes_do_limite);
        (void)d.ligar(opcao.recurso, anterior->starts_with('1'));
        d.soltar_recurso(opcao.recurso);
      });
  if (!feito) return falha(std::move(feito.error()));
  // Reached only after the driver accepted the change, so the history never records a refused one.
  return gravar_no_historico(h, id, fmt::format("{} (driver AMD)", o->nome), std::string(o->nome),
                             fmt::format("\"{}\" ligado no driver da AMD. O Desfazer devolve o que estava antes.", o->nome),
                             mudancas::DriverAmd{id, *anterior});
}

// The settings and the sensors are read only when ADLX is available; the state, the note and the
// applied ids are given in any case.
json::JsonOrdenado painel_amd(std::vector<std::string> aplicados) {
  using J = json::JsonOrdenado;
  const mudancas::EstadoAmd estado = mudancas::estado_da_adlx();
  J ajustes = nullptr, sensores = nullptr;
  if (estado == mudancas::EstadoAmd::Disponivel) {
    // All keys exist from the start, so a setting that is unsupported or fails to read shows as
    // null instead of missing.
    auto a = std::make_shared<J>(J{{"anti_lag", nullptr}, {"afmf", nullptr}, {"rsr", nullptr},
                                   {"limite_ligado", nullptr}, {"limite_fps", nullptr}, {"limite_faixa", nullptr}});
    auto lido = mudancas::com_adlx([a](so::DriverAmd& d) -> Resultado<void> {
      const std::pair<const char*, Recurso3dAmd> interruptores[] = {{"anti_lag", Recurso3dAmd::AntiLag},
                                                                     {"afmf", Recurso3dAmd::FluidMotionFrames},
                                                                     {"rsr", Recurso3dAmd::RadeonSuperResolution}};
      for (const auto& [chave, recurso] : interruptores) {
        // Each feature is obtained and released alone, so one that is absent does not hide the
        // others.
        if (!ok_adlx(d.obter_recurso(recurso))) continue;
        bool sup = false, lig = false;
        if (ok_adlx(d.suportado(recurso, sup)) && sup && ok_adlx(d.esta_ligado(recurso, lig))) (*a)[chave] = lig;
        d.soltar_recurso(recurso);
      }
      const Recurso3dAmd frtc = Recurso3dAmd::FrameRateTargetControl;
      if (ok_adlx(d.obter_recurso(frtc))) {
        bool sup = false, lig = false;
        if (ok_adlx(d.suportado(frtc, sup)) && sup) {
          // The switch, the number and the range are read independently: one failing leaves only
          // its own key null.
          if (ok_adlx(d.esta_ligado(frtc, lig))) (*a)["limite_ligado"] = lig;
          std::int32_t fps = 0, minimo = 0, maximo = 0;
          if (ok_adlx(d.ler_fps(fps))) (*a)["limite_fps"] = fps;
          if (ok_adlx(d.faixa_de_fps(minimo, maximo))) (*a)["limite_faixa"] = J::array({minimo, maximo});
        }
        d.soltar_recurso(frtc);
      }
      return {};
    });
    // Taken only from a call that finished; after a missed deadline its thread may still be
    // filling the object, so ajustes stays null.
    if (lido) ajustes = std::move(*a);
    // A separate driver call with its own result, so sensors can appear even when the settings
    // could not be read.
    sensores = ler_sensores_amd();
  }
  return {{"estado", mudancas::nome_do_estado_amd(estado)},
          {"nota", mudancas::nota_do_driver_amd(estado)},
          {"ajustes", std::move(ajustes)},
          {"sensores", std::move(sensores)},
          {"aplicados", std::move(aplicados)}};
}

// ---- Intel ----

Resultado<OptimizationResult> aplicar_ajuste_intel(std::string_view texto, HistoricoCarregado& h) {
  const std::string_view t = acesso::aparar_brancos(texto);
  std::optional<std::int32_t> fps;
  // The prefix is 13 characters long. A bad number leaves fps empty, and the next check then
  // refuses the text as unknown.
  if (t.starts_with("intel-limite:")) fps = fps_do_texto(t.substr(13));
  if (t != "intel-latencia" && !fps) return falha(fmt::format("não conheço o ajuste Intel \"{}\".", base::citavel(texto)));
  const std::string id = fps ? "intel-limite" : "intel-latencia";
  const std::string nome = fps ? "Limitador de FPS (Intel)" : "Baixa latência (Intel)";
  // From here on, an fps value means the frame limit and its absence means low latency.
  if (!fps && ha_entrada(h, id)) return ja_aplicado(id, nome);
  if (fps)
    if (auto r = tirar_limite_anterior(h, id); !r) return falha(std::move(r.error()));
  base::anotar_no_log(base::NivelDoLog::Info, fmt::format("driver Intel `{}`: aplicando", base::escapar_controles(texto)));
  // Owned by the call: it may answer after this apply gave up on it.
  auto anterior = std::make_shared<std::string>();
  // Holds the request exactly as the driver filled it in, so the late callback can write the same
  // value back.
  auto lido = std::make_shared<so::Pedido3dIntel>();
  auto feito = mudancas::com_igcl(
      [fps, anterior, lido](so::DriverIntel& d) -> Resultado<void> {
        so::Pedido3dIntel& ler = *lido;
        ler.recurso = fps ? so::CTL_3D_FEATURE_FRAME_LIMIT : so::CTL_3D_FEATURE_LOW_LATENCY;
        ler.tipo_de_valor = fps ? so::CTL_PROPERTY_VALUE_TYPE_INT32 : so::CTL_PROPERTY_VALUE_TYPE_ENUM;
        // The same call reads and writes; definir set to true on a copy makes it a write and
        // leaves the values read intact.
        if (d.get_set_3d(ler) != so::CTL_RESULT_SUCCESS)
          return falha(std::string(fps ? "O driver Intel não disse qual limite estava. Nada foi alterado."
                                       : "O driver Intel não disse como estava a baixa latência. Nada foi alterado."));
        so::Pedido3dIntel gravar = ler;
        gravar.definir = true;
        if (!fps) {
          // Recorded as "e:" and the mode number. A mode other than 0 is not written over, but the
          // apply still succeeds and gets its history entry.
          const auto modo = static_cast<std::uint32_t>(ler.valor);
          *anterior = fmt::format("e:{}", modo);
          // Already on in any mode: left as the user has it.
          if (modo != 0) return {};
          gravar.valor = 1;
          if (d.get_set_3d(gravar) != so::CTL_RESULT_SUCCESS)
            return falha(std::string("O driver Intel recusou ligar a baixa latência."));
          return {};
        }
        // The limit packs two values into 64 bits: the switch in the low half and the number in
        // the high half.
        const bool ligado = (ler.valor & 0xFFFFFFFFull) != 0;
        const auto valor = static_cast<std::int32_t>(static_cast<std::uint32_t>(ler.valor >> 32));
        *anterior = fmt::format("l:{}:{}", ligado ? 1 : 0, valor);
        // A limit of 60 becomes 0x0000003C00000001: 0x3C in the high half and 1, on, in the low
        // half.
        gravar.valor = 1ull | (static_cast<std::uint64_t>(static_cast<std::uint32_t>(*fps)) << 32);
        if (d.get_set_3d(gravar) != so::CTL_RESULT_SUCCESS)
          return falha(std::string("O driver Intel recusou o limite de FPS."));
        return {};
      },
      // A write that landed after the apply gave up has no history entry: it goes back.
      [lido](so::DriverIntel& d) {
        // Writes back the value read before the change, turned into a write by definir.
        so::Pedido3dIntel volta = *lido;
        volta.definir = true;
        (void)d.get_set_3d(volta);
      });
  if (!feito) return falha(std::move(feito.error()));
  return gravar_no_historico(h, id, nome, nome,
                             fmt::format("\"{}\" ligado no driver da Intel. O Desfazer devolve o que estava antes.", nome),
                             mudancas::DriverIntel{id, *anterior});
}

// Follows the AMD panel's pattern, but has no sensors: ajustes is null as a whole when the driver
// is not available or the call fails.
json::JsonOrdenado painel_intel(std::vector<std::string> aplicados) {
  using J = json::JsonOrdenado;
  const mudancas::EstadoIntel estado = mudancas::estado_da_igcl();
  J ajustes = nullptr;
  if (estado == mudancas::EstadoIntel::Disponivel) {
    // The keys start as null, so a read that fails leaves its own keys null and the other read
    // still counts.
    auto a = std::make_shared<J>(J{{"baixa_latencia", nullptr}, {"limite_ligado", nullptr}, {"limite_fps", nullptr}});
    auto lido = mudancas::com_igcl([a](so::DriverIntel& d) -> Resultado<void> {
      // The frame limit first, then the low latency: each read stands alone.
      so::Pedido3dIntel f;
      f.recurso = so::CTL_3D_FEATURE_FRAME_LIMIT;
      f.tipo_de_valor = so::CTL_PROPERTY_VALUE_TYPE_INT32;
      if (d.get_set_3d(f) == so::CTL_RESULT_SUCCESS) {
        (*a)["limite_ligado"] = (f.valor & 0xFFFFFFFFull) != 0;
        (*a)["limite_fps"] = static_cast<std::int32_t>(static_cast<std::uint32_t>(f.valor >> 32));
      }
      so::Pedido3dIntel l;
      l.recurso = so::CTL_3D_FEATURE_LOW_LATENCY;
      l.tipo_de_valor = so::CTL_PROPERTY_VALUE_TYPE_ENUM;
      // Gives the mode number itself, not on or off: 0 is off, and any other value is a mode that
      // is on.
      if (d.get_set_3d(l) == so::CTL_RESULT_SUCCESS) (*a)["baixa_latencia"] = static_cast<std::uint32_t>(l.valor);
      return {};
    });
    // As in the AMD panel, the object is moved only after a call that ended in time.
    if (lido) ajustes = std::move(*a);
  }
  return {{"estado", mudancas::nome_do_estado_intel(estado)},
          {"nota", mudancas::nota_do_driver_intel(estado)},
          {"ajustes", std::move(ajustes)},
          {"aplicados", std::move(aplicados)}};
}

}  // namespace quelmo::driver
