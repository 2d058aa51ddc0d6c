/*
 * Reads what the PowerShell scripts print about memory exhaustion, crashes, processes and video
 * cards, and finds monitors plugged into integrated video. The `interpretar_` functions only parse
 * JSON text, and `placas_da_saida` only splits lines, so they work on saved output;
 * `listar_placas_no_pci` is the one function here that runs a script. `achar_monitor_na_integrada`
 * relies on `e_video_integrado` to judge each adapter by its name.
 */
#include "diagnostico/eventos_e_placas.hpp"

#include <fmt/format.h>

#include "acesso/brancos.hpp"
#include "acesso/powershell.hpp"
#include "base/json.hpp"
#include "base/registro.hpp"
#include "base/textos.hpp"
#include "diagnostico/preferencia_de_placa.hpp"
#include "scripts/placa_de_video_ps.hpp"

// The script's records, read only.
QUELMO_DESCRICAO(quelmo::diagnostico::RawCulpado) {
  // The quoted keys must match what the script prints; the members may be renamed freely.
  static inline const auto campos = std::tuple{campo("nome", &R::nome), campo("bytes", &R::bytes)};
};
QUELMO_DESCRICAO(quelmo::diagnostico::RawEsgotamento) {
  static inline const auto campos = std::tuple{campo("when", &R::when),     campo("commit", &R::commit),
                                               campo("limite", &R::limite), campo("fisica", &R::fisica),
                                               campo("processos", &R::processos)};
};
QUELMO_DESCRICAO(quelmo::diagnostico::RawTravamento) {
  static inline const auto campos = std::tuple{campo("when", &R::when), campo("programa", &R::programa)};
};

namespace quelmo::diagnostico {
namespace {


bool contem(std::string_view t, std::string_view p) { return t.find(p) != std::string_view::npos; }

}  // namespace

// A day part ending in "-03-05" with the time 14:07:33 gives "05/03 às 14:07"; the year is
// dropped. Text without a "T" comes back unchanged.
std::string formatar_quando_do_evento(std::string_view quando) {
  const auto t = quando.find('T');
  if (t == std::string_view::npos) return std::string(quando);
  const std::string_view data = quando.substr(0, t);
  std::string_view hora = quando.substr(t + 1);
  // Cuts only where byte 5 starts a character. If it continues a UTF-8 sequence, the cut would
  // leave half a character, so the time stays whole.
  if (hora.size() > 5 && (static_cast<unsigned char>(hora[5]) & 0xC0) != 0x80) hora = hora.substr(0, 5);
  std::vector<std::string_view> partes;
  std::string_view d = data;
  while (true) {
    const auto h = d.find('-');
    partes.push_back(d.substr(0, h));
    if (h == std::string_view::npos) break;
    d.remove_prefix(h + 1);
  }
  if (partes.size() == 3) return fmt::format("{}/{} às {}", partes[2], partes[1], hora);
  // A day part not made of exactly three pieces is shown as it came.
  return fmt::format("{} às {}", data, hora);
}

Resultado<std::vector<RawEsgotamento>> interpretar_esgotamentos(std::string_view saida) {
  return json::ler_texto<std::vector<RawEsgotamento>>(saida);
}

Resultado<std::vector<RawTravamento>> interpretar_travamentos(std::string_view saida) {
  return json::ler_texto<std::vector<RawTravamento>>(saida);
}

// The optional inside the result keeps three outcomes apart: text that could not be read, no list,
// and a list that may be empty.
Resultado<std::optional<std::vector<RawCulpado>>> interpretar_processos(std::string_view saida) {
  return json::ler_texto<std::optional<std::vector<RawCulpado>>>(saida);
}

// Repeated lines are kept, so two equal cards give two entries.
std::vector<std::string> placas_da_saida(std::string_view saida) {
  std::vector<std::string> placas;
  base::cada_linha(saida, [&](std::string_view l) {
    if (const std::string_view linha = acesso::aparar_brancos(l); !linha.empty()) placas.emplace_back(linha);
  });
  return placas;
}

std::vector<std::string> listar_placas_no_pci() {
  const auto r = acesso::rodar_powershell(SCRIPT_DAS_PLACAS_PCI, 120);
  // A script that did not run or reported failure gives the same empty list as one that printed
  // nothing.
  if (!r || !r->sucesso) return {};
  return placas_da_saida(r->saida_padrao);
}

// Judges by the lower-cased name alone. The "intel" test returns at once, so the later rules never
// see such a name.
bool e_video_integrado(std::string_view adaptador) {
  const std::string n = base::minusculas(adaptador);
  if (contem(n, "intel")) return !contem(n, "arc");
  // The blank in " rx" makes it match only at the start of a word.
  if (contem(n, "radeon") && contem(n, "graphics") && !contem(n, " rx") && !contem(n, "pro")) return true;
  return contem(n, "vega") && contem(n, "graphics");
}

// `monitores` is the caller's cursor: each call consumes entries up to and including the one it
// reports, so calling again finds the next. With three monitors and the second on integrated
// video, the first call returns it and leaves one. `placa` only goes into the text; whether the PC
// has such a card is for the caller to know.
std::optional<AchadoDoMonitor> achar_monitor_na_integrada(std::span<const acesso::MonitorAtivo>& monitores,
                                                          std::string_view placa) {
  while (!monitores.empty()) {
    const acesso::MonitorAtivo& m = monitores.front();
    // Advances before the test, otherwise `continue` would meet the same monitor forever. `m`
    // stays valid because it refers to the array, not to the span.
    monitores = monitores.subspan(1);
    if (!e_video_integrado(m.adaptador)) continue;
    std::string id = "monitor_na_integrada_";
    // Drops the device prefix's punctuation: "\\.\DISPLAY1" gives "monitor_na_integrada_DISPLAY1",
    // a distinct id for each device name of that form.
    for (char c : m.dispositivo)
      if (c != '\\' && c != '.') id.push_back(c);
    return AchadoDoMonitor{
        std::move(id),
        m.dispositivo,
        m.descricao + " está ligado no vídeo da placa-mãe",
        fmt::format("O monitor recebe imagem de {}, e este PC tem {}.", m.adaptador, placa),
        "O cabo está na saída da placa-mãe. Ou o jogo roda no vídeo do processador, que entrega uma fração da placa de "
        "vídeo, ou a placa desenha e o Windows copia cada quadro para essa saída, o que também custa desempenho e "
        "atraso. Passe o cabo para uma das saídas da placa de vídeo, aquelas mais embaixo na traseira do gabinete, "
        "deitadas.",
        0,
        Severity::Important,
        FixLocation::Hardware};
  }
  return std::nullopt;
}

}  // namespace quelmo::diagnostico
