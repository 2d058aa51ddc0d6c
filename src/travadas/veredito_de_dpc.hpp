#pragma once
// Per-driver rows of a DPC/ISR capture: the catalogue of driver files (friendly name, category,
// advice), each row's figures and level, their order, and the verdict of the whole capture. Pure
// computation over what the capture accumulated.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "acesso/consumidores_de_rastreamento.hpp"
#include "base/json.hpp"
#include "base/registro.hpp"

namespace quelmo::travadas {

enum class CategoriaDoDriver : std::uint8_t {
  Video, Rede, Energia, Disco, Usb, Audio, FrameworkWdf, Windows, Outro, SemModulo
};
enum class NivelDpc : std::uint8_t { Saudavel, Atencao, Pico };
enum class AtribuicaoDpc : std::uint8_t { Exata, Aproximada, SemModulo };
enum class TipoDeRotina : std::uint8_t { Dpc, Isr };

}  // namespace quelmo::travadas

QUELMO_VARIANTES(quelmo::travadas::CategoriaDoDriver,
    "Video", "Rede", "Energia", "Disco", "Usb", "Audio", "FrameworkWdf", "Windows", "Outro", "SemModulo");
QUELMO_VARIANTES(quelmo::travadas::NivelDpc, "Saudavel", "Atencao", "Pico");
QUELMO_VARIANTES(quelmo::travadas::AtribuicaoDpc, "Exata", "Aproximada", "SemModulo");
QUELMO_VARIANTES(quelmo::travadas::TipoDeRotina, "Dpc", "Isr");

namespace quelmo::travadas {

inline std::string_view nome_da_categoria(CategoriaDoDriver c) { return json::nome_da_variante(c); }
inline std::string_view nome_do_nivel(NivelDpc n) { return json::nome_da_variante(n); }
inline std::string_view nome_da_atribuicao(AtribuicaoDpc a) { return json::nome_da_variante(a); }
inline std::string_view nome_do_tipo_de_rotina(TipoDeRotina t) { return json::nome_da_variante(t); }

struct IdentidadeDoDriver {
  std::string nome_amigavel;
  CategoriaDoDriver categoria = CategoriaDoDriver::Outro;
  bool operator==(const IdentidadeDoDriver&) const = default;
};

// The name arrives lower-cased; "" is the row of addresses outside every known module.
IdentidadeDoDriver identificar_driver(std::string_view arquivo);
std::string_view conselho_da_categoria(CategoriaDoDriver c);

inline constexpr std::size_t BALDES_DA_SOMA = 161;

// One module name's accumulation over its routines.
struct SomaDoDriver : acesso::DuracoesDasChamadas {
  AtribuicaoDpc atribuicao = AtribuicaoDpc::SemModulo;
  std::uint64_t abaixo_da_resolucao = 0;
  std::uint64_t contagem_dpc = 0;
  std::uint64_t contagem_isr = 0;
  std::array<std::uint32_t, BALDES_DA_SOMA> histograma{};
};

struct DriverDpc {
  std::string arquivo;
  std::string nome_amigavel;
  CategoriaDoDriver categoria = CategoriaDoDriver::Outro;
  AtribuicaoDpc atribuicao = AtribuicaoDpc::SemModulo;
  std::uint32_t contagem = 0;
  std::uint32_t contagem_dpc = 0;
  std::uint32_t contagem_isr = 0;
  double tempo_total_ms = 0;
  double pct_de_um_nucleo = 0;
  double maximo_us = 0;
  double p99_ate_us = 0;
  std::uint32_t acima_500us = 0;
  std::uint32_t acima_1ms = 0;
  std::uint32_t acima_2ms = 0;
  std::uint32_t abaixo_da_resolucao = 0;
  NivelDpc nivel = NivelDpc::Saudavel;
  std::optional<std::string> acao;
};

struct PicoDpc {
  std::int64_t inicio_qpc = 0;
  std::int64_t fim_qpc = 0;
  std::string arquivo;
  TipoDeRotina tipo = TipoDeRotina::Dpc;
  double duracao_us = 0;
};

struct VereditoDpc {
  enum class Tipo : std::uint8_t { SemEventos, NenhumPico, DriversComPico };
  Tipo tipo = Tipo::SemEventos;
  std::string texto;
  std::optional<std::string> observacao;  // NenhumPico
  std::vector<std::string> culpados;      // DriversComPico
};

// Half away from zero at `casas` decimals.
double arredondar_casas(double v, int casas);

// `janela_ms` is never zero (the caller keeps it at least the smallest normal double).
DriverDpc montar_driver_dpc(std::string_view arquivo, const SomaDoDriver& soma, double janela_ms);

// nivel, then maximo_us, then tempo_total_ms, each largest first, doubles by their total order;
// equal rows keep their order.
void ordenar_drivers_dpc(std::vector<DriverDpc>& drivers);
// fim_qpc, smallest first; equal peaks keep their order.
void ordenar_picos_dpc(std::vector<PicoDpc>& picos);

// "Driver de vídeo NVIDIA (nvlddmkm.sys)"; the friendly name alone without a file.
std::string nome_de_exibicao(const DriverDpc& d);
// "<name>: máximo de <x> µs" for every Atencao row, in row order, <x> in its shortest exact form.
std::vector<std::string> textos_de_atencao(const std::vector<DriverDpc>& drivers);

// `eventos_medidos`: the events that entered the tables (received minus discarded).
VereditoDpc julgar_captura_dpc(std::uint64_t eventos_medidos, const std::vector<DriverDpc>& drivers,
                               double duracao_s, double resolucao_ns);

json::JsonOrdenado veredito_dpc_para_json(const VereditoDpc& v);

}  // namespace quelmo::travadas

QUELMO_DESCRICAO(quelmo::travadas::DriverDpc) {
  static inline const auto campos = std::tuple{
      campo("arquivo", &R::arquivo),
      campo("nome_amigavel", &R::nome_amigavel),
      campo("categoria", &R::categoria),
      campo("atribuicao", &R::atribuicao),
      campo("contagem", &R::contagem),
      campo("contagem_dpc", &R::contagem_dpc),
      campo("contagem_isr", &R::contagem_isr),
      campo("tempo_total_ms", &R::tempo_total_ms),
      campo("pct_de_um_nucleo", &R::pct_de_um_nucleo),
      campo("maximo_us", &R::maximo_us),
      campo("p99_ate_us", &R::p99_ate_us),
      campo("acima_500us", &R::acima_500us),
      campo("acima_1ms", &R::acima_1ms),
      campo("acima_2ms", &R::acima_2ms),
      campo("abaixo_da_resolucao", &R::abaixo_da_resolucao),
      campo("nivel", &R::nivel),
      campo("acao", &R::acao),
  };
};
QUELMO_DESCRICAO(quelmo::travadas::PicoDpc) {
  static inline const auto campos = std::tuple{
      campo("inicio_qpc", &R::inicio_qpc), campo("fim_qpc", &R::fim_qpc), campo("arquivo", &R::arquivo),
      campo("tipo", &R::tipo),             campo("duracao_us", &R::duracao_us),
  };
};
