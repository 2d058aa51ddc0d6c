/*
 * Reads and sets display colours through three separate roads. The vibrance calls first get the
 * library whose functions loaded, then ask the output's handle and act on it inside one deadline.
 * The AMD calls run inside com_adlx, where each list the displays afresh, turn a monitor's place
 * into the driver's own index and give the displays back at the end. Gamma ramps go straight to
 * the display layer, with only their size checked here. The one state kept between calls is
 * whether the vibrance functions loaded.
 */
#include "driver/acesso_as_cores.hpp"

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <mutex>

#include "base/textos.hpp"
#include "comandos/chamada_de_driver.hpp"
#include "mudancas/drivers.hpp"
#include "so/plataforma.hpp"
#include "so/telas.hpp"

namespace quelmo::driver {
namespace {

// One vibrance call under the driver calls' deadline: one that does not answer in time counts as a
// failed call, and only its own thread keeps waiting on it.
template <class R>
std::optional<R> vibracao_no_prazo(std::function<R()> f) {
  return app::chamar_driver_com_prazo<R>(app::PRAZO_DA_CHAMADA_DE_DRIVER, std::move(f));
}

// The vibrance functions' load, once per library object: a platform installed later is a library of its own.
struct CargaDaVibracao {
  // Guards the fields below, and is held while the functions load.
  std::mutex m;
  // Weak, so remembering the library does not keep it alive.
  std::weak_ptr<so::DriverNvidia> driver;
  bool visto = false;
  // Tells "seen with no library" from "seen with one that has since gone"; the weak pointer alone
  // looks empty in both cases.
  bool nulo = false;
  bool carregada = false;
  // Compares ownership, not addresses: the weak pointer keeps the old control block, so a new
  // library placed at a freed address is still told apart.
  bool mesmo(const std::shared_ptr<so::DriverNvidia>& atual) const {
    if (!visto) return false;
    if (!atual) return nulo;
    return !nulo && !driver.expired() && !driver.owner_before(atual) && !atual.owner_before(driver);
  }
};

std::shared_ptr<so::DriverNvidia> driver_com_vibracao() {
  if (!so::ha_plataforma()) return nullptr;
  // The record belongs to the platform object, so a new platform starts with nothing remembered.
  auto& c = so::plataforma().pertences.obter<CargaDaVibracao>([] { return std::make_shared<CargaDaVibracao>(); });
  auto atual = so::plataforma().driver_nvidia;
  // Held through the load: concurrent first callers wait for the one load.
  std::lock_guard g(c.m);
  if (!c.mesmo(atual)) {
    c.driver = atual;
    c.visto = true;
    c.nulo = !atual;
    // A load that misses its deadline is stored as false, and later calls with the same library
    // return nullptr at once instead of waiting again. The lambda holds its own shared_ptr, so the
    // library outlives a late answer.
    c.carregada = atual && vibracao_no_prazo<bool>([atual] { return atual->carregar_vibracao(); }).value_or(false);
  }
  return c.carregada ? atual : nullptr;
}

// A zero handle counts as a failure even when the driver answers OK.
std::optional<so::TelaNvidia> tela_da_saida(so::DriverNvidia& d, std::uint32_t indice) {
  so::TelaNvidia t = 0;
  if (d.tela_nvidia(indice, t) != so::NVAPI_OK || t == 0) return std::nullopt;
  return t;
}

// The two "already" answers mean the wanted state holds, so they count as success.
bool adlx_respondeu(so::ResultadoAdlx r) {
  return r == so::ADLX_OK || r == so::ADLX_ALREADY_ENABLED || r == so::ADLX_ALREADY_INITIALIZED;
}

// Indexed by the enum's value in both directions, so the order here must follow TipoDeCorAmd.
constexpr std::array<std::string_view, 5> TEXTOS_DAS_CORES_AMD = {"Saturacao", "Matiz", "Brilho", "Contraste",
                                                                   "Temperatura"};

struct TelaListada {
  std::uint32_t indice = 0;  // the driver list's own index
  std::optional<std::string> nome;
};

// The displays whose At answers, in order; their place here is the monitor id.
Resultado<std::vector<TelaListada>> listar_telas_amd(so::DriverAmd& d) {
  std::uint32_t n = 0;
  if (!adlx_respondeu(d.telas_amd(n))) return falha("o driver não listou os monitores");
  std::vector<TelaListada> v;
  for (std::uint32_t i = 0; i < n; ++i) {
    std::optional<std::string> nome;
    // A display that does not answer is skipped but the index is kept: if 1 fails among 0, 1 and
    // 2, places 0 and 1 hold indices 0 and 2.
    if (adlx_respondeu(d.tela_amd(i, nome))) v.push_back({i, std::move(nome)});
  }
  return v;
}

// The displays, their colour interfaces and the services go back on every road out of a call.
struct TelasDevolvidas {
  // Declared before the list is asked for, so a listing that fails halfway is released too.
  so::DriverAmd& d;
  ~TelasDevolvidas() { d.soltar_telas_amd(); }
};

// Converts by number alone: the two enums must keep the same values.
so::CorAmd cor_do_driver(TipoDeCorAmd t) { return static_cast<so::CorAmd>(static_cast<std::uint32_t>(t)); }

// Check suportado before the other fields: when only one of the two reads works, the rest is
// filled in but means nothing as a whole.
FaixaDeCor ler_faixa(so::DriverAmd& d, std::uint32_t indice, TipoDeCorAmd t) {
  FaixaDeCor f;
  bool sim = false;
  if (!adlx_respondeu(d.cor_suportada(indice, cor_do_driver(t), sim)) || !sim) return f;
  so::FaixaAdlx faixa;
  std::int32_t atual = 0;
  const bool a = adlx_respondeu(d.faixa_de_cor(indice, cor_do_driver(t), faixa));
  const bool b = adlx_respondeu(d.ler_cor(indice, cor_do_driver(t), atual));
  f.suportado = a && b;
  f.atual = atual;
  f.minimo = faixa.minimo;
  f.maximo = faixa.maximo;
  // Zero and negative steps become 1, so a caller can divide by the step.
  f.passo = faixa.passo < 2 ? 1 : faixa.passo;
  return f;
}

}  // namespace

std::string_view texto_da_cor_amd(TipoDeCorAmd tipo) { return TEXTOS_DAS_CORES_AMD[static_cast<std::size_t>(tipo)]; }

std::optional<TipoDeCorAmd> cor_amd_do_texto(std::string_view texto) {
  for (std::size_t i = 0; i < TEXTOS_DAS_CORES_AMD.size(); ++i)
    if (TEXTOS_DAS_CORES_AMD[i] == texto) return static_cast<TipoDeCorAmd>(i);
  return std::nullopt;
}

const FaixaDeCor& CoresAmdDoMonitor::faixa(TipoDeCorAmd tipo) const {
  switch (tipo) {
    case TipoDeCorAmd::Saturacao: return saturacao;
    case TipoDeCorAmd::Matiz: return matiz;
    case TipoDeCorAmd::Brilho: return brilho;
    case TipoDeCorAmd::Contraste: return contraste;
    default: return temperatura;
  }
}

std::vector<std::uint32_t> listar_saidas_nvidia_com_vibracao() {
  std::vector<std::uint32_t> v;
  if (!driver_com_vibracao()) return v;
  // Each output is probed under a deadline of its own, so one that hangs is left out and the next
  // is still tried.
  for (std::uint32_t i = 0; i < 8; ++i)
    if (ler_vibracao_da_saida(i)) v.push_back(i);
  return v;
}

std::optional<so::VibracaoNvidia> ler_vibracao_da_saida(std::uint32_t indice) {
  auto d = driver_com_vibracao();
  if (!d) return std::nullopt;
  // The handle and the call share one deadline.
  auto r = vibracao_no_prazo<std::optional<so::VibracaoNvidia>>([d, indice]() -> std::optional<so::VibracaoNvidia> {
    const auto t = tela_da_saida(*d, indice);
    if (!t) return std::nullopt;
    so::VibracaoNvidia info{so::VERSAO_DA_VIBRACAO_NVIDIA, 0, 0, 0, 0};
    if (d->ler_vibracao(*t, 0, info) != so::NVAPI_OK) return std::nullopt;
    return info;
  });
  // The outer optional is empty when the deadline passed, the inner one when the driver refused;
  // callers see both as none.
  return r ? *r : std::nullopt;
}

bool definir_vibracao_da_saida(std::uint32_t indice, std::int32_t nivel) {
  auto d = driver_com_vibracao();
  if (!d) return false;
  // The level is sent as given, without a range check here; a refusal by the driver comes back as
  // false.
  return vibracao_no_prazo<bool>([d, indice, nivel] {
           const auto t = tela_da_saida(*d, indice);
           return t && d->definir_vibracao(*t, 0, so::VibracaoNvidia{so::VERSAO_DA_VIBRACAO_NVIDIA, nivel, 0, 0, 0}) ==
                           so::NVAPI_OK;
         })
      .value_or(false);
}

Resultado<std::vector<CoresAmdDoMonitor>> ler_cores_amd_dos_monitores() {
  // Owned by the call: it may answer after the deadline gave up on it.
  auto lidos = std::make_shared<std::vector<CoresAmdDoMonitor>>();
  auto r = mudancas::com_adlx([lidos](so::DriverAmd& d) -> Resultado<void> {
    const TelasDevolvidas devolver{d};
    auto lista = listar_telas_amd(d);
    if (!lista) return falha(std::move(lista.error()));
    for (std::size_t pos = 0; pos < lista->size(); ++pos) {
      const TelaListada& t = (*lista)[pos];
      if (!adlx_respondeu(d.cor_da_tela_amd(t.indice))) continue;
      CoresAmdDoMonitor m;
      // The place in the full list, not in the result: a display without colours is left out, yet
      // the ids after it do not move. The setter looks the id up in the same kind of list.
      m.posicao = pos;
      m.nome = t.nome ? base::utf8_com_substituicao(*t.nome) : std::string("Monitor");
      m.saturacao = ler_faixa(d, t.indice, TipoDeCorAmd::Saturacao);
      m.matiz = ler_faixa(d, t.indice, TipoDeCorAmd::Matiz);
      m.brilho = ler_faixa(d, t.indice, TipoDeCorAmd::Brilho);
      m.contraste = ler_faixa(d, t.indice, TipoDeCorAmd::Contraste);
      m.temperatura = ler_faixa(d, t.indice, TipoDeCorAmd::Temperatura);
      lidos->push_back(std::move(m));
    }
    return {};
  });
  if (!r) return std::unexpected(std::move(r.error()));
  return *lidos;
}

Resultado<void> ajustar_cor_amd_do_monitor(std::uint64_t monitor, TipoDeCorAmd tipo, std::int32_t valor) {
  return mudancas::com_adlx([monitor, tipo, valor](so::DriverAmd& d) -> Resultado<void> {
    const TelasDevolvidas devolver{d};
    auto lista = listar_telas_amd(d);
    if (!lista) return falha(std::move(lista.error()));
    // Places start at 0, so an id equal to the list's size is already out.
    if (monitor >= lista->size()) return falha("esse monitor não está mais ligado");
    const std::uint32_t i = (*lista)[monitor].indice;
    if (!adlx_respondeu(d.cor_da_tela_amd(i))) return falha("o driver não deu as cores deste monitor");
    bool sim = false;
    // Support, range and current value must all read before anything is written.
    if (!adlx_respondeu(d.cor_suportada(i, cor_do_driver(tipo), sim)) || !sim) return falha("este monitor não aceita esse ajuste");
    so::FaixaAdlx faixa;
    std::int32_t atual = 0;
    if (!adlx_respondeu(d.faixa_de_cor(i, cor_do_driver(tipo), faixa)) || !adlx_respondeu(d.ler_cor(i, cor_do_driver(tipo), atual)))
      return falha("este monitor não aceita esse ajuste");
    // A range upside down has no value to give.
    if (faixa.minimo > faixa.maximo) return falha("este monitor não aceita esse ajuste");
    // Works in 64 bits because the value minus a very low minimum can overflow 32. With a range of
    // -100 to 100 and a step of 10, 57 lies 157 above the minimum, the remainder is 7 and 50 is
    // written. The remainder never exceeds that distance, so the result stays in range.
    std::int64_t v = std::clamp<std::int64_t>(valor, faixa.minimo, faixa.maximo);
    if (faixa.passo >= 2) v -= (v - faixa.minimo) % faixa.passo;
    if (!adlx_respondeu(d.definir_cor(i, cor_do_driver(tipo), static_cast<std::int32_t>(v)))) return falha("o driver recusou a cor");
    return {};
  });
}

std::optional<std::vector<std::uint16_t>> ler_rampa_do_monitor(std::string_view dispositivo) {
  auto r = so::telas().ler_rampa(dispositivo);
  // 256 words for each of red, green and blue; another size is treated as a failed read.
  if (!r || r->size() != 768) return std::nullopt;
  return std::move(*r);
}

bool definir_rampa_do_monitor(std::string_view dispositivo, std::span<const std::uint16_t> rampa) {
  if (rampa.size() != 768) return false;
  return so::telas().definir_rampa(dispositivo, rampa);
}

}  // namespace quelmo::driver
