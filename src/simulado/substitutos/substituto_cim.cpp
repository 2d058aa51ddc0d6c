// The CIM queries of the hardware probes, answered from the machine's hardware (hardware_simulado.hpp)
// as PowerShell prints them: one value per line, CRLF.
#include <fmt/format.h>

#include <algorithm>

#include "base/textos.hpp"
#include "scripts/sondas_ps.hpp"
#include "simulado/processos/ferramentas.hpp"
#include "simulado/hardware/hardware_simulado.hpp"
#include "simulado/maquina/maquina.hpp"

namespace quelmo::so::simulado {
namespace {

namespace s = acesso::scripts;

// Accepts exactly one ASCII letter and returns it in upper case, so 'c' gives 'C'. Empty text,
// "C:" or a digit gives nullopt, which both disk queries turn into a refusal rather than an empty
// answer.
std::optional<char> letra_de(const ChamadaDeScript& c) {
  const std::string l = texto_de_aspas_simples(c.parametro("letra"));
  if (l.size() != 1) return std::nullopt;
  const char x = l[0] >= 'a' && l[0] <= 'z' ? static_cast<char>(l[0] - 'a' + 'A') : l[0];
  if (x < 'A' || x > 'Z') return std::nullopt;
  return x;
}

// The result points into h.discos, so the caller must keep its HardwareSimulado alive while using
// it. letra must already be upper case, as letra_de returns it, because the folding below is
// applied to the disk's letters alone. The first disk that claims the letter wins.
const DiscoSimulado* disco_da_letra(const HardwareSimulado& h, char letra) {
  for (const auto& d : h.discos)
    for (char l : d.letras)
      if ((l >= 'a' && l <= 'z' ? l - 'a' + 'A' : l) == letra) return &d;
  return nullptr;
}

// Prints the media type as its raw number. An unknown letter is not an error here: the output
// stays empty and the exit code is 0, while midia_do_disco_storage reports the same case as an
// error with code 1.
std::uint32_t midia_do_disco(const ChamadaDeScript& c, Maquina& m, SaidaDoSubstituto& saida) {
  const auto letra = letra_de(c);
  if (!letra) return recusar(saida, "letra de unidade inválida: " + c.parametro("letra"));
  const HardwareSimulado h = ler_hardware(m);
  if (!h.servico_de_armazenamento) return 0;  // both queries find nothing
  // No partition with that letter: $n is empty and no disk matches, so nothing is printed.
  if (const DiscoSimulado* d = disco_da_letra(h, *letra)) saida.escrever_texto(fmt::format("{}\r\n", d->tipo_de_midia));
  return 0;
}

std::uint32_t midia_do_disco_storage(const ChamadaDeScript& c, Maquina& m, SaidaDoSubstituto& saida) {
  const auto letra = letra_de(c);
  if (!letra) return recusar(saida, "letra de unidade inválida: " + c.parametro("letra"));
  const HardwareSimulado h = ler_hardware(m);
  const DiscoSimulado* d = disco_da_letra(h, *letra);
  if (!d) {
    saida.escrever_erro_texto(
        fmt::format("Get-Partition : No MSFT_Partition objects found with property 'DriveLetter' equal to '{}'.  "
                    "Verify the value of the property and retry.\r\n",
                    *letra));
    return 1;
  }
  // Types 3, 4 and 5 have names; every other number, 0 included, keeps this default. A disk of
  // type 4 prints "SSD", one of type 0 prints "Unspecified".
  std::string_view tipo = "Unspecified";
  if (d->tipo_de_midia == 3) tipo = "HDD";
  if (d->tipo_de_midia == 4) tipo = "SSD";
  if (d->tipo_de_midia == 5) tipo = "SCM";
  saida.escrever_texto(fmt::format("{}\r\n", tipo));
  return 0;
}

std::uint32_t placas_de_video(const ChamadaDeScript&, Maquina& m, SaidaDoSubstituto& saida) {
  const HardwareSimulado h = ler_hardware(m);
  std::string nomes;
  for (const auto& p : h.placas) {
    // Cards that report no adapter memory are left out before the separator is considered, so
    // skipping one leaves no stray " + ": cards A, B (no memory) and C print "A + C".
    if (adapter_ram_de(p) == 0) continue;
    if (!nomes.empty()) nomes += " + ";
    nomes += p.nome;
  }
  // Written even when no card qualified, so the answer is then an empty line rather than no
  // output.
  saida.escrever_texto(nomes + "\r\n");
  return 0;
}

std::uint32_t nomes_dos_monitores(const ChamadaDeScript&, Maquina& m, SaidaDoSubstituto& saida) {
  const HardwareSimulado h = ler_hardware(m);
  // WMI lists the monitors by their instance names, not in the order the displays are enumerated.
  std::vector<std::pair<std::string, std::string>> linhas;
  for (const auto& t : h.telas)
    for (const auto& mon : t.monitores)
      if (mon.ativo) linhas.emplace_back(mon.instancia + "_0", nome_no_edid(edid_do_monitor(t, mon)));
  // Pairs compare by instance first and by name on a tie. The comparison is by byte, so upper-case
  // letters sort before lower-case ones.
  std::sort(linhas.begin(), linhas.end());
  for (const auto& [instancia, nome] : linhas) saida.escrever_texto(instancia + "\t" + nome + "\r\n");
  return 0;
}

std::uint32_t tipo_da_maquina(const ChamadaDeScript&, Maquina& m, SaidaDoSubstituto& saida) {
  const HardwareSimulado h = ler_hardware(m);
  saida.escrever_texto(fmt::format("TIPO={}\r\nBATERIAS={}\r\n", h.tipo_do_sistema, h.baterias));
  return 0;
}

}  // namespace

// The handlers have internal linkage, so other files reach them through this registration, which
// ties each script's identifier and text to its function.
void registrar_substitutos_cim() {
  registrar_script(std::string(s::ID_DISCO_CIM), std::string(s::DISCO_CIM), midia_do_disco);
  registrar_script(std::string(s::ID_DISCO_STORAGE), std::string(s::DISCO_STORAGE), midia_do_disco_storage);
  registrar_script(std::string(s::ID_PLACAS_DE_VIDEO), std::string(s::PLACAS_DE_VIDEO), placas_de_video);
  registrar_script(std::string(s::ID_NOMES_DOS_MONITORES), std::string(s::NOMES_DOS_MONITORES), nomes_dos_monitores);
  registrar_script(std::string(s::ID_TIPO_DA_MAQUINA), std::string(s::TIPO_DA_MAQUINA), tipo_da_maquina);
}

}  // namespace quelmo::so::simulado
