/*
 * Drives AMD's ADLX runtime through its C function tables: 3D feature switches, GPU metrics and
 * display colour. carregar finds the entry points and inicializar obtains the system object from
 * which the services come. For the 3D features and the metrics, a GPU must first be listed,
 * obtained and handed to servicos_3d, which keeps it. The display calls have their own order:
 * telas_amd, tela_amd, cor_da_tela_amd, then the colour reads and writes. Interfaces stay in
 * members between calls, and a request made before its turn returns an error code.
 */
#include "so/win32/driver_amd_win32.hpp"

#include <array>
#include <map>

#include "so/win32/adlx_declaracoes.hpp"
#include "so/win32/windows.hpp"

namespace quelmo::so::win32 {
namespace {

namespace adlxd = adlx;

// The two "already" results count as success, since the state asked for is in place.
bool adlx_ok(adlxd::Resultado r) { return r == ADLX_OK || r == ADLX_ALREADY_ENABLED || r == ADLX_ALREADY_INITIALIZED; }

// An interface handed out: a success with a null one is a failure, and one handed out beside a
// failure goes back at once.
template <class T>
adlxd::Resultado adlx_entregue(adlxd::Resultado r, T*& p) {
  if (adlx_ok(r) && p) return r;
  if (p) p->metodos->base.Release(p);
  p = nullptr;
  return adlx_ok(r) ? ADLX_FAIL : r;
}

// Nulling the caller's pointer makes a second release do nothing, so callers need not test it
// first.
template <class T>
void adlx_soltar(T*& p) {
  if (p) p->metodos->base.Release(p);
  p = nullptr;
}

template <class F>
F adlx_entrada(HMODULE m, const char* nome) {
  // A name the library lacks gives null, which passes through the casts for the caller to test.
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(m, nome)));
}

// CorAmd (Saturacao, Matiz, Brilho, Contraste, Temperatura) → its group in IADLXDisplayCustomColor.
constexpr std::array<std::size_t, 5> GRUPO_ADLX_DA_COR = {adlxd::GRUPO_SATURATION, adlxd::GRUPO_HUE,
                                                          adlxd::GRUPO_BRIGHTNESS, adlxd::GRUPO_CONTRAST,
                                                          adlxd::GRUPO_TEMPERATURE};

// The state is in plain members without a lock, so calls must come one at a time.
class DriverAmdWin32 final : public DriverAmd {
 public:
  // The library, once loaded, stays for the process's life and ADLX is never terminated: the kept GPU
  // and services live in it.
  std::uint32_t carregar() override {
    // A repeated call reuses the loaded library but looks the entry points up again.
    if (!dll_) dll_ = LoadLibraryExW(L"amdadlx64.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!dll_) return 1;
    iniciar_ = adlx_entrada<adlxd::Initialize>(dll_, "ADLXInitialize");
    versao_ = adlx_entrada<adlxd::QueryFullVersion>(dll_, "ADLXQueryFullVersion");
    // 1 means the library did not load, 2 that ADLXInitialize is missing. A missing
    // ADLXQueryFullVersion does not fail the load; versao_completa then answers
    // ADLX_NOT_SUPPORTED.
    return iniciar_ ? 0 : 2;
  }
  ResultadoAdlx versao_completa(std::uint64_t& versao) override {
    versao = 0;
    return versao_ ? versao_(&versao) : ADLX_NOT_SUPPORTED;
  }
  ResultadoAdlx inicializar(std::uint64_t versao) override {
    if (!iniciar_) return ADLX_FAIL;
    sistema_ = nullptr;
    const adlxd::Resultado r = iniciar_(versao, &sistema_);
    // A success code without a system object becomes ADLX_FAIL, so a caller that tests only the
    // code does not go on with a null sistema_.
    if (adlx_ok(r) && sistema_) return r;
    sistema_ = nullptr;  // the runtime's own: never released
    return adlx_ok(r) ? ADLX_FAIL : r;
  }
  ResultadoAdlx listar_gpus(std::uint32_t& quantas) override {
    quantas = 0;
    if (!sistema_) return ADLX_FAIL;
    // Only the list is replaced: GPUs already in gpus_ stay there, keyed by their index in the
    // list they came from.
    adlx_soltar(lista_de_gpus_);
    const adlxd::Resultado r = adlx_entregue(sistema_->metodos->GetGPUs(sistema_, &lista_de_gpus_), lista_de_gpus_);
    if (adlx_ok(r)) quantas = lista_de_gpus_->metodos->Size(lista_de_gpus_);
    return r;
  }
  ResultadoAdlx obter_gpu(std::uint32_t i) override {
    if (!lista_de_gpus_) return ADLX_FAIL;
    // Gives back an earlier GPU under the same index; overwriting its map entry would lose the
    // reference.
    soltar_gpu(i);
    adlxd::Gpu* g = nullptr;
    const adlxd::Resultado r = adlx_entregue(lista_de_gpus_->metodos->At_GPUList(lista_de_gpus_, i, &g), g);
    // Stored only on success, so a key present in gpus_ means a usable pointer and tipo_da_gpu
    // needs no null test.
    if (adlx_ok(r)) gpus_[i] = g;
    return r;
  }
  ResultadoAdlx tipo_da_gpu(std::uint32_t i, std::uint32_t& tipo) override {
    tipo = GPUTYPE_UNDEFINED;
    auto it = gpus_.find(i);
    if (it == gpus_.end()) return ADLX_INVALID_ARGS;
    std::int32_t t = 0;
    const adlxd::Resultado r = it->second->metodos->Type(it->second, &t);
    if (adlx_ok(r)) tipo = static_cast<std::uint32_t>(t);
    return r;
  }
  void soltar_gpu(std::uint32_t i) override {
    auto it = gpus_.find(i);
    if (it == gpus_.end()) return;
    adlx_soltar(it->second);
    gpus_.erase(it);
  }
  void soltar_lista_de_gpus() override { adlx_soltar(lista_de_gpus_); }
  ResultadoAdlx servicos_3d(std::uint32_t gpu) override {
    auto it = gpus_.find(gpu);
    if (!sistema_ || it == gpus_.end()) return ADLX_INVALID_ARGS;
    const adlxd::Resultado r = adlx_entregue(sistema_->metodos->Get3DSettingsServices(sistema_, &servicos_), servicos_);
    if (!adlx_ok(r)) return r;
    // Held for the process's life, with the services.
    gpu_ = it->second;
    // The reference moves from the map to gpu_, so the entry is erased without a Release. A later
    // soltar_gpu with this index finds nothing and cannot free the GPU in use.
    gpus_.erase(it);
    return r;
  }

  ResultadoAdlx obter_recurso(Recurso3dAmd qual) override {
    if (!servicos_ || !gpu_) return ADLX_FAIL;
    // One reference is held per feature. If the new request fails, the member stays null and later
    // calls on that feature return ADLX_FAIL.
    soltar_recurso(qual);
    auto* s = servicos_;
    const auto& m = *s->metodos;
    switch (qual) {
      case Recurso3dAmd::AntiLag:
        return adlx_entregue(m.GetAntiLag(s, gpu_, &anti_lag_), anti_lag_);
      case Recurso3dAmd::FrameRateTargetControl:
        return adlx_entregue(m.GetFrameRateTargetControl(s, gpu_, &frtc_), frtc_);
      // This getter takes no GPU, yet the check above still requires servicos_3d to have kept one.
      case Recurso3dAmd::RadeonSuperResolution:
        return adlx_entregue(m.GetRadeonSuperResolution(s, &rsr_), rsr_);
      case Recurso3dAmd::FluidMotionFrames: {
        // Fluid Motion Frames is offered by a later services interface, asked of the one in hand;
        // a runtime without it fails here and its code goes to the caller.
        adlxd::Servicos3d1* s1 = nullptr;
        const adlxd::Resultado q =
            adlx_entregue(m.base.QueryInterface(s, adlxd::IID_SERVICOS_3D_1, reinterpret_cast<void**>(&s1)), s1);
        if (!adlx_ok(q)) return q;
        const adlxd::Resultado r = adlx_entregue(s1->metodos->GetAMDFluidMotionFrames(s1, &afmf_), afmf_);
        // The extra interface serves this one call and goes back whether or not the feature was
        // obtained.
        adlx_soltar(s1);
        return r;
      }
    }
    return ADLX_INVALID_ARGS;
  }
  void soltar_recurso(Recurso3dAmd qual) override {
    switch (qual) {
      case Recurso3dAmd::AntiLag:
        return adlx_soltar(anti_lag_);
      case Recurso3dAmd::FluidMotionFrames:
        return adlx_soltar(afmf_);
      case Recurso3dAmd::FrameRateTargetControl:
        return adlx_soltar(frtc_);
      case Recurso3dAmd::RadeonSuperResolution:
        return adlx_soltar(rsr_);
    }
  }
  // IsSupported, IsEnabled and SetEnabled, on whichever of the four is asked.
  ResultadoAdlx suportado(Recurso3dAmd qual, bool& sim) override {
    // The lambda is generic because the four features have separate interface types, each with its
    // own function table.
    return interruptor(qual, sim, [](auto* p, adlxd::Bool* b) { return p->metodos->IsSupported(p, b); });
  }
  ResultadoAdlx esta_ligado(Recurso3dAmd qual, bool& ligado) override {
    return interruptor(qual, ligado, [](auto* p, adlxd::Bool* b) { return p->metodos->IsEnabled(p, b); });
  }
  ResultadoAdlx ligar(Recurso3dAmd qual, bool ligado) override {
    return no_recurso(qual, [&](auto* p) { return p->metodos->SetEnabled(p, ligado); });
  }
  // The number means frames per second for the frame rate target, sharpness for super resolution
  // and level for Anti-Lag. It reaches the driver as given; faixa_de_fps tells the range for
  // frames.
  ResultadoAdlx definir_numero(Recurso3dAmd qual, std::int32_t n) override {
    switch (qual) {
      case Recurso3dAmd::FrameRateTargetControl:
        return frtc_ ? frtc_->metodos->SetFPS(frtc_, n) : ADLX_FAIL;
      case Recurso3dAmd::RadeonSuperResolution:
        return rsr_ ? rsr_->metodos->SetSharpness(rsr_, n) : ADLX_FAIL;
      case Recurso3dAmd::AntiLag: {
        // The level is IADLX3DAntiLag1's, asked of the interface in hand.
        if (!anti_lag_) return ADLX_FAIL;
        adlxd::AntiLag1* n1 = nullptr;
        const adlxd::Resultado q = adlx_entregue(
            anti_lag_->metodos->base.QueryInterface(anti_lag_, adlxd::IID_ANTI_LAG_1, reinterpret_cast<void**>(&n1)),
            n1);
        if (!adlx_ok(q)) return q;
        const adlxd::Resultado r = n1->metodos->SetLevel(n1, n);
        adlx_soltar(n1);
        return r;
      }
      case Recurso3dAmd::FluidMotionFrames:
        break;
    }
    return ADLX_NOT_SUPPORTED;
  }
  ResultadoAdlx ler_fps(std::int32_t& fps) override {
    fps = 0;
    return frtc_ ? frtc_->metodos->GetFPS(frtc_, &fps) : ADLX_FAIL;
  }
  ResultadoAdlx faixa_de_fps(std::int32_t& minimo, std::int32_t& maximo) override {
    // Both stay 0 unless the range is read, so 0 to 0 comes with an error.
    minimo = maximo = 0;
    if (!frtc_) return ADLX_FAIL;
    adlxd::IntRange f{};
    const adlxd::Resultado r = frtc_->metodos->GetFPSRange(frtc_, &f);
    if (adlx_ok(r)) {
      minimo = f.minValue;
      maximo = f.maxValue;
    }
    return r;
  }

  // Does not depend on servicos_3d, but metricas_atuais needs both: these services and the GPU
  // kept there.
  ResultadoAdlx servicos_de_desempenho() override {
    if (!sistema_) return ADLX_FAIL;
    adlx_soltar(desempenho_);
    return adlx_entregue(sistema_->metodos->GetPerformanceMonitoringServices(sistema_, &desempenho_), desempenho_);
  }
  ResultadoAdlx metricas_atuais() override {
    if (!desempenho_ || !gpu_) return ADLX_FAIL;
    // Each call replaces the last sample; the ler_metrica calls that follow read this one, so
    // their values belong together.
    adlx_soltar(metricas_);
    return adlx_entregue(desempenho_->metodos->GetCurrentGPUMetrics(desempenho_, gpu_, &metricas_), metricas_);
  }
  ResultadoAdlx ler_metrica(MetricaAmd qual, double& valor) override {
    valor = 0;
    auto* p = metricas_;
    if (!p) return ADLX_FAIL;
    const auto& m = *p->metodos;
    // The clock and memory getters write an integer, which is then widened to double. If a getter
    // fails without writing, valor ends as 0.
    std::int32_t inteiro = 0;
    switch (qual) {
      case MetricaAmd::Uso:
        return m.GPUUsage(p, &valor);
      case MetricaAmd::Temperatura:
        return m.GPUTemperature(p, &valor);
      case MetricaAmd::PontoQuente:
        return m.GPUHotspotTemperature(p, &valor);
      case MetricaAmd::Potencia:
        return m.GPUPower(p, &valor);
      case MetricaAmd::Clock: {
        const adlxd::Resultado r = m.GPUClockSpeed(p, &inteiro);
        valor = inteiro;
        return r;
      }
      case MetricaAmd::Vram: {
        const adlxd::Resultado r = m.GPUVRAM(p, &inteiro);
        valor = inteiro;
        return r;
      }
    }
    return ADLX_INVALID_ARGS;
  }
  void soltar_metricas() override { adlx_soltar(metricas_); }
  void soltar_servicos_de_desempenho() override { adlx_soltar(desempenho_); }

  ResultadoAdlx telas_amd(std::uint32_t& quantas) override {
    quantas = 0;
    // Displays and colours of the previous list go first, because the new list reuses the same
    // indexes for what may be other displays. This happens even when the call then fails.
    soltar_telas_amd();
    if (!sistema_) return ADLX_FAIL;
    adlxd::Resultado r =
        adlx_entregue(sistema_->metodos->GetDisplaysServices(sistema_, &servicos_de_telas_), servicos_de_telas_);
    if (!adlx_ok(r)) return r;
    r = adlx_entregue(servicos_de_telas_->metodos->GetDisplays(servicos_de_telas_, &lista_de_telas_), lista_de_telas_);
    if (!adlx_ok(r)) {
      // Without a list the services are of no use, so they go back too and the display members all
      // end empty.
      adlx_soltar(servicos_de_telas_);
      return r;
    }
    quantas = lista_de_telas_->metodos->Size(lista_de_telas_);
    return r;
  }
  ResultadoAdlx tela_amd(std::uint32_t i, std::optional<std::string>& nome) override {
    nome.reset();
    if (!lista_de_telas_) return ADLX_FAIL;
    // The entry stays in the map with a null pointer if the new request fails, which is why
    // cor_da_tela_amd tests the pointer as well as the key.
    if (auto it = telas_.find(i); it != telas_.end()) adlx_soltar(it->second);
    adlxd::Tela* t = nullptr;
    const adlxd::Resultado r = adlx_entregue(lista_de_telas_->metodos->At_DisplayList(lista_de_telas_, i, &t), t);
    if (!adlx_ok(r)) return r;
    telas_[i] = t;
    // A name that cannot be read is no name ("Monitor" to the caller); the display is there.
    const char* texto = nullptr;
    // The text stays the runtime's, so it is copied; an empty string also counts as no name.
    if (adlx_ok(t->metodos->Name(t, &texto)) && texto && *texto) nome = std::string(texto);
    return r;
  }
  ResultadoAdlx cor_da_tela_amd(std::uint32_t i) override {
    auto it = telas_.find(i);
    if (!servicos_de_telas_ || it == telas_.end() || !it->second) return ADLX_INVALID_ARGS;
    // The entry is created before the call and c refers to it inside the map, so a failure leaves
    // a null there, which no_grupo rejects.
    adlxd::CorDaTela*& c = cores_[i];
    adlx_soltar(c);
    return adlx_entregue(servicos_de_telas_->metodos->GetCustomColor(servicos_de_telas_, it->second, &c), c);
  }
  ResultadoAdlx cor_suportada(std::uint32_t i, CorAmd cor, bool& sim) override {
    sim = false;
    adlxd::Bool b = false;
    const adlxd::Resultado r =
        no_grupo(i, cor, [&](adlxd::CorDaTela* c, const adlxd::CorDaTela::Grupo& g) { return g.suportado(c, &b); });
    // False can mean unsupported or not answered; the returned code tells which.
    sim = adlx_ok(r) && b;
    return r;
  }
  ResultadoAdlx faixa_de_cor(std::uint32_t i, CorAmd cor, FaixaAdlx& f) override {
    adlxd::IntRange x{};
    const adlxd::Resultado r =
        no_grupo(i, cor, [&](adlxd::CorDaTela* c, const adlxd::CorDaTela::Grupo& g) { return g.faixa(c, &x); });
    // On failure f keeps what the caller passed, unlike faixa_de_fps, which zeroes its outputs.
    if (adlx_ok(r)) f = {x.minValue, x.maxValue, x.step};
    return r;
  }
  ResultadoAdlx ler_cor(std::uint32_t i, CorAmd cor, std::int32_t& v) override {
    return no_grupo(i, cor, [&](adlxd::CorDaTela* c, const adlxd::CorDaTela::Grupo& g) { return g.ler(c, &v); });
  }
  ResultadoAdlx definir_cor(std::uint32_t i, CorAmd cor, std::int32_t v) override {
    return no_grupo(i, cor, [&](adlxd::CorDaTela* c, const adlxd::CorDaTela::Grupo& g) { return g.definir(c, v); });
  }
  void soltar_telas_amd() override {
    // Releases in the reverse of the order of acquisition: colours, displays, their list, then the
    // services they came from.
    for (auto& [i, c] : cores_) adlx_soltar(c);
    cores_.clear();
    for (auto& [i, t] : telas_) adlx_soltar(t);
    telas_.clear();
    adlx_soltar(lista_de_telas_);
    adlx_soltar(servicos_de_telas_);
  }

 private:
  // Calls f with the held interface of the feature asked for. The pointer types differ, so f must
  // accept each of them; a feature not obtained yet gives ADLX_FAIL without calling f.
  template <class F>
  adlxd::Resultado no_recurso(Recurso3dAmd qual, F&& f) {
    switch (qual) {
      case Recurso3dAmd::AntiLag:
        return anti_lag_ ? f(anti_lag_) : ADLX_FAIL;
      case Recurso3dAmd::FluidMotionFrames:
        return afmf_ ? f(afmf_) : ADLX_FAIL;
      case Recurso3dAmd::FrameRateTargetControl:
        return frtc_ ? f(frtc_) : ADLX_FAIL;
      case Recurso3dAmd::RadeonSuperResolution:
        return rsr_ ? f(rsr_) : ADLX_FAIL;
    }
    return ADLX_INVALID_ARGS;
  }
  // Turns the driver's answer into a bool that is true only when the call succeeded and the answer
  // was yes.
  template <class Ler>
  adlxd::Resultado interruptor(Recurso3dAmd qual, bool& saida, Ler ler) {
    adlxd::Bool b = false;
    const adlxd::Resultado r = no_recurso(qual, [&](auto* p) { return ler(p, &b); });
    saida = adlx_ok(r) && b;
    return r;
  }
  template <class F>
  adlxd::Resultado no_grupo(std::uint32_t i, CorAmd cor, F&& f) {
    // The colour's value is an index into GRUPO_ADLX_DA_COR, which gives the group in the
    // interface: value 1 takes the second entry, GRUPO_HUE. Values above 4 are refused before the
    // table is read, so a new colour needs an entry there.
    const auto k = static_cast<std::size_t>(cor);
    auto it = cores_.find(i);
    if (k >= GRUPO_ADLX_DA_COR.size() || it == cores_.end() || !it->second) return ADLX_INVALID_ARGS;
    return f(it->second, it->second->metodos->grupos[GRUPO_ADLX_DA_COR[k]]);
  }

  HMODULE dll_ = nullptr;
  adlxd::Initialize iniciar_ = nullptr;
  adlxd::QueryFullVersion versao_ = nullptr;
  // Null until inicializar succeeds; the GPU list and the services are asked of it.
  adlxd::Sistema* sistema_ = nullptr;
  adlxd::ListaDeGpus* lista_de_gpus_ = nullptr;
  std::map<std::uint32_t, adlxd::Gpu*> gpus_;  // obtained and not yet given back, by list index
  adlxd::Gpu* gpu_ = nullptr;                  // the kept one
  adlxd::Servicos3d* servicos_ = nullptr;
  adlxd::AntiLag* anti_lag_ = nullptr;
  adlxd::FluidMotionFrames* afmf_ = nullptr;
  adlxd::FrameRateTargetControl* frtc_ = nullptr;
  adlxd::SuperResolution* rsr_ = nullptr;
  adlxd::ServicosDeDesempenho* desempenho_ = nullptr;
  adlxd::MetricasDaGpu* metricas_ = nullptr;
  adlxd::ServicosDeTelas* servicos_de_telas_ = nullptr;
  adlxd::ListaDeTelas* lista_de_telas_ = nullptr;
  // Both maps use the index in lista_de_telas_, and a value may be null after a failed request.
  std::map<std::uint32_t, adlxd::Tela*> telas_;
  std::map<std::uint32_t, adlxd::CorDaTela*> cores_;
};

}  // namespace

// Loads nothing yet: carregar and inicializar must follow before the other calls can succeed.
std::shared_ptr<DriverAmd> criar_driver_amd_win32() { return std::make_shared<DriverAmdWin32>(); }

}  // namespace quelmo::so::win32
