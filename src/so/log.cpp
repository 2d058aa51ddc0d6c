#include "so/log.hpp"

#include <cstdio>
#include <mutex>

#include "base/textos.hpp"
#include "so/arquivo_de_estado.hpp"
#include "so/pastas.hpp"
#include "so/plataforma.hpp"
#include "so/tempo.hpp"

namespace quelmo::base {
namespace {
// One lock for the process: every run appends through the same file handle rules, and a fault while
// writing must see who holds it.
std::timed_mutex TRAVA_DO_LOG;
thread_local bool segura_a_trava = false;

const char* nome_do_nivel(NivelDoLog n) {
  switch (n) {
    case NivelDoLog::Info: return "INFO";
    case NivelDoLog::Warn: return "WARN";
    case NivelDoLog::Error: return "ERROR";
    case NivelDoLog::Debug: return "DEBUG";
  }
  return "INFO";
}

void para_a_saida_padrao(const std::string& linha) {
  // One write per line keeps lines whole; a missing stdout is no error.
  so::sistema().escrever_na_saida_padrao(linha + "\n");
}

// Under TRAVA_DO_LOG: folder, rotation, append.
void para_o_arquivo(const std::string& caminho, const std::string& linha) {
  auto& arq = so::arquivos();
  const auto corte = caminho.find_last_of('\\');
  if (corte != std::string::npos && !arq.criar_pastas(caminho.substr(0, corte))) return;
  if (auto m = arq.metadados(caminho); m && m->tamanho >= LIMITE_DO_LOG_BYTES) {
    // When the rename fails (another program holds the file) the line still goes to quelmo.log:
    // dropping every later line would blind the support report.
    (void)arq.renomear(caminho, caminho + ".1", /*substituir=*/true);
  }
  // Refused through a link: an elevated run would append wherever the link points.
  (void)acrescentar_ao_estado(caminho, linha + "\n");
}

struct MarcaDaTrava {
  MarcaDaTrava() { segura_a_trava = true; }
  ~MarcaDaTrava() { segura_a_trava = false; }
};
}  // namespace

std::optional<std::string> caminho_do_log() {
  // The data folder of every other file; never the working folder, where an elevated run may stand.
  auto pasta = obter_pasta_de_dados_do_usuario();
  if (!pasta) return std::nullopt;
  return juntar_caminho(*pasta, "quelmo.log");
}

std::string linha_do_log(NivelDoLog nivel, std::string_view texto) {
  std::string linha = "[" + formatar_com_milissegundos(data_hora_local_agora()) + "] [" + nome_do_nivel(nivel) + "] ";
  linha.append(texto);
  return linha;
}

void anotar_no_log(NivelDoLog nivel, std::string_view texto) {
  if (!so::ha_plataforma()) {
    std::fprintf(stdout, "[%s] %.*s\n", nome_do_nivel(nivel), static_cast<int>(texto.size()), texto.data());
    return;
  }
  const std::string linha = linha_do_log(nivel, texto);
  para_a_saida_padrao(linha);
  const auto caminho = caminho_do_log();
  if (!caminho) return;
  if (segura_a_trava) return;  // re-entered from a fault inside the logger itself
  std::lock_guard g(TRAVA_DO_LOG);
  MarcaDaTrava marca;
  para_o_arquivo(*caminho, linha);
}

void anotar_no_log_sem_esperar(NivelDoLog nivel, std::string_view texto) {
  if (!so::ha_plataforma()) {
    anotar_no_log(nivel, texto);
    return;
  }
  const std::string linha = linha_do_log(nivel, texto);
  para_a_saida_padrao(linha);
  const auto caminho = caminho_do_log();
  if (!caminho || segura_a_trava) return;
  // Another thread may have died holding the lock; give it a moment, then give up on the file.
  auto& relogio = so::relogio();
  for (int tentativa = 0; tentativa < 200; ++tentativa) {
    if (TRAVA_DO_LOG.try_lock()) {
      std::lock_guard g(TRAVA_DO_LOG, std::adopt_lock);
      MarcaDaTrava marca;
      para_o_arquivo(*caminho, linha);
      return;
    }
    relogio.dormir(std::chrono::milliseconds(5));
  }
}

void log_info(std::string_view texto) { anotar_no_log(NivelDoLog::Info, escapar_controles(texto)); }
void log_aviso(std::string_view texto) { anotar_no_log(NivelDoLog::Warn, escapar_controles(texto)); }
void log_erro(std::string_view texto) { anotar_no_log(NivelDoLog::Error, escapar_controles(texto)); }

}  // namespace quelmo::base
