#pragma once
#include "so/arquivos.hpp"

namespace quelmo::so::win32 {

// Whether an entry with these attributes and reparse tag is a link, which the program never follows:
// a reparse point that names another place (a name surrogate: a symbolic link, a junction, a volume
// mount point). Other reparse points are files and folders like any other: cloud files' placeholders
// (a Desktop kept in OneDrive), deduplicated or compressed files, container layers. A reparse point
// whose tag cannot be told (0, as Wine shows a Unix symbolic link) counts as a link.
bool e_link(std::uint32_t atributos, std::uint32_t etiqueta);

// Files by their Windows paths through CreateFileW and its kin. Share modes: a reader lets others
// read, write and rename over the file (a save by rename never fails on a reader); a writer lets
// others read and rename; appenders share with each other, each write landing whole at the end.
class ArquivosWin32 : public Arquivos {
 public:
  ResultadoDoSo<std::string> ler(std::string_view caminho) override;
  ResultadoDoSo<std::string> ler_parte(std::string_view caminho, std::uint64_t maximo, bool do_fim) override;
  ResultadoDoSo<void> escrever(std::string_view caminho, std::string_view bytes, bool descarregar) override;
  ResultadoDoSo<void> acrescentar(std::string_view caminho, std::string_view bytes) override;
  ResultadoDoSo<void> renomear(std::string_view origem, std::string_view destino, bool substituir) override;
  ResultadoDoSo<void> apagar(std::string_view caminho) override;
  ResultadoDoSo<void> apagar_pasta(std::string_view caminho) override;
  ResultadoDoSo<void> criar_pastas(std::string_view caminho) override;
  ResultadoDoSo<Metadados> metadados(std::string_view caminho) override;
  ResultadoDoSo<std::vector<EntradaDePasta>> listar(std::string_view pasta) override;
  ResultadoDoSo<void> sincronizar_pasta(std::string_view pasta) override;
  ResultadoDoSo<void> copiar(std::string_view origem, std::string_view destino) override;
  ResultadoDoSo<std::unique_ptr<PastaAberta>> abrir_pasta_sem_seguir(std::string_view caminho) override;
};

}  // namespace quelmo::so::win32
