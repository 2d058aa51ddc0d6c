/*
 * Collects what is known about the card, the primary monitor, the game and one external program,
 * then turns it into a fixed list of generation options. detectar_geracao drives this and builds
 * the options last, since they depend on the card family, the game and the external program found
 * before. A source that is not wired leaves its default in the result instead of stopping the
 * detection. The last two functions carry the card family to and from JSON.
 */
#include "frame_boost/deteccao.hpp"

#include <nlohmann/json.hpp>
#include <algorithm>
#include <array>

#include "base/textos.hpp"
#include "so/plataforma.hpp"

namespace quelmo::frame_boost {
namespace {

// The position of a name is the numeric value of its family, because reading and writing both cast
// between the two. Keep the order equal to hardware::FamiliaDaPlaca.
constexpr std::array<std::string_view, 12> NOMES_DAS_ARQUITETURAS{
    "Rtx50",  "Rtx40",  "Rtx30",      "Rtx20",    "GtxOuAnterior",  "Rx9000",
    "Rx7000", "Rx6000", "RxAnterior", "IntelArc", "IntelIntegrada", "Desconhecida"};

// An empty string counts as blank too, since all_of is true for an empty range.
bool aparado_em_branco(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
}

std::optional<TelaDetectada> tela_principal(const std::vector<acesso::MonitorAtivo>& monitores) {
  for (const auto& m : monitores) {
    if (!m.principal) continue;
    TelaDetectada t{m.largura, m.altura, m.hz_atual, m.hz_atual};
    // With 60 Hz current and 60 and 144 listed, the maximum is 144; with nothing listed it stays
    // 60. The check also keeps max_element from returning an end iterator that would then be
    // dereferenced.
    if (!m.hz_disponiveis.empty()) t.hz_maximo = *std::max_element(m.hz_disponiveis.begin(), m.hz_disponiveis.end());
    return t;
  }
  return std::nullopt;
}

// Only the default Steam folder is looked at; a link there does not count.
std::optional<bool> lossless_presente(const FontesDaDeteccao& fontes) {
  // A running process settles the answer, so a copy installed in another folder is still found
  // while it runs.
  if (fontes.achar_processo && fontes.achar_processo("losslessscaling")) return true;
  const auto pasta = so::sistema().ambiente("ProgramFiles(x86)");
  // Without the variable the answer is unknown, not absent.
  if (!pasta) return std::nullopt;
  const auto m = so::arquivos().metadados(*pasta + R"(\Steam\steamapps\common\Lossless Scaling)");
  return m && m->pasta && !m->link;
}

}  // namespace

// The first two tests match any part of the text and the last needs the whole name: "gta5.exe"
// gives GtaVLegacy, "gta5_enhanced.exe" gives GtaVEnhanced, and "mygta5.exe" gives nothing.
std::optional<JogoGta> identificar_jogo_gta(std::string_view texto) {
  const std::string t = base::minusculas(texto);
  if (t.find("fivem") != std::string::npos) return JogoGta::FiveM;
  if (t.find("gta5_enhanced") != std::string::npos) return JogoGta::GtaVEnhanced;
  if (t == "gta5" || t == "gta5.exe") return JogoGta::GtaVLegacy;
  return std::nullopt;
}

std::vector<OpcaoDeGeracao> opcoes_de_geracao(hardware::FamiliaDaPlaca a, std::optional<JogoGta> jogo,
                                              std::optional<bool> lossless_scaling) {
  using enum hardware::FamiliaDaPlaca;
  using D = Disponibilidade;
  using T = TecnologiaDeGeracao;
  // Three states: empty when no game was identified, true for GtaVEnhanced, false for the other
  // two. Only the Nativa options carry it.
  std::optional<bool> oferece;
  if (jogo) oferece = *jogo == JogoGta::GtaVEnhanced;
  const bool rtx_novas = a == Rtx50 || a == Rtx40;
  const bool radeon_novas = a == Rx9000 || a == Rx7000 || a == Rx6000;
  const bool fsr_confirmado = rtx_novas || a == Rtx30 || a == Rtx20 || radeon_novas || a == Arc;

  std::vector<OpcaoDeGeracao> v;
  if (a == Rtx50) v.push_back({T::DlssFg, TipoDeGeracao::Nativa, D::DependeDoJogo, {2, 3, 4}, oferece});
  else if (a == Rtx40) v.push_back({T::DlssFg, TipoDeGeracao::Nativa, D::DependeDoJogo, {2}, oferece});
  else v.push_back({T::DlssFg, TipoDeGeracao::Nativa, D::NaoSuportada, {}, oferece});
  // A family outside the confirmed set still gets the multiplier 2, marked SemConfirmacao, whereas
  // the NaoSuportada options have an empty list.
  v.push_back({T::FsrFg, TipoDeGeracao::Nativa, fsr_confirmado ? D::DependeDoJogo : D::SemConfirmacao, {2}, oferece});
  if (rtx_novas) v.push_back({T::SmoothMotion, TipoDeGeracao::Driver, D::DependeDoDriver, {2}, std::nullopt});
  else v.push_back({T::SmoothMotion, TipoDeGeracao::Driver, D::NaoSuportada, {}, std::nullopt});
  if (radeon_novas) v.push_back({T::Afmf, TipoDeGeracao::Driver, D::DependeDoDriver, {2}, std::nullopt});
  else v.push_back({T::Afmf, TipoDeGeracao::Driver, D::NaoSuportada, {}, std::nullopt});
  v.push_back({T::QUELMO, TipoDeGeracao::Externa, D::Integrado, {2, 3, 4}, std::nullopt});
  // An empty optional compared with true is false, so unknown and absent both become
  // NaoEncontrado.
  v.push_back({T::LosslessScaling, TipoDeGeracao::Externa, lossless_scaling == true ? D::Instalado : D::NaoEncontrado,
               {2, 3, 4}, std::nullopt});
  return v;
}

DeteccaoDeGeracao detectar_geracao(const std::optional<std::string>& processo, const FontesDaDeteccao& fontes) {
  DeteccaoDeGeracao d;
  if (fontes.placa) d.placa = fontes.placa();
  if (fontes.monitores) d.tela = tela_principal(fontes.monitores());
  if (processo) {
    if (!aparado_em_branco(*processo) && fontes.achar_processo) {
      if (auto achado = fontes.achar_processo(*processo)) {
        d.processo = base::minusculas(*achado);
        d.jogo = identificar_jogo_gta(*d.processo);
      }
    }
    // Falls back to the caller's text when no process was found or its image name is not a known
    // game. The game can therefore be set while d.processo stays empty.
    if (!d.jogo) d.jogo = identificar_jogo_gta(*processo);
  }
  d.lossless_scaling = lossless_presente(fontes);
  d.opcoes = opcoes_de_geracao(d.placa.arquitetura, d.jogo, d.lossless_scaling);
  return d;
}

Resultado<hardware::FamiliaDaPlaca> ler_arquitetura(const json::Valor& v) {
  auto i = json::ler_indice_de_variante(v, NOMES_DAS_ARQUITETURAS);
  if (!i) return std::unexpected(std::move(i.error()));
  return static_cast<hardware::FamiliaDaPlaca>(*i);
}

json::JsonOrdenado escrever_arquitetura(const hardware::FamiliaDaPlaca& f) {
  // The index is not checked, so a new family needs its name in the table first.
  return json::JsonOrdenado(NOMES_DAS_ARQUITETURAS[static_cast<std::size_t>(f)]);
}

}  // namespace quelmo::frame_boost
