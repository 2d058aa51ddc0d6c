#include "diagnostico/eventos_e_placas.hpp"

#include <fmt/format.h>

#include "acesso/brancos.hpp"
#include "acesso/powershell.hpp"
#include "base/json.hpp"
#include "base/textos.hpp"
#include "diagnostico/preferencia_de_placa.hpp"
#include "scripts/placa_de_video.hpp"

namespace quelmo::diagnostico {
namespace {

using json::LeitorDeObjeto;
using json::Valor;

Resultado<RawCulpado> ler_raw_culpado(const Valor& v) {
  LeitorDeObjeto l(v, "struct RawCulpado");
  RawCulpado c;
  c.nome = l.opcional<std::string>("nome");
  c.bytes = l.opcional<double>("bytes");
  return l.concluir(std::move(c));
}

Resultado<std::optional<std::vector<RawCulpado>>> ler_processos(const Valor& v) {
  if (v.e_nulo()) return std::optional<std::vector<RawCulpado>>{};
  auto lista = json::ler_lista_com<RawCulpado>(v, ler_raw_culpado);
  if (!lista) return std::unexpected(std::move(lista.error()));
  return std::optional(std::move(*lista));
}

Resultado<RawEsgotamento> ler_raw_esgotamento(const Valor& v) {
  LeitorDeObjeto l(v, "struct RawEsgotamento");
  RawEsgotamento e;
  e.when = l.opcional<std::string>("when");
  e.commit = l.opcional<double>("commit");
  e.limite = l.opcional<double>("limite");
  e.fisica = l.opcional<double>("fisica");
  e.processos = l.campo_com<std::optional<std::vector<RawCulpado>>>("processos", ler_processos);
  return l.concluir(std::move(e));
}

Resultado<RawTravamento> ler_raw_travamento(const Valor& v) {
  LeitorDeObjeto l(v, "struct RawTravamento");
  RawTravamento t;
  t.when = l.opcional<std::string>("when");
  t.programa = l.opcional<std::string>("programa");
  return l.concluir(std::move(t));
}

template <class T, class F>
Resultado<std::vector<T>> ler_registros(std::string_view saida, F ler) {
  return json::ler_texto<std::vector<T>>(saida, [&](const Valor& v) { return json::ler_lista_com<T>(v, ler); });
}

bool contem(std::string_view t, std::string_view p) { return t.find(p) != std::string_view::npos; }

}  // namespace

std::string formatar_quando_do_evento(std::string_view quando) {
  const auto t = quando.find('T');
  if (t == std::string_view::npos) return std::string(quando);
  const std::string_view data = quando.substr(0, t);
  std::string_view hora = quando.substr(t + 1);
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
  return fmt::format("{} às {}", data, hora);
}

Resultado<std::vector<RawEsgotamento>> interpretar_esgotamentos(std::string_view saida) {
  return ler_registros<RawEsgotamento>(saida, ler_raw_esgotamento);
}

Resultado<std::vector<RawTravamento>> interpretar_travamentos(std::string_view saida) {
  return ler_registros<RawTravamento>(saida, ler_raw_travamento);
}

Resultado<std::optional<std::vector<RawCulpado>>> interpretar_processos(std::string_view saida) {
  return json::ler_texto<std::optional<std::vector<RawCulpado>>>(saida, ler_processos);
}

std::vector<std::string> listar_placas_no_pci() {
  std::vector<std::string> placas;
  const auto r = acesso::rodar_powershell(SCRIPT_DAS_PLACAS_PCI, 120);
  if (!r || !r->sucesso) return placas;
  std::string_view t = r->saida_padrao;
  while (!t.empty()) {
    const auto fim = t.find('\n');
    const std::string_view linha = acesso::aparar_brancos(t.substr(0, fim));
    t = fim == std::string_view::npos ? std::string_view{} : t.substr(fim + 1);
    if (!linha.empty()) placas.emplace_back(linha);
  }
  return placas;
}

bool e_video_integrado(std::string_view adaptador) {
  const std::string n = base::minusculas(adaptador);
  if (contem(n, "intel")) return !contem(n, "arc");
  if (contem(n, "radeon") && contem(n, "graphics") && !contem(n, " rx") && !contem(n, "pro")) return true;
  return contem(n, "vega") && contem(n, "graphics");
}

std::optional<AchadoDoMonitor> achar_monitor_na_integrada(std::span<const acesso::MonitorAtivo>& monitores,
                                                          std::string_view placa) {
  while (!monitores.empty()) {
    const acesso::MonitorAtivo& m = monitores.front();
    monitores = monitores.subspan(1);
    if (!e_video_integrado(m.adaptador)) continue;
    std::string id = "monitor_na_integrada_";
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
