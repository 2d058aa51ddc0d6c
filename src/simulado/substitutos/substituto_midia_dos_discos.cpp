// The storage scripts that place each drive letter on its disk, answered from the machine's disks
// (hardware_simulado.hpp) as PowerShell prints them: one line per lettered partition, CRLF.
#include <fmt/format.h>

#include "scripts/midia_dos_discos_ps.hpp"
#include "simulado/processos/ferramentas.hpp"
#include "simulado/hardware/hardware_simulado.hpp"
#include "simulado/maquina/maquina.hpp"

namespace quelmo::so::simulado {
namespace {

char letra_maiuscula(char l) { return l >= 'a' && l <= 'z' ? static_cast<char>(l - 'a' + 'A') : l; }

std::uint32_t midia_pelo_armazenamento(const ChamadaDeScript&, Maquina& m, SaidaDoSubstituto& saida) {
  const HardwareSimulado h = ler_hardware(m);
  // With the service off both CIM queries come back empty, and so does the output.
  if (!h.servico_de_armazenamento) return 0;
  for (const auto& d : h.discos)
    for (char l : d.letras) saida.escrever_texto(fmt::format("{}={}\r\n", letra_maiuscula(l), d.tipo_de_midia));
  return 0;
}

std::uint32_t modelo_dos_discos(const ChamadaDeScript&, Maquina& m, SaidaDoSubstituto& saida) {
  const HardwareSimulado h = ler_hardware(m);
  for (const auto& d : h.discos)
    for (char l : d.letras) saida.escrever_texto(fmt::format("{}:|{}\r\n", letra_maiuscula(l), modelo_do_disco(d)));
  return 0;
}

}  // namespace

void registrar_substitutos_da_midia_dos_discos() {
  namespace s = prova::scripts;
  registrar_script(std::string(s::ID_MIDIA_PELO_ARMAZENAMENTO), std::string(s::MIDIA_PELO_ARMAZENAMENTO),
                   midia_pelo_armazenamento);
  registrar_script(std::string(s::ID_MODELO_DOS_DISCOS), std::string(s::MODELO_DOS_DISCOS), modelo_dos_discos);
}

}  // namespace quelmo::so::simulado
