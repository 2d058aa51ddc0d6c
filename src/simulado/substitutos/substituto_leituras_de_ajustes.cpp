// The scripts that read what the tweaks change: the Internet TCP profile, the global offloads, the
// adapters with an offload feature on, and the running VBS status. They read the model's part of the
// registry (HKLM\SIMULADO\...) that the setters' scripts write, with the same Windows defaults.
#include <fmt/format.h>

#include "scripts/leituras_dos_ajustes_ps.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/registro/registro_guardado.hpp"
#include "simulado/substitutos/padroes_de_rede.hpp"
#include "simulado/substitutos/substituto_comum.hpp"

namespace quelmo::so::simulado {
namespace {

namespace sl = ajustes::scripts;

std::string texto_no_modelo(Maquina& m, std::string_view chave, std::string_view nome, std::string_view padrao) {
  return m.consultar([&](const EstadoDaMaquina& e) {
    const ValorDoRegistro* v = ler_valor(e.registro, Raiz::HKLM, fmt::format("SIMULADO\\{}", chave), nome);
    return v ? texto_do_valor(*v).value_or(std::string(padrao)) : std::string(padrao);
  });
}

template <std::size_t N>
std::uint32_t propriedade(const PadraoDeRede (&t)[N], std::string_view chave, std::string_view nome, Maquina& m,
                          SaidaDoSubstituto& s) {
  const PadraoDeRede* p = padrao_de(t, nome);
  // PowerShell prints nothing for a property the object does not have.
  if (!p) return 0;
  s.escrever_texto(texto_no_modelo(m, chave, nome, p->valor) + "\r\n");
  return 0;
}

std::uint32_t placas_com(std::string_view recurso, Maquina& m, SaidaDoSubstituto& s) {
  const auto nomes = m.consultar([](const EstadoDaMaquina& e) {
    std::vector<std::string> r;
    for (const auto& i : e.interfaces) r.push_back(i.nome);
    return r;
  });
  for (const auto& n : nomes)
    if (texto_no_modelo(m, "Placas\\" + n + "\\Recursos", recurso, "Enabled") == "Enabled")
      s.escrever_texto(n + "\r\n");
  return 0;
}

// HKLM\SIMULADO\DeviceGuard "VirtualizationBasedSecurityStatus" when the case set one; else running
// exactly when the DeviceGuard switch asks for it (the boot that would apply it is taken as done).
std::uint32_t vbs(Maquina& m, SaidaDoSubstituto& s) {
  const std::uint32_t estado = m.consultar([](const EstadoDaMaquina& e) -> std::uint32_t {
    if (const ValorDoRegistro* v =
            ler_valor(e.registro, Raiz::HKLM, "SIMULADO\\DeviceGuard", "VirtualizationBasedSecurityStatus"))
      return dword_do_valor(*v).value_or(0);
    const ValorDoRegistro* ligar = ler_valor(e.registro, Raiz::HKLM, "SYSTEM\\CurrentControlSet\\Control\\DeviceGuard",
                                            "EnableVirtualizationBasedSecurity");
    return ligar && dword_do_valor(*ligar) == 1u ? 2u : 0u;
  });
  s.escrever_texto(fmt::format("{}\r\n", estado));
  return 0;
}

}  // namespace

void registrar_substitutos_de_leituras_de_ajustes() {
  registrar_script(std::string(sl::ID_LER_TCP), std::string(sl::LER_TCP),
                   [](const ChamadaDeScript& c, Maquina& m, SaidaDoSubstituto& s) {
                     return propriedade(TCP_PADRAO, "TcpInternet", c.parametro("parametro"), m, s);
                   });
  registrar_script(std::string(sl::ID_LER_OFFLOAD), std::string(sl::LER_OFFLOAD),
                   [](const ChamadaDeScript& c, Maquina& m, SaidaDoSubstituto& s) {
                     return propriedade(OFFLOAD_PADRAO, "OffloadGlobal", c.parametro("recurso"), m, s);
                   });
  registrar_script(std::string(sl::ID_PLACAS_COM_CHECKSUM), std::string(sl::PLACAS_COM_CHECKSUM),
                   [](const ChamadaDeScript&, Maquina& m, SaidaDoSubstituto& s) {
                     return placas_com("ChecksumOffload", m, s);
                   });
  registrar_script(std::string(sl::ID_PLACAS_COM_LSO), std::string(sl::PLACAS_COM_LSO),
                   [](const ChamadaDeScript&, Maquina& m, SaidaDoSubstituto& s) { return placas_com("Lso", m, s); });
  registrar_script(std::string(sl::ID_VBS), std::string(sl::VBS),
                   [](const ChamadaDeScript&, Maquina& m, SaidaDoSubstituto& s) { return vbs(m, s); });
}

}  // namespace quelmo::so::simulado
