// A start that Windows refuses halfway (the handle list, the job, the resume) fails, and leaves no
// child behind: none that inherits everything, none outside the tree kill, none suspended for good.
#include "so/win32/windows.hpp"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "so/contrato.hpp"
#include "so/fim_do_processo.hpp"
#include "so/win32/apoio.hpp"
#include "so/win32/comum_win32.hpp"
#include "so/win32/processos_win32.hpp"

namespace quelmo::testes {
namespace {

using namespace std::chrono_literals;
namespace w32 = so::win32;
using Etapa = w32::EtapaDoInicio;

// Whether a process of that id has ended: gone from the table, or signalled within `limite_ms`.
bool acabou(std::uint32_t pid, DWORD limite_ms) {
  w32::Handle h(OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, pid));
  if (!h) return true;
  if (WaitForSingleObject(h.get(), limite_ms) == WAIT_OBJECT_0) return true;
  TerminateProcess(h.get(), 1);  // leave nothing running after a failure
  return false;
}

class InicioDeFilho : public NaPlataformaWin32 {
 protected:
  // The back end with `recusada` failing with `codigo`; every step's pid is noted.
  std::unique_ptr<w32::ProcessosWin32> com_falha(Etapa recusada, so::CodigoDoSo codigo) {
    return std::make_unique<w32::ProcessosWin32>(plataforma_->relogio, [this, recusada, codigo](Etapa e, std::uint32_t pid) {
      vistas_.push_back(e);
      if (pid) pid_ = pid;
      return e == recusada ? codigo : so::ERRO_OK;
    });
  }
  std::vector<Etapa> vistas_;
  std::uint32_t pid_ = 0;
};

TEST_F(InicioDeFilho, EtapaRecusadaFalhaOInicioSemDeixarFilho) {
  struct Caso {
    Etapa recusada;
    bool filho_criado;
  };
  for (const Caso c : {Caso{Etapa::ListaDeHerdados, false}, Caso{Etapa::Job, true}, Caso{Etapa::Retomada, true}}) {
    SCOPED_TRACE(static_cast<int>(c.recusada));
    vistas_.clear();
    pid_ = 0;
    auto processos = com_falha(c.recusada, so::ERRO_SEM_MEMORIA);
    auto f = processos->iniciar(pedido_win32("dorme"));
    EXPECT_EQ(codigo(f), so::ERRO_SEM_MEMORIA);
    ASSERT_FALSE(vistas_.empty());
    EXPECT_EQ(vistas_.back(), c.recusada) << "nada continua depois da etapa recusada";
    EXPECT_EQ(pid_ != 0, c.filho_criado);
    // Ended before the failure was answered.
    if (pid_) {
      EXPECT_TRUE(acabou(pid_, 0)) << "o filho " << pid_ << " ficou vivo";
    }
  }
}

// From its creation to its resume a child's start is work at the process's door: the end waits for it
// (and, once shut, lets none begin), so no exit comes between CreateProcessW and the job.
TEST_F(InicioDeFilho, InicioDoFilhoContaNaPortaDoFim) {
  std::vector<std::pair<Etapa, std::size_t>> dentro;
  w32::ProcessosWin32 processos(plataforma_->relogio, [&dentro](Etapa e, std::uint32_t) {
    dentro.emplace_back(e, so::porta_do_fim().dentro());
    return so::ERRO_OK;
  });
  auto f = processos.iniciar(pedido_win32("dorme"));
  ASSERT_TRUE(f) << f.error();
  (*f)->matar_arvore();
  (void)(*f)->esperar(60s);
  ASSERT_EQ(dentro.size(), 3u);
  EXPECT_EQ(dentro[0].first, Etapa::ListaDeHerdados);
  for (std::size_t i = 1; i < dentro.size(); ++i) {
    SCOPED_TRACE(static_cast<int>(dentro[i].first));
    EXPECT_GE(dentro[i].second, dentro[0].second + 1) << "o início do filho devia contar na porta do fim";
  }
  EXPECT_EQ(so::porta_do_fim().dentro(), dentro[0].second) << "o início devia sair da porta ao voltar";
}

// Run in a process of its own by the test below: starts a child and exits between its creation and
// its resume, as a program that ends (or is ended) at that instant.
TEST_F(InicioDeFilho, DISABLED_SaiComOFilhoAindaSuspenso) {
  w32::ProcessosWin32 processos(plataforma_->relogio, [](Etapa e, std::uint32_t pid) {
    if (e == Etapa::Retomada) {
      std::printf("\nfilho=%u\n", static_cast<unsigned>(pid));
      std::fflush(stdout);
      ExitProcess(0);
    }
    return so::ERRO_OK;
  });
  (void)processos.iniciar(pedido_win32("dorme"));
}

TEST_F(InicioDeFilho, ProgramaQueSaiAntesDaRetomadaNaoDeixaFilhoSuspenso) {
  so::PedidoDeProcesso p;
  p.programa = so::processos().executavel_proprio();
  p.argumentos = {"--gtest_also_run_disabled_tests", "--gtest_filter=InicioDeFilho.DISABLED_SaiComOFilhoAindaSuspenso"};
  auto f = so::processos().iniciar(p);
  ASSERT_TRUE(f) << f.error();
  std::string saida;
  for (auto s = (*f)->ler_saida(); !s.empty(); s = (*f)->ler_saida()) saida += s;
  ASSERT_EQ((*f)->esperar(120s), std::optional<std::uint32_t>(0)) << saida;
  const auto marca = saida.find("\nfilho=");
  ASSERT_NE(marca, std::string::npos) << saida;
  const auto pid = static_cast<std::uint32_t>(std::stoul(saida.substr(marca + 7)));
  // Windows ends it as the job's last handle goes with the process; that takes a moment, not minutes.
  EXPECT_TRUE(acabou(pid, 60'000)) << "o filho " << pid << " ficou suspenso";
}

}  // namespace
}  // namespace quelmo::testes
