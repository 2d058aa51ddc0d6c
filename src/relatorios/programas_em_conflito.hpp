#pragma once
// Programs that compete for the same job on this PC: two antivirus products scanning in real time,
// another optimizer installed, stacked in-game overlays, several cloud-sync clients.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "acesso/programas.hpp"
#include "base/resultado.hpp"
#include "diagnostico/motor_do_diagnostico.hpp"

namespace quelmo::relatorios {

using TabelaDeProcessos = std::vector<std::pair<std::string_view, std::string_view>>;  // executable, name shown

const std::vector<std::string_view>& concorrentes_conhecidos();
const TabelaDeProcessos& sobreposicoes_conhecidas();
const TabelaDeProcessos& sincronizadores_de_nuvem();

struct ConflitoDePrograma {
  std::string id;
  std::string titulo;
  std::vector<std::string> encontrados;
  std::string conselho;
  diagnostico::Severity gravidade = diagnostico::Severity::Ok;
  bool operator==(const ConflitoDePrograma&) const = default;
};

struct ConflitosDeProgramas {
  std::optional<std::size_t> programas_examinados;  // none when the installed programs could not be listed
  std::vector<ConflitoDePrograma> conflitos;        // most severe first
  std::vector<std::string> falhas_de_leitura;
  bool operator==(const ConflitosDeProgramas&) const = default;
};

// The next name from `posicao` on whose lower-case form holds one of `palavras`; `posicao` then
// stands after it. None at the end of the list.
std::optional<std::string> achar_programa_da_lista(const std::vector<std::string>& nomes, std::size_t& posicao,
                                                   const std::vector<std::string_view>& palavras);

// The shown names of the rows whose executable is one of `processos` byte for byte; sorted, once each.
std::vector<std::string> filtrar_processos_da_tabela(const std::vector<std::string>& processos,
                                                     const TabelaDeProcessos& tabela);

// The names of the antivirus products scanning in real time, from the Security Center query's run; or
// why it could not be told.
Resultado<std::vector<std::string>> antivirus_em_tempo_real(const Resultado<acesso::SaidaDoComando>& execucao);

// The items of what was read: the installed names (or why they could not be listed), the running
// processes (lower case, sorted, once each) and the antivirus part.
ConflitosDeProgramas montar_conflitos(const Resultado<std::vector<std::string>>& instalados,
                                      const Resultado<std::vector<std::string>>& processos,
                                      const Resultado<std::vector<std::string>>& antivirus);

ConflitosDeProgramas examinar_programas_em_conflito();

diagnostico::SaidaDaVerificacao achados_dos_conflitos(const ConflitosDeProgramas& c);

diagnostico::SaidaDaVerificacao checar_programas_em_conflito();

}  // namespace quelmo::relatorios
