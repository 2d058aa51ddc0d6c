#pragma once
// Would the game's graphics settings help on this machine now, and which profile: a fixed decision
// table over the bottleneck classification, the streaming verdict and the video-memory state, every
// answer with its reasons, the caveats and what could not be verified.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json.hpp"
#include "jogos/analise_da_config.hpp"
#include "jogos/configuracoes_gta.hpp"
#include "medicao/coletor.hpp"
#include "monitor/streaming.hpp"

namespace quelmo::monitor {

// The game settings' profiles, as the game library writes them.
using jogos::PerfilGrafico;

struct DecisaoGrafica {
  enum class Tipo : std::uint8_t { Aplicar, SemEvidencia, NaoResolveAqui };
  Tipo tipo = Tipo::SemEvidencia;
  PerfilGrafico perfil = PerfilGrafico::SemTeto;  // with Aplicar only
  bool operator==(const DecisaoGrafica&) const = default;
};

struct PlanoGrafico {
  DecisaoGrafica decisao;
  std::vector<std::string> porque;
  std::vector<std::string> contra;
  std::vector<std::string> nao_verificado;
  bool exige_baseline = false;
  bool operator==(const PlanoGrafico&) const = default;
};

struct PlanoDeRenderizacao {
  PlanoGrafico plano;
  std::optional<std::string> perfil_para_aplicar;
  std::string jogo;
};

PlanoGrafico decidir_plano_grafico(bool configuracao_lida, const monitor::Gargalo& gargalo,
                                   VereditoDoStreaming veredito, const medicao::AvaliacaoDeVram& vram);

PlanoDeRenderizacao montar_plano_de_renderizacao(const medicao::PerformanceMetrics& p,
                                                 const prova::MidiasDosJogos& discos,
                                                 const jogos::AnaliseDaConfig& configuracao);
json::JsonOrdenado plano_de_renderizacao_para_json(const PlanoDeRenderizacao& p);

}  // namespace quelmo::monitor
