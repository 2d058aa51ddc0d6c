/*
 * Builds the service report as one self-contained HTML page by joining strings, with its style
 * sheet inside. The secao_ functions produce the body of a section, the linha_ functions its table
 * rows, and montar_secao adds the numbered heading around a body; montar_relatorio_html_com puts
 * them in order between the page's opening and FIM. Text from the survey passes through
 * escapar_html where it enters the markup, because the later steps insert bodies as they are.
 * Section numbers are fixed, so a section left out for lack of data leaves a gap in the numbering.
 */
#include "relatorios/relatorio_html.hpp"

#include <cmath>
#include <cstdio>
#include <limits>

#include <fmt/format.h>

#include "ajustes/exportar.hpp"
#include "monitor/linha_de_base.hpp"

namespace quelmo::relatorios {
namespace {

using diagnostico::Severity;

// The class names are a contract with the functions below: "v" with bom, ruim, atencao or neutro
// comes from classe_e_rotulo, "cam" holds paths and commands and may break anywhere, "num" aligns
// figures to the right. A name changed here must change there too. print-color-adjust keeps the
// tinted boxes on paper, and the break-inside rules ask the browser not to split a section or a
// change across pages. The 22 mm bottom margin of the page is what gives the printed footer its
// room.
constexpr std::string_view ESTILO =
    "@page { size: A4; margin: 20mm 18mm 22mm; }"
    ":root { color-scheme: light; }"
    "*, *::before, *::after { box-sizing: border-box; }"
    "body { margin: 0; color: #14130f; background: #fff; font: 10.5pt/1.55 \"Georgia\", \"Cambria\", "
    "\"Times New Roman\", serif; -webkit-print-color-adjust: exact; print-color-adjust: exact; }"
    ".doc { max-width: 174mm; margin: 0 auto; }"
    "header.capa { border-bottom: 2.5pt solid #14130f; padding-bottom: 9mm; margin-bottom: 9mm; }"
    ".marca { font: bold 9pt/1 \"Consolas\", monospace; letter-spacing: .34em; text-transform: uppercase; }"
    "h1 { margin: 3mm 0 1.5mm; font-size: 21pt; font-weight: 400; letter-spacing: -.015em; }"
    ".sub { color: #55524b; font-size: 9.5pt; }"
    ".meta { margin-top: 5mm; font: 8.5pt/1.5 \"Consolas\", monospace; color: #55524b; }"
    ".meta b { color: #14130f; font-weight: 700; }"
    ".sec { margin-top: 9mm; break-inside: avoid; page-break-inside: avoid; }"
    "h2 { font: bold 11pt/1.3 \"Consolas\", monospace; letter-spacing: .1em; text-transform: uppercase; "
    "border-bottom: 1pt solid #14130f; padding-bottom: 2mm; margin: 0 0 4mm; }"
    "h2 .num { display: inline-block; min-width: 9mm; color: #8b8880; font-weight: 400; }"
    "h3 { margin: 6mm 0 2.5mm; font-size: 11pt; font-weight: bold; }"
    "h4 { margin: 0 0 1.5mm; font-size: 10pt; font-weight: bold; }"
    "p { margin: 0 0 3mm; }"
    "table { width: 100%; border-collapse: collapse; margin: 3mm 0 4mm; font-size: 9.5pt; }"
    "thead th { text-align: left; font: bold 8pt/1.4 \"Consolas\", monospace; letter-spacing: .07em; "
    "text-transform: uppercase; color: #55524b; padding: 1.6mm 2mm; border-bottom: 1pt solid #14130f; "
    "white-space: nowrap; }"
    "td, tbody th { padding: 1.8mm 2mm; border-bottom: .4pt solid #ddd9d1; vertical-align: top; }"
    "tbody th { text-align: left; font-weight: 400; width: 62%; }"
    "tbody tr:last-child td, tbody tr:last-child th { border-bottom: none; }"
    ".dados { max-width: 120mm; }"
    "td.num, th.num { text-align: right; font-family: \"Consolas\", monospace; font-size: 9pt; "
    "font-variant-numeric: tabular-nums; white-space: nowrap; }"
    "td.cam { font-family: \"Consolas\", monospace; font-size: 7.5pt; color: #55524b; word-break: break-all; }"
    ".v { text-align: right; font: bold 8.5pt \"Consolas\", monospace; text-transform: uppercase; "
    "letter-spacing: .05em; }"
    ".v.bom { color: #1a6b45; } .v.ruim { color: #a3221c; } .v.atencao { color: #8a6212; } "
    ".v.neutro { color: #55524b; }"
    ".achado { border-left: 2.5pt solid #14130f; padding: 2.5mm 0 2.5mm 4mm; margin: 4mm 0; }"
    ".aviso { border-left: 2.5pt solid #8a6212; background: #fbf7ec; padding: 3mm 4mm; margin: 3mm 0; }"
    ".veredicto { font-size: 13pt; line-height: 1.35; margin: 0 0 3mm; }"
    ".nota { font-size: 9pt; color: #55524b; }"
    ".mud { margin: 3mm 0; padding: 3mm 4mm; background: #f7f6f3; break-inside: avoid; page-break-inside: avoid; }"
    ".mud ul { margin: 0; padding-left: 5mm; }"
    ".mud li { font: 8pt/1.6 \"Consolas\", monospace; color: #3d3a34; }"
    ".recusas { margin: 0; padding-left: 5mm; } .recusas li { margin-bottom: 2.5mm; }"
    "footer.fim { margin-top: 10mm; padding-top: 4mm; border-top: 1pt solid #14130f; font-size: 9pt; }"
    "footer.fim p { margin: 0 0 2.5mm; }"
    ".rodape { position: fixed; left: 0; right: 0; bottom: -14mm; display: flex; justify-content: space-between; "
    "border-top: .4pt solid #ddd9d1; padding-top: 1.5mm; font: 7.5pt/1 \"Consolas\", monospace; color: #8b8880; }"
    // Printing clips a fixed box to the content area, so on paper the running footer is drawn in the
    // page's bottom margin boxes instead (rodape_impresso), 14 mm below the content.
    "@media print { .rodape { display: none; } }";

// Shared by the left and right margin boxes so that their rules form one line at the same height.
// It is pasted after other declarations inside the braces, so it must stay a plain list of
// declarations.
constexpr std::string_view CAIXA_DO_RODAPE =
    "margin-top: 14mm; border-top: .4pt solid #ddd9d1; padding-top: 1.5mm; vertical-align: top; "
    "font: 7.5pt/1 \"Consolas\", monospace; color: #8b8880;";

// A CSS string: quote and backslash escaped, and "<" too, so nothing can close the style element.
std::string texto_css(std::string_view t) {
  // The result carries its own quotes, so callers put it straight after "content:".
  std::string s = "\"";
  for (char c : t) {
    if (c == '"' || c == '\\') {
      s += '\\';
      s += c;
    } else if (c == '<' || static_cast<unsigned char>(c) < 0x20) {
      // Written as a hexadecimal escape: a line feed becomes "\A " and the less-than sign "\3C ".
      // The space ends the escape; without it a following "a" would be read as a further digit,
      // giving "\3Ca". The cast in the test above matters as well: where char is signed, the bytes
      // of accented letters are negative and would otherwise pass for control characters.
      s += fmt::format("\\{:X} ", static_cast<unsigned char>(c));
    } else {
      // Bytes of accented letters pass unchanged, so UTF-8 text stays UTF-8.
      s += c;
    }
  }
  return s + "\"";
}

// Gives the style rule that repeats the footer on each printed page. It needs the date line as
// plain text and not HTML-escaped, since entities are not decoded inside a style element and would
// be printed literally; texto_css does the escaping that CSS needs. The doubled braces are fmt's
// way of writing a single one.
std::string rodape_impresso(std::string_view linha_de_data) {
  return fmt::format("@page {{ @bottom-left {{ content: {}; {} }} @bottom-right {{ content: {}; text-align: right; {} }} }}",
                     texto_css("QUELMO - Relatório técnico de atendimento"), CAIXA_DO_RODAPE, texto_css(linha_de_data),
                     CAIXA_DO_RODAPE);
}

// Finished markup, inserted as a section body without escaping, so an edit here must keep its tags
// balanced.
constexpr std::string_view RECUSAS =
    "<p>As práticas abaixo produzem ganho de desempenho e são adotadas por parte do mercado. O QUELMO não as "
    "executa, e o motivo de cada uma consta a seguir para registro.</p><ul class=\"recusas\">"
    "<li><b>Desativar as mitigacoes de Spectre e Meltdown.</b> Produz ganho mensurável em processadores mais "
    "antigos ao custo de reabrir vulnerabilidades conhecidas de execução especulativa.</li>"
    "<li><b>Desativar Windows Update, Windows Defender ou firewall.</b> Reduz processos em segundo plano e remove "
    "camadas de proteção cuja ausência não e percebida até ser explorada.</li>"
    "<li><b>Limpeza de registro.</b> Não há ganho de desempenho demonstrável na remoção de chaves órfãs, e há "
    "risco documentado de inutilizar software instalado.</li>"
    "<li><b>Liberação forçada de memória.</b> Esvazia o conjunto de trabalho dos processos, melhorando o "
    "indicador exibido e degradando o desempenho real, já que os dados precisam ser relidos do disco.</li>"
    "<li><b>Escrita em firmware.</b> Em placas de consumo, as configuracoes residem em área proprietaria da NVRAM; "
    "erro de escrita inutiliza a placa-mae de forma permanente.</li>"
    "</ul>";

// Besides the closing text, this ends the "doc" div, the body and the page, all opened in
// montar_relatorio_html_com, so it has to be the last thing appended.
constexpr std::string_view FIM =
    "<footer class=\"fim\"><p><b>Reversibilidade.</b> Cada alteração registra o valor anterior antes da escrita. A "
    "funcao de desfazer restaura exatamente o valor original, e não um valor equivalente. As excecoes são a "
    "exclusao de arquivos temporarios, a limpeza do cache de atualizacoes e a limpeza de cache de navegador, "
    "identificadas como irreversiveis no próprio programa e executadas apenas mediante confirmacao.</p><p><b>"
    "Escopo.</b> Este relatório apresenta somente o que foi efetivamente executado e medido nesta máquina. Secoes "
    "que informam ausência de dado indicam que a medição não estava disponivel, e não que o item esteja em "
    "conformidade.</p></footer></div></body></html>";

// Takes plain text: markup in the phrase would show up as characters.
std::string aviso(std::string_view frase) { return "<p class=\"aviso\">" + escapar_html(frase) + "</p>"; }

// Makes the last cell and also closes the table row, so nothing may be added to the row after it.
// Both arguments go in unescaped; the callers pass fixed words.
std::string classe_e_rotulo(std::string_view classe, std::string_view rotulo) {
  std::string s = "<td class=\"v ";
  s += classe;
  s += "\">";
  s += rotulo;
  s += "</td></tr>";
  return s;
}

// The sentence and its detail are present in every report; advice, supporting measurements, gaps
// and the count of passed checks follow only when there is something to say. Items that could not
// be checked get a table of their own, so that silence about them is not taken for a good result.
std::string secao_de_conclusao(const diagnostico::DiagnosticoDaMaquina& d) {
  std::string c = "<p class=\"veredicto\"><b>" + escapar_html(d.frase) + "</b></p><p>" + escapar_html(d.detalhe) + "</p>";
  // A main finding without advice adds no paragraph, which avoids an empty one on the page.
  if (d.principal && !d.principal->advice.empty()) c += "<p>" + escapar_html(d.principal->advice) + "</p>";
  if (!d.corroboracoes.empty()) {
    c += "<p>Outras medições desta máquina apontam para a mesma causa:</p><table class=\"dados\"><tbody>";
    for (const auto& a : d.corroboracoes)
      c += "<tr><th>" + escapar_html(a.title) + "</th><td>" + escapar_html(a.measured) + "</td></tr>";
    c += "</tbody></table>";
  }
  if (!d.lacunas.empty()) {
    c += "<p><b>Limites deste levantamento.</b> Os itens abaixo não puderam ser verificados. A ausência de achado "
         "neles não significa conformidade.</p><table class=\"dados\"><tbody>";
    for (const auto& l : d.lacunas)
      c += "<tr><th>" + escapar_html(l.o_que) + "</th><td>" + escapar_html(l.por_que) + "</td></tr>";
    c += "</tbody></table>";
  }
  // The comparison adds 1 for each finding of severity Ok and 0 for the others. With none, the
  // sentence is left out and no zero is shown.
  std::uint64_t ok = 0;
  for (const auto& a : d.achados) ok += a.severity == Severity::Ok;
  if (ok != 0)
    c += "<p>" + std::to_string(ok) +
         " verificação(oes) desta máquina passaram sem apontamento. Estão listadas nas seções seguintes.</p>";
  return c;
}

std::string secao_de_identificacao(const acesso::ResumoDeHardware& h) {
  // Any type other than Ssd and Hdd is shown as not identified.
  const char* disco = h.disco_do_sistema == acesso::TipoDeDisco::Ssd   ? "SSD"
                      : h.disco_do_sistema == acesso::TipoDeDisco::Hdd ? "disco mecânico"
                                                                       : "não identificado";
  return "<table class=\"dados\"><tbody><tr><th>Memória instalada</th><td class=\"num\">" +
         numero_com_casas(h.memoria_gb, 1) + " GB</td></tr><tr><th>Núcleos lógicos</th><td class=\"num\">" +
         std::to_string(h.processadores_logicos) + "</td></tr><tr><th>Disco do sistema</th><td class=\"num\">" + disco +
         "</td></tr></tbody></table>";
}

// Three independent parts: the last boot's times, the programs that slowed it and the share of
// fast startups. Any of them may be missing without affecting the others.
std::string secao_de_inicializacao(const TempoDeInicializacao& t) {
  std::string c;
  // Without a last boot there are no times to show, and the table is left out instead of being
  // filled with zeros.
  if (t.ultima)
    c += "<table class=\"dados\"><tbody><tr><th>Boot completo, até a máquina ficar utilizável</th><td class=\"num\">" +
         formatar_duracao(t.ultima->total_ms) + "</td></tr><tr><th>Até a área de trabalho aparecer</th><td class=\"num\">" +
         formatar_duracao(t.ultima->ate_area_de_trabalho_ms) +
         "</td></tr><tr><th>Depois disso, programas de inicialização</th><td class=\"num\">" +
         formatar_duracao(t.ultima->pos_boot_ms) +
         "</td></tr></tbody></table><p class=\"nota\">A última linha costuma ser a maior fatia. E o intervalo em que o "
         "computador já mostra a área de trabalho mas ainda não responde.</p>";
  if (!t.programas_lentos.empty()) {
    std::string linhas;
    for (const auto& p : t.programas_lentos) linhas += linha_de_programa_lento(p);
    c += "<h3>Programas que atrasaram a inicialização</h3><table><thead><tr><th>Programa</th><th>Local</th><th>Tempo"
         "</th></tr></thead><tbody>" +
         linhas +
         "</tbody></table><p class=\"nota\">Medição do próprio Windows, registrada a cada inicialização. Nenhum destes "
         "números foi calculado pelo QUELMO.</p>";
  }
  // A type equal to 1 counts as a fast startup. With tipos holding 0, 1, 1 the note speaks of the
  // last 3 startups, 2 of them fast; with no 1 in the list there is no note.
  std::size_t rapidas = 0;
  for (auto tipo : t.tipos) rapidas += tipo == 1;
  if (rapidas != 0)
    c += "<p class=\"nota\">Das últimas " + std::to_string(t.tipos.size()) + " inicializações, " +
         std::to_string(rapidas) +
         " usaram Inicialização Rápida, em que o Windows não desliga de fato. Ajustes que dependem de reiniciar só "
         "passam a valer após um desligamento completo.</p>";
  // Reached with an empty body only when none of the three parts wrote anything. The section is
  // always printed, so the survey's own note explains the absence.
  if (c.empty()) c = aviso(t.nota.value_or(""));
  return c;
}

// The reason always opens the section as a highlighted paragraph; the table beneath shows the
// readings, including those that do not explain the limit.
std::string secao_do_processador(const diagnostico::LimiteDoProcessador& l) {
  std::string c = "<p class=\"achado\">" + escapar_html(l.motivo) + "</p>";
  if (!l.conselho.empty()) c += "<p>" + escapar_html(l.conselho) + "</p>";
  // Missing readings are put into words and not shown as zero: a frequency that was not read says
  // so, and a plan without a ceiling of its own shows the Windows default.
  const std::string f = l.frequencia_pct ? numero_com_casas(*l.frequencia_pct, 0) + "% do maximo" : "não lida";
  const std::string teto = l.teto_do_plano_pct ? std::to_string(*l.teto_do_plano_pct) + "%" : "padrão do Windows";
  c += "<table class=\"dados\"><tbody><tr><th>Frequência observada</th><td class=\"num\">" + f +
       "</td></tr><tr><th>Teto no plano de energia</th><td class=\"num\">" + teto +
       "</td></tr><tr><th>Alimentação</th><td class=\"num\">" + (l.na_bateria ? "bateria" : "tomada") +
       "</td></tr><tr><th>Eventos térmicos nos últimos 30 dias</th><td class=\"num\">" +
       std::to_string(l.eventos_termicos) + "</td></tr></tbody></table>";
  // The order of elimination is explained just for heat and for an unidentified cause, the two
  // outcomes in which temperature was weighed last. For the other causes the reason above stands
  // alone.
  if (l.causa == diagnostico::CausaDoLimite::Calor || l.causa == diagnostico::CausaDoLimite::NaoIdentificada)
    c += "<p class=\"nota\">Criterio adotado: descartar bateria, depois o teto do plano de energia, e só então "
         "considerar temperatura, exclusivamente quando o próprio Windows registrou um evento térmico. Sem esse "
         "registro, o QUELMO declara causa não identificada em vez de atribuir a temperatura.</p>";
  return c;
}

// An empty result tells montar_relatorio_html_com to leave out the whole section, so nothing may
// be written here unconditionally, not even a table header.
std::string secao_de_disco(const ExameDeDiscoEBateria& d) {
  std::string c;
  // Comes first because it qualifies the rows that follow. It also keeps the section in the report
  // when there are no findings at all.
  if (d.disco_exige_admin)
    c += aviso("A leitura de desgaste e de contagem de erros do disco exige privilégio administrativo, e o relatório "
               "foi gerado sem ele. Os dados abaixo estão incompletos.");
  if (!d.achados.empty()) {
    std::string linhas;
    for (const auto& i : d.achados) linhas += linha_de_item_de_saude(i);
    c += "<table><thead><tr><th>Item</th><th>Medido</th><th>Situação</th></tr></thead><tbody>" + linhas +
         "</tbody></table>";
  }
  // Critical items appear twice on purpose: as a row with the measurement, and here with what to
  // do about it. Advice on lesser items is not printed in this section.
  for (const auto& i : d.achados)
    if (i.severity == Severity::Critical && !i.advice.empty())
      c += "<p class=\"achado\">" + escapar_html(i.title) + ": " + escapar_html(i.advice) + "</p>";
  return c;
}

// All sizes arrive in GB and are shown with one decimal. Unlike the disk section this one never
// comes back empty.
std::string secao_de_memoria(const ExameDeMemoriaEPaginacao& m) {
  std::string c = "<table class=\"dados\"><tbody><tr><th>Memória física</th><td class=\"num\">" +
                  numero_com_casas(m.ram_total_gb, 1) +
                  " GB</td></tr><tr><th>Disponível no momento da coleta</th><td class=\"num\">" +
                  numero_com_casas(m.ram_livre_gb, 1) + " GB</td></tr><tr><th>Prometida a programas</th><td class=\"num\">" +
                  numero_com_casas(m.memoria_comprometida_gb, 1) +
                  " GB</td></tr><tr><th>Arquivo de paginação</th><td class=\"num\">" +
                  numero_com_casas(m.paginacao_alocada_gb, 1) + " GB, " +
                  (m.paginacao_automatica ? "gerenciado pelo Windows" : "tamanho fixo definido manualmente") +
                  "</td></tr><tr><th>Pico de paginação desde o boot</th><td class=\"num\">" +
                  numero_com_casas(m.paginacao_pico_gb, 1) + " GB</td></tr></tbody></table>";
  // Strictly greater: with 8 GB installed, 9.6 GB promised to programs brings the paragraph, while
  // exactly 8 GB does not.
  if (m.memoria_comprometida_gb > m.ram_total_gb)
    c += "<p class=\"achado\">Os programas em uso pediram " + numero_com_casas(m.memoria_comprometida_gb, 1) +
         " GB, mais que os " + numero_com_casas(m.ram_total_gb, 1) +
         " GB físicos instalados. A diferença e sustentada pelo disco, que e ordens de grandeza mais lento que a "
         "memória. E a causa mais comum de travamentos momentâneos nesta faixa de hardware.</p>";
  return c;
}

// Meant for a list with at least one browser; the caller checks that, since an empty list would
// still produce a table header and totals. The totals come from the survey and are not added up
// from the rows.
std::string secao_de_navegadores(const SecaoDeNavegadores& s) {
  std::string linhas;
  for (const auto& n : s.encontrados) linhas += linha_de_navegador(n);
  std::string c = "<table><thead><tr><th>Navegador</th><th>Memória</th><th>Extensões</th><th>Cache</th></tr></thead>"
                  "<tbody>" +
                  linhas + "</tbody></table><p>Em conjunto, os navegadores ocupavam " +
                  numero_com_casas(s.memoria_total_mb, 0) + " MB, equivalentes a " + numero_com_casas(s.memoria_pct, 1) +
                  "% da memória desta máquina no momento da coleta.</p>";
  // Below 1 MB the paragraph is left out, so it does not warn about an amount that hardly exists.
  if (s.dados_de_sites_mb >= 1)
    c += "<p class=\"nota\">Alem do cache, há " + numero_com_casas(s.dados_de_sites_mb, 0) +
         " MB classificados como dado de aplicativo — conteúdo guardado por sites para uso sem conexão. Apesar do "
         "volume, não e descartável: apagar encerra sessões e destrói dados que não existem em outro lugar. O QUELMO "
         "mede e informa esse valor, e não o oferece para limpeza.</p>";
  // Printed for every report with browsers, because the table has no column for memory per
  // extension and a reader may look for one.
  c += "<p class=\"nota\">Consumo de memória por extensão não consta deste relatório porque não e mensurável a "
       "partir do sistema operacional: diversas extensões compartilham um mesmo processo. Qualquer valor individual "
       "apresentado aqui seria estimado, e este documento não apresenta estimativas como medições.</p>";
  return c;
}

// A null pointer means that no before-and-after measurement was made. The section then says so and
// shows no figures, so its absence of numbers cannot be mistaken for a result.
std::string secao_de_medicao(const monitor::BenchmarkComparison* c) {
  if (!c)
    return aviso("Não foi realizada medição comparativa antes e depois neste atendimento. Sem as duas medidas não há "
                 "como afirmar ganho, e este relatório não estima números que não foram medidos.");
  std::string linhas;
  // Rows keep the order of the comparison, and unfavourable or undecided ones are not filtered
  // out; the note below the table promises that.
  for (const auto& d : c->metrics) linhas += linha_de_grandeza(d);
  return "<p>" + escapar_html(c->summary) +
         "</p><table><thead><tr><th>Grandeza</th><th>Antes</th><th>Depois</th><th>Variação</th><th>Leitura</th></tr>"
         "</thead><tbody>" +
         linhas +
         "</tbody></table><p class=\"nota\">As grandezas marcadas como \"só referência\" apresentam variação natural "
         "superior ao efeito que se pretende medir, e por isso são exibidas sem veredito. Vereditos desfavoráveis, "
         "quando ocorrem, constam nesta tabela como qualquer outro.</p>";
}

// History times are unsigned and the formatter is given a signed number. Anything above
// 9223372036854775807 is held at that value, as the plain cast would turn it into a negative time.
std::string data_da_entrada(std::uint64_t timestamp) {
  constexpr auto maximo = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  return ajustes::formatar_data_para_exportar(static_cast<std::int64_t>(std::min(timestamp, maximo)));
}

}  // namespace

// One pass over the input, copying into a new string, so the ampersands of the entities it writes
// are not escaped again. Calling it twice on the same text would escape them, which is why each
// text is escaped once, where it joins the markup. Both kinds of quote are covered, so the result
// also fits inside a quoted attribute. UTF-8 bytes above ASCII fall to the default case and are
// copied as they are.
std::string escapar_html(std::string_view texto) {
  std::string s;
  s.reserve(texto.size());
  for (char c : texto) {
    switch (c) {
      case '&': s += "&amp;"; break;
      case '<': s += "&lt;"; break;
      case '>': s += "&gt;"; break;
      case '"': s += "&quot;"; break;
      case '\'': s += "&#39;"; break;
      default: s += c;
    }
  }
  return s;
}

// The single place where fractions become text, so the whole report rounds alike. The decimal mark
// is the one of the C locale in force, a point unless the program has set another.
std::string numero_com_casas(double x, int casas) {
  // glibc prints the exact binary value rounded under the current mode: ties to even.
  if (x == 0) x = 0;  // a negative zero prints as zero
  // The largest double has 309 digits before the point; with a sign, a point, the one decimal used
  // at most in this code and the terminator that stays well below 400. snprintf would cut a longer
  // text and not write past the end.
  char b[400];
  std::snprintf(b, sizeof b, "%.*f", casas, x);
  return b;
}

// Below a minute the result keeps a decimal, from there on it is in whole minutes and seconds:
// 45300 ms gives "45.3 s" and 125400 ms gives "2 min 5 s".
std::string formatar_duracao(std::uint64_t ms) {
  const double s = static_cast<double>(ms) / 1000.0;
  if (s < 60) return numero_com_casas(s, 1) + " s";
  // Whole seconds first, so a remainder can never round up to a full minute.
  const double inteiros = std::nearbyint(s);
  const double minutos = std::floor(inteiros / 60);
  const double resto = inteiros - minutos * 60;
  return numero_com_casas(minutos, 0) + " min " + numero_com_casas(resto, 0) + " s";
}

// The title is escaped here but the body is not, because it is already markup. Whoever builds a
// body must have escaped the texts in it. The number is a byte, yet to_string prints it as a
// number since it is widened to int.
std::string montar_secao(std::uint8_t numero, std::string_view titulo, std::string_view corpo) {
  std::string s = "<section class=\"sec\"><h2><span class=\"num\">" + std::to_string(numero) + "</span>" +
                  escapar_html(titulo) + "</h2>";
  s += corpo;
  s += "</section>";
  return s;
}

std::string linha_de_programa_lento(const ProgramaQueAtrasou& p) {
  return "<tr><td>" + escapar_html(p.nome) + "</td><td class=\"cam\">" + escapar_html(p.caminho) +
         "</td><td class=\"num\">" + formatar_duracao(p.total_ms) + "</td></tr>";
}

// Turns severity into a word and a colour. The switch has no default, so a compiler that checks
// enum switches can point out a severity added later; until then it would be shown as normal, like
// Ok.
std::string linha_de_item_de_saude(const AchadoDoExame& item) {
  const std::string inicio = "<tr><td>" + escapar_html(item.title) + "</td><td>" + escapar_html(item.measured) + "</td>";
  switch (item.severity) {
    case Severity::Critical: return inicio + classe_e_rotulo("ruim", "crítico");
    case Severity::Important: return inicio + classe_e_rotulo("atencao", "atenção");
    case Severity::Ok: break;
  }
  return inicio + classe_e_rotulo("bom", "normal");
}

// Extensions and cache are counted per profile and added up here, while memory is one figure for
// the whole browser. Without profiles both sums are zero and the row still appears.
std::string linha_de_navegador(const NavegadorEncontrado& n) {
  std::uint64_t extensoes = 0, cache = 0;
  for (const auto& p : n.perfis) {
    extensoes += p.extensoes;
    cache += p.cache_bytes;
  }
  // The cache is converted to double before the division so that the fraction survives until
  // rounding: 157286400 bytes divided by 1048576 (1024 times 1024) give 150 MB.
  return "<tr><td>" + escapar_html(n.nome) + (n.padrao ? " (padrão)" : "") + "</td><td class=\"num\">" +
         numero_com_casas(n.memoria_mb, 0) + " MB</td><td class=\"num\">" + std::to_string(extensoes) +
         "</td><td class=\"num\">" + numero_com_casas(static_cast<double>(cache) / 1048576.0, 0) + " MB</td></tr>";
}

// Disabled entries are listed too, marked as such, so the table shows what is registered and not
// just what runs.
std::string linha_de_programa_de_inicializacao(const manutencao::StartupEntry& e) {
  return "<tr><td>" + escapar_html(e.name) + "</td><td class=\"cam\">" + escapar_html(e.command) +
         "</td><td class=\"num\">" + (e.enabled ? "ativo" : "desativado") + "</td></tr>";
}

// The label in the last column follows the verdict that came with the measurement. The sign of the
// change plays no part in it, since a rise is good for some quantities and bad for others.
std::string linha_de_grandeza(const monitor::MetricDelta& d) {
  using V = monitor::MetricVerdict;
  // A negative zero is replaced by a plain one, so no change reads "+0.0%". The plus sign is added
  // by hand because the number formatter writes only a minus: 3.2 gives "+3.2%" and -3.2 gives
  // "-3.2%".
  const double v = d.change_percent == 0 ? 0.0 : d.change_percent;
  std::string s = "<tr><td>" + escapar_html(d.label) + "</td><td class=\"num\">" + numero_com_casas(d.before, 1) + " " +
                  escapar_html(d.unit) + "</td><td class=\"num\">" + numero_com_casas(d.after, 1) + " " +
                  escapar_html(d.unit) + "</td><td class=\"num\">" + (std::signbit(v) ? "" : "+") +
                  numero_com_casas(v, 1) + "%</td>";
  switch (d.verdict) {
    case V::Improved: return s + classe_e_rotulo("bom", "melhorou");
    case V::Worsened: return s + classe_e_rotulo("ruim", "piorou");
    case V::NoMeasurableChange: return s + classe_e_rotulo("neutro", "sem diferença medível");
    // Leaves the switch for the reference label below, so a quantity that varies too much by
    // itself gets neither a good nor a bad mark.
    case V::TooNoisyToJudge: break;
  }
  return s + classe_e_rotulo("neutro", "só referência");
}

// Returns the finished section together with the totals it counted, so a caller can quote the same
// numbers the page shows. Entries keep the order of the history.
ResumoDoHistorico montar_secao_de_vazezevcoes(const std::vector<mudancas::AppliedOptimization>& historico) {
  ResumoDoHistorico r;
  r.entradas = historico.size();
  // An empty history still gets section 10, with a notice, so the report states that nothing is
  // applied.
  if (historico.empty()) {
    r.html = montar_secao(10, "Alterações aplicadas",
                          aviso("Nenhuma vazezevção do QUELMO está aplicada nesta máquina no momento."));
    return r;
  }
  std::string artigos;
  for (const auto& e : historico) {
    // The total is complete only after the loop, yet the introduction that quotes it stands before
    // the articles. That is why these are gathered in a string of their own first.
    r.alteracoes += e.changes.size();
    artigos += "<article class=\"mud\"><h4>" + escapar_html(e.name) + " <small>(" +
               escapar_html(data_da_entrada(e.timestamp)) + ")</small></h4><ul>";
    for (const auto& m : e.changes) artigos += "<li>" + escapar_html(mudancas::descrever_mudanca(m)) + "</li>";
    artigos += "</ul></article>";
  }
  r.html = montar_secao(10, "Alterações aplicadas",
                        "<p>" + std::to_string(r.entradas) + " vazezevção(oes), " + std::to_string(r.alteracoes) +
                            " alteração(oes) no total. Cada item indica o valor que existia antes da mudança. E esse "
                            "valor que retorna caso a alteração seja desfeita.</p>" +
                            artigos);
  return r;
}

// Works from its arguments and does not read the hardware itself, so the same survey can be
// rendered with a hardware summary chosen by the caller. A null comparacao is allowed and leads to
// the notice in section 9.
std::string montar_relatorio_html_com(const std::vector<mudancas::AppliedOptimization>& historico,
                                      const monitor::BenchmarkComparison* comparacao,
                                      const LevantamentoDaMaquina& l, std::string_view linha_de_data,
                                      const acesso::ResumoDeHardware& hardware) {
  // The escaped date serves the two places in the body. The style sheet gets the original text, as
  // it needs a different escaping.
  const std::string data = escapar_html(linha_de_data);
  std::string d;
  // Spares repeated growth while the parts are appended; a longer report simply grows the string
  // further.
  d.reserve(64 * 1024);
  // The charset is declared ahead of the title, which already holds accented letters. The style
  // element opened here is closed after the print footer rule.
  d += "<!doctype html><html lang=\"pt-BR\"><head><meta charset=\"utf-8\"><title>QUELMO — relatório técnico de "
       "atendimento</title><style>";
  // The print footer has to follow inside the same style element: it is an at-rule and not markup.
  d += ESTILO;
  d += rodape_impresso(linha_de_data);
  // This footer is for the screen; the style sheet hides it in print, where the margin boxes take
  // its place.
  d += "</style></head><body><div class=\"doc\"><div class=\"rodape\"><span>QUELMO - Relatório técnico de "
       "atendimento</span><span>";
  d += data;
  d += "</span></div><header class=\"capa\"><p class=\"marca\">QUELMO</p><h1>Relatório técnico de atendimento</h1><p "
       "class=\"sub\">Levantamento do estado da máquina, alterações executadas e resultado medido.</p><p "
       "class=\"meta\">Emitido em <b>";
  d += data;
  d += "</b><br>Todos os valores deste documento foram lidos do sistema operacional no momento da emissao. Nenhum foi "
       "estimado.</p></header>";

  // The conclusion comes first so that the reader meets the result before the evidence. Numbers
  // are written out at each call: if the processor section is missing, 3 is followed by 5, and a
  // given number means the same subject in every report.
  d += montar_secao(1, "Conclusão", secao_de_conclusao(l.diagnostico));
  d += montar_secao(2, "Identificação da máquina", secao_de_identificacao(hardware));
  d += montar_secao(3, "Tempo de inicialização", secao_de_inicializacao(l.inicializacao));
  // Left out when the survey has no answer about the processor, as every line of that section
  // depends on it.
  if (l.limite_do_processador)
    d += montar_secao(4, "Desempenho do processador", secao_do_processador(*l.limite_do_processador));
  if (auto c = secao_de_disco(l.disco_e_bateria); !c.empty()) d += montar_secao(5, "Saúde física do disco e da bateria", c);
  d += montar_secao(6, "Memória e paginação", secao_de_memoria(l.memoria_e_paginacao));
  if (!l.navegadores.encontrados.empty()) d += montar_secao(7, "Navegadores", secao_de_navegadores(l.navegadores));
  // Three outcomes are kept apart: a failed reading prints its reason, a list with entries prints
  // a table, and a list that was read and is empty leaves the section out. Treating the first like
  // the last would present a failed reading as a machine without startup programs.
  if (!l.programas_de_inicializacao) {
    d += montar_secao(8, "Programas que abrem com o Windows",
                      "<p class=\"lacuna\">Não deu para ler as chaves de inicialização desta máquina, então esta seção "
                      "está vazia por falta de leitura e não por falta de programas: " +
                          escapar_html(l.programas_de_inicializacao.error()) + "</p>");
  } else if (!l.programas_de_inicializacao->empty()) {
    std::string linhas;
    for (const auto& e : *l.programas_de_inicializacao) linhas += linha_de_programa_de_inicializacao(e);
    d += montar_secao(8, "Programas de inicialização",
                      "<table><thead><tr><th>Nome</th><th>Comando</th><th>Estado</th></tr></thead><tbody>" + linhas +
                          "</tbody></table>");
  }
  d += montar_secao(9, "Medição de desempenho", secao_de_medicao(comparacao));
  // Brings its own heading with number 10, so it is appended directly and not wrapped again. The
  // totals it returns are not needed here.
  d += montar_secao_de_vazezevcoes(historico).html;
  d += montar_secao(11, "Procedimentos deliberadamente não executados", RECUSAS);
  d += FIM;
  return d;
}

// Takes the hardware summary at the moment of the call and leaves the rest to
// montar_relatorio_html_com. The other arguments pass through unchanged, including a null
// comparison.
std::string montar_relatorio_html(const std::vector<mudancas::AppliedOptimization>& historico,
                                  const monitor::BenchmarkComparison* comparacao,
                                  const LevantamentoDaMaquina& levantamento, std::string_view linha_de_data) {
  return montar_relatorio_html_com(historico, comparacao, levantamento, linha_de_data, acesso::resumo_de_hardware());
}

}  // namespace quelmo::relatorios
