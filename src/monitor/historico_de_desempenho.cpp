/*
 * Keeps dated measurements and changes in historico.json and works out from them how each tracked
 * metric moved between its last two measurements. The functions that touch the file take the state
 * lock once and then call the `_travado` helpers, which expect it to be held already. For the
 * view, the stored records are merged in memory with the applied changes and sorted by time. That
 * order is what the search for the last two measurements and for the suspects between them relies
 * on.
 */
#include "monitor/historico_de_desempenho.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>

#include "base/textos.hpp"
#include "medicao/catalogo_de_metricas.hpp"
#include "monitor/arquivo_com_pendente.hpp"
#include "so/arquivo_de_estado.hpp"
#include "so/pastas.hpp"
#include "so/plataforma.hpp"

namespace quelmo::monitor {
namespace {

namespace rep = medicao::repeticoes;

constexpr std::string_view ERRO_DE_ABERTURA = "não consegui abrir o histórico: ";
// Doubles as a marker: `historico_ilegivel` recognises a content error by this prefix alone, so
// each such error has to begin with it.
constexpr std::string_view ERRO_DE_LEITURA = "o histórico existe mas não pôde ser lido: ";
constexpr TextosDaGravacao TEXTOS_DO_HISTORICO{"não consegui preparar o histórico: ",
                                              "não consegui substituir o histórico: "};

// `por_de_lado`: an untrustworthy file is set aside (before a save); its text is given all the same.
// A folder, a link or an oversized file in its place reads as unreadable, never as a failed opening.
Resultado<Historico> ler_travado(const std::string& caminho, bool por_de_lado = false, bool* guardado = nullptr) {
  Historico h;
  // Fills `h` only after a successful parse, and adds the prefix to a parse error so that it is
  // still recognised after passing through the state reader.
  const auto ler = [&](std::string_view texto) -> Resultado<void> {
    auto lido = json::ler_texto<Historico>(texto);
    if (!lido) return falha(std::string(ERRO_DE_LEITURA) + lido.error());
    h = std::move(*lido);
    return {};
  };
  base::LeituraDeEstado r = ler_do_monitor(caminho, ler, por_de_lado);
  if (guardado) *guardado = r.guardado_em.has_value();
  switch (r.tipo) {
    case base::LeituraDeEstado::Tipo::Ausente: return Historico{};
    case base::LeituraDeEstado::Tipo::FalhaDeLeitura:
      return std::unexpected(std::string(ERRO_DE_ABERTURA) + texto_do_codigo(r.codigo));
    case base::LeituraDeEstado::Tipo::Ilegivel:
      // A reason that came from the callback already has the prefix and is passed on as it is; the
      // other reasons get it below, so it is never written twice.
      if (historico_ilegivel(r.motivo)) return std::unexpected(std::move(r.motivo));
      if (r.motivo == base::TEXTO_SEM_UTF8) return std::unexpected(std::string(ERRO_DE_LEITURA) + "invalid unicode code point");
      return std::unexpected(std::string(ERRO_DE_LEITURA) + r.motivo);
    case base::LeituraDeEstado::Tipo::Lido: break;
  }
  return h;
}

Resultado<void> gravar_travado(const std::string& caminho, const Historico& h) {
  (void)afastar_pendente(caminho);  // when it stays, the refused pending name below says so
  bool guardado = false;
  // Reads the current file only to have a damaged one set aside. If its content does not parse and
  // it could not be moved, the save stops here, because writing would destroy the only copy.
  if (auto atual = ler_travado(caminho, true, &guardado); !atual && historico_ilegivel(atual.error()) && !guardado)
    return std::unexpected(std::move(atual.error()));
  std::string bytes;
  // An exception while serialising becomes an ordinary error here, before the new content goes to
  // disk.
  try {
    bytes = serializar_historico(h);
  } catch (const std::exception& e) {
    return std::unexpected(std::string(TEXTOS_DO_HISTORICO.preparar) + e.what());
  }
  return gravar_com_pendente(caminho, bytes, TEXTOS_DO_HISTORICO);
}

// Gives a pointer into `r`, or null when the record is a change or measures another metric. The
// pointer lasts only as long as the record does.
const rep::Resumo* medicao_de(const Registro& r, std::string_view chave) {
  const auto* m = std::get_if<rep::Resumo>(&r.evento);
  return m && m->id == chave ? m : nullptr;
}

}  // namespace

std::string caminho_do_historico_de_desempenho() { return base::obter_pasta_de_dados() + "\\historico.json"; }

bool historico_ilegivel(std::string_view erro) { return erro.starts_with(ERRO_DE_LEITURA); }

Resultado<Historico> ler_historico_de_desempenho() {
  const std::string caminho = caminho_do_historico_de_desempenho();
  // Never read again, but its lifetime matters: it holds the lock until the function returns.
  auto trava = base::trancar_estado(caminho);
  return ler_travado(caminho);
}

Resultado<void> gravar_historico_de_desempenho(const Historico& h) {
  const std::string caminho = caminho_do_historico_de_desempenho();
  auto trava = base::trancar_estado(caminho);
  return gravar_travado(caminho, h);
}

Resultado<decltype(Registro::evento)> ler_evento(const json::Valor& e) {
  static constexpr std::string_view variantes[] = {"Medicao", "Mudanca"};
  if (!e.e_objeto()) return e.erro_tipo("enum Evento");
  const auto membros = e.membros();
  // Exactly one member is accepted, because its name selects the type. An object with both
  // "Medicao" and "Mudanca" is refused rather than read by its first member.
  if (membros.size() != 1) return e.erro_tipo("enum Evento");
  const auto& [nome, conteudo] = membros.front();
  if (nome == "Medicao") {
    auto m = json::Leitura<rep::Resumo>::ler(conteudo);
    if (!m) return std::unexpected(std::move(m.error()));
    return *m;
  }
  if (nome == "Mudanca") {
    auto m = json::Leitura<MudancaNoHistorico>::ler(conteudo);
    if (!m) return std::unexpected(std::move(m.error()));
    return *m;
  }
  return e.erro_variante_desconhecida(nome, variantes);
}

// Must mirror `ler_evento`. The else branch relies on the variant having two alternatives: with a
// third one, `std::get` would throw.
json::JsonOrdenado evento_para_json(const decltype(Registro::evento)& e) {
  json::JsonOrdenado j = json::JsonOrdenado::object();
  if (const auto* m = std::get_if<rep::Resumo>(&e)) j["Medicao"] = json::escrever(*m);
  else j["Mudanca"] = json::escrever(std::get<MudancaNoHistorico>(e));
  return j;
}

std::string serializar_historico(const Historico& h) { return json::escrever_json_compacto(json::escrever(h)); }

std::optional<Direcao> direcao_da_metrica(std::string_view chave) {
  // The direction comes from the position in the table: indexes 0 and 1 (the two fps metrics) are
  // better when higher, and from index 2 (frametime.mean) on, lower is better. Inserting or
  // reordering entries therefore means revisiting the 2. An empty result also serves as "not
  // tracked".
  for (std::size_t i = 0; i < METRICAS_ACOMPANHADAS.size(); ++i)
    if (METRICAS_ACOMPANHADAS[i] == chave) return i < 2 ? Direcao::MaiorEMelhor : Direcao::MenorEMelhor;
  return std::nullopt;
}

std::vector<Registro> montar_linha_do_tempo(const std::vector<Registro>& guardados,
                                            const std::vector<mudancas::AppliedOptimization>& aplicadas) {
  std::vector<Registro> linha = guardados;
  for (const auto& a : aplicadas) {
    // Searches the stored records from the back for one at or before the change and borrows its
    // identity. With records at 100 and 200, a change at 150 takes the identity from 100, while a
    // change at 50 has none to borrow and is left out.
    auto it = std::find_if(guardados.rbegin(), guardados.rend(),
                           [&](const Registro& r) { return r.quando <= a.timestamp; });
    if (it == guardados.rend()) continue;
    linha.push_back(Registro{a.timestamp, it->identidade, MudancaNoHistorico{a.name, true}});
  }
  // Stability matters for equal times: a stored record stays ahead of an applied change with the
  // same timestamp.
  std::stable_sort(linha.begin(), linha.end(), [](const Registro& x, const Registro& y) { return x.quando < y.quando; });
  return linha;
}

// Expects `linha` sorted by time, since `x` and `y` end up as the last records at or before `a`
// and `b`. Changes count only strictly inside the interval: with a=100 and b=200, one at 150 is
// listed, but those at 100 or 200 are not.
Suspeitos suspeitos_entre(const std::vector<Registro>& linha, std::uint64_t descartados, std::uint64_t a,
                          std::uint64_t b) {
  Suspeitos s;
  s.descartados = descartados;
  const Registro* x = nullptr;
  const Registro* y = nullptr;
  for (const auto& r : linha) {
    if (const auto* m = std::get_if<MudancaNoHistorico>(&r.evento); m && a < r.quando && r.quando < b)
      s.mudancas.push_back(fmt::format("{} ({})", m->nome, m->aplicada ? "aplicada" : "desfeita"));
    if (r.quando <= a) x = &r;
    if (r.quando <= b) y = &r;
  }
  if (x && y) s.maquina_mudou = diferencas_de_identidade(x->identidade, y->identidade);
  return s;
}

std::optional<Regressao> achar_regressao(const std::vector<Registro>& linha, std::string_view chave, Direcao direcao,
                                         std::uint64_t descartados) {
  // `i` stops one past the last measurement of the metric, or at 0 if there is none. For [fps,
  // change, fps, cpu] and the fps key, i stops at 3, so atual=2; j then stops at 1, so anterior=0.
  // With i at 1 the only match is the first record and nothing precedes it.
  std::size_t i = linha.size();
  while (i > 0 && !medicao_de(linha[i - 1], chave)) --i;
  if (i <= 1) return std::nullopt;
  const std::size_t atual = i - 1;
  std::size_t j = atual;
  while (j > 0 && !medicao_de(linha[j - 1], chave)) --j;
  if (j == 0) return std::nullopt;
  const std::size_t anterior = j - 1;
  Regressao r;
  r.id = std::string(chave);
  r.anterior = *medicao_de(linha[anterior], chave);
  r.atual = *medicao_de(linha[atual], chave);
  r.diferenca = rep::comparar_resumos(r.anterior, r.atual);
  // Only a real difference can count as worse; for the other outcomes of the comparison `piorou`
  // stays false.
  if (const auto* real = std::get_if<rep::DiferencaReal>(&r.diferenca.valor))
    r.piorou = direcao == Direcao::MaiorEMelhor ? real->delta < 0 : real->delta > 0;
  r.suspeitos = suspeitos_entre(linha, descartados, linha[anterior].quando, linha[atual].quando);
  return r;
}

Resultado<RespostaDoHistorico> historico_de_desempenho(const std::vector<mudancas::AppliedOptimization>& aplicadas) {
  auto h = ler_historico_de_desempenho();
  if (!h) return std::unexpected(std::move(h.error()));
  RespostaDoHistorico r;
  r.historico.schema_version = h->schema_version;
  r.historico.descartados = h->descartados;
  r.historico.registros = montar_linha_do_tempo(h->registros, aplicadas);
  // A metric enters the list as soon as it has two measurements, whether it got worse or not;
  // `piorou` tells the cases apart.
  for (std::string_view chave : METRICAS_ACOMPANHADAS) {
    const auto direcao = direcao_da_metrica(chave);
    if (!direcao) continue;
    if (auto reg = achar_regressao(r.historico.registros, chave, *direcao, h->descartados))
      r.regressoes.push_back(std::move(*reg));
  }
  return r;
}

json::JsonOrdenado resposta_do_historico_para_json(const RespostaDoHistorico& r) {
  json::JsonOrdenado regs = json::JsonOrdenado::array();
  for (const auto& g : r.regressoes) {
    json::JsonOrdenado s = json::JsonOrdenado::object();
    s["mudancas"] = g.suspeitos.mudancas;
    s["maquina_mudou"] = g.suspeitos.maquina_mudou;
    s["descartados"] = g.suspeitos.descartados;
    // The warning and the way to prove go out with every entry, even when its list of changes is
    // empty.
    s["aviso"] = std::string(AVISO_DOS_SUSPEITOS);
    s["como_provar"] = std::string(COMO_PROVAR);
    json::JsonOrdenado x = json::JsonOrdenado::object();
    x["id"] = g.id;
    x["nome"] = medicao::nome_da_metrica(g.id);
    x["anterior"] = json::escrever(g.anterior);
    x["atual"] = json::escrever(g.atual);
    x["diferenca"] = json::escrever(g.diferenca);
    x["piorou"] = g.piorou;
    x["suspeitos"] = std::move(s);
    regs.push_back(std::move(x));
  }
  json::JsonOrdenado j = json::JsonOrdenado::object();
  j["historico"] = json::escrever(r.historico);
  j["regressoes"] = std::move(regs);
  return j;
}

Resultado<void> anotar_captura_no_historico(const Baseline& b) {
  const std::string caminho = caminho_do_historico_de_desempenho();
  // Held across read, append and save, so that no other holder of this lock can write in between
  // and have its records overwritten. That is why the `_travado` helpers are called here and not
  // the public functions, which take the lock themselves.
  auto trava = base::trancar_estado(caminho);
  auto h = ler_travado(caminho);
  if (!h) {
    // A file that could not be opened may still hold a good history, so the capture is given up
    // instead of replacing it with a nearly empty one.
    if (!historico_ilegivel(h.error())) return std::unexpected(std::move(h.error()));
    h = Historico{};
  }
  // Records of one capture share its time and identity, so none of them falls strictly between two
  // captures.
  for (const auto& r : b.incerteza)
    if (direcao_da_metrica(r.id)) h->registros.push_back(Registro{b.quando, b.identidade, r});
  return gravar_travado(caminho, *h);
}

}  // namespace quelmo::monitor
