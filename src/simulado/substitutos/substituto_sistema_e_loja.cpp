// The maintenance screen's Windows work on the simulated PC: the page-file flag, System Protection per
// drive (HKLM\SIMULADO\ProtecaoDoSistema, one DWORD named by the drive), the user's Store packages
// (HKLM\SIMULADO\Appx\<user>\<PackageFullName> with Name and NonRemovable) for Get-AppxPackage and
// Remove-AppxPackage, and cmd's ver and start (each start target counted under HKLM\SIMULADO\Cmd\Start).
#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "base/textos.hpp"
#include "scripts/manutencao_ps.hpp"
#include "scripts/pontos_de_restauracao_ps.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/registro/registro_guardado.hpp"
#include "simulado/substitutos/substituto_comum.hpp"

namespace quelmo::so::simulado {
namespace {

namespace ms = manutencao::scripts;

// Answers the maintenance scripts and the cmd.exe calls by editing or reading the machine's state
// instead of running anything. Each handler takes the request, the machine and an output sink, and
// its return value is the exit code: 0, or 1 after writing the error text PowerShell would show.
// State is read inside consultar and changed inside mudar, so whatever a handler needs later is
// copied out of the callback. The registration function at the end ties each script id and text,
// and the tool name, to its handler.
constexpr std::string_view PROTECAO = R"(SIMULADO\ProtecaoDoSistema)";
// The per-user level is appended with a backslash wherever this prefix is used, so it carries no
// trailing separator itself.
constexpr std::string_view APPX = R"(SIMULADO\Appx)";
constexpr std::string_view INICIOS_DO_CMD = R"(SIMULADO\Cmd\Start)";

constexpr std::string_view ACESSO_NEGADO_CIM =
    "Set-CimInstance : Access denied \r\n    + CategoryInfo          : PermissionDenied: (Win32_ComputerSystem) "
    "[Set-CimInstance], CimException\r\n";

std::uint32_t paginacao(const ChamadaDeScript&, Maquina& m, SaidaDoSubstituto& s) {
  if (!substituto_elevado(m)) {
    s.escrever_erro_texto(ACESSO_NEGADO_CIM);
    return 1;
  }
  (void)m.mudar([](EstadoDaMaquina& e) -> ResultadoDoSo<void> {
    e.saude.paginacao_automatica = true;
    return {};
  });
  return 0;
}

std::uint32_t protecao(const ChamadaDeScript& c, Maquina& m, SaidaDoSubstituto& s) {
  // Elevation is tested before the state is touched, so a refused call leaves both registry values
  // as they were.
  if (!substituto_elevado(m)) {
    s.escrever_erro_texto("Enable-ComputerRestore : This command requires administrator privileges.\r\n");
    return 1;
  }
  std::string unidade = c.parametro("unidade");
  (void)m.mudar([&](EstadoDaMaquina& e) -> ResultadoDoSo<void> {
    // Two writes belong together: the drive's own DWORD, named by the script's parameter, and the
    // machine-wide protection value in the restore key. Both go through one mudar call, so they
    // are part of the same change.
    gravar_valor(*criar_chave(e.registro, Raiz::HKLM, PROTECAO).chave, unidade, valor_dword(1));
    definir_valor(e.registro, Raiz::HKLM, mudancas::CHAVE_DA_RESTAURACAO, mudancas::VALOR_DA_PROTECAO, valor_dword(1));
    return {};
  });
  return 0;
}

// The pointer leads into the registry tree of the state passed in, so use it only inside the
// callback that received that state. It is null when the user has no package key.
const ChaveGuardada* pacotes_do_usuario(const EstadoDaMaquina& e) {
  return achar_chave(e.registro, Raiz::HKLM, std::string(APPX) + "\\" + e.usuario);
}

std::uint32_t listar_appx(const ChamadaDeScript& c, Maquina& m, SaidaDoSubstituto& s) {
  // One handler serves two scripts, and the id of the call decides whether the extra NonRemovable
  // field appears in the objects.
  const bool com_removivel = c.id == ms::ID_APPX_REMOVIVEIS;
  const std::string texto = m.consultar([&](const EstadoDaMaquina& e) {
    // The ordered JSON type keeps fields in insertion order, so Name comes before PackageFullName.
    // A user without a key gives an empty list, printed as [] with exit code 0, not an error.
    nlohmann::ordered_json lista = nlohmann::ordered_json::array();
    if (const ChaveGuardada* k = pacotes_do_usuario(e))
      for (const auto& p : k->subchaves) {
        nlohmann::ordered_json o = nlohmann::ordered_json::object();
        const ValorDoRegistro* nome = achar_valor(p, "Name");
        // A package key without a readable Name still yields an entry, with an empty name.
        o["Name"] = nome ? texto_do_valor(*nome).value_or("") : "";
        o["PackageFullName"] = p.nome;
        if (com_removivel) {
          const ValorDoRegistro* fixo = achar_valor(p, "NonRemovable");
          // The DWORD becomes a JSON boolean: a missing value, one that is not a DWORD, or 0 gives
          // false, and any other number gives true.
          o["NonRemovable"] = fixo && dword_do_valor(*fixo).value_or(0) != 0;
        }
        lista.push_back(std::move(o));
      }
    return lista.dump();
  });
  s.escrever_texto(texto + "\r\n");
  return 0;
}

std::uint32_t remover_appx(const ChamadaDeScript& c, Maquina& m, SaidaDoSubstituto& s) {
  const std::string pacote = c.parametro("pacote");
  bool removido = false;
  (void)m.mudar([&](EstadoDaMaquina& e) -> ResultadoDoSo<void> {
    const std::string chave = std::string(APPX) + "\\" + e.usuario + "\\" + pacote;
    // The lookup comes first, so the delete is attempted only on an existing key and an unknown
    // package ends in the error below. Only the current user's key is addressed; the same package
    // under another user stays.
    removido = achar_chave(e.registro, Raiz::HKLM, chave) && apagar_chave(e.registro, Raiz::HKLM, chave);
    return {};
  });
  if (removido) return 0;
  s.escrever_erro_texto(fmt::format(
      "Remove-AppxPackage : Deployment failed with HRESULT: 0x80073CF1, Package was not found.\r\nWindows cannot "
      "remove {} because the current user does not have that package installed.\r\n",
      pacote));
  return 1;
}

// cmd /C ver, and cmd /c start "" <target>; nothing else.
std::uint32_t cmd(const PedidoDeProcesso& p, Maquina& m, SaidaDoSubstituto& s) {
  const auto& a = p.argumentos;
  // The argument count must match exactly, so an extra switch falls through to the refusal at the
  // end. Letter case is ignored for both words.
  if (a.size() == 2 && base::iguais_sem_caixa_ascii(a[0], "/C") && base::iguais_sem_caixa_ascii(a[1], "ver")) {
    const auto v = m.consultar([](const EstadoDaMaquina& e) { return e.windows; });
    escrever_linhas(s, fmt::format("\nMicrosoft Windows [{} {}.{}.{}.{}]\n", em_portugues(s) ? "versão" : "Version",
                                   v.maior, v.menor, v.build, v.revisao));
    return 0;
  }
  // The third argument is the window title that start takes before its target, and it has to be
  // present and empty. The target itself is taken as it is and becomes the value's name.
  if (a.size() == 4 && base::iguais_sem_caixa_ascii(a[0], "/c") && base::iguais_sem_caixa_ascii(a[1], "start") &&
      a[2].empty()) {
    (void)m.mudar([&](EstadoDaMaquina& e) -> ResultadoDoSo<void> {
      ChaveGuardada& k = *criar_chave(e.registro, Raiz::HKLM, INICIOS_DO_CMD).chave;
      const ValorDoRegistro* antes = achar_valor(k, a[3]);
      // A first start finds no earlier value and stores 0 + 1 = 1; a target already at 2 becomes
      // 3. The old number is read before the write, because antes points into the key being
      // changed.
      gravar_valor(k, a[3], valor_dword((antes ? dword_do_valor(*antes).value_or(0) : 0) + 1));
      return {};
    });
    return 0;
  }
  return recusar(s, "cmd sem substituto para estes argumentos");
}

}  // namespace

void registrar_substitutos_de_sistema_e_loja() {
  registrar_script(std::string(ms::ID_PAGINACAO), std::string(ms::PAGINACAO), paginacao);
  registrar_script(std::string(ms::ID_PROTECAO), std::string(ms::PROTECAO), protecao);
  registrar_script(std::string(ms::ID_APPX), std::string(ms::APPX), listar_appx);
  // This id shares its handler with the one above, which tells them apart by c.id; registering
  // another id for it would produce the short form without NonRemovable.
  registrar_script(std::string(ms::ID_APPX_REMOVIVEIS), std::string(ms::APPX_REMOVIVEIS), listar_appx);
  registrar_script(std::string(ms::ID_REMOVER_APPX), std::string(ms::REMOVER_APPX), remover_appx);
  registrar_ferramenta("cmd.exe", cmd);
}

}  // namespace quelmo::so::simulado
