/*
 * Reads the installed memory modules and the board's slot count through two PowerShell scripts and
 * turns them into plain facts or into findings with advice. Reading, parsing and judging are
 * separate steps: `resumir_memoria` and `achados_da_memoria` work on modules already parsed and
 * start no process. Both take the channel count from `contar_canais_de_memoria` and their speeds
 * from `maior`, so the two views agree. They differ on failure: `ler_memoria_instalada` carries on
 * with an empty module list, while `checar_memoria_instalada` returns an error text.
 */
#include "hardware/memoria_instalada.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "acesso/brancos.hpp"
#include "acesso/powershell.hpp"
#include "base/registro.hpp"
#include "hardware/rbar.hpp"
#include "scripts/memoria_ps.hpp"

// The script's record, read only, from an object alone.
QUELMO_DESCRICAO(quelmo::hardware::MemoryModule) {
  static constexpr bool recusar_array = true;
  static inline const auto campos = std::tuple{
      campo("DeviceLocator", &R::DeviceLocator), campo("BankLabel", &R::BankLabel), campo("Speed", &R::Speed),
      campo("ConfiguredClockSpeed", &R::ConfiguredClockSpeed), campo("Capacity", &R::Capacity)};
};
// The two enumerations are written by the game analysis's own serialisers, so findings from here
// spell them as the game findings do.
QUELMO_DESCRICAO(quelmo::hardware::AchadoDeHardware) {
  static inline const auto campos = std::tuple{
      campo("id", &R::id),
      campo("title", &R::title),
      campo("measured", &R::measured),
      campo("advice", &R::advice),
      campo("severity", &R::severity).com(nullptr, [](const quelmo::jogos::Severity& s) {
        return JsonOrdenado(quelmo::jogos::serialize_severity(s));
      }),
      campo("fix_location", &R::fix_location).com(nullptr, [](const quelmo::jogos::FixLocation& f) {
        return JsonOrdenado(quelmo::jogos::serialize_fix_location(f));
      }),
  };
};

namespace quelmo::hardware {
namespace {

using json::JsonOrdenado;


// Bytes in one GiB, as a double so that the division keeps fractions: 17179869184 bytes give 16.0.
constexpr double GIB = 1024.0 * 1024.0 * 1024.0;

// The largest value of one optional field over all modules. Modules without the field are skipped,
// so {none, 4800, 5600} gives 5600; the result is empty only when no module has it, and a reported
// 0 stays 0.
std::optional<std::uint32_t> maior(const std::vector<MemoryModule>& pentes,
                                   std::optional<std::uint32_t> MemoryModule::*campo) {
  std::optional<std::uint32_t> r;
  for (const auto& p : pentes)
    if (const auto& v = p.*campo) r = std::max(r.value_or(0), *v);
  return r;
}

}  // namespace

JsonOrdenado achado_para_json(const AchadoDeHardware& a) { return json::escrever(a); }

std::optional<std::string> ler_saida_do_powershell(std::string_view script) {
  auto r = acesso::rodar_powershell(script, 120);
  if (!r || !r->sucesso || acesso::aparar_brancos(r->saida_padrao).empty()) return std::nullopt;
  // Trimming served only the test above: the text goes back with its white space, and each parser
  // has to cope with it.
  return std::move(r->saida_padrao);
}

std::optional<std::vector<MemoryModule>> interpretar_pentes(std::string_view saida) {
  auto r = json::ler_texto<std::vector<MemoryModule>>(saida);
  if (!r) return std::nullopt;
  return std::move(*r);
}

std::optional<std::uint32_t> interpretar_slots(std::string_view saida) {
  std::string_view t = acesso::aparar_brancos(saida);
  // `from_chars` does not accept a leading '+', so one is removed here; a second one fails the
  // digit test below.
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  if (t.empty() || t.front() < '0' || t.front() > '9') return std::nullopt;
  std::uint32_t n = 0;
  const auto [fim, erro] = std::from_chars(t.data(), t.data() + t.size(), n);
  // Both checks are needed: 4294967296 is out of range, and "4 slots" parses as 4 but stops before
  // the end. "+4" followed by a line break gives 4.
  if (erro != std::errc() || fim != t.data() + t.size()) return std::nullopt;
  return n;
}

std::optional<std::vector<MemoryModule>> ler_pentes_de_memoria() {
  const auto saida = ler_saida_do_powershell(SCRIPT_DOS_PENTES);
  if (!saida) return std::nullopt;
  return interpretar_pentes(*saida);
}

std::optional<std::uint32_t> ler_quantidade_de_slots() {
  const auto saida = ler_saida_do_powershell(SCRIPT_DOS_SLOTS);
  if (!saida) return std::nullopt;
  return interpretar_slots(*saida);
}

std::optional<std::string> chave_do_canal(const MemoryModule& m) {
  const std::optional<std::string>& origem = m.DeviceLocator ? m.DeviceLocator : m.BankLabel;
  if (!origem) return std::nullopt;
  const std::string alto = maiusculas(*origem);
  if (alto.find("CHANNEL") == std::string::npos) return std::nullopt;
  std::string chave;
  // Tracks whether a piece was already kept. Testing `chave` for emptiness would not do, since a
  // name that starts with a hyphen yields an empty first piece that still counts.
  bool primeiro = true;
  std::size_t inicio = 0;
  while (true) {
    const std::size_t traco = alto.find('-', inicio);
    const std::string_view peca = std::string_view(alto).substr(inicio, traco == std::string::npos ? std::string::npos : traco - inicio);
    // The DIMM piece tells apart modules of one channel, so it must not enter the key:
    // "ChannelA-DIMM0" and "ChannelA-DIMM1" both become "CHANNELA".
    if (!peca.starts_with("DIMM")) {
      if (!primeiro) chave += '-';
      chave += peca;
      primeiro = false;
    }
    // The last piece has no hyphen after it, so the exit comes after the piece has been handled;
    // testing earlier would lose it.
    if (traco == std::string::npos) break;
    inicio = traco + 1;
  }
  return chave;
}

std::uint32_t contar_canais_de_memoria(const std::vector<MemoryModule>& pentes) {
  std::vector<std::string> chaves;
  for (const auto& p : pentes)
    if (auto c = chave_do_canal(p)) chaves.push_back(std::move(*c));
  // Reached only when no module has a key: four such modules count as 2 channels, one as 1, none
  // as 0. As soon as one module has a key, those without are ignored.
  if (chaves.empty()) return static_cast<std::uint32_t>(std::min<std::size_t>(pentes.size(), 2));
  std::sort(chaves.begin(), chaves.end());
  // CHANNELA, CHANNELB, CHANNELA becomes two keys, so three modules count as 2 channels.
  chaves.erase(std::unique(chaves.begin(), chaves.end()), chaves.end());
  return static_cast<std::uint32_t>(chaves.size());
}

MemoriaInstalada resumir_memoria(const std::vector<MemoryModule>& pentes, std::optional<std::uint32_t> slots) {
  MemoriaInstalada m;
  m.slots = slots;
  // A module without a capacity is left out here but still takes part in the channel count, so
  // `pentes_gb` can be shorter than the list of modules.
  for (const auto& p : pentes)
    if (p.Capacity) m.pentes_gb.push_back(static_cast<double>(*p.Capacity) / GIB);
  m.canais = contar_canais_de_memoria(pentes);
  m.mhz = maior(pentes, &MemoryModule::ConfiguredClockSpeed);
  return m;
}

MemoriaInstalada ler_memoria_instalada() {
  const auto pentes = ler_pentes_de_memoria();
  const auto slots = ler_quantidade_de_slots();
  // Unreadable modules become an empty list, giving 0 channels, no sizes and no speed; the slot
  // count is read apart and may still be present.
  return resumir_memoria(pentes.value_or(std::vector<MemoryModule>{}), slots);
}

std::vector<AchadoDeHardware> achados_da_memoria(const std::vector<MemoryModule>& pentes,
                                                 std::optional<std::uint32_t> slots_lidos) {
  std::vector<AchadoDeHardware> achados;
  // An unknown slot count becomes 0, which rules out the single-channel finding: a second module
  // is advised only when the board is known to have at least two slots.
  const std::uint32_t slots = slots_lidos.value_or(0);
  const std::uint32_t canais = contar_canais_de_memoria(pentes);
  std::uint64_t total = 0;
  for (const auto& p : pentes) total += p.Capacity.value_or(0);

  // One 16 GB module on a board with four slots gives 1 channel and lands here, as do two modules
  // that share a channel key. With fewer than two channels and fewer than two slots there is no
  // channel finding at all.
  if (canais < 2 && slots >= 2) {
    achados.push_back({
        .id = "memory_single_channel",
        .title = "Memória em canal único",
        .measured = fmt::format("{} pente de {} GB em {} slots da placa, ocupando 1 canal.", pentes.size(),
                                static_cast<std::uint64_t>(std::llround(static_cast<double>(total) / GIB)), slots),
        .advice = "Acrescente um segundo pente igual para ativar o canal duplo. Costuma render de 10% a 25% em jogos "
                  "limitados por processador — mais que qualquer ajuste de software. Nenhum programa faz isso: "
                  "depende de peça.",
        .severity = Gravidade::Critical,
        .fix_location = OndeCorrigir::Hardware,
    });
  } else if (canais >= 2) {
    achados.push_back({
        .id = "memory_dual_channel",
        .title = "Memória em canal duplo",
        .measured = fmt::format("{} pentes ocupando {} canais.", pentes.size(), canais),
        .advice = "",
        .severity = Gravidade::Ok,
        .fix_location = OndeCorrigir::None,
    });
  }

  const auto nominal = maior(pentes, &MemoryModule::Speed);
  const auto rodando = maior(pentes, &MemoryModule::ConfiguredClockSpeed);
  // Without both figures there is nothing to compare, so no speed finding is made.
  if (nominal && rodando) {
    // A difference of 1 MHz is taken as rounding: with 3600 rated, 3599 counts as rated speed and
    // 3598 as below it. The addition is done in 64 bits so that it cannot wrap, and the
    // subtraction in the advice is at least 2.
    if (static_cast<std::uint64_t>(*rodando) + 1 < *nominal) {
      achados.push_back({
          .id = "memory_xmp_off",
          .title = "Memória abaixo da velocidade do pente",
          .measured = fmt::format("Rodando a {} MHz; o pente é de {} MHz.", *rodando, *nominal),
          .advice = fmt::format("Entre na BIOS e ative o perfil XMP (Intel) ou EXPO/DOCP (AMD). São {} MHz de banda de "
                                "memória parados. Não há como ligar isso por software.",
                                *nominal - *rodando),
          .severity = Gravidade::Critical,
          .fix_location = OndeCorrigir::Bios,
      });
    } else {
      // Many firmwares report the JEDEC speed as the module's rating while the kit's profile is
      // off, so "at rated speed" only holds for the figure the firmware gives.
      achados.push_back({
          .id = "memory_at_rated_speed",
          .title = "Memória na velocidade nominal",
          .measured = fmt::format("Rodando a {} MHz, o nominal do pente.", *rodando),
          .advice = "Passar disso exigiria pente mais rápido E placa que suporte — não é ajuste, é troca de peça. "
                    "Atenção: o nominal aqui é o que o firmware informa, e muitas placas informam a velocidade "
                    "padrão JEDEC enquanto o perfil XMP/EXPO está desligado. Se o seu kit é vendido como mais "
                    "rápido que isso, confira na BIOS se o perfil está ativo.",
          .severity = Gravidade::Ok,
          .fix_location = OndeCorrigir::None,
      });
    }
  }
  return achados;
}

Resultado<std::vector<AchadoDeHardware>> checar_memoria_instalada() {
  const auto pentes = ler_pentes_de_memoria();
  if (!pentes) return std::unexpected(std::string(PENTES_ILEGIVEIS));
  // An empty list must stop here: `achados_da_memoria` would see 0 channels and, with two or more
  // slots, report a single channel with 0 modules.
  if (pentes->empty()) return std::vector<AchadoDeHardware>{};
  // The slots are queried last, so the second script runs only when there are modules to judge.
  return achados_da_memoria(*pentes, ler_quantidade_de_slots());
}

}  // namespace quelmo::hardware
