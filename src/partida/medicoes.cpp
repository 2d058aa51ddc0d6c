/*
 * Turns match records into JSON and back, picks which stored ones can be compared, and gathers the
 * facts about the machine that go into a new record. The descriptions near the top drive both
 * reading and writing, so one table holds the stored names. Readers of the history go through
 * ler_historico_de_medicoes, which separates an absent file from an unreadable one;
 * carregar_medicoes_comparaveis then filters what it returns. montar_ambiente and
 * modo_jogo_na_partida read the live system and the governor's shared state instead of the
 * history.
 */
#include "partida/medicoes.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "acesso/registro.hpp"
#include "acesso/resumo_do_sistema.hpp"
#include "base/textos.hpp"
#include "frame_boost/geracao.hpp"
#include "jogos/catalogo.hpp"
#include "jogos/titulo_do_jogo.hpp"
#include "partida/arquivos_da_partida.hpp"
#include "partida/governador.hpp"
#include "so/arquivo_de_estado.hpp"
#include "so/plataforma.hpp"

namespace quelmo::json {

using partida::AcaoDoGovernador;
using partida::GeracaoVista;

template <>
struct Leitura<GeracaoVista> {
  static Resultado<GeracaoVista> ler(const Valor& v) {
    return ler_enum<GeracaoVista>(v, {"NenhumaVisivel", "QuelmoFg", "LosslessScaling", "IdentificadaNosQuadros"});
  }
};

// {"Tranco": {"com_disco": b}}, "FreioTermico" or "FreioDeHardware".
struct TipoLido {
  // Holds both halves of the stored value until they are split into the two fields of Evento.
  partida::TipoDeEvento tipo = partida::TipoDeEvento::Tranco;
  bool com_disco = false;
};

template <>
struct Leitura<TipoLido> {
  static Resultado<TipoLido> ler(const Valor& v) {
    static constexpr std::string_view NOMES[] = {"Tranco", "FreioTermico", "FreioDeHardware"};
    // Only the one-key object form can carry the disk flag, so it is tried first; anything else
    // falls through to the plain names.
    if (v.e_objeto() && v.tamanho() == 1) {
      const auto membros = v.membros();
      if (membros[0].first == "Tranco") {
        LeitorDeObjeto l(membros[0].second, "struct variant TipoDeEvento::Tranco");
        TipoLido t;
        t.com_disco = l.campo<bool>("com_disco");
        return l.concluir(t);
      }
    }
    // NOMES must keep its order: the index is turned into the type by position, 1 for the thermal
    // brake and 2 for the hardware one.
    auto i = ler_indice_de_variante(v, NOMES);
    if (!i) return std::unexpected(std::move(i.error()));
    // A bare "Tranco" is a known name without its data, and is refused rather than read with a
    // made-up flag.
    if (*i == 0) return v.erro_tipo("struct variant TipoDeEvento::Tranco");
    return TipoLido{*i == 1 ? partida::TipoDeEvento::FreioTermico : partida::TipoDeEvento::FreioDeHardware, false};
  }
};

template <>
struct Leitura<partida::Evento> {
  static Resultado<partida::Evento> ler(const Valor& v) {
    LeitorDeObjeto l(v, "struct Evento");
    partida::Evento e;
    e.segundo = l.campo<double>("segundo");
    // Read as one value and then split, the reverse of what Escrita does below.
    const TipoLido t = l.campo<TipoLido>("tipo");
    e.tipo = t.tipo;
    e.com_disco = t.com_disco;
    return l.concluir(e);
  }
};

// The type and its disk flag are one stored value: {"Tranco": {"com_disco": b}} or the brake's name.
template <>
struct Escrita<partida::Evento> {
  static JsonOrdenado escrever(const partida::Evento& e) {
    JsonOrdenado j = JsonOrdenado::object();
    j["segundo"] = e.segundo;
    switch (e.tipo) {
      case partida::TipoDeEvento::Tranco: {
        JsonOrdenado dados = JsonOrdenado::object();
        dados["com_disco"] = e.com_disco;
        JsonOrdenado tipo = JsonOrdenado::object();
        tipo["Tranco"] = std::move(dados);
        j["tipo"] = std::move(tipo);
        break;
      }
      // A brake is stored by name alone; com_disco is not written and reads back as false.
      case partida::TipoDeEvento::FreioTermico: j["tipo"] = "FreioTermico"; break;
      case partida::TipoDeEvento::FreioDeHardware: j["tipo"] = "FreioDeHardware"; break;
    }
    return j;
  }
};

namespace {
// The names written here must be among those that Leitura<GeracaoVista> accepts, or a stored
// record could not be read back.
JsonOrdenado escrever_geracao(const GeracaoVista& g) { return JsonOrdenado(frame_boost::nome_da_geracao(g)); }
}  // namespace

}  // namespace quelmo::json

// The strings are the names in the stored file: changing one makes the histories already on disk
// stop matching.
QUELMO_DESCRICAO(quelmo::partida::EventosDaPartida) {
  static inline const auto campos = std::tuple{
      campo("lista", &R::lista),
      campo("freios_lidos", &R::freios_lidos),
      campo("freando_no_inicio", &R::freando_no_inicio),
      campo("trancos_com_instante", &R::trancos_com_instante),
  };
};

QUELMO_DESCRICAO(quelmo::partida::MedicaoAutomatica) {
  // The fields of the measured window come from a shared list and go first; those that belong to
  // this record follow.
  static inline const auto campos = std::tuple_cat(partida::campos_da_janela_medida<R>(), std::tuple{
      campo("mudancas_aplicadas", &R::mudancas_aplicadas),
      campo("ambiente", &R::ambiente),
      campo("frametime_medio_ms", &R::frametime_medio_ms),
      campo("frametime_p95_ms", &R::frametime_p95_ms),
      campo("frametime_p99_ms", &R::frametime_p99_ms),
      campo("placa", &R::placa),
      campo("cpu_uso_pct", &R::cpu_uso_pct),
      campo("gpu_uso_pct", &R::gpu_uso_pct),
      campo("trancos_com_disco_pct", &R::trancos_com_disco_pct),
      campo("trancos_medidos", &R::trancos_medidos),
      campo("governador", &R::governador),
      campo("geracao", &R::geracao).com(&Leitura<GeracaoVista>::ler, &escrever_geracao),
      campo("presentmon", &R::presentmon),
      campo("quadros", &R::quadros),
      campo("configuracao_do_jogo", &R::configuracao_do_jogo),
      campo("versao_do_formato", &R::versao_do_formato).com_padrao(),
      campo("eventos", &R::eventos),
      campo("aplicadas", &R::aplicadas),
      campo("pid", &R::pid),
  });
};

namespace quelmo::json {

Resultado<partida::MedicaoAutomatica> Leitura<partida::MedicaoAutomatica>::ler(const Valor& v) {
  return ler_descrito<partida::MedicaoAutomatica>(v);
}
JsonOrdenado Escrita<partida::MedicaoAutomatica>::escrever(const partida::MedicaoAutomatica& m) {
  return escrever_descrito(m);
}

}  // namespace quelmo::json

namespace quelmo::partida {

namespace {

using J = json::JsonOrdenado;

bool finito(double x) { return std::isfinite(x); }

}  // namespace

std::string montar_caminho_das_medicoes() { return na_pasta_de_dados("medicoes.json"); }

// Keeps the order it is given, and an empty list becomes an empty array. anexar_medicao passes it
// on as the writer, with ler_medicoes_do_texto as its reader.
std::string serializar_medicao_automatica(const std::vector<MedicaoAutomatica>& medicoes) {
  J a = J::array();
  for (const auto& m : medicoes) a.push_back(json::escrever(m));
  return json::escrever_json_compacto(a);
}

// The class is filled in only in memory; the file changes when something saves the list again. A
// class already known is left as it is.
Resultado<std::vector<MedicaoAutomatica>> ler_medicoes_do_texto(std::string_view texto) {
  auto lidas = json::ler_texto<std::vector<MedicaoAutomatica>>(texto);
  if (!lidas) return lidas;
  // Summaries stored before the class was kept get it from their present mode.
  for (auto& m : *lidas)
    if (m.presentmon && m.presentmon->apresentacao == medicao::ModoDeApresentacao::Desconhecida)
      m.presentmon->apresentacao = medicao::classificar_modo_de_apresentacao(m.presentmon->modo_de_apresentacao);
  return lidas;
}

// An absent file is an empty history, not an error. A file that cannot be read and one whose
// content makes no sense get different error prefixes, so the text tells them apart.
Resultado<std::vector<MedicaoAutomatica>> ler_historico_de_medicoes(const std::string& caminho) {
  const auto lido = base::ler_estado(caminho, LIMITE_DO_HISTORICO_DE_MEDICOES);
  switch (lido.tipo) {
    case base::LeituraDeEstado::Tipo::Ausente: return std::vector<MedicaoAutomatica>{};
    case base::LeituraDeEstado::Tipo::FalhaDeLeitura: return falha(std::string(ERRO_DE_LEITURA_DAS_MEDICOES) + lido.motivo);
    case base::LeituraDeEstado::Tipo::Ilegivel: return falha(std::string(ERRO_DE_CONTEUDO_DAS_MEDICOES) + lido.motivo);
    case base::LeituraDeEstado::Tipo::Lido: break;
  }
  auto lidas = ler_medicoes_do_texto(lido.texto);
  // Text that was read but does not parse gets the same prefix as unreadable content.
  if (!lidas) return falha(std::string(ERRO_DE_CONTEUDO_DAS_MEDICOES) + lidas.error());
  return lidas;
}

// Keeps, for each game, the records made the same way as its newest one, with or without a
// presentmon summary, so two ways of measuring are not mixed. A game with records at 100 without,
// 200 with and 300 with keeps the last two. The order of the input is kept.
std::vector<MedicaoAutomatica> filtrar_medicoes_do_mesmo_tipo(std::vector<MedicaoAutomatica> medicoes) {
  struct MaisNova {
    std::uint64_t quando = 0;
    bool com_presentmon = false;
  };
  std::unordered_map<std::string, MaisNova> por_jogo;
  // One key for each record at the same index, so the second pass need not work them out again.
  std::vector<std::string> chaves;
  chaves.reserve(medicoes.size());
  for (const auto& m : medicoes) {
    chaves.push_back(jogos::obter_chave_do_jogo(m.jogo));
    const MaisNova esta{m.quando, m.presentmon.has_value()};
    auto [it, novo] = por_jogo.try_emplace(chaves.back(), esta);
    // On equal times the record later in the list decides.
    if (!novo && m.quando >= it->second.quando) it->second = esta;
  }
  std::vector<MedicaoAutomatica> r;
  r.reserve(medicoes.size());
  // A second pass is needed because the newest record of a game is known only after the whole list
  // has been seen. Each record is moved out after its own test, and at most once.
  for (std::size_t i = 0; i < medicoes.size(); ++i)
    if (medicoes[i].presentmon.has_value() == por_jogo[chaves[i]].com_presentmon) r.push_back(std::move(medicoes[i]));
  return r;
}

Resultado<std::vector<MedicaoAutomatica>> carregar_medicoes_comparaveis() {
  auto lidas = ler_historico_de_medicoes(montar_caminho_das_medicoes());
  if (!lidas) return lidas;
  // Generated frames inflate the rate; a record from before the field existed stays.
  std::erase_if(*lidas, [](const MedicaoAutomatica& m) { return m.geracao && *m.geracao != GeracaoVista::NenhumaVisivel; });
  // Filtered last on purpose: a record with generated frames has already gone and cannot be the
  // newest one that decides which kind its game keeps.
  return filtrar_medicoes_do_mesmo_tipo(std::move(*lidas));
}

// Returns the path of the first bad value, such as "placa.pct_termico", for the error text of
// anexar_medicao. Values that may be absent, such as frametime_medio_ms, are not looked at; the
// groups for the card, the summary and the events are checked only when present.
std::optional<std::string> real_obrigatorio_nao_finito(const MedicaoAutomatica& m) {
  const std::pair<const char*, double> proprios[] = {
      {"fps", m.fps}, {"low_1pct", m.low_1pct}, {"engasgos_por_minuto", m.engasgos_por_minuto}, {"segundos", m.segundos}};
  for (const auto& [nome, v] : proprios)
    if (!finito(v)) return std::string(nome);
  if (m.placa) {
    const std::pair<const char*, double> da_placa[] = {{"placa.pct_termico", m.placa->pct_termico},
                                                       {"placa.pct_teto_de_energia", m.placa->pct_teto_de_energia},
                                                       {"placa.pct_freio_de_hardware", m.placa->pct_freio_de_hardware}};
    for (const auto& [nome, v] : da_placa)
      if (!finito(v)) return std::string(nome);
  }
  if (m.presentmon) {
    const auto& p = *m.presentmon;
    const std::pair<const char*, double> do_resumo[] = {
        {"presentmon.segundos", p.segundos},
        {"presentmon.fps_do_jogo_medio", p.fps_do_jogo_medio},
        {"presentmon.fps_do_jogo_mediana", p.fps_do_jogo_mediana},
        {"presentmon.fps_exibido", p.fps_exibido},
        {"presentmon.quadro_medio_ms", p.quadro_medio_ms},
        {"presentmon.quadro_p95_ms", p.quadro_p95_ms},
        {"presentmon.quadro_p99_ms", p.quadro_p99_ms},
        {"presentmon.quadro_desvio_ms", p.quadro_desvio_ms},
        {"presentmon.engasgos_por_minuto", p.engasgos_por_minuto}};
    for (const auto& [nome, v] : do_resumo)
      if (!finito(v)) return std::string(nome);
  }
  if (m.eventos)
    for (const auto& e : m.eventos->lista)
      if (!finito(e.segundo)) return std::string("eventos.lista.segundo");
  return std::nullopt;
}

// Gives nothing both when the history is empty and when it cannot be read.
std::optional<medicao::UltimaMedicao> ultima_medicao_para_o_coletor() {
  auto lidas = ler_historico_de_medicoes(montar_caminho_das_medicoes());
  if (!lidas || lidas->empty()) return std::nullopt;
  // Points into lidas, which must stay unchanged until the copy below is done. The newest is
  // chosen by time, not position, and on equal times the later one wins.
  const MedicaoAutomatica* ultima = nullptr;
  for (const auto& m : *lidas)
    if (!ultima || m.quando >= ultima->quando) ultima = &m;
  medicao::UltimaMedicao u;
  u.jogo = jogos::titulo_do_jogo(ultima->jogo);
  u.quando = ultima->quando;
  u.fps = ultima->fps;
  u.low_1pct = ultima->low_1pct;
  u.engasgos_por_minuto = ultima->engasgos_por_minuto;
  u.confiavel = ultima->confiavel;
  u.frametime_medio_ms = ultima->frametime_medio_ms;
  u.frametime_p95_ms = ultima->frametime_p95_ms;
  u.frametime_p99_ms = ultima->frametime_p99_ms;
  u.cpu_uso_pct = ultima->cpu_uso_pct;
  u.gpu_uso_pct = ultima->gpu_uso_pct;
  u.trancos_com_disco_pct = ultima->trancos_com_disco_pct;
  u.trancos_medidos = ultima->trancos_medidos;
  // Tells the collector how the figures were made, as the summary itself is not passed on.
  u.por_presentmon = ultima->presentmon.has_value();
  return u;
}

frame_boost::PartidaDaBiblioteca partida_da_biblioteca(const MedicaoAutomatica& m) {
  frame_boost::PartidaDaBiblioteca p;
  p.jogo = m.jogo;
  p.quando = m.quando;
  p.fps = m.fps;
  p.low_1pct = m.low_1pct;
  p.frametime_medio_ms = m.frametime_medio_ms;
  p.confiavel = m.confiavel;
  p.geracao = m.geracao;
  // Without a summary these three fields keep the defaults of PartidaDaBiblioteca.
  if (m.presentmon) {
    p.com_presentmon = true;
    p.fps_exibido = m.presentmon->fps_exibido;
    p.clique_ms = m.presentmon->clique_ate_a_tela_ms;
  }
  return p;
}

// Asks first what is running now and, only if that says no, looks at the recent records.
// IdentificadaNosQuadros does not count in either step.
bool gerador_de_quadros_em_uso(const frame_boost::ConsultasDoGeradorProprio& gerador_proprio) {
  // No frame summary exists outside a measurement, so the first argument is empty.
  const GeracaoVista agora = frame_boost::geracao_em_uso(std::nullopt, gerador_proprio);
  if (agora == GeracaoVista::QuelmoFg || agora == GeracaoVista::LosslessScaling) return true;
  auto lidas = ler_historico_de_medicoes(montar_caminho_das_medicoes());
  // An unreadable history counts as no generator seen.
  if (!lidas) return false;
  // Looks at the last ten in file order: with 25 records it starts at index 15, with ten or fewer
  // at 0.
  const std::size_t inicio = lidas->size() > 10 ? lidas->size() - 10 : 0;
  return std::any_of(lidas->begin() + static_cast<std::ptrdiff_t>(inicio), lidas->end(), [](const MedicaoAutomatica& m) {
    return m.geracao == GeracaoVista::QuelmoFg || m.geracao == GeracaoVista::LosslessScaling;
  });
}

// ---- The machine a match ran on ----

std::optional<AdaptadorDaPartida> escolher_placa(const std::vector<CandidatoDxgi>& candidatos) {
  // The adapter with the most video memory wins; the strict comparison keeps the first one on
  // ties.
  const CandidatoDxgi* escolhido = nullptr;
  for (const auto& c : candidatos) {
    // A negative HRESULT means failure, so the description fields of this candidate hold nothing
    // to go by.
    if (c.hr_da_descricao < 0) continue;
    // A software adapter is not a graphics card, whatever memory it reports.
    if (c.flags & so::DXGI_ADAPTER_FLAG_SOFTWARE) continue;
    // Also what makes the dereference of versao_do_driver further down valid.
    if (!c.versao_do_driver) continue;
    if (!escolhido || c.memoria_de_video > escolhido->memoria_de_video) escolhido = &c;
  }
  if (!escolhido) return std::nullopt;
  std::u16string_view d(escolhido->descricao);
  // Ends the name at the first NUL, so nothing that follows it in the text gets into the record.
  if (const auto nul = d.find(u'\0'); nul != std::u16string_view::npos) d = d.substr(0, nul);
  const std::uint64_t v = *escolhido->versao_do_driver;
  return AdaptadorDaPartida{std::string(jogos::aparar_espacos(base::de_utf16(d))),
                            escolhido->memoria_de_video,
                            fmt::format("{}.{}.{}.{}", (v >> 48) & 0xFFFF, (v >> 32) & 0xFFFF, (v >> 16) & 0xFFFF,
                                        v & 0xFFFF)};
}

// The adapter's user-mode driver version; none when the interface check failed.
std::optional<std::uint64_t> versao_do_driver_dxgi(const so::AdaptadorDxgi& a) {
  // This check has a result code apart from the description's. An empty version makes
  // escolher_placa pass over the adapter.
  if (a.hr_da_versao < 0) return std::nullopt;
  return a.versao_do_driver;
}

std::optional<AdaptadorDaPartida> ler_placa_pelo_dxgi() {
  auto contadores = so::plataforma().contadores;
  // The platform may offer no counters at all; the record then goes without a card and driver.
  if (!contadores) return std::nullopt;
  std::vector<so::AdaptadorDxgi> lista;
  // A failed listing gives no card, even if some adapters were already filled in.
  if (contadores->adaptadores_dxgi(lista) != 0) return std::nullopt;
  std::vector<CandidatoDxgi> candidatos;
  candidatos.reserve(lista.size());
  for (const auto& a : lista)
    candidatos.push_back({a.hr_da_descricao, a.descricao, a.memoria_de_video, a.flags, versao_do_driver_dxgi(a)});
  return escolher_placa(candidatos);
}

// Joins the build with its revision: "22631" and 3447 give "22631.3447". Without a revision of the
// expected type the build stands alone, and without a text build there is no answer.
std::optional<std::string> ler_build_do_windows() {
  constexpr std::string_view CHAVE = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
  auto build = acesso::ler_valor_do_registro("HKLM", CHAVE, "CurrentBuildNumber");
  if (!build || build->kind != mudancas::TipoDeValorAnterior::Text) return std::nullopt;
  auto ubr = acesso::ler_valor_do_registro("HKLM", CHAVE, "UBR");
  if (ubr && ubr->kind == mudancas::TipoDeValorAnterior::Dword) return fmt::format("{}.{}", build->texto, ubr->dword);
  return build->texto;
}

// Each part is read on its own, so one that fails stays empty and does not hold back the others or
// the measurement.
Ambiente montar_ambiente() {
  Ambiente a;
  if (auto placa = ler_placa_pelo_dxgi()) {
    a.placa = placa->nome;
    a.driver = placa->versao_do_driver;
  }
  a.windows = ler_build_do_windows();
  constexpr std::string_view BIOS = "HARDWARE\\DESCRIPTION\\System\\BIOS";
  auto versao = acesso::ler_valor_do_registro("HKLM", BIOS, "BIOSVersion");
  // The date is only an addition in parentheses after the version; without a version it is not
  // even read.
  if (versao && versao->kind == mudancas::TipoDeValorAnterior::Text) {
    const std::string v(jogos::aparar_espacos(versao->texto));
    auto data = acesso::ler_valor_do_registro("HKLM", BIOS, "BIOSReleaseDate");
    if (data && data->kind == mudancas::TipoDeValorAnterior::Text)
      a.bios = v + " (" + std::string(jogos::aparar_espacos(data->texto)) + ")";
    else
      a.bios = v;
  }
  a.quelmo = std::string(acesso::VERSAO_DO_QUELMO);
  return a;
}

// Tells what the governor did for this game at the moment of the call. medir_partida asks at both
// ends of the window and keeps the answer only if the two agree.
std::optional<AcaoDoGovernador> modo_jogo_na_partida(std::string_view jogo) {
  const std::string chave = jogos::obter_chave_do_jogo(jogo);
  auto& s = slot_do_governador();
  // Held to the end, because e below refers to the shared state and not to a copy.
  std::lock_guard g(s.trava);
  if (!s.estado || !s.estado->jogo) return std::nullopt;
  const EstadoDoGovernador& e = *s.estado;
  // Equal keys, never a prefix: gta5 must not take the matches of gta5_enhanced.
  if (*e.jogo != chave) return std::nullopt;
  // Being in a mode is not enough: one counts only once something has been calmed, the other only
  // when it would have acted. Otherwise the match is stored with no governor value.
  switch (e.modo) {
    case MODO_ACALMA: return e.acalmados.empty() ? std::nullopt : std::optional(AcaoDoGovernador::Acalmou);
    case MODO_SO_ANOTA: return e.teria_agido ? std::optional(AcaoDoGovernador::Absteve) : std::nullopt;
    default: return std::nullopt;
  }
}

}  // namespace quelmo::partida
