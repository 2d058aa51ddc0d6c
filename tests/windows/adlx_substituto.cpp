// A stand-in for AMD's ADLX runtime (amdadlx64.dll), for the Wine tests only. Its objects are C++
// classes whose virtual methods follow the published headers' order, so their tables are laid out as
// the real runtime's are, independently of the program's own slot table; a slot the program should
// never call logs "slot não usado". The driver's state is C:\quelmo_adlx\estado.json, read afresh at
// every call and written back at every change, in the simulated PC's form ("carga", "versao",
// "gpus", "desempenho", "sensores", "faixa_minima", "faixa_maxima", "recursos", "telas") plus
// "falhas" (methods that answer ADLX_FAIL), "nulos" (methods that answer ADLX_OK and no interface)
// and "trava" (a method that does not return until C:\quelmo_adlx\soltar exists, holding the
// runtime's lock meanwhile, which the runtime's own end takes too). Every call and
// every value received goes to C:\quelmo_adlx\chamadas.txt, and at the process's end the interfaces
// still held ("em aberto: ..."). Wrong arguments are refused as the runtime refuses them: null
// pointers, an index off the list, a GPU that is not one of its own or was released, a version above
// its own, a value off a range or its step.
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <limits>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Json = nlohmann::json;
using R = std::int32_t;

// The codes the methods answer with. ADLX_ALREADY_ENABLED, which is 1, appears as a bare number in
// Recurso::definir.
constexpr R OK = 0, FAIL = 3, INVALID_ARGS = 4, BAD_VER = 5, UNKNOWN_INTERFACE = 6, INVALID_OBJECT = 10,
            NOT_SUPPORTED = 12;
// Applies unless the state gives an unsigned "versao". ADLXInitialize compares versions as whole
// 64-bit numbers and refuses a higher one.
constexpr std::uint64_t VERSAO_PROPRIA = 0x000200000000007DULL;
const char* const ESTADO = "C:\\quelmo_adlx\\estado.json";
const char* const CHAMADAS = "C:\\quelmo_adlx\\chamadas.txt";
const char* const SOLTAR = "C:\\quelmo_adlx\\soltar";

// Never destroyed: the report at the process's end still reads them.
std::recursive_mutex& trava = *new std::recursive_mutex;

// Opens and closes the file for each line, so what is already logged survives however the process
// ends. Callers often hold trava already, which is why that mutex must be recursive. Binary mode
// keeps line ends as a bare \n. If the file cannot be opened, the line is dropped.
void anotar(const std::string& linha) {
  std::lock_guard g(trava);
  if (FILE* f = std::fopen(CHAMADAS, "ab")) {
    std::fprintf(f, "%s\n", linha.c_str());
    std::fclose(f);
  }
}

// A missing file, text that does not parse and a root that is not an object all give an empty
// object, so callers fall back to their defaults. Parsing runs with exceptions turned off and
// yields a discarded value instead, which is_object rejects.
Json estado() {
  std::lock_guard g(trava);
  std::ifstream f(ESTADO, std::ios::binary);
  if (!f) return Json::object();
  std::stringstream s;
  s << f.rdbuf();
  Json j = Json::parse(s.str(), nullptr, false);
  return j.is_object() ? j : Json::object();
}

// Writes a second file and moves it over the state, so a reader finds the old text or the new one,
// not a half-written one. A caller that reads, changes and writes must hold trava across all three
// steps, or another thread's change in between is lost.
void gravar(const Json& j) {
  std::lock_guard g(trava);
  const std::string tmp = std::string(ESTADO) + ".novo";
  {
    // The inner scope closes the stream before the move: its buffer has to reach the disk, and
    // Windows would not move the file while it is open here.
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    f << j.dump();
  }
  MoveFileExA(tmp.c_str(), ESTADO, MOVEFILE_REPLACE_EXISTING);
}

// An absent key or a value that is not an array counts as an empty list. Names must match in full,
// including any position that is part of them.
bool na_lista(const char* chave, const std::string& metodo) {
  const Json e = estado();
  if (!e.contains(chave) || !e[chave].is_array()) return false;
  for (const auto& x : e[chave])
    if (x.is_string() && x.get<std::string>() == metodo) return true;
  return false;
}

// Every call: logged, perhaps held until released, perhaps failed. A held call keeps the runtime's
// lock, as a driver busy inside a call does.
bool falha(const std::string& metodo, const std::string& valores = "") {
  anotar(valores.empty() ? metodo : metodo + " " + valores);
  std::unique_lock g(trava);
  if (estado().value("trava", "") == metodo) {
    // This thread can still log while it holds the recursive lock; other threads stop at their
    // next call to anotar or estado.
    anotar("travou em " + metodo);
    while (GetFileAttributesA(SOLTAR) == INVALID_FILE_ATTRIBUTES) Sleep(20);
    anotar("soltou " + metodo);
  }
  // The values are not part of the name: "IADLXGPU.Type" in "falhas" fails that method for all
  // GPUs.
  return na_lista("falhas", metodo);
}

std::string numero(std::int64_t n) { return std::to_string(n); }

// ---- IADLXInterface and the objects' bookkeeping ----

struct Objeto;
// Holds the objects whose count is above zero. Checks on GPUs and displays use it to tell whether
// a pointer came from here.
std::set<Objeto*>& vivos = *new std::set<Objeto*>;
// What is held, written again at every change (under trava): the last line is what the process held at
// its end, however it ended (its libraries told or not).
void anotar_em_aberto();

// The order of virtual methods is the binary contract. Acquire, Release and QueryInterface take
// slots 0 to 2, and derived classes continue from slot 3, so a virtual added here, even a
// destructor, would shift all of theirs. Helpers must stay non-virtual. Objects are not deleted
// when their count reaches zero, which lets later calls still read refs and report the misuse.
struct Objeto {
  std::string tipo;
  std::vector<std::wstring> ids;
  // The first reference belongs to whoever receives the object, so handing out a new one needs no
  // Acquire.
  long refs = 1;
  Objeto(std::string t, std::vector<std::wstring> i) : tipo(std::move(t)), ids(std::move(i)) {
    std::lock_guard g(trava);
    vivos.insert(this);
    anotar_em_aberto();
  }
  virtual long Acquire() {
    std::lock_guard g(trava);
    return ++refs;
  }
  virtual long Release() {
    std::lock_guard g(trava);
    // An extra Release is logged and the count stays at zero instead of going negative.
    if (refs <= 0) {
      anotar("ERRO: Release de " + tipo + " já solto");
      return 0;
    }
    if (--refs == 0) {
      // Must come before anotar_em_aberto, or the summary line would still list the object just
      // released.
      vivos.erase(this);
      anotar("Release " + tipo);
      anotar_em_aberto();
    }
    return refs;
  }
  // Clears the output before the checks that can still fail, so a caller never keeps an old
  // pointer after them. Success returns this same object for any of its ids and adds a reference
  // that the caller must release.
  virtual R QueryInterface(const wchar_t* id, void** saida) {
    anotar(tipo + ".QueryInterface");
    if (!id || !saida) return INVALID_ARGS;
    *saida = nullptr;
    if (!vivo("QueryInterface")) return INVALID_OBJECT;
    for (const auto& i : ids)
      if (i == id) {
        Acquire();
        *saida = this;
        return OK;
      }
    return UNKNOWN_INTERFACE;
  }
  // Tells whether the object is still held and logs the call if not. It can read refs after the
  // last Release because the memory is kept.
  bool vivo(const char* metodo) {
    std::lock_guard g(trava);
    if (refs > 0) return true;
    anotar("ERRO: " + tipo + "." + metodo + " depois de solto");
    return false;
  }
  // Answers for slots that only hold their place in the table. Those methods declare no
  // parameters, which works because under the x64 calling convention the caller cleans up its own
  // arguments.
  R nao_usado(const char* metodo) {
    anotar("ERRO: slot não usado " + tipo + "." + metodo);
    return NOT_SUPPORTED;
  }
};

template <class T>
R entregar(T* novo, T** saida) {
  *saida = novo;
  return OK;
}

// ---- GPUs ----

struct Gpu : Objeto {
  std::uint32_t indice;
  std::int32_t tipo_da_gpu;
  // The index becomes part of the type name, for example "IADLXGPU 0", so log lines and the list
  // of held objects tell the GPUs apart.
  Gpu(std::uint32_t i, std::int32_t t) : Objeto("IADLXGPU " + numero(i), {L"IADLXGPU"}), indice(i), tipo_da_gpu(t) {}
  virtual R VendorId() { return nao_usado("VendorId"); }
  virtual R ASICFamilyType() { return nao_usado("ASICFamilyType"); }
  // The order of checks recurs below: null output first, then a released object, then the log and
  // the scripted failure. Calls stopped by the first two do not reach falha, so they cannot be
  // held or made to fail.
  virtual R Type(std::int32_t* t) {
    if (!t) return INVALID_ARGS;
    if (!vivo("Type")) return INVALID_OBJECT;
    if (falha("IADLXGPU.Type", numero(indice))) return FAIL;
    *t = tipo_da_gpu;
    return OK;
  }
};

// The GPU handed in is one of this runtime's, still held.
bool gpu_valida(Gpu* g, const std::string& metodo) {
  std::lock_guard l(trava);
  // The lookup compares only the pointer's value, so g->refs is read only for a known object.
  // Swapping the two tests would read through a stray pointer.
  if (g && vivos.count(g) && g->refs > 0) return true;
  anotar("ERRO: " + metodo + " com uma GPU que não é do runtime");
  return false;
}

// IADLXList's ten, then the typed At.
template <class Item>
struct Lista : Objeto {
  using Objeto::Objeto;
  std::vector<Item*> itens;  // each with the list's own reference
  // When the list's count reaches zero, each item loses the reference the list held. An item
  // obtained through At outlives the list: its count goes from 1 to 2 in At and back to 1 here.
  long Release() override {
    const long n = Objeto::Release();
    if (n == 0)
      for (Item* i : itens) i->Release();
    return n;
  }
  // Logs the call without going through falha, so neither "falhas" nor "trava" affects it.
  virtual std::uint32_t Size() {
    anotar(tipo + ".Size");
    return static_cast<std::uint32_t>(itens.size());
  }
  virtual R Empty() { return nao_usado("Empty"); }
  virtual R Begin() { return nao_usado("Begin"); }
  virtual R End() { return nao_usado("End"); }
  virtual R At() { return nao_usado("At"); }
  virtual R Clear() { return nao_usado("Clear"); }
  virtual R Remove_Back() { return nao_usado("Remove_Back"); }
  virtual R Add_Back() { return nao_usado("Add_Back"); }
  // Fills the slot after the ten untyped ones. Like the other getters, it gives the caller a
  // reference of its own.
  virtual R At_Tipado(std::uint32_t posicao, Item** saida) {
    if (!saida) return INVALID_ARGS;
    *saida = nullptr;
    if (!vivo("At")) return INVALID_OBJECT;
    if (falha(tipo + ".At", numero(posicao))) return FAIL;
    if (posicao >= itens.size()) return INVALID_ARGS;
    // The position is part of the name here, so "IADLXGPUList.At 1" in "nulos" empties just the
    // second item.
    if (na_lista("nulos", tipo + ".At " + numero(posicao))) return OK;
    itens[posicao]->Acquire();
    *saida = itens[posicao];
    return OK;
  }
};

// ---- 3D settings ----

// One of the four features, by its key in "recursos" (Recurso3dAmd's values).
struct Recurso : Objeto {
  // Picks the entry under "recursos" where the values live. The entry is per feature, not per GPU,
  // so objects made for different GPUs read and write the same values.
  std::string chave;
  std::string gpu;
  Recurso(std::string tipo, std::vector<std::wstring> ids, std::string k, std::string g)
      : Objeto(std::move(tipo), std::move(ids)), chave(std::move(k)), gpu(std::move(g)) {}
  // Each level is tested before it is read, because operator[] on a const Json must not be given a
  // missing key. The default covers a gap at any level.
  Json campo(const char* nome, Json padrao) {
    const Json e = estado();
    if (e.contains("recursos") && e["recursos"].contains(chave) && e["recursos"][chave].contains(nome))
      return e["recursos"][chave][nome];
    return padrao;
  }
  // Holds the lock from the read to the write so that two changes cannot overwrite each other.
  // Here operator[] works on a non-const Json and creates the missing levels.
  void mudar(const char* nome, Json valor) {
    std::lock_guard g(trava);
    Json e = estado();
    e["recursos"][chave][nome] = std::move(valor);
    gravar(e);
  }
  R ler_bool(const char* metodo, const char* nome, bool padrao, bool* saida) {
    if (!saida) return INVALID_ARGS;
    if (!vivo(metodo)) return INVALID_OBJECT;
    if (falha(tipo + "." + metodo)) return FAIL;
    *saida = campo(nome, padrao).get<bool>();
    return OK;
  }
  virtual R IsSupported(bool* s) { return ler_bool("IsSupported", "suportado", true, s); }
  virtual R IsEnabled(bool* s) { return ler_bool("IsEnabled", "ligado", false, s); }
  // Shared by the setters: it logs the value, with the GPU's name if there is one, then stores it
  // in the state.
  R definir(const char* metodo, const char* nome, Json valor) {
    if (!vivo(metodo)) return INVALID_OBJECT;
    if (falha(tipo + "." + metodo, valor.dump() + (gpu.empty() ? "" : " (" + gpu + ")"))) return FAIL;
    // Compared before mudar overwrites the old value. Setting true over true answers 1; repeating
    // a number or false answers OK. A field missing from the state never counts as equal.
    const bool igual = campo(nome, nullptr) == valor;
    mudar(nome, valor);
    return igual && valor == Json(true) ? 1 : OK;  // ADLX_ALREADY_ENABLED
  }
  // Not virtual, so it takes no slot. Each feature declares its own SetEnabled because the
  // position differs: right after IsEnabled in AntiLag, but after GetFPSRange and GetFPS in Frtc.
  R ligar(bool b) { return definir("SetEnabled", "ligado", b); }
};

struct AntiLag : Recurso {  // IADLX3DAntiLag1, which the interface handed out is
  explicit AntiLag(std::string g)
      : Recurso("IADLX3DAntiLag", {L"IADLX3DAntiLag", L"IADLX3DAntiLag1"}, "0", std::move(g)) {}
  virtual R SetEnabled(bool b) { return ligar(b); }
  virtual R GetLevel() { return nao_usado("GetLevel"); }
  // The level goes to "numero", the field that also holds Frtc's FPS and Rsr's sharpness, each
  // under its own feature key.
  virtual R SetLevel(std::int32_t n) { return definir("SetLevel", "numero", n); }
};

struct Afmf : Recurso {
  // This feature belongs to no single GPU, so the name is empty and the log leaves out the part in
  // brackets.
  Afmf() : Recurso("IADLX3DAMDFluidMotionFrames", {L"IADLX3DAMDFluidMotionFrames"}, "1", "") {}
  virtual R SetEnabled(bool b) { return ligar(b); }
};

struct Frtc : Recurso {
  explicit Frtc(std::string g)
      : Recurso("IADLX3DFrameRateTargetControl", {L"IADLX3DFrameRateTargetControl"}, "2", std::move(g)) {}
  // The limits sit at the top of the state, not under "recursos" with the feature's other values.
  std::int32_t limite(const char* nome, std::int32_t padrao) { return estado().value(nome, padrao); }
  virtual R GetFPSRange(std::int32_t* faixa) {  // ADLX_IntRange: three adlx_int
    if (!faixa) return INVALID_ARGS;
    if (!vivo("GetFPSRange")) return INVALID_OBJECT;
    if (falha(tipo + ".GetFPSRange")) return FAIL;
    faixa[0] = limite("faixa_minima", 30);
    faixa[1] = limite("faixa_maxima", 300);
    faixa[2] = 1;
    return OK;
  }
  virtual R GetFPS(std::int32_t* fps) {
    if (!fps) return INVALID_ARGS;
    if (!vivo("GetFPS")) return INVALID_OBJECT;
    if (falha(tipo + ".GetFPS")) return FAIL;
    *fps = campo("numero", 0).get<std::int32_t>();
    return OK;
  }
  virtual R SetEnabled(bool b) { return ligar(b); }
  virtual R SetFPS(std::int32_t fps) {
    // Both ends are allowed: with the defaults, 30 and 300 pass while 29 and 301 are refused. A
    // refused value is logged but not stored, and it returns before definir, so "falhas" and
    // "trava" do not apply to it.
    if (fps < limite("faixa_minima", 30) || fps > limite("faixa_maxima", 300)) {
      anotar(tipo + ".SetFPS " + numero(fps) + " recusado: fora da faixa");
      return INVALID_ARGS;
    }
    return definir("SetFPS", "numero", fps);
  }
};

struct Rsr : Recurso {
  Rsr() : Recurso("IADLX3DRadeonSuperResolution", {L"IADLX3DRadeonSuperResolution"}, "3", "") {}
  virtual R SetEnabled(bool b) { return ligar(b); }
  virtual R GetSharpnessRange() { return nao_usado("GetSharpnessRange"); }
  virtual R GetSharpness() { return nao_usado("GetSharpness"); }
  virtual R SetSharpness(std::int32_t n) { return definir("SetSharpness", "numero", n); }
};

// Offered unless "recursos" says "presente": false; "nulos" gives success and no interface.
template <class T, class... A>
R dar_recurso(const std::string& metodo, const char* chave, T** saida, A&&... a) {
  if (!saida) return INVALID_ARGS;
  *saida = nullptr;
  const Json e = estado();
  if (e.contains("recursos") && e["recursos"].contains(chave) && !e["recursos"][chave].value("presente", true))
    return NOT_SUPPORTED;
  // Tested after "presente", so a feature marked as absent answers ADLX_NOT_SUPPORTED even if its
  // method is also in "nulos".
  if (na_lista("nulos", metodo)) return OK;
  // Each call makes a separate object with its own reference. They agree with one another because
  // their values live in the state file.
  return entregar(new T(std::forward<A>(a)...), saida);
}

// IADLX3DSettingsServices1: the services are that interface as well, as the runtime's are.
struct Servicos3d : Objeto {
  Servicos3d() : Objeto("IADLX3DSettingsServices", {L"IADLX3DSettingsServices", L"IADLX3DSettingsServices1"}) {}
  virtual R GetAntiLag(Gpu* g, AntiLag** saida) {
    if (!vivo("GetAntiLag")) return INVALID_OBJECT;
    // Must pass before g is used: the lines below read g->tipo.
    if (!gpu_valida(g, "GetAntiLag")) return INVALID_ARGS;
    if (falha("GetAntiLag", g->tipo)) return FAIL;
    return dar_recurso("GetAntiLag", "0", saida, g->tipo);
  }
  virtual R GetChill() { return nao_usado("GetChill"); }
  virtual R GetBoost() { return nao_usado("GetBoost"); }
  virtual R GetImageSharpening() { return nao_usado("GetImageSharpening"); }
  virtual R GetEnhancedSync() { return nao_usado("GetEnhancedSync"); }
  virtual R GetWaitForVerticalRefresh() { return nao_usado("GetWaitForVerticalRefresh"); }
  virtual R GetFrameRateTargetControl(Gpu* g, Frtc** saida) {
    if (!vivo("GetFrameRateTargetControl")) return INVALID_OBJECT;
    if (!gpu_valida(g, "GetFrameRateTargetControl")) return INVALID_ARGS;
    if (falha("GetFrameRateTargetControl", g->tipo)) return FAIL;
    return dar_recurso("GetFrameRateTargetControl", "2", saida, g->tipo);
  }
  virtual R GetAntiAliasing() { return nao_usado("GetAntiAliasing"); }
  virtual R GetMorphologicalAntiAliasing() { return nao_usado("GetMorphologicalAntiAliasing"); }
  virtual R GetAnisotropicFiltering() { return nao_usado("GetAnisotropicFiltering"); }
  virtual R GetTessellation() { return nao_usado("GetTessellation"); }
  // Takes no GPU, unlike the two getters above, so there is no pointer to validate.
  virtual R GetRadeonSuperResolution(Rsr** saida) {
    if (!vivo("GetRadeonSuperResolution")) return INVALID_OBJECT;
    if (falha("GetRadeonSuperResolution")) return FAIL;
    return dar_recurso("GetRadeonSuperResolution", "3", saida);
  }
  virtual R GetResetShaderCache() { return nao_usado("GetResetShaderCache"); }
  virtual R Get3DSettingsChangedHandling() { return nao_usado("Get3DSettingsChangedHandling"); }
  virtual R GetAMDFluidMotionFrames(Afmf** saida) {
    if (!vivo("GetAMDFluidMotionFrames")) return INVALID_OBJECT;
    if (falha("GetAMDFluidMotionFrames")) return FAIL;
    return dar_recurso("GetAMDFluidMotionFrames", "1", saida);
  }
};

// ---- Performance monitoring ----

struct Metricas : Objeto {
  // Name of the GPU the metrics were asked for. The readings do not depend on it: all GPUs share
  // the one "sensores" entry.
  std::string gpu;
  explicit Metricas(std::string g) : Objeto("IADLXGPUMetrics", {L"IADLXGPUMetrics"}), gpu(std::move(g)) {}
  // The simulated PC's defaults; null: the read fails; "nan": not a number.
  R ler(const char* metodo, const char* nome, double padrao, double* saida) {
    if (!saida) return INVALID_ARGS;
    if (!vivo(metodo)) return INVALID_OBJECT;
    if (falha(std::string("IADLXGPUMetrics.") + metodo)) return FAIL;
    const Json e = estado();
    // A sensor missing from the state is not a failure: the read succeeds with the default passed
    // in.
    if (!e.contains("sensores") || !e["sensores"].contains(nome)) {
      *saida = padrao;
      return OK;
    }
    // Refers into e, the local copy, so it stays valid until the method returns.
    const Json& v = e["sensores"][nome];
    if (v.is_number())
      *saida = v.get<double>();
    else if (v == "nan")
      *saida = std::numeric_limits<double>::quiet_NaN();
    else
      return FAIL;
    return OK;
  }
  // Reads as a double and drops the fraction, so 2480.9 becomes 2480. The output is written only
  // on success; after a failure the caller's variable is unchanged.
  R ler_inteiro(const char* metodo, const char* nome, double padrao, std::int32_t* saida) {
    if (!saida) return INVALID_ARGS;
    double v = 0;
    const R r = ler(metodo, nome, padrao, &v);
    if (r == OK) *saida = static_cast<std::int32_t>(v);
    return r;
  }
  virtual R TimeStamp() { return nao_usado("TimeStamp"); }
  virtual R GPUUsage(double* v) { return ler("GPUUsage", "uso", 97.0, v); }
  virtual R GPUClockSpeed(std::int32_t* v) { return ler_inteiro("GPUClockSpeed", "clock", 2480.0, v); }
  virtual R GPUVRAMClockSpeed() { return nao_usado("GPUVRAMClockSpeed"); }
  virtual R GPUTemperature(double* v) { return ler("GPUTemperature", "temperatura", 68.0, v); }
  virtual R GPUHotspotTemperature(double* v) { return ler("GPUHotspotTemperature", "ponto_quente", 84.5, v); }
  virtual R GPUPower(double* v) { return ler("GPUPower", "potencia", 231.5, v); }
  virtual R GPUTotalBoardPower() { return nao_usado("GPUTotalBoardPower"); }
  virtual R GPUFanSpeed() { return nao_usado("GPUFanSpeed"); }
  virtual R GPUVRAM(std::int32_t* v) { return ler_inteiro("GPUVRAM", "vram", 7340.0, v); }
};

// Fifteen placeholders come before GetCurrentGPUMetrics. With the three slots inherited from
// Objeto, that puts it at index 18, counting from zero, so removing or reordering a placeholder
// would make callers reach the wrong method.
struct Desempenho : Objeto {
  Desempenho() : Objeto("IADLXPerformanceMonitoringServices", {L"IADLXPerformanceMonitoringServices"}) {}
  virtual R GetSamplingIntervalRange() { return nao_usado("GetSamplingIntervalRange"); }
  virtual R SetSamplingInterval() { return nao_usado("SetSamplingInterval"); }
  virtual R GetSamplingInterval() { return nao_usado("GetSamplingInterval"); }
  virtual R GetMaxPerformanceMetricsHistorySizeRange() { return nao_usado("GetMaxPerformanceMetricsHistorySizeRange"); }
  virtual R SetMaxPerformanceMetricsHistorySize() { return nao_usado("SetMaxPerformanceMetricsHistorySize"); }
  virtual R GetMaxPerformanceMetricsHistorySize() { return nao_usado("GetMaxPerformanceMetricsHistorySize"); }
  virtual R ClearPerformanceMetricsHistory() { return nao_usado("ClearPerformanceMetricsHistory"); }
  virtual R GetCurrentPerformanceMetricsHistorySize() { return nao_usado("GetCurrentPerformanceMetricsHistorySize"); }
  virtual R StartPerformanceMetricsTracking() { return nao_usado("StartPerformanceMetricsTracking"); }
  virtual R StopPerformanceMetricsTracking() { return nao_usado("StopPerformanceMetricsTracking"); }
  virtual R GetAllMetricsHistory() { return nao_usado("GetAllMetricsHistory"); }
  virtual R GetGPUMetricsHistory() { return nao_usado("GetGPUMetricsHistory"); }
  virtual R GetSystemMetricsHistory() { return nao_usado("GetSystemMetricsHistory"); }
  virtual R GetFPSHistory() { return nao_usado("GetFPSHistory"); }
  virtual R GetCurrentAllMetrics() { return nao_usado("GetCurrentAllMetrics"); }
  virtual R GetCurrentGPUMetrics(Gpu* g, Metricas** saida) {
    if (!saida) return INVALID_ARGS;
    *saida = nullptr;
    if (!vivo("GetCurrentGPUMetrics")) return INVALID_OBJECT;
    if (!gpu_valida(g, "GetCurrentGPUMetrics")) return INVALID_ARGS;
    if (falha("GetCurrentGPUMetrics", g->tipo)) return FAIL;
    // The object is not a snapshot: each reading goes back to the state file, so values can change
    // between two calls on the same object.
    return entregar(new Metricas(g->tipo), saida);
  }
};

// ---- Displays and their custom colour ----

// In the header's order: the state's names, and the methods' in the log.
const char* const PROPRIEDADES[] = {"Matiz", "Saturacao", "Brilho", "Contraste", "Temperatura"};
// Parallel to PROPRIEDADES: index 1 is "Saturacao" in the state and "Saturation" in the log, so
// the two arrays must keep the same order.
const char* const METODOS[] = {"Hue", "Saturation", "Brightness", "Contrast", "Temperature"};

// Without "telas" there is one monitor with all five properties. An empty array is kept as it is
// and means no displays.
Json telas_do_estado(const Json& e) {
  if (e.contains("telas")) return e["telas"];
  Json faixas = {{"Saturacao", {{"atual", 100}, {"minimo", 0}, {"maximo", 200}, {"passo", 1}}},
                 {"Matiz", {{"atual", 0}, {"minimo", 0}, {"maximo", 359}, {"passo", 1}}},
                 {"Brilho", {{"atual", 0}, {"minimo", -100}, {"maximo", 100}, {"passo", 1}}},
                 {"Contraste", {{"atual", 100}, {"minimo", 0}, {"maximo", 200}, {"passo", 1}}},
                 {"Temperatura", {{"atual", 6500}, {"minimo", 3000}, {"maximo", 10000}, {"passo", 100}}}};
  return Json::array({{{"nome", "Monitor AMD"}, {"faixas", faixas}}});
}

struct Cor : Objeto {
  // Only the display's position is kept; its values are looked up in the state again on each call.
  std::size_t tela;
  explicit Cor(std::size_t t) : Objeto("IADLXDisplayCustomColor " + numero(t), {L"IADLXDisplayCustomColor"}), tela(t) {}
  // Gives null for a display no longer in the state, a property it does not list, or one marked
  // "suportado": false. The callers read null as not supported.
  Json faixa(std::size_t p) {
    const Json t = telas_do_estado(estado());
    if (tela >= t.size() || !t[tela].contains("faixas") || !t[tela]["faixas"].contains(PROPRIEDADES[p])) return nullptr;
    const Json f = t[tela]["faixas"][PROPRIEDADES[p]];
    return f.value("suportado", true) ? f : Json(nullptr);
  }
  // An unsupported property is a successful answer of false here; the range, read and write
  // methods answer ADLX_NOT_SUPPORTED for it.
  R suportado(std::size_t p, bool* s) {
    if (!s) return INVALID_ARGS;
    if (!vivo("Is…Supported")) return INVALID_OBJECT;
    if (falha(tipo + ".Is" + METODOS[p] + "Supported")) return FAIL;
    *s = !faixa(p).is_null();
    return OK;
  }
  R ler_faixa(std::size_t p, std::int32_t* saida) {  // ADLX_IntRange: three adlx_int
    if (!saida) return INVALID_ARGS;
    if (!vivo("Get…Range")) return INVALID_OBJECT;
    if (falha(tipo + ".Get" + METODOS[p] + "Range")) return FAIL;
    const Json f = faixa(p);
    if (f.is_null()) return NOT_SUPPORTED;
    // A member left out of the state gives 0 for either limit and 1 for the step.
    saida[0] = f.value("minimo", 0);
    saida[1] = f.value("maximo", 0);
    saida[2] = f.value("passo", 1);
    return OK;
  }
  R ler(std::size_t p, std::int32_t* saida) {
    if (!saida) return INVALID_ARGS;
    if (!vivo("Get…")) return INVALID_OBJECT;
    if (falha(tipo + ".Get" + METODOS[p])) return FAIL;
    const Json f = faixa(p);
    if (f.is_null()) return NOT_SUPPORTED;
    *saida = f.value("atual", 0);
    return OK;
  }
  R definir(std::size_t p, std::int32_t v) {
    if (!vivo("Set…")) return INVALID_OBJECT;
    if (falha(tipo + ".Set" + METODOS[p], numero(v))) return FAIL;
    // Held from reading the range to writing the new value, so no other thread's change falls in
    // between.
    std::lock_guard g(trava);
    const Json f = faixa(p);
    if (f.is_null()) return NOT_SUPPORTED;
    // 64-bit values keep v - minimo from overflowing, and the step is raised to at least 1 so that
    // the remainder below never divides by zero.
    const std::int64_t minimo = f.value("minimo", 0), maximo = f.value("maximo", 0),
                       passo = std::max(1, f.value("passo", 1));
    // Steps count from the minimum. With Temperatura at 3000 to 10000 in steps of 100, 6600
    // passes, while 6550 is refused because 3550 leaves a remainder of 50.
    if (v < minimo || v > maximo || (v - minimo) % passo != 0) {
      anotar(tipo + ".Set" + METODOS[p] + " " + numero(v) + " recusado");
      return INVALID_ARGS;
    }
    Json e = estado();
    // Puts the default displays into the state if it has none. Otherwise the next line would
    // create a bare entry holding only "atual", and the later reads would lose the limits and the
    // other properties.
    e["telas"] = telas_do_estado(e);
    e["telas"][tela]["faixas"][PROPRIEDADES[p]]["atual"] = v;
    gravar(e);
    return OK;
  }
// Expands to four virtual methods in slot order: supported, range, read, write.
#define QUELMO_GRUPO(n, p)                                             \
  virtual R Is##n##Supported(bool* s) { return suportado(p, s); }      \
  virtual R Get##n##Range(std::int32_t* f) { return ler_faixa(p, f); } \
  virtual R Get##n(std::int32_t* v) { return ler(p, v); }              \
  virtual R Set##n(std::int32_t v) { return definir(p, v); }
  // The order of these uses fixes the table: Hue takes slots 3 to 6 and Saturation 7 to 10, which
  // makes SetSaturation slot 10. The number is the index into PROPRIEDADES and METODOS.
  QUELMO_GRUPO(Hue, 0)
  QUELMO_GRUPO(Saturation, 1)
  QUELMO_GRUPO(Brightness, 2)
  QUELMO_GRUPO(Contrast, 3)
  QUELMO_GRUPO(Temperature, 4)
#undef QUELMO_GRUPO
};

struct Tela : Objeto {
  std::size_t posicao;
  std::string nome;
  Tela(std::size_t p, std::string n)
      : Objeto("IADLXDisplay " + numero(p), {L"IADLXDisplay"}), posicao(p), nome(std::move(n)) {}
  virtual R ManufacturerID() { return nao_usado("ManufacturerID"); }
  virtual R DisplayType() { return nao_usado("DisplayType"); }
  virtual R ConnectorType() { return nao_usado("ConnectorType"); }
  // The text belongs to this object: the pointer leads into nome, and the caller must not free it.
  virtual R Name(const char** saida) {
    if (!saida) return INVALID_ARGS;
    if (!vivo("Name")) return INVALID_OBJECT;
    if (falha(tipo + ".Name")) return FAIL;
    *saida = nome.c_str();
    return OK;
  }
};

struct ServicosDeTelas : Objeto {
  ServicosDeTelas() : Objeto("IADLXDisplayServices", {L"IADLXDisplayServices"}) {}
  virtual R GetNumberOfDisplays() { return nao_usado("GetNumberOfDisplays"); }
  // Builds new Tela objects on each call, so two calls give different pointers for the same
  // display. The position is what ties them to the state.
  virtual R GetDisplays(Lista<Tela>** saida) {
    if (!saida) return INVALID_ARGS;
    *saida = nullptr;
    if (!vivo("GetDisplays")) return INVALID_OBJECT;
    if (falha("GetDisplays")) return FAIL;
    auto* l = new Lista<Tela>("IADLXDisplayList", {L"IADLXDisplayList"});
    const Json t = telas_do_estado(estado());
    for (std::size_t i = 0; i < t.size(); ++i) {
      // The new object's first reference becomes the list's own, and releasing the list gives it
      // back.
      l->itens.push_back(new Tela(i, t[i].value("nome", "")));
    }
    return entregar(l, saida);
  }
  virtual R Get3DLUT() { return nao_usado("Get3DLUT"); }
  virtual R GetGamut() { return nao_usado("GetGamut"); }
  virtual R GetGamma() { return nao_usado("GetGamma"); }
  virtual R GetDisplayChangedHandling() { return nao_usado("GetDisplayChangedHandling"); }
  virtual R GetFreeSync() { return nao_usado("GetFreeSync"); }
  virtual R GetVirtualSuperResolution() { return nao_usado("GetVirtualSuperResolution"); }
  virtual R GetGPUScaling() { return nao_usado("GetGPUScaling"); }
  virtual R GetScalingMode() { return nao_usado("GetScalingMode"); }
  virtual R GetIntegerScaling() { return nao_usado("GetIntegerScaling"); }
  virtual R GetColorDepth() { return nao_usado("GetColorDepth"); }
  virtual R GetPixelFormat() { return nao_usado("GetPixelFormat"); }
  virtual R GetCustomColor(Tela* t, Cor** saida) {
    if (!saida) return INVALID_ARGS;
    *saida = nullptr;
    if (!vivo("GetCustomColor")) return INVALID_OBJECT;
    {
      // Covers only the lookup, which tests the pointer against vivos before t->refs is read.
      std::lock_guard g(trava);
      if (!t || !vivos.count(t) || t->refs <= 0) {
        anotar("ERRO: GetCustomColor com uma tela que não é do runtime");
        return INVALID_ARGS;
      }
    }
    if (falha("GetCustomColor", numero(t->posicao))) return FAIL;
    const Json telas = telas_do_estado(estado());
    // The state is read afresh, so the display may have gone since it was listed. One with "cor":
    // false exists but has no custom colour.
    if (t->posicao >= telas.size() || !telas[t->posicao].value("cor", true)) return NOT_SUPPORTED;
    return entregar(new Cor(t->posicao), saida);
  }
};

// ---- IADLXSystem: the runtime's own, never released ----

struct Sistema {
  virtual R GetHybridGraphicsType() { return nao_usado("GetHybridGraphicsType"); }
  virtual R GetGPUs(Lista<Gpu>** saida) {
    if (!saida) return INVALID_ARGS;
    *saida = nullptr;
    if (falha("GetGPUs")) return FAIL;
    // Success with the output left null; the "falhas" test above wins if the method is in both
    // lists.
    if (na_lista("nulos", "GetGPUs")) return OK;
    auto* l = new Lista<Gpu>("IADLXGPUList", {L"IADLXGPUList"});
    const Json e = estado();
    // Each entry is one GPU's type, in index order: [2, 1] gives GPU 0 type 2 and GPU 1 type 1.
    // Without the key there is a single GPU of type 2.
    const Json tipos = e.value("gpus", Json::array({2}));
    for (std::size_t i = 0; i < tipos.size(); ++i)
      l->itens.push_back(new Gpu(static_cast<std::uint32_t>(i), tipos[i].get<std::int32_t>()));
    return entregar(l, saida);
  }
  virtual R QueryInterface() { return nao_usado("QueryInterface"); }
  virtual R GetDisplaysServices(ServicosDeTelas** saida) {
    if (!saida) return INVALID_ARGS;
    *saida = nullptr;
    if (falha("GetDisplaysServices")) return FAIL;
    return entregar(new ServicosDeTelas(), saida);
  }
  virtual R GetDesktopsServices() { return nao_usado("GetDesktopsServices"); }
  virtual R GetGPUsChangedHandling() { return nao_usado("GetGPUsChangedHandling"); }
  virtual R EnableLog() { return nao_usado("EnableLog"); }
  virtual R Get3DSettingsServices(Servicos3d** saida) {
    if (!saida) return INVALID_ARGS;
    *saida = nullptr;
    if (falha("Get3DSettingsServices")) return FAIL;
    if (na_lista("nulos", "Get3DSettingsServices")) return OK;
    return entregar(new Servicos3d(), saida);
  }
  virtual R GetGPUTuningServices() { return nao_usado("GetGPUTuningServices"); }
  virtual R GetPerformanceMonitoringServices(Desempenho** saida) {
    if (!saida) return INVALID_ARGS;
    *saida = nullptr;
    if (falha("GetPerformanceMonitoringServices")) return FAIL;
    // "desempenho": false makes the whole service unsupported; its absence means it is offered.
    if (!estado().value("desempenho", true)) return NOT_SUPPORTED;
    return entregar(new Desempenho(), saida);
  }
  R nao_usado(const char* metodo) {
    anotar(std::string("ERRO: slot não usado IADLXSystem.") + metodo);
    return NOT_SUPPORTED;
  }
};
// The one instance ADLXInitialize hands out, with no reference to count or release.
Sistema sistema;

// Anything but an unsigned number, null included, falls back to the built-in version.
std::uint64_t versao_propria() {
  const Json e = estado();
  return e.contains("versao") && e["versao"].is_number_unsigned() ? e["versao"].get<std::uint64_t>() : VERSAO_PROPRIA;
}

void anotar_em_aberto() {
  std::lock_guard g(trava);
  std::string linha = "em aberto:";
  std::vector<std::string> tipos;
  for (Objeto* o : vivos) tipos.push_back(o->tipo);
  // The set is ordered by address, which varies between runs; sorting by name makes the line
  // comparable. It might read "em aberto: IADLXGPU 0 IADLXGPUList".
  std::sort(tipos.begin(), tipos.end());
  for (const auto& t : tipos) linha += " " + t;
  anotar(linha);
}

}  // namespace

extern "C" {

#ifndef QUELMO_SEM_ADLX_QUERY_FULL_VERSION
// Exported unless QUELMO_SEM_ADLX_QUERY_FULL_VERSION is defined; such a build has no export of
// this name for a program to find.
__declspec(dllexport) R ADLXQueryFullVersion(std::uint64_t* versao) {
  if (!versao) return INVALID_ARGS;
  if (falha("ADLXQueryFullVersion")) return FAIL;
  const Json e = estado();
  // Must come before versao_propria, which would turn a null "versao" into the built-in version.
  // ADLXInitialize still accepts that version in this state.
  if (e.contains("versao") && e["versao"].is_null()) return NOT_SUPPORTED;
  *versao = versao_propria();
  return OK;
}
#endif

#ifndef QUELMO_SEM_ADLX_INITIALIZE
__declspec(dllexport) R ADLXInitialize(std::uint64_t versao, Sistema** saida) {
  char v[32];
  std::snprintf(v, sizeof v, "0x%016llX", static_cast<unsigned long long>(versao));
  if (!saida) return INVALID_ARGS;
  *saida = nullptr;
  // falha runs first, so the call and the requested version are logged even when "carga" is 2 and
  // makes it fail.
  if (falha("ADLXInitialize", v) || estado().value("carga", 0) == 2) return FAIL;
  // An equal or older version is accepted; one higher by a single unit is refused.
  if (versao > versao_propria()) return BAD_VER;
  *saida = &sistema;
  return OK;
}
#endif
}

BOOL WINAPI DllMain(HINSTANCE, DWORD motivo, LPVOID) {
  // The DLL's globals are built before this runs, so trava and vivos are ready. The set is still
  // empty, so this line names nothing and shows that the library was loaded.
  if (motivo == DLL_PROCESS_ATTACH) anotar_em_aberto();
  if (motivo != DLL_PROCESS_DETACH) return TRUE;
  // The runtime's end takes its lock, as a real one's may: a process that ends by telling its
  // libraries while a call is still held waits here for good.
  anotar_em_aberto();
  return TRUE;
}
