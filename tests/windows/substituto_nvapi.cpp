// A stand-in for nvapi64.dll, for the tests under Wine: one export, nvapi_QueryInterface, answering
// the interface ids with functions of the published signatures. Each checks the records it is given
// as the driver does (their version words; NVAPI_INCOMPATIBLE_STRUCT_VERSION otherwise) and logs the
// call with the bytes received. The driver's state is C:\quelmo_nvidia\nvapi.json, in the simulated
// PC's form ({carga, ausentes, inicializa, nomes, base, perfis, saidas, perfis_por_jogo}), plus
// "falhas" ({"<function>": <status>}), "gpus" (how many, 1 when absent) and "travar" (a function
// whose first call does not return until the next session is opened or NVML is called).
// Built without the export (-DSEM_CONSULTA): a library that is not NVIDIA's.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "so/win32/nvapi_declaracoes.hpp"
#include "substituto_nvidia_comum.hpp"

namespace {

namespace nv = quelmo::so::win32::nvapi;
namespace so = quelmo::so;
using substituto::anotar;
using substituto::bytes;
using substituto::Json;

// Name given to ler_estado and gravar_estado. The calls read the file anew when they need it, so a
// test can change its contents between two calls.
constexpr const char* ARQUIVO = "nvapi.json";
// Handle 1 stands for the base profile. The others are numbered by their place in "perfis" plus 2,
// so the first is 2, and handle 0 names no profile.
constexpr std::uintptr_t PERFIL_BASE = 1;

// Reads up to the terminator or UNIDADES_DO_TEXTO units, whichever comes first, so an unterminated
// buffer is not overrun. The empty text returns early because WideCharToMultiByte treats a length
// of zero as an error.
std::string texto(const char16_t* t) {
  std::wstring w;
  for (std::size_t i = 0; i < nv::UNIDADES_DO_TEXTO && t[i]; ++i) w.push_back(static_cast<wchar_t>(t[i]));
  if (w.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string s(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
  return s;
}
// True only when a terminator lies within the fixed buffer. Callers test it before texto, which
// would otherwise accept a full, unterminated buffer as a name.
bool terminado(const char16_t* t) { return std::find(t, t + nv::UNIDADES_DO_TEXTO, u'\0') != t + nv::UNIDADES_DO_TEXTO; }
// Writes the whole buffer, UNIDADES_DO_TEXTO units, so the destination must have that room. The
// zeros put in first terminate the text, and the copy stops one unit short of the end: a longer
// name is cut, never left unterminated.
void para_texto(const std::string& s, char16_t* destino) {
  std::fill(destino, destino + nv::UNIDADES_DO_TEXTO, u'\0');
  const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
  for (std::size_t i = 0; i < w.size() && i + 1 < nv::UNIDADES_DO_TEXTO; ++i) destino[i] = static_cast<char16_t>(w[i]);
}

// Works byte by byte on UTF-8. The lambda takes unsigned char because tolower is undefined for
// negative values, which bytes above 0x7F would be as a signed char.
std::string minusculas(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}
// Accepts both separators. A name without one is returned whole.
std::string nome_de(const std::string& caminho) {
  const auto p = caminho.find_last_of("\\/");
  return p == std::string::npos ? caminho : caminho.substr(p + 1);
}
// As the driver matches applications: case ignored, and a full path finds one stored by its file
// name and the reverse.
bool mesma_aplicacao(const std::string& guardada, const std::string& pedida) {
  if (minusculas(guardada) == minusculas(pedida)) return true;
  const bool caminho_g = guardada.find_first_of("\\/") != std::string::npos;
  const bool caminho_p = pedida.find_first_of("\\/") != std::string::npos;
  // Two different paths do not match even when their file names agree, nor do two different bare
  // names. Only the mixed case goes on: stored "jogo.exe" and asked "C:\J\Jogo.exe" compare as
  // "jogo.exe" on both sides and match.
  if (caminho_g == caminho_p) return false;
  return minusculas(nome_de(caminho_g ? guardada : pedida)) == minusculas(caminho_g ? pedida : guardada);
}

std::string numero(std::int64_t v) { return std::to_string(v); }
// Handles are logged in decimal, so the session handle 0x1000 appears in the log as 4096.
std::string h(nv::Handle x) { return numero(static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(x))); }

// A session's own copy of the state. Profile changes stay in `estado` until salvar_ajustes writes
// them, and are lost if the session is destroyed first. While `carregada` is false the profile
// lookups refuse the session.
struct Sessao {
  Json estado;
  bool carregada = false;
};
// Guards the sessions, the handle counter and ja_travou, and is also held while the state file is
// rewritten. It is not recursive and falhar takes it, so a function must call falhar before
// locking it.
std::mutex trava;
std::map<std::uintptr_t, Sessao> sessoes;
// Only ever goes up, so the handle of a destroyed session is not given to a later one and stays
// invalid.
std::uintptr_t proxima_sessao = 0x1000;
// Set at the first hang and not cleared, so a configured "travar" stops one call only and the same
// function works when called again.
bool ja_travou = false;

// Answers `status` and logs the line.
nv::Status responder(std::string linha, nv::Status status) {
  // Hands the status back so that a function can log and return in one expression. The text before
  // the arrow is what the call received, plus what it answered where the function adds that.
  anotar(linha + " -> " + numero(status));
  return status;
}

// The configured status of a failing call, or the hang; false: work normally.
bool falhar(const char* funcao, const std::string& linha, nv::Status& status) {
  // One reading serves both the hang and the failure. After a hang ends, the call goes on with the
  // state as it was before it, and may still fail by "falhas" or do its normal work.
  const Json e = substituto::ler_estado(ARQUIVO);
  bool travar = false;
  {
    // Held only to test and set the flag together, so that two threads cannot both take the hang.
    // It is dropped before the hang itself, or the other calls would block on it too.
    std::lock_guard g(trava);
    if (!ja_travou && e.value("travar", std::string()) == funcao) ja_travou = travar = true;
  }
  // Until a later session or NVML call: the caller gave up and the program went on.
  if (travar) substituto::travar(linha, funcao);
  std::int64_t s = 0;
  // A configured failure is logged here, so the caller must return `status` at once without a
  // second responder.
  if (!substituto::falha_em(e, funcao, s)) return false;
  status = responder(linha, static_cast<nv::Status>(s));
  return true;
}

// Points into the session's state: call it with `trava` held, and do not keep the result after the
// lock is released or after "perfis" grows or shrinks. Null means a session not loaded or a handle
// out of range.
Json* perfil_de(Sessao& s, nv::Handle p) {
  const auto x = reinterpret_cast<std::uintptr_t>(p);
  if (!s.carregada) return nullptr;
  if (x == PERFIL_BASE) {
    // Created on first use, even by a read. From then on the session has a "base", and
    // salvar_ajustes writes it to the file.
    if (!s.estado.contains("base")) s.estado["base"] = Json{{"nome", "Base Profile"}, {"aplicacoes", Json::array()},
                                                            {"ajustes", Json::object()}};
    return &s.estado["base"];
  }
  if (!s.estado.contains("perfis")) s.estado["perfis"] = Json::array();
  Json& perfis = s.estado["perfis"];
  // Handle 3 is index 1 and needs at least two profiles. With only one, 3 - 2 >= 1 and the handle
  // is refused.
  if (x < 2 || x - 2 >= perfis.size()) return nullptr;
  return &perfis[x - 2];
}
// Needs `trava` held, since another thread may create or destroy sessions. The pointer lasts until
// that session is erased; adding others to the map does not move it.
Sessao* sessao_de(nv::Handle s) {
  auto it = sessoes.find(reinterpret_cast<std::uintptr_t>(s));
  return it == sessoes.end() ? nullptr : &it->second;
}

// Returns a reference into `j`, or to a shared empty object when the key is absent or is not an
// object. Callers can then use contains without checking first, but `j` must outlive a result kept
// by reference.
const Json& ou_vazio(const Json& j, const char* chave) {
  static const Json vazio = Json::object();
  return j.contains(chave) && j[chave].is_object() ? j[chave] : vazio;
}

extern "C" {

nv::Status inicializar() {
  nv::Status f = so::NVAPI_OK;
  if (falhar("NvAPI_Initialize", "NvAPI_Initialize", f)) return f;
  const Json e = substituto::ler_estado(ARQUIVO);
  // With "carga" 2 the library loads and then fails here, while 1 already stops it in DllMain. Any
  // other value answers the status in "inicializa", 0 when absent. A status in "falhas" comes
  // before both.
  const nv::Status s = e.value("carga", 0) == 2 ? so::NVAPI_ERROR : e.value("inicializa", 0);
  return responder("NvAPI_Initialize", s);
}

nv::Status enumerar_placas(nv::Handle placas[nv::MAXIMO_DE_PLACAS], std::uint32_t* quantas) {
  std::string linha = "NvAPI_EnumPhysicalGPUs";
  nv::Status s = so::NVAPI_OK;
  if (falhar("NvAPI_EnumPhysicalGPUs", linha, s)) return s;
  if (!placas || !quantas) return responder(linha, so::NVAPI_INVALID_ARGUMENT);
  // Held between 0 and 64 whatever the file says: a "gpus" of 100 fills 64 handles and a negative
  // one fills none.
  const int n = std::clamp(substituto::ler_estado(ARQUIVO).value("gpus", 1), 0, 64);
  for (int i = 0; i < n; ++i) placas[i] = reinterpret_cast<nv::Handle>(static_cast<std::uintptr_t>(0x6000 + i));
  *quantas = static_cast<std::uint32_t>(n);
  // With no cards the count is still written, as 0, next to the error status.
  return responder(linha + " quantas=" + numero(n), n ? so::NVAPI_OK : so::NVAPI_NVIDIA_DEVICE_NOT_FOUND);
}

nv::Status criar_sessao(nv::Handle* sessao) {
  std::string linha = "NvAPI_DRS_CreateSession";
  // Lets a call that is still hanging return. It comes before falhar so that this happens even
  // when this call is itself set to fail or to hang.
  substituto::soltar();
  nv::Status s = so::NVAPI_OK;
  if (falhar("NvAPI_DRS_CreateSession", linha, s)) return s;
  if (!sessao) return responder(linha, so::NVAPI_INVALID_ARGUMENT);
  std::lock_guard g(trava);
  const std::uintptr_t x = proxima_sessao++;
  // The session starts empty and not loaded. Until carregar_ajustes runs on it, reading, changing
  // or saving profiles answers NVAPI_INVALID_HANDLE.
  sessoes[x] = {};
  *sessao = reinterpret_cast<nv::Handle>(x);
  return responder(linha + " sessao=" + numero(static_cast<std::int64_t>(x)), so::NVAPI_OK);
}

nv::Status destruir_sessao(nv::Handle sessao) {
  const std::string linha = "NvAPI_DRS_DestroySession sessao=" + h(sessao);
  std::lock_guard g(trava);
  // erase gives 1 or 0, so destroying a session twice answers NVAPI_INVALID_HANDLE the second
  // time. Changes not saved are dropped with it. There is no falhar here, so "falhas" and "travar"
  // do not affect this call.
  return responder(linha, sessoes.erase(reinterpret_cast<std::uintptr_t>(sessao)) ? so::NVAPI_OK : so::NVAPI_INVALID_HANDLE);
}

nv::Status carregar_ajustes(nv::Handle sessao) {
  const std::string linha = "NvAPI_DRS_LoadSettings sessao=" + h(sessao);
  nv::Status s = so::NVAPI_OK;
  if (falhar("NvAPI_DRS_LoadSettings", linha, s)) return s;
  const Json e = substituto::ler_estado(ARQUIVO);
  std::lock_guard g(trava);
  Sessao* x = sessao_de(sessao);
  if (!x) return responder(linha, so::NVAPI_INVALID_HANDLE);
  // Replaces the whole copy, so loading again discards changes not saved. Profile handles are
  // positions in the list loaded here, and another list in the file can give them another meaning.
  x->estado = e;
  x->carregada = true;
  return responder(linha, so::NVAPI_OK);
}

nv::Status salvar_ajustes(nv::Handle sessao) {
  const std::string linha = "NvAPI_DRS_SaveSettings sessao=" + h(sessao);
  nv::Status s = so::NVAPI_OK;
  if (falhar("NvAPI_DRS_SaveSettings", linha, s)) return s;
  // Held from the reading to the writing, and shared with definir_vibracao, so that neither writes
  // back a file that lacks the other's change.
  std::lock_guard g(trava);
  Sessao* x = sessao_de(sessao);
  // A session never loaded has no profiles, and saving it would empty the file's list.
  if (!x || !x->carregada) return responder(linha, so::NVAPI_INVALID_HANDLE);
  // The profiles only: what else the file says is the test's, kept as it is now.
  Json e = substituto::ler_estado(ARQUIVO);
  if (x->estado.contains("base")) e["base"] = x->estado["base"];
  // The list is replaced whole, not merged: of two sessions loaded from the same file, the one
  // saved last decides the profiles.
  e["perfis"] = x->estado.value("perfis", Json::array());
  substituto::gravar_estado(ARQUIVO, e);
  return responder(linha, so::NVAPI_OK);
}

nv::Status perfil_base(nv::Handle sessao, nv::Handle* perfil) {
  const std::string linha = "NvAPI_DRS_GetBaseProfile sessao=" + h(sessao);
  nv::Status s = so::NVAPI_OK;
  if (falhar("NvAPI_DRS_GetBaseProfile", linha, s)) return s;
  if (!perfil) return responder(linha, so::NVAPI_INVALID_ARGUMENT);
  std::lock_guard g(trava);
  // Asks only that the session exists, not that it is loaded. The handle is a constant, and
  // perfil_de refuses it until the settings are loaded.
  if (!sessao_de(sessao)) return responder(linha, so::NVAPI_INVALID_HANDLE);
  *perfil = reinterpret_cast<nv::Handle>(PERFIL_BASE);
  return responder(linha + " perfil=1", so::NVAPI_OK);
}

nv::Status ler_ajuste(nv::Handle sessao, nv::Handle perfil, std::uint32_t id, nv::AjusteNvdrs* a) {
  char c[16];
  std::snprintf(c, sizeof c, "0x%08X", id);
  // Built before any check and before the record is overwritten, so the log shows the bytes as the
  // caller sent them. A null record is logged with size 0.
  const std::string linha = "NvAPI_DRS_GetSetting sessao=" + h(sessao) + " perfil=" + h(perfil) + " id=" + c + " " +
                            bytes("NVDRS_SETTING", a, a ? sizeof *a : 0);
  nv::Status s = so::NVAPI_OK;
  if (falhar("NvAPI_DRS_GetSetting", linha, s)) return s;
  if (!a) return responder(linha, so::NVAPI_INVALID_ARGUMENT);
  // Checked before the session and the profile: a wrong version word is reported as such even when
  // the handles are wrong too.
  if (a->versao != nv::VERSAO_DO_AJUSTE) return responder(linha, so::NVAPI_INCOMPATIBLE_STRUCT_VERSION);
  std::lock_guard g(trava);
  Sessao* x = sessao_de(sessao);
  Json* p = x ? perfil_de(*x, perfil) : nullptr;
  if (!p) return responder(linha, so::NVAPI_INVALID_HANDLE);
  // The JSON keys are the id in decimal, although the log shows it in hexadecimal: id 0x00000010
  // is logged so and looked up as "16".
  const std::string k = std::to_string(id);
  const Json& ajustes = ou_vazio(*p, "ajustes");
  const Json& predefinidos = ou_vazio(*p, "predefinidos");
  const bool tem = ajustes.contains(k), tem_padrao = predefinidos.contains(k);
  // A setting exists when the profile has its own value or a predefined one. The profile's own
  // value wins when both are there.
  if (!tem && !tem_padrao) return responder(linha, so::NVAPI_SETTING_NOT_FOUND);
  const std::uint32_t valor = tem ? ajustes[k].get<std::uint32_t>() : predefinidos[k].get<std::uint32_t>();
  const Json nomes = ou_vazio(x->estado, "nomes");
  // Clears the whole record, version word included, which is why that is written again next.
  // Fields without a value then read as zero and not as what the caller left in them.
  std::memset(a, 0, sizeof *a);
  a->versao = nv::VERSAO_DO_AJUSTE;
  if (nomes.contains(k)) para_texto(nomes[k].get<std::string>(), a->nome);
  a->id = id;
  a->tipo = nv::TIPO_DWORD;
  a->predefinido_valido = tem_padrao;
  if (tem_padrao) a->predefinido.u32 = predefinidos[k].get<std::uint32_t>();
  // With 1 predefined: no value of its own gives true, its own value 1 gives true, its own value 2
  // gives false. Without a predefined value it is always false.
  a->atual_e_predefinido = tem_padrao && (!tem || predefinidos[k].get<std::uint32_t>() == valor);
  a->atual.u32 = valor;
  return responder(linha + " valor=" + numero(valor) + " predefinido=" + numero(a->atual_e_predefinido), so::NVAPI_OK);
}

nv::Status gravar_ajuste(nv::Handle sessao, nv::Handle perfil, nv::AjusteNvdrs* a) {
  const std::string linha = "NvAPI_DRS_SetSetting sessao=" + h(sessao) + " perfil=" + h(perfil) + " " +
                            bytes("NVDRS_SETTING", a, a ? sizeof *a : 0);
  nv::Status s = so::NVAPI_OK;
  if (falhar("NvAPI_DRS_SetSetting", linha, s)) return s;
  if (!a) return responder(linha, so::NVAPI_INVALID_ARGUMENT);
  if (a->versao != nv::VERSAO_DO_AJUSTE) return responder(linha, so::NVAPI_INCOMPATIBLE_STRUCT_VERSION);
  // Only DWORD settings are kept, because the value is taken from the u32 member alone.
  if (a->tipo != nv::TIPO_DWORD) return responder(linha, so::NVAPI_INVALID_ARGUMENT);
  std::lock_guard g(trava);
  Sessao* x = sessao_de(sessao);
  Json* p = x ? perfil_de(*x, perfil) : nullptr;
  // Past this point any id is accepted, known or not, and "ajustes" is created if absent. A value
  // equal to the predefined one is stored as well. The change stays in the session until it is
  // saved.
  if (!p) return responder(linha, so::NVAPI_INVALID_HANDLE);
  (*p)["ajustes"][std::to_string(a->id)] = a->atual.u32;
  return responder(linha, so::NVAPI_OK);
}

nv::Status restaurar_padrao(nv::Handle sessao, nv::Handle perfil, std::uint32_t id) {
  char c[16];
  std::snprintf(c, sizeof c, "0x%08X", id);
  const std::string linha =
      "NvAPI_DRS_RestoreProfileDefaultSetting sessao=" + h(sessao) + " perfil=" + h(perfil) + " id=" + c;
  nv::Status s = so::NVAPI_OK;
  if (falhar("NvAPI_DRS_RestoreProfileDefaultSetting", linha, s)) return s;
  std::lock_guard g(trava);
  Sessao* x = sessao_de(sessao);
  Json* p = x ? perfil_de(*x, perfil) : nullptr;
  if (!p) return responder(linha, so::NVAPI_INVALID_HANDLE);
  // Removes only the profile's own value, so ler_ajuste falls back to "predefinidos", or to not
  // found if there is none. Removing a value that is not there still succeeds. The test keeps
  // operator[] from adding an empty entry just to erase from it.
  if (p->contains("ajustes")) (*p)["ajustes"].erase(std::to_string(id));
  return responder(linha, so::NVAPI_OK);
}

nv::Status nome_do_ajuste(std::uint32_t id, char16_t* nome) {
  char c[16];
  std::snprintf(c, sizeof c, "0x%08X", id);
  const std::string linha = std::string("NvAPI_DRS_GetSettingNameFromId id=") + c + " " +
                            bytes("NvAPI_UnicodeString", nome, nome ? sizeof(nv::TextoUnicode) : 0);
  nv::Status s = so::NVAPI_OK;
  if (falhar("NvAPI_DRS_GetSettingNameFromId", linha, s)) return s;
  if (!nome) return responder(linha, so::NVAPI_INVALID_ARGUMENT);
  // Copied, not bound by reference: the state read here is a temporary that ends with this
  // statement. No session takes part, so the names come from the file as it is now.
  const Json nomes = ou_vazio(substituto::ler_estado(ARQUIVO), "nomes");
  const std::string k = std::to_string(id);
  // An empty name counts as no name, which lets a test describe a setting that the driver knows
  // only by id.
  if (!nomes.contains(k) || nomes[k].get<std::string>().empty()) return responder(linha, so::NVAPI_SETTING_NOT_FOUND);
  para_texto(nomes[k].get<std::string>(), nome);
  return responder(linha, so::NVAPI_OK);
}

nv::Status achar_aplicacao(nv::Handle sessao, const char16_t* nome, nv::Handle* perfil, nv::AplicacaoNvdrs* dados) {
  std::string linha = "NvAPI_DRS_FindApplicationByName sessao=" + h(sessao) + " " +
                      bytes("NvAPI_UnicodeString", nome, nome ? sizeof(nv::TextoUnicode) : 0) + " " +
                      bytes("NVDRS_APPLICATION", dados, dados ? sizeof *dados : 0);
  nv::Status s = so::NVAPI_OK;
  if (falhar("NvAPI_DRS_FindApplicationByName", linha, s)) return s;
  // terminado comes last because it reads through `nome`, which must first be known not to be
  // null.
  if (!nome || !perfil || !dados || !terminado(nome)) return responder(linha, so::NVAPI_INVALID_ARGUMENT);
  if (dados->versao != nv::VERSAO_DA_APLICACAO) return responder(linha, so::NVAPI_INCOMPATIBLE_STRUCT_VERSION);
  const std::string app = texto(nome);
  std::lock_guard g(trava);
  Sessao* x = sessao_de(sessao);
  if (!x || !x->carregada) return responder(linha, so::NVAPI_INVALID_HANDLE);
  const Json perfis = x->estado.value("perfis", Json::array());
  // The first match in list order wins. The base profile is not searched. The handle is the index
  // plus 2, and `dados` receives the name as stored, not as asked: a search by full path can
  // return just "jogo.exe". Its other fields are left untouched.
  for (std::size_t i = 0; i < perfis.size(); ++i)
    for (const auto& a : perfis[i].value("aplicacoes", Json::array()))
      if (mesma_aplicacao(a.get<std::string>(), app)) {
        *perfil = reinterpret_cast<nv::Handle>(static_cast<std::uintptr_t>(i + 2));
        para_texto(a.get<std::string>(), dados->nome);
        return responder(linha + " perfil=" + numero(static_cast<std::int64_t>(i + 2)), so::NVAPI_OK);
      }
  return responder(linha, so::NVAPI_EXECUTABLE_NOT_FOUND);
}

nv::Status achar_perfil(nv::Handle sessao, const char16_t* nome, nv::Handle* perfil) {
  const std::string linha = "NvAPI_DRS_FindProfileByName sessao=" + h(sessao) + " " +
                            bytes("NvAPI_UnicodeString", nome, nome ? sizeof(nv::TextoUnicode) : 0);
  nv::Status s = so::NVAPI_OK;
  if (falhar("NvAPI_DRS_FindProfileByName", linha, s)) return s;
  if (!nome || !perfil || !terminado(nome)) return responder(linha, so::NVAPI_INVALID_ARGUMENT);
  const std::string procurado = texto(nome);
  std::lock_guard g(trava);
  Sessao* x = sessao_de(sessao);
  if (!x || !x->carregada) return responder(linha, so::NVAPI_INVALID_HANDLE);
  const Json perfis = x->estado.value("perfis", Json::array());
  // Unlike applications, profile names must match exactly, case included. The base profile is not
  // in this list, so its name is not found here.
  for (std::size_t i = 0; i < perfis.size(); ++i)
    if (perfis[i].value("nome", std::string()) == procurado) {
      *perfil = reinterpret_cast<nv::Handle>(static_cast<std::uintptr_t>(i + 2));
      return responder(linha + " perfil=" + numero(static_cast<std::int64_t>(i + 2)), so::NVAPI_OK);
    }
  return responder(linha, so::NVAPI_PROFILE_NOT_FOUND);
}

nv::Status criar_perfil(nv::Handle sessao, nv::PerfilNvdrs* dados, nv::Handle* perfil) {
  const std::string linha =
      "NvAPI_DRS_CreateProfile sessao=" + h(sessao) + " " + bytes("NVDRS_PROFILE", dados, dados ? sizeof *dados : 0);
  nv::Status s = so::NVAPI_OK;
  if (falhar("NvAPI_DRS_CreateProfile", linha, s)) return s;
  if (!dados || !perfil) return responder(linha, so::NVAPI_INVALID_ARGUMENT);
  if (dados->versao != nv::VERSAO_DO_PERFIL) return responder(linha, so::NVAPI_INCOMPATIBLE_STRUCT_VERSION);
  // An empty name is refused like an unterminated one; the null and version checks above make it
  // valid to read the record.
  if (!terminado(dados->nome) || !dados->nome[0]) return responder(linha, so::NVAPI_INVALID_ARGUMENT);
  const std::string nome = texto(dados->nome);
  std::lock_guard g(trava);
  Sessao* x = sessao_de(sessao);
  if (!x || !x->carregada) return responder(linha, so::NVAPI_INVALID_HANDLE);
  if (!x->estado.contains("perfis")) x->estado["perfis"] = Json::array();
  Json& perfis = x->estado["perfis"];
  // Looked up before adding, so a repeated name leaves the list unchanged and `perfil` unwritten.
  for (const auto& p : perfis)
    if (p.value("nome", std::string()) == nome) return responder(linha, so::NVAPI_PROFILE_NAME_IN_USE);
  // Added at the end, so the existing handles keep their meaning. The new one is taken after the
  // insertion: the first profile makes the size 1, sits at index 0 and gets handle 1 + 1 = 2.
  perfis.push_back(Json{{"nome", nome}, {"aplicacoes", Json::array()}, {"ajustes", Json::object()}});
  *perfil = reinterpret_cast<nv::Handle>(static_cast<std::uintptr_t>(perfis.size() + 1));
  return responder(linha + " perfil=" + numero(static_cast<std::int64_t>(perfis.size() + 1)), so::NVAPI_OK);
}

nv::Status criar_aplicacao(nv::Handle sessao, nv::Handle perfil, nv::AplicacaoNvdrs* dados) {
  const std::string linha = "NvAPI_DRS_CreateApplication sessao=" + h(sessao) + " perfil=" + h(perfil) + " " +
                            bytes("NVDRS_APPLICATION", dados, dados ? sizeof *dados : 0);
  nv::Status s = so::NVAPI_OK;
  if (falhar("NvAPI_DRS_CreateApplication", linha, s)) return s;
  if (!dados) return responder(linha, so::NVAPI_INVALID_ARGUMENT);
  if (dados->versao != nv::VERSAO_DA_APLICACAO) return responder(linha, so::NVAPI_INCOMPATIBLE_STRUCT_VERSION);
  if (!terminado(dados->nome) || !dados->nome[0]) return responder(linha, so::NVAPI_INVALID_ARGUMENT);
  const std::string app = texto(dados->nome);
  std::lock_guard g(trava);
  Sessao* x = sessao_de(sessao);
  Json* p = x ? perfil_de(*x, perfil) : nullptr;
  // The base profile applies to everything and takes no applications. A non-null `p` also means
  // that the session is loaded and that "perfis" exists, which the loop below relies on.
  if (!p || reinterpret_cast<std::uintptr_t>(perfil) == PERFIL_BASE) return responder(linha, so::NVAPI_INVALID_HANDLE);
  // Searches every profile, the target included, so an application belongs to one at most. Only
  // whole names are compared, ignoring case: with "jogo.exe" stored, "JOGO.EXE" is refused but
  // "C:\J\jogo.exe" is accepted, although mesma_aplicacao would match them.
  for (const auto& q : x->estado["perfis"])
    for (const auto& a : q.value("aplicacoes", Json::array()))
      if (minusculas(a.get<std::string>()) == minusculas(app)) return responder(linha, so::NVAPI_EXECUTABLE_ALREADY_IN_USE);
  (*p)["aplicacoes"].push_back(app);
  return responder(linha, so::NVAPI_OK);
}

nv::Status apagar_perfil(nv::Handle sessao, nv::Handle perfil) {
  const std::string linha = "NvAPI_DRS_DeleteProfile sessao=" + h(sessao) + " perfil=" + h(perfil);
  nv::Status s = so::NVAPI_OK;
  if (falhar("NvAPI_DRS_DeleteProfile", linha, s)) return s;
  std::lock_guard g(trava);
  Sessao* x = sessao_de(sessao);
  const auto i = reinterpret_cast<std::uintptr_t>(perfil);
  // The tests run in this order so that the list is measured only when it exists and the index is
  // 0 or more. Handles 0 and 1 are refused, so the base profile cannot be deleted.
  if (!x || !x->carregada || i < 2 || !x->estado.contains("perfis") || i - 2 >= x->estado["perfis"].size())
    return responder(linha, so::NVAPI_INVALID_HANDLE);
  // The profiles after it move down one place, and so do their handles: with two profiles,
  // deleting handle 2 turns the former 3 into 2. Look the others up again after a deletion.
  x->estado["perfis"].erase(i - 2);
  return responder(linha, so::NVAPI_OK);
}

nv::Status enumerar_telas(std::uint32_t indice, nv::Handle* tela) {
  const std::string linha = "NvAPI_EnumNvidiaDisplayHandle indice=" + numero(indice);
  nv::Status s = so::NVAPI_OK;
  if (falhar("NvAPI_EnumNvidiaDisplayHandle", linha, s)) return s;
  if (!tela) return responder(linha, so::NVAPI_INVALID_ARGUMENT);
  const Json saidas = substituto::ler_estado(ARQUIVO).value("saidas", Json::array());
  // This is how the caller's loop ends: with two outputs, indices 0 and 1 give handles 0x100 and
  // 0x101, and index 2 ends the enumeration. No outputs at all ends it at index 0.
  if (indice >= saidas.size()) return responder(linha, so::NVAPI_END_ENUMERATION);
  *tela = reinterpret_cast<nv::Handle>(static_cast<std::uintptr_t>(0x100 + indice));
  return responder(linha + " tela=" + numero(0x100 + indice), so::NVAPI_OK);
}

// The output of a display handle, or none.
Json* saida_de(Json& e, nv::Handle tela) {
  const auto x = reinterpret_cast<std::uintptr_t>(tela);
  // Undoes the numbering of enumerar_telas: 0x101 is index 1. The result points into `e`, so a
  // change made through it reaches the file only if the caller writes `e` back.
  if (!e.contains("saidas") || x < 0x100 || x - 0x100 >= e["saidas"].size()) return nullptr;
  return &e["saidas"][x - 0x100];
}

nv::Status ler_vibracao(nv::Handle tela, std::uint32_t saida, nv::VibracaoDigital* info) {
  const std::string linha = "NvAPI_GetDVCInfoEx tela=" + h(tela) + " saida=" + numero(saida) + " " +
                            bytes("NV_DISPLAY_DVC_INFO_EX", info, info ? sizeof *info : 0);
  nv::Status s = so::NVAPI_OK;
  if (falhar("NvAPI_GetDVCInfoEx", linha, s)) return s;
  if (!info) return responder(linha, so::NVAPI_INVALID_ARGUMENT);
  if (info->versao != nv::VERSAO_DA_VIBRACAO) return responder(linha, so::NVAPI_INCOMPATIBLE_STRUCT_VERSION);
  // Read from the file and not from a session, so a level set by definir_vibracao shows at once.
  Json e = substituto::ler_estado(ARQUIVO);
  Json* x = saida_de(e, tela);
  if (!x) return responder(linha, so::NVAPI_INVALID_HANDLE);
  // Only output 0 is answered. The display handle is checked first, so a wrong handle is reported
  // before a wrong output.
  if (saida != 0) return responder(linha, so::NVAPI_INVALID_ARGUMENT);
  *info = {nv::VERSAO_DA_VIBRACAO, x->value("atual", 0), x->value("minimo", 0), x->value("maximo", 63),
           x->value("padrao", 0)};
  return responder(linha + " atual=" + numero(info->atual), so::NVAPI_OK);
}

nv::Status definir_vibracao(nv::Handle tela, std::uint32_t saida, nv::VibracaoDigital* info) {
  const std::string linha = "NvAPI_SetDVCLevelEx tela=" + h(tela) + " saida=" + numero(saida) + " " +
                            bytes("NV_DISPLAY_DVC_INFO_EX", info, info ? sizeof *info : 0);
  nv::Status s = so::NVAPI_OK;
  if (falhar("NvAPI_SetDVCLevelEx", linha, s)) return s;
  if (!info) return responder(linha, so::NVAPI_INVALID_ARGUMENT);
  if (info->versao != nv::VERSAO_DA_VIBRACAO) return responder(linha, so::NVAPI_INCOMPATIBLE_STRUCT_VERSION);
  // The file is read, changed and written under the lock, so two calls at once cannot undo each
  // other's level.
  std::lock_guard g(trava);
  Json e = substituto::ler_estado(ARQUIVO);
  Json* x = saida_de(e, tela);
  if (!x) return responder(linha, so::NVAPI_INVALID_HANDLE);
  const int minimo = x->value("minimo", 0), maximo = x->value("maximo", 63), padrao = x->value("padrao", 0);
  // The predefined level is accepted even when it lies outside the range: with minimum 1, maximum
  // 63 and predefined 0, a level of 0 passes and 64 is refused. Only `atual` is taken from the
  // record; the limits are the file's.
  if (saida != 0 || info->atual < std::min(minimo, padrao) || info->atual > std::max(maximo, padrao))
    return responder(linha, so::NVAPI_INVALID_ARGUMENT);
  (*x)["atual"] = info->atual;
  substituto::gravar_estado(ARQUIVO, e);
  return responder(linha, so::NVAPI_OK);
}

// Answers NVAPI_ERROR to every call without touching the record, and does not consult the state
// file.
nv::Status info_do_perfil(nv::Handle, nv::Handle, nv::PerfilNvdrs*) {
  return responder("NvAPI_DRS_GetProfileInfo", so::NVAPI_ERROR);
}

}  // extern "C"

// Unused when SEM_CONSULTA leaves out the export. The names must be spelled as in nv::INTERFACES,
// through which the lookup comes. The casts to void* drop the signatures, so the compiler no
// longer checks that a function agrees with the type its caller uses.
[[maybe_unused]] void* funcao_de(std::string_view nome) {
  static const std::map<std::string_view, void*> funcoes = {
      {"NvAPI_Initialize", reinterpret_cast<void*>(&inicializar)},
      {"NvAPI_EnumPhysicalGPUs", reinterpret_cast<void*>(&enumerar_placas)},
      {"NvAPI_DRS_CreateSession", reinterpret_cast<void*>(&criar_sessao)},
      {"NvAPI_DRS_DestroySession", reinterpret_cast<void*>(&destruir_sessao)},
      {"NvAPI_DRS_LoadSettings", reinterpret_cast<void*>(&carregar_ajustes)},
      {"NvAPI_DRS_SaveSettings", reinterpret_cast<void*>(&salvar_ajustes)},
      {"NvAPI_DRS_GetBaseProfile", reinterpret_cast<void*>(&perfil_base)},
      {"NvAPI_DRS_GetSetting", reinterpret_cast<void*>(&ler_ajuste)},
      {"NvAPI_DRS_SetSetting", reinterpret_cast<void*>(&gravar_ajuste)},
      {"NvAPI_DRS_RestoreProfileDefaultSetting", reinterpret_cast<void*>(&restaurar_padrao)},
      {"NvAPI_DRS_GetSettingNameFromId", reinterpret_cast<void*>(&nome_do_ajuste)},
      {"NvAPI_DRS_GetProfileInfo", reinterpret_cast<void*>(&info_do_perfil)},
      {"NvAPI_DRS_FindApplicationByName", reinterpret_cast<void*>(&achar_aplicacao)},
      {"NvAPI_DRS_FindProfileByName", reinterpret_cast<void*>(&achar_perfil)},
      {"NvAPI_DRS_CreateProfile", reinterpret_cast<void*>(&criar_perfil)},
      {"NvAPI_DRS_CreateApplication", reinterpret_cast<void*>(&criar_aplicacao)},
      {"NvAPI_DRS_DeleteProfile", reinterpret_cast<void*>(&apagar_perfil)},
      {"NvAPI_EnumNvidiaDisplayHandle", reinterpret_cast<void*>(&enumerar_telas)},
      {"NvAPI_GetDVCInfoEx", reinterpret_cast<void*>(&ler_vibracao)},
      {"NvAPI_SetDVCLevelEx", reinterpret_cast<void*>(&definir_vibracao)},
  };
  auto it = funcoes.find(nome);
  return it == funcoes.end() ? nullptr : it->second;
}

}  // namespace

#ifndef SEM_CONSULTA
extern "C" __declspec(dllexport) void* nvapi_QueryInterface(std::uint32_t id) {
  const Json e = substituto::ler_estado(ARQUIVO);
  // Ids listed here answer null, as with a driver that lacks the function. The state is read at
  // each query, so a test can change the list without reloading the library.
  std::vector<std::uint32_t> ausentes = e.value("ausentes", std::vector<std::uint32_t>{});
  // A driver without per-game profiles lacks their whole group.
  if (!e.value("perfis_por_jogo", true))
    for (const auto& i : nv::INTERFACES)
      if (i.papel == nv::Papel::PorJogo) ausentes.push_back(i.id);
  char c[16];
  std::snprintf(c, sizeof c, "0x%08X", id);
  // Only ids declared in nv::INTERFACES are known. A known id set as missing and an unknown one
  // both answer null; the log tells them apart by "ausente" and "desconhecida".
  for (const auto& i : nv::INTERFACES)
    if (i.id == id) {
      const bool falta = std::find(ausentes.begin(), ausentes.end(), id) != ausentes.end();
      anotar(std::string("nvapi_QueryInterface ") + c + " " + std::string(i.nome) + (falta ? " ausente" : ""));
      return falta ? nullptr : funcao_de(i.nome);
    }
  anotar(std::string("nvapi_QueryInterface ") + c + " desconhecida");
  return nullptr;
}
#endif

// Returning FALSE on process attach makes the loading fail, so the caller gets no module at all.
// With "carga" 2 it does load, and the failure comes later from NvAPI_Initialize.
BOOL WINAPI DllMain(HINSTANCE, DWORD motivo, LPVOID) {
  if (motivo == DLL_PROCESS_ATTACH) {
    // A driver that is not there: the library does not load.
    if (substituto::ler_estado(ARQUIVO).value("carga", 0) == 1) return FALSE;
  }
  return TRUE;
}
