#pragma once
// How the PC reaches the internet, what its Wi-Fi looks like, and one plain sentence per finding.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json.hpp"
#include "base/registro.hpp"
#include "rede/vizinhanca_wifi.hpp"

namespace quelmo::rede {

enum class Sinal { Forte, Bom, Fraco, MuitoFraco };

struct RedeWifi {
  std::string ssid;
  std::optional<Banda> banda;
  std::optional<std::uint32_t> canal;  // present exactly when `banda` is
  std::int32_t rssi_dbm = 0;
  Sinal sinal = Sinal::MuitoFraco;
  std::uint32_t qualidade = 0;
  std::optional<std::string> padrao;  // "Wi-Fi 4" ... "Wi-Fi 7"
  std::uint32_t recepcao_mbps = 0;
  std::uint32_t envio_mbps = 0;
};

struct LeituraDoWifi {
  enum class Estado { Lida, SemPermissaoDeLocalizacao, ListaVazia, NaoLi };
  Estado estado = Estado::NaoLi;
  RedeWifi conexao;                       // Lida, ListaVazia
  std::optional<Vizinhanca> vizinhanca;   // Lida
  std::string motivo;                     // NaoLi
};

struct Ligacao {
  enum class Tipo { Cabo, WiFi, Virtual, Outra, SemRede };
  Tipo tipo = Tipo::SemRede;
  std::string placa;                             // description, else friendly name
  std::optional<std::uint64_t> velocidade_mbps;  // Cabo
  LeituraDoWifi leitura;                         // WiFi
};

enum class GravidadeDeRede { Bom, Info, Atencao };

struct AchadoDeRede {
  GravidadeDeRede gravidade;
  std::string frase;
  bool operator==(const AchadoDeRede&) const = default;
};

struct DiagnosticoDeConexao {
  Ligacao ligacao;
  std::vector<AchadoDeRede> achados;
};

// Blocking (IP Helper and WLAN calls): run it on a blocking worker. Every Windows failure is part of
// the answer.
DiagnosticoDeConexao diagnosticar_conexao();

// Pure: the findings that follow from the connection alone.
std::vector<AchadoDeRede> achados_da_ligacao(const Ligacao& ligacao);

json::JsonOrdenado diagnostico_para_json(const DiagnosticoDeConexao& d);

}  // namespace quelmo::rede

QUELMO_VARIANTES(quelmo::rede::Sinal, "Forte", "Bom", "Fraco", "MuitoFraco");
QUELMO_VARIANTES(quelmo::rede::GravidadeDeRede, "Bom", "Info", "Atencao");
QUELMO_DESCRICAO(quelmo::rede::RedeWifi) {
  static inline const auto campos = std::tuple{
      campo("ssid", &R::ssid),           campo("banda", &R::banda),
      campo("canal", &R::canal),         campo("rssi_dbm", &R::rssi_dbm),
      campo("sinal", &R::sinal),         campo("qualidade", &R::qualidade),
      campo("padrao", &R::padrao),       campo("recepcao_mbps", &R::recepcao_mbps),
      campo("envio_mbps", &R::envio_mbps),
  };
};
QUELMO_DESCRICAO(quelmo::rede::MelhorCanal) {
  static inline const auto campos =
      std::tuple{campo("canal", &R::canal), campo("disputando", &R::disputando), campo("no_seu", &R::no_seu)};
};
QUELMO_DESCRICAO(quelmo::rede::Vizinhanca) {
  static inline const auto campos = std::tuple{
      campo("mesmo_canal", &R::mesmo_canal),
      campo("sobrepostas", &R::sobrepostas),
      campo("total_ouvidas", &R::total_ouvidas),
      campo("melhor_canal", &R::melhor_canal),
  };
};
QUELMO_DESCRICAO(quelmo::rede::AchadoDeRede) {
  static inline const auto campos = std::tuple{campo("gravidade", &R::gravidade), campo("frase", &R::frase)};
};
