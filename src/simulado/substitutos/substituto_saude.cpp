// The support report's and its probes' queries answered from the machine: Windows' caption and
// build, memory and the page file, the physical disks with their health and reliability counters,
// and the battery's capacities (estado_saude.hpp).
#include <fmt/format.h>

#include <cctype>
#include <cmath>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "scripts/suporte_ps.hpp"
#include "simulado/maquina/campos_do_estado.hpp"
#include "simulado/maquina/estado.hpp"
#include "simulado/processos/ferramentas.hpp"
#include "simulado/hardware/hardware_simulado.hpp"
#include "simulado/maquina/maquina.hpp"

namespace quelmo::so::simulado {
namespace {

using JsonDaSaude = nlohmann::ordered_json;

// Keeps the simulated machine's health data in two forms: JSON inside the saved state, and the
// replies that seven PowerShell scripts would print. The handlers read the state through
// consultar, some add the simulated hardware, and each prints at most one line of JSON and returns
// 0. Missing data shows up as null, an empty list or no output, depending on the script.
// saude_para_json and saude_de_json must change together, because what the writer leaves out
// relies on how the reader treats an absent key. Bad JSON types raise an exception that names the
// field.
template <class T>
JsonDaSaude nulo_ou(const std::optional<T>& v) {
  return v ? JsonDaSaude(*v) : JsonDaSaude(nullptr);
}

// Being noreturn lets campo_da_saude end in a catch block without a return value. A message reads
// like "campo $.saude.discos.desgaste: esperado um inteiro sem sinal".
[[noreturn]] void recusar_saude(const std::string& onde, std::string_view o_que) {
  throw std::runtime_error(fmt::format("campo {}: {}", onde, o_que));
}

// An absent key and a null both give nullopt, so a caller that must tell them apart has to test
// contains first. A value of another type throws instead of being converted.
template <class T>
std::optional<T> campo_da_saude(const JsonDaSaude& j, const char* nome, const std::string& onde) {
  auto it = j.find(nome);
  if (it == j.end() || it->is_null()) return std::nullopt;
  if constexpr (std::is_same_v<T, std::string>) {
    if (!it->is_string()) recusar_saude(onde + "." + nome, "esperado um texto");
  } else if constexpr (std::is_same_v<T, bool>) {
    if (!it->is_boolean()) recusar_saude(onde + "." + nome, "esperado um booleano");
  } else {
    // Covers the integer fields: -1, 1.5 and "3" are all refused.
    if (!it->is_number_unsigned()) recusar_saude(onde + "." + nome, "esperado um inteiro sem sinal");
  }
  try {
    return it->get<T>();
  } catch (const nlohmann::json::exception& e) {
    // Library errors are rethrown in the same form as the type errors, with the field's path.
    recusar_saude(onde + "." + nome, e.what());
  }
}

// The list in the state may be shorter than the machine's list of disks. With one entry and three
// disks, the disks at index 1 and 2 get a default SaudeDoDisco.
SaudeDoDisco saude_do_disco(const SaudeSimulada& s, std::size_t i) { return i < s.discos.size() ? s.discos[i] : SaudeDoDisco{}; }

void escrever_linha_da_saude(SaidaDoSubstituto& saida, const std::string& texto) { saida.escrever_texto(texto + "\r\n"); }

std::uint32_t versao_do_windows(const ChamadaDeScript&, Maquina& m, SaidaDoSubstituto& saida) {
  const auto texto = m.consultar([](const EstadoDaMaquina& e) {
    // BuildNumber is a text, as in Win32_OperatingSystem, and Caption puts the maker's name before
    // the product name: "Windows 11 Pro" gives "Microsoft Windows 11 Pro".
    return JsonDaSaude{{"Caption", "Microsoft " + e.nome_do_produto}, {"BuildNumber", std::to_string(e.windows.build)}}
        .dump();
  });
  escrever_linha_da_saude(saida, texto);
  return 0;
}

// Worked example: 16 GiB of memory with 10 GiB available and a page file of 4096 MB. The virtual
// total is 20 GiB, 6 GiB are in use, the commit charge is estimated at 6 + 4 = 10 GiB, and 10 GiB
// of virtual memory are free. All sizes are printed in KiB.
std::uint32_t memoria(const ChamadaDeScript&, Maquina& m, SaidaDoSubstituto& saida) {
  const auto texto = m.consultar([](const EstadoDaMaquina& e) {
    const auto& s = e.saude;
    // The shift by 20 turns MiB into bytes; without a page file the virtual total equals the
    // physical memory.
    const std::uint64_t paginacao = s.paginacao ? s.paginacao->alocada_mb << 20 : 0;
    const std::uint64_t virtual_total = e.memoria_total_bytes + paginacao;
    // The min keeps the unsigned subtraction from wrapping round when the state says more memory
    // is available than exists.
    const std::uint64_t em_uso = e.memoria_total_bytes - std::min(e.memoria_disponivel_bytes, e.memoria_total_bytes);
    // A commit charge set in the state wins; otherwise it is the memory in use plus 4 GiB.
    const std::uint64_t comprometida = s.comprometida_bytes.value_or(em_uso + (4ull << 30));
    // Clamped too: a commit charge above the virtual total gives 0 free, not a huge number.
    const std::uint64_t virtual_livre = virtual_total - std::min(comprometida, virtual_total);
    return JsonDaSaude{{"TotalVisibleKb", e.memoria_total_bytes / 1024},
                       {"FreePhysicalKb", e.memoria_disponivel_bytes / 1024},
                       {"TotalVirtualKb", virtual_total / 1024},
                       {"FreeVirtualKb", virtual_livre / 1024},
                       {"Automatic", s.paginacao_automatica}}
        .dump();
  });
  escrever_linha_da_saude(saida, texto);
  return 0;
}

// Having no page file is not a failure: the exit code is 0 with or without a line.
std::uint32_t uso_da_paginacao(const ChamadaDeScript&, Maquina& m, SaidaDoSubstituto& saida) {
  const auto p = m.consultar([](const EstadoDaMaquina& e) { return e.saude.paginacao; });
  // The script prints nothing at all when Win32_PageFileUsage has no instance.
  if (p)
    escrever_linha_da_saude(saida, JsonDaSaude{{"Name", p->nome}, {"AllocatedBaseSizeMb", p->alocada_mb}, {"PeakUsageMb", p->pico_mb}}
                              .dump());
  return 0;
}

// Windows PowerShell 5.1 writes MSFT_PhysicalDisk's HealthStatus as its code; a name the machine's
// state holds beyond Windows' own stays a text.
JsonDaSaude codigo_da_saude(const std::optional<std::string>& estado) {
  // No recorded state becomes a JSON null, which differs from a state whose name is unknown.
  if (!estado) return nullptr;
  for (const auto& x : relatorios::scripts::ESTADOS_DE_SAUDE)
    if (*estado == x.nome) return x.codigo;
  return *estado;
}

// Health entries are paired with disks by position in the list, not by disk number, so reordering
// the hardware list moves the health to other disks.
std::uint32_t discos_fisicos(const ChamadaDeScript&, Maquina& m, SaidaDoSubstituto& saida) {
  const HardwareSimulado h = ler_hardware(m);
  const auto e = m.consultar([](const EstadoDaMaquina& x) { return std::make_pair(x.saude, x.volumes); });
  JsonDaSaude lista = JsonDaSaude::array();
  // With the storage service off the reply is "[]" and the exit code stays 0.
  if (h.servico_de_armazenamento) {
    for (std::size_t i = 0; i < h.discos.size(); ++i) {
      const auto& d = h.discos[i];
      // A disk has no size of its own here: it is the sum of the volumes whose drive letter the
      // disk holds. Volumes of 100 GiB and 376.4 GiB give a SizeGb of 476, and a disk without
      // volumes gives 0.
      std::uint64_t bytes = 0;
      for (const auto& v : e.second)
        if (!v.raiz.empty() && d.letras.find(v.raiz[0]) != std::string::npos) bytes += v.total_bytes;
      lista.push_back({{"FriendlyName", modelo_do_disco(d)},
                       {"MediaType", d.tipo_de_midia},
                       {"HealthStatus", codigo_da_saude(saude_do_disco(e.first, i).estado)},
                       {"SizeGb", std::llround(static_cast<double>(bytes) / static_cast<double>(1ull << 30))}});
    }
  }
  escrever_linha_da_saude(saida, lista.dump());
  return 0;
}

// Like discos_fisicos, takes the health by list position, while DeviceId carries the disk's own
// number as text. A counter that is not recorded keeps its key with null, so the objects all have
// the same keys.
std::uint32_t contadores_dos_discos(const ChamadaDeScript&, Maquina& m, SaidaDoSubstituto& saida) {
  const HardwareSimulado h = ler_hardware(m);
  const auto e = m.consultar([](const EstadoDaMaquina& x) { return std::make_pair(x.saude, x.elevado); });
  JsonDaSaude lista = JsonDaSaude::array();
  // Without administrator rights Get-StorageReliabilityCounter finds nothing and says nothing.
  if (h.servico_de_armazenamento && e.second) {
    for (std::size_t i = 0; i < h.discos.size(); ++i) {
      const SaudeDoDisco s = saude_do_disco(e.first, i);
      lista.push_back({{"DeviceId", std::to_string(h.discos[i].numero)},
                       {"Wear", nulo_ou(s.desgaste)},
                       {"Temperature", nulo_ou(s.temperatura)},
                       {"ReadErrorsTotal", nulo_ou(s.erros_de_leitura)},
                       {"WriteErrorsTotal", nulo_ou(s.erros_de_gravacao)},
                       {"PowerOnHours", nulo_ou(s.horas_ligado)}});
    }
  }
  escrever_linha_da_saude(saida, lista.dump());
  return 0;
}

std::uint32_t capacidade_da_bateria(const ChamadaDeScript&, Maquina& m, SaidaDoSubstituto& saida) {
  const auto s = m.consultar([](const EstadoDaMaquina& e) { return e.saude; });
  // Absent and zero count the same: unless both capacities are known and above zero, nothing is
  // printed and the exit code is 0.
  if (s.bateria_projetada_mwh.value_or(0) != 0 && s.bateria_carga_total_mwh.value_or(0) != 0)
    escrever_linha_da_saude(saida, JsonDaSaude{{"Designed", *s.bateria_projetada_mwh}, {"FullCharged", *s.bateria_carga_total_mwh}}
                              .dump());
  return 0;
}

std::uint32_t paginacao_no_disco(const ChamadaDeScript&, Maquina& m, SaidaDoSubstituto& saida) {
  const auto p = m.consultar([](const EstadoDaMaquina& e) { return e.saude.paginacao; });
  // No page file means no output at all, not an object with empty fields.
  if (!p) return 0;
  const HardwareSimulado h = ler_hardware(m);
  // Stays false when the storage service is off or no disk holds the letter. The name's first
  // character is upper-cased before the search, so "d:\pagefile.sys" finds the disk whose letters
  // include D.
  bool mecanico = false;
  // Get-Partition finds the letter only on a disk of the machine; MediaType 3 is HDD.
  if (!p->nome.empty() && h.servico_de_armazenamento)
    for (const auto& d : h.discos)
      if (d.letras.find(static_cast<char>(std::toupper(static_cast<unsigned char>(p->nome[0])))) != std::string::npos)
        mecanico = d.tipo_de_midia == 3;
  escrever_linha_da_saude(saida, JsonDaSaude{{"Name", p->nome}, {"Mecanico", mecanico}}.dump());
  return 0;
}

}  // namespace

void saude_para_json(const SaudeSimulada& s, JsonDaSaude& estado) {
  // A default state writes no "saude" key, and saude_de_json leaves its target alone when the
  // block is absent.
  if (s == SaudeSimulada{}) return;
  JsonDaSaude j = JsonDaSaude::object();
  // The null is written out on purpose: the reader takes an absent "paginacao" as "keep what is
  // there", so without it a machine with no page file would load with the default one.
  if (s.paginacao)
    j["paginacao"] = {{"nome", s.paginacao->nome}, {"alocada_mb", s.paginacao->alocada_mb}, {"pico_mb", s.paginacao->pico_mb}};
  else
    j["paginacao"] = nullptr;
  j["paginacao_automatica"] = s.paginacao_automatica;
  // Left out when unset, since the reader turns an absent key into an unset value for this field
  // and for both battery capacities.
  if (s.comprometida_bytes) j["comprometida_bytes"] = *s.comprometida_bytes;
  if (!s.discos.empty()) {
    JsonDaSaude l = JsonDaSaude::array();
    // Unset counters are written as null, not skipped: on reading, a skipped key would take the
    // default of SaudeDoDisco instead of staying unset.
    for (const auto& d : s.discos)
      l.push_back({{"estado", nulo_ou(d.estado)},
                   {"desgaste", nulo_ou(d.desgaste)},
                   {"temperatura", nulo_ou(d.temperatura)},
                   {"erros_de_leitura", nulo_ou(d.erros_de_leitura)},
                   {"erros_de_gravacao", nulo_ou(d.erros_de_gravacao)},
                   {"horas_ligado", nulo_ou(d.horas_ligado)}});
    j["discos"] = std::move(l);
  }
  if (s.bateria_projetada_mwh) j["bateria_projetada_mwh"] = *s.bateria_projetada_mwh;
  if (s.bateria_carga_total_mwh) j["bateria_carga_total_mwh"] = *s.bateria_carga_total_mwh;
  estado["saude"] = std::move(j);
}

// Expects s to hold the defaults on entry, because some absent keys keep its current value. Fields
// are assigned as they are read, so an exception leaves the earlier ones changed.
void saude_de_json(const JsonDaSaude& estado, SaudeSimulada& s) {
  const JsonDaSaude* bloco = bloco_do_estado(estado, "saude");
  if (!bloco) return;
  const std::string onde = "$.saude";
  const JsonDaSaude& j = *bloco;
  // Three cases: absent keeps the current page file, null removes it, and an object replaces it.
  // Fields missing from the object take the defaults of PaginacaoSimulada, not the previous
  // values.
  if (auto p = j.find("paginacao"); p != j.end()) {
    if (p->is_null()) {
      s.paginacao.reset();
    } else {
      if (!p->is_object()) recusar_saude(onde + ".paginacao", "esperado um objeto ou null");
      PaginacaoSimulada x;
      x.nome = campo_da_saude<std::string>(*p, "nome", onde + ".paginacao").value_or(x.nome);
      x.alocada_mb = campo_da_saude<std::uint64_t>(*p, "alocada_mb", onde + ".paginacao").value_or(x.alocada_mb);
      x.pico_mb = campo_da_saude<std::uint64_t>(*p, "pico_mb", onde + ".paginacao").value_or(x.pico_mb);
      s.paginacao = std::move(x);
    }
  }
  s.paginacao_automatica = campo_da_saude<bool>(j, "paginacao_automatica", onde).value_or(s.paginacao_automatica);
  // Unlike paginacao_automatica above, an absent key clears this value, which goes back to the
  // estimate in memoria.
  s.comprometida_bytes = campo_da_saude<std::uint64_t>(j, "comprometida_bytes", onde);
  // Here null counts as absent and keeps the current list; an empty list does clear it.
  if (auto l = j.find("discos"); l != j.end() && !l->is_null()) {
    if (!l->is_array()) recusar_saude(onde + ".discos", "esperada uma lista");
    s.discos.clear();
    for (const auto& x : *l) {
      if (!x.is_object()) recusar_saude(onde + ".discos", "esperada uma lista de objetos");
      const std::string o = onde + ".discos";
      // A key left out keeps the healthy default; null says Windows reports nothing.
      SaudeDoDisco d;
      // contains has to come first: campo_da_saude gives nullopt for a missing key too, which
      // would wipe the default.
      if (x.contains("estado")) d.estado = campo_da_saude<std::string>(x, "estado", o);
      if (x.contains("desgaste")) d.desgaste = campo_da_saude<std::uint32_t>(x, "desgaste", o);
      if (x.contains("temperatura")) d.temperatura = campo_da_saude<std::uint32_t>(x, "temperatura", o);
      if (x.contains("erros_de_leitura")) d.erros_de_leitura = campo_da_saude<std::uint64_t>(x, "erros_de_leitura", o);
      if (x.contains("erros_de_gravacao")) d.erros_de_gravacao = campo_da_saude<std::uint64_t>(x, "erros_de_gravacao", o);
      if (x.contains("horas_ligado")) d.horas_ligado = campo_da_saude<std::uint64_t>(x, "horas_ligado", o);
      s.discos.push_back(std::move(d));
    }
  }
  s.bateria_projetada_mwh = campo_da_saude<std::uint64_t>(j, "bateria_projetada_mwh", onde);
  s.bateria_carga_total_mwh = campo_da_saude<std::uint64_t>(j, "bateria_carga_total_mwh", onde);
}

// Each handler is bound to a script's id and its exact text from suporte_ps.hpp. The JSON keys a
// handler prints have to stay in step with what that script outputs.
void registrar_substitutos_da_saude() {
  namespace s = relatorios::scripts;
  registrar_script(std::string(s::ID_VERSAO_DO_WINDOWS), std::string(s::VERSAO_DO_WINDOWS), versao_do_windows);
  registrar_script(std::string(s::ID_MEMORIA), std::string(s::MEMORIA), memoria);
  registrar_script(std::string(s::ID_USO_DA_PAGINACAO), std::string(s::USO_DA_PAGINACAO), uso_da_paginacao);
  registrar_script(std::string(s::ID_DISCOS_FISICOS), std::string(s::DISCOS_FISICOS), discos_fisicos);
  registrar_script(std::string(s::ID_CONTADORES_DOS_DISCOS), std::string(s::CONTADORES_DOS_DISCOS), contadores_dos_discos);
  registrar_script(std::string(s::ID_PAGINACAO_NO_DISCO), std::string(s::PAGINACAO_NO_DISCO), paginacao_no_disco);
  registrar_script(std::string(s::ID_CAPACIDADE_DA_BATERIA), std::string(s::CAPACIDADE_DA_BATERIA), capacidade_da_bateria);
}

}  // namespace quelmo::so::simulado
