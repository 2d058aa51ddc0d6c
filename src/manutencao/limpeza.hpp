#pragma once
// The quick cleanup: old files (48 h and more) of the user's and Windows' temporary folders and of
// the error-report folders, measured and deleted. Folders are opened without following links and
// walked relative to the opened handles; reparse points are never entered, counted or deleted; each
// file is checked again just before its delete; folders stay.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "base/registro.hpp"
#include "base/resultado.hpp"

namespace quelmo::manutencao {

struct ItemDeLimpeza {
  std::string_view id;
  std::string_view nome;
  std::string_view explica;
  bool precisa_admin = false;
  std::vector<std::string> (*pastas)() = nullptr;
};

// temp_usuario, temp_windows, relatorios_de_erro, in this order.
const std::vector<ItemDeLimpeza>& itens_de_limpeza();

// TEMP as the environment says.
std::vector<std::string> pastas_do_temp_do_usuario();
// Temp under the Windows folder as Windows reports it (never SystemRoot: an elevated delete must not
// follow the environment).
std::vector<std::string> pastas_do_temp_do_windows();
// WER's ReportArchive and ReportQueue under the ProgramData known folder.
std::vector<std::string> pastas_dos_relatorios_de_erro();

// The protected-path rule: user folders refused, only \temp and WER's two folders accepted.
bool pode_limpar_a_pasta(std::string_view caminho);

inline constexpr std::int64_t IDADE_MINIMA_NS = 172'800'000'000'000;  // 48 h
inline constexpr std::uint64_t ARQUIVOS_POR_PASTA = 200'000;

struct ArquivoVelho {
  std::vector<std::string> partes;  // sub-folders below the walked folder, then the file's name
  std::uint64_t tamanho = 0;
  std::int64_t modificado_utc_ns = 0;
};

bool arquivo_velho(std::int64_t modificado_utc_ns, std::int64_t momento_utc_ns);

struct MedidaDaLimpeza {
  std::string id, nome, explica;
  std::uint64_t bytes = 0;
  std::uint64_t arquivos = 0;
  bool precisa_admin = false;
  // The item's folders that exist but could not be opened (access refused, a link, a reparse point,
  // a real place the rule refuses): they were not measured.
  std::vector<std::string> sem_acesso;
};

struct ResultadoDaLimpeza {
  std::uint64_t bytes_liberados = 0;
  std::uint64_t apagados = 0;
  std::uint64_t ficaram = 0;
  std::vector<std::string> sem_acesso;  // as in MedidaDaLimpeza: nothing there was deleted
};

// The run's hooks into a cleanup; an empty one does nothing.
struct GanchosDaLimpeza {
  // Tests: runs between the walk of a folder and its deletes.
  std::function<void()> antes_de_apagar;
};

std::vector<MedidaDaLimpeza> limpeza_medir();
Resultado<ResultadoDaLimpeza> limpeza_executar(std::string_view id, const GanchosDaLimpeza& ganchos);

}  // namespace quelmo::manutencao

QUELMO_DESCRICAO(quelmo::manutencao::MedidaDaLimpeza) {
  static inline const auto campos = std::tuple{
      campo("id", &R::id),       campo("nome", &R::nome),          campo("explica", &R::explica),
      campo("bytes", &R::bytes), campo("arquivos", &R::arquivos),  campo("precisa_admin", &R::precisa_admin),
      campo("sem_acesso", &R::sem_acesso),
  };
};
QUELMO_DESCRICAO(quelmo::manutencao::ResultadoDaLimpeza) {
  static inline const auto campos = std::tuple{
      campo("bytes_liberados", &R::bytes_liberados),
      campo("apagados", &R::apagados),
      campo("ficaram", &R::ficaram),
      campo("sem_acesso", &R::sem_acesso),
  };
};
