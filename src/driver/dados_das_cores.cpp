/*
 * Reads, checks and writes the two colour files: the per-game profiles and the original display
 * values. Each file has one strict reader, used both for loading and for deciding, before a write,
 * whether the file in place may be replaced. Loading turns a missing or unreadable file into an
 * empty value, while writing goes through a single path that locks, checks and then saves. Saving
 * a profile adds its own lock around the whole read, change and write.
 */
#include "driver/dados_das_cores.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <memory>
#include <mutex>

#include "acesso/brancos.hpp"
#include "acesso/programas.hpp"
#include "base/textos.hpp"
#include "so/arquivo_de_estado.hpp"
#include "so/log.hpp"
#include "so/pastas.hpp"
#include "so/plataforma.hpp"
#include "so/tempo.hpp"

namespace quelmo::driver {
namespace {

using json::JsonOrdenado;
using json::Valor;

// Field `i` of a record read from an object or, in field order, from an array; none when absent.
std::optional<Valor> campo_do_registro(const Valor& v, std::string_view nome, std::size_t i) {
  // In an array the position replaces the name: [{...}, true] gives the map at 0 and the switch at
  // 1.
  if (v.e_array()) return i < v.tamanho() ? std::optional(v.elemento(i)) : std::nullopt;
  return v.membro(nome);
}

// A missing field keeps its default, but a field of the wrong type fails the whole file, so a
// half-read set of profiles never reaches a caller.
Resultado<Perfis> ler_perfis_valor(const Valor& v) {
  if (!v.e_objeto() && !v.e_array()) return v.erro_tipo("struct Perfis");
  Resultado<Perfis> r = Perfis{};
  const auto mapa = campo_do_registro(v, "por_jogo", 0);
  if (const auto so = campo_do_registro(v, "so_com_jogo", 1)) {
    auto b = json::Leitura<bool>::ler(*so);
    if (!b) return std::unexpected(std::move(b.error()));
    r->so_com_jogo = *b;
  }
  if (!mapa) return r;
  if (!mapa->e_objeto()) return mapa->erro_tipo("a map");
  for (const auto& [k, a] : mapa->membros()) {
    auto aj = json::Leitura<Ajuste>::ler(a);
    if (!aj) return std::unexpected(std::move(aj.error()));
    if (!r->por_jogo.emplace(std::string(k), *aj).second) return a.erro(fmt::format("duplicate field `{}`", k));
  }
  return r;
}

// One kept AMD value as a tuple of monitor, property and value, with an optional fourth element,
// the identity. A three-element entry is accepted and leaves the identity empty.
Resultado<CorAmdGuardada> ler_cor_amd(const Valor& v) {
  if (!v.e_array()) return v.erro_tipo("a tuple of size 3");
  if (v.tamanho() != 3 && v.tamanho() != 4) return v.erro_comprimento(v.tamanho(), "a tuple of size 3");
  CorAmdGuardada c;
  auto id = json::Leitura<std::uint64_t>::ler(v.elemento(0));
  auto nome = json::Leitura<std::string>::ler(v.elemento(1));
  auto valor = json::Leitura<std::int32_t>::ler(v.elemento(2));
  if (!id) return std::unexpected(std::move(id.error()));
  if (!nome) return std::unexpected(std::move(nome.error()));
  if (!valor) return std::unexpected(std::move(valor.error()));
  c.monitor = *id;
  c.propriedade = std::move(*nome);
  c.valor = *valor;
  if (v.tamanho() == 4) {
    auto identidade = json::Leitura<std::string>::ler(v.elemento(3));
    if (!identidade) return std::unexpected(std::move(identidade.error()));
    c.identidade = std::move(*identidade);
  }
  return c;
}

// All three groups are optional, and one bad entry rejects the whole record instead of dropping
// that entry silently.
Resultado<Originais> ler_originais_valor(const Valor& v) {
  if (!v.e_objeto() && !v.e_array()) return v.erro_tipo("struct Originais");
  const auto rampas = campo_do_registro(v, "rampas", 0);
  const auto nvidia = campo_do_registro(v, "nvidia", 1);
  const auto amd = campo_do_registro(v, "amd", 2);
  Resultado<Originais> r = Originais{};
  if (rampas) {
    if (!rampas->e_objeto()) return rampas->erro_tipo("a map");
    for (const auto& [k, x] : rampas->membros()) {
      auto rampa = json::Leitura<std::vector<std::uint16_t>>::ler(x);
      if (!rampa) return std::unexpected(std::move(rampa.error()));
      if (!r->rampas.emplace(std::string(k), std::move(*rampa)).second)
        return x.erro(fmt::format("duplicate field `{}`", k));
    }
  }
  if (nvidia) {
    if (!nvidia->e_objeto()) return nvidia->erro_tipo("a map");
    for (const auto& [k, x] : nvidia->membros()) {
      std::uint32_t indice = 0;
      const auto fim = k.data() + k.size();
      const auto [p, ec] = std::from_chars(k.data(), fim, indice);
      // The whole key must be digits that fit 32 bits: "3" passes, while "", "-1", "3a" and
      // "4294967296" are refused.
      if (k.empty() || ec != std::errc{} || p != fim) return x.erro("a saída da NVIDIA não é um número decimal");
      auto nivel = json::Leitura<std::int32_t>::ler(x);
      if (!nivel) return std::unexpected(std::move(nivel.error()));
      // Different texts can name one output: "7" and "07" both become 7, which only this insert
      // notices.
      if (!r->nvidia.emplace(indice, *nivel).second) return x.erro(fmt::format("duplicate field `{}`", k));
    }
  }
  if (amd) {
    if (!amd->e_array()) return amd->erro_tipo("a sequence");
    for (std::size_t i = 0; i < amd->tamanho(); ++i) {
      auto c = ler_cor_amd(amd->elemento(i));
      if (!c) return std::unexpected(std::move(c.error()));
      r->amd.push_back(std::move(*c));
    }
  }
  return r;
}

// A key given twice anywhere (a game, a display, an output, a field) spoils the file: which of the
// two values was meant cannot be told.
template <class T, class F>
Resultado<T> interpretar(std::string_view texto, F ler) {
  // This pass looks at the text as a whole, since the typed readers skip fields they do not know
  // and would not see a repeat there.
  if (!json::analisar(texto)) return falha("JSON inválido ou com chave repetida");
  return json::ler_texto<T>(texto, ler);
}

// Read only, through the keeper (capped, a link never followed): a record of what must still be
// given back is never moved by a read.
template <class T, class F>
std::optional<T> ler_arquivo(std::string_view caminho, F ler) {
  auto r = base::ler_estado(std::string(caminho));
  if (!r.lido()) return std::nullopt;
  auto v = interpretar<T>(r.texto, ler);
  if (!v) return std::nullopt;
  return std::move(*v);
}

// Writes the shape that ler_originais_valor reads back. Output numbers become text because JSON
// keys are strings: 3 is written as "3".
JsonOrdenado originais_para_json(const Originais& o) {
  JsonOrdenado j = JsonOrdenado::object();
  JsonOrdenado rampas = JsonOrdenado::object();
  for (const auto& [k, r] : o.rampas) rampas[k] = r;
  JsonOrdenado nvidia = JsonOrdenado::object();
  for (const auto& [k, n] : o.nvidia) nvidia[std::to_string(k)] = n;
  JsonOrdenado amd = JsonOrdenado::array();
  for (const auto& c : o.amd) {
    JsonOrdenado e = JsonOrdenado::array({c.monitor, c.propriedade, c.valor});
    // An empty identity is left out, so the entry keeps three elements and reads back the same.
    if (!c.identidade.empty()) e.push_back(c.identidade);
    amd.push_back(std::move(e));
  }
  j["rampas"] = std::move(rampas);
  j["nvidia"] = std::move(nvidia);
  j["amd"] = std::move(amd);
  return j;
}

// An unreadable file may still hold the real originals: it goes aside once, never under the new one;
// one that stays in the way (unread, or not moved) is not written over.
template <class T, class F>
Resultado<void> gravar(std::string_view caminho, F ler, const JsonOrdenado& j) {
  const std::string c(caminho);
  // Held until the function returns, so the check of the old file and the save that follows act as
  // one step.
  auto trava = base::trancar_estado(c);
  base::ComoLerEstado como;
  como.aviso = [](std::string_view nome, std::string_view, std::string_view guardado) {
    return fmt::format("cores: {} não se lia; ficou guardado como {}", nome, guardado);
  };
  // The check uses the same reader as loading, so a file that loads normally is the only kind
  // replaced without being set aside.
  const auto antes = base::carregar_estado(c, [&](std::string_view t) -> Resultado<void> {
    if (auto v = interpretar<T>(t, ler); !v) return std::unexpected(std::move(v.error()));
    return {};
  }, como);
  // A file that could not be read at all has unknown contents, so the save stops here.
  if (antes.tipo == base::LeituraDeEstado::Tipo::FalhaDeLeitura)
    return falha(fmt::format("não consegui ler {}: {}", base::nome_de(caminho), antes.motivo));
  if (antes.ilegivel() && !antes.guardado_em)
    return falha(fmt::format("cores: {} não se lia e não consegui afastá-lo", base::nome_de(caminho)));
  auto r = base::salvar_estado(c, json::escrever_json_indentado(j));
  if (!r) return falha(fmt::format("não consegui gravar {}: {}", base::nome_de(caminho), acesso::texto_do_erro_do_so(r.error())));
  return {};
}

struct TravaDosPerfis {
  std::mutex m;
};

// The mutex lives with the platform object and is created on first use, so callers under one
// platform share it.
std::mutex& trava_dos_perfis() {
  return so::plataforma().pertences.obter<TravaDosPerfis>([] { return std::make_shared<TravaDosPerfis>(); }).m;
}

}  // namespace

// Brings each field into its range: a saturacao of 130 becomes 100 and a gama of 50 becomes 70,
// while values already inside stay as they are.
Ajuste limitar_ajuste(const Ajuste& a) {
  return {std::clamp(a.saturacao, 0, 100), std::clamp(a.brilho, -40, 40), std::clamp(a.contraste, -40, 40),
          std::clamp(a.gama, 70, 150), std::clamp(a.matiz, -30, 30)};
}

Resultado<Perfis> salvar_perfil_de_cores(std::string_view caminho, std::string_view jogo,
                                         const std::optional<Ajuste>& ajuste, bool so_com_jogo) {
  // Covers the read, the change and the write; without it two saves at once could both start from
  // the same file and the later one would drop the other's game.
  std::lock_guard g(trava_dos_perfis());
  // An unreadable file gives an empty set here; the write below then moves the old file aside
  // before saving, or fails.
  Perfis p = ler_perfis_do_arquivo(caminho);
  // The key is trimmed before it is cut to 120 code points, so outer blanks do not use up the
  // length.
  const std::string chave = base::cortar_em_pontos_de_codigo(acesso::aparar_brancos(jogo), 120);
  if (!chave.empty()) {
    // No adjustment and a neutral one mean the same: the entry goes away instead of being stored.
    if (!ajuste || *ajuste == Ajuste{})
      p.por_jogo.erase(chave);
    else
      p.por_jogo[chave] = limitar_ajuste(*ajuste);
  }
  // The switch is global, not per game, and is saved even when the key is blank.
  p.so_com_jogo = so_com_jogo;
  if (auto r = gravar_perfis_no_arquivo(caminho, p); !r) return std::unexpected(std::move(r.error()));
  return p;
}

// Missing and unreadable look the same to the caller; arquivo_ilegivel tells them apart.
Perfis ler_perfis_do_arquivo(std::string_view caminho) {
  return ler_arquivo<Perfis>(caminho, ler_perfis_valor).value_or(Perfis{});
}

Originais ler_originais_do_arquivo(std::string_view caminho) {
  return ler_arquivo<Originais>(caminho, ler_originais_valor).value_or(Originais{});
}

// A missing file is not unreadable. Anything else that the matching reader cannot load is,
// including a failed read; `perfis` picks which of the two formats to try.
bool arquivo_ilegivel(std::string_view caminho, bool perfis) {
  if (base::ler_estado(std::string(caminho)).tipo == base::LeituraDeEstado::Tipo::Ausente) return false;
  return perfis ? !ler_arquivo<Perfis>(caminho, ler_perfis_valor) : !ler_arquivo<Originais>(caminho, ler_originais_valor);
}

Resultado<void> gravar_perfis_no_arquivo(std::string_view caminho, const Perfis& p) {
  return gravar<Perfis>(caminho, ler_perfis_valor, perfis_para_json(p));
}

Resultado<void> gravar_originais_no_arquivo(std::string_view caminho, const Originais& o) {
  return gravar<Originais>(caminho, ler_originais_valor, originais_para_json(o));
}

// Serves both the file and the answer to the page, so a renamed field changes both, and
// ler_perfis_valor has to follow.
JsonOrdenado perfis_para_json(const Perfis& p) {
  JsonOrdenado j = JsonOrdenado::object();
  JsonOrdenado jogos = JsonOrdenado::object();
  for (const auto& [k, a] : p.por_jogo) jogos[k] = json::escrever(a);
  j["por_jogo"] = std::move(jogos);
  j["so_com_jogo"] = p.so_com_jogo;
  return j;
}

// The compact form of the same JSON; the file itself is written indented.
std::string serializar_perfis(const Perfis& p) { return json::escrever_json_compacto(perfis_para_json(p)); }

}  // namespace quelmo::driver
