// fsutil.exe on the simulated PC: behavior query|set DisableDeleteNotify. The two file systems'
// settings are the registry values Windows keeps them in, under
// HKLM\SYSTEM\CurrentControlSet\Control\FileSystem; a value not there reads 0 (TRIM allowed).
#include <fmt/format.h>

#include "base/textos.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/registro/registro_guardado.hpp"
#include "simulado/substitutos/substituto_comum.hpp"

namespace quelmo::so::simulado {
namespace {

constexpr std::string_view SISTEMA_DE_ARQUIVOS = R"(SYSTEM\CurrentControlSet\Control\FileSystem)";
constexpr std::string_view NTFS = "DisableDeleteNotification";
constexpr std::string_view REFS = "RefsDisableDeleteNotification";

// A missing value and one that is not a DWORD both read as 0, which linha prints as "Allows".
std::uint32_t ler(const EstadoDaMaquina& e, std::string_view nome) {
  const ValorDoRegistro* v = ler_valor(e.registro, Raiz::HKLM, SISTEMA_DE_ARQUIVOS, nome);
  return v ? dword_do_valor(*v).value_or(0) : 0;
}

// The setting is a negative one, so 0 means TRIM is sent and any other number means it is not. The
// text ends in a bare LF because escrever_linhas adds the CR.
std::string linha(std::string_view sistema, std::uint32_t valor) {
  return fmt::format("{} DisableDeleteNotify = {}  ({} TRIM operations to be sent to the storage device)\n", sistema,
                     valor, valor == 0 ? "Allows" : "Disallows");
}

std::uint32_t fsutil(const PedidoDeProcesso& p, Maquina& m, SaidaDoSubstituto& s) {
  const auto& a = p.argumentos;
  // The size test comes first so that a[0], a[1] and a[2] exist for everything below. An
  // unmodelled command is refused before elevation is looked at.
  if (a.size() < 3 || !base::iguais_sem_caixa_ascii(a[0], "behavior") ||
      !base::iguais_sem_caixa_ascii(a[2], "DisableDeleteNotify"))
    return recusar(s, "fsutil: só behavior query|set DisableDeleteNotify é modelado");
  // Applies to query as well as set, so reading the settings without elevation also ends with code
  // 1.
  if (!substituto_elevado(m)) {
    escrever_linhas(s, "The FSUTIL utility requires that you have administrative privileges.\n");
    return 1;
  }
  if (base::iguais_sem_caixa_ascii(a[1], "query") && a.size() == 3) {
    escrever_linhas(s, m.consultar([](const EstadoDaMaquina& e) { return linha("NTFS", ler(e, NTFS)) + linha("ReFS", ler(e, REFS)); }));
    return 0;
  }
  // The text must be exactly "0" or "1"; "2", "01" or an extra argument falls through to the
  // refusal at the end.
  if (base::iguais_sem_caixa_ascii(a[1], "set") && a.size() == 4 && (a[3] == "0" || a[3] == "1")) {
    const std::uint32_t valor = a[3] == "0" ? 0 : 1;
    // Both file systems are set within one call to mudar, so a single result covers the pair, and
    // a failure is reported as access denied.
    auto r = m.mudar([&](EstadoDaMaquina& e) -> ResultadoDoSo<void> {
      definir_valor(e.registro, Raiz::HKLM, SISTEMA_DE_ARQUIVOS, NTFS, valor_dword(valor));
      definir_valor(e.registro, Raiz::HKLM, SISTEMA_DE_ARQUIVOS, REFS, valor_dword(valor));
      return {};
    });
    if (!r) {
      escrever_linhas(s, "Error:  Access is denied.\n");
      return 1;
    }
    // Built from the requested value without reading the registry again; the wording is the same
    // as query's, since both use linha.
    escrever_linhas(s, linha("NTFS", valor) + linha("ReFS", valor));
    return 0;
  }
  return recusar(s, "fsutil behavior: forma não modelada");
}

}  // namespace

void registrar_substituto_fsutil() { registrar_ferramenta("fsutil.exe", fsutil); }

}  // namespace quelmo::so::simulado
