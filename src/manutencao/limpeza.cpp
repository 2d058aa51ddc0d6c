#include "manutencao/limpeza.hpp"

#include <fmt/format.h>

#include <memory>
#include <optional>

#include "base/textos.hpp"
#include "so/arquivos.hpp"
#include "so/log.hpp"
#include "so/plataforma.hpp"
#include "so/processos.hpp"
#include "so/relogio.hpp"
#include "so/sistema.hpp"

namespace quelmo::manutencao {
namespace {

bool elevado() { return so::sistema().elevado().value_or(false); }

bool contem(std::string_view texto, std::string_view parte) { return texto.find(parte) != std::string_view::npos; }

// A root folder, opened without following links, kept only when its real place passes the rule too.
// One that is there but cannot be opened or leads elsewhere goes into `sem_acesso`: it was not looked
// at, so it must not read as clean. One that does not exist holds nothing to clean.
std::shared_ptr<so::PastaAberta> abrir_raiz(const std::string& caminho, std::vector<std::string>& sem_acesso) {
  if (!pode_limpar_a_pasta(caminho)) return nullptr;
  auto p = so::arquivos().abrir_pasta_sem_seguir(caminho);
  if (!p) {
    if (p.error() != so::ERRO_ARQUIVO_NAO_ENCONTRADO && p.error() != so::ERRO_CAMINHO_NAO_ENCONTRADO)
      sem_acesso.push_back(caminho);
    return nullptr;
  }
  auto real = (*p)->caminho_real();
  if (!real || !pode_limpar_a_pasta(*real)) {
    sem_acesso.push_back(caminho);
    return nullptr;
  }
  return std::shared_ptr<so::PastaAberta>(std::move(*p));
}

struct PastaNaPilha {
  std::shared_ptr<so::PastaAberta> pai;  // null for the root, which is `aberta` already
  std::shared_ptr<so::PastaAberta> aberta;
  std::string nome;
  std::vector<std::string> partes;
};

// The walk of one accepted, opened folder: every old file in the order found, at most
// ARQUIVOS_POR_PASTA files looked at.
template <class AoAchar>
void varrer(const std::shared_ptr<so::PastaAberta>& raiz, std::int64_t momento, AoAchar&& ao_achar) {
  std::vector<PastaNaPilha> pilha;
  pilha.push_back({nullptr, raiz, {}, {}});
  std::uint64_t vistos = 0;
  while (!pilha.empty()) {
    PastaNaPilha atual = std::move(pilha.back());
    pilha.pop_back();
    if (!atual.aberta) {
      auto p = atual.pai->abrir_pasta(atual.nome);
      if (!p) continue;
      atual.aberta = std::shared_ptr<so::PastaAberta>(std::move(*p));
      atual.pai.reset();
    }
    auto entradas = atual.aberta->listar();
    if (!entradas) continue;
    for (const auto& e : *entradas) {
      // Links, junctions and every other reparse point (a cloud placeholder's delete deletes the cloud copy).
      if (e.tipo == so::TipoDeEntrada::PontoDeReparse || (e.atributos & so::ATRIBUTO_PONTO_DE_REPARSE)) continue;
      if (e.tipo == so::TipoDeEntrada::Pasta) {
        auto partes = atual.partes;
        partes.push_back(e.nome);
        pilha.push_back({atual.aberta, nullptr, e.nome, std::move(partes)});
        continue;
      }
      if (++vistos > ARQUIVOS_POR_PASTA) return;
      if (!arquivo_velho(e.modificado_utc_ns, momento)) continue;
      ArquivoVelho v{atual.partes, e.tamanho, e.modificado_utc_ns};
      v.partes.push_back(e.nome);
      ao_achar(std::move(v));
    }
  }
}

// Deletes what the walk found, each folder reopened from the root by name without following links,
// each file checked again on its entry just before.
void apagar_os_velhos(const std::shared_ptr<so::PastaAberta>& raiz, const std::vector<ArquivoVelho>& velhos,
                      std::int64_t momento, ResultadoDaLimpeza& r) {
  std::vector<std::string> partes_abertas;
  std::shared_ptr<so::PastaAberta> aberta = raiz;
  for (const auto& v : velhos) {
    const std::vector<std::string> pasta(v.partes.begin(), v.partes.end() - 1);
    if (pasta != partes_abertas || !aberta) {
      aberta = raiz;
      for (const auto& nome : pasta) {
        auto p = aberta->abrir_pasta(nome);
        if (!p) {
          aberta = nullptr;
          break;
        }
        aberta = std::shared_ptr<so::PastaAberta>(std::move(*p));
      }
      partes_abertas = pasta;
    }
    if (!aberta) {
      ++r.ficaram;
      continue;
    }
    const std::string& nome = v.partes.back();
    auto agora = aberta->entrada(nome);
    if (!agora || agora->tipo != so::TipoDeEntrada::Arquivo || (agora->atributos & so::ATRIBUTO_PONTO_DE_REPARSE) ||
        !arquivo_velho(agora->modificado_utc_ns, momento) || agora->tamanho != v.tamanho) {
      ++r.ficaram;
      continue;
    }
    if (aberta->apagar_arquivo(nome)) {
      r.bytes_liberados += v.tamanho;
      ++r.apagados;
    } else {
      ++r.ficaram;
    }
  }
}

std::string lista_de_pastas(const std::vector<std::string>& pastas) {
  std::string r = "[";
  for (std::size_t i = 0; i < pastas.size(); ++i) {
    if (i) r += ", ";
    r += '"';
    for (char c : pastas[i]) {
      if (c == '\\' || c == '"') r += '\\';
      r += c;
    }
    r += '"';
  }
  return r + "]";
}

}  // namespace

const std::vector<ItemDeLimpeza>& itens_de_limpeza() {
  static const std::vector<ItemDeLimpeza> itens = {
      {"temp_usuario", "Temporários do seu usuário", "O que os programas deixam na pasta TEMP e não apagam.", false,
       pastas_do_temp_do_usuario},
      {"temp_windows", "Temporários do Windows", "Restos de instalações e atualizações em Windows\\Temp.", true,
       pastas_do_temp_do_windows},
      {"relatorios_de_erro", "Relatórios de erro", "Os relatórios que o Windows guarda quando um programa trava.",
       true, pastas_dos_relatorios_de_erro},
  };
  return itens;
}

std::vector<std::string> pastas_do_temp_do_usuario() {
  auto t = so::sistema().ambiente("TEMP");
  if (!t) return {};
  return {*t};
}

std::vector<std::string> pastas_do_temp_do_windows() {
  return {base::juntar_caminho(so::processos().pasta_do_windows(), "Temp")};
}

std::vector<std::string> pastas_dos_relatorios_de_erro() {
  const std::string wer = base::juntar_caminho(so::processos().pasta_program_data(), R"(Microsoft\Windows\WER)");
  return {base::juntar_caminho(wer, "ReportArchive"), base::juntar_caminho(wer, "ReportQueue")};
}

bool pode_limpar_a_pasta(std::string_view caminho) {
  std::string t = base::minusculas(caminho);
  for (char& c : t)
    if (c == '/') c = '\\';
  for (std::string_view proibido : {"\\downloads", "\\documents", "\\desktop", "\\pictures", "\\$recycle.bin",
                                    "\\onedrive"})
    if (contem(t, proibido)) return false;
  for (std::string_view fim : {"\\temp", "\\wer\\reportarchive", "\\wer\\reportqueue"})
    if (t.ends_with(fim)) return true;
  return false;
}

bool arquivo_velho(std::int64_t modificado_utc_ns, std::int64_t momento_utc_ns) {
  return modificado_utc_ns <= momento_utc_ns && momento_utc_ns - modificado_utc_ns >= IDADE_MINIMA_NS;
}

std::vector<MedidaDaLimpeza> limpeza_medir() {
  std::vector<MedidaDaLimpeza> r;
  for (const auto& item : itens_de_limpeza()) {
    MedidaDaLimpeza m{std::string(item.id), std::string(item.nome), std::string(item.explica)};
    for (const auto& pasta : item.pastas()) {
      auto raiz = abrir_raiz(pasta, m.sem_acesso);
      if (!raiz) continue;
      varrer(raiz, so::relogio().utc_ns(), [&](ArquivoVelho v) {
        m.bytes += v.tamanho;
        ++m.arquivos;
      });
    }
    m.precisa_admin = item.precisa_admin && !elevado();
    r.push_back(std::move(m));
  }
  return r;
}

Resultado<ResultadoDaLimpeza> limpeza_executar(std::string_view id, const GanchosDaLimpeza& ganchos) {
  const ItemDeLimpeza* item = nullptr;
  for (const auto& i : itens_de_limpeza())
    if (i.id == id) item = &i;
  if (!item) return falha("Item de limpeza desconhecido.");
  if (item->precisa_admin && !elevado()) return falha("Esta limpeza exige abrir o QUELMO como administrador.");
  ResultadoDaLimpeza r;
  for (const auto& pasta : item->pastas()) {
    auto raiz = abrir_raiz(pasta, r.sem_acesso);
    if (!raiz) continue;
    const std::int64_t momento = so::relogio().utc_ns();
    std::vector<ArquivoVelho> velhos;
    varrer(raiz, momento, [&](ArquivoVelho v) { velhos.push_back(std::move(v)); });
    if (ganchos.antes_de_apagar) ganchos.antes_de_apagar();
    apagar_os_velhos(raiz, velhos, momento, r);
  }
  std::string linha = fmt::format("remoção de lixo: {} — {} arquivo(s), {} MB liberados, {} ficaram (em uso ou "
                                  "protegidos), pastas {}",
                                  item->nome, r.apagados, r.bytes_liberados / 1'048'576, r.ficaram,
                                  lista_de_pastas(item->pastas()));
  if (!r.sem_acesso.empty()) linha += ", sem acesso a " + lista_de_pastas(r.sem_acesso);
  base::anotar_no_log(base::NivelDoLog::Info, linha);
  return r;
}

}  // namespace quelmo::manutencao
