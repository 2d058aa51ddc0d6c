/*
 * Measures how often the mouse reports and examines the pointer settings that alter its movement.
 * medir_taxa_do_mouse collects timestamped reports through a window of its own, keeps the
 * intervals of one device and hands them to avaliar_intervalos_do_mouse, which derives the rate,
 * its steadiness and the advice. examinar_caminho_do_mouse combines a rate from intervals it is
 * given with two registry values, and lists what it could not find out. The raw-input registration
 * belongs to the whole process, so the mark medindo_o_mouse lets one measurement run at a time.
 */
#include "travadas/mouse.hpp"

#include <nlohmann/json.hpp>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <unordered_map>

#include "acesso/brancos.hpp"
#include "acesso/registro.hpp"
#include "base/json_opcional.hpp"
#include "so/plataforma.hpp"

namespace quelmo::travadas {

namespace {

// Enough for a stable median and still reachable by slow mice: at 125 Hz, 200 intervals take 1.6 s
// of steady movement, less than the shortest listening time of 2 s.
constexpr std::size_t MINIMO_DE_INTERVALOS = 200;
constexpr std::uint32_t TAXAS_PADRAO[] = {125, 250, 500, 1000, 2000, 4000, 8000};

constexpr std::string_view FALTA_ACELERACAO = "a chave da precisão aprimorada do ponteiro não pôde ser lida";
constexpr std::string_view FALTA_BARRA = "a posição da barra de velocidade do ponteiro não pôde ser lida";
constexpr std::string_view FALTA_TAXA =
    "a taxa de varredura do mouse exige capturar entrada bruta na janela do aplicativo, que ainda não está ligada";

// The time stays in raw counter ticks while listening; the conversion to microseconds waits until
// the window is gone.
struct RelatoGuardado {
  std::uint64_t dispositivo;
  std::int64_t qpc;
};

// A registry value as text only: a number, binary or missing value is unreadable.
std::optional<std::string> texto_do_mouse(std::string_view nome) {
  auto v = acesso::ler_valor_do_registro("HKCU", "Control Panel\\Mouse", nome);
  if (!v || v->kind != mudancas::TipoDeValorAnterior::Text) return std::nullopt;
  return std::string(acesso::aparar_brancos(v->texto));
}

// An optional sign (a minus only when `com_menos`) and decimal digits only, without overflow.
template <class T>
std::optional<T> inteiro_estrito(std::string_view t, bool com_menos) {
  // The sign is handled by hand because std::from_chars takes no leading plus. "+10" gives 10; an
  // empty text, a lone sign, "1x" or inner spaces give nothing. The digits are read as 64 bits
  // unsigned and then checked against the range of T.
  bool negativo = false;
  if (!t.empty() && (t[0] == '+' || (com_menos && t[0] == '-'))) {
    negativo = t[0] == '-';
    t.remove_prefix(1);
  }
  if (t.empty() || !std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  std::uint64_t v = 0;
  const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  if (r.ec != std::errc{} || r.ptr != t.data() + t.size()) return std::nullopt;
  if constexpr (std::is_signed_v<T>) {
    // A negative number may be one larger in magnitude than a positive one. The negation is done
    // in unsigned arithmetic, so the smallest value of T comes out without signed overflow.
    const auto limite = static_cast<std::uint64_t>(std::numeric_limits<T>::max()) + (negativo ? 1 : 0);
    if (v > limite) return std::nullopt;
    return negativo ? static_cast<T>(0 - v) : static_cast<T>(v);
  } else {
    if (v > std::numeric_limits<T>::max()) return std::nullopt;
    return static_cast<T>(v);
  }
}

using json::ou_nulo;

constexpr std::string_view ONDE_MEXER_NA_BARRA =
    "Na mesma tela, em Opções do ponteiro, deixe a barra de velocidade exatamente no meio — é o único ponto em que "
    "uma contagem do mouse vira um passo do ponteiro. Para mudar a sensibilidade, use o ajuste DENTRO do jogo, que "
    "não descarta contagem.";

struct TextosDoAchado {
  std::string_view nome;
  std::string_view titulo;
  std::string_view explicacao;
  std::string_view onde_mexer;
};

// In the enum's order.
constexpr std::array<TextosDoAchado, 3> TEXTOS_DOS_ACHADOS = {{
    {"AceleracaoLigada", "Aceleração do ponteiro ligada",
     "A \"precisão aprimorada do ponteiro\" está ligada. Com ela, o mesmo movimento de mão percorre distâncias "
     "diferentes conforme a velocidade — o gesto que hoje chega no alvo não chega amanhã se a mão for um pouco "
     "mais devagar.",
     "Configurações do Windows → Bluetooth e dispositivos → Mouse → Configurações adicionais do mouse → Opções "
     "do ponteiro → desmarcar \"Aprimorar precisão do ponteiro\". O QUELMO também faz isso, e o desfazer devolve "
     "como estava."},
    {"BarraAbaixoDoMeio", "Barra de velocidade abaixo do meio",
     "A barra de velocidade do ponteiro está abaixo do meio. Aí o Windows DESCARTA contagem do mouse: movimentos "
     "pequenos da mão podem não mover nada, e dois gestos iguais podem terminar em lugares diferentes.",
     ONDE_MEXER_NA_BARRA},
    {"BarraAcimaDoMeio", "Barra de velocidade acima do meio",
     "A barra de velocidade do ponteiro está acima do meio. Aí o Windows MULTIPLICA as contagens e pula pixels: "
     "o ponteiro anda aos saltos, e a precisão que o sensor do mouse tem se perde no caminho.",
     ONDE_MEXER_NA_BARRA},
}};

// The index is clamped, so a value beyond the table gets the last entry's texts instead of reading
// past the array. A new finding needs its own row, in the enum's position.
const TextosDoAchado& textos_do_achado(AchadoDoMouse a) {
  return TEXTOS_DOS_ACHADOS[std::min<std::size_t>(static_cast<std::size_t>(a), TEXTOS_DOS_ACHADOS.size() - 1)];
}

std::string_view nome_do_achado(AchadoDoMouse a) { return textos_do_achado(a).nome; }

json::JsonOrdenado achado_explicado(AchadoDoMouse a) {
  const TextosDoAchado& t = textos_do_achado(a);
  json::JsonOrdenado j;
  j["achado"] = t.nome;
  j["titulo"] = t.titulo;
  j["explicacao"] = t.explicacao;
  j["onde_mexer"] = t.onde_mexer;
  return j;
}

}  // namespace

// Sorts a copy, as the caller's span is read-only. The median is used because a few long gaps
// hardly move it. With an even count the two middle values are averaged: 999 and 1001 µs give 1000
// µs, so 1000 Hz. Dropping the zeros also keeps the divisor above zero.
std::optional<double> taxa_dos_intervalos(std::span<const std::uint64_t> intervalos) {
  std::vector<std::uint64_t> v;
  v.reserve(intervalos.size());
  for (auto x : intervalos)
    if (x != 0) v.push_back(x);
  if (v.size() < MINIMO_DE_INTERVALOS) return std::nullopt;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  const double mediana =
      n % 2 ? static_cast<double>(v[n / 2]) : static_cast<double>(v[n / 2 - 1] + v[n / 2]) * 0.5;
  return 1'000'000.0 / mediana;
}

MedidaDoMouse avaliar_intervalos_do_mouse(const std::vector<std::uint64_t>& intervalos) {
  MedidaDoMouse m;
  m.relatos = intervalos.size();
  const auto taxa = taxa_dos_intervalos(intervalos);
  if (!taxa) {
    m.frase = "Poucos relatos do mouse: mexa sem parar, em círculos, até a medida terminar.";
    return m;
  }
  const double r = *taxa;
  // Finds the nearest standard rate; on a tie the lower one stays, as the comparison is strict.
  std::uint32_t n = TAXAS_PADRAO[0];
  for (auto c : TAXAS_PADRAO)
    if (std::abs(c - r) < std::abs(n - r)) n = c;
  // The nearest rate is named only within 15% of itself: 950 Hz is reported as 1000, while 700 Hz
  // is nearest to 500 but 200 away, beyond the 75 allowed, so the sentence gives the measured
  // figure.
  const bool perto = std::abs(n - r) <= 0.15 * n;
  const double esperado = 1'000'000.0 / r;
  std::size_t estaveis = 0;
  // An interval counts as steady within 25% of the typical one: at 1000 Hz, from 750 to 1250 µs.
  // The share is taken over the whole input, which is not empty here because a rate was found.
  for (auto d : intervalos)
    if (std::abs(static_cast<double>(d) - esperado) <= 0.25 * esperado) ++estaveis;
  const double pct = static_cast<double>(estaveis) / static_cast<double>(m.relatos) * 100.0;
  m.taxa_hz = r;
  if (perto) m.nominal = n;
  m.estavel_pct = pct;
  m.frase = perto ? "Seu mouse está mandando " + std::to_string(n) + " relatos por segundo (" + std::to_string(n) + " Hz)."
                  : "Seu mouse está mandando cerca de " + std::to_string(static_cast<long long>(std::llround(r))) +
                        " relatos por segundo.";
  // The order matters: a rate below 400 Hz gets the advice to raise it even when it also
  // oscillates, so the sentence carries one piece of advice.
  if (r < 400)
    m.frase += " É pouco para jogo de mira: no programa do mouse, procure \"polling rate\" ou \"taxa de relatório\" e "
               "suba para 1000 Hz.";
  else if (pct < 80)
    m.frase += " A taxa oscila: no sem-fio, aproxime o receptor do mouse (extensor USB na mesa) e use uma porta USB de "
               "trás do PC.";
  else
    m.frase += " Está bom para jogo.";
  return m;
}

Resultado<MedidaDoMouse> medir_taxa_do_mouse(std::uint32_t segundos) {
  // The exchange tests and claims in one step. A refused call returns before `soltar` exists, so
  // it cannot lower the mark of the measurement that is running.
  if (medindo_o_mouse.exchange(true)) return falha("A medida do mouse já está rodando: espere terminar.");
  struct Soltar {
    ~Soltar() { medindo_o_mouse.store(false); }
  } soltar;
  // Brings the request into 2 to 10 s: 0 to 2 become 2, and 60 becomes 10.
  const std::int64_t s = segundos < 3 ? 2 : std::min<std::uint32_t>(segundos, 10);
  so::Relogio& relogio = so::relogio();
  const std::int64_t f = relogio.qpc_frequencia();
  auto* entrada = so::entrada();
  auto janela = entrada ? entrada->criar_janela() : so::ResultadoDoSo<std::unique_ptr<so::JanelaDeEntrada>>{};
  if (!entrada || !janela || !*janela) return falha("O Windows não deixou abrir a janela de medida.");
  if (!(*janela)->registrar_mouse()) return falha("O Windows não deixou ler a entrada do mouse.");

  std::vector<RelatoGuardado> relatos;
  // Room for the highest rate in the table, 80,000 reports for 10 s, so at up to that rate the
  // vector does not reallocate while listening.
  relatos.reserve(static_cast<std::size_t>(s) * 8000);
  const std::int64_t prazo = relogio.qpc() + s * f;
  for (;;) {
    // The divisor is at least 1 for a frequency of 0. In that case the deadline equals the start,
    // the loop ends at once, no interval is computed and the result is the "poucos relatos"
    // sentence.
    const std::int64_t resta_ms = (prazo - relogio.qpc()) * 1000 / std::max<std::int64_t>(f, 1);
    if (resta_ms <= 0) break;
    // Reports without movement, such as a button press or a wheel turn, are left out because they
    // do not follow the movement's rhythm.
    for (const auto& r : (*janela)->esperar_entrada(static_cast<std::uint32_t>(std::min<std::int64_t>(resta_ms, 0xFFFFFFFF))))
      if (r.tipo == so::ENTRADA_DO_MOUSE && (r.dx != 0 || r.dy != 0)) relatos.push_back({r.dispositivo, r.qpc});
  }
  (void)(*janela)->remover_mouse();
  janela->reset();

  std::vector<std::uint64_t> intervalos;
  if (f > 0 && !relatos.empty()) {
    std::unordered_map<std::uint64_t, std::size_t> por_dispositivo;
    for (const auto& r : relatos) ++por_dispositivo[r.dispositivo];
    // With several devices, the one with the most reports is measured. Mixing them would produce
    // short intervals between two mice that neither of them has.
    const auto mais = std::max_element(por_dispositivo.begin(), por_dispositivo.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; })->first;
    std::optional<std::int64_t> anterior;
    for (const auto& r : relatos) {
      if (r.dispositivo != mais) continue;
      if (anterior) {
        // The product is computed in 128 bits so that it cannot overflow before the division. At
        // 10,000,000 ticks per second, 10,000 ticks are 1000 µs.
        const auto d = static_cast<__int128>(r.qpc - *anterior) * 1'000'000 / f;
        if (d >= 1 && d <= 49'999) intervalos.push_back(static_cast<std::uint64_t>(d));
      }
      // Updated even when the interval was rejected, so after a pause of the hand the next
      // interval starts at the report that ended it.
      anterior = r.qpc;
    }
  }
  return avaliar_intervalos_do_mouse(intervalos);
}

json::JsonOrdenado medida_do_mouse_para_json(const MedidaDoMouse& m) {
  json::JsonOrdenado j;
  j["taxa_hz"] = ou_nulo(m.taxa_hz);
  j["nominal"] = ou_nulo(m.nominal);
  j["relatos"] = m.relatos;
  j["estavel_pct"] = ou_nulo(m.estavel_pct);
  j["frase"] = m.frase;
  return j;
}

// Each part either gets its value or adds a line to `falta`, so an unreadable setting is not
// mistaken for a good one. Too few intervals count as a missing rate.
CaminhoDoMouse examinar_caminho_do_mouse(std::span<const std::uint64_t> intervalos) {
  CaminhoDoMouse c;
  c.taxa_hz = taxa_dos_intervalos(intervalos);
  const auto velocidade = texto_do_mouse("MouseSpeed");
  const auto aceleracao = velocidade ? inteiro_estrito<std::int64_t>(*velocidade, true) : std::nullopt;
  if (aceleracao) {
    // Any number other than zero means acceleration is on.
    c.aceleracao = *aceleracao != 0;
    if (*c.aceleracao) c.achados.push_back(AchadoDoMouse::AceleracaoLigada);
  } else {
    c.falta.emplace_back(FALTA_ACELERACAO);
  }
  const auto sensibilidade = texto_do_mouse("MouseSensitivity");
  auto barra = sensibilidade ? inteiro_estrito<std::uint32_t>(*sensibilidade, false) : std::nullopt;
  // The middle of the bar is 10 and gives no finding. A value such as 25 is treated like an
  // unreadable one: no position and a line in `falta`.
  if (barra && *barra >= 1 && *barra <= 20) {
    c.barra = *barra;
    if (*barra < 10) c.achados.push_back(AchadoDoMouse::BarraAbaixoDoMeio);
    if (*barra > 10) c.achados.push_back(AchadoDoMouse::BarraAcimaDoMeio);
  } else {
    c.falta.emplace_back(FALTA_BARRA);
  }
  if (!c.taxa_hz) c.falta.emplace_back(FALTA_TAXA);
  return c;
}

// The findings go out twice in the same order: as bare names inside `caminho`, and with title,
// explanation and remedy in the outer `achados`.
json::JsonOrdenado caminho_do_mouse_para_json(const CaminhoDoMouse& c) {
  json::JsonOrdenado caminho;
  caminho["aceleracao"] = ou_nulo(c.aceleracao);
  caminho["barra"] = ou_nulo(c.barra);
  caminho["taxa_hz"] = ou_nulo(c.taxa_hz);
  caminho["achados"] = json::JsonOrdenado::array();
  json::JsonOrdenado explicados = json::JsonOrdenado::array();
  for (auto a : c.achados) {
    caminho["achados"].push_back(nome_do_achado(a));
    explicados.push_back(achado_explicado(a));
  }
  caminho["falta"] = c.falta;
  json::JsonOrdenado j;
  j["caminho"] = std::move(caminho);
  j["achados"] = std::move(explicados);
  return j;
}

}  // namespace quelmo::travadas
