/*
 * Finds the one remote endpoint of a process that can be its game server. The process id goes into
 * a PowerShell script, the JSON it prints is filtered by address and port, and an answer exists
 * only when a single distinct pair survives. The decimal port parser stands outside that path and
 * also serves the reading of typed server entries. Nothing is kept between calls.
 */
#include "rede/servidor_do_jogo.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "acesso/brancos.hpp"
#include "acesso/powershell.hpp"
#include "base/json.hpp"
#include "rede/jogo_da_rede.hpp"
#include "rede/rota.hpp"
#include "scripts/testes_de_rede_ps.hpp"
#include "scripts/trechos.hpp"

namespace quelmo::rede {

namespace {

bool candidato_a_servidor(const so::EnderecoIp& e) {
  if (e.v6) {
    so::EnderecoIp laco;
    laco.v6 = true;
    laco.bytes[15] = 1;
    return !(e.zerado() || e == laco || (e.bytes[0] & 0xfe) == 0xfc || e.bytes[0] == 0xff ||
             (e.bytes[0] == 0xfe && (e.bytes[1] & 0xc0) == 0x80));
  }
  const auto& b = e.bytes;
  // The mask keeps the high four bits of the second byte: after 172, a 31 gives 16 and is refused,
  // while a 32 gives 32 and passes this test.
  if (b[0] == 10 || b[0] == 127 || (b[0] == 172 && (b[1] & 0xf0) == 16) || (b[0] == 192 && b[1] == 168) ||
      (b[0] == 169 && b[1] == 254) || (b[0] >= 224 && b[0] <= 239))
    return false;
  return !(e.zerado() || (b[0] == 255 && b[1] == 255 && b[2] == 255 && b[3] == 255));
}

constexpr std::uint16_t PORTAS_DA_WEB[] = {80, 443, 3478, 8080, 8443};

}  // namespace

std::optional<std::string> servidor_da_lista_de_conexoes(std::string_view saida) {
  const auto texto = acesso::aparar_brancos(saida);
  if (!texto.starts_with('[')) return std::nullopt;
  auto lido = json::analisar(texto);
  if (!lido || !lido->is_array()) return std::nullopt;
  std::vector<std::pair<std::string, std::uint16_t>> achados;
  for (const auto& c : *lido) {
    const json::Json* endereco = nullptr;
    const json::Json* porta = nullptr;
    if (c.is_object()) {
      if (auto it = c.find("RemoteAddress"); it != c.end()) endereco = &*it;
      if (auto it = c.find("RemotePort"); it != c.end()) porta = &*it;
    } else if (c.is_array()) {
      if (c.size() > 0) endereco = &c[0];
      if (c.size() > 1) porta = &c[1];
    } else {
      // An element of another shape voids the whole list, whereas one with a missing or mistyped
      // field is merely skipped below.
      return std::nullopt;
    }
    if (!endereco || !porta || !endereco->is_string() || !porta->is_number_unsigned()) continue;
    const auto p = porta->get<std::uint64_t>();
    if (p > 65535) continue;
    const auto& t = endereco->get_ref<const std::string&>();
    const auto e = ler_endereco_da_rota(t);
    if (!e || !candidato_a_servidor(*e)) continue;
    if (std::find(std::begin(PORTAS_DA_WEB), std::end(PORTAS_DA_WEB), p) != std::end(PORTAS_DA_WEB)) continue;
    achados.emplace_back(t, static_cast<std::uint16_t>(p));
  }
  // Sorting puts equal pairs side by side, which unique needs. Two connections to the same
  // endpoint thus count as one candidate, while two different ones give no answer rather than a
  // guess.
  std::sort(achados.begin(), achados.end());
  achados.erase(std::unique(achados.begin(), achados.end()), achados.end());
  if (achados.size() != 1) return std::nullopt;
  return achados[0].first + ":" + std::to_string(achados[0].second);
}

std::optional<std::uint16_t> ler_porta_decimal(std::string_view t) {
  if (t.starts_with('+')) t.remove_prefix(1);
  if (t.empty() || !std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  while (t.size() > 1 && t.front() == '0') t.remove_prefix(1);
  // With leading zeros gone, more than five digits must exceed 65535, and stoul can't overflow on
  // what is left: "+00080" gives 80, "70000" falls at the next check.
  if (t.size() > 5) return std::nullopt;
  const unsigned long v = std::stoul(std::string(t));
  if (v > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(v);
}

std::optional<std::string> descobrir_servidor_do_jogo() {
  const auto jogo = jogo_da_rede_agora();
  // A pid of 0 counts as no game, so no script is run for it.
  if (!jogo || jogo->pid == 0) return std::nullopt;
  return descobrir_servidor_do_processo(jogo->pid);
}

std::optional<std::string> descobrir_servidor_do_processo(std::uint32_t pid) {
  const std::string script = trechos::preencher(scripts::CONEXOES_DO_PROCESSO, {{"pid", std::to_string(pid)}});
  auto r = acesso::rodar_powershell(script, 120);
  if (!r || !r->sucesso) return std::nullopt;
  return servidor_da_lista_de_conexoes(r->saida_padrao);
}

}  // namespace quelmo::rede
