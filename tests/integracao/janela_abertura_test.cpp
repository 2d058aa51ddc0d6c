// The real program with the window host over a simulated PC: the console page opens, calls
// abertura_pronta through the window's channel, and the log says so; a picture of the window is kept
// under the build folder; a killed page process is reloaded and reports again; without a display
// the host says so and the program exits with 101.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <regex>
#include <set>
#include <thread>
#include <utility>

#include "../comum/sinais_do_usuario.hpp"
#include "casca/janela_tela.hpp"
#include "integracao/janela_captura.hpp"

namespace quelmo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const fs::path BINARIOS = QUELMO_BINARIOS;
const std::string TITULO = "QUELMO — Console de Desempenho";

// The program with its output read line by line as it comes.
class Programa {
 public:
  Programa(const std::vector<std::string>& argv, const std::vector<std::pair<std::string, std::string>>& trocas,
           const std::vector<std::string>& sem) {
    std::vector<std::string> ambiente;
    for (char** e = environ; *e; ++e) {
      const std::string v = *e;
      const std::string nome = v.substr(0, v.find('='));
      bool fora = std::find(sem.begin(), sem.end(), nome) != sem.end();
      for (const auto& [n, _] : trocas) fora = fora || n == nome;
      if (!fora) ambiente.push_back(v);
    }
    for (const auto& [n, v] : trocas) ambiente.push_back(n + "=" + v);
    std::vector<char*> a, amb;
    for (const auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
    a.push_back(nullptr);
    for (const auto& s : ambiente) amb.push_back(const_cast<char*>(s.c_str()));
    amb.push_back(nullptr);
    int canos[2];
    if (pipe2(canos, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    posix_spawn_file_actions_addopen(&acoes, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&acoes, canos[1], 1);
    posix_spawn_file_actions_adddup2(&acoes, canos[1], 2);
    teste::AtributosDoUsuario atributos;
    if (posix_spawn(&pid_, a[0], &acoes, &atributos.a, a.data(), amb.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&acoes);
    close(canos[1]);
    leitor_ = std::thread([this, fd = canos[0]] {
      std::string resto;
      char buf[4096];
      for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) {
        resto.append(buf, static_cast<std::size_t>(n));
        std::lock_guard g(trava_);
        for (std::size_t p; (p = resto.find('\n')) != std::string::npos; resto.erase(0, p + 1))
          linhas_.push_back(resto.substr(0, p));
        cv_.notify_all();
      }
      std::lock_guard g(trava_);
      if (!resto.empty()) linhas_.push_back(resto);
      fim_ = true;
      cv_.notify_all();
      close(fd);
    });
  }
  ~Programa() {
    if (pid_ > 0 && !codigo_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (leitor_.joinable()) leitor_.join();
  }

  pid_t pid() const { return pid_; }

  // Until `condicao` holds over the lines so far, the output ends, or `limite` passes.
  bool esperar(const std::function<bool(const std::vector<std::string>&)>& condicao, std::chrono::seconds limite = 120s) {
    std::unique_lock l(trava_);
    return cv_.wait_for(l, limite, [&] { return condicao(linhas_) || fim_; }) && condicao(linhas_);
  }
  std::vector<std::string> linhas() {
    std::lock_guard g(trava_);
    return linhas_;
  }
  // Sends `sinal` (none: only waits) and answers the exit code.
  int terminar(std::optional<int> sinal = SIGTERM) {
    if (pid_ <= 0) return -1;
    if (sinal) kill(pid_, *sinal);
    int estado = 0;
    waitpid(pid_, &estado, 0);
    codigo_ = WIFEXITED(estado) ? WEXITSTATUS(estado) : 128 + WTERMSIG(estado);
    if (leitor_.joinable()) leitor_.join();
    return *codigo_;
  }

 private:
  pid_t pid_ = -1;
  std::optional<int> codigo_;
  std::thread leitor_;
  std::mutex trava_;
  std::condition_variable cv_;
  std::vector<std::string> linhas_;
  bool fim_ = false;
};

std::size_t contar(const std::vector<std::string>& linhas, const std::regex& r) {
  return static_cast<std::size_t>(
      std::count_if(linhas.begin(), linhas.end(), [&](const std::string& l) { return std::regex_search(l, r); }));
}

// The page's own report of its first paint (setup's line says "janela pedida em" instead).
const std::regex ABERTURA_DA_PAGINA(R"(\[INFO\] abertura: \d+ ms)");

std::string saida_de(const std::string& comando) {
  std::string s;
  if (FILE* p = popen(comando.c_str(), "r")) {
    char buf[512];
    for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) s.append(buf, n);
    pclose(p);
  }
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

// Every descendant of `raiz` whose name is `nome` (as /proc cuts it, 15 characters).
std::vector<pid_t> descendentes_chamados(pid_t raiz, const std::string& nome) {
  std::map<pid_t, std::pair<pid_t, std::string>> todos;
  for (const auto& e : fs::directory_iterator("/proc")) {
    const std::string n = e.path().filename();
    if (n.empty() || !std::all_of(n.begin(), n.end(), ::isdigit)) continue;
    std::ifstream f(e.path() / "stat");
    std::string stat((std::istreambuf_iterator<char>(f)), {});
    const auto abre = stat.find('('), fecha = stat.rfind(')');
    if (abre == std::string::npos || fecha == std::string::npos) continue;
    int pai = 0;
    char estado = 0;
    if (std::sscanf(stat.c_str() + fecha + 1, " %c %d", &estado, &pai) != 2) continue;
    todos[std::stoi(n)] = {pai, stat.substr(abre + 1, fecha - abre - 1)};
  }
  std::vector<pid_t> r;
  for (const auto& [pid, info] : todos) {
    if (info.second != nome) continue;
    for (pid_t p = info.first; p > 1 && todos.count(p); p = todos[p].first)
      if (p == raiz) {
        r.push_back(pid);
        break;
      }
  }
  return r;
}

class JanelaDoPrograma : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto& tela = teste::garantir_tela();
    ASSERT_FALSE(tela.display.empty()) << tela.erro;
    display = tela.display;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    pasta = BINARIOS / "integracao" / (std::string("janela-") + info->name());
    fs::remove_all(pasta);
    fs::create_directories(pasta);
    const std::string criar = (BINARIOS / "quelmo-pc").string() + " criar " + (pasta / "pc").string() + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(criar.c_str()), 0);
  }

  // The program over this test's PC; without `com_tela` it gets no display at all.
  std::unique_ptr<Programa> abrir(bool com_tela = true) {
    std::vector<std::pair<std::string, std::string>> trocas{
        {"QUELMO_PC", (pasta / "pc").string()},
        {"QUELMO_CASCA", "janela"},
        // The page's storage stays inside this test's folder.
        {"XDG_DATA_HOME", (pasta / "dados").string()},
        {"XDG_CACHE_HOME", (pasta / "cache").string()},
    };
    if (com_tela) trocas.emplace_back("DISPLAY", display);
    return std::make_unique<Programa>(std::vector<std::string>{(BINARIOS / "quelmo").string()}, trocas,
                                      std::vector<std::string>{"DISPLAY", "WAYLAND_DISPLAY"});
  }

  std::string display;
  fs::path pasta;
};

TEST_F(JanelaDoPrograma, AbreOConsoleQueAvisaAAberturaPeloCanalEDeixaUmaFoto) {
  auto p = abrir();
  ASSERT_TRUE(p->esperar([](const auto& l) { return contar(l, ABERTURA_DA_PAGINA) >= 1; }))
      << ::testing::PrintToString(p->linhas());

  // The window is found by its exact title, as a second start of the program looks for it, among this
  // program's own: the display is shared with the executable's other tests, and the window of one just
  // killed can still be listed while the server drops its connection (xwd then answers BadWindow).
  const std::string ambiente = "DISPLAY=" + display + " ";
  const std::string id = saida_de(ambiente + "xdotool search --all --pid " + std::to_string(p->pid()) + " --name '^" +
                                  TITULO + "$' 2>/dev/null | head -1");
  ASSERT_FALSE(id.empty()) << "a janela com o título do console não apareceu";
  // Images decode after the first paint, and a loaded machine shows the painted frame late: the
  // picture is taken once three dumps in a row agree on more than a flat page. They agree to within a
  // few levels a channel: the backdrop's lights drift for their rounds by that much between dumps,
  // while a paint, a decoded image or a transition moves pixels far more.
  auto cores_de = [](const auto& imagem) {
    std::set<std::uint32_t> cores;
    for (std::size_t i = 0; i + 2 < imagem.rgba.size(); i += 4 * 97)
      cores.insert((std::uint32_t{imagem.rgba[i]} << 16) | (std::uint32_t{imagem.rgba[i + 1]} << 8) | imagem.rgba[i + 2]);
    return cores.size();
  };
  auto plana = [&](const std::string& d) {
    const auto i = teste::ler_xwd(d);
    return !i || cores_de(*i) <= 20;
  };
  auto iguais = [](const std::string& a, const std::string& b) {
    const auto x = teste::ler_xwd(a), y = teste::ler_xwd(b);
    if (!x || !y || x->largura != y->largura || x->altura != y->altura) return false;
    for (std::size_t i = 0; i < x->rgba.size(); ++i)
      if (i % 4 != 3 && std::abs(int{x->rgba[i]} - int{y->rgba[i]}) > 16) return false;
    return true;
  };
  const fs::path xwd = pasta / "janela.xwd";
  std::string dump, anterior, antes_disso;
  for (int i = 0; i < 120 && (!iguais(dump, anterior) || !iguais(anterior, antes_disso) || plana(dump)); ++i) {
    antes_disso = std::exchange(anterior, std::move(dump));
    // A real window of a real child, drawn under Xvfb.
    std::this_thread::sleep_for(250ms);
    ASSERT_EQ(std::system((ambiente + "xwd -silent -id " + id + " -out " + xwd.string()).c_str()), 0);
    std::ifstream f(xwd, std::ios::binary);
    dump.assign(std::istreambuf_iterator<char>(f), {});
  }
  const auto imagem = teste::ler_xwd(dump);
  ASSERT_TRUE(imagem);
  fs::create_directories(BINARIOS / "capturas");
  EXPECT_TRUE(teste::gravar_png(*imagem, (BINARIOS / "capturas" / "janela_principal.png").string()));

  // The first size rule on this screen: two thirds by three quarters, at least 900 × 640.
  const std::string tela = saida_de(ambiente + "xdotool getdisplaygeometry");
  int w = 0, h = 0;
  ASSERT_EQ(std::sscanf(tela.c_str(), "%d %d", &w, &h), 2) << tela;
  EXPECT_EQ(imagem->largura, static_cast<std::uint32_t>(std::lround(std::min(std::max(0.66 * w, 900.0), double(w)))));
  EXPECT_EQ(imagem->altura, static_cast<std::uint32_t>(std::lround(std::min(std::max(0.75 * h, 640.0), double(h)))));
  // The page painted something: a flat picture would mean an empty web view.
  EXPECT_GT(cores_de(*imagem), 20u);

  EXPECT_EQ(p->terminar(SIGTERM), 0);
  const auto linhas = p->linhas();
  EXPECT_EQ(contar(linhas, std::regex(R"(fechando: saída pedida \(código None\))")), 1u)
      << ::testing::PrintToString(linhas);
}

TEST_F(JanelaDoPrograma, ProcessoDaPaginaMortoRecarregaAPaginaQueAvisaDeNovo) {
  auto p = abrir();
  ASSERT_TRUE(p->esperar([](const auto& l) { return contar(l, ABERTURA_DA_PAGINA) >= 1; }))
      << ::testing::PrintToString(p->linhas());
  const auto paginas = descendentes_chamados(p->pid(), "WebKitWebProces");
  ASSERT_FALSE(paginas.empty()) << "nenhum processo de página sob o QUELMO";
  for (pid_t pagina : paginas) kill(pagina, SIGKILL);

  const std::regex falha(R"(\[ERROR\] WebView2: processo falhou \(tipo 1\); reação: Recarregar)");
  EXPECT_TRUE(p->esperar([&](const auto& l) { return contar(l, falha) == 1 && contar(l, ABERTURA_DA_PAGINA) >= 2; }))
      << ::testing::PrintToString(p->linhas());
  EXPECT_EQ(p->terminar(SIGTERM), 0);
}

TEST_F(JanelaDoPrograma, SemTelaDizQuePrecisaDeUmaESaiCom101) {
  auto p = abrir(false);
  EXPECT_EQ(p->terminar(std::nullopt), 101);
  const auto linhas = p->linhas();
  EXPECT_EQ(contar(linhas, std::regex("precisa de uma tela")), 1u) << ::testing::PrintToString(linhas);
}

}  // namespace
}  // namespace quelmo
