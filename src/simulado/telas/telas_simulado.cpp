/*
 * Answers display queries (adapters, monitors, modes, EDID, gamma ramps) and mode changes from the
 * state of a simulated machine instead of real hardware. Each call reads a fresh hardware
 * description from the shared machine, so the object keeps no display state of its own. Mode
 * changes edit that copy and write it back whole, while ramps are stored apart as JSON text in the
 * simulated registry. Calls that change the display or read ramps or notification state first
 * consult the machine's fault rules, which can force an error. The factory prepares the hardware
 * and the card tools before it hands out the object.
 */
#include "simulado/telas/telas_simulado.hpp"

#include <fmt/format.h>

#include <algorithm>

#include <nlohmann/json.hpp>

#include "simulado/maquina/contexto.hpp"
#include "simulado/hardware/hardware_simulado.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/registro/registro_guardado.hpp"

namespace quelmo::so::simulado {
namespace {

// GUID_DEVINTERFACE_MONITOR and the monitor device class.
constexpr std::string_view INTERFACE_DE_MONITOR = "{e6f07b5f-ee97-4a90-b076-33f57bf4eaa7}";
constexpr std::string_view CLASSE_DE_MONITOR = "{4d36e96e-e325-11ce-bfc1-08002be10318}";

// Turns an instance path into a device interface path: DISPLAY\ABC1234\5&1 becomes
// \\?\DISPLAY#ABC1234#5&1#{interface GUID}.
std::string caminho_da_interface(std::string_view instancia) {
  std::string r = R"(\\?\)";
  for (char c : instancia) r.push_back(c == '\\' ? '#' : c);
  return r + "#" + std::string(INTERFACE_DE_MONITOR);
}

constexpr std::string_view CHAVE_DAS_RAMPAS = R"(SIMULADO\Rampas)";

// Yields nothing when the value is absent, has no text, is not valid JSON or is not an array of
// exactly 768 items, so callers can fall back to the identity ramp. Parsing runs with exceptions
// turned off; a broken text gives a discarded value that fails the array test.
std::optional<std::vector<std::uint16_t>> rampa_guardada(const EstadoDaMaquina& e, std::string_view dispositivo) {
  const ValorDoRegistro* v = ler_valor(e.registro, Raiz::HKLM, CHAVE_DAS_RAMPAS, dispositivo);
  const auto t = v ? texto_do_valor(*v) : std::nullopt;
  if (!t) return std::nullopt;
  auto j = nlohmann::json::parse(*t, nullptr, false);
  if (!j.is_array() || j.size() != 768) return std::nullopt;
  std::vector<std::uint16_t> r;
  // An item that is not an unsigned number becomes 0 rather than rejecting the ramp, and one above
  // 65535 keeps only its low 16 bits.
  for (const auto& x : j) r.push_back(x.is_number_unsigned() ? static_cast<std::uint16_t>(x.get<std::uint64_t>()) : 0);
  return r;
}

class TelasSimuladas : public Telas {
 public:
  explicit TelasSimuladas(std::shared_ptr<ContextoDaPlataforma> c) : c_(std::move(c)) {}

  // Without a parent the index walks the displays; with one it walks the monitors of that display.
  // An empty result marks the end of the list, and also an unknown parent.
  std::optional<DispositivoDeTela> dispositivo(std::optional<std::string_view> pai, std::uint32_t indice,
                                               std::uint32_t flags) override {
    const HardwareSimulado h = ler_hardware(*c_->maquina);
    if (!pai) {
      if (indice >= h.telas.size()) return std::nullopt;
      const TelaSimulada& t = h.telas[indice];
      DispositivoDeTela d;
      d.nome = t.dispositivo;
      d.estado = t.estado;
      if (t.placa < h.placas.size()) {
        const PlacaSimulada& p = h.placas[t.placa];
        d.descricao = p.nome;
        d.id = p.id_pnp;
        // A card with no video identifier leaves the key empty.
        if (!p.video.empty())
          d.chave = fmt::format(R"(\Registry\Machine\System\CurrentControlSet\Control\Video\{}\0000)", p.video);
      } else {
        // A display whose card index is out of range gets a generic adapter description, with id
        // and key left empty.
        d.descricao = "Microsoft Basic Display Adapter";
      }
      return d;
    }
    for (const auto& t : h.telas) {
      if (!mesmo_nome(t.dispositivo, *pai)) continue;
      if (indice >= t.monitores.size()) return std::nullopt;
      const MonitorSimulado& m = t.monitores[indice];
      DispositivoDeTela d;
      d.nome = fmt::format("{}\\Monitor{}", t.dispositivo, indice);
      d.descricao = m.descricao;
      d.estado = m.ativo ? 0x3u : 0x2u;  // DISPLAY_DEVICE_ACTIVE | DISPLAY_DEVICE_ATTACHED
      // The hardware id is the part between the first two backslashes. For DISPLAY\ABC1234\5&1
      // they sit at 7 and 15, so substr(8, 7) gives ABC1234, and monitor 0 gets
      // MONITOR\ABC1234\{class}\0000. With no second backslash the count is huge and substr runs
      // to the end.
      const auto barra = m.instancia.find('\\');
      const auto segunda = m.instancia.find('\\', barra + 1);
      d.id = (flags & TELA_NOME_DA_INTERFACE)
                 ? caminho_da_interface(m.instancia)
                 : fmt::format("MONITOR\\{}\\{}\\{:04}", m.instancia.substr(barra + 1, segunda - barra - 1),
                               CLASSE_DE_MONITOR, indice);
      d.chave = fmt::format(R"(\Registry\Machine\System\CurrentControlSet\Control\Class\{}\{:04})", CLASSE_DE_MONITOR,
                            indice);
      return d;
    }
    return std::nullopt;
  }

  std::optional<ModoDeTela> modo(std::string_view dispositivo, std::int32_t numero) override {
    const HardwareSimulado h = ler_hardware(*c_->maquina);
    for (const auto& t : h.telas) {
      if (!mesmo_nome(t.dispositivo, dispositivo)) continue;
      // Tested before the range check so that the marker is never used as an index. The result is
      // empty if the display has no current mode.
      if (numero == MODO_ATUAL) return t.atual;
      if (numero < 0 || static_cast<std::size_t>(numero) >= t.modos.size()) return std::nullopt;
      return t.modos[static_cast<std::size_t>(numero)];
    }
    return std::nullopt;
  }

  ResultadoDoSo<std::vector<std::uint8_t>> edid(std::string_view instancia) override {
    const HardwareSimulado h = ler_hardware(*c_->maquina);
    for (const auto& t : h.telas)
      for (const auto& m : t.monitores)
        if (mesmo_nome(m.instancia, instancia)) return edid_do_monitor(t, m);
    return std::unexpected(ERRO_ARQUIVO_NAO_ENCONTRADO);
  }

  // Accepts a mode the display lists (width, height, depth and rate, the fields the request sets).
  // The fault rule "telas.mudar_modo" answers its code as the DISP_CHANGE_* value; its target is the
  // device, or the device and the kind of call ("\\.\DISPLAY1 teste", "... tela", "... registro",
  // "... nulo"), so a rule can refuse only the test or only the real call.
  std::int32_t mudar_modo(std::string_view dispositivo, const PedidoDeModo* pedido, std::uint32_t flags) override {
    // The order sets the priority: a null request is "nulo" whatever the flags, and a test that
    // also carries the registry flag counts as "teste".
    const char* tipo = !pedido                            ? "nulo"
                       : (flags & CDS_TEST)               ? "teste"
                       : (flags & CDS_UPDATEREGISTRY)     ? "registro"
                                                          : "tela";
    // Runs before the device lookup, so a rule can answer even for a device that does not exist.
    if (auto efeito = c_->maquina->falha_para("telas.mudar_modo", dispositivo, fmt::format("{} {}", dispositivo, tipo)))
      return static_cast<std::int32_t>(efeito->codigo);
    HardwareSimulado h = ler_hardware(*c_->maquina);
    auto t = std::find_if(h.telas.begin(), h.telas.end(),
                          [&](const TelaSimulada& x) { return mesmo_nome(x.dispositivo, dispositivo); });
    if (t == h.telas.end()) return DISP_CHANGE_BADPARAM;
    // A null request returns the screen to its saved mode. With the test flag, with no saved mode,
    // or when both already match, it succeeds without writing.
    if (!pedido) {
      if (flags & CDS_TEST) return DISP_CHANGE_SUCCESSFUL;
      if (!t->guardado || t->atual == t->guardado) return DISP_CHANGE_SUCCESSFUL;
      t->atual = t->guardado;
      return gravar(h);
    }
    // Fields the request does not set keep their current values. From 1920x1080 at 60 Hz, a
    // request with only the frequency set to 144 looks for 1920x1080 at 144 Hz with the same
    // depth.
    ModoDeTela alvo = t->atual.value_or(ModoDeTela{});
    const auto& m = pedido->modo;
    if (pedido->campos & DM_PELSWIDTH) alvo.largura = m.largura;
    if (pedido->campos & DM_PELSHEIGHT) alvo.altura = m.altura;
    if (pedido->campos & DM_BITSPERPEL) alvo.bits = m.bits;
    if (pedido->campos & DM_DISPLAYFREQUENCY) alvo.hz = m.hz;
    if (pedido->campos & DM_DISPLAYFLAGS) alvo.flags = m.flags;
    if (pedido->campos & DM_DISPLAYORIENTATION) alvo.orientacao = m.orientacao;
    if (pedido->campos & DM_POSITION) alvo.x = m.x, alvo.y = m.y;
    // Position, orientation and flags other than interlacing are not compared, so they never cause
    // a refusal.
    const bool listado = std::any_of(t->modos.begin(), t->modos.end(), [&](const ModoDeTela& x) {
      return x.largura == alvo.largura && x.altura == alvo.altura && x.bits == alvo.bits && x.hz == alvo.hz &&
             (x.flags & DM_INTERLACED) == (alvo.flags & DM_INTERLACED);
    });
    if (!listado) return DISP_CHANGE_BADMODE;
    if (flags & CDS_TEST) return DISP_CHANGE_SUCCESSFUL;
    const bool guardar = flags & CDS_UPDATEREGISTRY;
    // The no-reset flag counts only together with the registry flag; then the mode is saved but
    // the screen stays as it is. Without the registry flag the screen changes and the saved mode
    // does not.
    const bool na_tela = !(guardar && (flags & CDS_NORESET));
    // When each target to be written already holds this mode, nothing is stored and no change is
    // counted.
    if ((!guardar || t->guardado == alvo) && (!na_tela || t->atual == alvo)) return DISP_CHANGE_SUCCESSFUL;
    if (guardar) t->guardado = alvo;
    if (na_tela) t->atual = alvo;
    return gravar(h);
  }

  ResultadoDoSo<std::vector<std::uint16_t>> ler_rampa(std::string_view dispositivo) override {
    if (auto efeito = c_->maquina->falha_para("telas.ler_rampa", dispositivo)) return std::unexpected(efeito->codigo);
    if (!na_area_de_trabalho(dispositivo)) return std::unexpected(ERRO_PARAMETRO_INVALIDO);
    // A display with no usable stored ramp reports the identity ramp, not an error.
    auto r = c_->maquina->consultar([&](const EstadoDaMaquina& e) { return rampa_guardada(e, dispositivo); });
    return r ? *r : rampa_identidade();
  }

  bool definir_rampa(std::string_view dispositivo, std::span<const std::uint16_t> rampa) override {
    if (rampa.size() != 768) return false;
    if (c_->maquina->falha_para("telas.definir_rampa", dispositivo)) return false;
    if (!na_area_de_trabalho(dispositivo)) return false;
    // Parentheses matter here: with braces, nlohmann::json can wrap the array in another one, and
    // the reader would then reject it for its size.
    const nlohmann::json j(std::vector<std::uint16_t>(rampa.begin(), rampa.end()));
    return c_->maquina
        ->mudar([&](EstadoDaMaquina& e) -> ResultadoDoSo<void> {
          definir_valor(e.registro, Raiz::HKLM, CHAVE_DAS_RAMPAS, dispositivo, valor_sz(j.dump()));
          return {};
        })
        .has_value();
  }

  ResultadoDoSo<std::uint32_t> estado_de_notificacao() override {
    if (auto efeito = c_->maquina->falha_para("telas.estado_de_notificacao", "*"))
      return std::unexpected(efeito->codigo);
    return ler_hardware(*c_->maquina).notificacao;
  }

 private:
  // The display must both exist and carry the desktop flag; ramp calls refuse any other.
  bool na_area_de_trabalho(std::string_view dispositivo) {
    const HardwareSimulado h = ler_hardware(*c_->maquina);
    return std::any_of(h.telas.begin(), h.telas.end(), [&](const TelaSimulada& t) {
      return mesmo_nome(t.dispositivo, dispositivo) && (t.estado & TELA_NA_AREA_DE_TRABALHO);
    });
  }

  // Stores the whole description, so it must receive the edited copy with all displays. The change
  // is counted only after the store succeeds.
  std::int32_t gravar(const HardwareSimulado& h) {
    if (!definir_hardware(*c_->maquina, h)) return DISP_CHANGE_NOTUPDATED;
    c_->maquina->contar_mudanca();
    return DISP_CHANGE_SUCCESSFUL;
  }

  std::shared_ptr<ContextoDaPlataforma> c_;
};

}  // namespace

std::vector<std::uint16_t> rampa_identidade() {
  std::vector<std::uint16_t> r;
  for (int c = 0; c < 3; ++c)
    for (std::uint32_t i = 0; i < 256; ++i) r.push_back(static_cast<std::uint16_t>(i * 257));
  return r;
}

// Displays outside the desktop are left out; the others appear even when no ramp was ever stored,
// with the identity ramp.
std::map<std::string, std::vector<std::uint16_t>> rampas_simuladas(Maquina& m) {
  const HardwareSimulado h = ler_hardware(m);
  return m.consultar([&](const EstadoDaMaquina& e) {
    std::map<std::string, std::vector<std::uint16_t>> r;
    for (const auto& t : h.telas)
      if (t.estado & TELA_NA_AREA_DE_TRABALHO) r[t.dispositivo] = rampa_guardada(e, t.dispositivo).value_or(rampa_identidade());
    return r;
  });
}

std::shared_ptr<Telas> criar_telas_simuladas(std::shared_ptr<ContextoDaPlataforma> c) {
  // Both preparations use the context, so they must come before it is moved into the new object.
  preparar_hardware(*c->maquina);
  preparar_ferramentas_da_placa(*c->maquina);
  return std::make_shared<TelasSimuladas>(std::move(c));
}

}  // namespace quelmo::so::simulado
