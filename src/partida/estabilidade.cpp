#include "partida/estabilidade.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>

#include "acesso/powershell.hpp"
#include "acesso/programas.hpp"
#include "base/calendario.hpp"
#include "base/textos.hpp"
#include "mudancas/desfazer.hpp"
#include "scripts/estabilidade_ps.hpp"
#include "so/arquivo_de_estado.hpp"
#include "so/log.hpp"
#include "so/pastas.hpp"
#include "so/plataforma.hpp"

namespace quelmo::partida {
namespace {

using P = ProblemaDeEstabilidade;

std::optional<unsigned> digitos(std::string_view t, std::size_t pos, std::size_t n) {
  unsigned v = 0;
  for (std::size_t i = pos; i < pos + n; ++i) {
    if (t[i] < '0' || t[i] > '9') return std::nullopt;
    v = v * 10 + static_cast<unsigned>(t[i] - '0');
  }
  return v;
}

std::optional<std::int64_t> instante_utc(std::string_view q) {
  if (q.size() < 19 || q[4] != '-' || q[7] != '-' || q[10] != 'T' || q[13] != ':' || q[16] != ':') return std::nullopt;
  const auto a = digitos(q, 0, 4), me = digitos(q, 5, 2), d = digitos(q, 8, 2), h = digitos(q, 11, 2),
             mi = digitos(q, 14, 2), s = digitos(q, 17, 2);
  if (!a || !me || !d || !h || !mi || !s) return std::nullopt;
  if (*h > 23 || *mi > 59 || *s > 59 || !base::data_existe(*a, *me, *d)) return std::nullopt;
  return base::dias_do_civil(*a, *me, *d) * 86400 + *h * 3600 + *mi * 60 + *s;
}

// Rust's debug form of a list of texts: ["a", "b"].
std::string em_forma_de_depuracao(const std::vector<std::string>& textos) {
  std::string r = "[";
  for (std::size_t i = 0; i < textos.size(); ++i) {
    if (i) r += ", ";
    r += nlohmann::json(textos[i]).dump();
  }
  return r + "]";
}

struct Suspeita {
  bool ja_acontecia = false;
  ProblemaDeEstabilidade tipo{};
  std::vector<const mudancas::AppliedOptimization*> suspeitas;
};

std::string frase_do_desfeito(ProblemaDeEstabilidade tipo, const AvisoDeEstabilidade& a,
                              const std::vector<std::string>& nomes_falhos) {
  const std::string inicio = "Depois de ajustes do QUELMO, " + std::string(texto_do_problema(tipo)) + ". O PC estava estável antes, então ";
  if (nomes_falhos.empty()) return inicio + "desfiz o que foi aplicado nas 48 horas antes disso.";
  const std::string nomes = base::juntar(nomes_falhos, ", ");
  if (!a.desfeitos.empty())
    return inicio + "desfiz parte do que foi aplicado nas 48 horas antes disso; não consegui desfazer: " + nomes + ".";
  return inicio + "tentei desfazer o que foi aplicado nas 48 horas antes disso, mas não consegui: " + nomes +
         ". Desfaça pelo histórico.";
}

}  // namespace

std::string_view texto_do_problema(ProblemaDeEstabilidade p) {
  switch (p) {
    case P::DesligouSemDesligar: return "o PC desligou sem desligar normalmente";
    case P::TelaAzul: return "o Windows deu tela azul";
    case P::DriverDeVideoReiniciou: return "o driver de vídeo parou e reiniciou";
    case P::ErroDeHardware: return "o Windows registrou um erro de hardware";
  }
  return "";
}

std::optional<SinalDeEstabilidade> ler_sinal(const EventoCru& e) {
  const auto instante = instante_utc(e.quando);
  if (!instante) return std::nullopt;
  std::optional<P> tipo;
  if (e.provedor == "Microsoft-Windows-Kernel-Power" && e.id == 41)
    tipo = P::DesligouSemDesligar;
  else if ((e.provedor == "BugCheck" || e.provedor == "Microsoft-Windows-WER-SystemErrorReporting") && e.id == 1001)
    tipo = P::TelaAzul;
  else if (e.provedor == "Display" && e.id == 4101)
    tipo = P::DriverDeVideoReiniciou;
  else if (e.provedor == "Microsoft-Windows-WHEA-Logger" && e.nivel <= 2)
    tipo = P::ErroDeHardware;
  if (!tipo) return std::nullopt;
  return SinalDeEstabilidade{*instante, *tipo};
}

Resultado<std::vector<SinalDeEstabilidade>> ler_sinais_da_saida(std::string_view saida) {
  const std::string_view t = base::aparar_ascii(saida);
  std::vector<SinalDeEstabilidade> sinais;
  if (t.empty()) return sinais;
  const std::string prefixo = "registro de eventos em formato inesperado: ";
  auto doc = json::analisar(t);
  if (!doc) return std::unexpected(prefixo + doc.error());
  if (!doc->is_array()) return std::unexpected(prefixo + "invalid type: expected a sequence");
  for (const auto& item : *doc) {
    if (!item.is_object()) return std::unexpected(prefixo + "invalid type: expected struct EventoCru");
    EventoCru e;
    for (const char* campo : {"quando", "provedor", "id", "nivel"})
      if (!item.contains(campo)) return std::unexpected(prefixo + "missing field `" + campo + "`");
    if (!item["quando"].is_string() || !item["provedor"].is_string())
      return std::unexpected(prefixo + "invalid type: expected a string");
    for (const char* campo : {"id", "nivel"})
      if (!item[campo].is_number_unsigned() || item[campo].get<std::uint64_t>() > 0xFFFFFFFFull)
        return std::unexpected(prefixo + "invalid type: expected u32 for `" + campo + "`");
    e.quando = item["quando"].get<std::string>();
    e.provedor = item["provedor"].get<std::string>();
    e.id = item["id"].get<std::uint32_t>();
    e.nivel = item["nivel"].get<std::uint32_t>();
    if (auto s = ler_sinal(e)) sinais.push_back(*s);
  }
  return sinais;
}

Resultado<std::vector<SinalDeEstabilidade>> consultar_sinais_de_estabilidade() {
  auto r = acesso::rodar_powershell(scripts::EVENTOS_DE_ESTABILIDADE, 120);
  if (!r) return std::unexpected("registro de eventos: " + r.error());
  if (!r->sucesso) return std::unexpected(std::string("o registro de eventos do Windows não pôde ser lido"));
  return ler_sinais_da_saida(r->saida_padrao);
}

std::string caminho_da_estabilidade() { return base::juntar_caminho(base::obter_pasta_de_dados(), "estabilidade.json"); }

std::int64_t ler_olhado_ate() {
  const auto lido = base::carregar_estado_como<std::int64_t>(caminho_da_estabilidade(), [](std::string_view texto) -> Resultado<std::int64_t> {
    auto doc = json::analisar(texto);
    if (!doc) return std::unexpected(std::move(doc.error()));
    if (!doc->is_object() || !doc->contains("olhado_ate") || !(*doc)["olhado_ate"].is_number_integer())
      return falha("falta \"olhado_ate\" como número inteiro");
    return (*doc)["olhado_ate"].get<std::int64_t>();
  });
  return lido.valor.value_or(0);
}

void gravar_olhado_ate(std::int64_t olhado_ate) {
  (void)ler_olhado_ate();  // an unreadable mark is set aside, not replaced
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["olhado_ate"] = olhado_ate;
  if (auto r = base::salvar_estado(caminho_da_estabilidade(), j.dump()); !r)
    base::anotar_no_log(base::NivelDoLog::Warn, "estabilidade: não consegui gravar estabilidade.json: " +
                                                    acesso::texto_do_erro_do_so(r.error()));
}

JulgamentoDeEstabilidade julgar_estabilidade(const std::vector<SinalDeEstabilidade>& sinais, std::int64_t olhado_ate,
                                             const std::vector<mudancas::AppliedOptimization>& historico,
                                             const DesfazerEntrada& desfazer) {
  std::vector<SinalDeEstabilidade> novos;
  for (const auto& s : sinais)
    if (s.instante > olhado_ate) novos.push_back(s);
  std::stable_sort(novos.begin(), novos.end(),
                   [](const SinalDeEstabilidade& a, const SinalDeEstabilidade& b) { return a.instante < b.instante; });

  std::set<std::string> reclamados;
  std::vector<Suspeita> suspeitas;
  for (const auto& s : novos) {
    Suspeita su{false, s.tipo, {}};
    for (const auto& e : historico) {
      const std::int64_t antes = s.instante - static_cast<std::int64_t>(e.timestamp);
      if (antes > 0 && antes <= ANTES_DO_SINAL_S && !reclamados.contains(e.optimization_id)) su.suspeitas.push_back(&e);
    }
    if (su.suspeitas.empty()) continue;
    std::uint64_t mais_antigo = su.suspeitas.front()->timestamp;
    for (const auto* e : su.suspeitas) {
      reclamados.insert(e->optimization_id);
      mais_antigo = std::min(mais_antigo, e->timestamp);
    }
    su.ja_acontecia = std::any_of(sinais.begin(), sinais.end(), [&](const SinalDeEstabilidade& o) {
      const std::int64_t antes = static_cast<std::int64_t>(mais_antigo) - o.instante;
      return antes >= 1 && antes <= ANTES_DOS_AJUSTES_S;
    });
    suspeitas.push_back(std::move(su));
  }

  JulgamentoDeEstabilidade j;
  for (const auto& su : suspeitas) {
    AvisoDeEstabilidade a;
    if (su.ja_acontecia) {
      std::string texto(texto_do_problema(su.tipo));
      texto[0] = 'O';  // every kind's text begins with "o"
      a.frase = texto + " depois de ajustes do QUELMO, mas isso já acontecia neste PC antes deles: não dá para culpar "
                        "um ajuste. Os ajustes ficaram.";
      j.avisos.push_back(std::move(a));
      continue;
    }
    std::vector<std::string> nomes_falhos;
    for (const auto* e : su.suspeitas) {
      auto r = desfazer(e->optimization_id);
      if (r && r->success) {
        a.desfeitos.push_back(e->name);
        continue;
      }
      a.falhas.push_back(e->name + ": " + (r ? r->message : r.error()));
      nomes_falhos.push_back(e->name);
    }
    a.frase = frase_do_desfeito(su.tipo, a, nomes_falhos);
    j.avisos.push_back(std::move(a));
  }
  j.olhado_ate = olhado_ate;
  for (const auto& s : sinais) j.olhado_ate = std::max(j.olhado_ate, s.instante);
  return j;
}

json::JsonOrdenado aviso_para_json(const AvisoDeEstabilidade& a) {
  json::JsonOrdenado j = json::JsonOrdenado::object();
  j["frase"] = a.frase;
  j["desfeitos"] = a.desfeitos;
  j["falhas"] = a.falhas;
  return j;
}

std::string linha_do_aviso(const AvisoDeEstabilidade& a) {
  return "estabilidade: " + a.frase + " Desfeitos: " + em_forma_de_depuracao(a.desfeitos) +
         ". Falhas: " + em_forma_de_depuracao(a.falhas) + ".";
}

std::vector<AvisoDeEstabilidade> vigiar_estabilidade(const ServicosDaEstabilidade& s) {
  if (s.modo_seguro && s.modo_seguro()) return {};
  const std::int64_t olhado_ate = ler_olhado_ate();
  // Up to 120 s of PowerShell: read before the history lock, so commands are not held up by it.
  auto sinais = consultar_sinais_de_estabilidade();
  if (!sinais) {
    base::anotar_no_log(base::NivelDoLog::Warn, "estabilidade: " + sinais.error());
    return {};
  }
  JulgamentoDeEstabilidade j = julgar_estabilidade(*sinais, olhado_ate, {}, {});
  if (s.com_historico)
    s.com_historico([&](mudancas::HistoricoCarregado& h) {
      const auto copia = h.entradas;
      j = julgar_estabilidade(*sinais, olhado_ate, copia,
                              [&h](std::string_view id) { return mudancas::desfazer_do_historico(id, h); });
    });
  gravar_olhado_ate(j.olhado_ate);
  for (const auto& a : j.avisos) {
    base::anotar_no_log(base::NivelDoLog::Warn, linha_do_aviso(a));
    if (s.emitir) s.emitir("estabilidade:aviso", aviso_para_json(a));
  }
  return j.avisos;
}

}  // namespace quelmo::partida
