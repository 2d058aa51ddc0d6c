/*
 * Turns crosshair settings from JSON into a checked record and out again as JSON, a console line
 * or a page fragment, then runs the crosshair window. Opening fills one slot with the game, a stop
 * flag and a shared config, and starts a thread that keeps the window centred, scaled, and shown
 * or hidden. Updates write the shared config; a stop raises the flag and empties the slot. The
 * slot's lock comes before a config's lock wherever both are held, and window calls are made
 * outside the config's lock.
 */
#include "overlay/mira.hpp"

#include <fmt/format.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include <nlohmann/json.hpp>

#include "base/json.hpp"
#include "base/textos.hpp"
#include "hardware/jogo_aberto.hpp"
#include "overlay/desenho_da_mira.hpp"
#include "overlay/janela_do_jogo.hpp"
#include "so/plataforma.hpp"

namespace quelmo::overlay {

using namespace std::chrono_literals;

// ---- The settings ----

namespace {

// The order is a contract: ler_campo switches on these indexes, a list is read by position, and
// mira_em_json pairs its values with them. A new or moved field has to change in all these places.
constexpr std::array<std::string_view, 8> CAMPOS = {"estilo",   "cor",       "tamanho",  "espessura",
                                                    "abertura", "opacidade", "contorno", "esconder_ao_mirar"};
constexpr std::array<std::string_view, 5> ESTILOS = {"ponto", "cruz", "cruz-ponto", "circulo", "t"};

// Checks the JSON type of field i and stores it. Indexes 0 and 1 are texts, 2 to 5 numbers and the
// rest booleans; the number pointers start at index 2, so i = 4 lands on alvos[2], the abertura.
Resultado<void> ler_campo(Mira& m, std::size_t i, const nlohmann::json& v) {
  const std::string_view campo = CAMPOS[i];
  auto errado = [&](std::string_view tipo) { return falha(fmt::format("{} precisa ser {}", campo, tipo)); };
  switch (i) {
    case 0:
    case 1:
      if (!v.is_string()) return errado("um texto");
      (i == 0 ? m.estilo : m.cor) = v.get<std::string>();
      return {};
    case 2:
    case 3:
    case 4:
    case 5: {
      if (!v.is_number()) return errado("um número");
      double* alvos[] = {&m.tamanho, &m.espessura, &m.abertura, &m.opacidade};
      *alvos[i - 2] = v.get<double>();
      return {};
    }
    default:
      if (!v.is_boolean()) return errado("true ou false");
      (i == 6 ? m.contorno : m.esconder_ao_mirar) = v.get<bool>();
      return {};
  }
}

double no_intervalo(double x, double minimo, double maximo) {
  // Tested first because std::clamp would hand a NaN back unchanged. An infinity also becomes the
  // minimum, even a positive one: an infinite tamanho ends as 1, not 40.
  if (!std::isfinite(x)) return minimo;
  return std::clamp(x, minimo, maximo);
}

bool hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

}  // namespace

Resultado<Mira> mira_de_json(const nlohmann::json& j) {
  Mira m;
  m.esconder_ao_mirar = false;
  if (j.is_array()) {
    // Seven values leave out the last field, esconder_ao_mirar, which then keeps the false set
    // above.
    if (j.size() < 7 || j.size() > 8) return falha("a mira em lista leva 7 ou 8 valores");
    for (std::size_t i = 0; i < j.size(); ++i)
      if (auto r = ler_campo(m, i, j[i]); !r) return std::unexpected(std::move(r.error()));
    return m;
  }
  if (!j.is_object()) return falha("a mira precisa ser um objeto");
  for (std::size_t i = 0; i < CAMPOS.size(); ++i) {
    auto it = j.find(std::string(CAMPOS[i]));
    if (it == j.end()) {
      if (i == 7) continue;
      return falha(fmt::format("falta {} na mira", CAMPOS[i]));
    }
    if (auto r = ler_campo(m, i, *it); !r) return std::unexpected(std::move(r.error()));
  }
  return m;
}

Resultado<Mira> conferir_mira(const Mira& m) {
  if (std::find(ESTILOS.begin(), ESTILOS.end(), m.estilo) == ESTILOS.end())
    return falha("estilo de mira desconhecido: " + m.estilo);
  if (m.cor.size() != 7 || m.cor[0] != '#' || !std::all_of(m.cor.begin() + 1, m.cor.end(), hex))
    return falha("a cor da mira precisa ser #rrggbb");
  // Works on a copy, so the caller's record stays as it was. A cor of "#FF00aa" comes back as
  // "#ff00aa", and an espessura of 12 as 8.
  Mira r = m;
  for (char& c : r.cor)
    if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
  r.tamanho = no_intervalo(m.tamanho, 1, 40);
  r.espessura = no_intervalo(m.espessura, 0.5, 8);
  r.abertura = no_intervalo(m.abertura, 0, 20);
  r.opacidade = no_intervalo(m.opacidade, 0.1, 1);
  return r;
}

std::string mira_em_json(const Mira& m) {
  // In CAMPOS' order, as ler_campo reads them.
  const std::array<json::JsonOrdenado, CAMPOS.size()> valores = {
      m.estilo, m.cor, m.tamanho, m.espessura, m.abertura, m.opacidade, m.contorno, m.esconder_ao_mirar};
  json::JsonOrdenado j;
  for (std::size_t i = 0; i < CAMPOS.size(); ++i) j[std::string(CAMPOS[i])] = valores[i];
  return json::escrever_json_compacto(j);
}

std::string numero_curto(double x) {
  // Formatting the absolute value and putting the sign back by hand keeps the minus of a value
  // that rounds to zero. Stripping zeros stops at the point, so 10 goes "10.0", "10.", "10" and
  // keeps its own zero.
  std::string t = fmt::format("{:.1f}", std::abs(x));
  if (x < 0) t.insert(t.begin(), '-');
  while (!t.empty() && t.back() == '0') t.pop_back();
  if (!t.empty() && t.back() == '.') t.pop_back();
  if (t.empty() || t == "-") t += "0";
  return t;
}

// Needs a crosshair that passed conferir_mira: std::stoi throws on a cor without hex digits. With
// tamanho 10, espessura 2, abertura 4 and opacidade 1 the line carries size 5, thickness 1, gap 0
// and alpha 255.
std::string texto_cs2_da_mira(const Mira& m) {
  auto componente = [&](std::size_t i) { return std::stoi(m.cor.substr(i, 2), nullptr, 16); };
  const bool ponto = m.estilo == "ponto";
  const bool com_ponto = ponto || m.estilo == "cruz-ponto" || m.estilo == "circulo";
  const std::string linhas[] = {
      "cl_crosshairstyle 4",
      "cl_crosshairsize " + (ponto ? std::string("0") : numero_curto(m.tamanho * 0.5)),
      "cl_crosshairthickness " + numero_curto(m.espessura * 0.5),
      "cl_crosshairgap " + numero_curto(m.abertura - 4),
      fmt::format("cl_crosshairdot {}", com_ponto ? 1 : 0),
      fmt::format("cl_crosshair_t {}", m.estilo == "t" ? 1 : 0),
      fmt::format("cl_crosshair_drawoutline {}", m.contorno ? 1 : 0),
      "cl_crosshair_outlinethickness 1",
      "cl_crosshaircolor 5",
      fmt::format("cl_crosshaircolor_r {}", componente(1)),
      fmt::format("cl_crosshaircolor_g {}", componente(3)),
      fmt::format("cl_crosshaircolor_b {}", componente(5)),
      "cl_crosshairusealpha 1",
      fmt::format("cl_crosshairalpha {}", static_cast<long>(std::round(m.opacidade * 255))),
  };
  std::string t;
  for (const auto& l : linhas) {
    if (!t.empty()) t += "; ";
    t += l;
  }
  return t;
}

std::string fragmento_da_mira(const Mira& m) {
  std::string b = base::para_base64(mira_em_json(m));
  // Plain base64 uses + and /, which the base64url alphabet replaces with - and _; whoever decodes
  // the fragment has to reverse this.
  for (char& c : b) {
    if (c == '+') c = '-';
    if (c == '/') c = '_';
  }
  while (!b.empty() && b.back() == '=') b.pop_back();
  return b;
}

// ---- The running crosshair ----

namespace {

// Shared by the slot and the following thread, so either may let go of it first. The lock guards
// both mira and escala.
struct ConfigCompartilhada {
  std::mutex trava;
  Mira mira;
  double escala = 1.0;  // of the monitor the last picture was drawn for
};

struct MiraAtiva {
  std::string jogo;
  // Doubles as the identity of a run: comparing this pointer tells whether the slot still belongs
  // to the same thread.
  std::shared_ptr<std::atomic<bool>> parar;
  std::shared_ptr<ConfigCompartilhada> config;
};

struct Miras {
  std::mutex trava;  // mira_ativa; taken before a config's own lock
  std::optional<MiraAtiva> ativa;
  // Held through a whole opening, and taken before trava.
  std::mutex trava_da_abertura;
  ThreadsDasJanelas threads;
};

Miras& miras() {
  return so::plataforma().pertences.obter<Miras>([] { return std::make_shared<Miras>(); });
}

struct InicioDaMira {
  AlcaDaCasca alca;
  std::shared_ptr<JanelaPorCima> janela;
  std::uint32_t pid = 0;
  std::shared_ptr<std::atomic<bool>> parar;
  std::shared_ptr<ConfigCompartilhada> config;
};

// Body of the following thread, one round about every 30 ms. It ends when the flag is raised, when
// its window is gone or replaced under the label, or when the game is no longer the open one; the
// cleanup after the loop runs in each case.
void acompanhar_mira(const InicioDaMira& s) {
  auto& rel = so::relogio();
  std::optional<std::pair<std::int32_t, std::int32_t>> ultima;
  bool mostrada = false;
  std::uint64_t sem_janela = 0;
  // Asks the host only on a change from shown to hidden, so repeated rounds send no further
  // requests.
  auto esconder = [&] {
    if (mostrada) (void)s.janela->esconder();
    mostrada = false;
  };
  for (;;) {
    if (s.parar->load()) break;
    rel.dormir(30ms);
    // Checked again because a stop may have come during the sleep; without it the round would go
    // on to move or show a window already being closed.
    if (s.parar->load()) break;
    auto atual = s.alca->janela(ROTULO_DA_MIRA);
    if (!atual || atual->identidade() != s.janela->identidade()) break;
    const auto area = janela_do_jogo(s.pid);
    if (!area) {
      esconder();
      // A missing area may be passing, such as a minimised game, so the costlier look at the open
      // game is made on every 33rd round in a row without one: 33 x 30 ms is about a second.
      // Finding the area again resets the count.
      if (++sem_janela % 33 == 0) {
        const auto jogo = hardware::ler_jogo_aberto();
        if (!jogo || jogo->pid != s.pid) break;
      }
      continue;
    }
    // Centre of the client area less half the window's side. An area at x = 100 that is 1920 wide
    // has its centre at 1060, and the window starts LADO_DA_MIRA / 2 to the left of that.
    const std::pair<std::int32_t, std::int32_t> alvo{area->x + area->largura / 2 - LADO_DA_MIRA / 2,
                                                     area->y + area->altura / 2 - LADO_DA_MIRA / 2};
    // ultima is empty at first, so the first area found sets the position; after that a still game
    // costs no move.
    if (alvo != ultima) {
      (void)s.janela->posicao_px(alvo.first, alvo.second);
      ultima = alvo;
    }
    // The window keeps its pixels; the crosshair in it is drawn at its monitor's scale, as the page.
    if (const double escala = s.janela->escala(); escala != s.config->escala) {
      Mira mira;
      {
        std::lock_guard g(s.config->trava);
        // Written under the lock because atualizar_mira reads it there. Once the thread runs, it
        // alone writes escala, which is why the comparison above needs no lock.
        s.config->escala = escala;
        mira = s.config->mira;
      }
      (void)s.janela->desenhar(desenho_da_mira(mira, escala));
    }
    bool esconder_ao_mirar;
    {
      std::lock_guard g(s.config->trava);
      esconder_ao_mirar = s.config->mira.esconder_ao_mirar;
    }
    so::Janelas* js = so::janelas();
    const bool mirando = esconder_ao_mirar && js && js->botao_direito_apertado();
    // Hidden while another window is in front, while the right button is held and the setting asks
    // for it, or in exclusive full screen. The button is not read when the setting is off.
    if (!jogo_em_frente(s.pid) || mirando || em_tela_cheia_exclusiva()) {
      esconder();
    } else if (!mostrada) {
      (void)s.janela->mostrar();
      mostrada = true;
    }
    sem_janela = 0;
  }
  fechar_janela(*s.alca, ROTULO_DA_MIRA, s.janela->identidade());
  auto& m = miras();
  std::lock_guard g(m.trava);
  // A newer crosshair may already fill the slot; comparing the flags keeps this ending thread from
  // clearing it.
  if (m.ativa && m.ativa->parar == s.parar) m.ativa.reset();
}

}  // namespace

EstadoDaMira estado_da_mira() {
  auto& m = miras();
  std::lock_guard g(m.trava);
  EstadoDaMira e;
  if (m.ativa) {
    e.ligada = true;
    e.jogo = m.ativa->jogo;
  }
  return e;
}

// Doesn't wait for the thread, which sees the flag at its next check. With a null alca the run is
// still stopped and the slot emptied, and the thread closes its own window on the way out.
void parar_mira(const AlcaDaCasca& alca) {
  auto& m = miras();
  {
    std::lock_guard g(m.trava);
    if (m.ativa) m.ativa->parar->store(true);
    m.ativa.reset();
  }
  if (alca) fechar_janela(*alca, ROTULO_DA_MIRA);
}

Resultado<void> abrir_janela_da_mira(const AlcaDaCasca& alca, std::uint32_t pid, std::string jogo, const Mira& mira) {
  auto& m = miras();
  // Keeps two openings from interleaving between the stop and the new window, which share one
  // label. m.trava can't be held here instead, since parar_mira takes it and std::mutex is not
  // recursive.
  std::lock_guard abertura(m.trava_da_abertura);
  parar_mira(alca);
  if (!alca) return falha("O QUELMO ainda está abrindo: tente de novo em um segundo.");
  auto d = titulo_da_janela(nova_janela_web(std::string(ROTULO_DA_MIRA), "/mira.html#" + fragmento_da_mira(mira)),
                            "Mira do QUELMO");
  d.largura = LADO_DA_MIRA;
  d.altura = LADO_DA_MIRA;
  auto janela = alca->criar(d);
  if (!janela) return falha("Não consegui abrir a janela da mira: " + janela.error());
  if (auto r = (*janela)->ignorar_mouse(); !r) return std::unexpected(std::move(r.error()));
  (void)(*janela)->tamanho_px(LADO_DA_MIRA, LADO_DA_MIRA);
  // A window the program draws has its picture before it is first shown; a page has its fragment.
  const double escala = (*janela)->escala();
  (void)(*janela)->desenhar(desenho_da_mira(mira, escala));

  InicioDaMira s{alca, *janela, pid, std::make_shared<std::atomic<bool>>(false), std::make_shared<ConfigCompartilhada>()};
  s.config->mira = mira;
  s.config->escala = escala;
  {
    // The slot is filled before the thread starts, so a thread that ends at once finds its own
    // entry to clear.
    std::lock_guard g(m.trava);
    m.ativa = MiraAtiva{std::move(jogo), s.parar, s.config};
  }
  if (auto r = m.threads.lancar([s] { acompanhar_mira(s); }); !r) {
    {
      std::lock_guard g(m.trava);
      // Another call may have stopped this run or emptied the slot meanwhile, so it is cleared
      // only if the flag is still this run's; the window is closed by identity for the same
      // reason.
      if (m.ativa && m.ativa->parar == s.parar) m.ativa.reset();
    }
    fechar_janela(*alca, ROTULO_DA_MIRA, s.janela->identidade());
    return falha("Não consegui abrir a janela da mira: o sistema não deu uma thread para ela (" + r.error() + ")");
  }
  return {};
}

// Stores the settings for later redraws by the thread, then reaches the window both as a page, by
// script, and as a picture. Failures of either are dropped, so the result is a success even when
// no window is found.
Resultado<void> atualizar_mira(const AlcaDaCasca& alca, const Mira& conferida) {
  auto& m = miras();
  std::shared_ptr<JanelaPorCima> janela;
  double escala = 1.0;
  {
    std::lock_guard g(m.trava);
    if (!m.ativa) return {};
    {
      std::lock_guard gc(m.ativa->config->trava);
      m.ativa->config->mira = conferida;
      escala = m.ativa->config->escala;
    }
    if (alca) janela = alca->janela(ROTULO_DA_MIRA);
  }
  // The page is reached after the slot's lock is let go: a slow script never holds up a stop.
  if (janela) {
    (void)janela->avaliar_script("window.mira && window.mira(" + mira_em_json(conferida) + ")");
    (void)janela->desenhar(desenho_da_mira(conferida, escala));
  }
  return {};
}

namespace teste {
bool esperar_fim_das_miras() { return miras().threads.esperar_todas(); }
}  // namespace teste

}  // namespace quelmo::overlay
