#pragma once
// Which frame generation this PC and the named game can use: the game's own, the graphics driver's,
// an external program and the program's own generator. Only reads: the card, the primary monitor,
// the running processes and one folder.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "acesso/sondas.hpp"
#include "base/json.hpp"
#include "base/registro.hpp"
#include "frame_boost/rodada_de_geracao.hpp"
#include "hardware/perfil.hpp"

namespace quelmo::frame_boost {

inline constexpr std::string_view FALHA_AO_DETECTAR_A_GERACAO = "Falha ao detectar a geração de quadros: ";

enum class JogoGta : std::uint8_t { FiveM, GtaVEnhanced, GtaVLegacy };
enum class TipoDeGeracao : std::uint8_t { Nativa, Driver, Externa };
enum class Disponibilidade : std::uint8_t {
  DependeDoJogo,
  DependeDoDriver,
  Instalado,
  Integrado,
  NaoEncontrado,
  NaoSuportada,
  SemConfirmacao
};

struct PlacaDetectada {
  std::string nome;
  std::string fabricante = "Desconhecido";  // "Nvidia", "Amd", "Intel" or "Desconhecido"
  hardware::FamiliaDaPlaca arquitetura = hardware::FamiliaDaPlaca::Desconhecida;  // written "IntelArc" for Arc
  std::optional<std::string> driver;
  bool operator==(const PlacaDetectada&) const = default;
};

struct TelaDetectada {
  std::uint32_t largura = 0;
  std::uint32_t altura = 0;
  std::uint32_t hz_atual = 0;
  std::uint32_t hz_maximo = 0;
  bool operator==(const TelaDetectada&) const = default;
};

struct OpcaoDeGeracao {
  TecnologiaDeGeracao tecnologia = TecnologiaDeGeracao::QUELMO;
  TipoDeGeracao tipo = TipoDeGeracao::Externa;
  Disponibilidade disponibilidade = Disponibilidade::NaoSuportada;
  std::vector<std::uint8_t> multiplicadores;
  std::optional<bool> o_jogo_oferece;
  bool operator==(const OpcaoDeGeracao&) const = default;
};

struct DeteccaoDeGeracao {
  PlacaDetectada placa;
  std::optional<TelaDetectada> tela;
  std::optional<JogoGta> jogo;
  std::optional<std::string> processo;
  std::optional<bool> lossless_scaling;
  std::vector<OpcaoDeGeracao> opcoes;  // always six, in the table's order
};

// What the detection reads that lives above it; the app wires them.
struct FontesDaDeteccao {
  std::function<PlacaDetectada()> placa;
  std::function<std::vector<acesso::MonitorAtivo>()> monitores;  // with friendly names
  // The program-wide lookup by part of a process name: the image name of the process found.
  std::function<std::optional<std::string>(std::string_view)> achar_processo;
};

std::optional<JogoGta> identificar_jogo_gta(std::string_view texto);
// The six options of a card family and a game kind.
std::vector<OpcaoDeGeracao> opcoes_de_geracao(hardware::FamiliaDaPlaca arquitetura, std::optional<JogoGta> jogo,
                                              std::optional<bool> lossless_scaling);
// Blocking (the monitor names run a probe); never fails.
DeteccaoDeGeracao detectar_geracao(const std::optional<std::string>& processo, const FontesDaDeteccao& fontes);

// The family by this answer's own names ("IntelArc" for Arc).
Resultado<hardware::FamiliaDaPlaca> ler_arquitetura(const json::Valor& v);
json::JsonOrdenado escrever_arquitetura(const hardware::FamiliaDaPlaca& f);

}  // namespace quelmo::frame_boost

template <>
struct quelmo::json::Variantes<quelmo::frame_boost::JogoGta> {
  static constexpr std::array<std::string_view, 3> nomes{"FiveM", "GtaVEnhanced", "GtaVLegacy"};
};
template <>
struct quelmo::json::Variantes<quelmo::frame_boost::TipoDeGeracao> {
  static constexpr std::array<std::string_view, 3> nomes{"Nativa", "Driver", "Externa"};
};
template <>
struct quelmo::json::Variantes<quelmo::frame_boost::Disponibilidade> {
  static constexpr std::array<std::string_view, 7> nomes{"DependeDoJogo", "DependeDoDriver", "Instalado",     "Integrado",
                                                         "NaoEncontrado", "NaoSuportada",    "SemConfirmacao"};
};
template <>
struct quelmo::json::Descricao<quelmo::frame_boost::PlacaDetectada> {
  using P = frame_boost::PlacaDetectada;
  static constexpr std::string_view nome = "struct PlacaDetectada";
  static inline const auto campos = std::tuple{
      campo("nome", &P::nome),
      campo("fabricante", &P::fabricante),
      campo("arquitetura", &P::arquitetura).com(frame_boost::ler_arquitetura, frame_boost::escrever_arquitetura),
      campo("driver", &P::driver),
  };
};
template <>
struct quelmo::json::Descricao<quelmo::frame_boost::TelaDetectada> {
  using T = frame_boost::TelaDetectada;
  static constexpr std::string_view nome = "struct TelaDetectada";
  static inline const auto campos = std::tuple{
      campo("largura", &T::largura),
      campo("altura", &T::altura),
      campo("hz_atual", &T::hz_atual),
      campo("hz_maximo", &T::hz_maximo),
  };
};
template <>
struct quelmo::json::Descricao<quelmo::frame_boost::OpcaoDeGeracao> {
  using O = frame_boost::OpcaoDeGeracao;
  static constexpr std::string_view nome = "struct OpcaoDeGeracao";
  static inline const auto campos = std::tuple{
      campo("tecnologia", &O::tecnologia),
      campo("tipo", &O::tipo),
      campo("disponibilidade", &O::disponibilidade),
      campo("multiplicadores", &O::multiplicadores),
      campo("o_jogo_oferece", &O::o_jogo_oferece),
  };
};
template <>
struct quelmo::json::Descricao<quelmo::frame_boost::DeteccaoDeGeracao> {
  using D = frame_boost::DeteccaoDeGeracao;
  static constexpr std::string_view nome = "struct DeteccaoDeGeracao";
  static inline const auto campos = std::tuple{
      campo("placa", &D::placa),
      campo("tela", &D::tela),
      campo("jogo", &D::jogo),
      campo("processo", &D::processo),
      campo("lossless_scaling", &D::lossless_scaling),
      campo("opcoes", &D::opcoes),
  };
};
