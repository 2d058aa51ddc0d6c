#pragma once
// The real `quelmo` binary as a child of the test, over a machine folder made with `quelmo-pc`:
// its standard input to write commands to, its standard output read line by line as it comes.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../comum/sinais_do_usuario.hpp"

namespace quelmo::integracao {

inline const std::string BINARIOS = QUELMO_BINARIOS;

class Filho {
 public:
  // `retirar`: variables of this process's environment the child does not get.
  Filho(const std::string& programa, const std::vector<std::string>& argumentos,
        const std::map<std::string, std::string>& ambiente, const std::vector<std::string>& retirar = {}) {
    int entrada[2], saida[2];
    if (::pipe(entrada) != 0 || ::pipe(saida) != 0) std::abort();
    pid_ = ::fork();
    if (pid_ == 0) {
      teste::sinais_do_usuario_no_filho();
      ::dup2(entrada[0], 0);
      ::dup2(saida[1], 1);
      ::dup2(saida[1], 2);
      ::close(entrada[0]);
      ::close(entrada[1]);
      ::close(saida[0]);
      ::close(saida[1]);
      for (const auto& k : retirar) ::unsetenv(k.c_str());
      for (const auto& [k, v] : ambiente) ::setenv(k.c_str(), v.c_str(), 1);
      std::vector<char*> argv;
      argv.push_back(const_cast<char*>(programa.c_str()));
      for (const auto& a : argumentos) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(programa.c_str(), argv.data());
      std::_Exit(127);
    }
    ::close(entrada[0]);
    ::close(saida[1]);
    entrada_ = entrada[1];
    saida_ = saida[0];
    leitor_ = std::thread([this] { ler(); });
  }

  ~Filho() {
    if (!terminou_) {
      ::kill(pid_, SIGKILL);
      esperar_fim(std::chrono::seconds(30));
    }
    fechar_entrada();
    if (leitor_.joinable()) leitor_.join();
    ::close(saida_);
  }

  Filho(const Filho&) = delete;
  Filho& operator=(const Filho&) = delete;

  void escrever(const std::string& linha) {
    const std::string l = linha + "\n";
    (void)!::write(entrada_, l.data(), l.size());
  }

  void fechar_entrada() {
    if (entrada_ >= 0) ::close(entrada_);
    entrada_ = -1;
  }

  // How many output lines have come so far: a mark to wait for lines after it.
  std::size_t marca() {
    std::lock_guard g(trava_);
    return linhas_.size();
  }

  // The first output line from the mark `desde` on that holds `trecho`, as soon as it comes.
  std::optional<std::string> esperar_linha(const std::string& trecho, std::size_t desde = 0,
                                           std::chrono::seconds limite = std::chrono::seconds(60)) {
    std::unique_lock l(trava_);
    std::optional<std::string> achada;
    cv_.wait_for(l, limite, [&] {
      for (std::size_t i = desde; i < linhas_.size(); ++i)
        if (linhas_[i].find(trecho) != std::string::npos) {
          achada = linhas_[i];
          return true;
        }
      return fim_da_saida_;
    });
    return achada;
  }

  // The exit code, or none when the child did not end within the limit (it is then killed).
  std::optional<int> esperar_fim(std::chrono::seconds limite = std::chrono::seconds(60)) {
    if (terminou_) return codigo_;
    // A real child process, on the host's clock.
    const auto fim = std::chrono::steady_clock::now() + limite;
    int estado = 0;
    while (std::chrono::steady_clock::now() < fim) {
      if (::waitpid(pid_, &estado, WNOHANG) == pid_) {
        terminou_ = true;
        codigo_ = WIFEXITED(estado) ? WEXITSTATUS(estado) : 128 + WTERMSIG(estado);
        return codigo_;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &estado, 0);
    terminou_ = true;
    codigo_ = -1;
    return std::nullopt;
  }

  // As a crash or a power cut would end it: no exit sequence.
  void matar() {
    ::kill(pid_, SIGKILL);
    esperar_fim();
  }

  // Every line, once the output has ended: after the child and any copy it started have gone.
  std::vector<std::string> linhas() {
    std::unique_lock l(trava_);
    if (terminou_) cv_.wait_for(l, std::chrono::seconds(60), [&] { return fim_da_saida_; });
    return linhas_;
  }

  // The text of the log lines (after "[stamp] [LEVEL] ") that begin with `prefixo`, in order.
  std::vector<std::string> linhas_do_log_com(const std::string& prefixo) {
    std::vector<std::string> r;
    for (const auto& l : linhas()) {
      const auto a = l.find("] [");
      const auto b = a == std::string::npos ? a : l.find("] ", a + 3);
      if (l.rfind("[", 0) != 0 || b == std::string::npos) continue;
      const std::string texto = l.substr(b + 2);
      if (texto.rfind(prefixo, 0) == 0) r.push_back(texto);
    }
    return r;
  }

  std::string saida() {
    std::string r;
    for (const auto& l : linhas()) r += l + "\n";
    return r;
  }

 private:
  void ler() {
    std::string resto;
    char buf[4096];
    for (;;) {
      const auto n = ::read(saida_, buf, sizeof buf);
      if (n <= 0) break;
      resto.append(buf, static_cast<std::size_t>(n));
      std::size_t p;
      while ((p = resto.find('\n')) != std::string::npos) {
        {
          std::lock_guard g(trava_);
          linhas_.push_back(resto.substr(0, p));
        }
        cv_.notify_all();
        resto.erase(0, p + 1);
      }
    }
    std::lock_guard g(trava_);
    if (!resto.empty()) linhas_.push_back(resto);
    fim_da_saida_ = true;
    cv_.notify_all();
  }

  pid_t pid_ = -1;
  int entrada_ = -1;
  int saida_ = -1;
  std::thread leitor_;
  std::mutex trava_;
  std::condition_variable cv_;
  std::vector<std::string> linhas_;
  bool fim_da_saida_ = false;
  bool terminou_ = false;
  int codigo_ = -1;
};

// A machine folder of its own, made from the default template, removed at the end.
// A loopback port free now, for the game integration's listener: programs of other suites running
// side by side would otherwise hold the fixed one, and the log would warn of it.
inline std::string porta_livre() {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  if (s < 0) std::abort();
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof a;
  if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &n) != 0)
    std::abort();
  ::close(s);
  return std::to_string(ntohs(a.sin_port));
}

class MaquinaDoTeste {
 public:
  explicit MaquinaDoTeste(const std::string& modelo_do_pc = "desktop-gamer") {
    char modelo[] = "/tmp/quelmo-integracao-XXXXXX";
    const char* p = ::mkdtemp(modelo);
    if (!p) std::abort();
    raiz_ = p;
    pasta_ = raiz_ + "/pc";
    // On the clock that waits for the program at the demo's pace: a deadline of the machine cannot pass
    // while the program computes, however loaded the host is.
    Filho criar(BINARIOS + "/quelmo-pc", {"criar", pasta_, "--modelo", modelo_do_pc, "--relogio", "virtual:10"}, {});
    if (criar.esperar_fim() != 0) {
      std::fprintf(stderr, "quelmo-pc criar falhou:\n%s", criar.saida().c_str());
      std::abort();
    }
  }
  ~MaquinaDoTeste() {
    std::error_code ec;
    std::filesystem::remove_all(raiz_, ec);
  }

  const std::string& pasta() const { return pasta_; }

  // The program over this machine with the terminal host.
  std::unique_ptr<Filho> quelmo(const std::vector<std::string>& argumentos = {}) {
    return std::make_unique<Filho>(BINARIOS + "/quelmo", argumentos,
                                   std::map<std::string, std::string>{{"QUELMO_PC", pasta_},
                                                                      {"QUELMO_CASCA", "terminal"},
                                                                      {"QUELMO_PORTA_DO_CS2", porta_livre()}});
  }

  int quelmo_pc(const std::vector<std::string>& argumentos) {
    std::vector<std::string> a = argumentos;
    a.insert(a.begin() + 1, pasta_);
    Filho f(BINARIOS + "/quelmo-pc", a, {});
    return f.esperar_fim().value_or(-1);
  }

  // A file of the machine's C: drive by its Windows path after "C:\".
  std::string no_disco(const std::string& caminho_em_c) const {
    std::string r = pasta_ + "/disco/C/";
    for (char c : caminho_em_c) r += c == '\\' ? '/' : c;
    return r;
  }
  std::string na_pasta_de_dados(const std::string& nome) const {
    return no_disco("Users\\jogador\\AppData\\Roaming\\brevane\\" + nome);
  }

  static std::optional<std::string> ler(const std::string& caminho) {
    std::ifstream f(caminho, std::ios::binary);
    if (!f) return std::nullopt;
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }

 private:
  std::string raiz_;
  std::string pasta_;
};

}  // namespace quelmo::integracao
