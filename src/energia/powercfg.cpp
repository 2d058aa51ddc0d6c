/*
 * Runs the powercfg tool, turns its text into scheme GUIDs, names and setting values, and changes
 * schemes the same way. The read functions run a command, hand its text to a parser and pass a
 * failure on as an error or an empty value. The parsers work on views into the output and copy
 * what they keep. Changes either take the plan lock or demand a Trava from the caller, so that
 * sequences of several commands, such as copying and naming a scheme, stay together. GUIDs given
 * by a caller are checked for shape before they reach a command line.
 */
#include "energia/powercfg.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <random>

#include "acesso/programas.hpp"
#include "acesso/registro.hpp"
#include "base/textos.hpp"
#include "energia/trava_do_plano.hpp"
#include "mudancas/setters.hpp"
#include "so/plataforma.hpp"

namespace quelmo::energia {
namespace {

constexpr std::uint64_t LIMITE_S = 60;
constexpr std::string_view ESQUEMAS = R"(SYSTEM\CurrentControlSet\Control\Power\User\PowerSchemes)";

bool espaco_ascii(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Bytes of a Unicode white-space character starting at `i`, or 0.
std::size_t espaco_unicode_em(std::string_view t, std::size_t i) {
  // Reads t[i] at once, so `i` must lie inside the text; both trimming functions make sure of that
  // before they call.
  if (espaco_ascii(t[i])) return 1;
  static constexpr std::string_view LARGOS[] = {"\xC2\xA0", "\xC2\x85", "\xE1\x9A\x80", "\xE2\x80\xA8", "\xE2\x80\xA9",
                                                "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80"};
  for (auto l : LARGOS)
    if (t.substr(i).starts_with(l)) return l.size();
  // U+2000 to U+200A
  if (t.size() >= i + 3 && t.substr(i, 2) == "\xE2\x80" && static_cast<unsigned char>(t[i + 2]) <= 0x8A) return 3;
  return 0;
}

std::string_view aparar_inicio(std::string_view t) {
  while (!t.empty())
    if (const auto n = espaco_unicode_em(t, 0)) t.remove_prefix(n);
    else break;
  return t;
}

// Works backwards without decoding: it tries the last one, two and three bytes and cuts them only
// when a white-space character starts there and fills them exactly. In "a b" the last two bytes
// start with a blank of length 1, not 2, so the b stays. The outer loop ends after a pass that
// cuts nothing.
std::string_view aparar_fim(std::string_view t) {
  for (bool mudou = true; mudou && !t.empty();) {
    mudou = false;
    for (std::size_t n : {1u, 2u, 3u}) {
      if (t.size() < n) break;
      if (espaco_unicode_em(t, t.size() - n) == n) {
        t.remove_suffix(n);
        mudou = true;
        break;
      }
    }
  }
  return t;
}

std::string_view aparar(std::string_view t) { return aparar_fim(aparar_inicio(t)); }

// Splits on ASCII blanks only, and a run of blanks gives no empty token. The results are views
// into `t` and must not outlive its text.
std::vector<std::string_view> tokens(std::string_view t) {
  std::vector<std::string_view> r;
  std::size_t i = 0;
  while (i < t.size()) {
    while (i < t.size() && espaco_ascii(t[i])) ++i;
    const std::size_t ini = i;
    while (i < t.size() && !espaco_ascii(t[i])) ++i;
    if (i > ini) r.push_back(t.substr(ini, i - ini));
  }
  return r;
}

// Accepts only a prefixed number that fills the whole token: "0x00000064" gives 100, while "64",
// "0x" and "0x64h" give nothing. In the scheme query the prefix is what separates a value from a
// plain index such as "002".
std::optional<std::uint32_t> hexadecimal(std::string_view v) {
  if (!(v.starts_with("0x") || v.starts_with("0X"))) return std::nullopt;
  v.remove_prefix(2);
  if (v.starts_with('+')) v.remove_prefix(1);
  if (v.empty()) return std::nullopt;
  std::uint32_t n = 0;
  // std::from_chars takes neither a 0x prefix nor a plus sign, hence the removals above. A number
  // beyond 32 bits comes back as an error instead of wrapping.
  const auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), n, 16);
  if (ec != std::errc{} || p != v.data() + v.size()) return std::nullopt;
  return n;
}

bool so_alias(std::string_view v) {
  if (v.empty()) return false;
  for (char c : v)
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

// For messages and traces: the arguments are joined without quotes, while the commands themselves
// run from the argument vector.
std::string juntar_argumentos(const std::vector<std::string>& a) {
  std::string r = "powercfg";
  for (const auto& x : a) r += " " + x;
  return r;
}

std::string nao_e_guid(std::string_view g) { return fmt::format("{} não é um GUID de plano de energia.", g); }

}  // namespace

std::string guid_equilibrado() { return std::string(GUID_EQUILIBRADO); }

// ---- Parsers ----

std::optional<std::string> extrair_guid(std::string_view texto) {
  // With no second colon, find gives npos and substr keeps the rest of the text. Only the length
  // of the token is tested, so a caller that needs a real GUID still has to check it with
  // base::e_guid, as duplicar_plano_equilibrado does.
  const auto a = texto.find(':');
  if (a == std::string_view::npos) return std::nullopt;
  std::string_view resto = texto.substr(a + 1);
  resto = resto.substr(0, resto.find(':'));
  const auto t = tokens(resto);
  if (t.empty() || t.front().size() != 36) return std::nullopt;
  return base::minusculas_ascii(t.front());
}

std::vector<PlanoDaLista> interpretar_lista_de_planos(std::string_view saida) {
  std::vector<PlanoDaLista> r;
  for (std::string_view l : base::linhas(saida)) {
    // The name runs from the first "(" to the last ")", so a row ending in "(Jogos (noite)) *"
    // gives "Jogos (noite)". Headings have no such pair and drop out, as does a row with no GUID
    // before the parenthesis.
    const auto abre = l.find('(');
    const auto fecha = l.rfind(')');
    if (abre == std::string_view::npos || fecha == std::string_view::npos || fecha < abre) continue;
    const std::string nome(aparar(l.substr(abre + 1, fecha - abre - 1)));
    for (std::string_view t : tokens(l.substr(0, abre)))
      if (base::e_guid(t)) {
        r.push_back({base::minusculas_ascii(t), nome});
        break;
      }
  }
  return r;
}

// A single pass that remembers the current subgroup and at most one open setting. On a line with a
// GUID the indentation gives the level: 0 is the scheme, 1 to 3 a subgroup, 4 or more a setting.
// On the other lines, 5 or more marks a detail of the open setting and less marks its current
// values.
Resultado<LeituraDoPlano> interpretar_consulta_do_plano(std::string_view saida) {
  LeituraDoPlano r;
  std::string subgrupo;
  std::optional<std::string> subgrupo_alias;
  std::optional<AjusteLido> aberto;
  std::vector<std::uint32_t> faixa;
  // The index line of a possible value, waiting for its name on the next line.
  bool ha_pendente = false;
  std::uint32_t pendente = 0;

  // Runs at every GUID line and once after the loop, without which the last setting would be lost.
  // Limits are taken by position (minimum, maximum, increment), and only for a setting without
  // named values.
  auto fechar = [&] {
    if (!aberto) return;
    if (aberto->possiveis.empty()) {
      if (faixa.size() > 0) aberto->minimo = faixa[0];
      if (faixa.size() > 1) aberto->maximo = faixa[1];
      if (faixa.size() > 2) aberto->incremento = faixa[2];
    }
    r.ajustes.push_back(std::move(*aberto));
    // A moved-from optional still holds a value, so without this reset the next call would add an
    // emptied setting.
    aberto.reset();
  };

  for (std::string_view l : base::linhas(saida)) {
    // Only the end is trimmed, because the leading blanks are counted below. A byte order mark has
    // to go before that count, or an indented line would seem to start at column 0.
    l = aparar_fim(l);
    while (l.starts_with("\xEF\xBB\xBF")) l.remove_prefix(3);
    if (aparar(l).empty()) continue;
    std::size_t recuo = 0;
    while (recuo < l.size() && espaco_ascii(l[recuo])) ++recuo;
    const std::string_view texto = l.substr(recuo);

    std::optional<std::string> guid;
    // Colons and parentheses stuck to a token are peeled off before the test, and the first token
    // shaped like a GUID decides what the line is.
    for (std::string_view t : tokens(texto)) {
      while (!t.empty() && (t.front() == ':' || t.front() == '(' || t.front() == ')')) t.remove_prefix(1);
      while (!t.empty() && (t.back() == ':' || t.back() == '(' || t.back() == ')')) t.remove_suffix(1);
      if (base::e_guid(t)) {
        guid = base::minusculas_ascii(t);
        break;
      }
    }
    if (guid) {
      fechar();
      if (recuo == 0) {
        r.esquema = *guid;
      } else if (recuo <= 3) {
        subgrupo = *guid;
        // An alias line comes after the GUID line it belongs to. Without the reset, a subgroup
        // that has no alias would inherit the one read before it.
        subgrupo_alias.reset();
      } else {
        aberto = AjusteLido{};
        aberto->subgrupo = subgrupo;
        aberto->subgrupo_alias = subgrupo_alias;
        aberto->guid = *guid;
        // Limits and a waiting index belong to one setting; left in place they would be credited
        // to the next one.
        faixa.clear();
        ha_pendente = false;
      }
      continue;
    }

    const auto dois_pontos = texto.find(':');
    const std::string_view valor =
        dois_pontos == std::string_view::npos ? std::string_view{} : aparar(texto.substr(dois_pontos + 1));

    // Both tests must hold: a line that has the word but an ordinary value goes on to the rules
    // below. The alias belongs to the open setting at indentation 5 or more, otherwise to the
    // subgroup, whose alias is copied into each setting opened afterwards.
    if (base::minusculas_ascii(texto).find("alias") != std::string::npos && so_alias(valor)) {
      if (aberto && recuo >= 5) aberto->alias = std::string(valor);
      else subgrupo_alias = std::string(valor);
      continue;
    }
    if (!aberto) continue;

    const auto t = tokens(valor);
    if (!t.empty())
      if (auto h = hexadecimal(t.front())) {
        // Order alone tells the two current values apart: the first is AC, the second DC, and a
        // third is ignored. A value of 0 counts as read, since the optional is tested and not the
        // number.
        if (recuo < 5) {
          if (!aberto->ac) aberto->ac = *h;
          else if (!aberto->dc) aberto->dc = *h;
        } else {
          faixa.push_back(*h);
        }
        continue;
      }
    if (recuo < 5) continue;
    // Up to four decimal digits mark an index. "002" is held as 2, and the next detail line with
    // the text "Alto" completes the pair (2, "Alto").
    const bool indice = !valor.empty() && valor.size() <= 4 &&
                        std::all_of(valor.begin(), valor.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (indice) {
      std::uint32_t n = 0;
      std::from_chars(valor.data(), valor.data() + valor.size(), n);
      pendente = n;
      ha_pendente = true;
    } else if (ha_pendente) {
      aberto->possiveis.emplace_back(pendente, std::string(valor));
      ha_pendente = false;
    } else if (!aberto->unidade) {
      // Text that follows no index is taken as the unit, and only the first one is kept.
      aberto->unidade = std::string(valor);
    }
  }
  fechar();
  if (r.ajustes.empty()) return falha("O powercfg /qh não devolveu nenhum ajuste que desse para ler.");
  return r;
}

// ---- Reads ----

Resultado<std::string> ler_plano_ativo() {
  auto saida = acesso::rodar_comando("powercfg", {"/getactivescheme"}, LIMITE_S);
  if (!saida) return falha(saida.error());
  if (auto g = extrair_guid(*saida)) return *g;
  return falha("Could not parse active power scheme from: " + std::string(aparar(*saida)));
}

// An empty optional means the list was read and holds no such plan, while a command that failed is
// an error. If several plans bear the name, the first one listed wins.
Resultado<std::optional<std::string>> achar_plano_quelmo() {
  auto saida = acesso::rodar_comando("powercfg", {"/list"}, LIMITE_S);
  if (!saida) return falha(saida.error());
  for (const auto& p : interpretar_lista_de_planos(*saida))
    if (base::iguais_sem_caixa_ascii(p.nome, NOME_DO_PLANO_QUELMO)) return std::optional<std::string>(p.guid);
  return std::optional<std::string>{};
}

// Here a failed command and an unknown GUID give the same empty result.
std::optional<std::string> nome_do_plano(std::string_view guid) {
  auto saida = acesso::rodar_comando("powercfg", {"/list"}, LIMITE_S);
  if (!saida) return std::nullopt;
  for (const auto& p : interpretar_lista_de_planos(*saida))
    if (base::iguais_sem_caixa_ascii(p.guid, guid)) return p.nome;
  return std::nullopt;
}

Resultado<LeituraDoPlano> ler_ajustes_do_plano(std::string_view guid) {
  if (!base::e_guid(guid)) return falha(nao_e_guid(guid));
  auto saida = acesso::rodar_comando("powercfg", {"/qh", std::string(guid)}, LIMITE_S);
  if (!saida) return falha(saida.error());
  return interpretar_consulta_do_plano(*saida);
}

std::optional<std::uint32_t> ler_indice_do_plano(std::string_view esquema, std::string_view subgrupo,
                                                 std::string_view ajuste, bool bateria) {
  const std::string_view nome = bateria ? "DCSettingIndex" : "ACSettingIndex";
  const std::string chave = fmt::format("{}\\{}\\{}\\{}", ESQUEMAS, esquema, subgrupo, ajuste);
  if (auto v = acesso::ler_valor_do_registro("HKLM", chave, nome)) {
    if (v->kind == mudancas::TipoDeValorAnterior::Dword) return v->dword;
    // The bytes 64 00 00 00 give 100. Each byte is widened to 32 unsigned bits before the shift,
    // because it would otherwise be promoted to a signed int and a shift by 24 could reach the
    // sign bit.
    if (v->kind == mudancas::TipoDeValorAnterior::Binary && v->bytes.size() == 4)
      return static_cast<std::uint32_t>(v->bytes[0]) | static_cast<std::uint32_t>(v->bytes[1]) << 8 |
             static_cast<std::uint32_t>(v->bytes[2]) << 16 | static_cast<std::uint32_t>(v->bytes[3]) << 24;
  }
  // Also reached when the value exists but has another type or size.
  return mudancas::ler_indice_de_energia_no_registro(esquema, subgrupo, ajuste, nome);
}

PresencaDaChave chave_hklm_existe(std::string_view caminho) {
  auto r = so::registro().existe_chave(so::Raiz::HKLM, caminho);
  // A lookup that failed is kept apart from a key that is absent, so callers do not mistake an
  // error for a missing setting.
  if (!r) return PresencaDaChave::Desconhecida;
  return *r ? PresencaDaChave::Presente : PresencaDaChave::Ausente;
}

Resultado<void> exigir_administrador_para_o_plano() {
  auto e = so::sistema().elevado();
  // Not being able to tell whether the process is elevated counts as not elevated.
  if (!e || !*e) return falha(std::string(MENSAGEM_DE_ADMINISTRADOR));
  return {};
}

// ---- Changes ----

Resultado<void> ativar_plano(std::string_view guid, const Trava&) {
  if (!base::e_guid(guid)) return falha(nao_e_guid(guid));
  if (auto r = acesso::rodar_comando("powercfg", {"/setactive", std::string(guid)}, LIMITE_S); !r) return falha(r.error());
  return {};
}

Resultado<void> ativar_plano(std::string_view guid) {
  // The mutex is recursive, so a thread that already holds it can pass through here without
  // blocking itself.
  const Trava trava(trava_do_plano_quelmo());
  return ativar_plano(guid, trava);
}

Resultado<std::string> duplicar_plano_equilibrado(const Trava& trava) {
  // Every copy's GUID starts the same way: one left unnamed by a run cut short between copying and
  // naming is taken up by the next build instead of piling up, and each new copy still gets a GUID
  // of its own.
  constexpr std::string_view PREFIXO_DA_COPIA = "5e0a0c1b-";
  // A listing that fails is not fatal: `guid` stays empty and a new copy is made. If several
  // leftovers match, the last one listed is reused, and the copy step is skipped.
  std::optional<std::string> guid;
  if (auto lista = acesso::rodar_comando("powercfg", {"/list"}, LIMITE_S))
    for (const auto& p : interpretar_lista_de_planos(*lista))
      if (p.guid.starts_with(PREFIXO_DA_COPIA) && !base::iguais_sem_caixa_ascii(p.nome, NOME_DO_PLANO_QUELMO)) guid = p.guid;
  std::string saida_da_copia;
  if (!guid) {
    std::random_device rd;
    std::mt19937_64 g((static_cast<std::uint64_t>(rd()) << 32) ^ rd());
    const std::uint64_t a = g(), b = g();
    // Fills the 36-character GUID form after the fixed first group. The literal 4 is the version
    // digit, and 0x8000 with 14 random bits keeps the fourth group between 8000 and bfff, the
    // range of the standard variant. The three slices of `a` do not overlap.
    const std::string novo = fmt::format("{}{:04x}-4{:03x}-{:04x}-{:012x}", PREFIXO_DA_COPIA, a & 0xFFFF, (a >> 16) & 0xFFF,
                                         0x8000 | ((a >> 28) & 0x3FFF), b & 0xFFFFFFFFFFFFull);
    auto saida = acesso::rodar_comando("powercfg", {"-duplicatescheme", guid_equilibrado(), novo}, LIMITE_S);
    if (!saida) return falha(saida.error());
    saida_da_copia = *saida;
    // The GUID used from here on is the one in the tool's answer, not `novo`, hence the checks on
    // it below.
    guid = extrair_guid(*saida);
  }
  auto* saida = &saida_da_copia;
  if (!guid)
    return falha("O Windows criou o plano mas não disse qual é o GUID dele. Resposta: " + std::string(aparar(*saida)));
  if (!base::e_guid(*guid)) return falha(nao_e_guid(*guid));
  // Going on with the source's GUID would rename Balanced itself and, if that failed, ask for its
  // deletion.
  if (base::iguais_sem_caixa_ascii(*guid, GUID_EQUILIBRADO))
    return falha("O Windows devolveu o GUID do plano de origem em vez de um plano novo. Nada foi alterado.");
  if (auto r = acesso::rodar_comando("powercfg",
                                     {"-changename", *guid, std::string(NOME_DO_PLANO_QUELMO),
                                      "Plano criado pelo QUELMO para este computador. Pode ser apagado a qualquer "
                                      "momento."},
                                     LIMITE_S);
      !r) {
    // An unnamed copy is never found again: each retry would leave one more.
    (void)acesso::rodar_comando("powercfg", {"-delete", *guid}, LIMITE_S);
    (void)trava;
    return falha("O plano foi criado mas não pôde ser nomeado: " + r.error());
  }
  return *guid;
}

Resultado<bool> apagar_plano_quelmo(const Trava& trava) {
  auto achado = achar_plano_quelmo();
  if (!achado || !*achado) return false;
  const std::string guid = **achado;
  if (!base::e_guid(guid)) return falha(nao_e_guid(guid));
  // Windows refuses to delete the active scheme: Balanced takes its place first.
  if (auto ativo = ler_plano_ativo(); ativo && base::iguais_sem_caixa_ascii(*ativo, guid)) {
    if (auto r = ativar_plano(GUID_EQUILIBRADO, trava); !r) return falha(r.error());
    // A command that reports success is not taken as proof, so the scheme is read again before
    // anything is deleted.
    auto agora = ler_plano_ativo();
    if (!agora) return falha(agora.error());
    if (!base::iguais_sem_caixa_ascii(*agora, GUID_EQUILIBRADO))
      return falha("O Windows aceitou, mas o plano ativo continua " + *agora + ".");
  }
  if (auto r = acesso::rodar_comando("powercfg", {"-delete", guid}, LIMITE_S); !r)
    return falha("O plano QUELMO não pôde ser apagado: " + r.error());
  return true;
}

Resultado<bool> apagar_plano_quelmo() {
  const Trava trava(trava_do_plano_quelmo());
  return apagar_plano_quelmo(trava);
}

RastroDeComando gravar_indice_com_rastro(std::string_view opcao, std::string_view esquema, std::string_view subgrupo,
                                         std::string_view ajuste, std::uint32_t valor, const Trava&) {
  const std::vector<std::string> args = {std::string(opcao), std::string(esquema), std::string(subgrupo),
                                         std::string(ajuste), std::to_string(valor)};
  RastroDeComando r;
  // Filled in before the checks, so that a refused call still shows which command was meant.
  // `codigo` stays empty whenever the tool did not run.
  r.comando = juntar_argumentos(args);
  if (!base::e_guid(esquema) || !base::e_guid(subgrupo) || !base::e_guid(ajuste)) {
    r.erro = "um dos GUIDs do ajuste não tem a forma de um GUID";
    return r;
  }
  auto s = acesso::rodar_programa("powercfg", args, LIMITE_S);
  if (!s) {
    r.erro = s.error();
    return r;
  }
  r.saida = s->saida_padrao;
  r.erro_padrao = s->saida_de_erro;
  r.codigo = s->codigo;
  if (!s->sucesso) {
    // The error stream is preferred, and standard output is used when that stream is blank.
    const std::string_view e = aparar(s->saida_de_erro);
    r.erro = "o Windows recusou o comando: " + std::string(e.empty() ? aparar(s->saida_padrao) : e);
  }
  return r;
}

Resultado<void> gravar_ac_e_dc(std::string_view esquema, std::string_view subgrupo, std::string_view ajuste,
                               std::optional<std::uint32_t> ac, std::optional<std::uint32_t> dc) {
  // Nothing to write is a success, decided before the GUIDs are checked or the lock is taken.
  if (!ac && !dc) return {};
  if (!base::e_guid(esquema) || !base::e_guid(subgrupo) || !base::e_guid(ajuste))
    return falha("um dos GUIDs do ajuste não tem a forma de um GUID");
  const Trava trava(trava_do_plano_quelmo());
  // AC goes first and the first failure ends the loop, so an error on DC leaves the AC value
  // already written. One lock covers both writes.
  for (auto [opcao, v] : {std::pair{"-setacvalueindex", ac}, std::pair{"-setdcvalueindex", dc}}) {
    if (!v) continue;
    const std::vector<std::string> args = {opcao, std::string(esquema), std::string(subgrupo), std::string(ajuste),
                                           std::to_string(*v)};
    // rodar_programa is used because it hands back both output streams, which the message below
    // chooses from.
    auto s = acesso::rodar_programa("powercfg", args, LIMITE_S);
    if (!s) return falha(s.error());
    if (!s->sucesso) {
      // powercfg prints some refusals on stdout only.
      const std::string_view motivo = aparar(s->saida_de_erro);
      return falha(fmt::format("o Windows recusou {}: {}", juntar_argumentos(args),
                               motivo.empty() ? aparar(s->saida_padrao) : motivo));
    }
  }
  return {};
}

}  // namespace quelmo::energia
