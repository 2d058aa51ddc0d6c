// bcdedit.exe on the simulated PC: /enum {current}, /set {current} and /deletevalue {current}. The
// current boot entry's elements are registry values of the BCD hive as the model keeps it,
// HKLM\BCD00000000\Objects\{current}\Elements, one text value per element name. Booleans are
// stored in English and printed in the machine's language, as bcdedit does.
#include <fmt/format.h>

#include <algorithm>
#include <span>

#include "base/textos.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/registro/registro_guardado.hpp"
#include "simulado/substitutos/substituto_comum.hpp"

namespace quelmo::so::simulado {
namespace {

// The braces are part of the key's name, not a placeholder to fill in. Both the listing and the
// changes use this one path.
constexpr std::string_view ELEMENTOS = R"(BCD00000000\Objects\{current}\Elements)";
// Must be in lower case, because booleano() lowers the name it is asked about. A name in this list
// is stored as Yes or No and translated when printed.
constexpr std::string_view BOOLEANOS[] = {"disabledynamictick", "useplatformclock", "useplatformtick", "debug",
                                          "recoveryenabled", "testsigning", "nointegritychecks"};

bool booleano(std::string_view nome) {
  return std::find(std::begin(BOOLEANOS), std::end(BOOLEANOS), base::minusculas_ascii(nome)) != std::end(BOOLEANOS);
}

// Elements that take one word of a fixed set: bcdedit keeps the word, not the spelling it was given.
std::optional<std::string> palavra_de_enumeracao(std::string_view nome, std::string_view valor) {
  // These spellings are what gets stored: "auto" for hypervisorlaunchtype becomes "Auto".
  constexpr std::string_view HIPERVISOR[] = {"Off", "Auto"};
  constexpr std::string_view TSC[] = {"Default", "Legacy", "Enhanced"};
  std::span<const std::string_view> palavras;
  // Any element other than these two is free text here and keeps the value exactly as given.
  if (base::iguais_sem_caixa_ascii(nome, "hypervisorlaunchtype")) palavras = HIPERVISOR;
  else if (base::iguais_sem_caixa_ascii(nome, "tscsyncpolicy")) palavras = TSC;
  else return std::string(valor);
  for (auto p : palavras)
    if (base::iguais_sem_caixa_ascii(p, valor)) return std::string(p);
  // An empty result means a word outside the element's set, which /set reports as an incorrect
  // parameter.
  return std::nullopt;
}

// Turns what was typed into the one form that is stored, or gives nothing when the element does
// not accept it.
std::optional<std::string> valor_guardado(std::string_view nome, std::string_view valor) {
  if (!booleano(nome)) return palavra_de_enumeracao(nome, valor);
  const std::string v = base::minusculas_ascii(valor);
  // "TRUE", "on" and "1" all become "Yes", so impresso has a single spelling to test for.
  if (v == "yes" || v == "on" || v == "true" || v == "1") return "Yes";
  if (v == "no" || v == "off" || v == "false" || v == "0") return "No";
  return std::nullopt;
}

std::string impresso(std::string_view nome, std::string_view valor, bool pt) {
  // Translation happens only on output, so the stored text does not depend on the language. For a
  // boolean element, anything other than "Yes" prints as "Não".
  if (pt && booleano(nome)) return valor == "Yes" ? "Sim" : "Não";
  return std::string(valor);
}

// Takes the English text first. The message goes out through escrever_linhas, as successful output
// does, and only the exit code 1 marks the failure.
std::uint32_t falhou(SaidaDoSubstituto& s, std::string_view en, std::string_view pt) {
  escrever_linhas(s, std::string(em_portugues(s) ? pt : en) + "\n");
  return 1;
}

bool e_atual(std::string_view id) { return base::iguais_sem_caixa_ascii(id, "{current}"); }

std::uint32_t enumerar(Maquina& m, SaidaDoSubstituto& s) {
  const bool pt = em_portugues(s);
  // The whole listing is built from one view of the state and written after consultar has
  // returned.
  std::string t = m.consultar([&](const EstadoDaMaquina& e) {
    std::string r = pt ? "\nCarregador de Inicialização do Windows\n--------------------------------------\n"
                       : "\nWindows Boot Loader\n-------------------\n";
    // Pads the name to 24 columns, so "device" is followed by 18 spaces; a longer name is not cut.
    auto l = [&](std::string_view n, std::string_view v) { r += fmt::format("{:<24}{}\n", n, v); };
    l(pt ? "identificador" : "identifier", "{current}");
    l("device", "partition=C:");
    l("path", "\\WINDOWS\\system32\\winload.efi");
    l("description", e.nome_do_produto);
    l("locale", e.windows.idioma);
    l("inherit", "{bootloadersettings}");
    l("osdevice", "partition=C:");
    l("systemroot", "\\WINDOWS");
    l("nx", "OptIn");
    l("bootmenupolicy", "Standard");
    // The entries above are printed in any case. Without this key the listing simply ends there.
    if (const ChaveGuardada* k = achar_chave(e.registro, Raiz::HKLM, ELEMENTOS))
      for (const auto& v : k->valores) l(v.nome, impresso(v.nome, texto_do_valor(v.valor).value_or(""), pt));
    return r;
  });
  escrever_linhas(s, t);
  return 0;
}

// Two kinds of refusal: recusar is for requests that the model does not cover, falhou for those
// answered with bcdedit's own message and exit code 1.
std::uint32_t bcdedit(const PedidoDeProcesso& p, Maquina& m, SaidaDoSubstituto& s) {
  const auto& a = p.argumentos;
  if (a.empty()) return recusar(s, "bcdedit sem argumentos: só /enum {current} é modelado");
  const std::string c = base::minusculas_ascii(a[0]);
  const bool pt = em_portugues(s);
  constexpr std::string_view SEM_ACESSO_EN =
      "The boot configuration data store could not be opened.\nAccess is denied.";
  constexpr std::string_view SEM_ACESSO_PT =
      "Não foi possível abrir o repositório de dados da configuração da inicialização.\nAcesso negado.";
  if (c == "/enum") {
    if (a.size() != 2 || !e_atual(a[1])) return recusar(s, "bcdedit /enum: só {current} é modelado");
    // Even listing needs elevation, and the failure reads the same as for a change.
    if (!substituto_elevado(m)) return falhou(s, SEM_ACESSO_EN, SEM_ACESSO_PT);
    return enumerar(m, s);
  }
  if (c == "/set" || c == "/deletevalue") {
    const bool set = c == "/set";
    // /set takes the command, {current}, a name and a value, which makes 4; /deletevalue has no
    // value, which makes 3.
    if (a.size() != (set ? 4u : 3u) || !e_atual(a[1]))
      return falhou(s, "The parameter is incorrect.\nRun \"bcdedit /?\" for command line assistance.",
                    "O parâmetro está incorreto.\nExecute \"bcdedit /?\" para obter ajuda na linha de comando.");
    if (!substituto_elevado(m)) return falhou(s, SEM_ACESSO_EN, SEM_ACESSO_PT);
    // Lowered for both commands, so that an element set as "UsePlatformClock" is found again by
    // any spelling in a later delete.
    const std::string nome = base::minusculas_ascii(a[2]);
    std::optional<std::string> valor;
    if (set) {
      // Converted before mudar is called, so an unacceptable value never reaches the state.
      valor = valor_guardado(nome, a[3]);
      if (!valor)
        return falhou(s, "An error occurred while attempting to reference the specified entry.\nThe parameter is incorrect.",
                      "Erro ao tentar fazer referência à entrada especificada.\nO parâmetro está incorreto.");
    }
    // Tells a missing element apart from any other failure of mudar, as both come back as a failed
    // result.
    bool achou = true;
    auto r = m.mudar([&](EstadoDaMaquina& e) -> ResultadoDoSo<void> {
      if (set) {
        definir_valor(e.registro, Raiz::HKLM, ELEMENTOS, nome, valor_sz(*valor));
        return {};
      }
      ChaveGuardada* k = achar_chave(e.registro, Raiz::HKLM, ELEMENTOS);
      if (!k || !apagar_valor(*k, nome)) {
        achou = false;
        // Reported as an error and not as success, because nothing was deleted.
        return std::unexpected(ERRO_ARQUIVO_NAO_ENCONTRADO);
      }
      return {};
    });
    // Has to be tested before r, which has failed in this case too and would give the message
    // about access.
    if (!achou)
      return falhou(s, "An error occurred while attempting to delete the specified data element.\nElement not found.",
                    "Erro ao tentar excluir o elemento de dados especificado.\nElemento não encontrado.");
    if (!r) return falhou(s, SEM_ACESSO_EN, SEM_ACESSO_PT);
    escrever_linhas(s, pt ? "A operação foi concluída com êxito.\n" : "The operation completed successfully.\n");
    return 0;
  }
  return recusar(s, "bcdedit: comando não modelado: " + a[0]);
}

}  // namespace

// Registered under the program's file name, so the handler receives a process request with its
// arguments and not a script call.
void registrar_substituto_bcdedit() { registrar_ferramenta("bcdedit.exe", bcdedit); }

}  // namespace quelmo::so::simulado
