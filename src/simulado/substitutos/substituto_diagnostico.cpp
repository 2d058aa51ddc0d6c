// The machine diagnosis's queries answered from the machine (estado_diagnostico.hpp): the Security
// Center's antivirus list, as ConvertTo-Json of @(...) prints it, and the DeviceGuard service count.
#include <fmt/format.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "scripts/conflitos_ps.hpp"
#include "simulado/maquina/campos_do_estado.hpp"
#include "simulado/maquina/estado.hpp"
#include "simulado/processos/ferramentas.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/registro/registro_guardado.hpp"

namespace quelmo::so::simulado {
namespace {

using JsonDoDiagnostico = nlohmann::ordered_json;

// Throws, so a caller needs no else branch after a failed check. The message carries the JSON
// path, as in "campo $.diagnostico.game_bar: esperado um booleano ou null".
[[noreturn]] void recusar_diagnostico(const std::string& onde, std::string_view o_que) {
  throw std::runtime_error(fmt::format("campo {}: {}", onde, o_que));
}

// An empty optional becomes an explicit JSON null instead of a missing key. The difference matters
// when the saved state is read again, because diagnostico_de_json treats a null and an absent
// member differently for servico_vcache and game_bar.
template <class T>
JsonDoDiagnostico nulo_ou_valor(const std::optional<T>& v) {
  return v ? JsonDoDiagnostico(*v) : JsonDoDiagnostico(nullptr);
}

std::uint32_t antivirus_registrados(const ChamadaDeScript&, Maquina& m, SaidaDoSubstituto& saida) {
  const auto texto = m.consultar([](const EstadoDaMaquina& e) {
    // Starting from an explicit array makes a machine without antivirus print "[]"; a
    // default-constructed JSON value would print "null".
    JsonDoDiagnostico l = JsonDoDiagnostico::array();
    for (const auto& a : e.diagnostico.antivirus)
      l.push_back({{"displayName", nulo_ou_valor(a.nome)}, {"productState", nulo_ou_valor(a.estado)}});
    return l.dump();
  });
  saida.escrever_texto(texto + "\r\n");
  return 0;
}

// The firmware's SecurityServicesRunning, those above 0 counted; a machine whose Win32_DeviceGuard does
// not answer fails the query as Get-CimInstance does.
std::uint32_t servicos_do_vbs(const ChamadaDeScript&, Maquina& m, SaidaDoSubstituto& saida) {
  // nullopt keeps "the class does not answer" apart from "no service is running": the first prints
  // an error and exits with 1, the second prints 0 and exits with 0. Services {0, 1, 2} count as
  // 2.
  const auto n = m.consultar([](const EstadoDaMaquina& e) -> std::optional<std::size_t> {
    if (!e.firmware.device_guard) return std::nullopt;
    return static_cast<std::size_t>(std::count_if(e.firmware.servicos_de_seguranca.begin(),
                                                  e.firmware.servicos_de_seguranca.end(),
                                                  [](std::uint32_t x) { return x > 0; }));
  });
  if (!n) {
    saida.escrever_erro_texto("Get-CimInstance : Classe inválida\r\n");
    return 1;
  }
  saida.escrever_texto(fmt::format("{}\r\n", *n));
  return 0;
}

// HKLM\SIMULADO\Dispositivos "DynamicTuning" 0 when the case took Intel's tuning driver away; else
// the machine has it (a finished desktop). Any other DWORD is the probe failing inside ("erro").
std::uint32_t dispositivo_do_apo(const ChamadaDeScript&, Maquina& m, SaidaDoSubstituto& saida) {
  const std::string r = m.consultar([](const EstadoDaMaquina& e) -> std::string {
    const ValorDoRegistro* v = ler_valor(e.registro, Raiz::HKLM, "SIMULADO\\Dispositivos", "DynamicTuning");
    if (!v) return "sim";
    const auto n = dword_do_valor(*v);
    // n is an optional, and an empty one equals neither 0 nor 1, so a value that cannot be read as
    // a DWORD also ends up as "erro".
    return n == 0u ? "nao" : n == 1u ? "sim" : "erro";
  });
  saida.escrever_texto(r + "\r\n");
  return 0;
}

// Prints one object whose members stay in the order written here, because the JSON type is the
// ordered one. A member without a value is printed as null, for example
// {"Servico":null,"GameBar":true}.
std::uint32_t sonda_do_x3d(const ChamadaDeScript&, Maquina& m, SaidaDoSubstituto& saida) {
  const auto texto = m.consultar([](const EstadoDaMaquina& e) {
    return JsonDoDiagnostico{{"Servico", nulo_ou_valor(e.diagnostico.servico_vcache)},
                             {"GameBar", nulo_ou_valor(e.diagnostico.game_bar)}}
        .dump();
  });
  saida.escrever_texto(texto + "\r\n");
  return 0;
}

}  // namespace

// A diagnosis equal to the default writes no block at all, and diagnostico_de_json leaves its
// target untouched when the block is absent. Once one member differs, all three are written.
void diagnostico_para_json(const DiagnosticoSimulado& d, JsonDoDiagnostico& estado) {
  if (d == DiagnosticoSimulado{}) return;
  // An empty list has to be saved as [] and not as null: the reader clears its list for [], but
  // keeps the list it already has for null.
  JsonDoDiagnostico l = JsonDoDiagnostico::array();
  for (const auto& a : d.antivirus) l.push_back({{"nome", nulo_ou_valor(a.nome)}, {"estado", nulo_ou_valor(a.estado)}});
  estado["diagnostico"] = {{"antivirus", std::move(l)},
                           {"servico_vcache", nulo_ou_valor(d.servico_vcache)},
                           {"game_bar", nulo_ou_valor(d.game_bar)}};
}

// Updates d in place: a member absent from the block keeps the value d came with. A member of the
// wrong type throws with its path instead of being ignored.
void diagnostico_de_json(const JsonDoDiagnostico& estado, DiagnosticoSimulado& d) {
  const auto* j = bloco_do_estado(estado, "diagnostico");
  if (!j) return;
  const std::string onde = "$.diagnostico";
  // Null counts as absent for the list, unlike for the two members further down. A list that is
  // present replaces the old one entirely.
  if (auto l = j->find("antivirus"); l != j->end() && !l->is_null()) {
    if (!l->is_array()) recusar_diagnostico(onde + ".antivirus", "esperada uma lista");
    d.antivirus.clear();
    for (const auto& x : *l) {
      if (!x.is_object()) recusar_diagnostico(onde + ".antivirus", "esperada uma lista de objetos");
      AntivirusSimulado a;
      // A missing name and a null one are treated alike: the field stays as AntivirusSimulado
      // constructs it. The same holds for "estado" below.
      if (auto n = x.find("nome"); n != x.end() && !n->is_null()) {
        if (!n->is_string()) recusar_diagnostico(onde + ".antivirus.nome", "esperado um texto");
        a.nome = n->get<std::string>();
      }
      if (auto s = x.find("estado"); s != x.end() && !s->is_null()) {
        // Negative numbers, fractions and text fail the first test. The range is checked on 64
        // bits before the cast, so 4294967296 is refused instead of wrapping to 0.
        if (!s->is_number_unsigned() || s->get<std::uint64_t>() > 0xFFFFFFFFull)
          recusar_diagnostico(onde + ".antivirus.estado", "esperado um inteiro de 32 bits sem sinal");
        a.estado = static_cast<std::uint32_t>(s->get<std::uint64_t>());
      }
      d.antivirus.push_back(std::move(a));
    }
  }
  // Present and null: the query fails; absent: the default.
  if (auto v = j->find("servico_vcache"); v != j->end()) {
    // The type is checked before get, so a wrong type is reported with the field's path rather
    // than as the JSON library's own exception.
    if (!v->is_null() && !v->is_string()) recusar_diagnostico(onde + ".servico_vcache", "esperado um texto ou null");
    d.servico_vcache = v->is_null() ? std::nullopt : std::optional(v->get<std::string>());
  }
  // A real JSON boolean is required; the numbers 0 and 1 are refused.
  if (auto v = j->find("game_bar"); v != j->end()) {
    if (!v->is_null() && !v->is_boolean()) recusar_diagnostico(onde + ".game_bar", "esperado um booleano ou null");
    d.game_bar = v->is_null() ? std::nullopt : std::optional(v->get<bool>());
  }
}

// None of these four handlers looks at its ChamadaDeScript: the answers depend on the machine's
// state alone.
void registrar_substitutos_do_diagnostico() {
  namespace s = relatorios::scripts;
  registrar_script(std::string(s::ID_ANTIVIRUS_REGISTRADOS), std::string(s::ANTIVIRUS_REGISTRADOS),
                   antivirus_registrados);
  registrar_script(std::string(s::ID_SERVICOS_DO_VBS), std::string(s::SERVICOS_DO_VBS), servicos_do_vbs);
  registrar_script(std::string(s::ID_SONDA_DO_X3D), std::string(s::SONDA_DO_X3D), sonda_do_x3d);
  registrar_script(std::string(s::ID_DISPOSITIVO_DO_APO), std::string(s::DISPOSITIVO_DO_APO), dispositivo_do_apo);
}

}  // namespace quelmo::so::simulado
