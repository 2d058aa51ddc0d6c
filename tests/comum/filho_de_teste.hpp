#pragma once
// Crash tests run this same test binary again as a child: the child runs only one disabled test (its
// body), with an environment of its own, and may be ended at a crash point.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "sinais_do_usuario.hpp"

extern char** environ;

namespace quelmo::teste {

// `teste`: "Suite.DISABLED_Nome". Variables whose names start with one of `retirar` are dropped from
// this process's environment, then `acrescentar` ("NOME=valor") is added. The child's stdout is dropped.
inline pid_t iniciar_este_teste_como_filho(const std::string& teste, const std::vector<std::string>& retirar,
                                           const std::vector<std::string>& acrescentar) {
  std::vector<std::string> ambiente;
  for (char** e = environ; *e; ++e) {
    const std::string_view v(*e);
    bool fora = false;
    for (const auto& prefixo : retirar) fora = fora || v.starts_with(prefixo);
    if (!fora) ambiente.emplace_back(v);
  }
  ambiente.insert(ambiente.end(), acrescentar.begin(), acrescentar.end());
  std::vector<char*> envp;
  for (auto& a : ambiente) envp.push_back(a.data());
  envp.push_back(nullptr);
  std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
  std::string filtro = "--gtest_filter=" + teste;
  std::string desabilitados = "--gtest_also_run_disabled_tests";
  char* argv[] = {exe.data(), filtro.data(), desabilitados.data(), nullptr};
  posix_spawn_file_actions_t acoes;
  posix_spawn_file_actions_init(&acoes);
  posix_spawn_file_actions_addopen(&acoes, 1, "/dev/null", O_WRONLY, 0);
  AtributosDoUsuario atributos;
  pid_t pid = -1;
  const int r = ::posix_spawn(&pid, exe.c_str(), &acoes, &atributos.a, argv, envp.data());
  posix_spawn_file_actions_destroy(&acoes);
  EXPECT_EQ(r, 0);
  return pid;
}

// The child's exit code, or 1000 + the signal that ended it.
inline int esperar_filho(pid_t pid) {
  int status = 0;
  EXPECT_EQ(::waitpid(pid, &status, 0), pid);
  return WIFSIGNALED(status) ? 1000 + WTERMSIG(status) : WEXITSTATUS(status);
}

}  // namespace quelmo::teste
