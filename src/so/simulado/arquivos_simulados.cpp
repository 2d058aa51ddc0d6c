// so::Arquivos over the machine's disk folder, names resolved without regard to case as on NTFS.
// Every operation consults the fault rules; every change counts for crash points; the Windows and
// Program Files folders are closed to writes of an unelevated program, as UAC keeps them.
#include "base/textos.hpp"
#include "so/posix/arquivos_posix.hpp"
#include "so/simulado/contexto.hpp"
#include "so/simulado/registro_guardado.hpp"

namespace quelmo::so::simulado {
namespace {


// The path is normalised and folded first, then compared with the upper-case names byte for byte.
// A path that cannot be normalised counts as unprotected, so no access error comes from here and
// the disk call gives the answer.
bool protegida(std::string_view caminho) {
  auto normal = base::normalizar_caminho(caminho);
  if (!normal) return false;
  const std::string d = dobrar_caixa(*normal);
  for (std::string_view p : {R"(C:\WINDOWS)", R"(C:\PROGRAM FILES)", R"(C:\PROGRAM FILES (X86))"}) {
    // A match must end the path or be followed by a backslash: "C:\WINDOWS.OLD" is not protected,
    // "C:\WINDOWS\TEMP" is. For the same reason the (X86) folder needs its own entry, since a
    // space follows "C:\PROGRAM FILES" there.
    if (d.size() >= p.size() && d.compare(0, p.size(), p) == 0 && (d.size() == p.size() || d[p.size()] == '\\'))
      return true;
  }
  return false;
}

class ArquivosSimulados : public Arquivos {
 public:
  // The disk is built from c_, not from the moved-from parameter; this works because c_ is
  // declared before disco_ and so is initialised first.
  explicit ArquivosSimulados(std::shared_ptr<ContextoDaPlataforma> c)
      : c_(std::move(c)), disco_(c_->maquina->pasta_do_disco(), posix::OpcoesDeArquivos{.sem_caixa = true}) {}

  ResultadoDoSo<std::string> ler(std::string_view caminho) override {
    if (auto f = falha("arquivos.ler", caminho)) return erro(*f);
    return disco_.ler(caminho);
  }

  // A fault or a refusal returns before the disk is touched, so the old contents stay and no
  // change is counted. The other changing calls follow the same pattern.
  ResultadoDoSo<void> escrever(std::string_view caminho, std::string_view bytes, bool descarregar) override {
    if (auto f = antes_de_mudar("arquivos.escrever", caminho)) return erro(*f);
    return contar(disco_.escrever(caminho, bytes, descarregar));
  }

  ResultadoDoSo<void> acrescentar(std::string_view caminho, std::string_view bytes) override {
    if (auto f = antes_de_mudar("arquivos.acrescentar", caminho)) return erro(*f);
    return contar(disco_.acrescentar(caminho, bytes));
  }

  // Both paths go to the check, so moving a file out of a protected folder needs elevation just as
  // moving one in does.
  ResultadoDoSo<void> renomear(std::string_view origem, std::string_view destino, bool substituir) override {
    if (auto f = antes_de_mudar("arquivos.renomear", origem, destino)) return erro(*f);
    return contar(disco_.renomear(origem, destino, substituir));
  }

  ResultadoDoSo<void> apagar(std::string_view caminho) override {
    if (auto f = antes_de_mudar("arquivos.apagar", caminho)) return erro(*f);
    return contar(disco_.apagar(caminho));
  }

  ResultadoDoSo<void> apagar_pasta(std::string_view caminho) override {
    if (auto f = antes_de_mudar("arquivos.apagar_pasta", caminho)) return erro(*f);
    return contar(disco_.apagar_pasta(caminho));
  }

  // The steps of antes_de_mudar are spelled out here because the test for an existing folder must
  // fall between the fault rule and the rights: an unelevated program asking for C:\Windows
  // succeeds when the folder exists, and nothing is counted.
  ResultadoDoSo<void> criar_pastas(std::string_view caminho) override {
    if (auto f = falha("arquivos.criar_pastas", caminho)) return erro(*f);
    // An existing folder is no change (and no question of rights).
    if (auto m = disco_.metadados(caminho); m && m->pasta) return {};
    if (protegida(caminho) && !c_->elevado()) return erro(ERRO_ACESSO_NEGADO);
    return contar(disco_.criar_pastas(caminho));
  }

  ResultadoDoSo<Metadados> metadados(std::string_view caminho) override {
    if (auto f = falha("arquivos.metadados", caminho)) return erro(*f);
    return disco_.metadados(caminho);
  }

  ResultadoDoSo<std::vector<EntradaDePasta>> listar(std::string_view pasta) override {
    if (auto f = falha("arquivos.listar", pasta)) return erro(*f);
    return disco_.listar(pasta);
  }

  // Syncing a folder changes no contents, so it needs no elevation and is not counted.
  ResultadoDoSo<void> sincronizar_pasta(std::string_view pasta) override {
    if (auto f = falha("arquivos.sincronizar_pasta", pasta)) return erro(*f);
    return disco_.sincronizar_pasta(pasta);
  }

  ResultadoDoSo<void> copiar(std::string_view origem, std::string_view destino) override {
    if (auto f = antes_de_mudar("arquivos.copiar", origem, destino)) return erro(*f);
    return contar(disco_.copiar(origem, destino));
  }

 private:
  // With no second path, the first one is passed twice, so the fault rules see a path in both
  // places.
  std::optional<CodigoDoSo> falha(std::string_view operacao, std::string_view caminho,
                                  std::string_view outro = {}) {
    return efeito_em_codigo(*c_->maquina, operacao, caminho, outro.empty() ? caminho : outro);
  }

  // An empty result means go ahead. The fault rule is asked first, so its code wins over access
  // denied when both apply.
  std::optional<CodigoDoSo> antes_de_mudar(std::string_view operacao, std::string_view caminho,
                                           std::string_view outro = {}) {
    if (auto f = falha(operacao, caminho, outro)) return f;
    if ((protegida(caminho) || (!outro.empty() && protegida(outro))) && !c_->elevado()) return ERRO_ACESSO_NEGADO;
    return std::nullopt;
  }

  // Only a success is counted, and only after the disk call returned, so the change is already
  // made when the machine hears of it. The result passes through unchanged.
  ResultadoDoSo<void> contar(ResultadoDoSo<void> r) {
    if (r) c_->maquina->contar_mudanca();
    return r;
  }

  std::shared_ptr<ContextoDaPlataforma> c_;
  posix::ArquivosPosix disco_;
};

}  // namespace

std::shared_ptr<Arquivos> criar_arquivos_simulados(std::shared_ptr<ContextoDaPlataforma> c) {
  return std::make_shared<ArquivosSimulados>(std::move(c));
}

}  // namespace quelmo::so::simulado
