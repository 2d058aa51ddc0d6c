#include "diagnostico/preferencia_de_placa.hpp"

#include <fmt/format.h>

#include "acesso/brancos.hpp"
#include "acesso/powershell.hpp"
#include "acesso/registro.hpp"
#include "base/textos.hpp"
#include "diagnostico/eventos_e_placas.hpp"
#include "jogos/instalados.hpp"
#include "so/plataforma.hpp"

namespace quelmo::diagnostico {
namespace {

using json::JsonOrdenado;

bool programa_existe(std::string_view caminho) { return static_cast<bool>(so::arquivos().metadados(caminho)); }

}  // namespace

std::string_view nome_da_preferencia(PreferenciaDeGpu p) { return json::nome_da_variante(p); }

std::string_view texto_da_preferencia(PreferenciaDeGpu p) {
  switch (p) {
    case PreferenciaDeGpu::Automatica: return "decidida pelo Windows";
    case PreferenciaDeGpu::Economia: return "placa de economia";
    case PreferenciaDeGpu::Desempenho: return "placa de desempenho";
  }
  return "decidida pelo Windows";
}

std::optional<PreferenciaDeGpu> preferencia_do_texto(std::string_view texto) {
  while (true) {
    const auto fim = texto.find(';');
    const std::string_view par = texto.substr(0, fim);
    const auto igual = par.find('=');
    if (igual != std::string_view::npos &&
        base::iguais_sem_caixa_ascii(acesso::aparar_brancos(par.substr(0, igual)), "GpuPreference")) {
      std::string_view v = acesso::aparar_brancos(par.substr(igual + 1));
      if (v.starts_with('+')) v.remove_prefix(1);
      if (v.empty() || v.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
      // Leading zeros are the same number; a long run of digits is not 0..2 either way.
      const auto n = v.find_first_not_of('0');
      if (n == std::string_view::npos) return PreferenciaDeGpu::Automatica;
      const std::string_view sem_zeros = v.substr(n);
      if (sem_zeros == "1") return PreferenciaDeGpu::Economia;
      if (sem_zeros == "2") return PreferenciaDeGpu::Desempenho;
      return std::nullopt;
    }
    if (fim == std::string_view::npos) return std::nullopt;
    texto.remove_prefix(fim + 1);
  }
}

AnaliseDePreferenciaDeGpu analisar_preferencia_de_placa() {
  AnaliseDePreferenciaDeGpu a;
  a.placas = listar_placas_no_pci();
  const std::string_view chave = jogos::CHAVE_DAS_PREFERENCIAS_DE_PLACA;
  if (auto nomes = jogos::listar_valores_do_registro("HKCU", chave); !nomes) {
    a.erro_de_leitura = nomes.error();
  } else {
    for (const auto& nome : *nomes) {
      auto v = acesso::ler_valor_do_registro("HKCU", chave, nome);
      if (!v) {
        a.definidos.clear();
        a.erro_de_leitura = v.error();
        break;
      }
      if (v->kind != mudancas::TipoDeValorAnterior::Text) continue;
      if (auto p = preferencia_do_texto(v->texto)) a.definidos.emplace_back(nome, *p);
    }
  }
  a.tem_placa_dupla = a.placas.size() >= 2;
  if (a.tem_placa_dupla) {
    std::vector<std::string> nomes;
    for (const auto& [caminho, p] : a.definidos)
      if (p == PreferenciaDeGpu::Economia && programa_existe(caminho)) nomes.push_back(base::nome_de(caminho));
    if (!nomes.empty()) {
      const std::size_t n = nomes.size();
      if (nomes.size() > 3) nomes.resize(3);
      a.findings.push_back(jogos::AchadoDaConfig{
          "jogo_na_placa_errada", "Jogo configurado para a placa de vídeo mais fraca",
          fmt::format("{} programa(s) estão fixados na placa de economia, numa máquina com {} placas: {}.", n,
                      a.placas.size(), base::juntar(nomes, ", ")),
          "Num PC com duas placas de vídeo, jogo rodando na placa de economia entrega uma fração do que a máquina "
          "consegue — e é invisível para quem está jogando: o jogo abre normalmente e só roda mal. Trocar para a "
          "placa de desempenho é o maior ganho de FPS que existe nesse caso, e vale na próxima vez que o jogo abrir.",
          jogos::Severity::Critical, jogos::FixLocation::Software});
    }
  }
  return a;
}

}  // namespace quelmo::diagnostico
