// The one place that registers every stand-in of this folder (explicit calls: a static registration
// object in a static library would be dropped by the linker).
#include <mutex>

#include "simulado/processos/ferramentas.hpp"

namespace quelmo::so::simulado {

void registrar_substituto_powershell();  // substituto_powershell.cpp
void registrar_substitutos_cim();        // substituto_cim.cpp
void registrar_substituto_sc();          // substituto_sc.cpp
void registrar_substituto_powercfg();    // substituto_powercfg.cpp
void registrar_substituto_bcdedit();     // substituto_bcdedit.cpp
void registrar_substituto_hardware();    // substituto_hardware.cpp
void registrar_substitutos_de_ajustes(); // substituto_ajustes.cpp
void registrar_substitutos_de_leituras_de_ajustes();  // substituto_leituras_de_ajustes.cpp
void registrar_substituto_pontos_de_restauracao();  // substituto_pontos_de_restauracao.cpp
void registrar_substituto_presentmon();  // substituto_presentmon.cpp
void registrar_substitutos_de_jogos();   // substituto_jogos.cpp
void registrar_substituto_explorer();    // substituto_explorer.cpp
void registrar_substituto_placa_e_memoria();  // substituto_placa_e_memoria.cpp
void registrar_substituto_fsutil();      // substituto_fsutil.cpp
void registrar_substituto_taskkill();    // substituto_taskkill.cpp
void registrar_substituto_bios();        // substituto_bios.cpp
void registrar_substitutos_da_midia_dos_discos();  // substituto_midia_dos_discos.cpp
void registrar_substitutos_do_limite_do_processador();  // substituto_limite_do_processador.cpp
void registrar_substituto_gargalo();     // substituto_gargalo.cpp
void registrar_substitutos_do_registro_de_eventos();  // registro_de_eventos.cpp
void registrar_substitutos_do_relatorio();  // substituto_relatorio.cpp
void registrar_substitutos_da_saude();  // substituto_saude.cpp
void registrar_substitutos_de_manutencao();  // substituto_manutencao.cpp
void registrar_substitutos_de_qos();  // substituto_qos.cpp
void registrar_substitutos_dos_testes_de_rede();  // substituto_testes_de_rede.cpp
void registrar_substitutos_do_diagnostico();  // substituto_diagnostico.cpp

// May be called repeatedly and from several threads. The calls run in the order written, which is
// also the order of the declarations above.
void registrar_substitutos() {
  static std::once_flag uma_vez;
  // Callers that arrive while the first one is still registering wait until it has finished, so
  // nobody returns to a half-filled table. If a registration throws, the flag stays unset, the
  // exception reaches that caller, and the next call starts again from the first line.
  std::call_once(uma_vez, [] {
    registrar_substituto_powershell();
    registrar_substitutos_cim();
    registrar_substituto_sc();
    registrar_substituto_powercfg();
    registrar_substituto_bcdedit();
    registrar_substituto_hardware();
    registrar_substitutos_de_ajustes();
    registrar_substitutos_de_leituras_de_ajustes();
    registrar_substituto_pontos_de_restauracao();
    registrar_substituto_presentmon();
    registrar_substitutos_de_jogos();
    registrar_substituto_explorer();
    registrar_substituto_placa_e_memoria();
    registrar_substituto_fsutil();
    registrar_substituto_taskkill();
    registrar_substituto_bios();
    registrar_substitutos_da_midia_dos_discos();
    registrar_substitutos_do_limite_do_processador();
    registrar_substituto_gargalo();
    registrar_substitutos_do_registro_de_eventos();
    registrar_substitutos_do_relatorio();
    registrar_substitutos_da_saude();
    registrar_substitutos_de_manutencao();
    registrar_substitutos_de_qos();
    registrar_substitutos_dos_testes_de_rede();
    registrar_substitutos_do_diagnostico();
  });
}

}  // namespace quelmo::so::simulado
