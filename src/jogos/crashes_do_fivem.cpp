/*
 * Gathers the .dmp.gamelog files in FiveM's crashes folder, fills one record from each and turns
 * the set into sentences for the player. ler_crashes_do_fivem_na_pasta drives it: it dates the
 * logs, reads a crash file's markers, adds error and hash from the log closest in time, then sorts
 * the records, attaches the program changes made shortly before and calls ler_pistas on the
 * finished list. Crash files that cannot be read, dated or decoded are left out without an error.
 * The count of crashes before the first change has to be ready before ler_pistas, which quotes it.
 */
#include "jogos/crashes_do_fivem.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <limits>
#include <map>

#include "base/textos.hpp"
#include "jogos/aparar.hpp"
#include "so/plataforma.hpp"

namespace quelmo::jogos {

namespace {

// Unsigned decimal with an optional "+", nothing else.
std::optional<std::uint64_t> decimal_sem_sinal(std::string_view t) {
  // from_chars takes no plus sign, so one is dropped here; the digit test below then turns away
  // "++5", "-5" and " 5".
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  if (t.empty() || t.front() < '0' || t.front() > '9') return std::nullopt;
  std::uint64_t v = 0;
  const auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  // The number must fill the whole text and fit in 64 bits: "92" reads, "92a" gives none.
  if (ec != std::errc() || p != t.data() + t.size()) return std::nullopt;
  return v;
}

// After the first "(" up to the next ")" or "(" or the end; none without "(".
std::optional<std::string_view> entre_parenteses(std::string_view linha) {
  const auto abre = linha.find('(');
  if (abre == std::string_view::npos) return std::nullopt;
  std::string_view resto = linha.substr(abre + 1);
  const auto fim = resto.find_first_of("()");
  return fim == std::string_view::npos ? resto : resto.substr(0, fim);
}

std::optional<std::uint64_t> segundos_utc(const so::Metadados& m) {
  // A negative time would become a huge unsigned one, so it counts as no date. The division drops
  // the fraction: 1,999,999,999 ns is second 1.
  if (m.modificado_utc_ns < 0) return std::nullopt;
  return static_cast<std::uint64_t>(m.modificado_utc_ns / 1'000'000'000);
}

bool termina_em(std::string_view t, std::string_view fim) {
  return t.size() >= fim.size() && t.substr(t.size() - fim.size()) == fim;
}

std::optional<LogDoFivem> avaliar_log(const std::string& pasta, const so::EntradaDePasta& e) {
  const auto ponto = e.nome.rfind('.');
  // The extension is compared in lower case only, and a name that is just ".log" has none.
  if (ponto == std::string::npos || ponto == 0 || e.nome.substr(ponto + 1) != "log") return std::nullopt;
  const std::string caminho = base::juntar_caminho(pasta, e.nome);
  auto m = so::arquivos().metadados(caminho);
  if (!m) return std::nullopt;
  auto s = segundos_utc(*m);
  if (!s) return std::nullopt;
  return LogDoFivem{*s, caminho};
}

// Unsigned subtraction wraps below zero, so the smaller is taken from the larger: 980 and 1000
// give 20 in either order.
std::uint64_t distancia(std::uint64_t a, std::uint64_t b) { return a > b ? a - b : b - a; }

}  // namespace

std::optional<std::uint64_t> ler_valor_entre_parenteses(std::string_view linha) {
  auto dentro = entre_parenteses(linha);
  if (!dentro) return std::nullopt;
  std::string_view v = aparar(*dentro);
  while (!v.empty() && v.back() == '%') v.remove_suffix(1);
  // "(812 Mb)" is cut to "812 " and trimmed to 812; "(92%)" has lost its sign in the loop above. A
  // fraction such as "(1.5 Mb)" gives none.
  if (const auto mb = v.find("Mb"); mb != std::string_view::npos) v = v.substr(0, mb);
  return decimal_sem_sinal(aparar(v));
}

std::uint64_t ler_minutos_de_jogo(std::string_view linha) {
  auto dentro = entre_parenteses(linha);
  // A line without parentheses gives 0 rather than an absent value, so the caller's field is set
  // all the same.
  if (!dentro) return 0;
  std::uint64_t total = 0;
  std::string_view resto = *dentro;
  while (!resto.empty()) {
    const auto inicio = resto.find_first_not_of(BRANCOS_ASCII);
    if (inicio == std::string_view::npos) break;
    resto.remove_prefix(inicio);
    const auto fim = std::min(resto.find_first_of(BRANCOS_ASCII), resto.size());
    const std::string_view peca = resto.substr(0, fim);
    resto.remove_prefix(fim);
    const char unidade = peca.back();
    // Seconds and unknown units add nothing: "1h 5m 30s" gives 60 + 5 = 65. The piece has already
    // left resto, so skipping it cannot stall the loop.
    if (unidade != 'h' && unidade != 'm') continue;
    if (auto n = decimal_sem_sinal(peca.substr(0, peca.size() - 1))) total += unidade == 'h' ? *n * 60 : *n;
  }
  return total;
}

// Fields are written as the lines come, so a numeric marker seen twice keeps its last reading,
// even when that one is absent.
void ler_marcadores_do_crash(std::string_view texto, CrashDoFivem& c) {
  base::cada_linha(texto, [&](std::string_view bruta) {
    const std::string_view linha = aparar(bruta);
    // The shortest marker, "Memory Load", has 11 characters, so a shorter line can match none.
    if (linha.size() < 11) return true;
    if (linha.starts_with("Memory Load")) {
      // A load past 32 bits is no percentage: absent, not its low bits.
      auto v = ler_valor_entre_parenteses(linha);
      c.memoria_pct = v && *v <= std::numeric_limits<std::uint32_t>::max() ? std::optional<std::uint32_t>(*v) : std::nullopt;
    } else if (linha.starts_with("PageFile Free")) {
      c.paginacao_livre_mb = ler_valor_entre_parenteses(linha);
    } else if (linha.starts_with("Current Vehicle :")) {
      const std::string_view v = aparar(linha.substr(17));
      // "None" or an empty name leaves the field alone, so it does not erase a vehicle from an
      // earlier line.
      if (!v.empty() && v != "None") c.veiculo = std::string(v);
    } else if (linha.starts_with("System Time (")) {
      c.minutos_de_jogo = ler_minutos_de_jogo(linha);
    }
    return true;
  });
}

void ler_log_do_crash(std::string_view texto, CrashDoFivem& c) {
  const auto marcador = texto.find("Process crash captured");
  if (marcador == std::string_view::npos) return;
  std::size_t n = 0;
  base::cada_linha(texto.substr(marcador), [&](std::string_view linha) {
    if (n++ == 0) return true;  // the rest of the marker's own line
    // n counts the marker's own line too: the 15th line after it arrives with n at 16 and is read,
    // the next makes it 17 and ends the walk.
    if (n > LINHAS_DEPOIS_DO_MARCADOR + 1) return false;
    const auto barra = linha.find("/ ");
    if (barra == std::string_view::npos) return true;
    std::string_view parte = linha.substr(barra + 2);
    // The part kept lies between the first "/ " and the second, if there is one: "x/ Legacy crash
    // hash: abc/ y" leaves "Legacy crash hash: abc".
    if (const auto outra = parte.find("/ "); outra != std::string_view::npos) parte = parte.substr(0, outra);
    parte = aparar(parte);
    if (parte.empty()) return true;
    if (parte.starts_with("Legacy crash hash:")) {
      c.hash = std::string(aparar(parte.substr(18)));
    } else if (parte.starts_with("Original error:")) {
      c.erro = std::string(aparar(parte.substr(15)));
    } else if (!c.erro && parte.starts_with("An error at ")) {
      c.erro = std::string(parte.substr(0, parte.find(" caused")));
    }
    return true;
  });
}

std::vector<LeituraDosCrashes> ler_pistas(const std::vector<CrashDoFivem>& crashes, std::uint64_t antes_do_quelmo,
                                          bool ha_primeira_mudanca) {
  std::vector<LeituraDosCrashes> r;
  std::map<std::string, std::uint64_t> por_hash, por_veiculo;
  std::uint64_t pool = 0, memoria = 0;
  for (const auto& c : crashes) {
    if (c.hash) ++por_hash[*c.hash];
    if (c.veiculo) ++por_veiculo[*c.veiculo];
    if (c.erro && c.erro->find("Pool Full") != std::string::npos) ++pool;
    // A crash that meets both limits still counts once, and a value that was not read counts as
    // neither.
    if ((c.memoria_pct && *c.memoria_pct >= 90) || (c.paginacao_livre_mb && *c.paginacao_livre_mb < 1024)) ++memoria;
  }
  std::vector<std::pair<std::string, std::uint64_t>> repetidos;
  for (const auto& [h, n] : por_hash)
    if (n >= 2) repetidos.emplace_back(h, n);
  // The map yields signatures in byte order and the stable sort keeps that order among equal
  // counts, so the same crashes give the same list.
  std::stable_sort(repetidos.begin(), repetidos.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  for (const auto& [h, n] : repetidos)
    r.push_back({PistaDoCrash::MesmoDefeito,
                 fmt::format("{} crashes com a mesma assinatura ({}). O mesmo defeito se repetindo costuma ser do jogo ou "
                             "de um item do servidor naquele ponto, não do Windows; a assinatura é o que o suporte do "
                             "FiveM pede.",
                             n, h)});
  if (pool >= 1)
    r.push_back({PistaDoCrash::PoolCheio,
                 fmt::format("{} crash(es) por limite do jogo estourado (\"Pool Full\"): o servidor criou mais objetos do "
                             "que o jogo comporta. Isso não depende do Windows nem do QUELMO.",
                             pool)});
  if (memoria >= 1)
    r.push_back({PistaDoCrash::MemoriaNoLimite,
                 fmt::format("Em {} crash(es) a memória estava no limite (acima de {}% ou menos de 1 GB de paginação "
                             "livre). Fechar navegador e Discord antes de jogar dá folga; com 8 GB, o FiveM cheio vive "
                             "perto disso.",
                             memoria, 90)});
  // Points into por_veiculo, which is not changed any more. The strict comparison keeps the first
  // of equal counts: with "A" and "B" at 3 each, "A" is named.
  const std::pair<const std::string, std::uint64_t>* veiculo = nullptr;
  for (const auto& v : por_veiculo)
    if (v.second >= 2 && (!veiculo || v.second > veiculo->second)) veiculo = &v;
  if (veiculo)
    r.push_back({PistaDoCrash::MesmoVeiculo,
                 fmt::format("{} crashes dentro do mesmo veículo ({}). Se ele for um veículo do servidor, é o principal "
                             "suspeito: vale avisar a equipe do servidor.",
                             veiculo->second, veiculo->first)});
  if (ha_primeira_mudanca && antes_do_quelmo >= 1)
    r.push_back({PistaDoCrash::JaAcontecia,
                 fmt::format("{} crash(es) aconteceram antes da primeira mudança do QUELMO nesta máquina: já existiam sem "
                             "ele.",
                             antes_do_quelmo)});
  return r;
}

CrashesDoFivem ler_crashes_do_fivem_na_pasta(std::vector<MudancaDatada> mudancas) {
  CrashesDoFivem r;
  const auto local = so::sistema().ambiente("LOCALAPPDATA");
  auto& arq = so::arquivos();
  const std::string base = local ? base::juntar_caminho(base::juntar_caminho(*local, "FiveM"), "FiveM.app") : std::string();
  // A link in place of the folder is accepted only when it can be listed, which shows that it
  // leads to a folder.
  const bool presente = [&] {
    if (!local) return false;
    auto m = arq.metadados(base);
    return m && (m->pasta || (m->link && arq.listar(base).has_value()));
  }();
  if (!presente) {
    // Tells a missing installation apart from one without crashes, since both leave the list
    // empty.
    r.sem_fivem = true;
    return r;
  }
  std::vector<LogDoFivem> logs;
  const std::string pasta_dos_logs = base::juntar_caminho(base, "logs");
  if (auto lista = arq.listar(pasta_dos_logs))
    for (const auto& e : *lista)
      if (auto l = avaliar_log(pasta_dos_logs, e)) logs.push_back(std::move(*l));

  const std::string pasta_dos_crashes = base::juntar_caminho(base, "crashes");
  if (auto lista = arq.listar(pasta_dos_crashes)) {
    for (const auto& e : *lista) {
      const std::string caminho = base::juntar_caminho(pasta_dos_crashes, e.nome);
      if (!termina_em(base::utf8_com_substituicao(caminho), ".dmp.gamelog")) continue;
      auto m = arq.metadados(caminho);
      if (!m) continue;
      auto quando = segundos_utc(*m);
      if (!quando) continue;
      auto texto = arq.ler(caminho);
      // A crash file with invalid UTF-8 is dropped whole, whereas the log below is read with its
      // bad bytes replaced.
      if (!texto || !base::utf8_valido(*texto)) continue;
      CrashDoFivem c;
      c.quando = *quando;
      ler_marcadores_do_crash(*texto, c);
      // Points into logs, which no longer grows here. Within 30 s the nearest log wins, the first
      // listed on a tie: a crash at 1000 with logs at 980 and 1010 takes the one at 1010.
      const LogDoFivem* melhor = nullptr;
      for (const auto& l : logs)
        if (distancia(l.quando, c.quando) <= JANELA_DO_LOG_S &&
            (!melhor || distancia(l.quando, c.quando) < distancia(melhor->quando, c.quando)))
          melhor = &l;
      if (melhor)
        if (auto log = arq.ler(melhor->caminho)) ler_log_do_crash(base::utf8_com_substituicao(*log), c);
      r.crashes.push_back(std::move(c));
    }
  }
  std::stable_sort(r.crashes.begin(), r.crashes.end(), [](const auto& a, const auto& b) { return a.quando > b.quando; });
  // The first test keeps the unsigned difference from wrapping for a change made after the crash.
  // The window is 172,800 s, or 48 hours, its last second included.
  for (auto& c : r.crashes)
    for (const auto& m : mudancas)
      if (m.timestamp <= c.quando && c.quando - m.timestamp <= JANELA_DAS_MUDANCAS_S) c.mudancas_antes.push_back(m.optimization_id);
  for (const auto& m : mudancas)
    if (!r.primeira_mudanca || m.timestamp < *r.primeira_mudanca) r.primeira_mudanca = m.timestamp;
  // A crash in the same second as the first change counts as after it. With no change at all
  // antes_do_quelmo stays 0, and the subtraction below puts all crashes in depois_do_quelmo.
  if (r.primeira_mudanca)
    for (const auto& c : r.crashes) r.antes_do_quelmo += c.quando < *r.primeira_mudanca;
  r.depois_do_quelmo = r.crashes.size() - r.antes_do_quelmo;
  r.leituras = ler_pistas(r.crashes, r.antes_do_quelmo, r.primeira_mudanca.has_value());
  return r;
}

}  // namespace quelmo::jogos
