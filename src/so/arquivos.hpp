#pragma once
// Files and folders addressed by their Windows path ("C:\Users\ana\AppData\Roaming\brevane\x.json"),
// UTF-8 encoded. Every file the program reads or writes goes through here.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "so/erros.hpp"

namespace quelmo::so {

struct Metadados {
  bool pasta = false;
  bool link = false;          // a symbolic link or junction (a name-surrogate reparse point); never followed
  std::uint64_t tamanho = 0;
  std::int64_t modificado_utc_ns = 0;
  bool somente_leitura = false;
};

struct EntradaDePasta {
  std::string nome;  // the entry's own name, not the whole path
  Metadados metadados;
};

// An entry as the folder holds it, links and reparse points not followed.
enum class TipoDeEntrada : std::uint8_t { Arquivo, Pasta, PontoDeReparse };

inline constexpr std::uint32_t ATRIBUTO_SOMENTE_LEITURA = 0x1;       // FILE_ATTRIBUTE_READONLY
inline constexpr std::uint32_t ATRIBUTO_PASTA = 0x10;                // FILE_ATTRIBUTE_DIRECTORY
inline constexpr std::uint32_t ATRIBUTO_PONTO_DE_REPARSE = 0x400;    // FILE_ATTRIBUTE_REPARSE_POINT
inline constexpr std::uint32_t ETIQUETA_JUNCAO = 0xA0000003;         // IO_REPARSE_TAG_MOUNT_POINT
inline constexpr std::uint32_t ETIQUETA_LINK_SIMBOLICO = 0xA000000C; // IO_REPARSE_TAG_SYMLINK
inline constexpr std::uint32_t BIT_SUBSTITUTO_DE_NOME = 0x20000000;  // IsReparseTagNameSurrogate

struct EntradaSemSeguir {
  std::string nome;
  TipoDeEntrada tipo = TipoDeEntrada::Arquivo;
  std::uint32_t etiqueta = 0;   // the reparse tag of a reparse point
  std::uint32_t atributos = 0;  // FILE_ATTRIBUTE_*
  std::uint64_t tamanho = 0;
  std::int64_t modificado_utc_ns = 0;
};

// A folder held open (a handle opened with FILE_FLAG_OPEN_REPARSE_POINT; an O_DIRECTORY|O_NOFOLLOW
// descriptor on POSIX). Everything below it is addressed relative to it, never by a rebuilt path, so
// a folder swapped for a link after it was opened is not followed.
class PastaAberta {
 public:
  virtual ~PastaAberta() = default;
  // Every entry but "." and ".."; one whose metadata cannot be read is left out.
  virtual ResultadoDoSo<std::vector<EntradaSemSeguir>> listar() = 0;
  // One entry's metadata as it is now.
  virtual ResultadoDoSo<EntradaSemSeguir> entrada(std::string_view nome) = 0;
  // A sub-folder, refused (ERRO_PARADO_NUM_LINK) when it is a link or any other reparse point.
  virtual ResultadoDoSo<std::unique_ptr<PastaAberta>> abrir_pasta(std::string_view nome) = 0;
  // Deletes one file by name without following links, read-only or not (POSIX-semantics delete);
  // a file in use: ERRO_VIOLACAO_DE_COMPARTILHAMENTO; a folder: ERRO_ACESSO_NEGADO.
  virtual ResultadoDoSo<void> apagar_arquivo(std::string_view nome) = 0;
  // Removes an empty sub-folder by name, or a link or other reparse point there as itself, never
  // what it leads to; a folder with entries: ERRO_PASTA_NAO_VAZIA; a file: ERRO_NOME_DE_PASTA_INVALIDO.
  virtual ResultadoDoSo<void> apagar_pasta(std::string_view nome) = 0;
  // Where the folder really is (GetFinalPathNameByHandle), as a Windows path.
  virtual ResultadoDoSo<std::string> caminho_real() = 0;
};

class Arquivos {
 public:
  virtual ~Arquivos() = default;

  virtual ResultadoDoSo<std::string> ler(std::string_view caminho) = 0;
  // At most `maximo` bytes, from the start or (`do_fim`) from the end: all of a shorter file, and
  // never the whole of a longer one in memory.
  virtual ResultadoDoSo<std::string> ler_parte(std::string_view caminho, std::uint64_t maximo, bool do_fim) = 0;
  // Creates or truncates. With `descarregar`, the data reaches the disk before returning (FlushFileBuffers).
  virtual ResultadoDoSo<void> escrever(std::string_view caminho, std::string_view bytes, bool descarregar = false) = 0;
  // Appends at the end, creating the file when missing.
  virtual ResultadoDoSo<void> acrescentar(std::string_view caminho, std::string_view bytes) = 0;
  // MoveFileExW with MOVEFILE_REPLACE_EXISTING when `substituir`.
  virtual ResultadoDoSo<void> renomear(std::string_view origem, std::string_view destino, bool substituir) = 0;
  virtual ResultadoDoSo<void> apagar(std::string_view caminho) = 0;
  // Removes an empty folder.
  virtual ResultadoDoSo<void> apagar_pasta(std::string_view caminho) = 0;
  // Creates the folder and every missing parent; an existing folder is success.
  virtual ResultadoDoSo<void> criar_pastas(std::string_view caminho) = 0;
  // Metadata of the entry itself; a link is reported as a link, not followed.
  virtual ResultadoDoSo<Metadados> metadados(std::string_view caminho) = 0;
  virtual ResultadoDoSo<std::vector<EntradaDePasta>> listar(std::string_view pasta) = 0;
  // Makes a rename inside the folder durable (a no-op where the platform needs none).
  virtual ResultadoDoSo<void> sincronizar_pasta(std::string_view pasta) = 0;
  // Copies a file, replacing the target.
  virtual ResultadoDoSo<void> copiar(std::string_view origem, std::string_view destino) = 0;
  // Opens a folder without following a link in its last part: a link or reparse point there is
  // refused with ERRO_PARADO_NUM_LINK, a file with ERRO_NOME_DE_PASTA_INVALIDO.
  virtual ResultadoDoSo<std::unique_ptr<PastaAberta>> abrir_pasta_sem_seguir(std::string_view) {
    return erro(ERRO_NAO_SUPORTADO);
  }
};

}  // namespace quelmo::so
