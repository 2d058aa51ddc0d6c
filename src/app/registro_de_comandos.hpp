#pragma once
// Each area's rows of the command table. The table builder calls every function listed here, once.
namespace quelmo::app {

class TabelaDeComandos;

// The shell's own commands (session, preferences, switches, backgrounds, rights, tray, page).
void registrar_comandos_do_app(TabelaDeComandos& tabela);
// Tweaks, optimisation, history and game mode (comandos_ajustes*.cpp).
void registrar_comandos_de_ajustes(TabelaDeComandos& tabela);
// Applying one tweak (comandos_ajustes_aplicar.cpp).
void registrar_comandos_de_aplicar_ajustes(TabelaDeComandos& tabela);
// Undo, history, recovery of an interrupted batch, export (comandos_mudancas.cpp).
void registrar_comandos_de_mudancas(TabelaDeComandos& tabela);
// Hardware profile, displays and machine reports (comandos_hardware*.cpp).
void registrar_comandos_de_hardware(TabelaDeComandos& tabela);
// Game identity and the games' own files (comandos_jogos*.cpp).
void registrar_comandos_de_jogos(TabelaDeComandos& tabela);
// Installed games and the games' settings files (comandos_arquivos_de_jogos.cpp).
void registrar_comandos_de_arquivos_de_jogos(TabelaDeComandos& tabela);
// The game library screen: measured library, covers and launching, engine settings (comandos_biblioteca.cpp).
void registrar_comandos_de_biblioteca(TabelaDeComandos& tabela);
// The metric snapshot (comandos_medicao.cpp).
void registrar_comandos_de_medicao(TabelaDeComandos& tabela);
// Optimise now, restore everything, essential services (comandos_otimizacao.cpp).
void registrar_comandos_de_otimizacao(TabelaDeComandos& tabela);
// Conflicts between tweaks, what the program changes and the myths it does not follow, the self-check (comandos_catalogo_de_mudancas.cpp).
void registrar_comandos_de_catalogo_de_mudancas(TabelaDeComandos& tabela);
// Game mode, game priority and readiness (comandos_modo_jogo.cpp).
void registrar_comandos_de_modo_jogo(TabelaDeComandos& tabela);
// The refresh-rate change with confirmation and the maximum-refresh optimisation (comandos_troca_de_hz.cpp).
void registrar_comandos_de_troca_de_hz(TabelaDeComandos& tabela);
// Monitors, their VRR and the display diagnosis (comandos_monitores.cpp).
void registrar_comandos_de_monitores(TabelaDeComandos& tabela);
// Graphics card and driver, installed memory, Resizable BAR (comandos_placa_e_memoria.cpp).
void registrar_comandos_de_placa_e_memoria(TabelaDeComandos& tabela);
// BIOS sheet and guide, restart to firmware, compatibility lab report (comandos_bios.cpp).
void registrar_comandos_de_bios(TabelaDeComandos& tabela);
// Proof and match diagnosis over the match history (comandos_prova.cpp).
void registrar_comandos_de_prova(TabelaDeComandos& tabela);
// The before/after measurement and the alternating proof of the product plan (comandos_provas.cpp).
void registrar_comandos_de_provas(TabelaDeComandos& tabela);
// The live monitor: busiest processes, the monitoring switch, quick measurements, live diagnosis (comandos_monitor.cpp).
void registrar_comandos_de_monitor(TabelaDeComandos& tabela);
// FiveM's installation, pools and crashes; the hidden frame caps.
void registrar_comandos_do_fivem(TabelaDeComandos& tabela);
// The last match explained, its report, what changed, the history, ready to play (comandos_explicacao.cpp).
void registrar_comandos_de_explicacao(TabelaDeComandos& tabela);
// Baselines, the performance history, the streaming lab and the render plan (comandos_retratos.cpp).
void registrar_comandos_de_retratos(TabelaDeComandos& tabela);
// The processor baseline and its comparison (comandos_desempenho.cpp).
void registrar_comandos_de_desempenho(TabelaDeComandos& tabela);
// The graphics driver settings: NVIDIA, AMD and Intel (comandos_driver.cpp).
void registrar_comandos_do_driver(TabelaDeComandos& tabela);
// The product power plan: preview, inspection and repair (comandos_energia.cpp).
void registrar_comandos_de_energia(TabelaDeComandos& tabela);
// Game power and the dynamic mode's switch (comandos_energia_de_jogo.cpp).
void registrar_comandos_de_energia_de_jogo(TabelaDeComandos& tabela);
// The calibration of the processor power settings: run, cancel, apply the winner (comandos_calibracao.cpp).
void registrar_comandos_de_calibracao(TabelaDeComandos& tabela);
// The frame generator's status, start and stop (comandos_gerador.cpp).
void registrar_comandos_do_gerador(TabelaDeComandos& tabela);
// The power page's engine steps: candidate test, neighbours, measuring, choosing, applying, game profiles, the panel (comandos_passos_de_energia.cpp).
void registrar_comandos_de_passos_de_energia(TabelaDeComandos& tabela);
// The body of the dynamic power round in the background roster.
void registrar_modo_dinamico();
// The core-set results per game: list and forget (comandos_nucleos.cpp).
void registrar_comandos_de_nucleos(TabelaDeComandos& tabela);
void registrar_comandos_do_turbo(TabelaDeComandos& tabela);
// The Turbo's reach into the shell, with the managed state. Once, at start.
struct AppState;
void registrar_turbo(AppState& estado);
namespace teste {
// The Turbo reaches the shell's own pieces again (a test's fake may have taken their place), over
// `estado`'s history; null: none. The start-up undo of a killed Turbo is owed again, as in a new run.
void instalar_turbo_do_app(AppState* estado);
}  // namespace teste
// The roster's "nucleos_automaticos" body (comandos_nucleos.cpp).
void registrar_nucleos_automaticos();
// Display colours, the preferred graphics card per game, the shader caches (comandos_cores.cpp).
void registrar_comandos_de_cores(TabelaDeComandos& tabela);
// Frame generation: detection, the measured round, comparison and best choice (comandos_framegen.cpp).
void registrar_comandos_de_framegen(TabelaDeComandos& tabela);
// Frame Boost on the open game, the scale and the smooth-game cap (comandos_frame_boost.cpp).
void registrar_comandos_do_frame_boost(TabelaDeComandos& tabela);
// The start-up colour give-back, a roster piece.
void registrar_cores_na_abertura();
// That give-back, for colours a killed run left on, done once a run and before anything of this run
// sets colours or profiles: done after them, it would take this run's own colours for a leftover.
void devolver_cores_da_abertura_uma_vez();
// The connection and Wi-Fi diagnosis and the network history (comandos_rede.cpp).
void registrar_comandos_de_rede(TabelaDeComandos& tabela);
// The network aids for play: bandwidth limiter and Wi-Fi scan hold (comandos_ajudas_de_rede.cpp).
void registrar_comandos_de_ajudas_de_rede(TabelaDeComandos& tabela);
// Load, server and adapter tests of the network view (comandos_testes_de_rede.cpp).
void registrar_comandos_de_testes_de_rede(TabelaDeComandos& tabela);
// Their roster pieces and what they read of the shell (comandos_ajudas_de_rede.cpp).
void registrar_ajudas_de_rede();
// The support report (comandos_suporte.cpp).
void registrar_comandos_de_suporte(TabelaDeComandos& tabela);
// The quick machine diagnosis (comandos_diagnostico.cpp).
void registrar_comandos_de_diagnostico(TabelaDeComandos& tabela);
// The machine report on the Desktop, HTML and PDF (comandos_relatorio.cpp).
void registrar_comandos_de_relatorio(TabelaDeComandos& tabela);
// The DPC capture, the mouse's report rate and the pointer path (comandos_latencia.cpp).
void registrar_comandos_de_latencia(TabelaDeComandos& tabela);
// Why the running game stutters: investigation, cause test, give-back (comandos_travadas.cpp).
void registrar_comandos_de_travadas(TabelaDeComandos& tabela);
// Hands the stutter area the governor's operations and the shell's events (start-up).
void ligar_travadas();
// Start-up programs, vendors' tasks and services, the account check (comandos_manutencao.cpp).
void registrar_comandos_de_manutencao(TabelaDeComandos& tabela);
// The FPS card, the crosshair and the CS2 line; also hands the shell to the overlay area.
void registrar_comandos_do_overlay(TabelaDeComandos& tabela);
// The thermal guard's roster piece.
void registrar_guarda_termica();

// The version, the release check, the invite link (comandos_comunidade.cpp).
void registrar_comandos_da_comunidade(TabelaDeComandos& tabela);
// The roster's refresh of the published kill-list (comandos_comunidade.cpp).
void registrar_configuracao_publicada();

}  // namespace quelmo::app
