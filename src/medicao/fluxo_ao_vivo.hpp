#pragma once
// Live PresentMon streams: a sidecar started without a time limit under a session of its own, whose
// CSV a reader thread follows line by line, sending the CPUStartQPC of every counted frame to the
// stream's owner.
//
// The channel holds at most CAPACIDADE_DO_FLUXO stamps; when the owner falls behind the oldest ones
// go (and are counted), so a stalled owner never grows memory. Ending a stream returns at once: the
// kill, the wait and the closing of the trace session (up to 10 s) run on a thread of their own, so
// no command worker and no window thread waits for them.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/resultado.hpp"
#include "so/processos.hpp"

namespace quelmo::medicao {

inline constexpr std::string_view SESSAO_DO_OVERLAY = "QuelmoOverlay";
inline constexpr std::string_view SESSAO_DO_GERADOR = "QuelmoGerador";
inline constexpr std::string_view SESSAO_NA_TELA = "QuelmoNaTela";

// About a minute of frames at 240 per second.
inline constexpr std::size_t CAPACIDADE_DO_FLUXO = 16384;

// One sending end (the reader thread), one receiving end (the handle).
class CanalDeQuadros {
 public:
  explicit CanalDeQuadros(std::size_t capacidade = CAPACIDADE_DO_FLUXO) : capacidade_(capacidade) {}

  // False once the receiving end is gone. A full channel drops its oldest stamp.
  bool enviar(std::int64_t qpc);
  void fechar_remetente();
  void fechar_destinatario();

  std::optional<std::int64_t> tentar_receber();
  // Waits up to `limite` of the platform clock; nothing at the limit or once the sender is gone and
  // nothing is left.
  std::optional<std::int64_t> receber(so::Duracao limite);
  std::vector<std::int64_t> receber_todos();
  bool remetente_ativo() const;
  // Waits up to `limite` for the sender to be gone.
  bool esperar_remetente(so::Duracao limite);
  std::uint64_t descartados() const;

 private:
  mutable std::mutex m_;
  std::condition_variable cv_;
  std::deque<std::int64_t> fila_;
  std::size_t capacidade_;
  std::uint64_t descartados_ = 0;
  bool remetente_ = true;
  bool destinatario_ = true;
};

class TransmissaoAoVivo {
 public:
  TransmissaoAoVivo(std::shared_ptr<so::Filho> filho, std::shared_ptr<CanalDeQuadros> canal, std::string sessao);
  TransmissaoAoVivo(TransmissaoAoVivo&&) noexcept = default;
  TransmissaoAoVivo& operator=(TransmissaoAoVivo&& outra) noexcept;
  TransmissaoAoVivo(const TransmissaoAoVivo&) = delete;
  TransmissaoAoVivo& operator=(const TransmissaoAoVivo&) = delete;
  // Ends the stream (without waiting for it).
  ~TransmissaoAoVivo();

  std::optional<std::int64_t> tentar_receber() { return canal_->tentar_receber(); }
  std::optional<std::int64_t> receber(so::Duracao limite) { return canal_->receber(limite); }
  std::vector<std::int64_t> receber_todos() { return canal_->receber_todos(); }
  // The reader thread still runs (the sidecar still writes).
  bool lendo() const { return canal_->remetente_ativo(); }
  std::uint64_t descartados() const { return canal_->descartados(); }
  const std::string& sessao() const { return sessao_; }
  std::uint32_t pid_do_presentmon() const { return pid_; }

 private:
  friend std::shared_future<void> encerrar_presentmon_ao_vivo(TransmissaoAoVivo& t);
  std::shared_ptr<so::Filho> filho_;
  std::shared_ptr<CanalDeQuadros> canal_;
  std::string sessao_;
  std::uint32_t pid_ = 0;
  std::shared_future<void> fim_;
};

// Starts a stream of the process's own frames, or with `so_exibidos` of every frame that reached
// the screen (generated ones included). `sessao` is one of the three names above.
Resultado<TransmissaoAoVivo> iniciar_presentmon_ao_vivo(std::uint32_t pid, std::string_view sessao, bool so_exibidos);

// Ends the stream: kills the sidecar, closes its trace session with "--terminate_existing_session"
// (10 s limit) and lets the reader thread go. Returns at once; the future is ready when all of that
// is done. Never fails; a second call gives the same future.
std::shared_future<void> encerrar_presentmon_ao_vivo(TransmissaoAoVivo& t);

// The reader thread's body: follows the sidecar's output until its end, a failed read, or a send
// that finds the receiving end gone; then drops the sending end.
void ler_transmissao_ao_vivo(std::shared_ptr<so::Filho> filho, std::shared_ptr<CanalDeQuadros> canal,
                             bool so_exibidos);

}  // namespace quelmo::medicao
