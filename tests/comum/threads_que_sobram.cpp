// Every test program: a case that leaves a thread of its own running is reported by name, and fails
// in the programs whose cases are known to end all their work (CMakeLists.txt picks which).
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "simulado/processos/filho_simulado.hpp"
#include "so/plataforma.hpp"

// Defined by the program's build: true where a leftover thread fails its case.
extern const bool quelmo_sobras_falham;

namespace {

using namespace std::chrono_literals;

std::set<long> threads_agora() {
  std::set<long> tids;
  if (DIR* d = ::opendir("/proc/self/task")) {
    while (dirent* e = ::readdir(d))
      if (e->d_name[0] != '.') tids.insert(std::strtol(e->d_name, nullptr, 10));
    ::closedir(d);
  }
  return tids;
}

std::string nome_da_thread(long tid) {
  std::ifstream f("/proc/self/task/" + std::to_string(tid) + "/comm");
  std::string nome;
  std::getline(f, nome);
  return nome.empty() ? "?" : nome;
}

// A thread the kernel is taking down: PF_EXITING is set at the start of its exit, before the wake-up
// that lets its join return, so a joined thread still listed in /proc is never taken for a live one.
bool saindo(long tid) {
  std::ifstream f("/proc/self/task/" + std::to_string(tid) + "/stat");
  std::string stat;
  if (!std::getline(f, stat)) return true;  // gone already
  // The flags are the seventh field after the command name, which may itself hold ')' and spaces.
  const auto fecha = stat.rfind(')');
  if (fecha == std::string::npos) return false;
  std::istringstream campos(stat.substr(fecha + 1));
  std::string campo;
  for (int i = 0; i < 7 && campos >> campo; ++i) {
  }
  constexpr unsigned long PF_EXITING = 0x4;
  return (std::strtoul(campo.c_str(), nullptr, 10) & PF_EXITING) != 0;
}

std::vector<long> novas(const std::set<long>& antes) {
  std::vector<long> r;
  const auto agora = threads_agora();
  std::set_difference(agora.begin(), agora.end(), antes.begin(), antes.end(), std::back_inserter(r));
  std::erase_if(r, saindo);
  return r;
}

// Work still going after its case keeps its platform pinned, so the wait is on the platforms (it
// ends as soon as they go, told by their count). The run's threads are joined as its platform goes,
// the stand-ins' ones as their count comes down. The bound decides nothing for a case that ends its
// work: it is only so a leaking case is named instead of hanging the program.
constexpr auto LIMITE_DE_UM_CASO_QUE_VAZA = 120s;

class ThreadsQueSobram : public testing::EmptyTestEventListener {
 public:
  // A program's first thread also starts the runtime's own (ThreadSanitizer's background thread):
  // started here, it is not counted against the first case that makes a thread.
  void OnTestProgramStart(const testing::UnitTest&) override { std::thread([] {}).join(); }

  void OnTestStart(const testing::TestInfo&) override {
    antes_ = threads_agora();
    plataformas_ = quelmo::so::plataformas_vivas();
    substitutos_ = quelmo::so::simulado::substitutos_rodando();
  }

  void OnTestEnd(const testing::TestInfo& info) override {
    const bool foram = quelmo::so::esperar_plataformas_vivas(plataformas_, LIMITE_DE_UM_CASO_QUE_VAZA);
    quelmo::so::juntar_threads_entregues();
    // A simulated tool told its end before its thread let go of what it held: waited on by its count.
    (void)quelmo::so::simulado::esperar_substitutos(substitutos_, LIMITE_DE_UM_CASO_QUE_VAZA);
    const std::string caso = std::string(info.test_suite_name()) + "." + info.name();
    // Kept by something that outlives the case (a process-wide cell, a detached thread): reported, as
    // what it keeps may reach the next case.
    if (!foram) {
      const auto vivas = quelmo::so::plataformas_vivas();
      std::fprintf(stderr, "[ SOBRAS   ] %s: %zu plataforma(s) ainda vivas depois do caso\n", caso.c_str(),
                   vivas > plataformas_ ? vivas - plataformas_ : 0);
      plataformas_que_ficaram_.push_back(caso);
    }
    // Every thread of the case has been joined by now; one still listed is one nobody owns.
    const auto sobras = novas(antes_);
    if (sobras.empty()) return;
    std::string nomes;
    for (long tid : sobras) nomes += (nomes.empty() ? "" : ", ") + nome_da_thread(tid);
    relatorio_[caso] = nomes;
    if (quelmo_sobras_falham)
      ADD_FAILURE() << sobras.size() << " thread(s) do caso ainda rodando depois dele: " << nomes;
    else
      std::fprintf(stderr, "[ SOBRAS   ] %s: %zu thread(s) ainda rodando: %s\n", caso.c_str(), sobras.size(),
                   nomes.c_str());
  }

  void OnTestProgramEnd(const testing::UnitTest&) override {
    for (const auto& caso : plataformas_que_ficaram_)
      std::fprintf(stderr, "[ SOBRAS   ] plataforma viva depois de %s\n", caso.c_str());
    if (relatorio_.empty()) return;
    std::fprintf(stderr, "[ SOBRAS   ] %zu caso(s) deixaram threads rodando:\n", relatorio_.size());
    for (const auto& [caso, nomes] : relatorio_) std::fprintf(stderr, "[ SOBRAS   ]   %s: %s\n", caso.c_str(), nomes.c_str());
  }

 private:
  std::set<long> antes_;
  std::size_t plataformas_ = 0;
  std::size_t substitutos_ = 0;
  std::map<std::string, std::string> relatorio_;
  std::vector<std::string> plataformas_que_ficaram_;
};

const bool registrado = [] {
  testing::UnitTest::GetInstance()->listeners().Append(new ThreadsQueSobram);
  return true;
}();

}  // namespace
