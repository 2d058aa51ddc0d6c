/*
 * Gathers the scripts of the included headers into one read-only table, built on the first call to
 * scripts() and shared by later callers. Each row joins an id, the template as its header defines
 * it and the marks a reader has to replace before the text is valid PowerShell. The rows take the
 * headers' own constants, so an edited template shows up here by itself, but its list of marks
 * does not: a new, renamed or removed mark needs its row changed by hand, and a new script needs a
 * row.
 */
#pragma once
// Every PowerShell script the program sends, by the id the simulated PC answers it under, with what
// each {{mark}} may hold. The checks read it to parse each script as sent, with ordinary and hostile
// values; the features send the same texts through their own headers.
#include <string>
#include <string_view>
#include <vector>

#include "scripts/banda_ps.hpp"
#include "scripts/bios_ps.hpp"
#include "scripts/boot_ps.hpp"
#include "scripts/conflitos_ps.hpp"
#include "scripts/estabilidade_ps.hpp"
#include "scripts/eventos_ps.hpp"
#include "scripts/gargalo_ps.hpp"
#include "scripts/leituras_dos_ajustes_ps.hpp"
#include "scripts/limite_do_processador_ps.hpp"
#include "scripts/manutencao_ps.hpp"
#include "scripts/memoria_ps.hpp"
#include "scripts/midia_dos_discos_ps.hpp"
#include "scripts/placa_de_video_ps.hpp"
#include "scripts/pontos_de_restauracao_ps.hpp"
#include "scripts/setters_ps.hpp"
#include "scripts/sonda_de_hardware_ps.hpp"
#include "scripts/sondas_ps.hpp"
#include "scripts/suporte_ps.hpp"
#include "scripts/testes_de_rede_ps.hpp"

namespace quelmo::catalogo {

// Tells how to fill one mark of a template. In REMOVER_MARCAS, padrao is quoted, so its example
// goes in as -like 'QUELMO jogo *'; in MARCAR_JOGO, dscp is not, so 46 goes in bare as -DSCPAction
// 46. A mark wrongly listed as unquoted would put free text straight into the command, where a
// space or a quote changes what PowerShell parses.
struct Marca {
  // The name without its braces: "taxa" stands for {{taxa}}. It has to match the template letter
  // for letter, and the compiler cannot check that. Like exemplo it is a view, so it must point at
  // text that outlives the table, as the string literals in the rows do.
  std::string_view nome;
  // A quoted mark holds any text, made a literal by the quoting helper (or handed over out of band as
  // $nome); the others hold a word, a number or a letter the caller checked against a fixed form.
  bool citada;
  // What a caller fills in: the text before quoting, or the word itself.
  std::string_view exemplo;
};

// One row of the table. It is an aggregate filled by position, so the order of these fields is the
// order in which the rows give their values.
struct Script {
  // A view of the header's ID_ constant, which lives as long as the program, so no copy is needed.
  std::string_view id;
  // Owned, unlike the id, because the boot scripts are joined at run time and a view of
  // script_de_boot's result would dangle as soon as the row was built. The text still has its
  // marks in it and is not yet what PowerShell receives.
  std::string texto;
  // Empty for a script that is sent exactly as written.
  std::vector<Marca> marcas;
};

// The table is a static inside an inline function, so the source files that include this header
// share one copy, and C++ makes its first construction safe between threads. The reference stays
// valid until the program's static objects are destroyed. The aliases cover the namespaces used
// most; constants that sit elsewhere, such as mudancas::ID_SCRIPT_LISTAR_PONTOS, are written in
// full.
inline const std::vector<Script>& scripts() {
  namespace m = mudancas::scripts;
  namespace r = relatorios::scripts;
  namespace n = rede::scripts;
  namespace mt = manutencao::scripts;
  static const std::vector<Script> todos = {
      // Setters and the readings of what they change.
      {m::ID_LIGAR_COMPRESSAO, std::string(m::LIGAR_COMPRESSAO), {}},
      {m::ID_DESLIGAR_COMPRESSAO, std::string(m::DESLIGAR_COMPRESSAO), {}},
      {m::ID_LER_COMPRESSAO, std::string(m::LER_COMPRESSAO), {}},
      {m::ID_ARMAZENAMENTO, std::string(m::ARMAZENAMENTO), {{"estado", false, "Disabled"}}},
      {m::ID_LER_ARMAZENAMENTO, std::string(m::LER_ARMAZENAMENTO), {}},
      {m::ID_TAREFA,
       std::string(m::TAREFA),
       {{"verbo", false, "Disable-ScheduledTask"}, {"caminho", true, "\\Fabricante\\"}, {"nome", true, "Atualizador"}}},
      {m::ID_LER_TAREFA, std::string(m::LER_TAREFA), {{"caminho", true, "\\Fabricante\\"}, {"nome", true, "Atualizador"}}},
      {m::ID_TCP, std::string(m::TCP), {{"parametro", false, "AutoTuningLevelLocal"}, {"valor", false, "Normal"}}},
      {m::ID_OFFLOAD, std::string(m::OFFLOAD), {{"parametro", false, "ReceiveSegmentCoalescing"}, {"valor", false, "Disabled"}}},
      {m::ID_PROPRIEDADE_DA_PLACA,
       std::string(m::PROPRIEDADE_DA_PLACA),
       {{"placa", true, "Ethernet"}, {"palavra", true, "*EEE"}, {"valor", true, "0"}}},
      {m::ID_ADAPTADOR,
       std::string(m::ADAPTADOR),
       {{"placa", true, "Ethernet"}, {"verbo", false, "Disable"}, {"recurso", false, "Lso"}}},
      {ajustes::scripts::ID_LER_TCP, std::string(ajustes::scripts::LER_TCP), {{"parametro", false, "EcnCapability"}}},
      {ajustes::scripts::ID_LER_OFFLOAD, std::string(ajustes::scripts::LER_OFFLOAD), {{"recurso", false, "ReceiveSideScaling"}}},
      {ajustes::scripts::ID_PLACAS_COM_CHECKSUM, std::string(ajustes::scripts::PLACAS_COM_CHECKSUM), {}},
      {ajustes::scripts::ID_PLACAS_COM_LSO, std::string(ajustes::scripts::PLACAS_COM_LSO), {}},
      {ajustes::scripts::ID_VBS, std::string(ajustes::scripts::VBS), {}},
      // Restore points.
      {mudancas::ID_SCRIPT_LISTAR_PONTOS, std::string(mudancas::SCRIPT_LISTAR_PONTOS), {}},
      {mudancas::ID_SCRIPT_CRIAR_PONTO, std::string(mudancas::SCRIPT_CRIAR_PONTO), {{"descricao", true, "QUELMO: Otimizar agora"}}},
      // Probes of the machine.
      {acesso::scripts::ID_DISCO_CIM, std::string(acesso::scripts::DISCO_CIM), {{"letra", false, "C"}}},
      {acesso::scripts::ID_DISCO_STORAGE, std::string(acesso::scripts::DISCO_STORAGE), {{"letra", false, "C"}}},
      {acesso::scripts::ID_PLACAS_DE_VIDEO, std::string(acesso::scripts::PLACAS_DE_VIDEO), {}},
      {acesso::scripts::ID_NOMES_DOS_MONITORES, std::string(acesso::scripts::NOMES_DOS_MONITORES), {}},
      {acesso::scripts::ID_TIPO_DA_MAQUINA, std::string(acesso::scripts::TIPO_DA_MAQUINA), {}},
      {hardware::scripts::ID_PLACAS_E_DRIVERS, std::string(hardware::scripts::PLACAS_E_DRIVERS), {}},
      {hardware::ID_GUIA_DA_BIOS, std::string(hardware::SCRIPT_DO_GUIA_DA_BIOS), {}},
      {hardware::ID_FICHA_DA_BIOS, std::string(hardware::SCRIPT_DA_FICHA_DA_BIOS), {}},
      {hardware::ID_PENTES, std::string(hardware::SCRIPT_DOS_PENTES), {}},
      {hardware::ID_SLOTS, std::string(hardware::SCRIPT_DOS_SLOTS), {}},
      {hardware::ID_PLACA, std::string(hardware::SCRIPT_DA_PLACA), {}},
      {hardware::ID_PROVEDOR, std::string(hardware::SCRIPT_DO_PROVEDOR), {}},
      {diagnostico::ID_PLACAS_PCI, std::string(diagnostico::SCRIPT_DAS_PLACAS_PCI), {}},
      {monitor::ID_SCRIPT_DO_GARGALO, std::string(monitor::SCRIPT_DO_GARGALO), {}},
      {prova::scripts::ID_MIDIA_PELO_ARMAZENAMENTO, std::string(prova::scripts::MIDIA_PELO_ARMAZENAMENTO), {}},
      {prova::scripts::ID_MODELO_DOS_DISCOS, std::string(prova::scripts::MODELO_DOS_DISCOS), {}},
      // Maintenance.
      {mt::ID_TAREFAS, std::string(mt::TAREFAS), {}},
      {mt::ID_SERVICOS, std::string(mt::SERVICOS), {}},
      {mt::ID_CONTA, std::string(mt::CONTA), {}},
      {mt::ID_PAGINACAO, std::string(mt::PAGINACAO), {}},
      {mt::ID_PROTECAO, std::string(mt::PROTECAO), {{"unidade", false, "C:"}}},
      {mt::ID_APPX, std::string(mt::APPX), {}},
      {mt::ID_APPX_REMOVIVEIS, std::string(mt::APPX_REMOVIVEIS), {}},
      {mt::ID_REMOVER_APPX,
       std::string(mt::REMOVER_APPX),
       {{"pacote", false, "Microsoft.BingNews_4.55.62231.0_x64__8wekyb3d8bbwe"}}},
      // Reports, events and diagnosis.
      {r::ID_VERSAO_DO_WINDOWS, std::string(r::VERSAO_DO_WINDOWS), {}},
      {r::ID_MEMORIA, std::string(r::MEMORIA), {}},
      {r::ID_USO_DA_PAGINACAO, std::string(r::USO_DA_PAGINACAO), {}},
      {r::ID_DISCOS_FISICOS, std::string(r::DISCOS_FISICOS), {}},
      {r::ID_CONTADORES_DOS_DISCOS, std::string(r::CONTADORES_DOS_DISCOS), {}},
      {r::ID_CAPACIDADE_DA_BATERIA, std::string(r::CAPACIDADE_DA_BATERIA), {}},
      {r::ID_PAGINACAO_NO_DISCO, std::string(r::PAGINACAO_NO_DISCO), {}},
      {r::ID_ANTIVIRUS_REGISTRADOS, std::string(r::ANTIVIRUS_REGISTRADOS), {}},
      {r::ID_SERVICOS_DO_VBS, std::string(r::SERVICOS_DO_VBS), {}},
      {r::ID_DISPOSITIVO_DO_APO, std::string(r::DISPOSITIVO_DO_APO), {}},
      {r::ID_SONDA_DO_X3D, std::string(r::SONDA_DO_X3D), {}},
      {r::ID_ESGOTAMENTOS, std::string(r::ESGOTAMENTOS), {}},
      {r::ID_TRAVAMENTOS, std::string(r::TRAVAMENTOS), {}},
      {r::ID_ERROS_DE_HARDWARE_E_VIDEO, std::string(r::ERROS_DE_HARDWARE_E_VIDEO), {}},
      {r::ID_TIPOS_DE_BOOT, r::script_de_boot(r::CONSULTA_DOS_TIPOS_DE_BOOT), {}},
      {r::ID_MEDICOES_DE_BOOT, r::script_de_boot(r::CONSULTA_DAS_MEDICOES_DE_BOOT), {}},
      {r::ID_PROGRAMAS_LENTOS_NO_BOOT, r::script_de_boot(r::CONSULTA_DOS_PROGRAMAS_LENTOS), {}},
      {r::ID_STATUS_DA_BATERIA, std::string(r::STATUS_DA_BATERIA), {}},
      {r::ID_CONTADORES_DO_PROCESSADOR, std::string(r::CONTADORES_DO_PROCESSADOR), {}},
      {r::ID_EVENTOS_TERMICOS, std::string(r::EVENTOS_TERMICOS), {}},
      {partida::scripts::ID_EVENTOS_DE_ESTABILIDADE, std::string(partida::scripts::EVENTOS_DE_ESTABILIDADE), {}},
      // Network.
      {n::ID_TEM_QOS, std::string(n::TEM_QOS), {}},
      {n::ID_LISTAR_QOS, std::string(n::LISTAR_QOS), {}},
      {n::ID_LIMITE_DO_UPDATE, std::string(n::LIMITE_DO_UPDATE), {}},
      {n::ID_ROTA_PADRAO, std::string(n::ROTA_PADRAO), {{"destino", true, "1.1.1.1"}}},
      {n::ID_CRIAR_LIMITE,
       std::string(n::CRIAR_LIMITE),
       {{"nome", true, "QUELMO banda OneDrive"}, {"exe", true, "OneDrive.exe"}, {"taxa", false, "1000000"}}},
      {n::ID_REMOVER_POLITICA, std::string(n::REMOVER_POLITICA), {{"nome", true, "QUELMO banda OneDrive"}}},
      {n::ID_MARCAR_JOGO,
       std::string(n::MARCAR_JOGO),
       {{"nome", true, "QUELMO jogo cs2"}, {"exe", true, "cs2.exe"}, {"dscp", false, "46"}}},
      {n::ID_REMOVER_MARCAS, std::string(n::REMOVER_MARCAS), {{"padrao", true, "QUELMO jogo *"}}},
      {n::ID_CONEXOES_DO_PROCESSO, std::string(n::CONEXOES_DO_PROCESSO), {{"pid", false, "4242"}}},
      {n::ID_PING_DO_SERVIDOR, std::string(n::PING_DO_SERVIDOR), {{"host", true, "155.133.252.38"}}},
      {n::ID_PLACA_DA_ROTA, std::string(n::PLACA_DA_ROTA), {}},
      {n::ID_LER_PROPRIEDADE_DA_PLACA,
       std::string(n::LER_PROPRIEDADE_DA_PLACA),
       {{"placa", true, "Ethernet"}, {"palavra", true, "*EEE"}}},
  };
  return todos;
}

}  // namespace quelmo::catalogo
