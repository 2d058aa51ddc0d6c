#pragma once
// The whole state of a simulated Windows PC, as plain records. It is what <machine>/maquina.json holds;
// the disk (C:\ and D:\) lives beside it in <machine>/disco.
#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "so/controle.hpp"
#include "so/informacao.hpp"
#include "so/registro_do_windows.hpp"
#include "so/sistema.hpp"
#include "simulado/maquina/estado_agendador.hpp"
#include "simulado/hardware/cpu_simulada.hpp"
#include "simulado/maquina/estado_incidentes.hpp"
#include "simulado/hardware/estado_contadores.hpp"
#include "simulado/hardware/estado_firmware.hpp"
#include "simulado/hardware/estado_hardware.hpp"
#include "simulado/telas/estado_janelas.hpp"
#include "simulado/rastreamento/estado_latencia.hpp"
#include "simulado/jogos/estado_jogos.hpp"
#include "simulado/hardware/estado_placa_e_memoria.hpp"
#include "simulado/quadros/estado_quadros.hpp"
#include "simulado/rede/estado_rede.hpp"
#include "simulado/maquina/estado_saude.hpp"
#include "simulado/maquina/estado_diagnostico.hpp"
#include "simulado/maquina/tempo_da_maquina.hpp"

namespace quelmo::so::simulado {

inline constexpr int VERSAO_DO_ESQUEMA = 1;

// ---- Registry ----

struct ValorGuardado {
  std::string nome;  // "" is the key's default value
  ValorDoRegistro valor;
};

struct ChaveGuardada {
  std::string nome;  // stored case
  bool volatil = false;  // REG_OPTION_VOLATILE: gone after a reboot
  std::vector<ValorGuardado> valores;    // in the order they were first written
  std::vector<ChaveGuardada> subchaves;  // sorted the way Windows enumerates them (case-insensitive)
};

struct RegistroGuardado {
  ChaveGuardada hklm{"HKEY_LOCAL_MACHINE", false, {}, {}};
  ChaveGuardada hkcu{"HKEY_CURRENT_USER", false, {}, {}};
  ChaveGuardada hkcr{"HKEY_CLASSES_ROOT", false, {}, {}};
  ChaveGuardada hku{"HKEY_USERS", false, {}, {}};

  ChaveGuardada& raiz(Raiz r) {
    switch (r) {
      case Raiz::HKLM: return hklm;
      case Raiz::HKCU: return hkcu;
      case Raiz::HKCR: return hkcr;
      case Raiz::HKU: return hku;
    }
    return hklm;
  }
  const ChaveGuardada& raiz(Raiz r) const { return const_cast<RegistroGuardado*>(this)->raiz(r); }
};

// ---- Processes and services ----

struct ThreadSimulada {
  std::uint32_t tid = 0;
  std::uint32_t suspensoes = 0;
};

struct JanelaSimulada {
  std::uint64_t hwnd = 0;
  std::string titulo;
  std::string classe;
  bool visivel = true;
};

struct ProcessoSimulado {
  std::uint32_t pid = 0;
  std::uint32_t pai = 0;
  std::string nome;     // "Discord.exe"
  std::string caminho;  // full image path
  std::string usuario;  // "jogador", "SYSTEM", "LOCAL SERVICE"
  std::int64_t inicio_utc_ns = 0;
  std::uint32_t prioridade = PRIORIDADE_NORMAL;
  EstadoEcoQos ecoqos;
  std::uint64_t afinidade = 0;  // 0: every logical processor
  std::vector<ThreadSimulada> threads;
  std::vector<JanelaSimulada> janelas;
  std::uint64_t memoria_bytes = 0;
  std::uint32_t sessao = 1;
  bool protegido = false;         // OpenProcess refused even when elevated (System, csrss, anti-cheat)
  bool ignora_fechar = false;     // stays when asked to close (taskkill without /F)
  double cpu_pct = 0;             // its steady load, percent of the whole machine
  std::uint64_t cpu_acumulado_100ns = 0;  // processor time before `cpu_desde_utc_ns` (a load change folds it in)
  std::int64_t cpu_desde_utc_ns = 0;      // when `cpu_pct` took effect; 0: since the start
  bool na_inicializacao = false;  // Windows starts it again at every boot (with a new pid)
  // A real host process stands behind this entry (the program itself): dropped once that one is gone.
  std::uint32_t pid_hospedeiro = 0;
  std::uint64_t inicio_hospedeiro = 0;  // its start in clock ticks since the host's boot
};

// A process's processor time at `agora_utc_ns`, from its steady load.
struct EstadoDaMaquina;
std::uint64_t tempo_de_cpu_simulado(const EstadoDaMaquina& e, const ProcessoSimulado& p, std::int64_t agora_utc_ns);

struct ServicoSimulado {
  std::string nome;  // key name under HKLM\SYSTEM\CurrentControlSet\Services (start type lives there)
  bool em_execucao = false;
  std::uint32_t pid = 0;
};

struct InterfaceSimulada {
  std::string nome;
  std::uint64_t recebidos_por_s = 0;  // counters grow with the machine's uptime
  std::uint64_t enviados_por_s = 0;
};

// ---- Faults ----

struct EfeitoDeFalha {
  // AceitoSemGuardar: the tool ends with success and changes nothing. Lancar: a vendor driver
  // library's call throws from inside (the stand-ins of the graphics drivers; elsewhere a code).
  // Segurar: the call is held, then goes on as if nothing happened, while a file of the machine's folder
  // exists (a disk that takes its time, for as long as a test running the program elsewhere wants).
  enum class Tipo : std::uint8_t { Codigo, Travar, Saida, AceitoSemGuardar, Lancar, Segurar };
  Tipo tipo = Tipo::Codigo;
  CodigoDoSo codigo = ERRO_ACESSO_NEGADO;  // Codigo
  std::string saida;                        // Saida: what the tool prints instead; Segurar: the file's name
  std::uint32_t codigo_de_saida = 0;        // Saida: its exit code
  bool operator==(const EfeitoDeFalha&) const = default;
};

// Globs ('*', '?', case-insensitive) over the operation name and its target. The operations are the
// seam calls as "<area>.<call>", with these targets:
//   arquivos.<call>          the Windows path (renomear, copiar: the origin or the destination)
//   registro.<call>          "HKLM\key" for key calls, "HKLM\key\value" for value calls
//   processo.iniciar         the tool's file name ("powercfg.exe") or the whole program path
//   processo.iniciar_proprio, processo.iniciar_proprio_elevado   the program's own path
//   powershell.script        the script template's id
//   controle.<call>          the process name or its pid (thread calls: the tid)
//   sistema.elevado ("*"), sistema.tampa_presente ("*"), sistema.criar_mutex (the name), informacao.processos ("*")
//   rede.abrir, rede.eco     the destination address ("1.1.1.1")
//   rede.melhor_interface    the destination address; rede.adaptadores "*"
//   rede.wlan_abrir "*"; rede.wlan_interfaces "*"; rede.wlan_conexao, rede.wlan_lista  the interface GUID
//   sistema.nucleos_do_processador   "tamanho" (the size query answers 0) or "leitura" (the second call)
//   qos.criar                the executable of a QoS policy New-NetQosPolicy is asked to create
//   relogio.qpc              "contador" (QueryPerformanceCounter) or "frequencia" (QueryPerformanceFrequency):
//                            the read fails, whatever the effect; only the program's failing reads ask
// A tool's target holding a blank is matched against "<tool> <arguments>" ("powercfg.exe -setacvalueindex *").
// Effects: a code ("travar" waits until liberar_travamentos, then ERRO_TEMPO_ESGOTADO; "lancar" throws
// inside a graphics driver call); for tools
// and scripts, other output and exit code, or a hang until the child is ended.
struct RegraDeFalha {
  std::string operacao;
  std::string alvo = "*";
  EfeitoDeFalha efeito;
  std::uint32_t vezes = 0;  // how many more times it fires; 0 = always
  std::uint32_t depois = 0;  // matching calls it lets through first (the fourth capture, not the first)
  bool operator==(const RegraDeFalha&) const = default;
};

// ---- Logs the tests read ----

struct CaixaMostrada {
  std::string titulo;
  std::string texto;
  std::uint32_t estilo = 0;
  int resposta = CAIXA_OK;
  std::int64_t utc_ns = 0;
};

struct InicioProprio {
  std::vector<std::string> argumentos;
  bool elevado = false;
  bool aceito = true;
  std::int64_t utc_ns = 0;
};

// ---- The machine ----

struct EstadoDaMaquina {
  std::uint64_t geracao = 0;  // grows with every write
  std::string modelo;         // template it was made from

  std::string nome_do_computador = "PC-JOGADOR";
  std::string usuario = "jogador";
  // The account the program runs as ("DOMINIO\usuario"); empty: <computador>\<usuario>.
  std::string conta_do_programa;
  VersaoDoWindows windows{10, 0, 22631, 4460, "Professional", "pt-BR"};
  std::string nome_do_produto = "Windows 11 Pro";
  std::string versao_exibida = "23H2";
  bool elevado = true;  // the program runs with administrator rights
  std::string executavel_proprio = R"(C:\Program Files\QUELMO\QUELMO.exe)";

  std::vector<std::pair<std::string, std::string>> ambiente;  // names compared without case
  RegistroGuardado registro;
  std::vector<ServicoSimulado> servicos;
  std::vector<ProcessoSimulado> processos;
  EstadoDasJanelas janelas;  // window geometry and the foreground window
  std::uint32_t proximo_id = 9000;  // pids, tids and window handles come from here, 4 apart

  Processador processador;
  CpuDoModelo cpu;  // CPUID facts and core records the template states (cpu_simulada.hpp)
  std::uint32_t mhz_base = 3000;
  double carga_base_pct = 5;
  // Windows builds below this one answer the power-throttling query with "invalid parameter".
  std::uint32_t build_da_consulta_de_throttling = 19041;
  std::uint64_t memoria_total_bytes = 32ull << 30;
  std::uint64_t memoria_disponivel_bytes = 20ull << 30;
  Energia energia;
  std::vector<Volume> volumes;
  std::vector<InterfaceSimulada> interfaces;
  EstadoDaRede rede;  // how echoes to each address come back
  HardwareDoModelo hardware;  // the template's cards, displays and monitors (hardware_simulado.hpp)
  EstadoDosContadores contadores;  // performance counters and NVIDIA sensors
  EstadoDosQuadros quadros;        // the games' frame models and PresentMon's trace sessions
  JogosDaMaquina jogos;            // installed games, laid on the disk and registry when the machine is made
  PlacaEMemoriaSimulada placa_e_memoria;  // memory modules, driver dates and publisher, nvidia-smi
  EstadoDoFirmware firmware;       // microcode, boot time, boot mode, board and BIOS, a firmware restart
  SaudeSimulada saude;             // memory use, page file, disk health, battery capacities (estado_saude.hpp)
  EstadoDaLatencia latencia;       // kernel drivers for the DPC trace, trace switches, mice (estado_latencia.hpp)
  DiagnosticoSimulado diagnostico;  // the machine diagnosis's queries (estado_diagnostico.hpp)

  double fator_do_relogio = 10;
  TempoDaMaquina tempo = TempoDaMaquina::parede;  // every process that opens the folder runs on it
  double teto_do_virtual = 0;  // the waiting clock's pace, × the wall clock, while the program waits (0: none)
  AgendadorSimulado agendador;  // lateness of the high-resolution sleeps
  std::int32_t deslocamento_utc_s = -3 * 3600;
  std::int64_t ultimo_utc_ns = 0;        // last virtual UTC seen by a write: time never runs back
  std::int64_t inicializado_utc_ns = 0;  // boot instant (uptime counts from here)
  std::uint32_t inicializacoes = 1;      // boots so far

  std::vector<RegraDeFalha> falhas;
  std::vector<IncidenteSimulado> incidentes;  // on the machine's clock (estado_incidentes.hpp)
  std::uint64_t queda_apos_mudancas = 0;  // taken by the next program start, like QUELMO_PC_QUEDA

  std::deque<int> respostas_caixa;  // scripted MessageBox answers, CAIXA_OK when empty
  std::vector<CaixaMostrada> caixas;
  std::deque<bool> respostas_uac;  // scripted consent answers, accepted when empty
  std::vector<InicioProprio> inicios_proprios;
  std::vector<std::string> aberturas_do_explorer;  // each argument explorer.exe was started with
};

}  // namespace quelmo::so::simulado
