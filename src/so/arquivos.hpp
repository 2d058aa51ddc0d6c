#pragma once
// Files and folders addressed by their Windows path ("C:\Users\ana\AppData\Roaming\brevane\x.json"),
// UTF-8 encoded. Every file the program reads or writes goes through here.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "so/erros.hpp"

namespace quelmo::so {

struct Metadados {
  bool pasta = false;
  bool link = false;          // a reparse point / symbolic link; never followed
  std::uint64_t tamanho = 0;
  std::int64_t modificado_utc_ns = 0;
  bool somente_leitura = false;
};

struct EntradaDePasta {
  std::string nome;  // the entry's own name, not the whole path
  Metadados metadados;
};

class Arquivos {
 public:
  virtual ~Arquivos() = default;

  virtual ResultadoDoSo<std::string> ler(std::string_view caminho) = 0;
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
};

}  // namespace quelmo::so
