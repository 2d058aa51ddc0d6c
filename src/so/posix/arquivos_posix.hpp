#pragma once
// so::Arquivos over a host folder: Windows paths mapped by MapaDeCaminhos, errno turned into the
// Win32 codes Windows gives for the same failure. Thread-safe; holds no open files between calls.
#include <memory>
#include <string>

#include "so/arquivos.hpp"
#include "so/posix/caminhos.hpp"

namespace quelmo::so::posix {

struct OpcoesDeArquivos {
  bool sem_caixa = false;  // resolve names without regard to case, as Windows does
};

class ArquivosPosix : public Arquivos {
 public:
  explicit ArquivosPosix(std::string raiz = "", OpcoesDeArquivos opcoes = {});
  explicit ArquivosPosix(std::shared_ptr<const MapaDeCaminhos> mapa);

  ResultadoDoSo<std::string> ler(std::string_view caminho) override;
  ResultadoDoSo<std::string> ler_parte(std::string_view caminho, std::uint64_t maximo, bool do_fim) override;
  ResultadoDoSo<void> escrever(std::string_view caminho, std::string_view bytes, bool descarregar = false) override;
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

  // Where a Windows path lives on the host (for links made in tests, stand-in programs, ...).
  ResultadoDoSo<std::string> caminho_no_host(std::string_view caminho) const;
  const MapaDeCaminhos& mapa() const { return *mapa_; }
  std::shared_ptr<const MapaDeCaminhos> mapa_compartilhado() const { return mapa_; }

 private:
  std::shared_ptr<const MapaDeCaminhos> mapa_;
};

}  // namespace quelmo::so::posix
