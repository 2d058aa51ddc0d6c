#pragma once
// A simulated PC made in code for one test case: a template, then the changes the case needs, in a
// fresh temporary folder removed when the machine goes. Its clock waits for the program (see
// RelogioDaMaquina): a 60 s tool limit passes only once every thread of the test waits, however
// loaded the host is. The folder keeps that clock, so a child the test starts over it waits too.
//
//   auto pc = MaquinaDeTeste().elevado(false).falha("registro.gravar", "HKCU\\*", ERRO_ACESSO_NEGADO, 1).criar();
//   so::GuardaDePlataforma guarda(pc.plataforma);
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "simulado/maquina/estado.hpp"
#include "simulado/maquina/plataforma_simulada.hpp"
#include "simulado/maquina/relogio_da_maquina.hpp"

namespace quelmo::so::simulado {

class Maquina;

struct MaquinaPronta {
  std::shared_ptr<Maquina> maquina;
  std::shared_ptr<so::Plataforma> plataforma;
  std::string pasta;
};

// Where throwaway machines go: /dev/shm when writable, else $TMPDIR or /tmp.
std::string pasta_temporaria_de_teste();

class MaquinaDeTeste {
 public:
  explicit MaquinaDeTeste(std::string modelo = "desktop-gamer");

  MaquinaDeTeste& elevado(bool sim = true);
  MaquinaDeTeste& idioma(std::string idioma);
  MaquinaDeTeste& fator_do_relogio(double fator);
  // The wall clock at the machine's factor, for a case about real waits (a real process, a socket).
  MaquinaDeTeste& relogio_de_parede();
  // A running program of the person (pid and threads are handed out when the machine is made).
  MaquinaDeTeste& processo(std::string nome, std::string caminho = {}, std::string usuario = {});
  MaquinaDeTeste& processo(ProcessoSimulado p);
  MaquinaDeTeste& falha(std::string operacao, std::string alvo, CodigoDoSo codigo, std::uint32_t vezes = 0);
  MaquinaDeTeste& falha(RegraDeFalha regra);
  MaquinaDeTeste& valor(Raiz raiz, std::string chave, std::string nome, ValorDoRegistro valor);
  MaquinaDeTeste& ambiente(std::string nome, std::string valor);
  MaquinaDeTeste& respostas_da_caixa(std::vector<int> respostas);
  // Anything else the case needs.
  MaquinaDeTeste& com(std::function<void(EstadoDaMaquina&)> mudanca);
  // A folder of the test's choice, kept afterwards (it must not hold a machine yet).
  MaquinaDeTeste& na_pasta(std::string pasta);
  MaquinaDeTeste& opcoes(OpcoesDaPlataforma opcoes);

  // Aborts with a clear message when the machine cannot be made: that is a broken test set-up.
  MaquinaPronta criar();

 private:
  std::string modelo_;
  std::vector<std::function<void(EstadoDaMaquina&)>> mudancas_;
  std::string pasta_;
  OpcoesDaPlataforma opcoes_;
};

}  // namespace quelmo::so::simulado
