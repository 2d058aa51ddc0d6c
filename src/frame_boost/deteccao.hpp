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

QUELMO_VARIANTES(quelmo::frame_boost::JogoGta, "FiveM", "GtaVEnhanced", "GtaVLegacy");
QUELMO_VARIANTES(quelmo::frame_boost::TipoDeGeracao, "Nativa", "Driver", "Externa");
QUELMO_VARIANTES(quelmo::frame_boost::Disponibilidade,
    "DependeDoJogo", "DependeDoDriver", "Instalado", "Integrado", "NaoEncontrado", "NaoSuportada", "SemConfirmacao");
QUELMO_DESCRICAO(quelmo::frame_boost::PlacaDetectada) {
  static inline const auto campos = std::tuple{
      campo("nome", &R::nome),
      campo("fabricante", &R::fabricante),
      campo("arquitetura", &R::arquitetura).com(frame_boost::ler_arquitetura, frame_boost::escrever_arquitetura),
      campo("driver", &R::driver),
  };
};
QUELMO_DESCRICAO(quelmo::frame_boost::TelaDetectada) {
  static inline const auto campos = std::tuple{
      campo("largura", &R::largura),
      campo("altura", &R::altura),
      campo("hz_atual", &R::hz_atual),
      campo("hz_maximo", &R::hz_maximo),
  };
};
QUELMO_DESCRICAO(quelmo::frame_boost::OpcaoDeGeracao) {
  static inline const auto campos = std::tuple{
      campo("tecnologia", &R::tecnologia),
      campo("tipo", &R::tipo),
      campo("disponibilidade", &R::disponibilidade),
      campo("multiplicadores", &R::multiplicadores),
      campo("o_jogo_oferece", &R::o_jogo_oferece),
  };
};
QUELMO_DESCRICAO(quelmo::frame_boost::DeteccaoDeGeracao) {
  static inline const auto campos = std::tuple{
      campo("placa", &R::placa),
      campo("tela", &R::tela),
      campo("jogo", &R::jogo),
      campo("processo", &R::processo),
      campo("lossless_scaling", &R::lossless_scaling),
      campo("opcoes", &R::opcoes),
  };
};
