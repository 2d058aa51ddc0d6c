#include "medicao/presentmon.hpp"

#include <array>
#include <cstring>
#include <mutex>

#include "acesso/brancos.hpp"
#include "acesso/programas.hpp"
#include "base/resumos.hpp"
#include "base/trava_por_ordem.hpp"
#include "base/textos.hpp"
#include "so/plataforma.hpp"

#ifndef QUELMO_SHA256_DO_PRESENTMON
#define QUELMO_SHA256_DO_PRESENTMON ""
#endif

#if defined(_WIN32)
static_assert(sizeof(QUELMO_SHA256_DO_PRESENTMON) == 65,
              "a Windows build states the SHA-256 of the PresentMon.exe it ships: -DQUELMO_SHA256_DO_PRESENTMON=<hex>");
#endif

namespace quelmo::medicao {
namespace {

bool mesmo_hex(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto baixo = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (baixo(a[i]) != baixo(b[i])) return false;
  }
  return true;
}

bool arquivo_comum(const std::string& caminho) {
  auto m = so::arquivos().metadados(caminho);
  return m && !m->pasta && !m->link;
}

std::string aparado(std::string_view s) { return std::string(acesso::aparar_brancos(s)); }

// Captures run one at a time, in the order they were asked for: a measurement waiting for its turn is
// never passed by a later one. A failed one releases it like any other.
// The rows of the run's captures, read into the same buffers each time: guarded by the capture lock,
// grown only by a capture longer than any before.
struct CapturasDaExecucao {
  base::TravaPorOrdem trava;
  CapturaDoPresentMon guardada;
};

CapturasDaExecucao& capturas() {
  return so::plataforma().pertences.obter<CapturasDaExecucao>([] { return std::make_shared<CapturasDaExecucao>(); });
}

base::TravaPorOrdem& trava_das_capturas() { return capturas().trava; }

}  // namespace

std::string_view sha256_declarado_do_presentmon() { return QUELMO_SHA256_DO_PRESENTMON; }

Resultado<void> conferir_presentmon(const std::string& caminho, std::string_view esperado) {
  if (esperado.empty()) return {};
  auto bytes = so::arquivos().ler(caminho);
  if (!bytes)
    return falha("não consegui conferir o PresentMon junto do QUELMO (" + acesso::texto_do_erro_do_so(bytes.error()) +
                 "): reinstale o programa");
  if (!mesmo_hex(sha256_hex(*bytes), esperado))
    return falha("o PresentMon junto do QUELMO não é o que veio com ele: reinstale o programa");
  return {};
}

std::optional<std::string> localizar_presentmon() {
  auto pasta = base::pasta_de(so::processos().executavel_proprio());
  if (!pasta) return std::nullopt;
  std::string caminho = base::juntar_caminho(*pasta, "PresentMon.exe");
  if (!arquivo_comum(caminho)) return std::nullopt;
  return caminho;
}

Resultado<std::string> presentmon_para_rodar(std::string_view sem_ele) {
  auto caminho = localizar_presentmon();
  if (!caminho) return falha(std::string(sem_ele));
  if (auto c = conferir_presentmon(*caminho, sha256_declarado_do_presentmon()); !c) return falha(c.error());
  return std::move(*caminho);
}

std::vector<std::string> argumentos_da_captura(std::uint32_t pid, std::uint32_t segundos) {
  return {"--process_id",     std::to_string(pid),  "--timed",           std::to_string(segundos),
          "--terminate_after_timed", "--output_stdout", "--no_console_stats", "--v2_metrics",
          "--track_frame_type", "--qpc_time",       "--session_name",    std::string(SESSAO_DA_CAPTURA),
          "--stop_existing_session"};
}

std::vector<std::string> argumentos_ao_vivo(std::uint32_t pid, std::string_view sessao) {
  return {"--process_id", std::to_string(pid),   "--output_stdout", "--no_console_stats",
          "--v2_metrics", "--track_frame_type",  "--qpc_time",      "--terminate_on_proc_exit",
          "--session_name", std::string(sessao), "--stop_existing_session"};
}

std::vector<std::string> argumentos_para_encerrar(std::string_view sessao) {
  return {"--session_name", std::string(sessao), "--terminate_existing_session"};
}

namespace {
constexpr std::string_view SEM_O_PRESENTMON = "o PresentMon não está junto do QUELMO: reinstale o programa";

// The run itself, up to PresentMon's output; the caller holds the capture lock.
Resultado<std::string> rodar_a_captura(std::uint32_t pid, std::uint32_t segundos) {
  constexpr std::string_view SEM_ELE = SEM_O_PRESENTMON;
  // Checked under the lock, right before the run, so what runs is what was checked last.
  auto caminho = presentmon_para_rodar(SEM_ELE);
  if (!caminho) return falha(caminho.error());
  auto saida = acesso::rodar_programa(*caminho, argumentos_da_captura(pid, segundos),
                                      std::uint64_t{segundos} + FOLGA_DA_CAPTURA_S);
  if (!saida) return falha(saida.error());
  if (!saida->sucesso && aparado(saida->saida_padrao).empty())
    return falha("o PresentMon não conseguiu medir: " + aparado(saida->saida_de_erro));
  return std::move(saida->saida_padrao);
}

Resultado<CapturaDoPresentMon> capturar_com_a_trava(std::uint32_t pid, std::uint32_t segundos) {
  auto saida = rodar_a_captura(pid, segundos);
  if (!saida) return falha(saida.error());
  return ler_csv_do_presentmon(*saida);
}

CapturaDoPresentMon& captura_guardada() { return capturas().guardada; }
}  // namespace

Resultado<CapturaDoPresentMon> capturar_presentmon(std::uint32_t pid, std::uint32_t segundos) {
  if (!localizar_presentmon()) return falha(std::string(SEM_O_PRESENTMON));
  std::lock_guard trava(trava_das_capturas());
  return capturar_com_a_trava(pid, segundos);
}

Resultado<CapturaDoPresentMon> capturar_presentmon_sem_esperar(std::uint32_t pid, std::uint32_t segundos) {
  if (!localizar_presentmon()) return falha(std::string(SEM_O_PRESENTMON));
  std::unique_lock trava(trava_das_capturas(), std::try_to_lock);
  if (!trava.owns_lock()) return falha(std::string(PRESENTMON_OCUPADO));
  return capturar_com_a_trava(pid, segundos);
}

Resultado<void> capturar_presentmon_e_usar(std::uint32_t pid, std::uint32_t segundos,
                                           const std::function<void(const CapturaDoPresentMon&)>& usar) {
  if (!localizar_presentmon()) return falha(std::string(SEM_O_PRESENTMON));
  std::lock_guard trava(trava_das_capturas());
  auto saida = rodar_a_captura(pid, segundos);
  if (!saida) return falha(saida.error());
  auto& captura = captura_guardada();
  if (auto r = ler_csv_do_presentmon(*saida, captura); !r) return r;
  usar(captura);
  return {};
}

Resultado<void> encerrar_captura_deixada() {
  std::unique_lock trava(trava_das_capturas(), std::try_to_lock);
  if (!trava.owns_lock() || !localizar_presentmon()) return {};
  auto caminho = presentmon_para_rodar(SEM_O_PRESENTMON);
  if (!caminho) return falha(caminho.error());
  auto saida = acesso::rodar_programa(*caminho, argumentos_para_encerrar(SESSAO_DA_CAPTURA), FOLGA_DA_CAPTURA_S);
  if (!saida) return falha(saida.error());
  return {};
}

}  // namespace quelmo::medicao
