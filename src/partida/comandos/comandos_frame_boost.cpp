// Frame Boost on the open game: its panel and measurement, switching it on and off, the base FPS lock,
// the resolution scale's sharpening and comparison, and the smooth-game cap.
#include <chrono>
#include <cmath>

#include <fmt/format.h>

#include "acesso/jogos_e_anticheats.hpp"
#include "base/textos.hpp"
#include "comandos/argumentos.hpp"
#include "comandos/comandos.hpp"
#include "comandos/emissor.hpp"
#include "comandos/tarefas.hpp"
#include "driver/ajustes_nvidia.hpp"
#include "estado/comandos_com_historico.hpp"
#include "estado/flags.hpp"
#include "frame_boost/escala.hpp"
#include "frame_boost/escolhas.hpp"
#include "frame_boost/regras_do_boost.hpp"
#include "gerador/estado_do_gerador.hpp"
#include "hardware/jogo_aberto.hpp"
#include "hardware/sonda.hpp"
#include "medicao/presentmon.hpp"
#include "medicao/resumo_de_captura.hpp"
#include "mudancas/desfazer.hpp"
#include "partida/comandos/registro.hpp"
#include "partida/frame_boost_no_jogo.hpp"
#include "partida/jogo_liso.hpp"
#include "so/log.hpp"

namespace quelmo::app {
namespace {

using json::JsonOrdenado;
using namespace std::chrono_literals;

// Generous: a stop waits 5 s for the generator's thread, a start 5 s more, the driver 5 s per call.
constexpr auto LIMITE_DO_BOOST = std::chrono::minutes(2);

Resultado<JsonOrdenado> painel_do_boost() { return partida::montar_painel_do_frame_boost(); }

Resultado<JsonOrdenado> frame_boost_medir(ContextoDoComando&) {
  const auto jogo = hardware::ler_jogo_aberto();
  if (!jogo) return falha("Abra o jogo primeiro.");
  auto captura = medicao::capturar_presentmon(jogo->pid, 6);
  if (!captura) return falha(captura.error());
  auto resumo = medicao::resumir_presentmon(*captura);
  if (!resumo) return falha(resumo.error());
  partida::guardar_medicao_do_frame_boost(partida::MedicaoDoFrameBoost{
      resumo->geradores, resumo->fps_exibido, resumo->fps_do_jogo_medio, resumo->quadros_gerados, jogo->pid});
  return painel_do_boost();
}

Resultado<std::optional<frame_boost::NivelDeEscala>> ler_escala(const ArgumentosDoComando& a) {
  auto nome = a.ler<std::optional<std::string>>("escala");
  if (!nome) return std::unexpected(std::move(nome.error()));
  if (!*nome) return std::optional<frame_boost::NivelDeEscala>();
  for (auto n : {frame_boost::NivelDeEscala::UltraQualidade, frame_boost::NivelDeEscala::Qualidade,
                 frame_boost::NivelDeEscala::Equilibrado, frame_boost::NivelDeEscala::Desempenho})
    if (frame_boost::nome_do_nivel_de_escala(n) == **nome) return std::optional(n);
  return falha(texto_de_argumento_invalido(
      "frame_boost_ligar", "escala",
      fmt::format("unknown variant `{}`, expected one of `UltraQualidade`, `Qualidade`, `Equilibrado`, `Desempenho`",
                  base::escapar_controles(**nome))));
}

Resultado<JsonOrdenado> frame_boost_ligar(ContextoDoComando& c) {
  auto multiplicador = c.argumentos.ler<std::uint8_t>("multiplicador");
  if (!multiplicador) return std::unexpected(std::move(multiplicador.error()));
  auto sem_limite = c.argumentos.ler<bool>("semLimite");
  if (!sem_limite) return std::unexpected(std::move(sem_limite.error()));
  auto escala = ler_escala(c.argumentos);
  if (!escala) return std::unexpected(std::move(escala.error()));
  auto alvo = c.argumentos.ler<std::optional<std::uint32_t>>("alvo");
  if (!alvo) return std::unexpected(std::move(alvo.error()));
  if (!console_aberto()) return falha("O QUELMO ainda está abrindo: tente de novo em um segundo.");
  const Flags f = ler_flags();
  const partida::OpcoesDoFrameBoost opcoes{f.escala_permitida, f.smooth_motion_drs};
  // The driver kinds record into the managed history itself, under its lock, never into a copy.
  auto r = desembrulhar(com_historico(
      c.estado, "frame_boost_ligar", LIMITE_DO_BOOST,
      [opcoes, m = *multiplicador, s = *sem_limite, e = *escala, a = *alvo](mudancas::HistoricoCarregado& h)
          -> Resultado<void> {
        if (auto ligado = partida::ligar_frame_boost(opcoes, m, s, e, a, h); !ligado) return ligado;
        partida::travar_fps_base(h);
        return {};
      }));
  if (!r) return std::unexpected(std::move(r.error()));
  return painel_do_boost();
}

Resultado<JsonOrdenado> frame_boost_desligar(ContextoDoComando& c) {
  partida::parar_geracao_do_frame_boost();
  auto r = c.estado.historico.com([](mudancas::HistoricoCarregado& h) { return partida::desfazer_geracao_pelo_driver(h); });
  if (!r) return std::unexpected(std::move(r.error()));
  return painel_do_boost();
}

Resultado<JsonOrdenado> frame_boost_travar_base(ContextoDoComando& c) {
  const auto jogo = hardware::ler_jogo_aberto();
  if (!jogo) return falha("Abra o jogo primeiro.");
  (void)frame_boost::gravar_base_solta(jogo->executavel, false);
  auto r = com_historico(c.estado, "frame_boost_travar_base", LIMITE_DO_BOOST,
                         [](mudancas::HistoricoCarregado& h) { partida::travar_fps_base(h); });
  if (!r) return std::unexpected(std::move(r.error()));
  return painel_do_boost();
}

Resultado<JsonOrdenado> frame_boost_destravar_base(ContextoDoComando& c) {
  const auto jogo = hardware::ler_jogo_aberto();
  if (!jogo) return falha("Abra o jogo primeiro.");
  auto desfeito = desembrulhar(com_historico(
      c.estado, "frame_boost_destravar_base", LIMITE_DO_BOOST,
      [exe = jogo->executavel](mudancas::HistoricoCarregado& h) -> Resultado<void> {
        const std::string id = driver::id_do_limite_nvidia(exe);
        for (const auto& e : h.entradas)
          if (e.optimization_id == id) {
            auto r = mudancas::desfazer_do_historico(id, h);
            if (!r) return falha(r.error());
            if (!r->success) return falha(r->message);
            break;
          }
        return {};
      }));
  if (!desfeito) return std::unexpected(std::move(desfeito.error()));
  // Saying "unlocked" while the mark is not on disk would let the next switch-on lock it again.
  if (auto gravado = frame_boost::gravar_base_solta(jogo->executavel, true); !gravado)
    return falha(std::move(gravado.error()));
  frame_boost::guardar_mensagem_da_base("FPS base destravado: vale quando você reabrir o jogo.");
  return painel_do_boost();
}

Resultado<JsonOrdenado> escala_nitidez(ContextoDoComando& c) {
  auto stops = c.argumentos.ler<double>("stops");
  if (!stops) return std::unexpected(std::move(stops.error()));
  frame_boost::guardar_nitidez_da_escala(*stops);
  return JsonOrdenado(frame_boost::nitidez_da_escala());
}

Resultado<JsonOrdenado> escala_pedir_comparacao(ContextoDoComando&) {
  const auto g = gerador::estado_do_gerador();
  if (!g.escala || g.situacao != gerador::SituacaoDoGerador::Gerando)
    return falha("Ligue o Frame Boost com escala para comparar.");
  frame_boost::comparacao_da_escala().pedir();
  return JsonOrdenado(nullptr);
}

std::string imagem_bmp(const std::vector<std::uint8_t>& bytes) {
  return "data:image/bmp;base64," +
         base::para_base64(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

Resultado<JsonOrdenado> escala_comparacao(ContextoDoComando&) {
  auto pronta = frame_boost::comparacao_da_escala().tomar();
  if (!pronta) return JsonOrdenado(nullptr);
  return JsonOrdenado{{"jogo", imagem_bmp(pronta->jogo)},
                      {"tela", imagem_bmp(pronta->tela)},
                      {"jogo_px", {pronta->jogo_largura, pronta->jogo_altura}},
                      {"tela_px", {pronta->tela_largura, pronta->tela_altura}}};
}

Resultado<JsonOrdenado> jogo_liso_medir(ContextoDoComando&) {
  const auto jogo = hardware::jogo_em_execucao();
  if (!jogo) return falha("Abra o jogo e entre na partida antes de medir.");
  auto a = partida::analisar_jogo_liso(jogo->executavel);
  if (!a) return std::unexpected(std::move(a.error()));
  return partida::analise_para_json(*a);
}

Resultado<JsonOrdenado> jogo_liso_aplicar(ContextoDoComando& c) {
  const auto jogo = hardware::jogo_em_execucao();
  if (!jogo) return falha("Abra o jogo e entre na partida antes.");
  const std::string exe = jogo->executavel;
  auto a = desembrulhar(rodar_bloqueante("jogo_liso_aplicar", LIMITE_DO_BOOST, [exe] { return partida::analisar_jogo_liso(exe); }));
  if (!a) return std::unexpected(std::move(a.error()));
  const auto teto = a->conselho.teto;
  auto r = desembrulhar(com_historico(c.estado, "jogo_liso_aplicar", LIMITE_DO_BOOST,
                                      [exe, teto](mudancas::HistoricoCarregado& h) -> Resultado<void> {
                                        if (!teto)
                                          return falha("Não há teto a aplicar: o jogo já roda num ritmo que fecha o monitor.");
                                        auto feito = driver::aplicar_limite_de_fps_nvidia(
                                            exe, *teto, acesso::caminho_do_processo(exe), h);
                                        if (!feito) return falha(feito.error());
                                        if (!feito->success) return falha(feito->message);
                                        base::anotar_no_log(base::NivelDoLog::Info,
                                                            fmt::format("jogo liso: teto de {} fps no perfil de {} (vale "
                                                                        "ao reabrir o jogo)",
                                                                        *teto, exe));
                                        return {};
                                      }));
  if (!r) return std::unexpected(std::move(r.error()));
  return partida::analise_para_json(*a);
}

std::uint32_t hz_do_perfil() {
  const auto perfil = hardware::perfil_de_hardware_recente();
  for (const auto& t : perfil.telas)
    if (t.principal) return t.hz_atual;
  return perfil.telas.empty() ? 0 : perfil.telas.front().hz_atual;
}

Resultado<JsonOrdenado> jogo_liso_depois_da_partida(ContextoDoComando& c) {
  auto executavel = c.argumentos.ler_caminho("executavel");
  if (!executavel) return std::unexpected(std::move(executavel.error()));
  if (!partida::executavel_aceito_para_o_teto(*executavel))
    return falha(texto_de_argumento_invalido("jogo_liso_depois_da_partida", "executavel",
                                             "expected a plain file name ending in \".exe\""));
  auto caminho = c.argumentos.ler_caminho<std::optional<std::string>>("caminho");
  if (!caminho) return std::unexpected(std::move(caminho.error()));
  auto fps = c.argumentos.ler<double>("fps");
  if (!fps) return std::unexpected(std::move(fps.error()));
  auto trancos = c.argumentos.ler<double>("trancosPorMinuto");
  if (!trancos) return std::unexpected(std::move(trancos.error()));
  const std::optional<std::string> aceito = partida::caminho_aceito_para_o_teto(*executavel, std::move(*caminho));
  return desembrulhar(com_historico(
      c.estado, "jogo_liso_depois_da_partida", LIMITE_DO_BOOST,
      [exe = *executavel, aceito, f = *fps, t = *trancos](mudancas::HistoricoCarregado& h) -> Resultado<JsonOrdenado> {
        const auto conselho = frame_boost::aconselhar_teto_liso(f, hz_do_perfil(), t);
        if (!conselho.teto) return JsonOrdenado{{"teto", nullptr}, {"motivo", conselho.motivo}};
        auto feito = driver::aplicar_limite_de_fps_nvidia(exe, *conselho.teto, aceito, h);
        if (!feito) return falha(feito.error());
        if (!feito->success) return falha(feito->message);
        base::anotar_no_log(base::NivelDoLog::Info,
                            fmt::format("jogo liso depois da partida: teto de {} fps no perfil de {} ({} fps, {:.1f} "
                                        "trancos/min)",
                                        *conselho.teto, exe, frame_boost::inteiro(f), t));
        return JsonOrdenado{{"teto", *conselho.teto}, {"motivo", conselho.motivo + " Vale na próxima vez que o jogo abrir."}};
      }));
}

}  // namespace

void registrar_comandos_do_frame_boost(TabelaDeComandos& t) {
  t.registrar("frame_boost_painel", [](ContextoDoComando&) { return painel_do_boost(); });
  QUELMO_TRATADORES(t, frame_boost_medir, frame_boost_ligar, frame_boost_desligar, frame_boost_travar_base,
                    frame_boost_destravar_base, escala_nitidez, escala_pedir_comparacao, escala_comparacao,
                    jogo_liso_medir, jogo_liso_aplicar, jogo_liso_depois_da_partida);
}

}  // namespace quelmo::app
