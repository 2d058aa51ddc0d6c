#pragma once
// A posix platform over a fresh temporary root, with a clock that can be stopped at a chosen
// local instant, for tests of the logger and the crash files.
#include <atomic>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>

#include "so/plataforma.hpp"
#include "so/posix/plataforma_posix.hpp"

namespace quelmo::teste {

class RelogioParado : public so::Relogio {
 public:
  explicit RelogioParado(std::int64_t utc_ns, std::int32_t deslocamento_s = -3 * 3600)
      : utc_(utc_ns), deslocamento_(deslocamento_s) {}
  so::Duracao monotonico() override { return so::Duracao(mono_.load()); }
  std::int64_t utc_ns() override { return utc_.load(); }
  std::int32_t deslocamento_local_s(std::int64_t) override { return deslocamento_; }
  void dormir(so::Duracao d) override { mono_ += d.count(); }
  std::chrono::nanoseconds em_tempo_real(so::Duracao) override { return std::chrono::nanoseconds(0); }
  std::int64_t qpc() override { return mono_.load() / 100; }
  std::int64_t qpc_frequencia() override { return 10'000'000; }
  void periodo_de_1ms(bool) override {}
  void avancar_ns(std::int64_t ns) { utc_ += ns; }

 private:
  std::atomic<std::int64_t> utc_;
  std::atomic<std::int64_t> mono_{0};
  std::int32_t deslocamento_;
};

// 2026-03-01 09:05:07.042 in Brasília (UTC-3).
inline constexpr std::int64_t INSTANTE_DE_TESTE_NS = 1772366707042000000LL;

struct PlataformaDeTeste {
  std::string raiz;
  std::shared_ptr<so::Plataforma> plataforma;
  std::shared_ptr<RelogioParado> relogio;
  std::unique_ptr<so::GuardaDePlataforma> guarda;

  explicit PlataformaDeTeste(bool com_appdata = true) {
    char modelo[] = "/tmp/quelmo-teste-XXXXXX";
    raiz = mkdtemp(modelo);
    plataforma = so::posix::plataforma_posix(raiz, /*sem_caixa=*/true);
    relogio = std::make_shared<RelogioParado>(INSTANTE_DE_TESTE_NS);
    plataforma->relogio = relogio;
    guarda = std::make_unique<so::GuardaDePlataforma>(plataforma);
    // Without APPDATA the data folder falls back to HOME: the process's own one is hidden meanwhile.
    home_ = plataforma->sistema->ambiente("HOME");
    if (com_appdata)
      plataforma->sistema->definir_ambiente("APPDATA", "C:\\Users\\ana\\AppData\\Roaming");
    else {
      plataforma->sistema->definir_ambiente("APPDATA", std::nullopt);
      plataforma->sistema->definir_ambiente("HOME", std::nullopt);
    }
  }
  ~PlataformaDeTeste() {
    plataforma->sistema->definir_ambiente("APPDATA", std::nullopt);
    if (home_) plataforma->sistema->definir_ambiente("HOME", *home_);
    guarda.reset();
    std::string cmd = "rm -rf '" + raiz + "'";
    (void)std::system(cmd.c_str());
  }
  // Host path of a Windows path under the root.
  std::string no_host(const std::string& windows) const {
    std::string r = raiz + "/C";
    for (char c : windows.substr(2)) r += c == '\\' ? '/' : c;
    return r;
  }

 private:
  std::optional<std::string> home_;
};

inline const std::string PASTA_DE_DADOS = "C:\\Users\\ana\\AppData\\Roaming\\brevane";

}  // namespace quelmo::teste
