#include "turbo/prova_do_turbo.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <mutex>

#include "acesso/programas.hpp"
#include "base/textos.hpp"
#include "driver/ajustes_nvidia.hpp"
#include "mudancas/pendencia.hpp"
#include "so/arquivo_de_estado.hpp"
#include "so/log.hpp"
#include "so/pastas.hpp"
#include "so/plataforma.hpp"
#include "turbo/afinidade_do_jogo.hpp"
#include "turbo/julgamento_da_prova.hpp"
#include "turbo/receita.hpp"
#include "turbo/resultados_cpuset.hpp"
#include "turbo/turbo_no_jogo.hpp"

namespace quelmo::turbo {
namespace {

using json::JsonOrdenado;

void anotar_da_prova(const std::string& t) { base::anotar_no_log(base::NivelDoLog::Info, base::escapar_controles(t)); }
void avisar_da_prova(const std::string& t) { base::anotar_no_log(base::NivelDoLog::Warn, base::escapar_controles(t)); }

void emitir(const AmbienteDoTurbo& a, std::string_view nome, const JsonOrdenado& carga) {
  if (a.emitir) a.emitir(nome, carga);
}

void emitir_passo_da_prova(const AmbienteDoTurbo& a, std::uint64_t indice, std::optional<bool> com_turbo) {
  JsonOrdenado j = JsonOrdenado::object();
  j["indice"] = indice;
  j["total"] = RODADAS_DA_PROVA;
  j["com_turbo"] = com_turbo ? JsonOrdenado(*com_turbo) : JsonOrdenado(nullptr);
  j["segundos"] = SEGUNDOS_DA_RODADA;
  emitir(a, "turbo:prova", j);
}

std::string caminho_da_marca() { return no_turbo(MARCA_DA_PROVA_DO_TURBO); }

base::EstadoCarregado<bool> carregar_marca() {
  return base::carregar_estado_como<bool>(caminho_da_marca(), [](std::string_view texto) {
    return json::ler_texto<bool>(texto, [](const json::Valor& v) -> Resultado<bool> {
      json::LeitorDeObjeto l(v, "struct ProvaEmAndamento");
      l.recusar_forma_de_array();
      const bool e = l.campo<bool>("energia_antes");
      return l.concluir(e);
    });
  });
}

// The step the running proof is in: the seconds of the steps behind it, when it began, how long it is.
struct PassoDaProva {
  std::mutex trava;
  std::uint64_t feitos_s = 0, duracao_s = 0;
  so::Duracao inicio{0};
};
PassoDaProva& passo_da_prova() {
  return so::plataforma().pertences.obter<PassoDaProva>([] { return std::make_shared<PassoDaProva>(); });
}
void entrar_no_passo(std::uint64_t feitos_s, std::uint64_t duracao_s) {
  auto& p = passo_da_prova();
  std::lock_guard g(p.trava);
  p.feitos_s = feitos_s;
  p.duracao_s = duracao_s;
  p.inicio = so::relogio().monotonico();
}

// The end guard: whatever way the rounds stop, the game goes back to the side without the Turbo.
struct GuardaDoFim {
  const AmbienteDoTurbo& a;
  bool energia_antes = false;
  bool restaurar = true;
  ~GuardaDoFim() { encerrar_prova_do_turbo(a, energia_antes, restaurar); }
};

bool mesmo_jogo(const std::optional<JogoDoTurbo>& j, std::uint32_t pid) { return j && j->pid == pid; }

}  // namespace

std::optional<ResultadoDaProva> ler_resultado_da_prova_turbo() {
  // Read only (capped, a link never followed): the next save sets a damaged one aside.
  const auto lido = base::ler_estado(no_turbo(ARQUIVO_DA_PROVA_DO_TURBO));
  if (!lido.lido()) return std::nullopt;
  auto r = ler_resultado_da_prova(lido.texto);
  if (!r) return std::nullopt;
  return std::move(*r);
}

Resultado<void> gravar_resultado_da_prova_turbo(const ResultadoDaProva& r) {
  const std::string caminho = no_turbo(ARQUIVO_DA_PROVA_DO_TURBO);
  auto trava = base::trancar_estado(caminho);
  if (auto p = so::arquivos().criar_pastas(pasta_do_turbo()); !p) return falha(acesso::texto_do_erro_do_so(p.error()));
  // The last proof's result goes aside when it does not read, never under the new one.
  const auto antes = base::carregar_estado(caminho, [](std::string_view t) -> Resultado<void> {
    if (auto l = ler_resultado_da_prova(t); !l) return std::unexpected(std::move(l.error()));
    return {};
  });
  if (antes.ilegivel() && !antes.guardado_em)
    return falha(fmt::format("{} ilegível ({}) e não consegui pô-lo de lado", ARQUIVO_DA_PROVA_DO_TURBO, antes.motivo));
  if (auto w = base::salvar_estado(caminho, resultado_da_prova_no_arquivo(r)); !w)
    return falha(acesso::texto_do_erro_do_so(w.error()));
  return {};
}

std::uint64_t segundos_feitos_da_prova() {
  if (!prova_do_turbo_rodando()) return 0;
  auto& p = passo_da_prova();
  std::lock_guard g(p.trava);
  const auto dentro = std::chrono::duration_cast<std::chrono::seconds>(so::relogio().monotonico() - p.inicio).count();
  const auto no_passo = std::clamp<std::int64_t>(dentro, 0, static_cast<std::int64_t>(p.duracao_s));
  return std::min(DURACAO_DA_PROVA_S, p.feitos_s + static_cast<std::uint64_t>(no_passo));
}

bool marcar_prova_em_andamento(bool energia_antes) {
  const std::string caminho = caminho_da_marca();
  auto trava = base::trancar_estado(caminho);
  // A proof cut short and not yet restored left its marker: what it found before it is what goes back.
  const auto antes = carregar_marca();
  if (antes.valor) energia_antes = *antes.valor;
  else if (antes.leitura.ilegivel() && !antes.leitura.guardado_em) return energia_antes;
  (void)base::salvar_estado(caminho, energia_antes ? R"({"energia_antes":true})" : R"({"energia_antes":false})");
  return energia_antes;
}

Resultado<void> voltar_ao_lado_sem_turbo(const AmbienteDoTurbo& a, bool energia_antes) {
  if (auto f = a.desligar_frame_boost(); !f) return f;
  if (!energia_antes && a.energia_ligada())
    if (auto e = a.definir_energia(false); !e) return e;
  return {};
}

void encerrar_prova_do_turbo(const AmbienteDoTurbo& a, bool energia_antes, bool restaurar) {
  if (restaurar) (void)voltar_ao_lado_sem_turbo(a, energia_antes);
  (void)base::apagar_estado(caminho_da_marca());
  prova_do_turbo_rodando() = false;
}

Resultado<std::optional<std::string>> restaurar_prova_interrompida(const AmbienteDoTurbo& a) {
  // An unreadable marker is set aside (with a warning), never deleted: it is the only trace of the proof.
  const auto lida = carregar_marca();
  const auto& marca = lida.valor;
  if (!marca) return std::optional<std::string>();
  std::string feito = "nada a devolver";
  if (!*marca) {
    if (a.energia_ligada()) {
      // Kept on failure: the next start tries again.
      if (auto e = a.definir_energia(false); !e) return std::unexpected(std::move(e.error()));
      feito = "energia de jogo desligada, como estava antes da prova";
    }
  }
  (void)base::apagar_estado(caminho_da_marca());
  return std::optional<std::string>(feito);
}

Resultado<ResultadoDaProva> rodar_prova_do_turbo(const AmbienteDoTurbo& a) {
  const auto jogo = a.jogo_aberto();
  if (!jogo) return falha("Abra o jogo primeiro: a prova mede o jogo aberto.");
  const std::string chave = chave_do_turbo(jogo->executavel);
  auto perfil = ler_perfil_turbo_do_jogo(chave);
  if (!perfil) return falha("Ligue o Turbo uma vez neste jogo: a prova usa a receita que ele escolheu para ele.");
  const Receita efetiva = receita_efetiva(perfil->receita, a.escala_permitida());
  if (!efetiva.energia && !efetiva.escala)
    return falha("Esta receita não muda o FPS do jogo (só a geração de quadros ou a memória): não há o que provar "
                 "com o FPS do jogo. A guarda do Frame Boost já confere a geração.");
  mudancas::GuardaDeOperacaoLonga guarda(mudancas::OperacaoLonga::Prova);
  if (!guarda.tomada()) {
    const auto d = guarda.dona();
    if (d == mudancas::OperacaoLonga::Prova || d == mudancas::OperacaoLonga::TesteDeNucleos)
      return falha(std::string(JA_HA_PROVA));
    return falha(guarda.recusa());
  }
  if (prova_do_turbo_rodando().exchange(true)) return falha(std::string(JA_HA_PROVA));
  entrar_no_passo(0, AQUECIMENTO_S);

  bool energia_antes = a.energia_ligada() && !turbo_ligou_a_energia();
  GuardaDoFim fim{a, energia_antes, true};
  (void)desligar_turbo_no_jogo(a);
  energia_antes = fim.energia_antes = marcar_prova_em_andamento(energia_antes);
  emitir_passo_da_prova(a, 0, std::nullopt);
  for (std::uint64_t i = 0; i < AQUECIMENTO_S; ++i) {
    a.dormir(std::chrono::seconds(1));
    if (!mesmo_jogo(a.jogo_aberto(), jogo->pid)) return falha(std::string(JOGO_FECHOU_NO_AQUECIMENTO));
  }
  std::vector<Rodada> rodadas;
  rodadas.reserve(RODADAS_DA_PROVA);
  for (std::size_t r = 0; r < RODADAS_DA_PROVA; ++r) {
    const LadoDaRodada lado = lado_da_rodada(r);
    const bool com = lado == LadoDaRodada::ComQuelmo;
    if (!com) {
      if (auto v = voltar_ao_lado_sem_turbo(a, energia_antes); !v) return std::unexpected(std::move(v.error()));
    } else {
      if (efetiva.energia && !a.energia_ligada())
        if (auto e = a.definir_energia(true); !e) return std::unexpected(std::move(e.error()));
      if (efetiva.escala)
        if (auto f = a.ligar_frame_boost(1, efetiva.escala, std::nullopt); !f) return std::unexpected(std::move(f.error()));
    }
  emitir_passo_da_prova(a, r + 1, com);
    entrar_no_passo(AQUECIMENTO_S + r * (ASSENTAR_S + SEGUNDOS_DA_RODADA), ASSENTAR_S + SEGUNDOS_DA_RODADA);
    a.dormir(std::chrono::seconds(ASSENTAR_S));
    if (!mesmo_jogo(a.jogo_aberto(), jogo->pid)) return falha(std::string(JOGO_FECHOU_NA_PROVA));
    auto rodada = a.medir_rodada(jogo->pid, jogo->executavel, lado, SEGUNDOS_DA_RODADA);
    if (!rodada) return std::unexpected(std::move(rodada.error()));
    if (!mesmo_jogo(a.jogo_aberto(), jogo->pid)) return falha(std::string(JOGO_FECHOU_NA_PROVA));
    anotar_da_prova(fmt::format("prova do Turbo: rodada {}/{} {}: {:.1f} FPS do jogo, 1% {}", r + 1, RODADAS_DA_PROVA,
                     com ? "com" : "sem", rodada->fps_do_jogo,
                     rodada->low_1pct ? "Some(" + json::formatar_real(*rodada->low_1pct) + ")" : std::string("None")));
    rodadas.push_back(std::move(*rodada));
  }
  if (auto v = voltar_ao_lado_sem_turbo(a, energia_antes); !v) return std::unexpected(std::move(v.error()));
  ResultadoDaProva res = julgar_rodadas_da_prova(jogo->executavel, a.agora_unix(), SEGUNDOS_DA_RODADA,
                                                 std::move(rodadas), false);
  res.leitura = leitura_da_prova_do_turbo(res.desfecho, res.leitura);
  if (res.desfecho != DesfechoDaProva::Piorou) (void)aplicar_receita_no_jogo(a, perfil->receita, perfil->fps_antes);
  perfil->prova = res.desfecho;
  if (auto g = guardar_receita_do_jogo(chave, *perfil); !g) avisar_da_prova("prova do Turbo: não guardei o desfecho: " + g.error());
  if (auto g = gravar_resultado_da_prova_turbo(res); !g) avisar_da_prova("prova do Turbo: não guardei o resultado: " + g.error());
  fim.restaurar = false;
  return res;
}

Resultado<ResultadoDaProva> provar_turbo(const AmbienteDoTurbo& a, bool automatica) {
  Resultado<ResultadoDaProva> r = falha("a prova parou sem resposta");
  try {
    r = rodar_prova_do_turbo(a);
  } catch (const std::exception& e) {
    r = falha(std::string("a prova do Turbo caiu: ") + e.what());
  }
  if (r) {
    const std::string id = driver::id_do_limite_nvidia(r->jogo);
    if (r->desfecho == DesfechoDaProva::Piorou) {
      devolver_segundo_plano(a);
      // Only a cap the Turbo created is the Turbo's to release.
      if (id_da_base_do_turbo() == id) {
        if (auto s = a.soltar_base(id); !s)
          avisar_da_prova("turbo: não soltei o FPS base depois da prova: " + s.error());
        else
          gravar_base_do_turbo(std::nullopt);
      }
    } else if (a.travar_base(r->jogo)) {
      gravar_base_do_turbo(r->jogo);
    }
  }
  if (automatica) prova_automatica_pendente() = false;
  emitir(a, "turbo:prova_fim", r ? JsonOrdenado(nullptr) : JsonOrdenado(r.error()));
  if (r && !a.modo_seguro()) a.lancar("nucleos_rapidos", [a, copia = *r] { testar_nucleos_rapidos(a, copia); });
  return r;
}

void prova_automatica_do_turbo(const AmbienteDoTurbo& a) {
  if (auto r = provar_turbo(a, true); !r) avisar_da_prova("turbo: a prova automática não terminou: " + r.error());
}

void testar_nucleos_rapidos(const AmbienteDoTurbo& a, const ResultadoDaProva& r) {
  if (a.modo_seguro && a.modo_seguro()) return;
  const auto jogo = a.jogo_aberto();
  if (!jogo || !base::iguais_sem_caixa_ascii(jogo->executavel, r.jogo)) return;
  const auto perfil = ler_perfil_turbo_do_jogo(chave_do_turbo(jogo->executavel));
  if (!perfil) return;
  ResultadosCpuSet guardados;
  // Read only (capped, a link never followed): rules that do not read stop the test, never replaced by it.
  const auto lido = base::ler_estado(caminho_do_cpuset());
  std::optional<std::string> ilegiveis;
  switch (lido.tipo) {
    case base::LeituraDeEstado::Tipo::Ausente: break;
    case base::LeituraDeEstado::Tipo::FalhaDeLeitura:
      avisar_da_prova("turbo: núcleos rápidos não testados: não consegui ler as regras de núcleos: " + lido.motivo);
      return;
    case base::LeituraDeEstado::Tipo::Ilegivel: ilegiveis = lido.motivo; break;
    case base::LeituraDeEstado::Tipo::Lido:
      if (auto lidos = interpretar_resultados_cpuset(lido.texto)) guardados = std::move(*lidos);
      else ilegiveis = std::move(lidos.error());
      break;
  }
  if (ilegiveis) {
    avisar_da_prova("turbo: núcleos rápidos não testados: as regras de núcleos estão ilegíveis: " + *ilegiveis);
    return;
  }
  const std::string exe = base::minusculas_ascii(jogo->executavel);
  if (perfil->receita.gargalo != Gargalo::Processador || guardados.contains(exe) || r.desfecho == DesfechoDaProva::Piorou)
    return;
  mudancas::GuardaDeOperacaoLonga guarda(mudancas::OperacaoLonga::TesteDeNucleos);
  if (!guarda.tomada()) return;
  nucleos_rapidos_rodando() = true;
  auto t = testar_nucleos_do_jogo(ambiente_do_teste_de_nucleos(), jogo->pid, jogo->executavel);
  std::string linha;
  if (!t)
    linha = "Núcleos rápidos: " + t.error();
  else if (t->escolha == EscolhaDeNucleos::TodosOsNucleos)
    linha = "Núcleos rápidos: medido, não rendeu neste jogo; o jogo segue em todos os núcleos.";
  else
    linha = fmt::format("Núcleos rápidos: o jogo ficou só neles (medido: {:.0f} → {:.0f} fps, 1% piores {:.0f} → {:.0f}).",
                        std::round(t->fps_todos), std::round(t->fps_desempenho), std::round(t->low_todos),
                        std::round(t->low_desempenho));
  anotar_da_prova("turbo: " + linha);
  anotar_linha_do_turbo(linha);
  nucleos_rapidos_rodando() = false;
}

std::string rotulo_da_receita(const AmbienteDoTurbo& a, std::string_view chave) {
  if (chave.empty()) return "Turbo";
  const auto perfil = ler_perfil_turbo_do_jogo(chave);
  if (!perfil) return "Turbo";
  const Receita r = receita_efetiva(perfil->receita, a.escala_permitida ? a.escala_permitida() : true);
  static constexpr std::string_view NOMES[] = {"Ultra qualidade", "Qualidade", "Equilibrado", "Desempenho"};
  std::vector<std::string> partes;
  if (r.escala) partes.push_back("escala " + std::string(NOMES[static_cast<std::size_t>(*r.escala)]));
  if (r.energia) partes.push_back("energia de jogo");
  if (partes.empty()) return "Turbo";
  return "Turbo: " + base::juntar(partes, " + ");
}

Resultado<std::string> texto_da_prova_do_turbo(const AmbienteDoTurbo& a, const std::optional<std::string>& placa) {
  const auto prova = ler_resultado_da_prova_turbo();
  std::string chave;
  if (const auto jogo = a.jogo_aberto ? a.jogo_aberto() : std::nullopt)
    chave = chave_do_turbo(jogo->executavel);
  else if (prova)
    chave = chave_do_turbo(prova->jogo);
  const RotulosDoVeredito rotulos{"sem o Turbo", rotulo_da_receita(a, chave),
                                  "o Turbo piorou este jogo neste PC e foi desligado.",
                                  "o Turbo piorou este jogo neste PC, e desligar falhou: ele ainda está ligado."};
  auto texto = montar_veredito_da_prova(prova, rotulos, nome_do_processador_da_prova(), placa,
                                        prova ? data_da_prova(prova->quando) : std::string());
  if (texto) return std::move(*texto);
  switch (texto.error()) {
    case 0: return falha("Ainda não há prova do Turbo neste PC. Toque em Provar no cartão do Turbo.");
    case 1:
      return falha("A última prova não teve comparação justa (algo mudou no meio ou faltou rodada). Faça a prova de novo.");
    default: return falha("A última prova não tem rodadas suficientes para ter margem de erro. Faça a prova de novo.");
  }
}

}  // namespace quelmo::turbo
