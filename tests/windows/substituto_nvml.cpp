// A stand-in for nvml.dll, for the tests under Wine: the exports the program looks up, with the
// published signatures, answering from C:\quelmo_nvidia\nvml.json ({iniciar, placas, temperatura,
// clock, potencia_mw, limite_mw, uso, memoria, motivos, falhas, travar}) and logging every call. "travar"
// names a function whose first call does not return until the next NvAPI session is opened.
// Built without nvmlDeviceGetCurrentClocksThrottleReasons (-DSEM_MOTIVOS_ANTIGOS): an NVML of the
// newer drivers, which only have the event reasons.
#include <windows.h>

#include <cstdint>
#include <string>

#include "so/win32/nvml_declaracoes.hpp"
#include "substituto_nvidia_comum.hpp"

namespace {

namespace nv = quelmo::so::win32::nvml;
using substituto::anotar;
using substituto::Json;

constexpr const char* ARQUIVO = "nvml.json";
constexpr nv::Retorno SUCESSO = 0, NAO_INICIADA = 1, ARGUMENTO_INVALIDO = 2;
nv::Dispositivo const PLACA = reinterpret_cast<nv::Dispositivo>(static_cast<std::uintptr_t>(0x4e56));
bool iniciada = false;
bool ja_travou = false;

// Every call lets a hung NvAPI call go (the program went on without it); the one named "travar" hangs
// itself, once.
void talvez_travar(const char* funcao, const Json& e) {
  if (ja_travou || e.value("travar", std::string()) != funcao) return substituto::soltar();
  ja_travou = true;
  substituto::travar(funcao, funcao);
}

nv::Retorno responder(const std::string& linha, nv::Retorno r) {
  anotar(linha + " -> " + std::to_string(r));
  return r;
}

// The state, or the status the call answers instead (not started, a foreign device, a failure set).
bool recusar(const char* funcao, nv::Dispositivo d, Json& e, nv::Retorno& r) {
  e = substituto::ler_estado(ARQUIVO);
  talvez_travar(funcao, e);
  std::int64_t s = 0;
  if (substituto::falha_em(e, funcao, s)) r = static_cast<nv::Retorno>(s);
  else if (!iniciada) r = NAO_INICIADA;
  else if (d != PLACA) r = ARGUMENTO_INVALIDO;
  else return false;
  r = responder(funcao, r);
  return true;
}

// One 32-bit reading of the state, as the library answers it.
nv::Retorno ler_u32(const char* funcao, nv::Dispositivo d, const char* chave, std::uint32_t* v) {
  Json e;
  nv::Retorno r = 0;
  if (recusar(funcao, d, e, r)) return r;
  if (!v) return responder(funcao, ARGUMENTO_INVALIDO);
  *v = e.value(chave, 0u);
  return responder(std::string(funcao) + " " + std::to_string(*v), SUCESSO);
}

nv::Retorno motivos(const char* funcao, nv::Dispositivo d, unsigned long long* m) {
  Json e;
  nv::Retorno r = 0;
  if (recusar(funcao, d, e, r)) return r;
  if (!m) return responder(funcao, ARGUMENTO_INVALIDO);
  *m = std::stoull(e.value("motivos", std::string("0")), nullptr, 0);
  return responder(std::string(funcao) + " " + std::to_string(*m), SUCESSO);
}

}  // namespace

extern "C" {

__declspec(dllexport) nv::Retorno nvmlInit_v2() {
  const Json e = substituto::ler_estado(ARQUIVO);
  talvez_travar("nvmlInit_v2", e);
  const nv::Retorno r = e.value("iniciar", 0u);
  iniciada = r == SUCESSO;
  return responder("nvmlInit_v2", r);
}

__declspec(dllexport) nv::Retorno nvmlDeviceGetHandleByIndex_v2(std::uint32_t indice, nv::Dispositivo* d) {
  const std::string linha = "nvmlDeviceGetHandleByIndex_v2 " + std::to_string(indice);
  if (!iniciada) return responder(linha, NAO_INICIADA);
  if (!d || indice >= substituto::ler_estado(ARQUIVO).value("placas", 1u)) return responder(linha, ARGUMENTO_INVALIDO);
  *d = PLACA;
  return responder(linha, SUCESSO);
}

__declspec(dllexport) nv::Retorno nvmlDeviceGetTemperature(nv::Dispositivo d, std::uint32_t sensor, std::uint32_t* c) {
  if (sensor != 0) return responder("nvmlDeviceGetTemperature sensor " + std::to_string(sensor), ARGUMENTO_INVALIDO);
  return ler_u32("nvmlDeviceGetTemperature", d, "temperatura", c);
}

__declspec(dllexport) nv::Retorno nvmlDeviceGetClockInfo(nv::Dispositivo d, std::uint32_t tipo, std::uint32_t* mhz) {
  if (tipo != 0) return responder("nvmlDeviceGetClockInfo tipo " + std::to_string(tipo), ARGUMENTO_INVALIDO);
  return ler_u32("nvmlDeviceGetClockInfo", d, "clock", mhz);
}

__declspec(dllexport) nv::Retorno nvmlDeviceGetPowerUsage(nv::Dispositivo d, std::uint32_t* mw) {
  return ler_u32("nvmlDeviceGetPowerUsage", d, "potencia_mw", mw);
}

__declspec(dllexport) nv::Retorno nvmlDeviceGetEnforcedPowerLimit(nv::Dispositivo d, std::uint32_t* mw) {
  return ler_u32("nvmlDeviceGetEnforcedPowerLimit", d, "limite_mw", mw);
}

__declspec(dllexport) nv::Retorno nvmlDeviceGetUtilizationRates(nv::Dispositivo d, nv::Utilizacao* u) {
  Json e;
  nv::Retorno r = 0;
  if (recusar("nvmlDeviceGetUtilizationRates", d, e, r)) return r;
  if (!u) return responder("nvmlDeviceGetUtilizationRates", ARGUMENTO_INVALIDO);
  *u = {e.value("uso", 0u), e.value("memoria", 0u)};
  return responder("nvmlDeviceGetUtilizationRates " + substituto::bytes("nvmlUtilization_t", u, sizeof *u), SUCESSO);
}

#ifndef SEM_MOTIVOS_ANTIGOS
__declspec(dllexport) nv::Retorno nvmlDeviceGetCurrentClocksThrottleReasons(nv::Dispositivo d, unsigned long long* m) {
  return motivos("nvmlDeviceGetCurrentClocksThrottleReasons", d, m);
}
#endif

__declspec(dllexport) nv::Retorno nvmlDeviceGetCurrentClocksEventReasons(nv::Dispositivo d, unsigned long long* m) {
  return motivos("nvmlDeviceGetCurrentClocksEventReasons", d, m);
}

}  // extern "C"
