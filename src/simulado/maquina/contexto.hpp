#pragma once
// What the interfaces of one simulated platform share.
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "so/arquivos.hpp"
#include "so/controle.hpp"
#include "so/informacao.hpp"
#include "so/processos.hpp"
#include "so/registro_do_windows.hpp"
#include "so/sistema.hpp"
#include "simulado/processos/filho_simulado.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/plataforma_simulada.hpp"

namespace quelmo::so::simulado {

struct ContextoDaPlataforma {
  std::shared_ptr<Maquina> maquina;
  std::shared_ptr<ContextoDosFilhos> filhos;
  OpcoesDaPlataforma opcoes;
  std::uint32_t pid_proprio = 0;
  // QUELMO_PC_ELEVADO=1/0 for this process (an elevated or unelevated restart); the machine's flag otherwise.
  std::optional<bool> elevacao_do_processo;

  bool elevado();
};

// Applies a fault's effect to an operation that answers a code: the code, or, for "travar", a wait
// until the hangs are released and then ERRO_TEMPO_ESGOTADO. Nothing when no rule fires.
std::optional<CodigoDoSo> efeito_em_codigo(Maquina& m, std::string_view operacao, std::string_view alvo,
                                           std::string_view outro_alvo = {});

std::shared_ptr<Arquivos> criar_arquivos_simulados(std::shared_ptr<ContextoDaPlataforma> c);
std::shared_ptr<Registro> criar_registro_simulado(std::shared_ptr<ContextoDaPlataforma> c);
std::shared_ptr<Processos> criar_processos_simulados(std::shared_ptr<ContextoDaPlataforma> c);
std::shared_ptr<Sistema> criar_sistema_simulado(std::shared_ptr<ContextoDaPlataforma> c);
std::shared_ptr<InformacaoDoSistema> criar_informacao_simulada(std::shared_ptr<ContextoDaPlataforma> c);
std::shared_ptr<ControleDeProcessos> criar_controle_simulado(std::shared_ptr<ContextoDaPlataforma> c);

// The FormatMessage text of a Win32 code in "pt-BR" or "en-US"; empty when Windows has none.
std::string texto_do_erro_do_windows(CodigoDoSo codigo, std::string_view idioma);

}  // namespace quelmo::so::simulado
