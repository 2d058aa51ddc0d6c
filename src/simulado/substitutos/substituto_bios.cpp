// The firmware as Windows reports it on the simulated PC: the BIOS sheet's probe (processor 0's
// registry values, FwPOSTTime, Device Guard), the guide's probe (Win32_BIOS, Win32_BaseBoard, the
// boot mode, Confirm-SecureBootUEFI), and shutdown.exe, whose /r /fw schedules a restart into the
// firmware setup that the machine state keeps.
#include <fmt/format.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "base/textos.hpp"
#include "scripts/bios_ps.hpp"
#include "simulado/maquina/campos_do_estado.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/registro/registro_guardado.hpp"
#include "simulado/substitutos/substituto_comum.hpp"

namespace quelmo::so::simulado {

using Json = nlohmann::ordered_json;

namespace {

// This one table drives both saving and loading, so a field added here is handled in both
// directions. The names are the JSON keys: a renamed one would no longer be found in a state saved
// before. The scheduled restart is an object of its own and is handled separately.
const auto CAMPOS_DO_FIRMWARE = std::tuple{
    Campo{"identificador_da_cpu", &EstadoDoFirmware::identificador_da_cpu},
    Campo{"revisao_do_microcodigo", &EstadoDoFirmware::revisao_do_microcodigo},
    Campo{"tempo_do_post_ms", &EstadoDoFirmware::tempo_do_post_ms},
    Campo{"device_guard", &EstadoDoFirmware::device_guard},
    Campo{"servicos_de_seguranca", &EstadoDoFirmware::servicos_de_seguranca},
    Campo{"uefi", &EstadoDoFirmware::uefi},
    Campo{"secure_boot", &EstadoDoFirmware::secure_boot},
    Campo{"fabricante_da_placa", &EstadoDoFirmware::fabricante_da_placa},
    Campo{"produto_da_placa", &EstadoDoFirmware::produto_da_placa},
    Campo{"versao_da_bios", &EstadoDoFirmware::versao_da_bios},
    Campo{"data_da_bios", &EstadoDoFirmware::data_da_bios},
};

// Secure Boot's null is a value (Confirm-SecureBootUEFI fails), not a key left out.
Json valor_do_firmware(const auto& v) { return Json(v); }
// Overload resolution prefers this one to the template above for an optional bool, so an empty
// value is written as null.
Json valor_do_firmware(const std::optional<bool>& v) { return v ? Json(*v) : Json(nullptr); }

void ler_do_firmware(const Json& v, auto& destino) {
  // For ordinary fields null means "not given" and the member keeps the value it had.
  if (!v.is_null()) v.get_to(destino);
}
void ler_do_firmware(const Json& v, std::optional<bool>& destino) {
  // Here null empties the member, the counterpart of the null written for an empty Secure Boot
  // value.
  destino = v.is_null() ? std::nullopt : std::optional(v.get<bool>());
}

}  // namespace

void firmware_para_json(const EstadoDoFirmware& f, Json& estado) {
  Json j = Json::object();
  para_cada_campo(f, CAMPOS_DO_FIRMWARE, [&j](const char* nome, const auto& v) { j[nome] = valor_do_firmware(v); });
  // Written only while a restart is pending, so a missing key means that there is none.
  if (f.reinicio_agendado)
    j["reinicio_agendado"] = {{"pedido_utc_ns", f.reinicio_agendado->pedido_utc_ns},
                              {"atraso_s", f.reinicio_agendado->atraso_s}};
  estado["firmware"] = std::move(j);
}

void firmware_de_json(const Json& estado, EstadoDoFirmware& f) {
  const Json* bloco = bloco_do_estado(estado, "firmware");
  // A state without this block leaves all of f as the caller prepared it.
  if (!bloco) return;
  const Json& j = *bloco;
  para_cada_campo(f, CAMPOS_DO_FIRMWARE, [&j](const char* nome, auto& destino) {
    // A missing key leaves its member alone, so a partial block changes only the fields it names.
    if (auto v = j.find(nome); v != j.end()) ler_do_firmware(*v, destino);
  });
  // Anything but an object is ignored. Within the object a missing time or delay counts as 0.
  if (auto v = j.find("reinicio_agendado"); v != j.end() && v->is_object())
    f.reinicio_agendado = ReinicioNoFirmware{v->value("pedido_utc_ns", std::int64_t{0}), v->value("atraso_s", 0u)};
}

// Fallback for a state that names no processor identifier. Every manufacturer except
// "AuthenticAMD", an empty one included, gets the Intel text.
std::string identificador_padrao(const std::string& fabricante) {
  if (fabricante == "AuthenticAMD") return "AMD64 Family 25 Model 97 Stepping 2";
  return "Intel64 Family 6 Model 183 Stepping 1";
}

namespace {

constexpr std::string_view PROCESSADOR_0 = R"(HARDWARE\DESCRIPTION\System\CentralProcessor\0)";

std::uint32_t ficha(const ChamadaDeScript&, Maquina& m, SaidaDoSubstituto& s) {
  const Json j = m.consultar([](const EstadoDaMaquina& e) {
    const EstadoDoFirmware& f = e.firmware;
    Json r = Json::object();
    // $p is null without the key: every [string] of it is "" and "Update Revision" is not read.
    const ChaveGuardada* p = achar_chave(e.registro, Raiz::HKLM, PROCESSADOR_0);
    std::string cpu;
    // The name is taken from the registry and not from the state's processor data, so a change to
    // that value shows up in the sheet.
    if (p)
      if (const ValorDoRegistro* v = achar_valor(*p, "ProcessorNameString")) cpu = texto_do_valor(*v).value_or("");
    r["Cpu"] = cpu;
    // Three cases: no key gives an empty text, a key with an identifier in the state gives that
    // one, and a key without it gives the manufacturer's fallback.
    r["Id"] = p ? (f.identificador_da_cpu.empty() ? identificador_padrao(e.processador.fabricante)
                                                 : f.identificador_da_cpu)
                : std::string();
    // Null both without the key and when the state holds no revision, so the two look alike to the
    // reader.
    r["Revisao"] = p && !f.revisao_do_microcodigo.empty() ? Json(f.revisao_do_microcodigo) : Json(nullptr);
    // A time of 0 counts as not known and becomes null.
    r["FwMs"] = f.tempo_do_post_ms ? Json(f.tempo_do_post_ms) : Json(nullptr);
    // Null means that Device Guard gives no answer, which differs from false, where it answers but
    // service 2 is not running.
    if (!f.device_guard) {
      r["Hvci"] = nullptr;
    } else {
      const auto& sv = f.servicos_de_seguranca;
      // True when 2 is among the services: {1, 2} gives true, {1} and an empty list give false.
      r["Hvci"] = std::find(sv.begin(), sv.end(), 2u) != sv.end();
    }
    return r;
  });
  s.escrever_texto(j.dump() + "\r\n");
  return 0;
}

std::uint32_t guia(const ChamadaDeScript&, Maquina& m, SaidaDoSubstituto& s) {
  // Needed for the Secure field below, which is null without elevation even if the state holds a
  // value. The other fields are reported to any user.
  const bool elevado = substituto_elevado(m);
  const Json j = m.consultar([&](const EstadoDaMaquina& e) {
    const EstadoDoFirmware& f = e.firmware;
    Json r = Json::object();
    r["Placa"] = f.fabricante_da_placa + " " + f.produto_da_placa;
    r["Versao"] = f.versao_da_bios;
    r["Data"] = f.data_da_bios;
    r["Uefi"] = f.uefi;
    // Confirm-SecureBootUEFI throws on Legacy firmware and without administrator rights.
    r["Secure"] = f.uefi && elevado && f.secure_boot ? Json(*f.secure_boot) : Json(nullptr);
    return r;
  });
  s.escrever_texto(j.dump() + "\r\n");
  return 0;
}

// Takes the Portuguese text first. The code goes both into the message, as in "Access is
// denied.(5)", and back to the caller as the exit code.
std::uint32_t erro(SaidaDoSubstituto& s, std::string_view pt, std::string_view en, std::uint32_t codigo) {
  s.escrever_erro_texto(fmt::format("{}({})\r\n", em_portugues(s) ? pt : en, codigo));
  return codigo;
}

// shutdown /r /fw /t N and shutdown /a; anything else is not modelled.
std::uint32_t shutdown(const PedidoDeProcesso& p, Maquina& m, SaidaDoSubstituto& s) {
  // Compares lowered copies, so "/R /FW /T 0" works as well.
  std::vector<std::string> a;
  for (const auto& x : p.argumentos) a.push_back(base::minusculas_ascii(x));
  // Cancelling must be the only argument and is not subject to the elevation check made for
  // scheduling.
  if (a == std::vector<std::string>{"/a"}) {
    bool havia = false;
    (void)m.mudar([&](EstadoDaMaquina& e) -> ResultadoDoSo<void> {
      // Noted in the same mudar call that clears the restart, so the answer and the change refer
      // to the same state.
      havia = e.firmware.reinicio_agendado.has_value();
      e.firmware.reinicio_agendado.reset();
      return {};
    });
    if (!havia)
      return erro(s, "Não foi possível anular o desligamento do sistema porque não havia nenhum desligamento em andamento.",
                  "Unable to abort the system shutdown because no shutdown was in progress.", 1116);
    return 0;
  }
  // The order is fixed as well: the same switches in another order are refused as not simulated.
  if (a.size() != 4 || a[0] != "/r" || a[1] != "/fw" || a[2] != "/t")
    return recusar(s, "shutdown: só /r /fw /t <segundos> e /a são simulados");
  std::uint32_t atraso = 0;
  for (char c : a[3]) {
    // The bound is tested before each multiplication, which keeps the sum within 32 bits:
    // 315360000 * 10 + 9 is 3153600009, below 4294967295. Signs, spaces and letters are refused.
    if (c < '0' || c > '9' || atraso > 315360000u) return recusar(s, "shutdown: /t inválido");
    // "90" goes from 0 to 9 to 90.
    atraso = atraso * 10 + static_cast<std::uint32_t>(c - '0');
  }
  // Comes after the argument checks, so a malformed call is refused as such whatever the caller's
  // rights.
  if (!substituto_elevado(m)) return erro(s, "Acesso negado.", "Access is denied.", 5);
  const std::int64_t agora = m.agora_utc_ns();
  // Carries the reason out of the callback, which returns success even when it schedules nothing.
  std::uint32_t codigo = 0;
  auto r = m.mudar([&](EstadoDaMaquina& e) -> ResultadoDoSo<void> {
    // The firmware is tested first, so a machine without UEFI gets that answer even if a restart
    // is recorded. A pending restart is never overwritten; it has to be cancelled with /a.
    if (!e.firmware.uefi) codigo = 1;
    else if (e.firmware.reinicio_agendado) codigo = 1190;
    else e.firmware.reinicio_agendado = ReinicioNoFirmware{agora, atraso};
    return {};
  });
  // Checked before codigo, which says something about the request only if the callback's result
  // was accepted.
  if (!r) return recusar(s, "shutdown: a máquina não aceitou a mudança");
  if (codigo == 1)
    return erro(s, "O firmware desta máquina não oferece entrar na configuração pelo Windows.",
                "Boot to firmware UI is not supported by this system's firmware.", 1);
  if (codigo == 1190)
    return erro(s, "Um desligamento do sistema já foi agendado.", "A system shutdown has already been scheduled.", 1190);
  return 0;
}

}  // namespace

// The two probes are matched as scripts, by identifier and text, while shutdown is a program known
// by its file name. That is why their handlers take different request types.
void registrar_substituto_bios() {
  registrar_script(std::string(hardware::ID_FICHA_DA_BIOS), std::string(hardware::SCRIPT_DA_FICHA_DA_BIOS), ficha);
  registrar_script(std::string(hardware::ID_GUIA_DA_BIOS), std::string(hardware::SCRIPT_DO_GUIA_DA_BIOS), guia);
  registrar_ferramenta("shutdown.exe", shutdown);
}

}  // namespace quelmo::so::simulado
