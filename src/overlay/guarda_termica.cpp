/*
 * Samples temperatures in an endless loop and emits a warning when heat persists. Each pass asks
 * deve_amostrar first, then takes a sample, and julgar adds it to a short window and picks at most
 * one warning. The window and the last warning sent live in one GuardaTermica, which has no lock,
 * so one thread should own it.
 */
#include "overlay/guarda_termica.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>

#include "base/json.hpp"
#include "hardware/jogo_aberto.hpp"
#include "medicao/amostrador_cpu.hpp"
#include "medicao/amostrador_gpu.hpp"
#include "so/plataforma.hpp"

namespace quelmo::overlay {

using namespace std::chrono_literals;

namespace {

constexpr std::uint32_t LIMITE_DA_PLACA_C = 84;
constexpr std::uint64_t INTERVALO_ENTRE_AVISOS_S = 600;
constexpr std::uint64_t MOTIVOS_TERMICOS = 0x20 | 0x40;  // software and hardware thermal slowdown

// A clock at or below zero gives 0, since a negative value cast to unsigned would become a huge
// time.
std::uint64_t agora_unix() {
  const auto ns = so::relogio().utc_ns();
  return ns > 0 ? static_cast<std::uint64_t>(ns / 1'000'000'000) : 0;
}

}  // namespace

std::string_view nome_do_aviso_termico(TipoDeAvisoTermico t) {
  switch (t) {
    case TipoDeAvisoTermico::ProcessadorFreado: return "processador_freado";
    case TipoDeAvisoTermico::PlacaFreada: return "placa_freada";
    case TipoDeAvisoTermico::PlacaQuente: return "placa_quente";
  }
  return "processador_freado";
}

std::string aviso_termico_em_json(const AvisoTermico& a) {
  json::JsonOrdenado j;
  j["tipo"] = nome_do_aviso_termico(a.tipo);
  j["frase"] = a.frase;
  j["tom"] = a.tom;
  j["jogo"] = a.jogo ? json::JsonOrdenado(*a.jogo) : json::JsonOrdenado(nullptr);
  return json::escrever_json_compacto(j);
}

// The watch is over once `agora` equals `ate`. Emptying the window keeps old samples from counting
// towards a later game, while the last warning's kind and time survive the pause.
bool GuardaTermica::deve_amostrar(bool com_jogo, std::uint64_t agora, const VigiaDoAjuste& vigia) {
  if (com_jogo || agora < vigia.ate) return true;
  janela_.clear();
  return false;
}

std::optional<AvisoTermico> GuardaTermica::julgar(const AmostraTermica& amostra, const std::optional<std::string>& jogo,
                                                  const VigiaDoAjuste& vigia, std::uint64_t agora) {
  janela_.push_back(amostra);
  // The two samples needed for a warning may be any two of these four, not necessarily neighbours.
  if (janela_.size() > 4) janela_.pop_front();

  auto contar = [&](auto&& f) { return std::count_if(janela_.begin(), janela_.end(), f); };
  // The first is the highest of all readings, the second the highest among those at or over the
  // limit.
  std::optional<std::uint32_t> mais_quente, mais_quente_acima;
  for (const auto& a : janela_) {
    if (!a.temperatura) continue;
    mais_quente = std::max(mais_quente.value_or(0), *a.temperatura);
    if (*a.temperatura >= LIMITE_DA_PLACA_C) mais_quente_acima = std::max(mais_quente_acima.value_or(0), *a.temperatura);
  }
  const std::string no_jogo = jogo ? " no " + *jogo : std::string();

  AvisoTermico aviso;
  // The first match wins, so a slowed processor hides a slowed card. Unknown readings do not count
  // as slowed.
  if (contar([](const AmostraTermica& a) { return a.processador_freado == Leitura::Sim; }) >= 2) {
    aviso = {TipoDeAvisoTermico::ProcessadorFreado,
             "O processador está sendo freado por temperatura" + no_jogo +
                 ". O FPS vai cair aos poucos: confira se a saída de ar está livre e, no notebook, use uma base ou "
                 "levante a parte de trás.",
             "perigo", jogo};
  } else if (contar([](const AmostraTermica& a) { return a.placa_freada == Leitura::Sim; }) >= 2) {
    const std::string temperatura = mais_quente ? fmt::format(" ({} °C)", *mais_quente) : std::string();
    aviso = {TipoDeAvisoTermico::PlacaFreada,
             "A placa de vídeo está sendo freada por temperatura" + no_jogo + temperatura +
                 ". Limpe a poeira das ventoinhas ou limite o FPS um pouco acima do seu monitor.",
             "perigo", jogo};
  } else if (contar([](const AmostraTermica& a) { return a.temperatura && *a.temperatura >= LIMITE_DA_PLACA_C; }) >= 2) {
    // mais_quente_acima holds a value here, because at least two samples reached the limit.
    aviso = {TipoDeAvisoTermico::PlacaQuente,
             fmt::format("A placa de vídeo chegou a {} °C{}, perto de onde ela começa a se frear. Fico de olho.",
                         *mais_quente_acima, no_jogo),
             "atencao", jogo};
  } else {
    return std::nullopt;
  }
  // Without a game, it was the tweak's watch that let this pass sample, so the tweak is named.
  if (!jogo && vigia.ajuste)
    aviso.frase += " Começou depois do ajuste \"" + *vigia.ajuste + "\": se continuar, desfaça ele no Histórico.";

  // A clock that went backwards counts as no time passed, where the unsigned subtraction would
  // wrap.
  const std::uint64_t passado = agora >= ultimo_envio_ ? agora - ultimo_envio_ : 0;
  // The same kind is held back at 599 s and passes at 600 s. Only the latest kind is remembered,
  // so a different one passes at once.
  if (ultimo_tipo_ == aviso.tipo && passado <= INTERVALO_ENTRE_AVISOS_S - 1) return std::nullopt;
  // Set only for a warning that passes, so held-back repeats do not prolong the wait.
  ultimo_tipo_ = aviso.tipo;
  ultimo_envio_ = agora;
  return aviso;
}

// The two sources are independent: one that cannot be read leaves its fields unknown or empty.
AmostraTermica amostrar_temperaturas() {
  AmostraTermica a;
  if (auto consulta = medicao::open_cpu_counters()) {
    so::relogio().dormir(500ms);
    const auto flags = medicao::sample_cpu_counters(*consulta).flags_de_limite;
    if (flags) a.processador_freado = (*flags & 1) ? Leitura::Sim : Leitura::Nao;
  }
  if (const auto nvml = medicao::read_nvml_sensors(true)) {
    a.temperatura = nvml->temperatura_c;
    // Reasons of 0x44 share bit 0x40 with the mask and give Sim; 0x04 gives Nao.
    if (nvml->motivos) a.placa_freada = (*nvml->motivos & MOTIVOS_TERMICOS) ? Leitura::Sim : Leitura::Nao;
  }
  return a;
}

void vigiar_temperaturas(const std::function<VigiaDoAjuste()>& vigia, const EmissorDeEventos& emitir) {
  GuardaTermica guarda;
  for (;;) {
    // Sleeping first means that a skipped pass still waits before the next one.
    so::relogio().dormir(15s);
    const auto jogo = hardware::ler_jogo_aberto();
    const std::uint64_t agora = agora_unix();
    const VigiaDoAjuste v = vigia ? vigia() : VigiaDoAjuste{};
    if (!guarda.deve_amostrar(jogo.has_value(), agora, v)) continue;
    const auto amostra = amostrar_temperaturas();
    const auto nome = jogo ? std::optional<std::string>(jogo->nome) : std::nullopt;
    // julgar runs even without an emitter, and its warning then still counts as sent.
    if (auto aviso = guarda.julgar(amostra, nome, v, agora); aviso && emitir)
      emitir("zeb:aviso-termico", CargaDoEvento::ja_escrita(aviso_termico_em_json(*aviso)));
  }
}

}  // namespace quelmo::overlay
