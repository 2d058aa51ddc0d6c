// so::Arquivos over the machine's disk folder, names resolved without regard to case as on NTFS.
// Every operation consults the fault rules; every change counts for crash points; the Windows and
// Program Files folders are closed to writes of an unelevated program, as UAC keeps them.
#include "base/textos.hpp"
#include "so/posix/arquivos_posix.hpp"
#include "simulado/maquina/contexto.hpp"
#include "simulado/maquina/disco_simulado.hpp"
#include "simulado/registro/registro_guardado.hpp"

namespace quelmo::so::simulado {
namespace {


// Normalises the path, folds its case and looks for one of the prefixes at its start. A match
// counts only when the path ends there or a backslash follows: C:\Windows\Temp matches the 10
// characters of C:\WINDOWS with a backslash at index 10, while C:\WindowsOld has a letter there
// and stays outside. A path that cannot be normalised answers false.
bool protegida(std::string_view caminho) {
  auto normal = base::normalizar_caminho(caminho);
  if (!normal) return false;
  const std::string d = dobrar_caixa(*normal);
  for (std::string_view p : {R"(C:\WINDOWS)", R"(C:\PROGRAM FILES)", R"(C:\PROGRAM FILES (X86))"}) {
    if (d.size() >= p.size() && d.compare(0, p.size(), p) == 0 && (d.size() == p.size() || d[p.size()] == '\\'))
      return true;
  }
  return false;
}

// Runs each change in a fixed order: the fault rule, then rights, then the disk, then the count. A
// refusal in the first two steps therefore leaves the disk and the machine's count as they were.
class ArquivosSimulados : public Arquivos {
 public:
  // c has already been moved from when disco_ is built, so disco_ reads the machine through c_.
  // This relies on c_ being declared before disco_, since members are initialised in declaration
  // order.
  explicit ArquivosSimulados(std::shared_ptr<ContextoDaPlataforma> c)
      : c_(std::move(c)), disco_(c_->maquina->pasta_do_disco(), posix::OpcoesDeArquivos{.sem_caixa = true}) {}

  ResultadoDoSo<std::string> ler(std::string_view caminho) override {
    if (auto f = falha("arquivos.ler", caminho)) return erro(*f);
    return disco_.ler(caminho);
  }

  // Shares the operation name of ler, so one fault rule on reading covers whole and partial reads.
  ResultadoDoSo<std::string> ler_parte(std::string_view caminho, std::uint64_t maximo, bool do_fim) override {
    if (auto f = falha("arquivos.ler", caminho)) return erro(*f);
    return disco_.ler_parte(caminho, maximo, do_fim);
  }

  ResultadoDoSo<void> escrever(std::string_view caminho, std::string_view bytes, bool descarregar) override {
    if (auto f = antes_de_mudar("arquivos.escrever", caminho)) return erro(*f);
    // contar runs first and passes the result on to carimbar, so a failed write is neither counted
    // nor stamped.
    return carimbar(caminho, contar(disco_.escrever(caminho, bytes, descarregar)));
  }

  ResultadoDoSo<void> acrescentar(std::string_view caminho, std::string_view bytes) override {
    if (auto f = antes_de_mudar("arquivos.acrescentar", caminho)) return erro(*f);
    return carimbar(caminho, contar(disco_.acrescentar(caminho, bytes)));
  }

  ResultadoDoSo<void> renomear(std::string_view origem, std::string_view destino, bool substituir) override {
    // Both paths go in, because a rename changes the folder it leaves as well as the one it
    // enters.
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

  ResultadoDoSo<void> criar_pastas(std::string_view caminho) override {
    // Uses falha instead of antes_de_mudar because the test for an existing folder has to fall
    // between the fault rule and the rights. With rights checked first, asking for C:\Windows
    // unelevated would be denied although nothing needs creating.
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

  ResultadoDoSo<void> sincronizar_pasta(std::string_view pasta) override {
    if (auto f = falha("arquivos.sincronizar_pasta", pasta)) return erro(*f);
    return disco_.sincronizar_pasta(pasta);
  }

  ResultadoDoSo<void> copiar(std::string_view origem, std::string_view destino) override {
    if (auto f = antes_de_mudar("arquivos.copiar", origem, destino)) return erro(*f);
    return contar(disco_.copiar(origem, destino));
  }

  ResultadoDoSo<std::unique_ptr<PastaAberta>> abrir_pasta_sem_seguir(std::string_view caminho) override {
    if (auto f = falha("arquivos.abrir_pasta", caminho)) return erro(*f);
    // The mark lives in the machine's state and the host may see an ordinary folder, so it has to
    // be looked up before the disk opens the path.
    if (c_->maquina->consultar([&](const EstadoDaMaquina& e) { return etiqueta_de_reparse(e, caminho).has_value(); }))
      return erro(ERRO_PARADO_NUM_LINK);
    auto p = disco_.abrir_pasta_sem_seguir(caminho);
    if (!p) return erro(p.error());
    // The host's folder is wrapped together with its Windows path, which the later checks on its
    // entries need.
    return std::unique_ptr<PastaAberta>(std::make_unique<PastaSimulada>(c_, std::move(*p), std::string(caminho)));
  }

  // Everything below an opened folder, through the host's descriptors, with what only the machine knows
  // (files in use, reparse files, fault rules, UAC's folders) laid over it by the Windows path.
  class PastaSimulada : public PastaAberta {
   public:
    PastaSimulada(std::shared_ptr<ContextoDaPlataforma> c, std::unique_ptr<PastaAberta> p, std::string caminho)
        : c_(std::move(c)), p_(std::move(p)), caminho_(std::move(caminho)) {}

    ResultadoDoSo<std::vector<EntradaSemSeguir>> listar() override {
      if (auto f = efeito_em_codigo(*c_->maquina, "arquivos.listar", caminho_, caminho_)) return erro(*f);
      auto r = p_->listar();
      if (!r) return r;
      // The whole list is marked inside one consultar call, so its entries are judged against the
      // same state. The returned 0 is not used.
      c_->maquina->consultar([&](const EstadoDaMaquina& e) {
        for (auto& x : *r) marcar(e, x);
        return 0;
      });
      return r;
    }

    ResultadoDoSo<EntradaSemSeguir> entrada(std::string_view nome) override {
      auto r = p_->entrada(nome);
      if (!r) return r;
      c_->maquina->consultar([&](const EstadoDaMaquina& e) {
        marcar(e, *r);
        return 0;
      });
      return r;
    }

    ResultadoDoSo<std::unique_ptr<PastaAberta>> abrir_pasta(std::string_view nome) override {
      // The Windows path of the child serves the fault rule and the reparse lookup, while the
      // host's folder receives just the name and resolves it relative to itself.
      const std::string sub = base::juntar_caminho(caminho_, nome);
      if (auto f = efeito_em_codigo(*c_->maquina, "arquivos.abrir_pasta", sub, sub)) return erro(*f);
      if (c_->maquina->consultar([&](const EstadoDaMaquina& e) { return etiqueta_de_reparse(e, sub).has_value(); }))
        return erro(ERRO_PARADO_NUM_LINK);
      auto p = p_->abrir_pasta(nome);
      if (!p) return erro(p.error());
      // The child keeps its own full path, so the same checks hold at any depth.
      return std::unique_ptr<PastaAberta>(std::make_unique<PastaSimulada>(c_, std::move(*p), sub));
    }

    ResultadoDoSo<void> apagar_arquivo(std::string_view nome) override {
      const std::string alvo = base::juntar_caminho(caminho_, nome);
      if (auto f = efeito_em_codigo(*c_->maquina, "arquivos.apagar", alvo, alvo)) return erro(*f);
      if (protegida(alvo) && !c_->elevado()) return erro(ERRO_ACESSO_NEGADO);
      // The host knows nothing of this mark and could delete the file, so the sharing violation
      // has to be answered before p_ is called.
      if (c_->maquina->consultar([&](const EstadoDaMaquina& e) { return arquivo_em_uso(e, alvo); }))
        return erro(ERRO_VIOLACAO_DE_COMPARTILHAMENTO);
      auto r = p_->apagar_arquivo(nome);
      if (r) c_->maquina->contar_mudanca();
      return r;
    }

    ResultadoDoSo<void> apagar_pasta(std::string_view nome) override {
      const std::string alvo = base::juntar_caminho(caminho_, nome);
      if (auto f = efeito_em_codigo(*c_->maquina, "arquivos.apagar_pasta", alvo, alvo)) return erro(*f);
      if (protegida(alvo) && !c_->elevado()) return erro(ERRO_ACESSO_NEGADO);
      auto r = p_->apagar_pasta(nome);
      // Deletions through an opened folder advance the same count as those made by path, and only
      // when they succeed.
      if (r) c_->maquina->contar_mudanca();
      return r;
    }

    ResultadoDoSo<std::string> caminho_real() override { return p_->caminho_real(); }

   private:
    // Turns a host entry into a reparse point when the machine holds a tag for its path. An entry
    // the host already reports as one keeps its own tag and attributes.
    void marcar(const EstadoDaMaquina& e, EntradaSemSeguir& x) const {
      if (x.tipo == TipoDeEntrada::PontoDeReparse) return;
      const auto etiqueta = etiqueta_de_reparse(e, base::juntar_caminho(caminho_, x.nome));
      if (!etiqueta) return;
      x.tipo = TipoDeEntrada::PontoDeReparse;
      x.etiqueta = *etiqueta;
      // Adds the bit and leaves the entry's other attributes in place.
      x.atributos |= ATRIBUTO_PONTO_DE_REPARSE;
    }

    std::shared_ptr<ContextoDaPlataforma> c_;
    std::unique_ptr<PastaAberta> p_;
    // Windows path of the opened folder; names are joined to it to form the key for rules, rights
    // and marks.
    std::string caminho_;
  };

 private:
  // Sets the file's time after a successful write and returns the write's own result. A path that
  // does not map to the host, or a failure to set the time, does not turn the write into an error.
  ResultadoDoSo<void> carimbar(std::string_view caminho, ResultadoDoSo<void> r) {
    if (!r) return r;
    // Windows stamps a write with its own clock.
    if (auto h = disco_.caminho_no_host(caminho)) (void)definir_hora_no_host(*h, c_->maquina->agora_utc_ns());
    return r;
  }

  // An operation on one path passes it as both targets: ler on P gives P and P, while renomear
  // gives origem and destino.
  std::optional<CodigoDoSo> falha(std::string_view operacao, std::string_view caminho,
                                  std::string_view outro = {}) {
    return efeito_em_codigo(*c_->maquina, operacao, caminho, outro.empty() ? caminho : outro);
  }

  // The fault rule comes first, so its code wins over access denied when both apply. One protected
  // path of the two is enough to require elevation, and an empty outro is left out of the test.
  std::optional<CodigoDoSo> antes_de_mudar(std::string_view operacao, std::string_view caminho,
                                           std::string_view outro = {}) {
    if (auto f = falha(operacao, caminho, outro)) return f;
    if ((protegida(caminho) || (!outro.empty() && protegida(outro))) && !c_->elevado()) return ERRO_ACESSO_NEGADO;
    return std::nullopt;
  }

  // Advances the machine's count by one call for a success and hands the result back unchanged, so
  // it can wrap a disk call directly.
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
