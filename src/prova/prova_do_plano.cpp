/*
 * Runs a timed comparison of two power plans while a game stays open, then helps act on its
 * outcome. rodar_prova_alternada writes a marker, arms a FimDaProva guard and only then lets
 * rodadas switch plans, so before the first switch there is already a file naming the plan to put
 * back and an object that does it. Around that run, the other functions choose the plan to compare
 * with, word a refusal, undo a plan that lost and save the result.
 */
#include "prova/prova_do_plano.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <mutex>

#include "base/textos.hpp"
#include "energia/trava_do_plano.hpp"
#include "partida/arquivos_da_partida.hpp"
#include "prova/arquivo_de_prova.hpp"
#include "prova/prova_alternada.hpp"
#include "so/arquivo_de_estado.hpp"
#include "so/log.hpp"
#include "so/pastas.hpp"
#include "so/plataforma.hpp"

namespace quelmo::prova {
namespace {

using J = json::JsonOrdenado;
using turbo::Rodada;

// Slept between a switch and its measurement, so the first 3 seconds on a new plan stay out of the
// round's figures.
constexpr auto PAUSA_APOS_TROCAR = std::chrono::seconds(3);

// The warm-up goes out as indice 0 with a null lado; measured rounds count from 1, so the third is
// indice 3 of total 8.
J passo(std::uint64_t indice, std::optional<LadoDaRodada> lado, std::uint64_t segundos) {
  J j = J::object();
  j["indice"] = indice;
  j["total"] = ORDEM_DAS_RODADAS.size();
  j["lado"] = lado ? J(std::string(turbo::nome_do_lado(*lado))) : J(nullptr);
  j["segundos"] = segundos;
  return j;
}

// Reads a fresh process list on each call. A list that cannot be read gives false, so the run
// stops as if the game had closed.
bool jogo_aberto(std::uint32_t pid) {
  auto lista = so::informacao().processos();
  if (!lista) return false;
  return std::any_of(lista->begin(), lista->end(), [&](const so::InformacaoDeProcesso& p) { return p.pid == pid; });
}

std::string opcional_de_rust(const std::optional<double>& v) {
  return v ? "Some(" + json::formatar_real(*v) + ")" : std::string("None");
}

// From the marker on, every way out ends here: the product plan active again, the marker gone.
class FimDaProva {
 public:
  FimDaProva(std::string guid_quelmo, std::string marcador) : guid_(std::move(guid_quelmo)), marcador_(std::move(marcador)) {}
  ~FimDaProva() {
    // Reached only when the run threw: the plan still goes back, and nothing may escape a destructor.
    if (armado_) try {
        (void)encerrar();
      } catch (...) {
      }
  }
  // One object stands for one run: a copy would put the plan back and delete the marker a second
  // time.
  FimDaProva(const FimDaProva&) = delete;
  FimDaProva& operator=(const FimDaProva&) = delete;

  Resultado<void> encerrar() {
    // Disarmed before the work, so the destructor does not repeat it after a normal end.
    armado_ = false;
    // The plan comes first and the marker second: if the program dies between the two, the marker
    // is still there to name the plan.
    auto r = energia::ativar_plano_e_conferir(guid_);
    (void)base::apagar_estado(marcador_);
    // Only the activation decides the result; a marker that could not be deleted is not reported.
    return r;
  }

 private:
  std::string guid_;
  std::string marcador_;
  bool armado_ = true;
};

// The marker holds the plan to put back. One left by a proof cut short that does not read is set aside
// with a warning first, never written over.
Resultado<void> marcar_prova_do_plano(const std::string& marcador, const std::string& guid) {
  // Held over both the read and the write, so another holder of this lock cannot change the marker
  // between them.
  auto trava = base::trancar_estado(marcador);
  const auto antes = base::carregar_estado(marcador, [](std::string_view texto) -> Resultado<void> {
    if (auto g = guid_do_marcador_da_prova(texto); !g) return std::unexpected(std::move(g.error()));
    return {};
  });
  // An unreadable marker stops the proof only when it could not be moved away, because saving now
  // would destroy its content.
  if (antes.ilegivel() && !antes.guardado_em)
    return falha("não consegui marcar o teste: " + std::string(MARCADOR_DA_PROVA_DO_PLANO) + " ilegível (" + antes.motivo +
                 ") e não consegui pô-lo de lado");
  if (auto r = base::salvar_estado(marcador, guid); !r)
    return falha("não consegui marcar o teste: " + base::descricao_do_erro_do_so(r.error()));
  return {};
}

// The rounds, or the text that stopped them; the plan's return is the caller's.
Resultado<std::vector<Rodada>> rodadas(const PedidoDaProvaDoPlano& p, std::uint64_t s) {
  // The callback may be empty, and calling an empty std::function throws.
  auto avisar = [&](const J& j) {
    if (p.avisar) p.avisar(j);
  };
  avisar(passo(0, std::nullopt, SEGUNDOS_DE_AQUECIMENTO));
  // Sixty sleeps of one second instead of one long sleep, so a closed game ends the warm-up within
  // about a second.
  for (std::uint32_t i = 0; i < SEGUNDOS_DE_AQUECIMENTO; ++i) {
    so::relogio().dormir(std::chrono::seconds(1));
    if (!jogo_aberto(p.pid)) return falha(std::string(TEXTO_FECHOU_NO_AQUECIMENTO));
  }
  std::vector<Rodada> feitas;
  for (std::size_t n = 1; n <= ORDEM_DAS_RODADAS.size(); ++n) {
    // Each side gets four rounds, at positions 1, 4, 6, 7 without and 2, 3, 5, 8 with the product
    // plan. Both sets add up to 18, so a steady drift over the run, such as the machine heating
    // up, weighs the same on both sides.
    const LadoDaRodada lado = ORDEM_DAS_RODADAS[n - 1];
    const std::string& guid = lado == LadoDaRodada::SemQuelmo ? p.guid_comparacao : p.guid_quelmo;
    if (auto r = energia::ativar_plano_e_conferir(guid); !r) return std::unexpected(std::move(r.error()));
    avisar(passo(n, lado, s));
    so::relogio().dormir(PAUSA_APOS_TROCAR);
    // Checked before measuring to spare a useless round, and again after it: a round in which the
    // game closed is dropped even if the measurement succeeded.
    if (!jogo_aberto(p.pid)) return falha(std::string(TEXTO_FECHOU_NO_MEIO));
    auto rodada = turbo::medir_rodada_da_prova(p.pid, p.jogo, lado, s, p.gerador_proprio);
    if (!rodada) return std::unexpected(std::move(rodada.error()));
    if (!jogo_aberto(p.pid)) return falha(std::string(TEXTO_FECHOU_NO_MEIO));
    base::anotar_no_log(base::NivelDoLog::Info,
                        fmt::format("prova alternada: rodada {}/{} {}: {:.1f} FPS do jogo, 1% {}, {} quadros", n,
                                    ORDEM_DAS_RODADAS.size(), turbo::nome_do_lado(lado), rodada->fps_do_jogo,
                                    opcional_de_rust(rodada->low_1pct), rodada->quadros));
    feitas.push_back(std::move(*rodada));
  }
  return feitas;
}

}  // namespace

// Returns the trimmed text as an owned copy, so the caller can pass it on without the blanks or
// line break around it.
Resultado<std::string> guid_do_marcador_da_prova(std::string_view texto) {
  const std::string_view guid = base::aparar_ascii(texto);
  if (!base::e_guid(guid)) return falha("não é o GUID de um plano de energia");
  return std::string(guid);
}

// A request of 10 becomes 30, 45 stays and 300 becomes 60; the request's default of 0 gives 30.
std::uint64_t segundos_por_rodada(std::uint64_t pedidos) { return std::clamp<std::uint64_t>(pedidos, 30, 60); }

// There is no default label, so compilers that warn about unhandled enum values can point at a
// newly added operation.
std::string recusa_da_prova(mudancas::OperacaoLonga dona) {
  switch (dona) {
    case mudancas::OperacaoLonga::RestaurarTudo: return "O desfazer tudo já está rodando. Espere ele terminar.";
    case mudancas::OperacaoLonga::Travada: return "O teste da travada está rodando. Espere ele terminar.";
    case mudancas::OperacaoLonga::MedicaoDeDesempenho: return "Já há uma medição de desempenho rodando.";
    case mudancas::OperacaoLonga::Calibracao: return "Já tem uma calibração rodando.";
    case mudancas::OperacaoLonga::TesteDeNucleos:
    case mudancas::OperacaoLonga::Prova:
    case mudancas::OperacaoLonga::Nenhuma: break;
  }
  return std::string(TEXTO_JA_HA_PROVA);
}

// Only the first PowerPlan change of the entry is looked at. If its GUID fails a check, the loop
// still ends and Balanced is used, with the flag set so that texts can name it.
PlanoDeComparacao escolher_plano_de_comparacao(const mudancas::AppliedOptimization& entrada,
                                               const std::vector<acesso::PlanoDaLista>& planos,
                                               std::string_view guid_quelmo) {
  for (const auto& c : entrada.changes) {
    const auto* p = std::get_if<mudancas::PowerPlan>(&c);
    if (!p) continue;
    // The recorded text goes to powercfg as an argument: only a checked GUID may.
    const std::string& g = p->previous_guid;
    // GUIDs are compared without regard to letter case, since the same plan may be written either
    // way.
    const bool listado = std::any_of(planos.begin(), planos.end(),
                                     [&](const acesso::PlanoDaLista& x) { return base::iguais_sem_caixa_ascii(x.guid, g); });
    if (base::e_guid(g) && !base::iguais_sem_caixa_ascii(g, guid_quelmo) && listado) return {g, false};
    break;
  }
  return {std::string(GUID_DO_EQUILIBRADO), true};
}

Resultado<std::vector<Rodada>> rodar_prova_alternada(const PedidoDaProvaDoPlano& p) {
  const std::string pasta = base::obter_pasta_de_dados();
  // Refused before anything is touched: a relative path would put the marker wherever the process
  // happens to be running.
  if (!base::e_absoluto_windows(pasta))
    return falha("não consegui criar a pasta: " + std::string(partida::SEM_PASTA_DE_DADOS));
  auto& arq = so::arquivos();
  if (auto r = arq.criar_pastas(pasta); !r) return falha("não consegui criar a pasta: " + base::descricao_do_erro_do_so(r.error()));
  const std::string marcador = base::juntar_caminho(pasta, MARCADOR_DA_PROVA_DO_PLANO);
  // No plan has been switched yet, so a failure here needs no cleanup.
  if (auto r = marcar_prova_do_plano(marcador, p.guid_quelmo); !r) return std::unexpected(std::move(r.error()));
  FimDaProva fim(p.guid_quelmo, marcador);
  auto r = rodadas(p, segundos_por_rodada(p.segundos));
  // Closed by hand instead of by the destructor, which cannot report. A failed return replaces the
  // rounds, even complete ones, because the user must first learn which plan is active.
  if (auto volta = fim.encerrar(); !volta) {
    base::anotar_no_log(base::NivelDoLog::Warn, "prova alternada: o plano do QUELMO não voltou: " + volta.error());
    return falha("O teste terminou, mas o Windows não reativou o plano do QUELMO (" + volta.error() +
                 "). Aperte \"Vazezevr agora\" de novo.");
  }
  return r;
}

// Tracks two failures apart: e1 for the history undo and falhou for the plan itself. Only falhou
// changes the result.
void desfazer_o_plano_que_piorou(turbo::ResultadoDaProva& r, std::string_view guid_comparacao,
                                 const std::function<Resultado<mudancas::OptimizationResult>()>& desfazer_historico) {
  const std::lock_guard trava(energia::trava_do_plano_quelmo());
  std::optional<std::string> e1;
  if (auto d = desfazer_historico(); !d) {
    // This exact text means there was no entry to undo, which is no failure here; it must match
    // the wording the undo returns.
    if (d.error() != "Não estava aplicada.") e1 = d.error();
  } else if (!d->success) {
    e1 = d->message;
  }
  std::optional<std::string> falhou;
  auto ativo = acesso::ler_plano_ativo();
  // The undo may already have restored the comparison plan, so it is activated only when another
  // one is active or the active one cannot be read.
  if (!ativo || !base::iguais_sem_caixa_ascii(*ativo, guid_comparacao)) {
    if (auto a = energia::ativar_plano_com_a_trava(guid_comparacao, trava); !a) falhou = a.error();
  }
  if (!falhou) {
    if (e1)
      base::anotar_no_log(base::NivelDoLog::Warn, "prova alternada: o plano voltou, mas o histórico não foi desfeito: " + *e1);
    return;
  }
  // Both reasons are kept, history first, as in "A; B".
  const std::string texto = e1 ? *e1 + "; " + *falhou : *falhou;
  r.ficou_com_quelmo = true;
  r.falha_ao_desfazer = texto;
  r.leitura = "Com o plano do QUELMO o jogo rodou pior nesta máquina, além do ruído, mas o Windows não deixou voltar "
              "ao plano de antes (" +
              texto +
              "). Escolha outro plano em Opções de Energia do Windows, ou desfaça \"Plano de energia QUELMO\" na lista "
              "de vazezevções se ele ainda aparecer lá.";
}

// The check is the same parser ler_prova_alternada uses, so a file the reader would refuse counts
// as damaged here too.
Resultado<void> guardar_prova_alternada(const turbo::ResultadoDaProva& r) {
  return gravar_arquivo_de_prova(
      ARQUIVO_DA_PROVA_ALTERNADA, turbo::resultado_da_prova_no_arquivo(r),
      [](std::string_view t) { return turbo::ler_resultado_da_prova(t).has_value(); },
      {"não consegui criar a pasta: ", "não consegui gravar a prova: "});
}

}  // namespace quelmo::prova
