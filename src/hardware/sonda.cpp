/*
 * Reads the machine's hardware into one PerfilDeHardware and keeps it for reuse.
 * perfil_de_hardware_recente hands back the remembered profile while it is fresh and otherwise
 * calls ler_perfil_de_hardware, which queries the video cards, the monitors and the registry,
 * writes the JSON and remembers the result. The smaller functions work on text and lists: they
 * classify a card by its name, choose one among several and match monitors to their EDID records.
 */
#include "hardware/sonda.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include "acesso/brancos.hpp"
#include "acesso/powershell.hpp"
#include "acesso/registro.hpp"
#include "acesso/resumo_do_sistema.hpp"
#include "acesso/sondas.hpp"
#include "base/textos.hpp"
#include "scripts/sonda_de_hardware_ps.hpp"
#include "so/plataforma.hpp"
#include "so/tempo.hpp"

namespace quelmo::hardware {
namespace {

constexpr std::uint64_t LIMITE_DA_SONDA_S = 120;
constexpr std::string_view VERSAO_ATUAL = R"(SOFTWARE\Microsoft\Windows NT\CurrentVersion)";

bool contem(std::string_view texto, std::string_view parte) { return texto.find(parte) != std::string_view::npos; }

bool entre(std::optional<std::uint32_t> n, std::uint32_t de, std::uint32_t ate) { return n && *n >= de && *n <= ate; }

// Cuts at the first NUL; padding left after the text would make equal ids compare as different.
std::string sem_nul(const std::string& t) { return t.substr(0, t.find('\0')); }

// The hardware id of the display's first active monitor.
std::string id_da_tela(std::string_view dispositivo) {
  for (std::uint32_t j = 0; j < 4; ++j) {
    auto m = so::telas().dispositivo(dispositivo, j, 0);
    if (!m) break;
    if (m->estado & so::TELA_NA_AREA_DE_TRABALHO) return id_do_monitor(sem_nul(m->id));
  }
  // With no active monitor the id is empty, and casar_vrr falls back to the name.
  return {};
}

std::string_view disco_em_texto(acesso::TipoDeDisco t) {
  switch (t) {
    case acesso::TipoDeDisco::Ssd: return DISCO_SSD;
    case acesso::TipoDeDisco::Hdd: return DISCO_HD;
    case acesso::TipoDeDisco::Desconhecido: break;
  }
  return DISCO_NAO_IDENTIFICADO;
}

}  // namespace

bool perfil_ainda_vale(so::Duracao instante, so::Duracao agora) {
  // An instant later than now counts as fresh. Otherwise the age is cut to whole seconds, and the
  // profile expires once it reaches VALIDADE_DO_PERFIL_S.
  if (agora < instante) return true;
  return std::chrono::duration_cast<std::chrono::seconds>(agora - instante).count() < VALIDADE_DO_PERFIL_S;
}

// Looks only at the first occurrence of the word and is case-sensitive, so classificar_placa
// passes lower case. "geforce rtx 4070 ti" with "rtx" gives 4070; "rtx a2000" gives nothing, since
// a letter comes before the digits.
std::optional<std::uint32_t> numero_apos_a_palavra(std::string_view nome, std::string_view palavra) {
  const auto i = nome.find(palavra);
  if (i == std::string_view::npos) return std::nullopt;
  std::size_t k = i + palavra.size();
  // Any Unicode white space may come between the word and its number ("RTX\u00a04070").
  while (k < nome.size()) {
    const std::size_t n = acesso::detalhe::branco_em(nome, k);
    if (n == 0) break;
    k += n;
  }
  std::uint64_t n = 0;
  std::size_t digitos = 0;
  for (; k < nome.size() && nome[k] >= '0' && nome[k] <= '9'; ++k, ++digitos) {
    n = n * 10 + static_cast<std::uint64_t>(nome[k] - '0');
    // Checked after each digit, so n is at most 4294967295 before the next step and n * 10 + 9
    // can't overflow 64 bits.
    if (n > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  }
  if (digitos == 0) return std::nullopt;
  return static_cast<std::uint32_t>(n);
}

PlacaClassificada classificar_placa(std::string_view nome) {
  PlacaClassificada r;
  r.nome = std::string(acesso::aparar_brancos(nome));
  const std::string n = base::minusculas(nome);
  if (contem(n, "nvidia") || contem(n, "geforce") || contem(n, "rtx") || contem(n, "gtx")) {
    r.fabricante = FabricanteDaPlaca::Nvidia;
    const auto rtx = numero_apos_a_palavra(n, "rtx");
    // An empty number fails each range. An RTX name outside these series, such as "rtx a2000",
    // ends as Desconhecida and does not fall into the GTX group.
    if (entre(rtx, 5000, 5999)) r.familia = FamiliaDaPlaca::Rtx50;
    else if (entre(rtx, 4000, 4999)) r.familia = FamiliaDaPlaca::Rtx40;
    else if (entre(rtx, 3000, 3999)) r.familia = FamiliaDaPlaca::Rtx30;
    else if (entre(rtx, 2000, 2999)) r.familia = FamiliaDaPlaca::Rtx20;
    else if (contem(n, "rtx")) r.familia = FamiliaDaPlaca::Desconhecida;
    else if (contem(n, "gtx") || contem(n, "gt ") || contem(n, "mx")) r.familia = FamiliaDaPlaca::GtxOuAnterior;
    else r.familia = FamiliaDaPlaca::Desconhecida;
  } else if (contem(n, "radeon") || contem(n, "amd")) {
    r.fabricante = FabricanteDaPlaca::Amd;
    const auto rx = numero_apos_a_palavra(n, "rx");
    // "amd radeon(tm) graphics" has no number after "rx" and stays unknown; "rx 580" has one below
    // the ranges and becomes RxAnterior.
    if (!rx) r.familia = FamiliaDaPlaca::Desconhecida;
    else if (entre(rx, 9000, 9999)) r.familia = FamiliaDaPlaca::Rx9000;
    else if (entre(rx, 7000, 7999)) r.familia = FamiliaDaPlaca::Rx7000;
    else if (entre(rx, 6000, 6999)) r.familia = FamiliaDaPlaca::Rx6000;
    else r.familia = FamiliaDaPlaca::RxAnterior;
  } else if (contem(n, "intel")) {
    r.fabricante = FabricanteDaPlaca::Intel;
    r.familia = contem(n, "arc") ? FamiliaDaPlaca::Arc : FamiliaDaPlaca::IntelIntegrada;
  }
  return r;
}

int classe_da_placa(FabricanteDaPlaca fabricante, FamiliaDaPlaca familia) {
  // Arc goes first because the maker alone would rank it 1, with Intel's integrated graphics.
  if (familia == FamiliaDaPlaca::Arc) return 2;
  switch (fabricante) {
    case FabricanteDaPlaca::Nvidia:
    case FabricanteDaPlaca::Amd: return 2;
    case FabricanteDaPlaca::Intel: return 1;
    case FabricanteDaPlaca::Desconhecido: break;
  }
  return 0;
}

// Keeps the name of the highest class: "Intel(R) UHD Graphics + NVIDIA GeForce RTX 4070" has
// classes 1 and 2 and gives the NVIDIA card. As the best class starts at -1, the first name is
// accepted even when empty, so melhor is set before it is dereferenced. The driver is left for
// placa_das_linhas to fill.
Placa escolher_placa(std::string_view nomes) {
  constexpr std::string_view SEPARADOR = " + ";
  std::optional<PlacaClassificada> melhor;
  int classe_do_melhor = -1;
  std::size_t inicio = 0;
  while (true) {
    const auto fim = nomes.find(SEPARADOR, inicio);
    PlacaClassificada p = classificar_placa(nomes.substr(inicio, fim == std::string_view::npos ? fim : fim - inicio));
    const int classe = classe_da_placa(p.fabricante, p.familia);
    if (classe >= classe_do_melhor) {
      classe_do_melhor = classe;
      melhor = std::move(p);
    }
    if (fim == std::string_view::npos) break;
    inicio = fim + SEPARADOR.size();
  }
  return Placa{melhor->nome, melhor->fabricante, melhor->familia, std::nullopt};
}

// A row is name and driver around the first bar, as in "NVIDIA GeForce RTX 4070|32.0.15.6094";
// lines without a bar are skipped.
std::vector<LinhaDePlaca> interpretar_placas_de_video(std::string_view saida) {
  std::vector<LinhaDePlaca> linhas;
  while (!saida.empty()) {
    const auto lf = saida.find('\n');
    const std::string_view linha = acesso::aparar_brancos(saida.substr(0, lf));
    saida = lf == std::string_view::npos ? std::string_view() : saida.substr(lf + 1);
    const auto barra = linha.find('|');
    if (barra == std::string_view::npos) continue;
    linhas.push_back({std::string(acesso::aparar_brancos(linha.substr(0, barra))),
                      std::string(acesso::aparar_brancos(linha.substr(barra + 1)))});
  }
  return linhas;
}

Placa placa_das_linhas(const std::vector<LinhaDePlaca>& linhas) {
  std::string nomes;
  for (std::size_t i = 0; i < linhas.size(); ++i) {
    // Must be the same text as SEPARADOR in escolher_placa, which splits the names again.
    if (i) nomes += " + ";
    nomes += linhas[i].nome;
  }
  Placa p = escolher_placa(nomes);
  for (const auto& l : linhas) {
    // The chosen name is a trimmed copy of one in the rows, so plain equality finds it. The search
    // ends at the first row of that name, with or without a driver.
    if (l.nome != p.nome) continue;
    if (!l.driver.empty()) p.driver = l.driver;
    break;
  }
  return p;
}

Placa listar_placas_de_video() {
  std::vector<LinhaDePlaca> linhas;
  auto r = acesso::rodar_powershell(scripts::PLACAS_E_DRIVERS, LIMITE_DA_SONDA_S);
  // A script that fails leaves no rows, and the result is a card with an empty name, not an error.
  if (r && r->sucesso) linhas = interpretar_placas_de_video(base::utf8_com_substituicao(r->saida_padrao));
  return placa_das_linhas(linhas);
}

// "32.0.15.6094" has the digits 320156094; the last five, 56094, give "560.94". Text already in
// that form comes out the same, and fewer than five digits return the input unchanged.
std::string driver_na_numeracao_da_nvidia(std::string_view driver) {
  std::string digitos;
  for (char c : driver)
    if (c >= '0' && c <= '9') digitos.push_back(c);
  if (digitos.size() < 5) return std::string(driver);
  const std::string ultimos = digitos.substr(digitos.size() - 5);
  return ultimos.substr(0, 3) + "." + ultimos.substr(3);
}

// Unlike numero_apos_a_palavra, this wants digits to the end of the trimmed text: "22631" gives
// 22631, "22631a" gives nothing.
std::optional<std::uint32_t> build_do_texto(std::string_view texto) {
  std::string_view t = acesso::aparar_brancos(texto);
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  if (t.empty()) return std::nullopt;
  std::uint64_t n = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
    if (n > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  }
  return static_cast<std::uint32_t>(n);
}

// Keeps one decimal: 15.87 becomes 158.7, rounds to 159 and gives 15.9.
double memoria_arredondada(double gib) { return std::round(gib * 10.0) / 10.0; }

// ids runs parallel to telas; a missing or empty entry means the model is unknown and the name is
// tried.
void casar_vrr(std::vector<Tela>& telas, const std::vector<std::string>& ids, const std::vector<EdidDoMonitor>& edids) {
  auto id_de = [&](std::size_t i) -> std::string_view { return i < ids.size() ? std::string_view(ids[i]) : ""; };
  for (std::size_t i = 0; i < telas.size(); ++i) {
    Tela& tela = telas[i];
    // A monitor whose model is known takes only its own model's record: a name that happens to
    // contain another model's name would hand it that monitor's verdict.
    if (const std::string_view id = id_de(i); !id.empty()) {
      for (const auto& e : edids)
        if (e.id == id) {
          tela.vrr = e.vrr;
          break;
        }
      continue;
    }
    // Every name contains the empty one: an unnamed monitor would take whatever record comes first.
    const std::string nome = base::minusculas(tela.nome);
    if (nome.empty()) continue;
    for (const auto& e : edids) {
      if (!e.nome) continue;
      const std::string do_edid = base::minusculas(acesso::aparar_brancos(*e.nome));
      if (do_edid.empty()) continue;
      if (contem(nome, do_edid) || contem(do_edid, nome)) {
        tela.vrr = e.vrr;
        break;
      }
    }
  }
  // With one screen and one record there is nothing to mix up, so they are paired even if the
  // names differ, unless the screen's id is known.
  if (telas.size() == 1 && edids.size() == 1 && telas[0].vrr == VrrDaTela::Desconhecido && id_de(0).empty())
    telas[0].vrr = edids[0].vrr;
}

PerfilDeHardware ler_perfil_de_hardware() {
  const acesso::ResumoDeHardware basico = acesso::resumo_de_hardware();
  PerfilDeHardware p;
  p.placa = listar_placas_de_video();

  std::vector<std::string> ids;
  for (const auto& m : acesso::listar_monitores(/*com_nomes=*/true)) {
    Tela t;
    t.nome = m.descricao;
    t.dispositivo = m.dispositivo;
    t.principal = m.principal;
    t.largura = m.largura;
    t.altura = m.altura;
    t.hz_atual = m.hz_atual;
    // Takes the last rate as the highest, so hz_disponiveis has to be in ascending order.
    t.hz_maximo = m.hz_disponiveis.empty() ? m.hz_atual : m.hz_disponiveis.back();
    ids.push_back(id_da_tela(m.dispositivo));
    p.telas.push_back(std::move(t));
  }
  casar_vrr(p.telas, ids, listar_telas());

  if (auto v = acesso::ler_valor_do_registro("HKLM", VERSAO_ATUAL, "CurrentBuildNumber");
      v && v->kind == mudancas::TipoDeValorAnterior::Text)
    p.windows_build = build_do_texto(v->texto);

  // Has to come before the profile is written and remembered, so that both copies carry NVIDIA's
  // own numbering.
  if (p.placa.fabricante == FabricanteDaPlaca::Nvidia && p.placa.driver)
    p.placa.driver = driver_na_numeracao_da_nvidia(*p.placa.driver);

  p.windows_modificado = acesso::detectar_windows_modificado();
  p.processador = basico.processador;
  p.nucleos_logicos = basico.processadores_logicos;
  p.memoria_gb = memoria_arredondada(basico.memoria_gb);
  p.disco_do_sistema = std::string(disco_em_texto(basico.disco_do_sistema));
  p.lido_em = base::agora_unix();

  gravar_hardware_json(p);
  // Age is measured on the monotonic clock, so changing the system date does not affect it;
  // lido_em carries the calendar time.
  guardar_ultimo_perfil_de_hardware(p, so::relogio().monotonico());
  return p;
}

PerfilDeHardware perfil_de_hardware_recente() {
  if (auto lembrado = copiar_ultimo_perfil_de_hardware();
      lembrado && perfil_ainda_vale(lembrado->instante, so::relogio().monotonico()))
    return std::move(lembrado->perfil);
  return ler_perfil_de_hardware();
}

}  // namespace quelmo::hardware
