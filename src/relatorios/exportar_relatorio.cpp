/*
 * Saves a report as HTML on the desktop, has Edge print it to a PDF beside it, and falls back to
 * the HTML with an explanatory note. gravar_e_imprimir_relatorio drives the steps: it writes the
 * HTML, clears an earlier PDF, runs Edge through rodar_edge and lets pdf_feito judge the resulting
 * file. The HTML must be on disk before Edge starts, and it is deleted only after the PDF has
 * passed that check.
 */
#include "relatorios/exportar_relatorio.hpp"

#include <fmt/format.h>

#include <memory>
#include <thread>

#include "acesso/programas.hpp"
#include "ajustes/exportar.hpp"
#include "base/textos.hpp"
#include "scripts/edge.hpp"
#include "so/pastas.hpp"
#include "so/plataforma.hpp"
#include "so/tempo.hpp"

namespace quelmo::relatorios {
namespace {

constexpr std::string_view INICIO_DA_NOTA = "O relatório foi gravado em HTML porque não foi possível gerar o PDF: ";
// Opens with the full stop that closes the reason, so the reasons are written without one.
constexpr std::string_view FIM_DA_NOTA =
    ". O arquivo abre em qualquer navegador e pode ser impresso ou salvo como PDF pelo menu de impressao.";
constexpr std::string_view SEM_PDF = "O Edge não gerou o PDF. ";

// Any failure reads as no file, so callers cannot tell a missing path from one that could not be
// examined.
std::optional<so::Metadados> metadados(std::string_view caminho) {
  auto m = so::arquivos().metadados(caminho);
  if (!m) return std::nullopt;
  return *m;
}

std::optional<std::string> achar_edge() {
  for (auto p : {EDGE_X86, EDGE_X64})
    if (auto m = metadados(p); m && !m->pasta) return std::string(p);
  return std::nullopt;
}

// A PDF only when it is a non-empty regular file that starts as one.
bool pdf_feito(const std::string& caminho) {
  // Metadata comes first, so a folder, a link or an empty file is turned down without being read.
  auto m = metadados(caminho);
  if (!m || m->pasta || m->link || m->tamanho == 0) return false;
  auto t = so::arquivos().ler(caminho);
  return t && t->starts_with("%PDF-");
}

// Edge's exit status is not kept; whether it worked is judged from the PDF.
struct FimDoEdge {
  std::optional<std::string> nao_iniciou;  // the system's message
  bool esgotou = false;
  std::string erro;  // standard error bytes
};

// Output and error read to their end on two threads; past the limit the whole tree is ended.
FimDoEdge rodar_edge(const std::string& programa, std::vector<std::string> argumentos) {
  so::PedidoDeProcesso pedido;
  pedido.programa = programa;
  pedido.argumentos = std::move(argumentos);
  pedido.sem_janela = true;
  auto iniciado = so::processos().iniciar(pedido);
  FimDoEdge fim;
  if (!iniciado) {
    fim.nao_iniciou = acesso::texto_do_erro_do_so(iniciado.error());
    return fim;
  }
  // Shared with both reader threads, so the child object outlives whichever of them finishes last.
  std::shared_ptr<so::Filho> filho = std::move(*iniciado);
  auto erro = std::make_shared<std::string>();
  // The output is thrown away but still has to be drained: a child that fills its pipe blocks on
  // writing and would not exit.
  std::thread saida([filho] {
    while (!filho->ler_saida().empty()) {
    }
  });
  std::thread leitor_de_erro([filho, erro] {
    for (std::string p = filho->ler_erro(); !p.empty(); p = filho->ler_erro()) *erro += p;
  });
  // The order is wait, end the tree, then join. The readers stop only at end of stream, and a
  // surviving helper process could hold a pipe open and keep the joins waiting.
  if (!filho->esperar(std::chrono::seconds(LIMITE_DO_EDGE_S))) {
    fim.esgotou = true;
    filho->matar_arvore();
  }
  saida.join();
  leitor_de_erro.join();
  // Taken only after the join, when the reader thread no longer appends to it.
  fim.erro = std::move(*erro);
  return fim;
}

}  // namespace

std::string linha_de_data_do_relatorio(const base::DataHora& d) {
  return fmt::format("{:02}/{:02}/{:04} as {:02}:{:02}", d.dia, d.mes, d.ano, d.hora, d.minuto);
}

// Used in the file name, where Windows does not allow a colon, hence the "h" between hour and
// minute. Year first makes the names sort by date.
std::string carimbo_do_relatorio(const base::DataHora& d) {
  return fmt::format("{:04}-{:02}-{:02} {:02}h{:02}", d.ano, d.mes, d.dia, d.hora, d.minuto);
}

std::string endereco_de_arquivo(std::string_view caminho) {
  std::string s = "file:///";
  for (char c : caminho) s += c == '\\' ? '/' : c;
  return s;
}

std::string primeira_linha_do_erro(std::string_view bytes) {
  std::string t = base::utf8_com_substituicao(bytes);
  if (const auto lf = t.find('\n'); lf != std::string::npos) {
    t.resize(lf);
    if (!t.empty() && t.back() == '\r') t.pop_back();
  }
  return t;
}

Resultado<RelatorioExportado> gravar_e_imprimir_relatorio(std::string_view documento, std::string_view carimbo,
                                                          std::uint64_t optimizations, std::uint64_t changes) {
  const std::string pasta = ajustes::pasta_da_area_de_trabalho();
  const std::string nome = fmt::format("QUELMO - relatorio - {}", carimbo);
  const std::string html = base::juntar_caminho(pasta, nome + ".html");
  const std::string pdf = base::juntar_caminho(pasta, nome + ".pdf");

  // Beside, then renamed over: a link planted under the name is replaced, never written through.
  if (auto r = base::salvar_atomicamente(html, documento); !r)
    return falha(fmt::format("Não foi possível gravar em {}: {}", html, acesso::texto_do_erro_do_so(r.error())));

  // Starts out as the fallback answer, naming the HTML; only the PDF branch changes the path and
  // returns without a note.
  RelatorioExportado r{html, false, optimizations, changes, {}};
  std::string motivo;
  if (auto edge = achar_edge(); !edge) {
    motivo = "Microsoft Edge não encontrado nesta máquina";
  } else if (metadados(pdf) && (so::arquivos().apagar(pdf), metadados(pdf))) {
    // An older file there would pass for this run's PDF; removed (a link itself, not its target).
    motivo = fmt::format("{}Já havia um arquivo em {} que não pôde ser apagado", SEM_PDF, pdf);
  } else {
    const auto fim = rodar_edge(*edge, {"--headless", "--disable-gpu", "--no-pdf-header-footer",
                                        "--print-to-pdf=" + pdf, endereco_de_arquivo(html)});
    // A timeout is settled before the file is looked at, because a killed Edge can leave a
    // truncated file that still begins like a PDF.
    if (fim.nao_iniciou) {
      motivo = "Não foi possível executar o Edge: " + *fim.nao_iniciou;
    } else if (fim.esgotou) {
      motivo = fmt::format("{}O Edge não terminou em {} s", SEM_PDF, LIMITE_DO_EDGE_S);
    } else if (pdf_feito(pdf)) {
      (void)so::arquivos().apagar(html);
      // Set whether or not the HTML could be deleted, since the result of that deletion is
      // ignored.
      r.path = pdf;
      r.is_pdf = true;
      return r;
    } else {
      motivo = std::string(SEM_PDF) + primeira_linha_do_erro(fim.erro);
    }
  }
  r.note = std::string(INICIO_DA_NOTA) + motivo + std::string(FIM_DA_NOTA);
  return r;
}

}  // namespace quelmo::relatorios
