#include "acesso/sondas.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <mutex>

#include "acesso/brancos.hpp"
#include "acesso/powershell.hpp"
#include "acesso/registro.hpp"
#include "base/textos.hpp"
#include "scripts/sondas_ps.hpp"
#include "so/plataforma.hpp"
#include "so/registro_do_windows.hpp"
#include "scripts/trechos.hpp"

namespace quelmo::acesso {
namespace {

constexpr std::uint64_t LIMITE_S = 120;
constexpr std::string_view MEMORIA_DEDICADA = "HardwareInformation.qwMemorySize";

// Kept by the run's platform: another machine computes its own.
struct ResumoGuardado {
  std::mutex trava;
  std::optional<ResumoDeHardware> resumo;
};
ResumoGuardado& resumo_guardado() {
  return so::plataforma().pertences.obter<ResumoGuardado>([] { return std::make_shared<ResumoGuardado>(); });
}

// The output of a script that ran to its end, or nothing.
std::optional<std::string> saida_de(std::string_view script) {
  auto r = rodar_powershell(script, LIMITE_S);
  if (!r || !r->sucesso) return std::nullopt;
  return r->saida_padrao;
}

// A text of a fixed-size Windows field: up to its first NUL, invalid bytes replaced.
std::string do_campo(std::string_view t) { return base::utf8_com_substituicao(t.substr(0, t.find('\0'))); }

TipoDeDisco disco_do_sistema() {
  const std::string letra(1, letra_do_disco_do_sistema());
  if (auto s = saida_de(trechos::preencher(scripts::DISCO_CIM, {{"letra", letra}}))) {
    const TipoDeDisco t = tipo_de_disco_do_texto(*s);
    if (t != TipoDeDisco::Desconhecido) return t;
  }
  const std::string outra(1, letra_do_disco_do_sistema());
  if (auto s = saida_de(trechos::preencher(scripts::DISCO_STORAGE, {{"letra", outra}}))) return tipo_de_disco_do_texto(*s);
  return TipoDeDisco::Desconhecido;
}

std::string placa_de_video() {
  const auto s = saida_de(scripts::PLACAS_DE_VIDEO);
  return placa_de_video_da_saida(s ? std::string_view(*s) : std::string_view());
}

ResumoDeHardware calcular_resumo() {
  ResumoDeHardware r;
  r.memoria_gb = static_cast<double>(so::sistema().memoria().total_bytes) / static_cast<double>(1ull << 30);
  r.disco_do_sistema = disco_do_sistema();
  const so::Processador p = so::sistema().processador();
  r.processadores_logicos = p.logicos;
  const std::string_view marca = aparar_brancos(p.marca);
  r.processador = marca.empty() ? std::string(PROCESSADOR_NAO_IDENTIFICADO) : std::string(marca);
  r.placa_de_video = placa_de_video();
  return r;
}

double em_mib(std::uint64_t bytes) { return static_cast<double>(bytes) / static_cast<double>(1ull << 20); }

struct PlacaQueMostra {
  std::string descricao;             // DeviceString
  std::optional<std::string> chave;  // its driver key under HKLM
};

// The adapter of the primary display (or of the first display on the desktop when none says primary).
std::optional<PlacaQueMostra> placa_que_mostra() {
  std::optional<PlacaQueMostra> primeira;
  for (std::uint32_t i = 0; i < 16; ++i) {
    auto d = so::telas().dispositivo(std::nullopt, i, 0);
    if (!d) break;
    if (!(d->estado & so::TELA_NA_AREA_DE_TRABALHO) || (d->estado & so::TELA_ESPELHO)) continue;
    PlacaQueMostra p;
    p.descricao = do_campo(d->descricao);
    const std::string chave = do_campo(d->chave);
    constexpr std::string_view RAIZ = R"(\Registry\Machine\)";
    if (chave.size() > RAIZ.size() &&
        base::iguais_sem_caixa_ascii(std::string_view(chave).substr(0, RAIZ.size()), RAIZ))
      p.chave = chave.substr(RAIZ.size());
    if (d->estado & so::TELA_PRINCIPAL) return p;
    if (!primeira) primeira = std::move(p);
  }
  return primeira;
}

std::vector<NomeDeMonitor> nomes_dos_monitores() {
  auto saida = saida_de(scripts::NOMES_DOS_MONITORES);
  if (!saida) return {};
  return nomes_dos_monitores_da_saida(*saida);
}

// The friendly name of the first monitor of the display that WMI names.
std::optional<std::string> nome_do_monitor_da_tela(std::string_view tela, const std::vector<NomeDeMonitor>& nomes) {
  if (nomes.empty()) return std::nullopt;
  for (std::uint32_t j = 0; j < 16; ++j) {
    auto m = so::telas().dispositivo(tela, j, so::TELA_NOME_DA_INTERFACE);
    if (!m) break;
    const std::string instancia = instancia_do_monitor(do_campo(m->id));
    for (const auto& n : nomes)
      if (n.instancia == instancia) return n.nome;
  }
  return std::nullopt;
}

}  // namespace

std::string placa_de_video_da_saida(std::string_view saida) {
  const std::string_view t = aparar_brancos(saida);
  return t.empty() ? std::string(PLACA_NAO_IDENTIFICADA) : std::string(t);
}

std::vector<NomeDeMonitor> nomes_dos_monitores_da_saida(std::string_view saida) {
  std::vector<NomeDeMonitor> nomes;
  base::cada_linha(saida, [&](std::string_view linha) {
    const auto tab = linha.find('\t');
    if (tab == std::string_view::npos) return;
    const std::string_view nome = aparar_brancos(linha.substr(tab + 1));
    if (nome.empty()) return;
    nomes.push_back({instancia_do_monitor(aparar_brancos(linha.substr(0, tab))), std::string(nome)});
  });
  return nomes;
}

std::string chave_da_placa_de_video(int i) { return fmt::format("{}\\{:04}", so::CHAVE_DA_CLASSE_DE_VIDEO, i); }

std::optional<std::uint64_t> memoria_dedicada_da_entrada(const std::string& chave) {
  const auto v = ler_valor_do_registro("HKLM", chave, MEMORIA_DEDICADA);
  // The first 8 bytes of a Binary value, little-endian.
  if (!v || v->kind != mudancas::TipoDeValorAnterior::Binary || v->bytes.size() < 8) return std::nullopt;
  std::uint64_t n = 0;
  for (std::size_t i = 0; i < 8; ++i) n |= std::uint64_t{v->bytes[i]} << (8 * i);
  if (n == 0) return std::nullopt;
  return n;
}

ResumoDeHardware resumo_de_hardware() {
  auto& guardado = resumo_guardado();
  std::lock_guard g(guardado.trava);
  if (!guardado.resumo) guardado.resumo = calcular_resumo();
  return *guardado.resumo;
}

std::string unidade_do_sistema() {
  auto v = so::sistema().ambiente("SystemDrive");
  if (v && base::utf8_valido(*v)) return *v;
  return "C:";
}

char letra_do_disco_do_sistema() {
  auto v = so::sistema().ambiente("SystemDrive");
  if (!v || v->empty() || !base::utf8_valido(*v)) return 'C';
  char c = (*v)[0];
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return c >= 'A' && c <= 'Z' ? c : 'C';
}

TipoDeDisco tipo_de_disco_do_texto(std::string_view texto) {
  const std::string t = base::maiusculas_ascii(aparar_brancos(texto));
  if (t == "3") return TipoDeDisco::Hdd;
  if (t == "4") return TipoDeDisco::Ssd;
  if (t.find("SSD") != std::string::npos) return TipoDeDisco::Ssd;
  if (t.find("HDD") != std::string::npos) return TipoDeDisco::Hdd;
  return TipoDeDisco::Desconhecido;
}

std::optional<EspacoDoDisco> espaco_do_disco_do_sistema() {
  const std::string unidade = base::maiusculas_ascii(unidade_do_sistema());
  for (const auto& v : so::informacao().volumes()) {
    if (base::maiusculas_ascii(base::utf8_com_substituicao(v.raiz)).starts_with(unidade))
      return EspacoDoDisco{v.total_bytes, v.livre_bytes};
  }
  return std::nullopt;
}

std::optional<double> memoria_dedicada_da_placa_mb() {
  const auto placa = placa_que_mostra();
  if (placa && placa->chave) {
    if (auto n = memoria_dedicada_da_entrada(*placa->chave)) return em_mib(*n);
  }
  for (int i = 0; i < 8; ++i) {
    const std::string chave = chave_da_placa_de_video(i);
    const auto n = memoria_dedicada_da_entrada(chave);
    if (!n) continue;
    // With a display to go by, only the class entry of its own adapter counts: another card's
    // memory (an idle integrated one, say) would be the wrong answer.
    if (placa) {
      const auto desc = ler_valor_do_registro("HKLM", chave, "DriverDesc");
      if (!desc || desc->kind != mudancas::TipoDeValorAnterior::Text || desc->texto != placa->descricao) continue;
    }
    return em_mib(*n);
  }
  return std::nullopt;
}

std::vector<MonitorAtivo> listar_monitores(bool com_nomes) {
  const std::vector<NomeDeMonitor> nomes = com_nomes ? nomes_dos_monitores() : std::vector<NomeDeMonitor>{};
  std::vector<MonitorAtivo> monitores;
  for (std::uint32_t i = 0; i < 16; ++i) {
    auto d = so::telas().dispositivo(std::nullopt, i, 0);
    if (!d) break;
    if (!(d->estado & so::TELA_NA_AREA_DE_TRABALHO) || (d->estado & so::TELA_ESPELHO)) continue;
    const std::string nome = do_campo(d->nome);
    const auto atual = so::telas().modo(nome, so::MODO_ATUAL);
    if (!atual) continue;
    std::vector<std::uint32_t> taxas;
    for (std::int32_t k = 0; k < 1024; ++k) {
      auto m = so::telas().modo(nome, k);
      if (!m) break;
      if (m->largura == atual->largura && m->altura == atual->altura && m->bits == atual->bits && m->hz >= 2)
        taxas.push_back(m->hz);
    }
    std::sort(taxas.begin(), taxas.end());
    taxas.erase(std::unique(taxas.begin(), taxas.end()), taxas.end());
    MonitorAtivo a;
    a.dispositivo = nome;
    a.adaptador = do_campo(d->descricao);
    a.descricao = nome_do_monitor_da_tela(nome, nomes).value_or(a.adaptador);
    a.principal = d->estado & so::TELA_PRINCIPAL;
    a.largura = atual->largura;
    a.altura = atual->altura;
    a.hz_atual = atual->hz;
    a.hz_disponiveis = std::move(taxas);
    monitores.push_back(std::move(a));
  }
  return monitores;
}

std::string instancia_do_monitor(std::string_view id) {
  std::string t(id);
  if (t.starts_with(R"(\\?\)")) {
    t.erase(0, 4);
    if (const auto chave = t.rfind("#{"); chave != std::string::npos) t.erase(chave);
    std::replace(t.begin(), t.end(), '#', '\\');
  } else if (const auto sub = t.rfind('_'); sub != std::string::npos && sub + 1 < t.size() &&
                                            std::all_of(t.begin() + static_cast<std::ptrdiff_t>(sub) + 1, t.end(),
                                                        [](char c) { return c >= '0' && c <= '9'; })) {
    t.erase(sub);  // WMI's InstanceName ends in "_0"
  }
  return base::maiusculas_ascii(t);
}

}  // namespace quelmo::acesso
