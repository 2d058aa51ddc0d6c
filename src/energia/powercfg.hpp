#pragma once
// The program's only way into Windows power schemes: powercfg through the access layer (60 s per run)
// and a few registry reads. The parsers find GUIDs by their shape and structure by indentation, so
// they read every language the tool prints; of its labels they only look for the word "alias".
//
// Every creation, write batch, activation and delete of a scheme runs under the plan lock
// (trava_do_plano.hpp). The `_com_a_trava` forms are for callers that already hold it; the others
// take it themselves.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json.hpp"
#include "base/registro.hpp"
#include "base/resultado.hpp"

namespace quelmo::energia {

using Trava = std::lock_guard<std::recursive_mutex>;

inline constexpr std::string_view GUID_EQUILIBRADO = "381b4222-f694-41f0-9685-ff5bb260df2e";
// USB selective suspend: powercfg /qh prints it without a "GUID Alias" line (its alias is
// USBSELECTIVESUSPEND), so it is found by this GUID.
inline constexpr std::string_view GUID_SUSPENSAO_SELETIVA_DO_USB = "48e6b7a6-50f5-4782-a5d4-53bb8f07e226";
inline constexpr std::string_view NOME_DO_PLANO_QUELMO = "QUELMO";
inline constexpr std::string_view MENSAGEM_DE_ADMINISTRADOR =
    "Mudar o plano de energia exige abrir o QUELMO como administrador.";

std::string guid_equilibrado();

struct PlanoDaLista {
  std::string guid;  // lower case
  std::string nome;
  bool operator==(const PlanoDaLista&) const = default;
};

struct AjusteLido {
  std::string subgrupo;  // lower case
  std::optional<std::string> subgrupo_alias;
  std::string guid;  // lower case
  std::optional<std::string> alias;
  std::optional<std::uint32_t> minimo, maximo, incremento;
  std::optional<std::string> unidade;
  std::vector<std::pair<std::uint32_t, std::string>> possiveis;
  std::optional<std::uint32_t> ac, dc;
  bool operator==(const AjusteLido&) const = default;
};

struct LeituraDoPlano {
  std::vector<AjusteLido> ajustes;
  std::optional<std::string> esquema;
  bool operator==(const LeituraDoPlano&) const = default;
};

struct RastroDeComando {
  std::string comando;  // "powercfg <argumentos>"
  std::string saida, erro_padrao;
  std::optional<std::int32_t> codigo;
  std::optional<std::string> erro;  // none: the write succeeded
  bool operator==(const RastroDeComando&) const = default;
};

enum class PresencaDaChave : std::uint8_t { Presente, Ausente, Desconhecida };

// ---- Parsers ----

// The first blank-separated token between the first ":" and the next, lower-cased when 36 bytes long.
std::optional<std::string> extrair_guid(std::string_view texto);
std::vector<PlanoDaLista> interpretar_lista_de_planos(std::string_view saida);
// The text of `powercfg /qh`; an error when it holds no setting.
Resultado<LeituraDoPlano> interpretar_consulta_do_plano(std::string_view saida);

// ---- Reads ----

Resultado<std::string> ler_plano_ativo();
Resultado<std::optional<std::string>> achar_plano_quelmo();
std::optional<std::string> nome_do_plano(std::string_view guid);
Resultado<LeituraDoPlano> ler_ajustes_do_plano(std::string_view guid);
// The scheme's registry value (DWORD, or 4 bytes little-endian), else the scheme's default.
std::optional<std::uint32_t> ler_indice_do_plano(std::string_view esquema, std::string_view subgrupo,
                                                 std::string_view ajuste, bool bateria);
PresencaDaChave chave_hklm_existe(std::string_view caminho);
Resultado<void> exigir_administrador_para_o_plano();

// ---- Changes ----

Resultado<void> ativar_plano(std::string_view guid);
Resultado<void> ativar_plano(std::string_view guid, const Trava& trava);
// A copy of Balanced named "QUELMO". A copy that cannot be named is deleted again at once.
Resultado<std::string> duplicar_plano_equilibrado(const Trava& trava);
// The product plan deleted: true when there was one. While it is the active scheme, Balanced is
// activated and read back first; the delete's own failure is an error.
Resultado<bool> apagar_plano_quelmo();
Resultado<bool> apagar_plano_quelmo(const Trava& trava);
// "-setacvalueindex" or "-setdcvalueindex"; the caller holds the lock for its batch.
RastroDeComando gravar_indice_com_rastro(std::string_view opcao, std::string_view esquema, std::string_view subgrupo,
                                         std::string_view ajuste, std::uint32_t valor, const Trava& trava);
Resultado<void> gravar_ac_e_dc(std::string_view esquema, std::string_view subgrupo, std::string_view ajuste,
                               std::optional<std::uint32_t> ac, std::optional<std::uint32_t> dc);

}  // namespace quelmo::energia

QUELMO_DESCRICAO(quelmo::energia::AjusteLido) {
  static inline const auto campos = std::tuple{
      campo("subgrupo", &R::subgrupo),
      campo("subgrupo_alias", &R::subgrupo_alias),
      campo("guid", &R::guid),
      campo("alias", &R::alias),
      campo("minimo", &R::minimo),
      campo("maximo", &R::maximo),
      campo("incremento", &R::incremento),
      campo("unidade", &R::unidade),
      campo("possiveis", &R::possiveis),  // [índice, nome]
      campo("ac", &R::ac),
      campo("dc", &R::dc),
  };
};
