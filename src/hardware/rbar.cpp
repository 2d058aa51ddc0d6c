/*
 * Asks nvidia-smi for figures and turns them into a verdict on Resizable BAR with a matching note.
 * checar_resizable_bar drives it: a first run gives the card's name and memory, a second, longer
 * report gives the size of the BAR1 window, and decidir_resizable_bar compares the two. Missing
 * figures travel as empty optionals and end as NaoSei, so a failed read is not taken for a feature
 * that is off.
 */
#include "hardware/rbar.hpp"

#include <charconv>
#include <utf8proc.h>

#include "acesso/brancos.hpp"
#include "acesso/programas.hpp"

namespace quelmo::hardware {
namespace {

using acesso::aparar_brancos;

constexpr std::uint64_t LIMITE_S = 60;

// Takes the whole text as one decimal number: "12282" gives 12282 and "+8" gives 8, while "[N/A]",
// "12282 MiB" and a value too large for 64 bits give nothing.
std::optional<std::uint64_t> numero(std::string_view t) {
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  if (t.empty() || t.front() < '0' || t.front() > '9') return std::nullopt;
  std::uint64_t n = 0;
  const auto [fim, erro] = std::from_chars(t.data(), t.data() + t.size(), n);
  if (erro != std::errc() || fim != t.data() + t.size()) return std::nullopt;
  return n;
}

// The next line of `resto` without its line feed and a carriage return before it.
std::string_view proxima_linha(std::string_view& resto) {
  // On a last line without a line feed, find gives npos: substr takes all that is left and `resto`
  // becomes empty, which ends the loop in total_do_bar1.
  const std::size_t lf = resto.find('\n');
  std::string_view linha = resto.substr(0, lf);
  resto = lf == std::string_view::npos ? std::string_view{} : resto.substr(lf + 1);
  if (lf != std::string_view::npos && !linha.empty() && linha.back() == '\r') linha.remove_suffix(1);
  return linha;
}

// "nvidia-smi" through acesso's tool table: System32, then the NVIDIA folder of Program Files, by
// full path; a copy in the working folder or on PATH is never started.
std::optional<std::string> rodar_nvidia_smi(const std::vector<std::string>& argumentos) {
  auto r = acesso::rodar_programa("nvidia-smi", argumentos, LIMITE_S);
  if (!r || !r->sucesso) return std::nullopt;
  return std::move(r->saida_padrao);
}

VerificacaoDoResizableBar resultado(std::string modelo, EstadoDoResizableBar e) {
  return {std::move(modelo), std::string(nota_do_resizable_bar(e)), e};
}

}  // namespace

std::string maiusculas(std::string_view texto) {
  std::string r;
  r.reserve(texto.size());
  std::size_t i = 0;
  while (i < texto.size()) {
    utf8proc_int32_t c = 0;
    const auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(texto.data() + i),
                                    static_cast<utf8proc_ssize_t>(texto.size() - i), &c);
    // Bytes that do not decode are copied one at a time; moving on by one keeps the loop from
    // stalling and lets decoding resume at the next valid character.
    if (n <= 0) {
      r.push_back(texto[i++]);
      continue;
    }
    utf8proc_uint8_t buf[4];
    const auto m = utf8proc_encode_char(utf8proc_toupper(c), buf);
    r.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(m));
    i += static_cast<std::size_t>(n);
  }
  return r;
}

std::string_view nome_de(EstadoDoResizableBar e) { return json::nome_da_variante(e); }

std::string_view nota_do_resizable_bar(EstadoDoResizableBar e) {
  switch (e) {
    case EstadoDoResizableBar::Ligado: return "O Resizable BAR está ligado. Nada a fazer aqui.";
    case EstadoDoResizableBar::DesligadoESuportado:
      return "O Resizable BAR está desligado, e a sua placa de vídeo aceita. Ele deixa o processador enxergar a "
             "memória da placa de vídeo inteira de uma vez, e costuma render alguns quadros. Para ativar, entre na "
             "BIOS e procure por \"Resizable BAR\" ou \"Above 4G Decoding\" — não dá para ligar por programa "
             "nenhum. Se você não encontrar essa opção, a sua placa-mãe é anterior a essa tecnologia e não há o "
             "que fazer.";
    case EstadoDoResizableBar::DesligadoSemSuporte:
      return "Esta placa de vídeo não tem Resizable BAR — a NVIDIA só passou a oferecer a partir da série RTX 3000. "
             "Não há nada para ativar, e isso não é problema no seu PC.";
    case EstadoDoResizableBar::NaoSei: break;
  }
  return "Não consegui verificar o Resizable BAR nesta máquina: ainda não cobrimos placas AMD. Isso não quer dizer "
         "que esteja certo nem errado.";
}

// Only the first line counts, so with several cards the first one decides. "NVIDIA GeForce RTX
// 4070, 12282" gives that name and 12282; a memory field that is not a number leaves memoria_mib
// empty but keeps the name.
std::optional<PlacaDoNvidiaSmi> interpretar_consulta_da_placa(std::string_view saida) {
  std::string_view resto = saida;
  const std::string_view linha = proxima_linha(resto);
  const std::size_t virgula = linha.find(',');
  if (virgula == std::string_view::npos) return std::nullopt;
  PlacaDoNvidiaSmi p;
  p.nome = std::string(aparar_brancos(linha.substr(0, virgula)));
  p.memoria_mib = numero(aparar_brancos(linha.substr(virgula + 1)));
  return p;
}

// Other sections of the report have a "Total" line too, so nothing counts before the BAR1 heading.
// After it, "Total : 16384 MiB" gives 16384, and blank lines and other keys are passed over.
std::optional<std::uint64_t> total_do_bar1(std::string_view saida) {
  std::string_view resto = saida;
  bool na_secao = false;
  while (!resto.empty()) {
    const std::string_view linha = aparar_brancos(proxima_linha(resto));
    if (!na_secao) {
      na_secao = linha.starts_with("BAR1 Memory Usage");
      continue;
    }
    if (linha.empty()) continue;
    const std::size_t dois_pontos = linha.find(':');
    // A line without a colon is taken as the next heading: reading on could pick up another
    // section's total.
    if (dois_pontos == std::string_view::npos) return std::nullopt;
    if (aparar_brancos(linha.substr(0, dois_pontos)) != "Total") continue;
    const std::string_view valor = aparar_brancos(linha.substr(dois_pontos + 1));
    const std::size_t mib = valor.find(" MiB");
    if (mib == std::string_view::npos) return std::nullopt;
    return numero(aparar_brancos(valor.substr(0, mib)));
  }
  return std::nullopt;
}

EstadoDoResizableBar decidir_resizable_bar(std::string_view nome, std::optional<std::uint64_t> memoria_mib,
                                           std::optional<std::uint64_t> bar1_mib) {
  // The zero check also protects the shift below, as __builtin_clzll is undefined for 0.
  if (!memoria_mib || !bar1_mib || *memoria_mib == 0 || nome.empty()) return EstadoDoResizableBar::NaoSei;
  const std::uint64_t memoria = *memoria_mib, bar1 = *bar1_mib;
  // The largest power of two not above the memory. BAR sizes are powers of two, so a card with
  // 10240 MiB may show 8192: below 90 % (9216), but equal to potencia (8192), so it counts as on.
  // With 256 MiB both tests fail.
  const std::uint64_t potencia = std::uint64_t{1} << (63 - __builtin_clzll(memoria));
  if (static_cast<double>(bar1) >= 0.9 * static_cast<double>(memoria) || bar1 >= potencia)
    return EstadoDoResizableBar::Ligado;
  const std::string alto = maiusculas(nome);
  if (alto.find("RTX") == std::string::npos) return EstadoDoResizableBar::DesligadoSemSuporte;
  std::size_t i = 0;
  const auto branco = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  while (i < alto.size()) {
    while (i < alto.size() && branco(alto[i])) ++i;
    std::size_t fim = i;
    while (fim < alto.size() && !branco(alto[fim])) ++fim;
    // The first digit in the name decides: "RTX 3060" gives '3' and counts as supported, "RTX
    // 2080" gives '2' and does not.
    for (std::size_t k = i; k < fim; ++k)
      if (alto[k] >= '0' && alto[k] <= '9')
        return alto[k] >= '3' ? EstadoDoResizableBar::DesligadoESuportado : EstadoDoResizableBar::DesligadoSemSuporte;
    i = fim;
  }
  return EstadoDoResizableBar::DesligadoSemSuporte;
}

VerificacaoDoResizableBar checar_resizable_bar() {
  const auto consulta = rodar_nvidia_smi({"--query-gpu=name,memory.total", "--format=csv,noheader,nounits"});
  if (!consulta) return resultado("", EstadoDoResizableBar::NaoSei);
  const auto placa = interpretar_consulta_da_placa(*consulta);
  // With a name but no memory the state still comes out as NaoSei, but the result keeps the model.
  if (!placa || (placa->nome.empty() && !placa->memoria_mib)) return resultado("", EstadoDoResizableBar::NaoSei);
  const auto relatorio = rodar_nvidia_smi({"-q"});
  if (!relatorio) return resultado(placa->nome, EstadoDoResizableBar::NaoSei);
  return resultado(placa->nome, decidir_resizable_bar(placa->nome, placa->memoria_mib, total_do_bar1(*relatorio)));
}

}  // namespace quelmo::hardware
