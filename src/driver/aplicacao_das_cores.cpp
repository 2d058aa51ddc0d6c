/*
 * Applies one colour adjustment to the monitors by one of three roads (NVIDIA vibrance with gamma
 * ramps, AMD driver colours with gamma ramps, or ramps alone) and later puts the earlier values
 * back. Before a control is changed for the first time, its value goes to a file of originals;
 * later changes find it there and leave it alone. Applying and restoring share that file and run
 * under one lock. Restoring deletes the file only when every attempted write succeeded, so its
 * content also answers whether colours are applied.
 */
#include "driver/aplicacao_das_cores.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>

#include "acesso/sondas.hpp"
#include "base/textos.hpp"
#include "driver/acesso_as_cores.hpp"
#include "estado/flags.hpp"
#include "mudancas/drivers.hpp"
#include "so/arquivo_de_estado.hpp"
#include "so/log.hpp"
#include "so/pastas.hpp"
#include "so/plataforma.hpp"

namespace quelmo::driver {
namespace {

constexpr std::string_view AS_CORES_TRAVARAM = "as cores travaram";
constexpr std::string_view RAMPA_RECUSADA =
    "O Windows recusou a rampa de gama deste monitor (alguns monitores e drivers bloqueiam).";
constexpr std::string_view VIBRACAO_RECUSADA = "O driver da NVIDIA recusou a vibração digital.";

// The mutex is never left locked; the flag says a holder threw, and stays for the run.
struct TravaDasCores {
  std::mutex m;
  // Read and written only while `m` is held.
  bool envenenada = false;
};

TravaDasCores& trava_das_cores() {
  return so::plataforma().pertences.obter<TravaDasCores>([] { return std::make_shared<TravaDasCores>(); });
}

// `f` must return a Resultado, since a poisoned lock answers with a failure of that type. The
// mutex is not recursive, so `f` must not call another function that takes this lock.
template <class F>
auto sob_a_trava_das_cores(F&& f) -> decltype(f()) {
  TravaDasCores& t = trava_das_cores();
  std::lock_guard g(t.m);
  if (t.envenenada) return falha(std::string(AS_CORES_TRAVARAM));
  try {
    return f();
  } catch (...) {
    // Only an exception poisons the lock, because it may have stopped halfway through the
    // originals. A failure returned as a Resultado leaves it usable.
    t.envenenada = true;
    throw;
  }
}

bool vibracao_ligada() { return app::ler_flags().vibracao_nvidia; }

// Halves away from zero, cut to 32 bits; not a number gives 0.
std::int32_t arredondar_para_32(double x) {
  if (std::isnan(x)) return 0;
  const double r = std::round(x);
  // Casting a double outside the 32-bit range is undefined, so both ends are cut before the cast.
  if (r <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) return std::numeric_limits<std::int32_t>::min();
  if (r >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(r);
}

Resultado<void> aplicar_rampas_de_gama(const Ajuste& a, Originais& o, const std::string& arquivo) {
  const std::vector<std::uint16_t> rampa = rampa_do_ajuste(a);
  for (const auto& m : acesso::listar_monitores(false)) {
    // Only the first ramp seen for a display is kept. On a second adjustment the display already
    // shows our ramp, and saving that one would lose the user's.
    if (!o.rampas.contains(m.dispositivo)) {
      // A display whose ramp cannot be read is left alone: there would be nothing to put back.
      auto antes = ler_rampa_do_monitor(m.dispositivo);
      if (!antes) continue;
      o.rampas.emplace(m.dispositivo, std::move(*antes));
      // Saved to disk before the display changes, so a program that dies in between still leaves
      // the value to restore. If the save fails, this display is not touched.
      if (auto r = gravar_originais_no_arquivo(arquivo, o); !r) return r;
    }
    // Stops at the first refusal. Displays already changed keep the new ramp, and their originals
    // stay in the file for a restore.
    if (!definir_rampa_do_monitor(m.dispositivo, rampa)) return falha(std::string(RAMPA_RECUSADA));
  }
  return {};
}

Resultado<void> pelo_caminho_nvidia(const Ajuste& a, Originais& o, const std::string& arquivo) {
  for (std::uint32_t indice : listar_saidas_nvidia_com_vibracao()) {
    const auto info = ler_vibracao_da_saida(indice);
    // An output whose vibrance cannot be read is skipped: there would be no value to keep and no
    // range to scale to.
    if (!info) continue;
    if (!o.nvidia.contains(indice)) {
      o.nvidia.emplace(indice, info->atual);
      if (auto r = gravar_originais_no_arquivo(arquivo, o); !r) return r;
    }
    // Only saturation goes through the driver on this road; brightness, contrast and gamma follow
    // in the ramps.
    if (!definir_vibracao_da_saida(indice, nivel_de_vibracao(a.saturacao, *info)))
      return falha(std::string(VIBRACAO_RECUSADA));
  }
  return aplicar_rampas_de_gama(a, o, arquivo);
}

bool guardada(const Originais& o, std::uint64_t monitor, std::string_view texto) {
  return std::any_of(o.amd.begin(), o.amd.end(),
                     [&](const CorAmdGuardada& c) { return c.monitor == monitor && c.propriedade == texto; });
}

Resultado<void> guardar_cor_amd(const CoresAmdDoMonitor& m, TipoDeCorAmd tipo, Originais& o, const std::string& arquivo) {
  const std::string_view texto = texto_da_cor_amd(tipo);
  // One value per position and property, the first one seen. The monitor's name is not compared
  // here, only when restoring.
  if (guardada(o, m.posicao, texto)) return {};
  // The monitor's name goes with the value, so a restore can tell another monitor took its place.
  o.amd.push_back({m.posicao, std::string(texto), m.faixa(tipo).atual, m.nome});
  return gravar_originais_no_arquivo(arquivo, o);
}

Resultado<void> pelo_caminho_amd(const Ajuste& a, Originais& o, const std::string& arquivo) {
  auto monitores = ler_cores_amd_dos_monitores();
  if (!monitores) return falha(std::move(monitores.error()));
  struct Campo {
    TipoDeCorAmd tipo;
    // `n` is the setting that lands in the middle of the driver's range, and `h` the distance from
    // there to either end.
    std::int32_t v, n, h;
  };
  // Saturation runs from 0 to 100 around 50, the other two from -40 to 40 around 0. On a driver
  // range of 0 to 200, a saturation of 75 becomes 100 + 100 * 25/50 = 150.
  const Campo campos[] = {{TipoDeCorAmd::Saturacao, a.saturacao, 50, 50},
                          {TipoDeCorAmd::Brilho, a.brilho, 0, 40},
                          {TipoDeCorAmd::Contraste, a.contraste, 0, 40}};
  for (const auto& m : *monitores) {
    for (const auto& c : campos) {
      const FaixaDeCor& f = m.faixa(c.tipo);
      if (!f.suportado) continue;
      if (auto r = guardar_cor_amd(m, c.tipo, o, arquivo); !r) return r;
      if (auto r = ajustar_cor_amd_do_monitor(m.posicao, c.tipo, valor_amd(c.v, c.n, c.h, f.minimo, f.maximo)); !r)
        return r;
    }
    if (m.matiz.suportado) {
      if (auto r = guardar_cor_amd(m, TipoDeCorAmd::Matiz, o, arquivo); !r) return r;
      std::int32_t matiz = a.matiz;
      // Some ranges count hue from 0 upwards, so a negative angle becomes its equal on the circle:
      // -30 is sent as 330. A range that accepts negatives gets the value as it is.
      if (matiz < 0 && m.matiz.minimo >= 0) matiz += 360;
      if (auto r = ajustar_cor_amd_do_monitor(m.posicao, TipoDeCorAmd::Matiz, matiz); !r) return r;
    }
  }
  // Brightness and contrast are the driver's on this road.
  return aplicar_rampas_de_gama({a.saturacao, 0, 0, a.gama, a.matiz}, o, arquivo);
}

std::optional<std::int32_t> saturacao_atual(CaminhoDasCores caminho) {
  if (caminho == CaminhoDasCores::Nvidia) {
    const auto saidas = listar_saidas_nvidia_com_vibracao();
    // Only the first output is read, so one number stands for all of them.
    if (saidas.empty()) return std::nullopt;
    const auto v = ler_vibracao_da_saida(saidas.front());
    if (!v) return std::nullopt;
    const double cur = v->atual, min = v->minimo, max = v->maximo, def = v->padrao;
    double s = 50;
    // The reverse of nivel_de_vibracao, with one scale on each side of the default. For 0, 50 and
    // 250 as minimum, default and maximum, a level of 150 gives 50 + 50 * 100/200 = 75. A side
    // with no width gives 50 instead of dividing by zero.
    if (cur > def)
      s = max - def <= 0 ? 50 : 50 + 50 * (cur - def) / (max - def);
    else
      s = def - min <= 0 ? 50 : 50 * (cur - min) / (def - min);
    return std::clamp(arredondar_para_32(s), 0, 100);
  }
  if (caminho == CaminhoDasCores::Amd) {
    auto m = ler_cores_amd_dos_monitores();
    if (!m || m->empty() || !m->front().saturacao.suportado) return std::nullopt;
    const FaixaDeCor& f = m->front().saturacao;
    // Half the range, at least 1, so a range whose ends are equal does not divide by zero.
    const double h = std::max((static_cast<double>(f.maximo) - f.minimo) / 2, 1.0);
    const double s = 50 + 50 * (f.atual - (static_cast<double>(f.minimo) + f.maximo) / 2) / h;
    return std::clamp(arredondar_para_32(s), 0, 100);
  }
  return std::nullopt;
}

}  // namespace

std::string_view nome_do_caminho(CaminhoDasCores c) {
  return c == CaminhoDasCores::Amd ? "Amd" : c == CaminhoDasCores::Nvidia ? "Nvidia" : "Gama";
}


std::string caminho_das_cores_originais() {
  return base::juntar_caminho(base::obter_pasta_de_dados(), "cores-originais.json");
}
std::string caminho_dos_perfis_de_cores() {
  return base::juntar_caminho(base::obter_pasta_de_dados(), "cores-perfis.json");
}

CaminhoDasCores escolher_caminho_das_cores() {
  // NVIDIA comes first but needs both the flag and an output with vibrance; with the flag off the
  // outputs are not even listed. If either is missing, AMD is tried next, and an error or an empty
  // monitor list there falls back to the ramps.
  if (vibracao_ligada() && !listar_saidas_nvidia_com_vibracao().empty()) return CaminhoDasCores::Nvidia;
  if (mudancas::estado_da_adlx() != mudancas::EstadoAmd::Disponivel) return CaminhoDasCores::Gama;
  auto m = ler_cores_amd_dos_monitores();
  return m && !m->empty() ? CaminhoDasCores::Amd : CaminhoDasCores::Gama;
}

std::int32_t nivel_de_vibracao(std::int32_t s, const so::VibracaoNvidia& v) {
  const double min = v.minimo, max = v.maximo, def = v.padrao;
  // Two straight lines that meet at the default, which need not be the middle of the range. With
  // 0, 50 and 250 as minimum, default and maximum, 25 gives 25, 50 gives 50 and 75 gives 150.
  const double x = s <= 50 ? min + (def - min) * s / 50.0 : def + (max - def) * (s - 50) / 50.0;
  // Taking the smaller and the larger of each pair keeps the lower bound from passing the upper
  // one, which std::clamp requires.
  return std::clamp(arredondar_para_32(x), std::min(v.minimo, v.padrao), std::max(v.maximo, v.padrao));
}

std::int32_t valor_amd(std::int32_t v, std::int32_t n, std::int32_t h, std::int32_t minimo, std::int32_t maximo) {
  // The middle of the range plus a share of its half width. The sums are done in double, so the
  // ends cannot overflow when added; `h` must not be zero.
  const double x = (static_cast<double>(minimo) + maximo) * 0.5 +
                   (static_cast<double>(maximo) - minimo) * 0.5 * ((static_cast<double>(v) - n) / h);
  const double r = std::clamp(std::round(x), static_cast<double>(std::min(minimo, maximo)),
                              static_cast<double>(std::max(minimo, maximo)));
  return arredondar_para_32(r);
}

std::vector<std::uint16_t> rampa_do_ajuste(const Ajuste& a) {
  // Limited again here, so the curve holds for callers that did not limit first. The floor of 70
  // also keeps the gamma division below away from zero.
  const double b = std::clamp(a.brilho, -40, 40), c = std::clamp(a.contraste, -40, 40), g = std::clamp(a.gama, 70, 150);
  std::vector<std::uint16_t> curva(256);
  for (int i = 0; i < 256; ++i) {
    const double x = i / 255.0;
    // Contrast turns around the middle grey, then brightness shifts the result. With contrast 20
    // and brightness 10, an input of 0.75 becomes 0.25 * 1.2 + 0.5 + 0.1 = 0.9.
    double v = (x - 0.5) * (1 + c / 100) + 0.5 + b / 100;
    v = std::isnan(v) ? 0 : std::clamp(v, 0.0, 1.0);
    // A gamma of 100 leaves the curve as it is, and higher values lighten it: at 150 the exponent
    // is 2/3, so 0.125 becomes 0.25 and is stored as 16384.
    curva[static_cast<std::size_t>(i)] =
        static_cast<std::uint16_t>(std::clamp(std::round(std::pow(v, 100 / g) * 65535), 0.0, 65535.0));
  }
  std::vector<std::uint16_t> r;
  r.reserve(768);
  // Windows takes 256 entries each for red, green and blue in a row. The same curve three times
  // changes the light without adding a tint.
  for (int k = 0; k < 3; ++k) r.insert(r.end(), curva.begin(), curva.end());
  return r;
}

Resultado<CaminhoDasCores> aplicar_cores(const Ajuste& ajuste) {
  return sob_a_trava_das_cores([&]() -> Resultado<CaminhoDasCores> {
    const Ajuste a = limitar_ajuste(ajuste);
    const CaminhoDasCores caminho = escolher_caminho_das_cores();
    const std::string arquivo = caminho_das_cores_originais();
    // Starts from the originals already on disk, so a second adjustment adds only controls not
    // seen before.
    Originais o = ler_originais_do_arquivo(arquivo);
    Resultado<void> r = caminho == CaminhoDasCores::Nvidia ? pelo_caminho_nvidia(a, o, arquivo)
                        : caminho == CaminhoDasCores::Amd  ? pelo_caminho_amd(a, o, arquivo)
                                                           : aplicar_rampas_de_gama(a, o, arquivo);
    if (!r) return std::unexpected(std::move(r.error()));
    return caminho;
  });
}

Resultado<void> restaurar_cores_originais() {
  return sob_a_trava_das_cores([&]() -> Resultado<void> {
    const std::string arquivo = caminho_das_cores_originais();
    const Originais o = ler_originais_do_arquivo(arquivo);
    // Nothing was ever changed, or it was all put back already: success without touching a
    // display.
    if (o.vazio()) return {};
    std::vector<std::string> falhas;
    // A refusal is noted and the loop goes on, so one unplugged monitor does not keep the others
    // from getting their values back.
    for (const auto& [dispositivo, rampa] : o.rampas)
      if (!definir_rampa_do_monitor(dispositivo, rampa)) falhas.push_back("rampa de " + dispositivo);
    for (const auto& [indice, nivel] : o.nvidia)
      if (!definir_vibracao_da_saida(indice, nivel)) falhas.push_back(fmt::format("vibração da saída {}", indice));
    // Read once, only when an entry names its monitor: a value kept for one monitor never goes to another.
    std::optional<Resultado<std::vector<CoresAmdDoMonitor>>> monitores;
    for (const auto& c : o.amd) {
      const auto tipo = cor_amd_do_texto(c.propriedade);
      if (!tipo || *tipo == TipoDeCorAmd::Temperatura) continue;
      const std::string item = fmt::format("{} do monitor {}", c.propriedade, c.monitor);
      // An entry with no monitor name goes back by position alone.
      if (!c.identidade.empty()) {
        if (!monitores) monitores = ler_cores_amd_dos_monitores();
        // If the monitors cannot be read, the identity counts as not confirmed: the entry is
        // reported as failed and no value is sent.
        const bool mesmo = *monitores && std::any_of((*monitores)->begin(), (*monitores)->end(), [&](const auto& m) {
          return m.posicao == c.monitor && m.nome == c.identidade;
        });
        if (!mesmo) {
          falhas.push_back(item);
          continue;
        }
      }
      if (!ajustar_cor_amd_do_monitor(c.monitor, *tipo, c.valor)) falhas.push_back(item);
    }
    // Returning here keeps the whole file, so a later restore can try again. Values that already
    // went back are simply written once more.
    if (!falhas.empty()) return falha("Não consegui devolver: " + base::juntar(falhas, ", "));
    (void)base::apagar_estado(arquivo);
    return {};
  });
}

void devolver_cores_na_abertura() {
  // Acts only when the profiles say that colours belong to a running game; otherwise colours left
  // applied stay as they are.
  if (!ler_perfis_do_arquivo(caminho_dos_perfis_de_cores()).so_com_jogo) return;
  if (auto r = restaurar_cores_originais(); !r) base::log_aviso("cores na abertura: " + r.error());
}

json::JsonOrdenado estado_das_cores() {
  const CaminhoDasCores caminho = escolher_caminho_das_cores();
  // Told from the kept originals, not from what the display shows now.
  const bool aplicado = !ler_originais_do_arquivo(caminho_das_cores_originais()).vazio();
  const Perfis perfis = ler_perfis_do_arquivo(caminho_dos_perfis_de_cores());
  const auto saturacao = saturacao_atual(caminho);
  json::JsonOrdenado j = json::JsonOrdenado::object();
  j["caminho"] = std::string(nome_do_caminho(caminho));
  j["suporta"] = json::JsonOrdenado{{"saturacao", caminho != CaminhoDasCores::Gama},
                                    {"brilho", true},
                                    {"contraste", true},
                                    {"gama", true},
                                    {"matiz", caminho == CaminhoDasCores::Amd}};
  j["aplicado"] = aplicado;
  j["perfis"] = perfis_para_json(perfis);
  // Null tells the page that the level could not be read, which is not the same as a level of 0.
  // The gamma road always gives null.
  j["saturacao_atual"] = saturacao ? json::JsonOrdenado(*saturacao) : json::JsonOrdenado(nullptr);
  j["nota"] = caminho == CaminhoDasCores::Nvidia
                  ? "Vibração digital pelo driver da NVIDIA, e brilho, contraste e gama pelo Windows."
              : caminho == CaminhoDasCores::Amd ? "Pelo driver da sua Radeon: saturação, matiz, brilho e contraste."
                                                : "Brilho, contraste e gama pelo Windows. Saturação precisa do driver da placa.";
  return j;
}

}  // namespace quelmo::driver
