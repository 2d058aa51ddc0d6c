#include "hardware/diagnostico_de_tela.hpp"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "base/json_opcional.hpp"
#include "base/registro.hpp"

// Written only: the alternatives with fields of the cable's state and of the verdict.
QUELMO_DESCRICAO(quelmo::hardware::EstadoDoCabo::Limitando) {
  static inline const auto campos =
      std::tuple{campo("largura", &R::largura), campo("altura", &R::altura), campo("hz_oferecido", &R::hz_oferecido),
                 campo("hz_anunciado_mhz", &R::hz_anunciado_mhz)};
};
QUELMO_DESCRICAO(quelmo::hardware::EstadoDoCabo::EdidIlegivel) {
  static inline const auto campos = std::tuple{campo("motivo", &R::motivo)};
};
QUELMO_DESCRICAO(quelmo::hardware::VereditoDaTela::NoMaximo) {
  static inline const auto campos = std::tuple{campo("hz_atual", &R::hz_atual)};
};
QUELMO_DESCRICAO(quelmo::hardware::VereditoDaTela::UmClique) {
  static inline const auto campos = std::tuple{campo("hz_atual", &R::hz_atual), campo("hz_alvo", &R::hz_alvo)};
};
QUELMO_DESCRICAO(quelmo::hardware::VereditoDaTela::CaboOuPortaLimitando) {
  static inline const auto campos = std::tuple{campo("hz_atual", &R::hz_atual), campo("hz_oferecido", &R::hz_oferecido),
                                               campo("hz_anunciado", &R::hz_anunciado)};
};
QUELMO_DESCRICAO(quelmo::hardware::VereditoDaTela::SoEmOutraResolucao) {
  static inline const auto campos = std::tuple{campo("hz_atual", &R::hz_atual), campo("largura", &R::largura),
                                               campo("altura", &R::altura), campo("hz", &R::hz)};
};

namespace quelmo::hardware {
namespace {

using json::JsonOrdenado;
using Cabo = EstadoDoCabo;
using Veredito = VereditoDaTela;

// Smaller gaps are the same rate reported two ways (59 and 60 Hz); a step below 15 Hz is not worth a
// change the user would have to confirm.
constexpr std::uint64_t GANHO_MINIMO_HZ = 15;
constexpr std::uint64_t MESMA_TAXA_HZ = 2;

constexpr const char* FRASE_DA_TAXA =
    "O jogo fica mais suave, e o contador de FPS continua onde estava: a taxa do monitor não cria quadros, ela "
    "deixa de segurar os que a placa já entrega.";

bool usavel(const ModoListado& m) { return !m.entrelacado && m.hz >= 2; }

std::uint32_t distancia(std::uint32_t a, std::uint32_t b) { return a > b ? a - b : b - a; }

// `alvo` is worth moving to from `base`: 15 Hz or more above it (and not the same rate).
bool vale_a_troca(std::uint32_t alvo, std::uint32_t base) {
  return std::uint64_t{alvo} >= std::uint64_t{base} + GANHO_MINIMO_HZ && distancia(alvo, base) >= MESMA_TAXA_HZ;
}

std::uint64_t area(const ModoListado& m) { return std::uint64_t{m.largura} * m.altura; }

struct Resolucao {
  std::uint32_t largura = 0, altura = 0;
  bool operator==(const Resolucao&) const = default;
};

std::optional<std::uint32_t> maior_hz_usavel(const std::vector<ModoListado>& modos, Resolucao r, std::uint32_t bits) {
  std::optional<std::uint32_t> maior;
  for (const auto& m : modos)
    if (usavel(m) && m.largura == r.largura && m.altura == r.altura && m.bits == bits && (!maior || m.hz > *maior))
      maior = m.hz;
  return maior;
}

std::optional<NativaDaTela> nativa_de(const MonitorComModos& mon, std::uint32_t bits) {
  if (const auto* l = mon.edid.lida(); l && l->nativa)
    return NativaDaTela{l->nativa->largura, l->nativa->altura, FonteDaNativa::Edid};
  const ModoListado* maior = nullptr;
  for (const auto& m : mon.modos) {
    if (m.bits != bits) continue;
    // Ties go to the higher rate, then to the later mode.
    if (!maior || area(m) > area(*maior) || (area(m) == area(*maior) && m.hz >= maior->hz)) maior = &m;
  }
  if (!maior) return std::nullopt;
  return NativaDaTela{maior->largura, maior->altura, FonteDaNativa::MaiorModoListado};
}

Cabo cabo_sem_exame(const LeituraDaEdid& e) {
  if (const auto* i = e.ilegivel()) return {Cabo::EdidIlegivel{i->texto}};
  if (e.nao_achada()) return {Cabo::EdidNaoAchada{}};
  return {Cabo::SemTemporizacaoNaResolucao{}};
}

Cabo examinar_cabo(const MonitorComModos& mon, Resolucao atual, std::uint32_t hz_aqui,
                   const std::optional<NativaDaTela>& nativa, std::optional<std::uint32_t> hz_na_nativa) {
  const auto* lida = mon.edid.lida();
  if (!lida) return cabo_sem_exame(mon.edid);
  std::vector<std::pair<Resolucao, std::optional<std::uint32_t>>> exames = {{atual, hz_aqui}};
  if (nativa && Resolucao{nativa->largura, nativa->altura} != atual)
    exames.push_back({{nativa->largura, nativa->altura}, hz_na_nativa});
  bool alguma_temporizacao = false;
  for (const auto& [r, oferecido] : exames) {
    std::optional<std::uint32_t> mhz;
    for (const auto& t : lida->temporizacoes)
      if (t.largura == r.largura && t.altura == r.altura && (!mhz || t.mhz > *mhz)) mhz = t.mhz;
    if (!mhz) continue;
    alguma_temporizacao = true;
    const auto anunciado = static_cast<std::uint32_t>((std::uint64_t{*mhz} + 500) / 1000);
    if (oferecido && vale_a_troca(anunciado, *oferecido))
      return {Cabo::Limitando{r.largura, r.altura, *oferecido, *mhz}};
  }
  if (alguma_temporizacao) return {Cabo::NaoLimita{}};
  return {Cabo::SemTemporizacaoNaResolucao{}};
}

// The fastest usable mode at another resolution with the current depth; ties to the larger area, then
// to the later mode.
const ModoListado* melhor_em_outra_resolucao(const std::vector<ModoListado>& modos, Resolucao atual,
                                             std::uint32_t bits) {
  const ModoListado* melhor = nullptr;
  for (const auto& m : modos) {
    if (!usavel(m) || m.bits != bits || Resolucao{m.largura, m.altura} == atual) continue;
    if (!melhor || m.hz > melhor->hz || (m.hz == melhor->hz && area(m) >= area(*melhor))) melhor = &m;
  }
  return melhor;
}

std::string texto_de(const DiagnosticoDaTela& d) {
  const std::string& nome = d.nome;
  return std::visit(
      [&](const auto& v) -> std::string {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, Veredito::NoMaximo>) {
          return fmt::format("{} já está na maior taxa desta resolução ({} Hz).", nome, v.hz_atual);
        } else if constexpr (std::is_same_v<T, Veredito::UmClique>) {
          std::string nota;
          if (const auto* c = std::get_if<Cabo::Limitando>(&d.cabo.valor))
            nota = fmt::format(
                " E o monitor anuncia {} Hz em {}x{}: o cabo ou a porta está segurando o resto. Use DisplayPort, ou "
                "HDMI 2.0 ou mais novo, ligado na placa de vídeo.",
                (std::uint64_t{c->hz_anunciado_mhz} + 500) / 1000, c->largura, c->altura);
          return fmt::format("{} aguenta {} Hz e está em {}. Corrigir leva um clique e se desfaz pelo histórico. {}{}",
                             nome, v.hz_alvo, v.hz_atual, FRASE_DA_TAXA, nota);
        } else if constexpr (std::is_same_v<T, Veredito::CaboOuPortaLimitando>) {
          return fmt::format(
              "{} anuncia {} Hz, mas a ligação só entrega {} Hz (está em {}). Cabo ou porta limitando: use "
              "DisplayPort, ou HDMI 2.0 ou mais novo, ligado na placa de vídeo. Isso não se corrige por programa.",
              nome, v.hz_anunciado, v.hz_oferecido, v.hz_atual);
        } else if constexpr (std::is_same_v<T, Veredito::SoEmOutraResolucao>) {
          return fmt::format(
              "{} já está na maior taxa desta resolução ({} Hz). Ele chega a {} Hz só em {}x{}, com a imagem menos "
              "nítida: é uma troca, e o QUELMO não faz sozinho.",
              nome, v.hz_atual, v.hz, v.largura, v.altura);
        } else {
          return fmt::format("Não consegui ler os modos de vídeo de {}. Nada foi concluído sobre a taxa dele.", nome);
        }
      },
      d.veredito.valor);
}

// The current rate has to be one Windows lists at the current resolution: otherwise the list does not
// describe the mode in use and nothing can be concluded from it.
bool atual_esta_listado(const std::vector<ModoListado>& modos, const mudancas::ModoDeVideo& a) {
  for (const auto& m : modos)
    if (m.largura == a.largura && m.altura == a.altura && m.bits == a.bits && distancia(m.hz, a.hz) < MESMA_TAXA_HZ)
      return true;
  return false;
}

}  // namespace

DiagnosticoDaTela montar_diagnostico_da_tela(const MonitorComModos& mon) {
  DiagnosticoDaTela d;
  d.dispositivo = mon.dispositivo;
  d.nome = nome_do_monitor(mon);
  if (const auto* l = mon.edid.lida()) d.faixa_max_hz = l->faixa_max_hz;
  d.principal = mon.principal;
  d.atual = mon.atual;

  std::optional<std::uint32_t> maior_listado;
  if (mon.atual && mon.atual->hz >= 2)
    maior_listado = maior_hz_usavel(mon.modos, {mon.atual->largura, mon.atual->altura}, mon.atual->bits);
  if (!maior_listado || !atual_esta_listado(mon.modos, *mon.atual)) {
    d.cabo = cabo_sem_exame(mon.edid);
    d.veredito = {Veredito::ModosIlegiveis{}};
    d.texto = texto_de(d);
    return d;
  }

  const mudancas::ModoDeVideo& a = *mon.atual;
  const Resolucao atual{a.largura, a.altura};
  const std::uint32_t hz_aqui = std::max(*maior_listado, a.hz);
  d.hz_maximo_aqui = hz_aqui;
  d.nativa = nativa_de(mon, a.bits);
  if (d.nativa) d.hz_maximo_na_nativa = maior_hz_usavel(mon.modos, {d.nativa->largura, d.nativa->altura}, a.bits);
  d.cabo = examinar_cabo(mon, atual, hz_aqui, d.nativa, d.hz_maximo_na_nativa);

  const ModoListado* outra = melhor_em_outra_resolucao(mon.modos, atual, a.bits);
  if (outra && !vale_a_troca(outra->hz, hz_aqui)) outra = nullptr;

  if (vale_a_troca(hz_aqui, a.hz)) {
    d.veredito = {Veredito::UmClique{a.hz, hz_aqui}};
  } else if (const auto* c = std::get_if<Cabo::Limitando>(&d.cabo.valor)) {
    d.veredito = {Veredito::CaboOuPortaLimitando{
        a.hz, c->hz_oferecido, static_cast<std::uint32_t>((std::uint64_t{c->hz_anunciado_mhz} + 500) / 1000)}};
  } else if (outra) {
    d.veredito = {Veredito::SoEmOutraResolucao{a.hz, outra->largura, outra->altura, outra->hz}};
  } else {
    d.veredito = {Veredito::NoMaximo{a.hz}};
  }
  d.texto = texto_de(d);
  return d;
}

JsonOrdenado diagnostico_para_json(const DiagnosticoDaTela& d) {
  JsonOrdenado j = JsonOrdenado::object();
  j["dispositivo"] = d.dispositivo;
  j["nome"] = d.nome;
  j["principal"] = d.principal;
  j["atual"] = d.atual ? json::escrever(*d.atual) : JsonOrdenado(nullptr);
  j["hz_maximo_aqui"] = json::ou_nulo(d.hz_maximo_aqui);
  if (d.nativa) {
    JsonOrdenado n = JsonOrdenado::object();
    n["largura"] = d.nativa->largura;
    n["altura"] = d.nativa->altura;
    n["fonte"] = d.nativa->fonte == FonteDaNativa::Edid ? "Edid" : "MaiorModoListado";
    j["nativa"] = std::move(n);
  } else {
    j["nativa"] = nullptr;
  }
  j["hz_maximo_na_nativa"] = json::ou_nulo(d.hz_maximo_na_nativa);
  j["cabo"] = json::escrever_etiquetado(
      "estado", d.cabo.valor,
      {"NaoLimita", "Limitando", "SemTemporizacaoNaResolucao", "EdidNaoAchada", "EdidIlegivel"});
  j["faixa_max_hz"] = json::ou_nulo(d.faixa_max_hz);
  j["veredito"] = json::escrever_etiquetado(
      "estado", d.veredito.valor,
      {"ModosIlegiveis", "NoMaximo", "UmClique", "CaboOuPortaLimitando", "SoEmOutraResolucao"});
  j["texto"] = d.texto;
  return j;
}

JsonOrdenado diagnosticar_telas() {
  JsonOrdenado r = JsonOrdenado::array();
  for (const auto& m : listar_monitores_com_modos()) r.push_back(diagnostico_para_json(montar_diagnostico_da_tela(m)));
  return r;
}

}  // namespace quelmo::hardware
