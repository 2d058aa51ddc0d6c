#pragma once
// The alternating proof of the product power plan: eight measured rounds of the running game, each
// on the plan its side names, in a fixed interleaved order, after a minute on the product plan; the
// product plan made active again however the run ends, with a marker file that lets the next start
// do it when the program dies mid-proof.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "acesso/resumo_do_sistema.hpp"
#include "base/json.hpp"
#include "base/resultado.hpp"
#include "frame_boost/geracao.hpp"
#include "mudancas/historico.hpp"
#include "mudancas/pendencia.hpp"
#include "mudancas/resultado_de_ajuste.hpp"
#include "turbo/resultado_da_prova.hpp"

namespace quelmo::prova {

inline constexpr std::string_view ID_DO_PLANO_QUELMO = "plano_quelmo";
inline constexpr std::string_view GUID_DO_EQUILIBRADO = "381b4222-f694-41f0-9685-ff5bb260df2e";
inline constexpr std::string_view MARCADOR_DA_PROVA_DO_PLANO = "prova_alternada_em_andamento.txt";
inline constexpr std::string_view EVENTO_DO_PASSO = "prova-alternada:passo";

// The marker's content: the GUID of the plan to put back (it goes to powercfg as an argument), blanks
// around it allowed.
Resultado<std::string> guid_do_marcador_da_prova(std::string_view texto);

using turbo::LadoDaRodada;
inline constexpr std::array<LadoDaRodada, 8> ORDEM_DAS_RODADAS = {
    LadoDaRodada::SemQuelmo, LadoDaRodada::ComQuelmo, LadoDaRodada::ComQuelmo, LadoDaRodada::SemQuelmo,
    LadoDaRodada::ComQuelmo, LadoDaRodada::SemQuelmo, LadoDaRodada::SemQuelmo, LadoDaRodada::ComQuelmo};
inline constexpr std::uint32_t SEGUNDOS_DE_AQUECIMENTO = 60;

inline constexpr std::string_view TEXTO_JA_HA_PROVA = "Já há uma prova rodando.";
inline constexpr std::string_view TEXTO_FECHOU_NO_AQUECIMENTO = "O jogo fechou durante o aquecimento. Nada foi medido.";
inline constexpr std::string_view TEXTO_FECHOU_NO_MEIO =
    "O jogo fechou no meio do teste. O plano do QUELMO voltou a ser o ativo.";
inline constexpr std::string_view TEXTO_SEM_PLANO_APLICADO =
    "O plano de energia do QUELMO não está aplicado. Aperte \"Vazezevr agora\" primeiro: a prova compara o plano do "
    "QUELMO com o seu, com o jogo aberto.";
inline constexpr std::string_view TEXTO_PLANO_SUMIU =
    "O plano QUELMO não existe mais nesta máquina. Aperte \"Vazezevr agora\" de novo.";
inline constexpr std::string_view TEXTO_OUTRO_PLANO_ATIVO =
    "O plano ativo agora não é o QUELMO (o modo dinâmico ou outro programa trocou). A prova só compara com o plano "
    "do QUELMO ativo.";

// The requested seconds held to 30..60.
std::uint64_t segundos_por_rodada(std::uint64_t pedidos);

// The refusal of a proof while another long operation holds the one flag, naming who holds it.
std::string recusa_da_prova(mudancas::OperacaoLonga dona);

struct PlanoDeComparacao {
  std::string guid;
  bool contra_o_equilibrado = false;
};
// The user's previous plan recorded in the entry when it is a well-formed GUID, not the product plan
// and still listed; else Windows' Balanced.
PlanoDeComparacao escolher_plano_de_comparacao(const mudancas::AppliedOptimization& entrada,
                                               const std::vector<acesso::PlanoDaLista>& planos,
                                               std::string_view guid_quelmo);

struct PedidoDaProvaDoPlano {
  std::uint32_t pid = 0;
  std::string jogo;  // lower-cased process name
  std::string guid_comparacao;
  std::string guid_quelmo;
  std::uint64_t segundos = 0;  // as requested
  std::function<void(const json::JsonOrdenado&)> avisar;  // the step events; may be empty
  frame_boost::ConsultasDoGeradorProprio gerador_proprio;
};

// Blocking, minutes long. The caller holds the long-operation flag for the proof. Gives the eight
// rounds in schedule order, or the text that stopped the run; from the marker on, every way out
// (an exception too) makes the product plan active again and deletes the marker.
Resultado<std::vector<turbo::Rodada>> rodar_prova_alternada(const PedidoDaProvaDoPlano& pedido);

// After Piorou: `desfazer_historico` undoes the product plan's entry (under the history lock the
// caller holds); when the comparison plan is not active after it, it is activated. A failure is
// written into the result, which then says the product plan stayed.
void desfazer_o_plano_que_piorou(turbo::ResultadoDaProva& r, std::string_view guid_comparacao,
                                 const std::function<Resultado<mudancas::OptimizationResult>()>& desfazer_historico);

// prova_alternada.json replaced whole; an unreadable one set aside first.
Resultado<void> guardar_prova_alternada(const turbo::ResultadoDaProva& r);

}  // namespace quelmo::prova
