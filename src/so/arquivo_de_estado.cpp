#include "so/arquivo_de_estado.hpp"

#include <fmt/core.h>

#include <map>
#include <memory>

#include "base/textos.hpp"
#include "so/fim_do_processo.hpp"
#include "so/log.hpp"
#include "so/pastas.hpp"
#include "so/plataforma.hpp"

namespace quelmo::base {
namespace {

bool ausente(so::CodigoDoSo c) { return c == so::ERRO_ARQUIVO_NAO_ENCONTRADO || c == so::ERRO_CAMINHO_NAO_ENCONTRADO; }

LeituraDeEstado falha_de_leitura(so::CodigoDoSo codigo) {
  LeituraDeEstado r;
  r.tipo = LeituraDeEstado::Tipo::FalhaDeLeitura;
  r.motivo = texto_do_erro_do_so(codigo);
  r.codigo = codigo;
  return r;
}

LeituraDeEstado ilegivel(std::string motivo) {
  LeituraDeEstado r;
  r.tipo = LeituraDeEstado::Tipo::Ilegivel;
  r.motivo = std::move(motivo);
  return r;
}

std::string grande_demais(std::uint64_t tamanho, std::uint64_t limite) {
  return fmt::format("o arquivo tem {} bytes, mais que os {} que cabem nele", tamanho, limite);
}

std::string aviso_padrao(std::string_view nome, std::string_view motivo, std::string_view guardado) {
  return fmt::format("{} ilegível ({}): guardei como {}", nome, motivo, guardado);
}

// A link at the target always; elsewhere on the way, the data-folder rule for elevated runs.
bool ha_link(const std::string& caminho) {
  if (auto m = so::arquivos().metadados(caminho); m && m->link) return true;
  return !sem_links_no_caminho(caminho);
}

std::string texto_de_nao_guardado(std::string_view nome, std::string_view motivo, so::CodigoDoSo codigo) {
  return fmt::format("{} ilegível ({}) e não consegui pô-lo de lado: {}", nome, motivo, texto_do_erro_do_so(codigo));
}

void anotar(const ComoLerEstado& como, const std::string& linha, bool posto_de_lado) {
  if (como.anotar) como.anotar(linha, posto_de_lado);
  else anotar_no_log(NivelDoLog::Warn, escapar_controles(linha));
}

LeitorDeEstado leitor_de_marcador(std::string_view conteudo) {
  return [conteudo](std::string_view texto) -> Resultado<void> {
    if (aparar_ascii(texto) == conteudo) return {};
    if (conteudo.empty()) return falha("um marcador vazio tem conteúdo");
    return falha(fmt::format("o marcador não contém \"{}\"", conteudo));
  };
}

std::string texto_do_sistema(so::CodigoDoSo codigo) {
  std::string descricao = so::sistema().texto_do_erro(codigo);
  while (!descricao.empty() && std::string_view(" \t\n\r\f\v").find(descricao.back()) != std::string_view::npos)
    descricao.pop_back();
  return descricao;
}

}  // namespace

std::string texto_do_erro_do_so(so::CodigoDoSo codigo) {
  const std::string descricao = texto_do_sistema(codigo);
  if (descricao.empty()) return fmt::format("(os error {})", codigo);
  return fmt::format("{} (os error {})", descricao, codigo);
}

std::string descricao_do_erro_do_so(so::CodigoDoSo codigo) {
  std::string descricao = texto_do_sistema(codigo);
  if (descricao.empty()) return fmt::format("erro {} do sistema", codigo);
  return descricao;
}

std::unique_lock<std::recursive_mutex> trancar_estado(const std::string& caminho) {
  // One lock per file for the whole process: the file is the process's to share, whichever run writes.
  static std::mutex trava_do_mapa;
  static std::map<std::string, std::unique_ptr<std::recursive_mutex>> travas;
  std::recursive_mutex* trava = nullptr;
  {
    std::lock_guard g(trava_do_mapa);
    // Windows names are case-insensitive: one file, one lock.
    auto& t = travas[minusculas_ascii(caminho)];
    if (!t) t = std::make_unique<std::recursive_mutex>();
    trava = t.get();
  }
  return std::unique_lock(*trava);
}

LeituraDeEstado ler_estado(const std::string& caminho, std::uint64_t limite, bool binario) {
  auto& arq = so::arquivos();
  // What stands at the name first: a huge file is never read whole, a link never followed.
  if (auto m = arq.metadados(caminho)) {
    if (m->link) return ilegivel("há um atalho (link) no lugar do arquivo");
    if (m->pasta) return ilegivel("há uma pasta no lugar do arquivo");
    if (m->tamanho > limite) return ilegivel(grande_demais(m->tamanho, limite));
  } else if (ausente(m.error())) {
    return {};
  }
  auto t = arq.ler(caminho);
  if (!t) {
    if (ausente(t.error())) return {};
    return falha_de_leitura(t.error());
  }
  if (t->size() > limite) return ilegivel(grande_demais(t->size(), limite));
  if (!binario && !utf8_valido(*t)) return ilegivel(std::string(TEXTO_SEM_UTF8));
  LeituraDeEstado r;
  r.tipo = LeituraDeEstado::Tipo::Lido;
  r.texto = std::move(*t);
  return r;
}

LeituraDeEstado ler_parte_do_estado(const std::string& caminho, std::uint64_t maximo, bool do_fim) {
  auto& arq = so::arquivos();
  std::uint64_t tamanho = 0;
  if (auto m = arq.metadados(caminho)) {
    if (m->link) return ilegivel("há um atalho (link) no lugar do arquivo");
    if (m->pasta) return ilegivel("há uma pasta no lugar do arquivo");
    tamanho = m->tamanho;
  } else if (ausente(m.error())) {
    return {};
  }
  auto t = arq.ler_parte(caminho, maximo, do_fim);
  if (!t) {
    if (ausente(t.error())) return {};
    return falha_de_leitura(t.error());
  }
  if (tamanho > maximo) {
    // The line the cut went through is dropped whole (and with it a character cut in two).
    if (do_fim) {
      const auto i = t->find('\n');
      t->erase(0, i == std::string::npos ? t->size() : i + 1);
    } else {
      const auto i = t->rfind('\n');
      t->resize(i == std::string::npos ? 0 : i + 1);
    }
  }
  LeituraDeEstado r;
  r.tipo = LeituraDeEstado::Tipo::Lido;
  r.texto = std::move(*t);
  return r;
}

namespace {

// Sets aside and tells it; on failure the system's code (the line says it too).
so::ResultadoDoSo<std::string> por_de_lado_e_anotar(const std::string& caminho, std::string_view motivo,
                                                    const ComoLerEstado& como) {
  std::unique_lock trava = trancar_estado(caminho);
  auto destino = por_de_lado_como_ilegivel(caminho, como.nome_antes_da_extensao);
  trava.unlock();
  const std::string nome = nome_de(caminho);
  if (destino) {
    anotar(como, como.aviso ? como.aviso(nome, motivo, nome_de(*destino)) : aviso_padrao(nome, motivo, nome_de(*destino)),
           true);
    return destino;
  }
  anotar(como, texto_de_nao_guardado(nome, motivo, destino.error()), false);
  return destino;
}

}  // namespace

Resultado<std::string> por_de_lado_com_aviso(const std::string& caminho, std::string_view motivo, const ComoLerEstado& como) {
  auto destino = por_de_lado_e_anotar(caminho, motivo, como);
  if (!destino) return falha(texto_de_nao_guardado(nome_de(caminho), motivo, destino.error()));
  return std::move(*destino);
}

Resultado<std::string> por_de_lado_com_aviso(const std::string& caminho, std::string_view motivo,
                                             const AvisoDeIlegivel& aviso, bool nome_antes_da_extensao) {
  ComoLerEstado como;
  como.aviso = aviso;
  como.nome_antes_da_extensao = nome_antes_da_extensao;
  return por_de_lado_com_aviso(caminho, motivo, como);
}

LeituraDeEstado carregar_estado(const std::string& caminho, const LeitorDeEstado& ler, const ComoLerEstado& como) {
  LeituraDeEstado r;
  {
    auto trava = trancar_estado(caminho);
    r = ler_estado(caminho, como.limite, como.binario);
    if (r.lido()) {
      if (auto aceito = ler(r.texto); !aceito) {
        r = ilegivel(std::move(aceito.error()));
      }
    }
  }
  if (!r.ilegivel()) return r;
  if (como.deixar_no_lugar) {
    anotar(como, fmt::format("{} ilegível ({}): deixado onde está", nome_de(caminho), r.motivo), false);
    return r;
  }
  if (auto destino = por_de_lado_e_anotar(caminho, r.motivo, como)) r.guardado_em = std::move(*destino);
  else r.codigo = destino.error();
  return r;
}

namespace {
// Saving and creating differ only in whether a file already at the name may be replaced.
so::ResultadoDoSo<void> gravar_estado(const std::string& caminho, std::string_view conteudo, EtapaDoSalvar* falhou_em,
                                      bool substituir) {
  // The end of the process lets a save it finds begun reach its rename.
  const so::ObraEmCurso obra;
  auto trava = trancar_estado(caminho);
  if (ha_link(caminho)) {
    if (falhou_em) *falhou_em = EtapaDoSalvar::Escrever;
    return so::erro(so::ERRO_PARADO_NUM_LINK);
  }
  if (const auto pasta = pasta_de(caminho); pasta && !pasta->empty())
    if (auto r = so::arquivos().criar_pastas(*pasta); !r) {
      if (falhou_em) *falhou_em = EtapaDoSalvar::Pasta;
      return r;
    }
  return salvar_atomicamente(caminho, conteudo, falhou_em, substituir);
}
}  // namespace

so::ResultadoDoSo<void> salvar_estado(const std::string& caminho, std::string_view conteudo, EtapaDoSalvar* falhou_em) {
  return gravar_estado(caminho, conteudo, falhou_em, /*substituir=*/true);
}

so::ResultadoDoSo<void> criar_estado(const std::string& caminho, std::string_view conteudo, EtapaDoSalvar* falhou_em) {
  return gravar_estado(caminho, conteudo, falhou_em, /*substituir=*/false);
}

so::ResultadoDoSo<void> apagar_estado(const std::string& caminho) {
  auto trava = trancar_estado(caminho);
  if (ha_link(caminho)) return so::erro(so::ERRO_PARADO_NUM_LINK);
  if (auto r = so::arquivos().apagar(caminho); !r && !ausente(r.error())) return r;
  return {};
}

so::ResultadoDoSo<void> salvar_estado_pelo_temporario(const std::string& caminho, const std::string& temporario,
                                                      std::string_view conteudo, EtapaDoSalvar* falhou_em) {
  const so::ObraEmCurso obra;
  auto trava = trancar_estado(caminho);
  auto& arq = so::arquivos();
  const auto falhou = [&](EtapaDoSalvar e, so::CodigoDoSo c) -> so::ResultadoDoSo<void> {
    if (falhou_em) *falhou_em = e;
    return so::erro(c);
  };
  if (ha_link(caminho)) return falhou(EtapaDoSalvar::Substituir, so::ERRO_PARADO_NUM_LINK);
  if (const auto pasta = pasta_de(caminho); pasta && !pasta->empty())
    if (auto r = arq.criar_pastas(*pasta); !r) return falhou(EtapaDoSalvar::Pasta, r.error());
  // The seam has no exclusive open: whatever stands at the name (a link too) is refused before ours is made.
  if (arq.metadados(temporario)) return falhou(EtapaDoSalvar::Abrir, so::ERRO_ARQUIVO_EXISTE);
  if (auto r = arq.escrever(temporario, "", false); !r) return falhou(EtapaDoSalvar::Abrir, r.error());
  const auto desistir = [&](EtapaDoSalvar e, so::CodigoDoSo c) {
    (void)arq.apagar(temporario);
    return falhou(e, c);
  };
  if (auto r = arq.acrescentar(temporario, conteudo); !r) return desistir(EtapaDoSalvar::Escrever, r.error());
  // Written again with the flush: the seam flushes only inside a whole write.
  if (auto r = arq.escrever(temporario, conteudo, true); !r) return desistir(EtapaDoSalvar::Confirmar, r.error());
  if (auto r = arq.renomear(temporario, caminho, true); !r) return desistir(EtapaDoSalvar::Substituir, r.error());
  if (const auto pasta = pasta_de(caminho); pasta && !pasta->empty()) (void)arq.sincronizar_pasta(*pasta);
  return {};
}

so::ResultadoDoSo<void> acrescentar_ao_estado(const std::string& caminho, std::string_view bytes) {
  if (ha_link(caminho)) return so::erro(so::ERRO_PARADO_NUM_LINK);
  return so::arquivos().acrescentar(caminho, bytes);
}

bool marcador_presente(const std::string& caminho, std::string_view conteudo, const ComoLerEstado& como) {
  auto trava = trancar_estado(caminho);
  const auto r = carregar_estado(caminho, leitor_de_marcador(conteudo), como);
  if (r.tipo == LeituraDeEstado::Tipo::Ausente) return false;
  if (r.guardado_em) (void)salvar_estado(caminho, conteudo);
  return true;
}

so::ResultadoDoSo<void> definir_marcador(const std::string& caminho, std::string_view conteudo, bool presente,
                                         const ComoLerEstado& como) {
  auto trava = trancar_estado(caminho);
  if (const auto r = carregar_estado(caminho, leitor_de_marcador(conteudo), como); r.ilegivel() && !r.guardado_em)
    return so::erro(so::ERRO_DADOS_INVALIDOS);
  if (presente) return salvar_estado(caminho, conteudo);
  return apagar_estado(caminho);
}

}  // namespace quelmo::base
