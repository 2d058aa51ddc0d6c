#include "mudancas/restaurar_tudo.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "acesso/trava_do_plano.hpp"
#include "base/textos.hpp"
#include "so/arquivo_de_estado.hpp"
#include "so/log.hpp"
#include "so/pastas.hpp"
#include "so/plataforma.hpp"

namespace quelmo::mudancas {
namespace {

using base::NivelDoLog;

constexpr std::uint32_t MB_OK = 0x0;
constexpr std::uint32_t MB_ICONINFORMATION = 0x40;

// One part's run: what came back and what failed.
struct Andamento {
  std::vector<std::string> feito;
  std::vector<std::string> falhas;
};

DesfechoDaParte desfecho_de(const Andamento& a) {
  if (a.falhas.empty()) return {DesfechoDaParte::Tipo::Voltou, {}};
  return {DesfechoDaParte::Tipo::Falhou, base::juntar(a.falhas, "; ")};
}

void automaticos(HistoricoCarregado& h, const VizinhosDoRestaurarTudo& v, bool modo_automatico, bool modo_jogo,
                 bool travada, bool dinamico, bool cores, Andamento& a) {
  if (modo_automatico) {
    if (auto r = v.desligar_modo_jogo_automatico()) a.feito.push_back("Modo jogo automático desligado.");
    else a.falhas.push_back("modo jogo automático: " + r.error());
  }
  if (modo_jogo) {
    modo_jogo_pelo_turbo.exchange(false);
    if (auto r = v.desligar_modo_jogo(h)) a.feito.push_back(*r);
    else a.falhas.push_back(r.error());
  }
  if (travada) {
    auto r = v.devolver_anotacao_da_travada();
    if (!r) a.falhas.push_back("teste da travada: " + r.error());
    else if (*r) a.feito.push_back("Teste da travada: " + **r);
  }
  if (dinamico) {
    if (auto r = v.gravar_modo_dinamico(false)) a.feito.push_back("Modo dinâmico do motor de energia desligado.");
    else a.falhas.push_back("modo dinâmico: " + r.error());
  }
  if (auto r = v.devolver_fov_do_fivem(); !r) a.falhas.push_back("FOV do FiveM: " + r.error());
  else if (*r) a.feito.push_back(**r);
  if (cores) {
    if (auto r = v.devolver_cores()) a.feito.push_back("As cores das telas voltaram às de antes do QUELMO.");
    else a.falhas.push_back("cores das telas: " + r.error());
  }
  if (v.energia_de_jogo_ligada()) {
    if (auto r = v.definir_energia_de_jogo(false))
      a.feito.push_back("Energia de jogo desligada; o processador voltou ao ajuste de antes.");
    else a.falhas.push_back("energia de jogo: " + r.error());
  }
  if (v.banda_de_fundo_em_uso()) {
    if (auto r = v.definir_banda_de_fundo(false))
      a.feito.push_back("Banda de fundo desligada; os programas e o Windows Update voltaram sem limite.");
    else a.falhas.push_back("banda de fundo: " + r.error());
  }
  if (v.ler_escolha_do_wifi()) {
    if (auto r = v.gravar_escolha_do_wifi(false))
      a.feito.push_back("Wi-Fi sem varredura desligado; a busca de redes voltou ao normal.");
    else a.falhas.push_back("Wi-Fi sem varredura: " + r.error());
  }
}

void motor_de_energia(const VizinhosDoRestaurarTudo& v, const EstadoDoBackupDeEnergia& backup, Andamento& a) {
  if (backup.tipo == BackupDeEnergia::Ilegivel) {
    a.falhas.push_back("backup do motor de energia ilegível (" + backup.erro + "); o plano dele pode ter ficado");
    return;
  }
  auto r = v.restaurar_plano_anterior(false);
  if (r) {
    const auto& faltam = r->ajustes_que_nao_voltaram;
    if (faltam.empty()) a.feito.push_back("O plano de energia de antes do motor voltou.");
    else a.falhas.push_back(fmt::format("o plano voltou, mas {} ajuste(s) não: {}", faltam.size(), base::juntar(faltam, ", ")));
    return;
  }
  if (auto p = v.restaurar_padrao_do_windows())
    a.feito.push_back("O plano de antes do motor não voltou (" + r.error() + "); ficou o Equilibrado, o padrão do Windows.");
  else a.falhas.push_back("motor de energia: " + r.error() + "; e o padrão do Windows também não: " + p.error());
}

void nucleos_por_jogo(const VizinhosDoRestaurarTudo& v, std::vector<std::string> executaveis, Andamento& a) {
  std::sort(executaveis.begin(), executaveis.end());
  for (const auto& exe : executaveis) {
    if (auto r = v.esquecer_regra_de_nucleos(exe)) a.feito.push_back("Regra de núcleos de " + exe + " esquecida.");
    else a.falhas.push_back(exe + ": " + r.error());
  }
}

void historico(HistoricoCarregado& h, const VizinhosDoRestaurarTudo& v, const std::optional<std::string>& ilegivel,
               std::vector<OptimizationResult>& itens, Andamento& a) {
  if (ilegivel) {
    a.falhas.push_back(*ilegivel);
    return;
  }
  std::vector<std::pair<std::string, std::string>> entradas;
  std::vector<std::string> ids;
  for (const auto& e : h.entradas) {
    entradas.emplace_back(e.optimization_id, e.name);
    ids.push_back(e.optimization_id);
  }
  base::anotar_no_log(NivelDoLog::Info,
                      base::escapar_controles(fmt::format("desfazer tudo: {} item(ns): {}", entradas.size(), base::juntar(ids, ", "))));
  for (const auto& [id, nome] : entradas) {
    auto r = v.desfazer_do_historico(h, id);
    if (r) itens.push_back(std::move(*r));
    else itens.push_back(novo_resultado_de_ajuste(id, nome, r.error()));
  }
  const auto f = static_cast<std::size_t>(
      std::count_if(itens.begin(), itens.end(), [](const OptimizationResult& r) { return !r.success; }));
  a.feito.push_back(fmt::format("{} item(ns) do histórico desfeito(s).", itens.size() - f));
  if (f > 0) a.falhas.push_back(fmt::format("{} item(ns) do histórico não voltaram", f));
}

std::string lista_de_partes(const std::vector<ParteDoRestaurarTudo>& partes) {
  std::vector<std::string> nomes;
  for (auto p : partes) nomes.emplace_back(nome_da_parte(p));
  return "[" + base::juntar(nomes, ", ") + "]";
}

}  // namespace

std::string_view nome_da_parte(ParteDoRestaurarTudo parte) {
  switch (parte) {
    case ParteDoRestaurarTudo::Automaticos: return "Automaticos";
    case ParteDoRestaurarTudo::MotorDeEnergia: return "MotorDeEnergia";
    case ParteDoRestaurarTudo::NucleosPorJogo: return "NucleosPorJogo";
    case ParteDoRestaurarTudo::Historico: return "Historico";
    case ParteDoRestaurarTudo::PlanoQuelmo: return "PlanoQuelmo";
  }
  return "?";
}

std::string forma_de_log(const DesfechoDaParte& d) {
  switch (d.tipo) {
    case DesfechoDaParte::Tipo::NadaAFazer: return "NadaAFazer";
    case DesfechoDaParte::Tipo::Voltou: return "Voltou";
    case DesfechoDaParte::Tipo::Falhou: break;
  }
  std::string r = "Falhou(\"";
  for (unsigned char c : d.motivo) {
    switch (c) {
      case '"': r += "\\\""; break;
      case '\\': r += "\\\\"; break;
      case '\n': r += "\\n"; break;
      case '\r': r += "\\r"; break;
      case '\t': r += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F) r += fmt::format("\\u{{{:x}}}", c);
        else r += static_cast<char>(c);
    }
  }
  return r + "\")";
}

std::vector<ParteDoRestaurarTudo> listar_partes_do_restaurar_tudo(bool automaticos_ativos, BackupDeEnergia backup,
                                                                  bool plano_quelmo_no_historico,
                                                                  bool regras_de_nucleos, bool historico_a_tratar) {
  std::vector<ParteDoRestaurarTudo> r;
  if (automaticos_ativos) r.push_back(ParteDoRestaurarTudo::Automaticos);
  if (backup == BackupDeEnergia::Ilegivel || (backup == BackupDeEnergia::Presente && !plano_quelmo_no_historico))
    r.push_back(ParteDoRestaurarTudo::MotorDeEnergia);
  if (regras_de_nucleos) r.push_back(ParteDoRestaurarTudo::NucleosPorJogo);
  if (historico_a_tratar) r.push_back(ParteDoRestaurarTudo::Historico);
  return r;
}

Resultado<ResultadoDoRestaurarTudo> executar_restaurar_tudo(HistoricoCarregado& h,
                                                            const VizinhosDoRestaurarTudo& v) {
  if (auto recusa = v.checar_pendencias()) {
    base::anotar_no_log(NivelDoLog::Warn, base::escapar_controles("restaurar tudo recusado: " + *recusa));
    return std::unexpected(*recusa);
  }

  // Facts, read once before any part runs.
  const bool modo_automatico = v.modo_jogo_automatico_ligado();
  const bool dinamico = v.ler_modo_dinamico();
  const bool modo_jogo = v.modo_jogo_ligado(h.entradas);
  const bool travada = v.tem_teste_da_travada_pendente();
  const bool cores = v.cores_mudadas();
  const std::vector<std::string> regras = v.ler_resultados_cpuset();
  const EstadoDoBackupDeEnergia backup = v.existe_backup_de_energia();
  std::optional<std::string> ilegivel;
  if (h.estado.tipo == EstadoDoHistorico::Tipo::Ilegivel) {
    const std::string copia = h.estado.guardado_em ? ", cópia em " + *h.estado.guardado_em : std::string();
    ilegivel = "o histórico de mudanças está ilegível (" + h.estado.motivo + ")" + copia +
               "; o que ele guardava não pôde ser desfeito por aqui";
  }
  const bool plano_no_historico =
      std::any_of(h.entradas.begin(), h.entradas.end(),
                  [](const AppliedOptimization& e) { return e.optimization_id == "plano_quelmo"; });
  // The features that hold something in force by themselves count too, not only the four switches:
  // otherwise a limiter or a saved field of view would outlive the uninstall.
  const bool automaticos_ativos = modo_automatico || modo_jogo || travada || dinamico || cores || v.fov_do_fivem_guardado() ||
                                  v.energia_de_jogo_ligada() || v.banda_de_fundo_em_uso() || v.ler_escolha_do_wifi();

  const auto aplicaveis = listar_partes_do_restaurar_tudo(automaticos_ativos, backup.tipo, plano_no_historico,
                                                          !regras.empty(), ilegivel || !h.entradas.empty());
  base::anotar_no_log(NivelDoLog::Info, "restaurar tudo: " + lista_de_partes(aplicaveis));

  ResultadoDoRestaurarTudo resultado;
  for (auto parte : {ParteDoRestaurarTudo::Automaticos, ParteDoRestaurarTudo::MotorDeEnergia,
                     ParteDoRestaurarTudo::NucleosPorJogo, ParteDoRestaurarTudo::Historico}) {
    if (std::find(aplicaveis.begin(), aplicaveis.end(), parte) == aplicaveis.end()) {
      resultado.partes.push_back({parte, {}, {}});
      continue;
    }
    Andamento a;
    switch (parte) {
      case ParteDoRestaurarTudo::Automaticos: automaticos(h, v, modo_automatico, modo_jogo, travada, dinamico, cores, a); break;
      case ParteDoRestaurarTudo::MotorDeEnergia: motor_de_energia(v, backup, a); break;
      case ParteDoRestaurarTudo::NucleosPorJogo: nucleos_por_jogo(v, regras, a); break;
      case ParteDoRestaurarTudo::Historico: historico(h, v, ilegivel, resultado.itens, a); break;
      case ParteDoRestaurarTudo::PlanoQuelmo: break;
    }
    ResultadoDaParte rp{parte, desfecho_de(a), std::move(a.feito)};
    base::anotar_no_log(NivelDoLog::Info, base::escapar_controles(fmt::format(
                                              "restaurar tudo: {} → {}", nome_da_parte(parte), forma_de_log(rp.desfecho))));
    resultado.partes.push_back(std::move(rp));
  }

  DesfechoDaParte plano;
  // Read under the plan lock, so no other writer is midway through making or deleting a plan.
  std::unique_lock trava_do_plano(acesso::trava_do_plano_quelmo());
  const auto achado = v.achar_plano_quelmo();
  trava_do_plano.unlock();
  if (const auto& p = achado; !p)
    plano = {DesfechoDaParte::Tipo::Falhou, "não consegui conferir se o plano QUELMO sobrou: " + p.error()};
  else if (*p)
    plano = {DesfechoDaParte::Tipo::Falhou,
             "o plano de energia QUELMO ainda existe no Windows; apague-o em Opções de energia se não o quiser"};
  base::anotar_no_log(NivelDoLog::Info,
                      base::escapar_controles("restaurar tudo: conferência do plano QUELMO → " + forma_de_log(plano)));
  resultado.partes.push_back({ParteDoRestaurarTudo::PlanoQuelmo, std::move(plano), {}});

  resultado.tudo_voltou =
      std::none_of(resultado.partes.begin(), resultado.partes.end(),
                   [](const ResultadoDaParte& p) { return p.desfecho.tipo == DesfechoDaParte::Tipo::Falhou; }) &&
      std::all_of(resultado.itens.begin(), resultado.itens.end(), [](const OptimizationResult& r) { return r.success; });
  return resultado;
}

Resultado<ResultadoDoRestaurarTudo> executar_restaurar_tudo(HistoricoCarregado& historico) {
  return executar_restaurar_tudo(historico, vizinhos_padrao());
}

// ---- The uninstaller's start ----

std::string normalizar_pasta(std::string_view pasta) {
  std::string t = base::utf8_com_substituicao(pasta);
  while (!t.empty() && (t.back() == '\\' || t.back() == '/')) t.pop_back();
  return base::minusculas(t);
}

void mostrar_aviso(std::string_view texto) {
  (void)so::sistema().caixa_de_mensagem("QUELMO", texto, MB_OK | MB_ICONINFORMATION);
}

std::string mensagem_do_restaurar_tudo(const ResultadoDoRestaurarTudo& r) {
  std::vector<std::string> voltou;
  std::vector<std::string> nao_voltou;
  for (const auto& p : r.partes) voltou.insert(voltou.end(), p.feito.begin(), p.feito.end());
  for (const auto& p : r.partes)
    if (p.desfecho.tipo == DesfechoDaParte::Tipo::Falhou) nao_voltou.push_back(p.desfecho.motivo);
  for (const auto& i : r.itens)
    if (!i.success) nao_voltou.push_back(i.name + ": " + i.message);
  if (voltou.empty() && nao_voltou.empty()) return "O QUELMO não tinha nenhuma mudança ativa neste PC.";
  if (r.tudo_voltou) return "Tudo o que o QUELMO mudou voltou ao que era.\n\n" + base::juntar(voltou, "\n");
  std::string m = "Parte não voltou:\n" + base::juntar(nao_voltou, "\n");
  // Nothing came back: no heading over an empty list.
  if (!voltou.empty()) m += "\n\nO que voltou:\n" + base::juntar(voltou, "\n");
  return m;
}

namespace {

std::optional<std::string> ambiente_valido(std::string_view nome) {
  auto v = so::sistema().ambiente(nome);
  if (!v || v->empty() || !base::utf8_valido(*v)) return std::nullopt;
  return v;
}

// The one byte for the uninstaller, written before any message box: an unattended uninstall that
// never closes the box still learns the outcome. Without a folder named there is nowhere to write.
int terminar(const std::optional<std::string>& dados, int codigo, std::string_view aviso) {
  if (dados) {
    const std::string caminho = base::juntar_caminho(base::juntar_caminho(*dados, base::NOME_DA_PASTA_DE_DADOS),
                                                     ARQUIVO_DO_RESULTADO);
    // Elevated: never through a link planted at the name or on the way.
    (void)base::salvar_estado(caminho, std::string(1, static_cast<char>('0' + codigo)));
  }
  mostrar_aviso(aviso);
  return codigo;
}

bool outro_processo_do_programa() {
  const std::string nome = base::nome_de(so::processos().executavel_proprio());
  if (nome.empty()) return false;
  const std::uint32_t proprio = so::processos().pid_proprio();
  auto lista = so::informacao().processos();
  if (!lista) return false;
  return std::any_of(lista->begin(), lista->end(), [&](const so::InformacaoDeProcesso& p) {
    return p.pid != proprio && base::iguais_sem_caixa_ascii(p.nome, nome);
  });
}

}  // namespace

int restaurar_tudo_pela_desinstalacao(const std::optional<std::string>& dados, const VizinhosDoRestaurarTudo& v,
                                      const GanchosDoDesfazer& ganchos) {
  const auto appdata = ambiente_valido("APPDATA");
  if (dados && appdata && normalizar_pasta(*dados) != normalizar_pasta(*appdata)) {
    mostrar_aviso(
        "O QUELMO não desfez nada: a permissão foi dada por outra conta do Windows, e o que ele mudou está na conta de "
        "quem o usou.");
    return CODIGO_OUTRA_CONTA;
  }

  auto elevado = so::sistema().elevado();
  if (!elevado || !*elevado)
    return terminar(dados, CODIGO_SEM_ADMINISTRADOR, "O QUELMO não desfez nada: é preciso permitir como administrador.");

  if (outro_processo_do_programa())
    return terminar(dados, CODIGO_PROGRAMA_ABERTO, "O QUELMO não desfez nada: ele ainda está aberto.");

  // Every file of this run (history, journal, the features' own files) lives in the folder the
  // uninstaller named. Without one, an elevated start must not go looking in the current folder.
  if (dados && !appdata) so::sistema().definir_ambiente("APPDATA", *dados);
  if (!dados && !appdata && !ambiente_valido("HOME"))
    return terminar(dados, CODIGO_RECUSADO,
                    "O QUELMO não desfez nada: não encontrei a pasta de dados dele (APPDATA e HOME estão vazias), e "
                    "ele não procura mudanças na pasta atual.");

  HistoricoCarregado historico = ler_historico_de_mudancas();
  historico.ganchos = ganchos;
  auto r = executar_restaurar_tudo(historico, v);
  if (!r) return terminar(dados, CODIGO_RECUSADO, "O QUELMO não desfez nada. " + r.error());

  base::anotar_no_log(NivelDoLog::Info, fmt::format("restaurar tudo pela desinstalação: tudo voltou = {}",
                                                    r->tudo_voltou ? "true" : "false"));
  return terminar(dados, r->tudo_voltou ? CODIGO_TUDO_VOLTOU : CODIGO_ALGO_NAO_VOLTOU, mensagem_do_restaurar_tudo(*r));
}

int restaurar_tudo_pela_desinstalacao(const std::optional<std::string>& dados) {
  return restaurar_tudo_pela_desinstalacao(dados, vizinhos_padrao(), {});
}

}  // namespace quelmo::mudancas
