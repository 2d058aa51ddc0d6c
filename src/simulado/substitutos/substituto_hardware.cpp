// The hardware probe's video-controller query, answered from the machine's hardware, and the
// registry entries Windows keeps for the monitors and cards (estado_hardware.hpp).
#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "base/textos.hpp"
#include "scripts/sonda_de_hardware_ps.hpp"
#include "simulado/maquina/campos_do_estado.hpp"
#include "simulado/hardware/estado_hardware.hpp"
#include "simulado/processos/ferramentas.hpp"
#include "simulado/hardware/hardware_simulado.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/registro/registro_guardado.hpp"

namespace quelmo::so::simulado {
namespace {

// The reader and the writer of "DriverVersion" both build the key here, so they cannot drift
// apart.
std::string chave_da_classe(const PlacaSimulada& p) { return fmt::format("{}\\{}", CHAVE_DA_CLASSE_DE_VIDEO, p.classe); }

// Name|DriverVersion of every controller that reports adapter memory, in the cards' order.
std::uint32_t placas_e_drivers(const ChamadaDeScript&, Maquina& m, SaidaDoSubstituto& saida) {
  // The cards come from the hardware description, but their versions come from the registry, so a
  // driver version changed there shows up in the next answer. With no qualifying card the output
  // is empty, without a blank line.
  const HardwareSimulado h = ler_hardware(m);
  std::string texto;
  m.ler([&](const EstadoDaMaquina& e) {
    for (const auto& p : h.placas)
      if (adapter_ram_de(p) > 0) texto += fmt::format("{}|{}\r\n", p.nome, versao_do_driver_instalado(e.registro, p));
  });
  saida.escrever_texto(texto);
  return 0;
}

// With so_se_faltar set, an existing value is kept whatever its type or contents; without it the
// value is overwritten.
void se_faltar(RegistroGuardado& r, bool so_se_faltar, const std::string& chave, std::string_view nome,
               ValorDoRegistro v) {
  if (so_se_faltar && ler_valor(r, Raiz::HKLM, chave, nome)) return;
  definir_valor(r, Raiz::HKLM, chave, nome, std::move(v));
}

}  // namespace

// The registry wins over the default. A "DriverVersion" that does not hold text is passed over
// just like a missing one.
std::string versao_do_driver_instalado(const RegistroGuardado& r, const PlacaSimulada& p) {
  if (const ValorDoRegistro* v = ler_valor(r, Raiz::HKLM, chave_da_classe(p), "DriverVersion"))
    if (auto t = texto_do_valor(*v)) return *t;
  return versao_padrao_do_driver(p);
}

// Chooses by the vendor part of the PnP identifier, lowered first so that its case does not
// matter: one containing "VEN_10DE" gives 32.0.15.6094. An identifier that matches none of the
// three gets the inbox version.
std::string versao_padrao_do_driver(const PlacaSimulada& p) {
  const std::string id = base::minusculas_ascii(p.id_pnp);
  if (id.find("ven_10de") != std::string::npos) return "32.0.15.6094";
  if (id.find("ven_1002") != std::string::npos) return "32.0.12011.1036";
  if (id.find("ven_8086") != std::string::npos) return "32.0.101.6083";
  return "10.0.22621.3527";  // the inbox display driver
}

// The description is kept as JSON text and parsed again here. Empty text must be skipped, since
// parsing it would throw; no "hardware" member is written then.
void hardware_do_modelo_para_json(const HardwareDoModelo& h, nlohmann::ordered_json& estado) {
  if (!h.json.empty()) estado["hardware"] = nlohmann::ordered_json::parse(h.json);
}

// Stores the block as text without checking its fields. Without a block, h.json keeps what it had.
void hardware_do_modelo_de_json(const nlohmann::ordered_json& estado, HardwareDoModelo& h) {
  if (const auto* j = bloco_do_estado(estado, "hardware")) h.json = j->dump();
}

// so_se_faltar governs the EDIDs alone. The driver versions pass true regardless, so rewriting the
// hardware with false replaces the EDIDs and leaves the versions in place.
void gravar_registro_do_hardware(RegistroGuardado& r, const HardwareSimulado& h, bool so_se_faltar) {
  // A driver stays installed when the hardware description is rewritten.
  for (const auto& p : h.placas) se_faltar(r, true, chave_da_classe(p), "DriverVersion", valor_sz(versao_padrao_do_driver(p)));
  for (std::size_t t = 0; t < h.telas.size(); ++t) {
    const TelaSimulada& tela = h.telas[t];
    for (std::size_t i = 0; i < tela.monitores.size(); ++i) {
      const MonitorSimulado& m = tela.monitores[i];
      // A monitor without an instance gets one derived from its position, which is why both loops
      // count by index.
      const std::string instancia = m.instancia.empty() ? instancia_do_monitor(m, t, i) : m.instancia;
      const std::string chave = fmt::format(R"(SYSTEM\CurrentControlSet\Enum\{}\Device Parameters)", instancia);
      se_faltar(r, so_se_faltar, chave, "EDID", valor_binario(edid_do_monitor(tela, m)));
    }
  }
}

void registrar_substituto_hardware() {
  registrar_script(std::string(hardware::scripts::ID_PLACAS_E_DRIVERS), std::string(hardware::scripts::PLACAS_E_DRIVERS),
                   placas_e_drivers);
}

}  // namespace quelmo::so::simulado
