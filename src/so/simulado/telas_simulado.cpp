/*
 * Answers display, monitor, mode and EDID queries from the simulated machine's hardware
 * description. The factory prepares that hardware first, then each query calls ler_hardware again
 * through the shared context and searches its own copy, so the class keeps no display state
 * between calls. Mode changes, gamma ramps and the notification state keep the base class's
 * refusals.
 */
#include "so/simulado/telas_simulado.hpp"

#include <fmt/format.h>

#include "so/simulado/contexto.hpp"
#include "so/simulado/hardware_simulado.hpp"
#include "so/simulado/registro_guardado.hpp"

namespace quelmo::so::simulado {
namespace {

// GUID_DEVINTERFACE_MONITOR and the monitor device class.
constexpr std::string_view INTERFACE_DE_MONITOR = "{e6f07b5f-ee97-4a90-b076-33f57bf4eaa7}";
constexpr std::string_view CLASSE_DE_MONITOR = "{4d36e96e-e325-11ce-bfc1-08002be10318}";

// The device instance id with its backslashes turned into '#', as Windows writes interface paths:
// "DISPLAY\GSM5BBF\5&1a" gives "\\?\DISPLAY#GSM5BBF#5&1a#" followed by the interface GUID.
std::string caminho_da_interface(std::string_view instancia) {
  std::string r = R"(\\?\)";
  for (char c : instancia) r.push_back(c == '\\' ? '#' : c);
  return r + "#" + std::string(INTERFACE_DE_MONITOR);
}

class TelasSimuladas : public Telas {
 public:
  explicit TelasSimuladas(std::shared_ptr<ContextoDaPlataforma> c) : c_(std::move(c)) {}

  std::optional<DispositivoDeTela> dispositivo(std::optional<std::string_view> pai, std::uint32_t indice,
                                               std::uint32_t flags) override {
    const HardwareSimulado h = ler_hardware(*c_->maquina);
    if (!pai) {
      if (indice >= h.telas.size()) return std::nullopt;
      const TelaSimulada& t = h.telas[indice];
      DispositivoDeTela d;
      d.nome = t.dispositivo;
      d.estado = t.estado;
      // `placa` is an index into the cards. One past the end means a display with no card behind
      // it, which gets the generic adapter text and leaves id and chave empty.
      if (t.placa < h.placas.size()) {
        const PlacaSimulada& p = h.placas[t.placa];
        d.descricao = p.nome;
        d.id = p.id_pnp;
        if (!p.video.empty())
          d.chave = fmt::format(R"(\Registry\Machine\System\CurrentControlSet\Control\Video\{}\0000)", p.video);
      } else {
        d.descricao = "Microsoft Basic Display Adapter";
      }
      return d;
    }
    // The first display with the parent's name settles the answer: an index past its monitors ends
    // the enumeration instead of moving on to another display.
    for (const auto& t : h.telas) {
      if (!mesmo_nome(t.dispositivo, *pai)) continue;
      if (indice >= t.monitores.size()) return std::nullopt;
      const MonitorSimulado& m = t.monitores[indice];
      DispositivoDeTela d;
      d.nome = fmt::format("{}\\Monitor{}", t.dispositivo, indice);
      d.descricao = m.descricao;
      d.estado = m.ativo ? 0x3u : 0x2u;  // DISPLAY_DEVICE_ACTIVE | DISPLAY_DEVICE_ATTACHED
      // Cuts out the middle part: in "DISPLAY\GSM5BBF\5&1a" the backslashes are at 7 and 15, so
      // substr(8, 7) gives "GSM5BBF". Without a second backslash the rest of the text is taken.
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
      // MODO_ATUAL is -1, so it has to be tested before negative numbers are turned away.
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

 private:
  std::shared_ptr<ContextoDaPlataforma> c_;
};

}  // namespace

std::shared_ptr<Telas> criar_telas_simuladas(std::shared_ptr<ContextoDaPlataforma> c) {
  // Has to come before the return, which moves `c` away; `c` must not be null.
  preparar_hardware(*c->maquina);
  return std::make_shared<TelasSimuladas>(std::move(c));
}

}  // namespace quelmo::so::simulado
