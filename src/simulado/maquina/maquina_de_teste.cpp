/*
 * Builds a simulated machine for a test from a template plus a list of changes. Calls that alter
 * the machine's state only queue a function in `mudancas_`; `na_pasta` and `opcoes` store their
 * argument for later. Nothing is read or written until `criar`, which loads the template, runs the
 * queue in call order and makes the folder, so a later call can override an earlier one. A failure
 * in `criar` ends the process with a message, so callers get no error to check.
 */
#include "simulado/maquina/maquina_de_teste.hpp"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "simulado/maquina/estado_json.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/registro/registro_guardado.hpp"

namespace quelmo::so::simulado {
namespace {

// Never returns, which is what lets `criar` dereference its results right after each check.
[[noreturn]] void abortar(const std::string& texto) {
  std::fprintf(stderr, "MaquinaDeTeste: %s\n", texto.c_str());
  std::abort();
}

}  // namespace

std::string pasta_temporaria_de_teste() {
  // Memory-backed when the host has it: every change renames maquina.json, and a disk file system may
  // flush on each rename.
  if (::access("/dev/shm", W_OK | X_OK) == 0) return "/dev/shm";
  const char* tmp = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset; otherwise the folder would land in the root directory.
  return tmp && *tmp ? tmp : "/tmp";
}

// Queued first, so these defaults replace the template's values yet yield to later calls: after
// `fator_do_relogio(1)` the factor is 1, not 100.
MaquinaDeTeste::MaquinaDeTeste(std::string modelo) : modelo_(std::move(modelo)) {
  mudancas_.push_back([](EstadoDaMaquina& e) {
    e.fator_do_relogio = 100;
    e.tempo = TempoDaMaquina::virtual_;
  });
}

MaquinaDeTeste& MaquinaDeTeste::elevado(bool sim) {
  return com([sim](EstadoDaMaquina& e) { e.elevado = sim; });
}

MaquinaDeTeste& MaquinaDeTeste::idioma(std::string idioma) {
  return com([idioma = std::move(idioma)](EstadoDaMaquina& e) { e.windows.idioma = idioma; });
}

MaquinaDeTeste& MaquinaDeTeste::fator_do_relogio(double fator) {
  return com([fator](EstadoDaMaquina& e) { e.fator_do_relogio = fator; });
}

MaquinaDeTeste& MaquinaDeTeste::relogio_de_parede() {
  return com([](EstadoDaMaquina& e) { e.tempo = TempoDaMaquina::parede; });
}

MaquinaDeTeste& MaquinaDeTeste::processo(std::string nome, std::string caminho, std::string usuario) {
  ProcessoSimulado p;
  p.nome = std::move(nome);
  p.caminho = std::move(caminho);
  p.usuario = std::move(usuario);
  p.threads.resize(4);
  // 64 MiB, 67,108,864 bytes.
  p.memoria_bytes = 64ull << 20;
  return processo(std::move(p));
}

MaquinaDeTeste& MaquinaDeTeste::processo(ProcessoSimulado p) {
  // Pushes a copy and keeps the captured one, so the queue can run again if `criar` is called
  // twice.
  return com([p = std::move(p)](EstadoDaMaquina& e) { e.processos.push_back(p); });
}

MaquinaDeTeste& MaquinaDeTeste::falha(std::string operacao, std::string alvo, CodigoDoSo codigo, std::uint32_t vezes) {
  RegraDeFalha r;
  r.operacao = std::move(operacao);
  r.alvo = std::move(alvo);
  r.efeito.tipo = EfeitoDeFalha::Tipo::Codigo;
  r.efeito.codigo = codigo;
  r.vezes = vezes;
  return falha(std::move(r));
}

// Rules go after those of the template, and the first match wins: an earlier rule for the same
// operation and target takes precedence.
MaquinaDeTeste& MaquinaDeTeste::falha(RegraDeFalha regra) {
  return com([regra = std::move(regra)](EstadoDaMaquina& e) { e.falhas.push_back(regra); });
}

MaquinaDeTeste& MaquinaDeTeste::valor(Raiz raiz, std::string chave, std::string nome, ValorDoRegistro valor) {
  // Captures by copy because the function runs in `criar`, after these arguments are gone.
  return com([=](EstadoDaMaquina& e) { definir_valor(e.registro, raiz, chave, nome, valor); });
}

MaquinaDeTeste& MaquinaDeTeste::ambiente(std::string nome, std::string valor) {
  return com([nome = std::move(nome), valor = std::move(valor)](EstadoDaMaquina& e) {
    for (auto& [n, v] : e.ambiente) {
      if (mesmo_nome(n, nome)) {
        v = valor;
        return;
      }
    }
    e.ambiente.emplace_back(nome, valor);
  });
}

MaquinaDeTeste& MaquinaDeTeste::respostas_da_caixa(std::vector<int> respostas) {
  return com([respostas = std::move(respostas)](EstadoDaMaquina& e) {
    // Replaces the whole list, including answers from the template or a previous call.
    e.respostas_caixa.assign(respostas.begin(), respostas.end());
  });
}

MaquinaDeTeste& MaquinaDeTeste::com(std::function<void(EstadoDaMaquina&)> mudanca) {
  mudancas_.push_back(std::move(mudanca));
  return *this;
}

MaquinaDeTeste& MaquinaDeTeste::na_pasta(std::string pasta) {
  pasta_ = std::move(pasta);
  return *this;
}

MaquinaDeTeste& MaquinaDeTeste::opcoes(OpcoesDaPlataforma opcoes) {
  opcoes_ = opcoes;
  return *this;
}

MaquinaPronta MaquinaDeTeste::criar() {
  auto estado = ler_modelo(pasta_dos_modelos(), modelo_);
  if (!estado) abortar(estado.error());
  for (const auto& m : mudancas_) m(*estado);
  std::string pasta = pasta_;
  // Decides the folder's fate: a temporary one is removed with the machine and skips fsync, one
  // set by `na_pasta` stays and is synced.
  const bool temporaria = pasta.empty();
  if (temporaria) {
    std::string modelo = pasta_temporaria_de_teste() + "/quelmo-pc-XXXXXX";
    // mkdtemp creates the folder and overwrites the six X's in place, so `modelo` then holds the
    // real path.
    if (!::mkdtemp(modelo.data())) abortar("não foi possível criar uma pasta temporária");
    pasta = modelo;
  }
  auto maquina = criar_maquina(pasta, std::move(*estado));
  if (!maquina) abortar(maquina.error());
  (*maquina)->apagar_pasta_ao_fechar(temporaria);
  (*maquina)->sincronizar_no_disco(!temporaria);
  MaquinaPronta p;
  p.maquina = *maquina;
  p.plataforma = plataforma_simulada(p.maquina, opcoes_);
  p.pasta = pasta;
  return p;
}

}  // namespace quelmo::so::simulado
