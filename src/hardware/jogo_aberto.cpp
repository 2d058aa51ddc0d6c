/*
 * Finds the game that is open now, from the foreground detection or, failing that, from the
 * visible windows of catalogue games, and keeps its record in one slot tied to the platform.
 * `sondar_jogo_aberto` makes one pass: it compares what it finds with the process the caller names
 * and builds, stores and reports a full record only when a game opens. Building it reads the
 * anti-cheats, the hardware profile and the folders around the executable, then asks the
 * compatibility rules for their verdicts. The probe does not consult the slot to learn what was
 * open, so the caller must hand back the pid and start of the last game reported.
 */
#include "hardware/jogo_aberto.hpp"

#include <algorithm>

#include "acesso/jogos_e_anticheats.hpp"
#include "base/textos.hpp"
#include "base/vaga.hpp"
#include "hardware/sonda.hpp"
#include "jogos/primeiro_plano.hpp"
#include "so/plataforma.hpp"

namespace quelmo::hardware {
namespace {

// Only the searched name is lower-cased before the comparison, so a row written with capitals
// would never match.
constexpr ArquivoDeGeracao LINHAS_DE_GERACAO[] = {
    {"nvngx_dlssg.dll", "DLSS Frame Generation"},        {"sl.dlss_g.dll", "DLSS Frame Generation"},
    {"amd_fidelityfx_dx12.dll", "FSR Frame Generation"}, {"ffx_frameinterpolation_x64.dll", "FSR Frame Generation"},
    {"libxess_fg.dll", "XeSS Frame Generation"},
};

constexpr std::size_t MAXIMO_DE_ENTRADAS = 4000;
constexpr std::uint64_t AREA_MINIMA = 64000;  // a 320 × 200 window is not a game being played

constexpr Recurso RECURSOS_DO_JOGO[] = {
    Recurso::FrameBoostDoJogo,         Recurso::FrameBoostSmoothMotion, Recurso::FrameBoostAfmf,
    Recurso::FrameBoostQuelmo,         Recurso::BaixaLatenciaDoDriver,  Recurso::MiraNaTela,
    Recurso::MiraNaConfiguracaoDoJogo, Recurso::CoresDoMonitor,
};

// ultimo_jogo_aberto: the run's, kept while its platform lives, as the run's tasks pin it.
// Its own type: the platform keeps one value per type, and no other file may share this slot.
struct Slot : base::Vaga<JogoAberto> {};
Slot& slot() {
  return so::plataforma().pertences.obter<Slot>([] { return std::make_shared<Slot>(); });
}

// The game the probe settled on, before the record is built.
struct Achado {
  std::string executavel;
  std::string nome;  // display name of the detection
  // Without a path no folder is searched, and `geracao_propria` stays empty.
  std::optional<std::string> caminho;
  std::uint32_t pid = 0;
  std::uint64_t inicio_unix = 0;
};

// Empty both when the pid is absent and when the process list cannot be read; the answer does not
// tell the two apart.
std::optional<so::InformacaoDeProcesso> processo_de(std::uint32_t pid) {
  auto lista = so::informacao().processos();
  if (!lista) return std::nullopt;
  for (auto& p : *lista)
    if (p.pid == pid) return std::move(p);
  return std::nullopt;
}

JogoAberto montar(const Achado& a, const OpcoesDaSondagem& opcoes) {
  const std::optional<std::string> barrada = sobreposicao_barrada_pelos_anticheats(acesso::detectar_anticheats());
  const PerfilDeHardware perfil = perfil_de_hardware_recente();
  JogoAberto j;
  j.pid = a.pid;
  j.executavel = a.executavel;
  j.inicio_unix = a.inicio_unix;
  // A catalogue row supplies both the profile and the name; the detected name is used only for a
  // game outside the catalogue.
  if (const jogos::JogoDoCatalogo* linha = jogos::jogo_do_catalogo_pelo_executavel(a.executavel)) {
    j.perfil = *linha;
    j.no_catalogo = true;
    j.nome = std::string(linha->nome);
  } else {
    j.perfil = jogos::PERFIL_DE_JOGO_DESCONHECIDO;
    j.nome = a.nome;
  }
  if (a.caminho) j.geracao_propria = geracao_propria_do_jogo(*a.caminho);

  ContextoDeCompatibilidade c;
  c.sobreposicao_barrada = barrada;
  // An anti-cheat that bars overlays outranks the catalogue: the game's own overlay rule is read
  // only when no anti-cheat bars them, so at most one of the two context fields is filled.
  if (!barrada) {
    if (j.perfil.sobreposicao.tipo == jogos::Sobreposicao::Tipo::Barrada)
      c.sobreposicao_barrada = std::string(j.perfil.sobreposicao.motivo);
    else if (j.perfil.sobreposicao.tipo == jogos::Sobreposicao::Tipo::Desaconselhada)
      c.sobreposicao_desaconselhada = std::string(j.perfil.sobreposicao.motivo);
  }
  c.geracao_propria = !j.geracao_propria.empty();
  c.mira_no_jogo = j.perfil.mira_no_jogo;
  c.api = j.perfil.api;
  c.smooth_motion_pelo_driver = opcoes.smooth_motion_pelo_driver;
  c.fabricante = perfil.placa.fabricante;
  c.familia = perfil.placa.familia;
  // Both verdicts below read the same context, so every field of `c` has to be set before this
  // point.
  j.recursos = avaliar_recursos(std::vector<Recurso>(std::begin(RECURSOS_DO_JOGO), std::end(RECURSOS_DO_JOGO)), c);
  j.frame_boost_auto = item_do_frame_boost_auto(c);
  return j;
}

// The slot receives a copy before the record is moved into the result; swapping the two steps
// would store a moved-from record.
ResultadoDaSondagem abriu(const Achado& a, const OpcoesDaSondagem& opcoes, bool fechou_o_anterior) {
  JogoAberto j = montar(a, opcoes);
  guardar_jogo_aberto(j);
  return {ResultadoDaSondagem::Tipo::Abriu, std::move(j), fechou_o_anterior};
}

}  // namespace

// Constant initialisation lets static initialisers in other source files read this span whatever
// order they run in.
constinit const std::span<const ArquivoDeGeracao> ARQUIVOS_DE_GERACAO_DE_QUADROS{LINHAS_DE_GERACAO};

std::optional<std::string_view> tecnologia_do_arquivo(std::string_view nome_do_arquivo) {
  const std::string nome = base::minusculas(nome_do_arquivo);
  for (const auto& l : ARQUIVOS_DE_GERACAO_DE_QUADROS)
    if (l.arquivo == nome) return l.tecnologia;
  return std::nullopt;
}

void listar_arquivos_da_pasta(std::string_view pasta, std::vector<std::string>& nomes) {
  auto entradas = so::arquivos().listar(pasta);
  if (!entradas) return;
  std::size_t n = 0;
  for (const auto& e : *entradas) {
    // The count is per folder: entries 1 to 4000 are added and the next one ends the loop. A
    // search through two folders can therefore gather 8000 names.
    if (n++ == MAXIMO_DE_ENTRADAS) break;
    nomes.push_back(base::utf8_com_substituicao(e.nome));
  }
}

std::vector<std::string> geracao_propria_do_jogo(std::string_view caminho_do_executavel) {
  std::vector<std::string> nomes;
  const auto pasta = base::pasta_de(caminho_do_executavel);
  if (pasta && !pasta->empty()) {
    listar_arquivos_da_pasta(*pasta, nomes);
    // Libraries may sit one level above the executable. The emptiness test stops the climb when
    // there is no parent folder.
    if (const auto acima = base::pasta_de(*pasta); acima && !acima->empty()) listar_arquivos_da_pasta(*acima, nomes);
  }
  std::vector<std::string> tecnologias;
  for (const auto& n : nomes)
    if (auto t = tecnologia_do_arquivo(n)) tecnologias.emplace_back(*t);
  // `unique` drops only neighbouring repeats, so the sort must come first. With nvngx_dlssg.dll
  // and sl.dlss_g.dll both present, "DLSS Frame Generation" is left once.
  std::sort(tecnologias.begin(), tecnologias.end());
  tecnologias.erase(std::unique(tecnologias.begin(), tecnologias.end()), tecnologias.end());
  return tecnologias;
}

std::vector<CandidatoPorJanela> candidatos_por_janela(const std::vector<so::InformacaoDeProcesso>& processos) {
  std::vector<CandidatoPorJanela> candidatos;
  so::Janelas* janelas = so::janelas();
  if (!janelas) return candidatos;
  // Each window's owner, asked once.
  std::vector<std::pair<std::uint64_t, std::uint32_t>> donos;
  for (std::uint64_t w : janelas->de_topo()) donos.emplace_back(w, janelas->pid_da_janela(w));
  for (const auto& p : processos) {
    const std::string nome = base::utf8_com_substituicao(p.nome);
    // The catalogue test comes before any window is measured, so processes outside the catalogue
    // cost one name lookup each.
    if (!jogos::jogo_do_catalogo_pelo_executavel(nome)) continue;
    std::optional<std::uint64_t> maior;
    bool falhou = false;
    for (const auto& [w, dono] : donos) {
      if (dono != p.pid || !janelas->visivel(w)) continue;
      // The client rectangle, then its mapping to the screen: both must answer for the window to count.
      const auto cliente = janelas->retangulo_do_cliente(w);
      if (!cliente || !janelas->cliente_para_tela(w, {cliente->esquerda, cliente->topo})) {
        // One window that cannot be measured discards the whole process, even if an earlier window
        // of it gave an area.
        falhou = true;
        break;
      }
      // Widening before the subtraction keeps it from overflowing at extreme coordinates, and a
      // reversed rectangle counts as 0 instead of turning into a huge unsigned size.
      const std::uint64_t largura = static_cast<std::uint64_t>(
          std::max<std::int64_t>(0, static_cast<std::int64_t>(cliente->direita) - cliente->esquerda));
      const std::uint64_t altura = static_cast<std::uint64_t>(
          std::max<std::int64_t>(0, static_cast<std::int64_t>(cliente->baixo) - cliente->topo));
      const std::uint64_t area = largura * altura;
      if (!maior || area > *maior) maior = area;
    }
    // `maior` is empty when the process has no visible window. The limit itself is excluded: 320 ×
    // 200 = 64000 is dropped, 321 × 200 = 64200 is kept.
    if (falhou || !maior || *maior <= AREA_MINIMA) continue;
    CandidatoPorJanela c;
    c.executavel = nome;
    c.pid = p.pid;
    c.area = *maior;
    c.inicio_unix = p.inicio_unix;
    if (!p.caminho.empty()) c.caminho = p.caminho;
    candidatos.push_back(std::move(c));
  }
  return candidatos;
}

// The stages are ordered: the foreground decides first, the earlier game's survival is checked
// only when no foreground game is found, and windows are searched only when no earlier game was
// given. A pass that answers Fechou therefore opens nothing; a window candidate waits for a later
// pass with `anterior` empty.
ResultadoDaSondagem sondar_jogo_aberto(std::optional<ProcessoDoJogo> anterior, const OpcoesDaSondagem& opcoes) {
  using Tipo = ResultadoDaSondagem::Tipo;
  if (auto detectado = jogos::detectar_jogo_em_primeiro_plano()) {
    const ProcessoDoJogo este{detectado->pid, detectado->inicio_unix};
    // The default result is Igual. Pid and start must both match: the same pid with a new start
    // falls through and is reported as a new game.
    if (anterior && *anterior == este) return {};
    Achado a{detectado->executavel, detectado->nome, detectado->caminho, detectado->pid, detectado->inicio_unix};
    return abriu(a, opcoes, anterior.has_value());
  }
  if (anterior) {
    // Still running behind another window is still open; the same pid with another start is not it.
    const auto p = processo_de(anterior->pid);
    if (p && p->inicio_unix == anterior->inicio_unix) return {};
    guardar_jogo_aberto(std::nullopt);
    return {Tipo::Fechou, std::nullopt, false};
  }
  auto processos = so::informacao().processos();
  if (!processos) return {};
  // The owner of the foreground window was just judged by the foreground rules (too young, too small,
  // an idle 3D engine): its window does not make it a game by the back door.
  std::uint32_t na_frente = 0;
  if (so::Janelas* janelas = so::janelas())
    if (const std::uint64_t w = janelas->em_primeiro_plano()) na_frente = janelas->pid_da_janela(w);
  const auto candidatos = candidatos_por_janela(*processos);
  // Points into `candidatos`, which must stay alive and unchanged until the fields are copied
  // below.
  const CandidatoPorJanela* escolhido = nullptr;
  // On equal areas the candidate later in the process list wins.
  for (const auto& c : candidatos)
    if (c.pid != na_frente && (!escolhido || c.area >= escolhido->area)) escolhido = &c;
  if (!escolhido) return {};
  const jogos::JogoDoCatalogo* linha = jogos::jogo_do_catalogo_pelo_executavel(escolhido->executavel);
  // A window candidate carries no display name, so the name comes from its catalogue row.
  Achado a{escolhido->executavel, linha ? std::string(linha->nome) : std::string(), escolhido->caminho, escolhido->pid,
           escolhido->inicio_unix};
  return abriu(a, opcoes, false);
}

std::optional<JogoAberto> ler_jogo_aberto() { return slot().ler(); }

// The window search here neither skips the foreground window's owner nor stores what it finds, so
// a game still too young for the foreground rules can be answered without the probe's state
// changing.
std::optional<JogoEmExecucao> jogo_em_execucao() {
  if (auto j = ler_jogo_aberto()) return JogoEmExecucao{j->pid, j->executavel};
  auto processos = so::informacao().processos();
  if (!processos) return std::nullopt;
  const auto candidatos = candidatos_por_janela(*processos);
  const CandidatoPorJanela* escolhido = nullptr;
  // On equal areas the candidate earlier in the process list is kept.
  for (const auto& c : candidatos)
    if (!escolhido || c.area > escolhido->area) escolhido = &c;
  if (!escolhido) return std::nullopt;
  return JogoEmExecucao{escolhido->pid, escolhido->executavel};
}

void guardar_jogo_aberto(std::optional<JogoAberto> jogo) { slot().guardar(std::move(jogo)); }

json::JsonOrdenado serializar_jogo_aberto(const std::optional<JogoAberto>& jogo) {
  using J = json::JsonOrdenado;
  if (!jogo) return J(nullptr);
  J geracao = J::array();
  for (const auto& g : jogo->geracao_propria) geracao.push_back(g);
  J recursos = J::array();
  for (const auto& r : jogo->recursos) recursos.push_back(item_para_json(r));
  J j = J::object();
  j["pid"] = jogo->pid;
  j["executavel"] = jogo->executavel;
  j["nome"] = jogo->nome;
  j["perfil"] = jogos::serializar_jogo_do_catalogo(jogo->perfil);
  j["no_catalogo"] = jogo->no_catalogo;
  j["geracao_propria"] = std::move(geracao);
  j["recursos"] = std::move(recursos);
  // The key is written as null when there is no verdict, so a reader finds it in every record.
  j["frame_boost_auto"] = jogo->frame_boost_auto ? item_para_json(*jogo->frame_boost_auto) : J(nullptr);
  return j;
}

}  // namespace quelmo::hardware
