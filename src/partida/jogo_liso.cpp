/*
 * Captures a running game's frames and turns the summary into cap advice, a check of the cap the
 * driver holds and a warning about how the frames reach the screen. analisar_jogo_liso drives this
 * in order: process, capture, stored base, advice, driver cap, then the window scan, whose names
 * feed the screen warning. analise_para_json lays the result out for output. The two acceptance
 * checks at the end stand apart from the measuring: they test an executable's name and its full
 * path, and the path check also asks the file system about links. No mutable state is held here
 * between calls.
 */
#include "partida/jogo_liso.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "base/textos.hpp"
#include "driver/ajustes_nvidia.hpp"
#include "frame_boost/escolhas.hpp"
#include "gerador/janela_do_processo.hpp"
#include "gerador/processo_pelo_nome.hpp"
#include "jogos/titulo_do_jogo.hpp"
#include "medicao/captura.hpp"
#include "partida/frame_boost_no_jogo.hpp"
#include "so/arquivos.hpp"
#include "so/plataforma.hpp"
#include "so/tempo.hpp"

namespace quelmo::partida {

namespace {

using json::JsonOrdenado;

// Entries must be lower case, since they are compared with an already lower-cased process name.
constexpr std::array<std::string_view, 7> NUNCA_POR_CIMA = {
    "dwm.exe",           "explorer.exe",           "searchhost.exe",
    "brevane.exe",       "textinputhost.exe",      "shellexperiencehost.exe",
    "startmenuexperiencehost.exe"};

std::string juntar_nomes(const std::vector<std::string>& nomes) {
  std::string r;
  for (const auto& n : nomes) r += (r.empty() ? "" : ", ") + n;
  return r;
}

// The game's stem: its lower-cased name up to the first space, "." or "_", when longer than 2.
std::string radical_do_processo_do_jogo(std::string_view nome) {
  const std::string baixo = base::minusculas_ascii(nome);
  const std::string r = baixo.substr(0, baixo.find_first_of(" ._"));
  // "FiveM_GTAProcess.exe" gives "fivem"; "hl.exe" gives an empty stem, because two letters would
  // match too many unrelated programs.
  return r.size() > 2 ? r : std::string();
}

std::optional<so::Retangulo> monitor_do_jogo(std::uint32_t pid) {
  so::Janelas* j = so::janelas();
  if (!j) return std::nullopt;
  const gerador::BuscaDeJanela b = gerador::janela_do_processo(pid);
  // A missing window, or one no larger than the minimum area, does not tell where the game is
  // shown, so the search falls through to the primary monitor.
  if (b.achou && b.area > gerador::AREA_MINIMA_DA_JANELA) return j->monitor_da_janela(b.janela);
  // The primary monitor: the one at the desktop's origin.
  for (const std::uint64_t w : j->de_topo())
    if (const auto r = j->monitor_da_janela(w); r && r->esquerda == 0 && r->topo == 0) return r;
  return std::nullopt;
}

}  // namespace

std::vector<std::string> janelas_por_cima_do_jogo(std::uint32_t pid, std::string_view nome_do_processo) {
  std::vector<std::string> nomes;
  so::Janelas* j = so::janelas();
  const auto monitor = monitor_do_jogo(pid);
  if (!j || !monitor) return nomes;
  // One process list serves the whole scan, so window owners are looked up in it without asking
  // the system again for each window.
  const auto processos = so::informacao().processos();
  const std::string radical = radical_do_processo_do_jogo(nome_do_processo);
  for (const std::uint64_t w : j->de_topo()) {
    if (!j->visivel(w) || !j->sempre_por_cima(w)) continue;
    const std::uint32_t dono = j->pid_da_janela(w);
    if (dono == pid) continue;
    std::string nome;
    if (processos)
      for (const auto& p : *processos)
        if (p.pid == dono) nome = p.nome;
    const std::string baixo = base::minusculas_ascii(nome);
    // Skips the game's own helper processes: with the stem "fivem", a window of "fivem.exe" is
    // left out though its pid differs. The empty test matters because every name starts with an
    // empty string.
    if (!radical.empty() && baixo.starts_with(radical)) continue;
    if (std::find(NUNCA_POR_CIMA.begin(), NUNCA_POR_CIMA.end(), baixo) != NUNCA_POR_CIMA.end()) continue;
    const auto r = j->retangulo(w);
    if (!r) continue;
    // Widened before subtracting, so the width and the sums in the overlap test below are computed
    // in 64 bits.
    const std::int64_t largura = static_cast<std::int64_t>(r->direita) - r->esquerda;
    const std::int64_t altura = static_cast<std::int64_t>(r->baixo) - r->topo;
    if (largura < 1 || altura < 1 || monitor->direita - monitor->esquerda < 1 || monitor->baixo - monitor->topo < 1)
      continue;
    // Strict comparisons, so touching edges do not count: a window at -1920 with width 1920 ends
    // at 0 and is not over a monitor that starts at 0.
    if (!(r->esquerda + largura > monitor->esquerda && r->esquerda < monitor->direita &&
          r->topo + altura > monitor->topo && r->topo < monitor->baixo))
      continue;
    // A program with several such windows is listed once, under the spelling found first.
    if (std::any_of(nomes.begin(), nomes.end(), [&](const std::string& n) { return base::minusculas_ascii(n) == baixo; }))
      continue;
    nomes.push_back(nome);
  }
  return nomes;
}

std::optional<std::string> aviso_da_tela(medicao::ModoDeApresentacao apresentacao, medicao::Gargalo gargalo,
                                         const std::vector<std::string>& por_cima) {
  // The copied mode comes first because its advice is to go full screen, which is when a window on
  // top starts to matter; the names are then added to the same text. In other modes the names
  // alone produce a warning, and with no names there is none.
  if (apresentacao == medicao::ModoDeApresentacao::Copiada) {
    std::string t = "O jogo está em janela e o Windows copia cada quadro antes de mostrar.";
    t += gargalo == medicao::Gargalo::Cpu
             ? " Isso gasta processador, que é o que falta neste jogo: no FiveM medido, 61 fps em janela e 85 em tela cheia."
             : " Em tela cheia o quadro vai direto ao monitor, com menos atraso.";
    t += " Use tela cheia na resolução do monitor.";
    if (!por_cima.empty())
      t += " Antes, feche " + juntar_nomes(por_cima) +
           ": fica sempre por cima do jogo e, em tela cheia, faz o jogo minimizar sozinho.";
    return t;
  }
  if (!por_cima.empty())
    return "Se o jogo minimiza sozinho em tela cheia, é " + juntar_nomes(por_cima) +
           ": fica sempre por cima do jogo. Feche antes de jogar.";
  return std::nullopt;
}

JsonOrdenado analise_para_json(const AnaliseDoJogoLiso& a) {
  const auto& c = a.conselho;
  JsonOrdenado j{{"fps_agora", c.fps_agora},
                 {"hz", c.hz},
                 {"teto", c.teto ? JsonOrdenado(*c.teto) : JsonOrdenado(nullptr)},
                 {"multiplicador_do_boost", c.multiplicador_do_boost},
                 {"trancos_por_minuto", c.trancos_por_minuto},
                 {"motivo", c.motivo},
                 {"teto_no_driver", a.teto_no_driver ? JsonOrdenado(*a.teto_no_driver) : JsonOrdenado(nullptr)},
                 {"aviso_do_teto", a.aviso_do_teto ? JsonOrdenado(*a.aviso_do_teto) : JsonOrdenado(nullptr)},
                 {"tela", nullptr}};
  // Replaces the null set above, so the key "tela" is present whether or not the screen was
  // examined.
  if (a.tela)
    j["tela"] = {{"apresentacao", medicao::nome_do_modo(a.tela->apresentacao)},
                 {"modo", a.tela->modo},
                 {"por_cima", a.tela->por_cima},
                 {"aviso", a.tela->aviso ? JsonOrdenado(*a.tela->aviso) : JsonOrdenado(nullptr)}};
  return j;
}

Resultado<AnaliseDoJogoLiso> analisar_jogo_liso(std::string_view executavel) {
  const auto processo = gerador::achar_processo_pelo_nome(executavel);
  if (!processo) return falha(fmt::format("Abra o {} e entre na partida antes de medir.", jogos::titulo_do_jogo(executavel)));
  auto medida = medicao::medir_com_presentmon(processo->pid, processo->nome, 20);
  if (!medida) return falha(medida.error());
  const medicao::Resumo& r = medida->resumo;
  // Zero stands for a refresh rate that could not be found, and is passed on as such to the
  // advice.
  const std::uint32_t hz = hz_do_monitor_do_jogo(processo->pid).value_or(0);

  // The base is stored as soon as the capture succeeds. A failed write is ignored on purpose of
  // the cast below, so the player still gets the analysis.
  frame_boost::BaseMedida base{r.fps_do_jogo_mediana, r.apresentacao, base::agora_unix()};
  (void)frame_boost::guardar_base_medida(executavel, base);

  AnaliseDoJogoLiso a;
  a.conselho = frame_boost::aconselhar_teto_liso(r.fps_do_jogo_mediana, hz, r.engasgos_por_minuto);
  a.teto_no_driver = driver::ler_limite_de_fps_nvidia(executavel);
  // Warns only when both caps are known and differ. With 117 recorded and 60 in the driver the
  // text adds ", que trava em 60"; with 0 in the driver that clause is left out.
  if (const auto gravado = teto_gravado_do_jogo(executavel); gravado && a.teto_no_driver && *gravado != *a.teto_no_driver)
    a.aviso_do_teto = fmt::format(
        "O teto de {} fps que o QUELMO gravou antes não chegava ao jogo: ele usa outro perfil no driver{}. Travar de "
        "novo grava no perfil certo.",
        *gravado, *a.teto_no_driver != 0 ? fmt::format(", que trava em {}", *a.teto_no_driver) : std::string());
  TelaDoJogo t;
  t.apresentacao = r.apresentacao;
  t.modo = r.modo_de_apresentacao;
  // Must be filled before the warning, which names these programs.
  t.por_cima = janelas_por_cima_do_jogo(processo->pid, processo->nome);
  t.aviso = aviso_da_tela(r.apresentacao, r.gargalo, t.por_cima);
  a.tela = std::move(t);
  return a;
}

bool executavel_aceito_para_o_teto(std::string_view executavel) {
  // The length test refuses a bare ".exe" with no name before it.
  if (executavel.size() <= 4 || !base::minusculas_ascii(executavel).ends_with(".exe")) return false;
  // Read as unsigned so that the bytes of accented UTF-8 letters, 0x80 and up, are not taken for
  // negative values below 0x20.
  for (const unsigned char c : executavel)
    if (c < 0x20 || c == 0x7f || c == '\\' || c == '/' || c == '"' || c == '\'' || c == ':') return false;
  return base::utf8_valido(executavel);
}

std::optional<std::string> caminho_aceito_para_o_teto(std::string_view executavel, std::optional<std::string> caminho) {
  if (!caminho) return std::nullopt;
  const std::string& c = *caminho;
  // "X:\dir\game.exe" only: one drive, single backslashes, no "." or ".." step, nothing a control byte.
  if (c.size() < 4 || !std::isalpha(static_cast<unsigned char>(c[0])) || c[1] != ':' || c[2] != '\\') return std::nullopt;
  // The backslash is let through here, as it separates the steps checked below.
  for (const unsigned char ch : c)
    if (ch < 0x20 || ch == 0x7f || ch == '/' || ch == '"' || ch == '*' || ch == '?' || ch == '<' || ch == '>' ||
        ch == '|')
      return std::nullopt;
  // The search starts at index 2 to pass over the drive's own colon; a later one, as in
  // "C:\a.exe:b", would name a stream of the file.
  if (c.find(':', 2) != std::string::npos || !base::utf8_valido(c)) return std::nullopt;
  // These views point into the text held by caminho, which must stay unchanged until the loops are
  // done.
  std::vector<std::string_view> partes;
  std::string_view resto = std::string_view(c).substr(3);
  while (true) {
    const auto i = resto.find('\\');
    const std::string_view parte = resto.substr(0, i);
    // An empty step comes from a doubled or trailing backslash. Windows drops a final dot or space
    // from a name, so such a step would be a second spelling of another path.
    if (parte.empty() || parte == "." || parte == ".." || parte.back() == '.' || parte.back() == ' ')
      return std::nullopt;
    partes.push_back(parte);
    if (i == std::string_view::npos) break;
    resto = resto.substr(i + 1);
  }
  if (base::minusculas_ascii(partes.back()) != base::minusculas_ascii(executavel)) return std::nullopt;
  // No step of the way may be a link: the driver profile must name the file itself.
  std::string prefixo = c.substr(0, 2);
  // For "C:\jogos\a.exe" this asks about "C:\jogos" and then the whole path, so a linked folder is
  // refused as well as a linked file.
  for (const auto parte : partes) {
    prefixo += "\\";
    prefixo += parte;
    if (const auto m = so::arquivos().metadados(prefixo); m && m->link) return std::nullopt;
  }
  return caminho;
}

}  // namespace quelmo::partida
