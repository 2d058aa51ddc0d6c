#include "monitor/retratos.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "acesso/dados_da_maquina.hpp"
#include "acesso/registro.hpp"
#include "acesso/resumo_do_sistema.hpp"
#include "base/numeros.hpp"
#include "base/textos.hpp"
#include "medicao/amostrador_cpu.hpp"
#include "monitor/arquivo_com_pendente.hpp"
#include "so/arquivo_de_estado.hpp"
#include "so/pastas.hpp"
#include "so/plataforma.hpp"

namespace quelmo::monitor {
namespace {

namespace rep = medicao::repeticoes;

constexpr std::array<std::string_view, PERFIS_DE_CARGA> ROTULOS_DOS_PERFIS = {
    "ocioso", "área de trabalho", "carga de processador", "carga de placa", "jogo", "carga de disco"};

constexpr std::string_view CHAVE_DOS_ESQUEMAS = R"(SYSTEM\CurrentControlSet\Control\Power\User\PowerSchemes)";

constexpr TextosDaGravacao TEXTOS_DOS_BASELINES{"não consegui preparar os baselines: ",
                                               "não consegui substituir o arquivo de baselines: "};

enum class FalhaDaCarga : std::uint8_t { Pendente, Leitura, Ilegivel, Formato };
struct ErroDaCarga {
  FalhaDaCarga tipo;
  std::string texto;
};

std::string texto_interrompido(const std::string& caminho) {
  return fmt::format(
      "há uma gravação de baseline interrompida em {}. O arquivo bom não foi tocado; remova o pendente à mão depois "
      "de conferir.",
      caminho_pendente(caminho));
}

// A record of another format may not even have this one's fields: its version is looked at before
// the typed reading, so it refuses instead of reading as an unreadable file that a save sets aside.
std::optional<std::uint64_t> outro_formato(const json::Json& lista) {
  if (!lista.is_array()) return std::nullopt;
  for (const auto& e : lista) {
    if (!e.is_object()) continue;
    auto v = e.find("schema_version");
    if (v != e.end() && v->is_number_unsigned() && v->get<std::uint64_t>() != 1) return v->get<std::uint64_t>();
  }
  return std::nullopt;
}

// `por_de_lado`: an untrustworthy file is set aside (before a save), else only refused.
std::expected<std::vector<Baseline>, ErroDaCarga> carregar_travado(const std::string& caminho, bool por_de_lado) {
  if (!afastar_pendente(caminho)) return std::unexpected(ErroDaCarga{FalhaDaCarga::Pendente, texto_interrompido(caminho)});
  std::vector<Baseline> lista;
  std::optional<std::uint64_t> formato;
  bool recusado_pelo_leitor = false;
  const auto ler = [&](std::string_view texto) -> Resultado<void> {
    if (auto bruto = json::analisar(texto)) {
      if (auto n = outro_formato(*bruto)) {
        formato = *n;
        return {};
      }
    }
    auto l = json::ler_texto<std::vector<Baseline>>(texto);
    if (!l) {
      recusado_pelo_leitor = true;
      return falha("o arquivo de baselines está ilegível: " + l.error());
    }
    for (const auto& b : *l)
      if (b.schema_version != 1) {
        formato = b.schema_version;
        return {};
      }
    lista = std::move(*l);
    return {};
  };
  base::LeituraDeEstado r = ler_do_monitor(caminho, ler, por_de_lado);
  switch (r.tipo) {
    case base::LeituraDeEstado::Tipo::Ausente: return std::vector<Baseline>{};
    case base::LeituraDeEstado::Tipo::FalhaDeLeitura:
      return std::unexpected(ErroDaCarga{FalhaDaCarga::Leitura, "não consegui ler os baselines: " + texto_do_codigo(r.codigo)});
    case base::LeituraDeEstado::Tipo::Ilegivel: {
      std::string texto = recusado_pelo_leitor ? r.motivo : "não consegui ler os baselines: " + r.motivo;
      // Set aside, it is no longer in the way of the save; one that stayed still is.
      if (por_de_lado && !r.guardado_em) return std::unexpected(ErroDaCarga{FalhaDaCarga::Leitura, std::move(texto)});
      return std::unexpected(ErroDaCarga{FalhaDaCarga::Ilegivel, std::move(texto)});
    }
    case base::LeituraDeEstado::Tipo::Lido: break;
  }
  if (formato)
    return std::unexpected(ErroDaCarga{
        FalhaDaCarga::Formato,
        fmt::format("Este retrato foi gravado no formato {}, que esta versão do QUELMO não sabe ler.", *formato)});
  return lista;
}

std::string texto_da_memoria(double gb) { return uma_casa(gb) + " GB"; }

}  // namespace

std::string_view nome_do_perfil(PerfilDeCarga p) { return json::nome_da_variante(p); }
std::string_view rotulo_do_perfil(PerfilDeCarga p) { return ROTULOS_DOS_PERFIS.at(static_cast<std::size_t>(p)); }

// The collector's rounding, so that a number reads the same in every text and record.
std::string uma_casa(double v) {
  const double r = medicao::arredondar_1(v);
  return base::decimal_br(r);
}
std::string sem_casas(double v) {
  const double r = medicao::arredondar(v);
  return fmt::format("{:.0f}", r == 0 ? 0.0 : r);
}

std::string baseline_em_json(const Baseline& b) { return json::escrever_json_compacto(json::escrever(b)); }

std::string caminho_dos_baselines() { return base::obter_pasta_de_dados() + "\\baselines.json"; }

Resultado<std::vector<Baseline>> carregar_baselines() {
  const std::string caminho = caminho_dos_baselines();
  auto trava = base::trancar_estado(caminho);
  auto r = carregar_travado(caminho, false);
  if (!r) return std::unexpected(std::move(r.error().texto));
  return std::move(*r);
}

Resultado<void> guardar_baseline(const Baseline& novo) {
  const std::string caminho = caminho_dos_baselines();
  auto trava = base::trancar_estado(caminho);
  auto carregada = carregar_travado(caminho, true);
  std::vector<Baseline> lista;
  if (carregada) {
    lista = std::move(*carregada);
  } else if (carregada.error().tipo != FalhaDaCarga::Ilegivel) {
    return std::unexpected(std::move(carregada.error().texto));
  }
  std::erase_if(lista, [&](const Baseline& b) { return b.perfil == novo.perfil; });
  lista.push_back(novo);
  std::stable_sort(lista.begin(), lista.end(), [](const Baseline& a, const Baseline& b) { return a.perfil < b.perfil; });
  std::string bytes;
  try {
    json::JsonOrdenado j = json::JsonOrdenado::array();
    for (const auto& b : lista) j.push_back(json::escrever(b));
    bytes = json::escrever_json_compacto(j);
  } catch (const std::exception& e) {
    return std::unexpected(std::string(TEXTOS_DOS_BASELINES.preparar) + e.what());
  }
  return gravar_com_pendente(caminho, bytes, TEXTOS_DOS_BASELINES);
}

Identidade coletar_identidade(std::uint64_t mudancas) {
  const acesso::DadosDaMaquina d = acesso::dados_da_maquina();
  Identidade i;
  i.cpu = d.processador;
  i.gpu = d.placas_de_video;
  i.nucleos_logicos = d.nucleos_logicos;
  i.ram_gb = medicao::arredondar_1(d.memoria_gib);
  i.windows_build = acesso::ler_tipo_da_maquina().build_do_windows;
  if (auto v = acesso::ler_valor_do_registro("HKLM", CHAVE_DOS_ESQUEMAS, "ActivePowerScheme");
      v && v->kind == mudancas::TipoDeValorAnterior::Text)
    i.plano_de_energia = v->texto;
  i.mudancas_aplicadas = mudancas;
  return i;
}

std::vector<std::string> diferencas_de_identidade(const Identidade& antes, const Identidade& depois) {
  std::vector<std::string> r;
  const auto comparar = [&](std::string_view rotulo, const std::string& a, const std::string& b) {
    if (a != b) r.push_back(fmt::format("{}: era {}, agora é {}", rotulo, a, b));
  };
  comparar("processador", antes.cpu, depois.cpu);
  comparar("placa de vídeo", antes.gpu, depois.gpu);
  comparar("núcleos lógicos", std::to_string(antes.nucleos_logicos), std::to_string(depois.nucleos_logicos));
  comparar("memória", texto_da_memoria(antes.ram_gb), texto_da_memoria(depois.ram_gb));
  comparar("build do Windows", std::to_string(antes.windows_build), std::to_string(depois.windows_build));
  comparar("plano de energia", antes.plano_de_energia.value_or("desconhecido"),
           depois.plano_de_energia.value_or("desconhecido"));
  return r;
}

}  // namespace quelmo::monitor
