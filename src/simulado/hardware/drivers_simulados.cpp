/*
 * Plays the NVIDIA, AMD and Intel driver libraries on top of a simulated machine whose registry
 * holds each vendor's state as one JSON text. A reader turns that text into a plain struct, with
 * defaults taken from the simulated hardware while nothing is stored, and a writer stores the
 * whole struct again. NVIDIA profile edits go through a session: carregar_ajustes copies the state
 * in, edits touch that copy, and salvar_ajustes writes it back. Each write also records the NVIDIA
 * and AMD texts with their time, and driver_no_jogo and afmf_no_tempo answer from that record. The
 * machine's fault rules can replace a call's answer, and a log and a ledger keep what callers did.
 */
#include "simulado/hardware/drivers_simulados.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <stdexcept>

#include "base/textos.hpp"
#include "simulado/hardware/hardware_simulado.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/registro/registro_guardado.hpp"

namespace quelmo::so::simulado {
namespace {

using Json = nlohmann::json;

// One value per vendor sits under this key: "Nvidia", "Amd" and "Intel", each holding a JSON text.
constexpr std::string_view CHAVE = R"(SIMULADO\Drivers)";

// No stored value and a text that is not JSON give the same empty answer, so in both cases the
// readers fall back to what the hardware suggests. The text is copied out inside the query because
// the pointer belongs to the machine's state, and it is parsed afterwards.
std::optional<Json> ler_json(Maquina& m, std::string_view nome) {
  auto t = m.consultar([&](const EstadoDaMaquina& e) -> std::optional<std::string> {
    const ValorDoRegistro* v = ler_valor(e.registro, Raiz::HKLM, CHAVE, nome);
    return v ? texto_do_valor(*v) : std::nullopt;
  });
  if (!t) return std::nullopt;
  // The false argument makes the parser return a discarded value instead of throwing on bad text.
  auto j = Json::parse(*t, nullptr, false);
  if (j.is_discarded()) return std::nullopt;
  return j;
}

// Takes the state itself, so it can run inside a query or change that is already under way. A
// missing value reads as the empty text.
std::string texto_guardado(const EstadoDaMaquina& e, std::string_view nome) {
  const ValorDoRegistro* v = ler_valor(e.registro, Raiz::HKLM, CHAVE, nome);
  return v ? texto_do_valor(*v).value_or("") : "";
}

constexpr std::size_t MUDANCAS_DE_DRIVER_GUARDADAS = 256;

// Stores one vendor's text and adds a history entry in the same change, so the registry and the
// history cannot disagree. An Intel write adds an entry too, repeating the NVIDIA and AMD texts as
// they are.
ResultadoDoSo<void> gravar_json(Maquina& m, std::string_view nome, const Json& j) {
  const std::int64_t agora = m.agora_utc_ns();
  return m.mudar([&](EstadoDaMaquina& e) -> ResultadoDoSo<void> {
    // The frame model reads a game's driver settings as they stood at its start, so each change is kept.
    auto& v = e.quadros.drivers;
    // The first write also records what stood before it, dated at the lowest possible time. This
    // must come before definir_valor, or a process started earlier would be given the new
    // settings.
    if (v.empty()) v.push_back({std::numeric_limits<std::int64_t>::min(), texto_guardado(e, "Nvidia"), texto_guardado(e, "Amd")});
    definir_valor(e.registro, Raiz::HKLM, CHAVE, nome, valor_sz(j.dump()));
    v.push_back({agora, texto_guardado(e, "Nvidia"), texto_guardado(e, "Amd")});
    // Trims from the second entry on, because the first one guarantees that any time asked for has
    // an entry at or before it. With 257 entries, one is removed: the one at index 1.
    if (v.size() > MUDANCAS_DE_DRIVER_GUARDADAS) v.erase(v.begin() + 1, v.begin() + 1 + static_cast<std::ptrdiff_t>(v.size() - MUDANCAS_DE_DRIVER_GUARDADAS));
    return {};
  });
}

// A card running on Windows' basic display driver has no vendor driver, so no vendor library either.
bool com_driver_do_fabricante(const PlacaSimulada& p, std::string_view fabricante) {
  // The vendor is looked for as a piece of the PnP id, such as VEN_10DE, in the exact case given.
  return p.id_pnp.find(fabricante) != std::string::npos && p.nome.find("Basic Display") == std::string::npos;
}

bool tem_placa(Maquina& m, std::string_view fabricante) {
  return std::ranges::any_of(ler_hardware(m).placas,
                             [&](const PlacaSimulada& p) { return com_driver_do_fabricante(p, fabricante); });
}

// What loading the vendor's library answers: as stored once something set it, else loaded only beside
// the vendor's own card.
std::uint32_t carga_do_driver(Maquina& m, const std::optional<Json>& guardado, std::string_view fabricante) {
  // A stored text without "carga" counts as loaded (0). With nothing stored, a matching card gives
  // 0 and no matching card gives 1.
  if (guardado) return guardado->value("carga", 0u);
  return tem_placa(m, fabricante) ? 0 : 1;
}

// The display names its card by index; an index past the card list belongs to no vendor.
bool da_placa(const HardwareSimulado& h, const TelaSimulada& t, std::string_view fabricante) {
  return t.placa < h.placas.size() && com_driver_do_fabricante(h.placas[t.placa], fabricante);
}

// One output with default values for each desktop display on an NVIDIA card, in display order.
// Displays outside the desktop are left out, so output numbers can differ from display numbers.
std::vector<SaidaSimuladaNvidia> saidas_usuais(Maquina& m) {
  const HardwareSimulado h = ler_hardware(m);
  std::vector<SaidaSimuladaNvidia> v;
  for (const auto& t : h.telas)
    if (da_placa(h, t, "VEN_10DE") && (t.estado & TELA_NA_AREA_DE_TRABALHO)) v.push_back({});
  return v;
}

// Unlike the NVIDIA outputs, an AMD display outside the desktop stays in the list, but without
// colour control and without ranges. The name is the first monitor's description, or empty with no
// monitor.
std::vector<TelaSimuladaAmd> telas_usuais_amd(Maquina& m) {
  const HardwareSimulado h = ler_hardware(m);
  std::vector<TelaSimuladaAmd> v;
  for (const auto& t : h.telas) {
    if (!da_placa(h, t, "VEN_1002")) continue;
    const bool ligada = t.estado & TELA_NA_AREA_DE_TRABALHO;
    v.push_back({t.monitores.empty() ? std::string() : t.monitores.front().descricao, ligada,
                 ligada ? faixas_usuais_amd() : std::map<std::uint32_t, FaixaSimuladaAmd>{}});
  }
  return v;
}

// The position is the CorAmd number and the text is the JSON key, so the order has to follow the
// enum. A stored key that is no longer listed here is dropped on reading.
constexpr std::string_view NOMES_DAS_CORES_AMD[] = {"Saturacao", "Matiz", "Brilho", "Contraste", "Temperatura"};

// The inverse of nome_da_cor_amd, matching the exact letters. An unknown name gives nothing, so
// the number 0 stays free to mean the first colour.
std::optional<std::uint32_t> cor_amd_do_nome(std::string_view nome) {
  for (std::uint32_t i = 0; i < std::size(NOMES_DAS_CORES_AMD); ++i)
    if (NOMES_DAS_CORES_AMD[i] == nome) return i;
  return std::nullopt;
}

// Ranges are keyed by colour name. A number outside the name table is written as "?", which
// telas_amd_de_json then skips.
Json telas_amd_para_json(const std::vector<TelaSimuladaAmd>& telas) {
  Json v = Json::array();
  for (const auto& t : telas) {
    Json f = Json::object();
    for (const auto& [c, x] : t.faixas)
      f[std::string(nome_da_cor_amd(c))] = Json{{"suportado", x.suportado}, {"atual", x.atual}, {"minimo", x.minimo},
                                                {"maximo", x.maximo}, {"passo", x.passo}};
    v.push_back(Json{{"nome", t.nome}, {"cor", t.cor}, {"faixas", f}});
  }
  return v;
}

// Fields left out of a hand-written text get defaults: the display has colour control, and a range
// is supported with step 1 and zeros elsewhere.
std::vector<TelaSimuladaAmd> telas_amd_de_json(const Json& v) {
  std::vector<TelaSimuladaAmd> telas;
  for (const auto& t : v) {
    TelaSimuladaAmd x{t.value("nome", ""), t.value("cor", true), {}};
    // Held in a named variable because items() only refers to its object; called on a temporary,
    // it would leave the loop reading a destroyed value. The other loops over items() do the same.
    const Json faixas = t.value("faixas", Json::object());
    for (auto& [k, f] : faixas.items())
      if (auto c = cor_amd_do_nome(k))
        x.faixas[*c] = {f.value("suportado", true), f.value("atual", 0), f.value("minimo", 0), f.value("maximo", 0),
                        f.value("passo", 1)};
    telas.push_back(std::move(x));
  }
  return telas;
}

// JSON object keys are texts, so setting ids are written in decimal: 0x10835002 becomes
// "277041154". ajuste_de looks settings up by that same form, so both have to change together.
Json para_json(const PerfilSimuladoNvidia& p) {
  Json a = Json::object();
  for (auto [id, v] : p.ajustes) a[std::to_string(id)] = v;
  Json j{{"nome", p.nome}, {"aplicacoes", p.aplicacoes}, {"ajustes", a}};
  // Written only when there are some; perfil_de reads a missing key as an empty map, so the round
  // trip gives the same profile.
  if (!p.predefinidos.empty()) {
    Json d = Json::object();
    for (auto [id, v] : p.predefinidos) d[std::to_string(id)] = v;
    j["predefinidos"] = d;
  }
  return j;
}
// The inverse of para_json. Setting keys must be decimal numbers, since std::stoul throws on a
// text that does not start with one.
PerfilSimuladoNvidia perfil_de(const Json& j) {
  PerfilSimuladoNvidia p;
  p.nome = j.value("nome", "");
  p.aplicacoes = j.value("aplicacoes", std::vector<std::string>{});
  const Json ajustes = j.value("ajustes", Json::object());
  for (auto& [k, v] : ajustes.items()) p.ajustes[std::stoul(k)] = v.get<std::uint32_t>();
  const Json predefinidos = j.value("predefinidos", Json::object());
  for (auto& [k, v] : predefinidos.items()) p.predefinidos[std::stoul(k)] = v.get<std::uint32_t>();
  return p;
}

// The fallback for nome_do_ajuste when the stored state does not name a setting. The map is built
// once, on first use, and handed out by reference.
const std::map<std::uint32_t, std::string>& nomes_usuais() {
  static const std::map<std::uint32_t, std::string> n = {
      {0x1057EB71, "Power management mode"}, {0x007BA09E, "Maximum pre-rendered frames"},
      {0x00CE2691, "Texture filtering - Quality"}, {0x00A879CF, "Vertical Sync"},
      {0x00198FFF, "Shader Cache"}, {0x00AC8497, "Shader disk cache maximum size"},
      {0x0064B541, "Preferred refresh rate"}, {0x10444444, "NVIDIA Quality upscaling"},
      {0x10835002, "Frame Rate Limiter"}, {0xB0D384C0, "Smooth Motion"}};
  return n;
}

// The call log every fake keeps.
class Registrador {
 public:
  void anotar(std::string chamada) {
    std::lock_guard g(m_);
    chamadas_.push_back(std::move(chamada));
  }
  // Returns a copy made under the lock, so a test can read the log while another thread is still
  // calling the driver.
  std::vector<std::string> chamadas() const {
    std::lock_guard g(m_);
    return chamadas_;
  }

 private:
  mutable std::mutex m_;
  std::vector<std::string> chamadas_;
};

// Asks the machine whether this call has to fail, and turns the rule's code into the vendor's own
// status type. An empty answer means the call goes on. Callers ask before taking their own lock,
// so a hanging call does not keep other threads out of the sessions.
template <class R>
std::optional<R> falha_de(Maquina& m, std::string_view operacao, std::string_view alvo = "*") {
  if (auto e = m.falha_para(operacao, alvo)) {
    // A hung driver: the call returns only when the test lets the hangs go.
    if (e->tipo == EfeitoDeFalha::Tipo::Travar) {
      m.travar();
      // Once released, the hung call still fails with -1 and does none of its work. Loading and
      // saving in the NVIDIA driver handle a hang themselves, because there the work goes on
      // afterwards.
      return static_cast<R>(-1);
    }
    // A library that faults inside the call: the exception crosses into the caller.
    if (e->tipo == EfeitoDeFalha::Tipo::Lancar)
      throw std::runtime_error(fmt::format("falha simulada dentro de {}", operacao));
    return static_cast<R>(e->codigo);
  }
  return std::nullopt;
}

// ---- NVIDIA ----

// As the driver matches applications: a full path finds an application stored by its file name and
// the reverse, case ignored.
bool mesma_aplicacao(std::string_view guardada, std::string_view pedida) {
  if (base::iguais_sem_caixa(guardada, pedida)) return true;
  const bool caminho_g = guardada.find_first_of("\\/") != std::string_view::npos;
  const bool caminho_p = pedida.find_first_of("\\/") != std::string_view::npos;
  // Two paths, or two bare names, have already been compared in full, so nothing else can match.
  // C:\A\jogo.exe matches jogo.exe but not D:\B\jogo.exe.
  if (caminho_g == caminho_p) return false;
  return base::iguais_sem_caixa(base::nome_de(caminho_g ? guardada : pedida), caminho_g ? pedida : guardada);
}

// A profile handle is 0 for the base profile and the position plus 1 for the others. Sessions are
// independent copies: an edit in one is not seen by another until it is saved there and loaded
// again here.
class NvidiaSimuladaDriver : public DriverNvidia, public Registrador {
 public:
  explicit NvidiaSimuladaDriver(std::shared_ptr<Maquina> m) : m_(std::move(m)) {}

  // Answers 0 when ready, the stored load code when the library itself does not load, and 2 when
  // initialisation or a required interface fails. The steps run in the order a caller of the
  // library meets them, so the log shows how far a failed load got.
  std::uint32_t carregar() override {
    anotar("carregar");
    // A slow load: it goes on once let go.
    if (auto e = m_->falha_para("nvidia.carregar", "*"); e && e->tipo == EfeitoDeFalha::Tipo::Travar) m_->travar();
    // Read after a possible hang, so a state changed while the load was held is the one that
    // counts.
    const NvidiaSimulada n = ler_nvidia_simulada(*m_);
    if (n.carga != 0) return n.carga;
    // Logs the question as well as answering it. The loop below stops at the first missing
    // interface, so later ones do not appear in the log.
    const auto falta = [&](std::uint32_t id) {
      anotar(fmt::format("consultar 0x{:08X}", id));
      return std::find(n.ausentes.begin(), n.ausentes.end(), id) != n.ausentes.end();
    };
    if (falta(id_nvapi("NvAPI_Initialize"))) return 2;
    anotar("inicializar");
    if (n.inicializa != 0) return 2;
    for (const auto& i : INTERFACES_NVAPI)
      if (i.papel == PapelNvapi::Obrigatoria && falta(i.id)) return 2;
    return 0;
  }
  // Per-game profiles need both every interface with that role and the stored flag. A missing one
  // does not fail carregar, which checks the required role alone.
  bool tem_perfis_por_jogo() override {
    const NvidiaSimulada n = ler_nvidia_simulada(*m_);
    for (const auto& i : INTERFACES_NVAPI)
      if (i.papel == PapelNvapi::PorJogo && std::find(n.ausentes.begin(), n.ausentes.end(), i.id) != n.ausentes.end())
        return false;
    return n.perfis_por_jogo;
  }

  // A refusal is logged with its status, and s is then left as it was. A new session starts empty
  // and not loaded, so settings cannot be read or written through it before carregar_ajustes.
  StatusNvapi criar_sessao(SessaoNvidia& s) override {
    if (auto f = falha_de<StatusNvapi>(*m_, "nvidia.criar_sessao")) {
      anotar(fmt::format("criar_sessao recusada {}", *f));
      return *f;
    }
    anotar("criar_sessao");
    std::lock_guard g(t_);
    // Incremented before use, so the first handle is 0x1001 and a destroyed session's number is
    // not given out again.
    s = ++proxima_;
    sessoes_[s] = {};
    return NVAPI_OK;
  }
  // Edits that were not saved go away with the session. Destroying the same handle twice gives the
  // invalid-handle status the second time.
  StatusNvapi destruir_sessao(SessaoNvidia s) override {
    anotar(fmt::format("destruir_sessao {}", s));
    std::lock_guard g(t_);
    return sessoes_.erase(s) ? NVAPI_OK : NVAPI_INVALID_HANDLE;
  }
  // Replaces the session's copy, so edits made since the last load or save are lost. The machine
  // is read before t_ is taken, which keeps the session lock from being held during a machine
  // call.
  StatusNvapi carregar_ajustes(SessaoNvidia s) override {
    anotar("carregar_ajustes");
    if (auto f = falha_de<StatusNvapi>(*m_, "nvidia.carregar_ajustes")) return *f;
    const NvidiaSimulada n = ler_nvidia_simulada(*m_);
    std::lock_guard g(t_);
    auto it = sessoes_.find(s);
    if (it == sessoes_.end()) return NVAPI_INVALID_HANDLE;
    it->second.estado = n;
    it->second.carregada = true;
    return NVAPI_OK;
  }
  // The session's whole copy replaces the stored text, load code and outputs included, not just
  // the profiles that were edited.
  StatusNvapi salvar_ajustes(SessaoNvidia s) override {
    anotar("salvar_ajustes");
    // "travar" here is a slow save: it lands once the hangs are let go.
    if (auto e = m_->falha_para("nvidia.salvar_ajustes", "*"); e && e->tipo == EfeitoDeFalha::Tipo::Travar) {
      m_->travar();
    } else if (e) {
      if (e->tipo == EfeitoDeFalha::Tipo::Lancar) throw std::runtime_error("falha simulada dentro de nvidia.salvar_ajustes");
      return static_cast<StatusNvapi>(e->codigo);
    }
    // Checked after the fault rules and before the session, so a process that is not elevated gets
    // the privilege status even with a bad handle. Its edits stay in the session.
    if (!m_->consultar([](const EstadoDaMaquina& e) { return e.elevado; })) return NVAPI_INVALID_USER_PRIVILEGE;
    // The copy is taken under the lock and written after its release, so t_ is not held while the
    // machine changes.
    NvidiaSimulada n;
    {
      std::lock_guard g(t_);
      auto it = sessoes_.find(s);
      if (it == sessoes_.end() || !it->second.carregada) return NVAPI_INVALID_HANDLE;
      n = it->second.estado;
    }
    definir_nvidia_simulada(*m_, n);
    return NVAPI_OK;
  }
  StatusNvapi perfil_base(SessaoNvidia s, PerfilNvidiaDoDriver& p) override {
    anotar("perfil_base");
    if (auto f = falha_de<StatusNvapi>(*m_, "nvidia.perfil_base")) return *f;
    std::lock_guard g(t_);
    if (!sessao(s)) return NVAPI_INVALID_HANDLE;
    p = 0;  // handle 0 is the base profile; others are index + 1 by name
    return NVAPI_OK;
  }
  // Sees only values set in the profile itself. A setting that has just a predefined value is
  // reported as not found here, while ler_ajuste_com_origem returns it. On failure v keeps its old
  // content.
  StatusNvapi ler_ajuste(SessaoNvidia s, PerfilNvidiaDoDriver p, std::uint32_t id, std::uint32_t& v) override {
    std::lock_guard g(t_);
    auto* pf = perfil(s, p);
    if (!pf) return NVAPI_INVALID_HANDLE;
    auto it = pf->ajustes.find(id);
    if (it == pf->ajustes.end()) return NVAPI_SETTING_NOT_FOUND;
    v = it->second;
    return NVAPI_OK;
  }
  // Counts the cards in the hardware rather than anything in the stored NVIDIA text. A card on the
  // basic display driver is not counted, and a count of zero is reported as an error.
  StatusNvapi enumerar_gpus(std::uint32_t& quantas) override {
    anotar("enumerar_gpus");
    quantas = 0;
    if (auto f = falha_de<StatusNvapi>(*m_, "nvidia.enumerar_gpus")) return *f;
    for (const auto& placa : ler_hardware(*m_).placas)
      if (com_driver_do_fabricante(placa, "VEN_10DE")) ++quantas;
    return quantas ? NVAPI_OK : NVAPI_NVIDIA_DEVICE_NOT_FOUND;
  }
  // A value set in the profile wins over the predefined one, and the flag says whether the result
  // equals the predefined one. With 1 predefined: nothing set gives {1, true}, 1 set gives {1,
  // true}, and 2 set gives {2, false}.
  StatusNvapi ler_ajuste_com_origem(SessaoNvidia s, PerfilNvidiaDoDriver p, std::uint32_t id,
                                    AjusteLidoNvidia& a) override {
    if (auto f = falha_de<StatusNvapi>(*m_, "nvidia.ler_ajuste", fmt::format("0x{:08X}", id))) return *f;
    std::lock_guard g(t_);
    auto* pf = perfil(s, p);
    if (!pf) return NVAPI_INVALID_HANDLE;
    const auto padrao = pf->predefinidos.find(id);
    if (auto it = pf->ajustes.find(id); it != pf->ajustes.end()) {
      a = {it->second, padrao != pf->predefinidos.end() && padrao->second == it->second};
      return NVAPI_OK;
    }
    if (padrao == pf->predefinidos.end()) return NVAPI_SETTING_NOT_FOUND;
    a = {padrao->second, true};
    return NVAPI_OK;
  }
  // Changes the session's copy alone. The fault rule is asked with the id in eight hex digits,
  // such as 0x10835002, so a test can refuse one setting and let the rest through.
  StatusNvapi gravar_ajuste(SessaoNvidia s, PerfilNvidiaDoDriver p, std::uint32_t id, std::uint32_t v) override {
    anotar(fmt::format("gravar_ajuste {} 0x{:08X} {}", p, id, v));
    if (auto f = falha_de<StatusNvapi>(*m_, "nvidia.gravar_ajuste", fmt::format("0x{:08X}", id))) return *f;
    std::lock_guard g(t_);
    auto* pf = perfil(s, p);
    if (!pf) return NVAPI_INVALID_HANDLE;
    pf->ajustes[id] = v;
    return NVAPI_OK;
  }
  // Removes the set value, so the predefined one shows again if there is one. Restoring a setting
  // that was not set also succeeds.
  StatusNvapi restaurar_padrao(SessaoNvidia s, PerfilNvidiaDoDriver p, std::uint32_t id) override {
    anotar(fmt::format("restaurar_padrao {} 0x{:08X}", p, id));
    if (auto f = falha_de<StatusNvapi>(*m_, "nvidia.restaurar_padrao", fmt::format("0x{:08X}", id))) return *f;
    std::lock_guard g(t_);
    auto* pf = perfil(s, p);
    if (!pf) return NVAPI_INVALID_HANDLE;
    pf->ajustes.erase(id);
    return NVAPI_OK;
  }
  // A name in the stored state wins over the usual list. An empty stored name hides the usual one:
  // the call then answers not found, which lets a test play a driver that does not know the
  // setting.
  StatusNvapi nome_do_ajuste(std::uint32_t id, std::string& nome) override {
    const NvidiaSimulada n = ler_nvidia_simulada(*m_);
    if (std::find(n.ausentes.begin(), n.ausentes.end(), id_nvapi("NvAPI_DRS_GetSettingNameFromId")) != n.ausentes.end())
      return NVAPI_NO_IMPLEMENTATION;
    if (auto it = n.nomes.find(id); it != n.nomes.end()) {
      nome = it->second;
      return nome.empty() ? NVAPI_SETTING_NOT_FOUND : NVAPI_OK;
    }
    auto it = nomes_usuais().find(id);
    if (it == nomes_usuais().end()) return NVAPI_SETTING_NOT_FOUND;
    nome = it->second;
    return NVAPI_OK;
  }
  // Matches as mesma_aplicacao does, so the caller may pass a full path or a file name. If several
  // profiles list the application, the first in stored order is returned.
  StatusNvapi achar_aplicacao(SessaoNvidia s, std::string_view app, PerfilNvidiaDoDriver& p) override {
    anotar(fmt::format("achar_aplicacao {}", app));
    return achar_perfil_que(
        s, p, NVAPI_EXECUTABLE_NOT_FOUND, [app](const PerfilSimuladoNvidia& pf) {
          return std::any_of(pf.aplicacoes.begin(), pf.aplicacoes.end(),
                             [app](const std::string& a) { return mesma_aplicacao(a, app); });
        });
  }
  // Profile names have to be equal letter for letter, unlike application names. The base profile
  // is not searched.
  StatusNvapi achar_perfil(SessaoNvidia s, std::string_view nome, PerfilNvidiaDoDriver& p) override {
    anotar(fmt::format("achar_perfil {}", nome));
    return achar_perfil_que(s, p, NVAPI_PROFILE_NOT_FOUND,
                            [nome](const PerfilSimuladoNvidia& pf) { return pf.nome == nome; });
  }
  StatusNvapi criar_perfil(SessaoNvidia s, std::string_view nome, PerfilNvidiaDoDriver& p) override {
    anotar(fmt::format("criar_perfil {}", nome));
    std::lock_guard g(t_);
    auto* ss = sessao(s);
    if (!ss) return NVAPI_INVALID_HANDLE;
    for (const auto& x : ss->estado.perfis)
      if (x.nome == nome) return NVAPI_PROFILE_NAME_IN_USE;
    ss->estado.perfis.push_back({std::string(nome), {}, {}, {}});
    // The new profile is the last one, so the size after the insertion is its handle: added to two
    // profiles, it becomes 3.
    p = ss->estado.perfis.size();
    return NVAPI_OK;
  }
  StatusNvapi criar_aplicacao(SessaoNvidia s, PerfilNvidiaDoDriver p, std::string_view app) override {
    anotar(fmt::format("criar_aplicacao {} {}", p, app));
    std::lock_guard g(t_);
    auto* pf = perfil(s, p);
    // The base profile takes no applications, so handle 0 is refused even though perfil() accepts
    // it.
    if (!pf || p == 0) return NVAPI_INVALID_HANDLE;
    pf->aplicacoes.emplace_back(app);
    return NVAPI_OK;
  }
  // Later profiles move down one place, and their handles with them. After deleting 2 out of 3,
  // the old 3 answers to 2 and 3 is invalid, so handles have to be looked up again.
  StatusNvapi apagar_perfil(SessaoNvidia s, PerfilNvidiaDoDriver p) override {
    anotar(fmt::format("apagar_perfil {}", p));
    if (auto f = falha_de<StatusNvapi>(*m_, "nvidia.apagar_perfil")) return *f;
    std::lock_guard g(t_);
    auto* ss = sessao(s);
    if (!ss || p == 0 || p > ss->estado.perfis.size()) return NVAPI_INVALID_HANDLE;
    ss->estado.perfis.erase(ss->estado.perfis.begin() + static_cast<std::ptrdiff_t>(p - 1));
    return NVAPI_OK;
  }

  // Needs only the initialisation and vibrance interfaces. Vibrance can therefore work where
  // carregar fails for lack of a profile interface.
  bool carregar_vibracao() override {
    anotar("carregar_vibracao");
    const NvidiaSimulada n = ler_nvidia_simulada(*m_);
    if (n.carga != 0 || n.inicializa != 0) return false;
    for (const auto& i : INTERFACES_NVAPI)
      if ((i.papel == PapelNvapi::Inicio || i.papel == PapelNvapi::Vibracao) &&
          std::find(n.ausentes.begin(), n.ausentes.end(), i.id) != n.ausentes.end())
        return false;
    return true;
  }
  StatusNvapi tela_nvidia(std::uint32_t indice, TelaNvidia& tela) override {
    tela = 0;
    if (auto f = falha_de<StatusNvapi>(*m_, "nvidia.tela_nvidia", std::to_string(indice))) return *f;
    if (indice >= ler_nvidia_simulada(*m_).saidas.size()) return NVAPI_NVIDIA_DEVICE_NOT_FOUND;
    // Handles start at 1, so 0 can mean no display; the other vibrance calls subtract 1 to get the
    // output back.
    tela = indice + 1;
    return NVAPI_OK;
  }
  StatusNvapi ler_vibracao(TelaNvidia tela, std::uint32_t saida, VibracaoNvidia& info) override {
    const NvidiaSimulada n = ler_nvidia_simulada(*m_);
    if (auto r = conferir_vibracao(n, tela, saida, info.versao, "nvidia.ler_vibracao")) return *r;
    const SaidaSimuladaNvidia& x = n.saidas[tela - 1];
    // The caller's version is put back into the result, and the order is current, minimum,
    // maximum, default.
    info = {info.versao, x.atual, x.minimo, x.maximo, x.padrao};
    return NVAPI_OK;
  }
  StatusNvapi definir_vibracao(TelaNvidia tela, std::uint32_t saida, const VibracaoNvidia& info) override {
    // Logs the output index rather than the handle. A null handle is logged as -1, since
    // subtracting 1 from an unsigned 0 would wrap around.
    anotar(fmt::format("definir_vibracao {} {}", tela == 0 ? -1 : static_cast<std::int64_t>(tela - 1), info.atual));
    NvidiaSimulada n = ler_nvidia_simulada(*m_);
    if (auto r = conferir_vibracao(n, tela, saida, info.versao, "nvidia.definir_vibracao")) return *r;
    SaidaSimuladaNvidia& x = n.saidas[tela - 1];
    // The default is accepted even when it lies outside the range, and so is the gap between them.
    // A range of 10 to 50 with default 0 accepts 0 to 50.
    if (info.atual < std::min(x.minimo, x.padrao) || info.atual > std::max(x.maximo, x.padrao))
      return NVAPI_INVALID_ARGUMENT;
    x.atual = info.atual;
    definir_nvidia_simulada(*m_, n);
    return NVAPI_OK;
  }

 private:
  // An empty answer means the call may go on. The handle is checked first because the fault target
  // is tela - 1, which has no meaning for 0; output and version are checked last, so a fault rule
  // wins over a bad argument.
  std::optional<StatusNvapi> conferir_vibracao(const NvidiaSimulada& n, TelaNvidia tela, std::uint32_t saida,
                                               std::uint32_t versao, std::string_view operacao) {
    if (tela == 0 || tela > n.saidas.size()) return NVAPI_INVALID_HANDLE;
    if (auto f = falha_de<StatusNvapi>(*m_, operacao, std::to_string(tela - 1))) return *f;
    if (saida != 0 || versao != VERSAO_DA_VIBRACAO_NVIDIA) return NVAPI_INVALID_ARGUMENT;
    return std::nullopt;
  }
  struct Sessao {
    NvidiaSimulada estado;
    bool carregada = false;
  };
  // Call it with t_ held. The pointer is good only while the lock is kept, since another thread
  // may destroy the session.
  Sessao* sessao(SessaoNvidia s) {
    auto it = sessoes_.find(s);
    return it == sessoes_.end() ? nullptr : &it->second;
  }
  // The first stored profile that `atende`, numbered from 1 (0 is the base profile).
  template <class Criterio>
  StatusNvapi achar_perfil_que(SessaoNvidia s, PerfilNvidiaDoDriver& p, StatusNvapi se_nenhum, Criterio atende) {
    // Takes t_ itself, so a caller must not hold it already: std::mutex cannot be locked twice by
    // one thread. With no match, p is left unchanged.
    std::lock_guard g(t_);
    auto* ss = sessao(s);
    if (!ss) return NVAPI_INVALID_HANDLE;
    for (std::size_t i = 0; i < ss->estado.perfis.size(); ++i)
      if (atende(ss->estado.perfis[i])) {
        p = i + 1;
        return NVAPI_OK;
      }
    return se_nenhum;
  }
  // Also called with t_ held. Gives null for an unknown session, one that was not loaded, and a
  // handle past the last profile; callers report all three as an invalid handle. Adding or
  // deleting a profile can invalidate the pointer.
  PerfilSimuladoNvidia* perfil(SessaoNvidia s, PerfilNvidiaDoDriver p) {
    auto* ss = sessao(s);
    if (!ss || !ss->carregada) return nullptr;
    if (p == 0) return &ss->estado.base;
    if (p > ss->estado.perfis.size()) return nullptr;
    return &ss->estado.perfis[p - 1];
  }

  std::shared_ptr<Maquina> m_;
  // Guards proxima_ and sessoes_, and not the machine's state.
  std::mutex t_;
  SessaoNvidia proxima_ = 0x1000;
  std::map<SessaoNvidia, Sessao> sessoes_;
};

// ---- AMD ----

constexpr std::string_view NOMES_DAS_METRICAS_AMD[] = {"uso", "temperatura", "ponto_quente", "clock", "potencia", "vram"};

// The order has to match NOMES_DAS_METRICAS_AMD and the MetricaAmd numbers. There is no bounds
// check, so callers keep i below the number of names. It gives a writable reference, which is why
// readers pass their own copy.
std::optional<double>& metrica_de(SensoresSimuladosAmd& s, std::uint32_t i) {
  std::optional<double>* v[] = {&s.uso, &s.temperatura, &s.ponto_quente, &s.clock, &s.potencia, &s.vram};
  return *v[i];
}

// What the runtime handed out and the caller has not released yet, by name.
class Razao {
 public:
  // Counts rather than marks, because the same object can be handed out several times and each one
  // needs its own release.
  void entregar(const std::string& nome) {
    std::lock_guard g(m_);
    ++abertos_[nome];
  }
  void soltar(const std::string& nome) {
    std::lock_guard g(m_);
    // Releasing something that is not open is ignored, so the count never goes below zero. The
    // entry is removed at zero.
    if (auto it = abertos_.find(nome); it != abertos_.end() && --it->second <= 0) abertos_.erase(it);
  }
  std::vector<std::string> em_aberto() const {
    std::lock_guard g(m_);
    std::vector<std::string> v;
    for (const auto& [nome, n] : abertos_)
      for (int i = 0; i < n; ++i) v.push_back(nome);
    return v;
  }

 private:
  mutable std::mutex m_;
  std::map<std::string, int> abertos_;
};

// Keeps no driver state of its own: each call reads the machine again, so a change made by a test
// shows in the next call. Calls that hand out an object enter it in the ledger only on success, so
// a refused call leaves nothing to release.
class AmdSimuladaDriver : public DriverAmd, public Registrador, public Razao {
 public:
  explicit AmdSimuladaDriver(std::shared_ptr<Maquina> m) : m_(std::move(m)) {}
  std::uint32_t carregar() override {
    anotar("carregar");
    // Only code 1 means the library is not there. Any other nonzero code loads and then fails in
    // inicializar: with 2, this answers 0 and inicializar answers ADLX_FAIL.
    return ler_amd_simulada(*m_).carga == 1 ? 1u : 0u;
  }
  ResultadoAdlx versao_completa(std::uint64_t& versao) override {
    versao = 0;
    const AmdSimulada a = ler_amd_simulada(*m_);
    if (!a.versao) return ADLX_NOT_SUPPORTED;
    versao = *a.versao;
    return ADLX_OK;
  }
  ResultadoAdlx inicializar(std::uint64_t versao) override {
    anotar(fmt::format("inicializar 0x{:016X}", versao));
    return ler_amd_simulada(*m_).carga == 0 ? ADLX_OK : ADLX_FAIL;
  }
  ResultadoAdlx listar_gpus(std::uint32_t& quantas) override {
    quantas = 0;
    anotar("listar_gpus");
    if (auto f = falha_de<ResultadoAdlx>(*m_, "amd.listar_gpus")) return *f;
    // Set after the fault rule, so a refused call reports zero GPUs.
    quantas = static_cast<std::uint32_t>(ler_amd_simulada(*m_).gpus.size());
    entregar("lista_de_gpus");
    return ADLX_OK;
  }
  ResultadoAdlx obter_gpu(std::uint32_t i) override {
    if (auto f = falha_de<ResultadoAdlx>(*m_, "amd.obter_gpu", std::to_string(i))) return *f;
    if (i >= ler_amd_simulada(*m_).gpus.size()) return ADLX_INVALID_ARGS;
    entregar(fmt::format("gpu {}", i));
    return ADLX_OK;
  }
  ResultadoAdlx tipo_da_gpu(std::uint32_t i, std::uint32_t& tipo) override {
    tipo = GPUTYPE_UNDEFINED;
    if (auto f = falha_de<ResultadoAdlx>(*m_, "amd.tipo_da_gpu", std::to_string(i))) return *f;
    const AmdSimulada a = ler_amd_simulada(*m_);
    if (i >= a.gpus.size()) return ADLX_INVALID_ARGS;
    tipo = a.gpus[i];
    return ADLX_OK;
  }
  void soltar_gpu(std::uint32_t i) override { soltar(fmt::format("gpu {}", i)); }
  void soltar_lista_de_gpus() override { soltar("lista_de_gpus"); }
  // On success the GPU leaves the ledger, because it is meant to stay held and should not show up
  // as something forgotten. A refused call returns earlier, and the GPU still awaits soltar_gpu.
  ResultadoAdlx servicos_3d(std::uint32_t gpu) override {
    anotar(fmt::format("servicos_3d {}", gpu));
    if (auto f = falha_de<ResultadoAdlx>(*m_, "amd.servicos_3d")) return *f;
    // Held for the life of the process, as the 3D services.
    soltar(fmt::format("gpu {}", gpu));
    return ADLX_OK;
  }
  ResultadoAdlx servicos_de_desempenho() override {
    if (auto f = falha_de<ResultadoAdlx>(*m_, "amd.servicos_de_desempenho")) return *f;
    if (!ler_amd_simulada(*m_).desempenho) return ADLX_NOT_SUPPORTED;
    entregar("desempenho");
    return ADLX_OK;
  }
  ResultadoAdlx metricas_atuais() override {
    if (auto f = falha_de<ResultadoAdlx>(*m_, "amd.metricas_atuais")) return *f;
    entregar("metricas");
    return ADLX_OK;
  }
  ResultadoAdlx ler_metrica(MetricaAmd qual, double& valor) override {
    valor = 0;
    const auto i = static_cast<std::uint32_t>(qual);
    if (i >= std::size(NOMES_DAS_METRICAS_AMD)) return ADLX_INVALID_ARGS;
    if (auto f = falha_de<ResultadoAdlx>(*m_, "amd.ler_metrica", NOMES_DAS_METRICAS_AMD[i])) return *f;
    AmdSimulada a = ler_amd_simulada(*m_);
    const auto& v = metrica_de(a.sensores, i);
    // A sensor without a value is a failed reading. A sensor holding NaN succeeds and passes NaN
    // on, so callers can be tried against both.
    if (!v) return ADLX_FAIL;
    valor = *v;
    return ADLX_OK;
  }
  void soltar_metricas() override { soltar("metricas"); }
  void soltar_servicos_de_desempenho() override { soltar("desempenho"); }
  ResultadoAdlx obter_recurso(Recurso3dAmd r) override {
    anotar(fmt::format("obter_recurso {}", static_cast<std::uint32_t>(r)));
    if (auto f = falha_de<ResultadoAdlx>(*m_, "amd.obter_recurso", std::to_string(static_cast<std::uint32_t>(r))))
      return *f;
    const AmdSimulada a = ler_amd_simulada(*m_);
    auto it = a.recursos.find(static_cast<std::uint32_t>(r));
    // A feature the state does not mention counts as present; only an entry that says otherwise is
    // refused. Such a feature also reads as supported, switched off, and with number 0.
    if (it != a.recursos.end() && !it->second.presente) return ADLX_NOT_SUPPORTED;
    entregar(fmt::format("recurso {}", static_cast<std::uint32_t>(r)));
    return ADLX_OK;
  }
  ResultadoAdlx ligar(Recurso3dAmd r, bool ligado) override {
    anotar(fmt::format("ligar {} {}", static_cast<std::uint32_t>(r), ligado ? 1 : 0));
    return mudar(r, "amd.ligar", [&](Recurso3dSimuladoAmd& x) {
      // Compared before the assignment, since afterwards the two would be equal whatever happened.
      // Switching on what is already on gives ADLX_ALREADY_ENABLED; switching off what is already
      // off gives ADLX_OK.
      const bool ja = x.ligado == ligado;
      x.ligado = ligado;
      return ja && ligado ? ADLX_ALREADY_ENABLED : ADLX_OK;
    });
  }
  ResultadoAdlx definir_numero(Recurso3dAmd r, std::int32_t n) override {
    anotar(fmt::format("definir_numero {} {}", static_cast<std::uint32_t>(r), n));
    // This feature has no number to set. It is refused before the fault rule is asked, and nothing
    // is written.
    if (r == Recurso3dAmd::FluidMotionFrames) return ADLX_NOT_SUPPORTED;
    return mudar(r, "amd.definir_numero", [&](Recurso3dSimuladoAmd& x) {
      x.numero = n;
      return ADLX_OK;
    });
  }
  void soltar_recurso(Recurso3dAmd r) override {
    anotar(fmt::format("soltar_recurso {}", static_cast<std::uint32_t>(r)));
    soltar(fmt::format("recurso {}", static_cast<std::uint32_t>(r)));
  }
  ResultadoAdlx suportado(Recurso3dAmd r, bool& sim) override {
    sim = false;
    if (auto f = falha_de<ResultadoAdlx>(*m_, "amd.suportado", std::to_string(static_cast<std::uint32_t>(r)))) return *f;
    const AmdSimulada a = ler_amd_simulada(*m_);
    auto it = a.recursos.find(static_cast<std::uint32_t>(r));
    sim = it == a.recursos.end() || it->second.suportado;
    return ADLX_OK;
  }
  ResultadoAdlx esta_ligado(Recurso3dAmd r, bool& ligado) override {
    ligado = false;
    if (auto f = falha_de<ResultadoAdlx>(*m_, "amd.esta_ligado", std::to_string(static_cast<std::uint32_t>(r)))) return *f;
    const AmdSimulada a = ler_amd_simulada(*m_);
    auto it = a.recursos.find(static_cast<std::uint32_t>(r));
    ligado = it != a.recursos.end() && it->second.ligado;
    return ADLX_OK;
  }
  ResultadoAdlx ler_fps(std::int32_t& fps) override {
    fps = 0;
    if (auto f = falha_de<ResultadoAdlx>(*m_, "amd.ler_fps")) return *f;
    const AmdSimulada a = ler_amd_simulada(*m_);
    auto it = a.recursos.find(static_cast<std::uint32_t>(Recurso3dAmd::FrameRateTargetControl));
    fps = it == a.recursos.end() ? 0 : it->second.numero;
    return ADLX_OK;
  }
  ResultadoAdlx faixa_de_fps(std::int32_t& minimo, std::int32_t& maximo) override {
    minimo = maximo = 0;
    if (auto f = falha_de<ResultadoAdlx>(*m_, "amd.faixa_de_fps")) return *f;
    const AmdSimulada a = ler_amd_simulada(*m_);
    minimo = a.faixa_minima;
    maximo = a.faixa_maxima;
    return ADLX_OK;
  }

  ResultadoAdlx telas_amd(std::uint32_t& quantas) override {
    quantas = 0;
    anotar("telas_amd");
    if (auto f = falha_de<ResultadoAdlx>(*m_, "amd.telas_amd")) return *f;
    quantas = static_cast<std::uint32_t>(ler_amd_simulada(*m_).telas.size());
    return ADLX_OK;
  }
  // A display without a name is still a success, with an empty optional. An index past the list is
  // an argument error.
  ResultadoAdlx tela_amd(std::uint32_t i, std::optional<std::string>& nome) override {
    nome.reset();
    if (auto f = falha_de<ResultadoAdlx>(*m_, "amd.tela_amd", std::to_string(i))) return *f;
    const AmdSimulada a = ler_amd_simulada(*m_);
    if (i >= a.telas.size()) return ADLX_INVALID_ARGS;
    if (!a.telas[i].nome.empty()) nome = a.telas[i].nome;
    return ADLX_OK;
  }
  ResultadoAdlx cor_da_tela_amd(std::uint32_t i) override {
    if (auto f = falha_de<ResultadoAdlx>(*m_, "amd.cor_da_tela", std::to_string(i))) return *f;
    const AmdSimulada a = ler_amd_simulada(*m_);
    if (i >= a.telas.size()) return ADLX_INVALID_ARGS;
    return a.telas[i].cor ? ADLX_OK : ADLX_NOT_SUPPORTED;
  }
  // A property the display lacks is a plain "no" with ADLX_OK here, while reading, setting or
  // asking its range gives ADLX_NOT_SUPPORTED.
  ResultadoAdlx cor_suportada(std::uint32_t i, CorAmd c, bool& sim) override {
    sim = false;
    std::optional<FaixaSimuladaAmd> x;
    if (auto r = faixa(i, c, "amd.cor_suportada", x)) return *r;
    sim = x && x->suportado;
    return ADLX_OK;
  }
  ResultadoAdlx faixa_de_cor(std::uint32_t i, CorAmd c, FaixaAdlx& f) override {
    std::optional<FaixaSimuladaAmd> x;
    if (auto r = faixa(i, c, "amd.faixa_de_cor", x)) return *r;
    if (!x || !x->suportado) return ADLX_NOT_SUPPORTED;
    f = {x->minimo, x->maximo, x->passo};
    return ADLX_OK;
  }
  ResultadoAdlx ler_cor(std::uint32_t i, CorAmd c, std::int32_t& v) override {
    std::optional<FaixaSimuladaAmd> x;
    if (auto r = faixa(i, c, "amd.ler_cor", x)) return *r;
    if (!x || !x->suportado) return ADLX_NOT_SUPPORTED;
    v = x->atual;
    return ADLX_OK;
  }
  // Accepts only values on the step grid counted from the minimum. With a range of 3000 to 10000
  // in steps of 100, 6500 passes (3500 % 100 is 0) and 6550 is refused (remainder 50).
  ResultadoAdlx definir_cor(std::uint32_t i, CorAmd c, std::int32_t v) override {
    anotar(fmt::format("definir_cor {} {} {}", i, nome_da_cor_amd(static_cast<std::uint32_t>(c)), v));
    std::optional<FaixaSimuladaAmd> x;
    if (auto r = faixa(i, c, "amd.definir_cor", x)) return *r;
    if (!x || !x->suportado) return ADLX_NOT_SUPPORTED;
    // At least 1, so a stored step of 0 does not divide by zero. The 64-bit type also keeps v -
    // minimo from overflowing when the two are far apart.
    const std::int64_t passo = std::max(1, x->passo);
    if (v < x->minimo || v > x->maximo || (static_cast<std::int64_t>(v) - x->minimo) % passo != 0)
      return ADLX_INVALID_ARGS;
    AmdSimulada a = ler_amd_simulada(*m_);
    a.telas[i].faixas[static_cast<std::uint32_t>(c)].atual = v;
    definir_amd_simulada(*m_, a);
    return ADLX_OK;
  }

 private:
  // The display's property as the machine holds it now (none: not there), after the fault rules.
  std::optional<ResultadoAdlx> faixa(std::uint32_t i, CorAmd c, std::string_view operacao,
                                     std::optional<FaixaSimuladaAmd>& x) {
    // A returned status ends the call. No status with x empty means the display was reached but
    // lacks this property, which each caller reports in its own way.
    x.reset();
    const std::string_view nome = nome_da_cor_amd(static_cast<std::uint32_t>(c));
    // Two targets are tried, the narrow one first: "0 Brilho" fails one property of display 0, and
    // "0" fails all of them.
    if (auto f = falha_de<ResultadoAdlx>(*m_, operacao, fmt::format("{} {}", i, nome))) return *f;
    if (auto f = falha_de<ResultadoAdlx>(*m_, operacao, std::to_string(i))) return *f;
    const AmdSimulada a = ler_amd_simulada(*m_);
    if (i >= a.telas.size()) return ADLX_INVALID_ARGS;
    if (!a.telas[i].cor) return ADLX_FAIL;
    auto it = a.telas[i].faixas.find(static_cast<std::uint32_t>(c));
    if (it != a.telas[i].faixas.end()) x = it->second;
    return std::nullopt;
  }
  // Runs f on one feature and stores the whole state again. A feature not yet in the map is
  // created with its defaults before f sees it, and the write happens even when f reports that it
  // was already enabled.
  template <class F>
  ResultadoAdlx mudar(Recurso3dAmd r, std::string_view operacao, F&& f) {
    if (auto x = falha_de<ResultadoAdlx>(*m_, operacao, std::to_string(static_cast<std::uint32_t>(r)))) return *x;
    AmdSimulada a = ler_amd_simulada(*m_);
    const ResultadoAdlx res = f(a.recursos[static_cast<std::uint32_t>(r)]);
    definir_amd_simulada(*m_, a);
    return res;
  }
  std::shared_ptr<Maquina> m_;
};

// ---- Intel ----

class IntelSimuladaDriver : public DriverIntel, public Registrador {
 public:
  explicit IntelSimuladaDriver(std::shared_ptr<Maquina> m) : m_(std::move(m)) {}
  std::uint32_t carregar() override {
    anotar("carregar");
    return ler_intel_simulada(*m_).carga == 1 ? 1u : 0u;
  }
  ResultadoIgcl iniciar() override {
    anotar("iniciar");
    if (auto f = falha_de<ResultadoIgcl>(*m_, "intel.iniciar")) return *f;
    return ler_intel_simulada(*m_).carga == 0 ? CTL_RESULT_SUCCESS : CTL_RESULT_ERROR_NOT_INITIALIZED;
  }
  ResultadoIgcl contar_adaptadores(std::uint32_t& quantos) override {
    quantos = 0;
    if (auto f = falha_de<ResultadoIgcl>(*m_, "intel.contar_adaptadores")) return *f;
    quantos = static_cast<std::uint32_t>(ler_intel_simulada(*m_).adaptadores.size());
    return CTL_RESULT_SUCCESS;
  }
  // The list gets exactly the requested length, filled with zeros before the fault rule is asked.
  // Asking for 3 when 2 are stored leaves the third as the null handle 0, and extra stored
  // adapters are cut off.
  ResultadoIgcl listar_adaptadores(std::uint32_t quantos, std::vector<AdaptadorIntel>& adaptadores) override {
    adaptadores.assign(quantos, 0);
    if (auto f = falha_de<ResultadoIgcl>(*m_, "intel.listar_adaptadores")) return *f;
    const IntelSimulada i = ler_intel_simulada(*m_);
    for (std::size_t k = 0; k < quantos && k < i.adaptadores.size(); ++k) adaptadores[k] = i.adaptadores[k];
    return CTL_RESULT_SUCCESS;
  }
  // Accepts any handle without checking it against the list. 0 means none, and get_set_3d refuses
  // that.
  void usar_adaptador(AdaptadorIntel a) override {
    anotar(fmt::format("usar_adaptador {}", a));
    std::lock_guard g(a_);
    adaptador_ = a;
  }
  // One call both reads and writes, as p.definir says. Values are kept per feature for the whole
  // machine, so the adapter in use does not change what is read, and the application name is only
  // logged.
  ResultadoIgcl get_set_3d(Pedido3dIntel& p) override {
    anotar(fmt::format("get_set_3d {} {} {} {} {}", p.recurso, p.definir ? "set" : "get", p.tipo_de_valor, p.valor,
                       p.aplicacao));
    if (auto f = falha_de<ResultadoIgcl>(*m_, "intel.get_set_3d", std::to_string(p.recurso))) return *f;
    {
      // A null handle reaches no adapter.
      std::lock_guard g(a_);
      if (adaptador_ == 0) return CTL_RESULT_ERROR_INVALID_ARGUMENT;
    }
    if (p.tamanho != TAMANHO_DO_PEDIDO_3D_INTEL) return CTL_RESULT_ERROR_INVALID_SIZE;
    IntelSimulada i = ler_intel_simulada(*m_);
    if (!p.definir) {
      // A feature that was never set reads as 0. The lookup adds it to this local copy, which is
      // not stored on a read.
      p.valor = i.recursos[p.recurso];
      return CTL_RESULT_SUCCESS;
    }
    i.recursos[p.recurso] = p.valor;
    definir_intel_simulada(*m_, i);
    return CTL_RESULT_SUCCESS;
  }

 private:
  std::shared_ptr<Maquina> m_;
  std::mutex a_;
  AdaptadorIntel adaptador_ = 0;
};

// The stored texts in force at `utc_ns`: the last change at or before it, the current ones when none was kept.
std::pair<std::string, std::string> drivers_em(const EstadoDaMaquina& e, std::int64_t utc_ns) {
  const auto& v = e.quadros.drivers;
  if (v.empty()) return {texto_guardado(e, "Nvidia"), texto_guardado(e, "Amd")};
  // Entries are in order of time, so the walk stops at the first later one. With entries at the
  // lowest time, 100 and 200, a request for 150 gets the one at 100. Starting at the front gives
  // an answer even if the first is already too late.
  const DriversNoTempo* em = &v.front();
  for (const auto& d : v) {
    if (d.utc_ns > utc_ns) break;
    em = &d;
  }
  return {em->nvidia, em->amd};
}

// A missing setting and one that is not an unsigned number give the same empty answer, so the
// caller moves on to the base profile.
std::optional<std::uint32_t> ajuste_de(const Json& perfil, std::uint32_t id) {
  const Json a = perfil.value("ajustes", Json::object());
  auto it = a.find(std::to_string(id));
  if (it == a.end() || !it->is_number_unsigned()) return std::nullopt;
  return it->get<std::uint32_t>();
}

}  // namespace

// Tells what the NVIDIA settings mean for one game, using the text in force when its process
// started. A later change does not reach a game already running. Nothing stored, or a driver that
// did not load, gives the default answer.
DriverNoJogo driver_no_jogo(const EstadoDaMaquina& e, const ProcessoSimulado& p) {
  DriverNoJogo r;
  const std::string nvidia = drivers_em(e, p.inicio_utc_ns).first;
  if (nvidia.empty()) return r;
  // A text set by hand that does not have the stand-in's shape changes nothing.
  try {
    const Json j = Json::parse(nvidia, nullptr, false);
    if (j.is_discarded() || !j.is_object() || j.value("carga", 0u) != 0) return r;
    // The game's profile (by its path or its file name) over the base profile, as the driver resolves it.
    std::optional<Json> do_jogo;
    for (const auto& perfil : j.value("perfis", Json::array())) {
      for (const auto& a : perfil.value("aplicacoes", std::vector<std::string>{}))
        if (mesma_aplicacao(a, p.caminho.empty() ? p.nome : p.caminho) || mesma_aplicacao(a, p.nome)) do_jogo = perfil;
      if (do_jogo) break;
    }
    const Json base = j.value("base", Json::object());
    // The fallback works setting by setting, not profile by profile. If the base limits to 60 and
    // the game's profile holds only Smooth Motion, the game gets both: its own Smooth Motion and
    // the limit of 60.
    auto valor = [&](std::uint32_t id) {
      std::optional<std::uint32_t> v;
      if (do_jogo) v = ajuste_de(*do_jogo, id);
      return v ? v : ajuste_de(base, id);
    };
    r.limite_fps = valor(0x10835002).value_or(0);
    r.smooth_motion = valor(0xB0D384C0).value_or(0) != 0;
  } catch (const Json::exception&) {
    // Returns a fresh default rather than r, so a text that fails halfway does not leave one
    // setting applied.
    return {};
  }
  return r;
}

namespace {
bool afmf_ligado(const std::string& texto) {
  // A switched-on feature needs the word true somewhere in the text, so its absence answers
  // without parsing. Finding it proves nothing, and the full check follows.
  if (texto.find("true") == std::string::npos) return false;
  try {
    auto j = Json::parse(texto, nullptr, false);
    if (j.is_discarded() || !j.is_object() || j.value("carga", 0u) != 0) return false;
    const Json recursos = j.value("recursos", Json::object());
    const auto it = recursos.find(std::to_string(static_cast<std::uint32_t>(Recurso3dAmd::FluidMotionFrames)));
    // Without "ligado" the feature is off, and without "presente" it is there, the same defaults
    // ler_amd_simulada uses.
    return it != recursos.end() && it->is_object() && it->value("ligado", false) && it->value("presente", true);
  } catch (const Json::exception&) {
    return false;
  }
}
}  // namespace

// Lists the moments when AFMF changed, each with the state that holds from then on. States off,
// on, on, off give three entries, because a repeated state adds none. The list is never empty, as
// the first state is always kept.
std::vector<std::pair<std::int64_t, bool>> afmf_no_tempo(const EstadoDaMaquina& e) {
  std::vector<std::pair<std::int64_t, bool>> r;
  if (e.quadros.drivers.empty()) {
    r.emplace_back(std::numeric_limits<std::int64_t>::min(), afmf_ligado(texto_guardado(e, "Amd")));
    return r;
  }
  const std::string* anterior = nullptr;
  for (const auto& d : e.quadros.drivers) {
    // Comparing texts first saves parsing the same one again. The pointer refers to an entry of e,
    // which does not change during the loop.
    if (anterior && *anterior == d.amd) continue;  // an NVIDIA change: AMD's text stays the same
    anterior = &d.amd;
    const bool ligado = afmf_ligado(d.amd);
    if (r.empty() || r.back().second != ligado) r.emplace_back(d.utc_ns, ligado);
  }
  return r;
}

NvidiaSimulada ler_nvidia_simulada(Maquina& m) {
  NvidiaSimulada n;
  auto j = ler_json(m, "Nvidia");
  n.carga = carga_do_driver(m, j, "VEN_10DE");
  // With nothing stored, only the load code and the outputs come from the hardware; the other
  // fields keep the struct's defaults.
  if (!j) {
    n.saidas = saidas_usuais(m);
    return n;
  }
  n.perfis_por_jogo = j->value("perfis_por_jogo", true);
  n.ausentes = j->value("ausentes", std::vector<std::uint32_t>{});
  n.inicializa = j->value("inicializa", 0);
  const Json nomes = j->value("nomes", Json::object());
  for (auto& [k, v] : nomes.items()) n.nomes[std::stoul(k)] = v.get<std::string>();
  if (j->contains("base")) n.base = perfil_de((*j)["base"]);
  const Json perfis = j->value("perfis", Json::array());
  for (const auto& p : perfis) n.perfis.push_back(perfil_de(p));
  // The key's presence decides, not its content: a stored empty list means no outputs, while a
  // missing key means the ones the hardware suggests.
  if (j->contains("saidas")) {
    for (const auto& x : (*j)["saidas"])
      n.saidas.push_back({x.value("atual", 0), x.value("minimo", 0), x.value("maximo", 63), x.value("padrao", 0)});
  } else {
    n.saidas = saidas_usuais(m);
  }
  return n;
}

// Writes every field, including those that were derived from the hardware. From then on the stored
// load code and outputs are used, so a card or display added later does not change them.
void definir_nvidia_simulada(Maquina& m, const NvidiaSimulada& n) {
  Json nomes = Json::object();
  for (const auto& [id, t] : n.nomes) nomes[std::to_string(id)] = t;
  Json perfis = Json::array();
  for (const auto& p : n.perfis) perfis.push_back(para_json(p));
  Json saidas = Json::array();
  for (const auto& x : n.saidas)
    saidas.push_back(Json{{"atual", x.atual}, {"minimo", x.minimo}, {"maximo", x.maximo}, {"padrao", x.padrao}});
  (void)gravar_json(m, "Nvidia",
                    Json{{"carga", n.carga}, {"perfis_por_jogo", n.perfis_por_jogo}, {"ausentes", n.ausentes},
                         {"inicializa", n.inicializa}, {"nomes", nomes},
                         {"base", para_json(n.base)}, {"perfis", perfis}, {"saidas", saidas}});
}

AmdSimulada ler_amd_simulada(Maquina& m) {
  AmdSimulada a;
  auto j = ler_json(m, "Amd");
  a.carga = carga_do_driver(m, j, "VEN_1002");
  if (!j) {
    a.telas = telas_usuais_amd(m);
    return a;
  }
  if (j->contains("versao")) {
    const Json& v = (*j)["versao"];
    // A missing key leaves the struct's default version, while null or anything that is not an
    // unsigned number means no version, which versao_completa reports as not supported.
    a.versao = v.is_number_unsigned() ? std::optional<std::uint64_t>(v.get<std::uint64_t>()) : std::nullopt;
  }
  if (j->contains("gpus")) a.gpus = (*j)["gpus"].get<std::vector<std::uint32_t>>();
  a.desempenho = j->value("desempenho", true);
  if (j->contains("sensores")) {
    const Json& s = (*j)["sensores"];
    for (std::uint32_t i = 0; i < std::size(NOMES_DAS_METRICAS_AMD); ++i) {
      const std::string nome(NOMES_DAS_METRICAS_AMD[i]);
      // A sensor not mentioned keeps its default, unlike one stored as null, which has no value.
      if (!s.contains(nome)) continue;
      const Json& v = s[nome];
      auto& x = metrica_de(a.sensores, i);
      if (v.is_number()) x = v.get<double>();
      else if (v.is_string() && v.get<std::string>() == "nan") x = std::numeric_limits<double>::quiet_NaN();
      else x.reset();
    }
  }
  a.faixa_minima = j->value("faixa_minima", 30);
  a.faixa_maxima = j->value("faixa_maxima", 300);
  const Json recursos = j->value("recursos", Json::object());
  for (auto& [k, v] : recursos.items())
    a.recursos[std::stoul(k)] = {v.value("presente", true), v.value("ligado", false), v.value("numero", 0),
                                 v.value("suportado", true)};
  a.telas = j->contains("telas") ? telas_amd_de_json((*j)["telas"]) : telas_usuais_amd(m);
  return a;
}

void definir_amd_simulada(Maquina& m, const AmdSimulada& a) {
  Json r = Json::object();
  for (const auto& [k, v] : a.recursos)
    r[std::to_string(k)] =
        Json{{"presente", v.presente}, {"suportado", v.suportado}, {"ligado", v.ligado}, {"numero", v.numero}};
  Json sensores = Json::object();
  // A copy, since metrica_de needs a writable object and a is const.
  SensoresSimuladosAmd s = a.sensores;
  for (std::uint32_t i = 0; i < std::size(NOMES_DAS_METRICAS_AMD); ++i) {
    const auto& v = metrica_de(s, i);
    // The empty case is tested first, because isnan needs a value to look at.
    sensores[std::string(NOMES_DAS_METRICAS_AMD[i])] = !v ? Json(nullptr) : std::isnan(*v) ? Json("nan") : Json(*v);
  }
  (void)gravar_json(m, "Amd", Json{{"carga", a.carga}, {"versao", a.versao ? Json(*a.versao) : Json(nullptr)},
                                   {"gpus", a.gpus}, {"desempenho", a.desempenho}, {"sensores", sensores},
                                   {"faixa_minima", a.faixa_minima}, {"faixa_maxima", a.faixa_maxima},
                                   {"recursos", r}, {"telas", telas_amd_para_json(a.telas)}});
}

// With no stored text, the load code alone comes from the hardware: no adapters are made up for
// the Intel card found there.
IntelSimulada ler_intel_simulada(Maquina& m) {
  IntelSimulada i;
  auto j = ler_json(m, "Intel");
  i.carga = carga_do_driver(m, j, "VEN_8086");
  if (!j) return i;
  if (j->contains("adaptadores")) i.adaptadores = (*j)["adaptadores"].get<std::vector<AdaptadorIntel>>();
  const Json recursos = j->value("recursos", Json::object());
  for (auto& [k, v] : recursos.items()) i.recursos[std::stoul(k)] = v.get<std::uint64_t>();
  return i;
}

void definir_intel_simulada(Maquina& m, const IntelSimulada& i) {
  Json r = Json::object();
  for (const auto& [k, v] : i.recursos) r[std::to_string(k)] = v;
  (void)gravar_json(m, "Intel", Json{{"carga", i.carga}, {"adaptadores", i.adaptadores}, {"recursos", r}});
}

// Each range is supported, current, minimum, maximum and step. Colour temperature, for instance,
// starts at 6500 and goes from 3000 to 10000 in steps of 100.
std::map<std::uint32_t, FaixaSimuladaAmd> faixas_usuais_amd() {
  return {{static_cast<std::uint32_t>(CorAmd::Saturacao), {true, 100, 0, 200, 1}},
          {static_cast<std::uint32_t>(CorAmd::Matiz), {true, 0, 0, 359, 1}},
          {static_cast<std::uint32_t>(CorAmd::Brilho), {true, 0, -100, 100, 1}},
          {static_cast<std::uint32_t>(CorAmd::Contraste), {true, 100, 0, 200, 1}},
          {static_cast<std::uint32_t>(CorAmd::Temperatura), {true, 6500, 3000, 10000, 100}}};
}

std::string_view nome_da_cor_amd(std::uint32_t cor) {
  // A number outside the table gives "?", so logs and fault targets can be built for any colour
  // value.
  return cor < std::size(NOMES_DAS_CORES_AMD) ? NOMES_DAS_CORES_AMD[cor] : std::string_view("?");
}

// Each driver made here has its own log and sessions, but drivers given the same machine share its
// stored state: what one saves, another reads.
std::shared_ptr<DriverNvidia> criar_driver_nvidia_simulado(std::shared_ptr<Maquina> m) {
  return std::make_shared<NvidiaSimuladaDriver>(std::move(m));
}
std::shared_ptr<DriverAmd> criar_driver_amd_simulado(std::shared_ptr<Maquina> m) {
  return std::make_shared<AmdSimuladaDriver>(std::move(m));
}
std::shared_ptr<DriverIntel> criar_driver_intel_simulado(std::shared_ptr<Maquina> m) {
  return std::make_shared<IntelSimuladaDriver>(std::move(m));
}

namespace {
template <class D>
std::vector<std::string> chamadas_de(const D* driver) {
  // A cast sideways, from the driver interface to the log, which works because the fakes derive
  // from both. A null pointer, or a driver that keeps no log, gives an empty list.
  auto* r = dynamic_cast<const Registrador*>(driver);
  return r ? r->chamadas() : std::vector<std::string>{};
}
}  // namespace

std::vector<std::string> chamadas_do_driver(const DriverNvidia* d) { return chamadas_de(d); }
std::vector<std::string> chamadas_do_driver(const DriverAmd* d) { return chamadas_de(d); }
std::vector<std::string> chamadas_do_driver(const DriverIntel* d) { return chamadas_de(d); }

// Finds the ledger by the same kind of cast. Called at the end of a test, it names what was handed
// out and not released.
std::vector<std::string> interfaces_em_aberto(const DriverAmd* d) {
  auto* r = dynamic_cast<const Razao*>(d);
  return r ? r->em_aberto() : std::vector<std::string>{};
}

// Written by hand because NaN is not equal to itself: with the usual comparison, a state holding a
// NaN sensor would differ even from its own copy.
bool SensoresSimuladosAmd::operator==(const SensoresSimuladosAmd& o) const {
  const auto igual = [](const std::optional<double>& a, const std::optional<double>& b) {
    if (a.has_value() != b.has_value()) return false;
    // Both have a value or neither has, as the line above made sure, so an empty a means the two
    // are equal.
    return !a || *a == *b || (std::isnan(*a) && std::isnan(*b));
  };
  return igual(uso, o.uso) && igual(temperatura, o.temperatura) && igual(ponto_quente, o.ponto_quente) &&
         igual(clock, o.clock) && igual(potencia, o.potencia) && igual(vram, o.vram);
}

}  // namespace quelmo::so::simulado
