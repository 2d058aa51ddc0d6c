/*
 * Builds the product's power plan from the LINHAS table and judges how the build went. Apply,
 * repair and preview all run montar(), which finds or creates the plan, walks the table once,
 * activates the plan and fills a RelatorioDoPlano. For each row processada() decides by machine,
 * decidir_linha() compares targets with current values, and only a row it leaves undecided is
 * written and read back. The caller of montar() must hold the plan lock, passed in as a Trava.
 * Apply adds a journal before the build and a history entry after it, once the lock is free.
 */
#include "energia/plano_quelmo.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <chrono>
#include <mutex>

#include "acesso/brancos.hpp"
#include "acesso/programas.hpp"
#include "base/textos.hpp"
#include "energia/backup.hpp"
#include "energia/processador.hpp"
#include "energia/trava_do_plano.hpp"
#include "mudancas/pendencia.hpp"
#include "so/log.hpp"
#include "so/plataforma.hpp"

namespace quelmo::energia {
namespace {

constexpr std::string_view SUB_PROC = "54533251-82be-4824-96c1-47b60b740d00";
using enum ClasseDoAjuste;
using enum QuandoProcessar;

// Order matters: mensagem_de_pulada() knows the first and the last row by index 0 and 11, so a row
// added or moved must be matched there. After the text come the class, the plugged-in target, the
// battery target, the flag that drops the battery target on notebooks, and when the row is
// processed. The ASPM row, "Avancada, 0, 0, true, Sempre", asks for 0 on both supplies of a
// desktop but only for the plugged-in value on a notebook. A battery target of nullopt leaves that
// value alone on every machine.
constexpr LinhaDoPlano LINHAS[] = {
    {"Estado mínimo do processador", SUB_PROC, "893dee8e-2bef-41e0-89c6-b55d0929964c",
     "Substituído pelo motor de energia adaptativo (aba Energia): este número só é certo quando medido nesta máquina, e "
     "o plano não o aplica mais sozinho. Com o mínimo baixo, o Windows derruba a frequência entre um quadro e outro e a "
     "leva de volta tarde demais. IMPORTANTE: este ajuste só governa quando o processador NÃO está em modo autônomo — "
     "em Intel com Speed Shift e AMD com CPPC, que é quase todo PC recente, quem manda é a preferência de energia (EPP) "
     "logo abaixo. O diagnóstico de energia diz qual é o caso aqui.",
     Avancada, 100, 100, true, Nunca},
    {"Preferência entre energia e desempenho (EPP)", SUB_PROC, "36687f9e-e3a5-4dbf-b1dc-15eb381c6863",
     "Em desktop o plano aplica (na tomada); em notebook, quem decide é o motor da aba Energia, medindo. É este número "
     "que comanda a frequência nos processadores modernos, e não o estado mínimo acima. O Windows o define como \"o "
     "quanto o processador deve favorecer ECONOMIA sobre desempenho\", de 0 a 100 por cento — então 0 é desempenho "
     "total. Na tomada vai a 0; na bateria fica como o fabricante deixou, porque ali economia é o que a pessoa quer.",
     Avancada, 0, std::nullopt, false, ForaDeNotebook},
    {"Estado máximo do processador", SUB_PROC, "bc5038f7-23e0-4960-96da-33abaf5935ec",
     "Garante que nada esteja limitando o teto da frequência. Em quase toda máquina já está em 100% — e nesse caso nada "
     "é escrito.",
     Segura, 100, 100, false, Sempre},
    {"Estacionamento de núcleos", SUB_PROC, "0cc5b647-c1df-4637-891a-dec35c318583",
     "Em desktop sem núcleos P/E o plano aplica; em notebook e em Intel híbrido, quem decide é o motor da aba Energia. "
     "Manter 100% dos núcleos acordados evita o atraso de desestacionar um núcleo quando a carga chega de repente. Não "
     "desativa proteção nenhuma: o núcleo continua com todos os estados de economia dentro dele.",
     Avancada, 100, 100, true, ForaDeNotebookEHibrido},
    {"Modo de aumento de desempenho (boost)", SUB_PROC, "be337238-0d82-4146-a960-4f3749d470c7",
     "Em desktop sem núcleos P/E o plano aplica; em notebook e em Intel híbrido, quem decide é o motor da aba Energia. O "
     "Windows chama o valor 2 de \"agressivo\" e o define como sempre escolher a maior frequência possível acima da "
     "nominal. É o que mantém o turbo ligado no jogo em vez de ele subir e descer. Os limites de temperatura e de "
     "potência do processador continuam valendo por cima disso.",
     Avancada, 2, 2, true, ForaDeNotebookEHibrido},
    {"Economia de energia do PCI Express (ASPM)", "501a4d13-42af-4429-9fd1-a8218c268e20",
     "ee12f906-d277-404b-b6da-e5fa1a576df5",
     "O plano aplica na tomada em toda máquina; num desktop, também no nobreak. O ASPM adormece a via até a placa de "
     "vídeo, e acordá-la custa em cada transferência. Desligado na tomada, o caminho até a GPU fica acordado.",
     Avancada, 0, 0, true, Sempre},
    {"Desligar o disco rígido por inatividade", "0012ee47-9041-4b5d-9b77-535fba8b1442",
     "6738e2c4-e8a5-4a42-b16a-e040e769756e",
     "Um HD que dormiu precisa de segundos para voltar, e o jogo trava no meio de um carregamento. Em SSD o ajuste não "
     "muda nada — e por isso ele é seguro nas duas máquinas.",
     Segura, 0, 0, true, Sempre},
    {"Suspensão seletiva do USB", "2a737441-1930-4402-8d77-b2bebba308a3", GUID_SUSPENSAO_SELETIVA_DO_USB,
     "O plano aplica na tomada em toda máquina. É o que faz mouse e teclado perderem o primeiro movimento depois de um "
     "tempo parados. Na bateria continua ligado, porque ali ele economiza de verdade.",
     Avancada, 0, std::nullopt, false, Sempre},
    {"Preferência de placa de vídeo do Windows", "5fb4938d-1ee8-4b0f-9a3c-5036b0ab995c",
     "dd848b2a-8a5d-4451-9ae2-39cd41658f6c",
     "Garante que o Windows não esteja preferindo a placa de baixo consumo. O valor 1 desta chave significa \"preferir a "
     "placa mais econômica\" — o contrário do que se quer em jogo — e o 0 devolve a escolha ao aplicativo.",
     Segura, 0, 0, false, Sempre},
    {"Economia de energia do adaptador sem fio", "19cbb8fa-5279-450e-9fac-8a3d5fedd0c1",
     "12bbebe6-58d6-4636-95bb-3217ef867c1a",
     "O modo de economia do Wi-Fi junta pacotes para dormir entre eles, e isso vira variação de ping. Desligado na "
     "tomada; na bateria fica como estava.",
     Recomendada, 0, std::nullopt, false, Sempre},
    {"Não ociosar durante multimídia", "9596fb26-9850-41fd-ac3e-f7c3c00afd4b", "03680956-93bc-4294-bba6-4e0f09bb717f",
     "Impede o PC de começar a dormir enquanto há mídia tocando ou sendo compartilhada com outro aparelho.", Segura, 1,
     std::nullopt, false, Sempre},
    {"Suspender o computador por inatividade", "238c9fa8-0aad-41ed-83f4-97be242c8f20",
     "29f6c1db-86da-48c5-9fdb-f2b67b1f44da",
     "Nunca suspender na tomada evita o PC dormir durante um download longo — mas muda o comportamento que a pessoa "
     "escolheu, e por isso não entra sozinho.",
     Avancada, 0, std::nullopt, false, Nunca},
};

constexpr std::string_view FORA_DO_PADRAO = "Fora do conjunto padrão: muda comportamento que a pessoa escolheu.";

// Gives an empty text for the two failure statuses: montar() composes their message from the
// command's error or from the values read back.
std::string_view mensagem_fixa(StatusDoAjusteDoPlano s) {
  switch (s) {
    case StatusDoAjusteDoPlano::Aplicado: return "Gravado e conferido relendo do Windows.";
    case StatusDoAjusteDoPlano::JaEstavaBom: return "A máquina já estava assim. Nada foi escrito.";
    case StatusDoAjusteDoPlano::NaoSuportado: return "Este Windows não tem este ajuste. O plano segue sem ele.";
    case StatusDoAjusteDoPlano::Mudaria: return "Mudaria se você aplicar. Nada foi escrito.";
    case StatusDoAjusteDoPlano::Pulado: return "Não se aplica a esta máquina.";
    default: return "";
  }
}

// The field quando counts only for Avancada rows; the other classes are processed whatever it
// says. With this table a desktop without P/E cores processes 10 of the 12 rows, a hybrid Intel
// desktop 8 and a notebook 7.
bool processada(const LinhaDoPlano& l, bool notebook, bool hibrido_intel) {
  if (l.classe != Avancada) return true;
  switch (l.quando) {
    case Sempre: return true;
    case Nunca: return false;
    case ForaDeNotebook: return !notebook;
    case ForaDeNotebookEHibrido: return !notebook && !hibrido_intel;
  }
  return false;
}

// The two Nunca rows are told apart by index before the machine is looked at, since their reason
// holds on every machine. The notebook test comes before the hybrid one, so a notebook with P/E
// cores gets the notebook text.
std::string mensagem_de_pulada(std::size_t indice, bool notebook, bool hibrido_intel) {
  if (indice == 0)
    return "Fica com o motor de energia (aba Energia): é o ajuste que mais esquenta, e o número certo sai de medir esta "
           "máquina.";
  if (indice == 11) return std::string(FORA_DO_PADRAO);
  if (notebook)
    return "Notebook: fica com o motor de energia (aba Energia), que mede antes de mudar. Fixo, ele esquentava notebook "
           "e tirava desempenho no calor.";
  if (hibrido_intel)
    return "Processador com núcleos P e E: este ajuste decide qual núcleo trabalha, e a escolha fica com o Windows.";
  return std::string(FORA_DO_PADRAO);
}

// The dash keeps a value that is absent or could not be read apart from a real 0 in the log.
std::string ou_traco(std::optional<std::uint32_t> v) { return v ? std::to_string(*v) : "-"; }

// Command output can span several lines; its line breaks become spaces so that each command keeps
// to one line of the log entry.
std::string uma_linha(std::string_view t) {
  std::string r(acesso::aparar_brancos(t));
  for (char& c : r)
    if (c == '\n') c = ' ';
  return r;
}

// Writes the row as one log entry, with an indented line for each command that was run. A missing
// exit code is logged as a command that did not finish on its own, and blank output is left out.
void anotar_linha(const AjusteDoPlano& a, std::int64_t ms) {
  std::string t = fmt::format(
      "plano QUELMO: [{}] {} | suportado={} | tomada {} -> {}, ficou {} | bateria {} -> {}, ficou {} | {} ms",
      nome_do_status(a.status), a.nome, a.suportado, ou_traco(a.ac_antes), ou_traco(a.ac_alvo), ou_traco(a.ac_depois),
      ou_traco(a.dc_antes), ou_traco(a.dc_alvo), ou_traco(a.dc_depois), ms);
  if (!a.mensagem.empty()) t += " | " + a.mensagem;
  for (const auto& r : a.rastros) {
    std::vector<std::string> partes = {r.comando,
                                       r.codigo ? fmt::format("saiu {}", *r.codigo) : std::string("não terminou sozinho")};
    if (!acesso::aparar_brancos(r.saida).empty()) partes.push_back("stdout: " + uma_linha(r.saida));
    if (!acesso::aparar_brancos(r.erro_padrao).empty()) partes.push_back("stderr: " + uma_linha(r.erro_padrao));
    t += "\n    " + fmt::format("{}", fmt::join(partes, " | "));
  }
  base::anotar_no_log(base::NivelDoLog::Info, t);
}

// No target means nothing to match, so it counts as equal; a target whose value could not be read
// counts as different. An unreadable value therefore leads to a write when tested before it, and
// to a failed check when tested after it.
bool iguais(std::optional<std::uint32_t> alvo, std::optional<std::uint32_t> valor) {
  return !alvo || (valor && *valor == *alvo);
}

// Does the whole build or its simulation. The trava parameter shows that the caller holds the plan
// lock, and it is handed on to the calls that change a plan. Errors are returned only while the
// rights and the plan are being settled; once the rows start, failures are kept in the report
// instead.
Resultado<RelatorioDoPlano> montar(bool simulacao, const Trava& trava) {
  RelatorioDoPlano r;
  r.simulacao = simulacao;
  r.maquina = acesso::ler_tipo_da_maquina();
  const bool notebook = r.maquina.notebook;
  base::anotar_no_log(base::NivelDoLog::Info,
                      fmt::format("plano QUELMO: começou (simulação={}, notebook={}, cpu={}, build={})", simulacao,
                                  notebook, r.maquina.cpu, r.maquina.build_do_windows));
  // Only the real build needs administrator rights, and rights that can't be read count as
  // missing.
  if (!simulacao) {
    auto e = so::sistema().elevado();
    if (!e || !*e) return falha(std::string(MENSAGEM_DE_ADMINISTRADOR_DO_PLANO));
  }
  // A failed read just leaves guid_anterior empty; it is fatal only below, in a simulation that
  // has no product plan to look at.
  if (auto a = ler_plano_ativo()) r.guid_anterior = *a;

  auto lista = acesso::rodar_comando("powercfg", {"/list"}, 60);
  if (!lista) return falha(lista.error());
  // The first plan with the product's name is used, letter case aside.
  for (const auto& p : interpretar_lista_de_planos(*lista))
    if (base::iguais_sem_caixa_ascii(p.nome, NOME_DO_PLANO_QUELMO)) {
      r.guid_do_plano = p.guid;
      r.plano_existia = true;
      break;
    }
  if (!r.plano_existia) {
    // A simulation must not create the plan, so the active one stands in for it and the rows are
    // compared with its values. plano_existia stays false, which tells the reader of the report
    // that the rows do not describe the product plan.
    if (simulacao) {
      if (!r.guid_anterior) return falha("Não foi possível ler o plano de energia ativo.");
      r.guid_do_plano = *r.guid_anterior;
    } else {
      auto novo = duplicar_plano_equilibrado(trava);
      if (!novo) return falha(novo.error());
      r.guid_do_plano = *novo;
    }
  }
  base::anotar_no_log(base::NivelDoLog::Info,
                      fmt::format("plano QUELMO: guid={} (já existia={})", r.guid_do_plano, r.plano_existia));

  const CpuId cpu = ler_cpuid();
  // Both tests are needed: a hybrid processor of another maker is treated like one without P/E
  // cores.
  const bool hibrido_intel = cpu.fabricante_bruto == "GenuineIntel" && cpu.hibrido;
  base::anotar_no_log(base::NivelDoLog::Info, fmt::format("plano QUELMO: núcleos P/E={}", hibrido_intel));

  for (std::size_t i = 0; i < std::size(LINHAS); ++i) {
    const LinhaDoPlano& l = LINHAS[i];
    AjusteDoPlano a;
    a.nome = l.nome;
    a.subgrupo = l.subgrupo;
    a.ajuste = l.ajuste;
    a.classe = l.classe;
    a.porque = l.porque;
    // Only a definite Ausente makes the row unsupported; any other answer lets it go on to be read
    // and written.
    a.suportado = chave_hklm_existe(fmt::format(R"(SYSTEM\CurrentControlSet\Control\Power\PowerSettings\{}\{})",
                                                l.subgrupo, l.ajuste)) != PresencaDaChave::Ausente;
    // A skipped row still enters the report with its reason, but it gets no targets, no values
    // read and no log line of its own.
    if (!processada(l, notebook, hibrido_intel)) {
      a.status = StatusDoAjusteDoPlano::Pulado;
      a.mensagem = mensagem_de_pulada(i, notebook, hibrido_intel);
      r.ajustes.push_back(std::move(a));
      continue;
    }
    const auto inicio = so::relogio().monotonico();
    a.ac_alvo = l.ac;
    // The flagged rows lose their battery target on a notebook: the disk row (0, 0, true) gives
    // ac_alvo 0 there and leaves dc_alvo empty.
    if (!(l.dc_fora_de_notebook && notebook)) a.dc_alvo = l.dc;
    a.ac_antes = ler_indice_do_plano(r.guid_do_plano, l.subgrupo, l.ajuste, false);
    a.dc_antes = ler_indice_do_plano(r.guid_do_plano, l.subgrupo, l.ajuste, true);
    // Until something is written, after equals before, so a row left untouched still shows its
    // present values in the report.
    a.ac_depois = a.ac_antes;
    a.dc_depois = a.dc_antes;
    if (auto s = decidir_linha(a.suportado, a.ac_alvo, a.dc_alvo, a.ac_antes, a.dc_antes, simulacao)) {
      a.status = *s;
      a.mensagem = mensagem_fixa(*s);
    } else {
      std::optional<std::string> erro;
      // Both targets are written even when only one of them differs. The plugged-in value goes
      // first, and its failure stops the battery write, so erro keeps the first cause.
      for (auto [opcao, alvo] : {std::pair{"-setacvalueindex", a.ac_alvo}, std::pair{"-setdcvalueindex", a.dc_alvo}}) {
        if (!alvo || erro) continue;
        a.rastros.push_back(gravar_indice_com_rastro(opcao, r.guid_do_plano, l.subgrupo, l.ajuste, *alvo, trava));
        erro = a.rastros.back().erro;
      }
      // Read back even after a failed command, so the report shows what the plan now holds, such
      // as a plugged-in value that was stored before the battery write failed.
      a.ac_depois = ler_indice_do_plano(r.guid_do_plano, l.subgrupo, l.ajuste, false);
      a.dc_depois = ler_indice_do_plano(r.guid_do_plano, l.subgrupo, l.ajuste, true);
      if (erro) {
        a.status = StatusDoAjusteDoPlano::FalhouAoAplicar;
        a.mensagem = *erro;
      } else if (iguais(a.ac_alvo, a.ac_depois) && iguais(a.dc_alvo, a.dc_depois)) {
        a.status = StatusDoAjusteDoPlano::Aplicado;
        a.mensagem = mensagem_fixa(a.status);
      } else {
        // Reached without a command error: a target of 0 read back as 1, or not readable at all,
        // ends here.
        a.status = StatusDoAjusteDoPlano::FalhouNaVerificacao;
        a.mensagem = fmt::format(
            "O comando foi aceito, mas o valor relido não é o pedido (tomada: {}, bateria: {}).", ou_traco(a.ac_depois),
            ou_traco(a.dc_depois));
      }
    }
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(so::relogio().monotonico() - inicio).count();
    anotar_linha(a, ms);
    r.ajustes.push_back(std::move(a));
  }

  // Activation comes after all the rows, so the plan takes over with its values already written,
  // and it is tried even if some rows failed. A refusal is logged, not returned: plano_ativo stays
  // false, and desfecho_do_plano() turns that into Falhou.
  if (!simulacao) {
    if (auto at = ativar_plano(r.guid_do_plano, trava); !at) {
      base::anotar_no_log(base::NivelDoLog::Error, "plano QUELMO: não ativou: " + at.error());
    } else {
      auto agora = ler_plano_ativo();
      // Taken from a fresh read of the active plan rather than from the command's success.
      r.plano_ativo = agora && base::iguais_sem_caixa_ascii(*agora, r.guid_do_plano);
    }
  }
  // Pulado and Mudaria rows go into no counter, so the four sums can be less than the number of
  // rows.
  for (const auto& a : r.ajustes) {
    if (a.status == StatusDoAjusteDoPlano::Aplicado) ++r.aplicados;
    if (a.status == StatusDoAjusteDoPlano::JaEstavaBom) ++r.ja_estavam_bons;
    if (a.status == StatusDoAjusteDoPlano::NaoSuportado) ++r.nao_suportados;
    if (a.status == StatusDoAjusteDoPlano::FalhouAoAplicar || a.status == StatusDoAjusteDoPlano::FalhouNaVerificacao) ++r.falhas;
  }
  // The verdict reads plano_ativo and the counters, so it must come after both are filled.
  r.desfecho = desfecho_do_plano(r);
  base::anotar_no_log(base::NivelDoLog::Info,
                      fmt::format("plano QUELMO: terminou — ativo={}, aplicados={}, já bons={}, sem suporte={}, falhas={}",
                                  r.plano_ativo, r.aplicados, r.ja_estavam_bons, r.nao_suportados, r.falhas));
  return r;
}

}  // namespace

// The enum's number is the index, so the names must stay in the order of DesfechoDoPlano, and a
// new value there needs a name here.
std::string_view nome_do_desfecho(DesfechoDoPlano d) {
  static constexpr std::string_view NOMES[] = {"Sucesso", "EmParte", "Falhou"};
  return NOMES[static_cast<std::size_t>(d)];
}

std::span<const LinhaDoPlano> ajustes_do_plano_quelmo() { return LINHAS; }

// Targets 0 and none with 0 read for plugged-in give JaEstavaBom; targets 100 and 100 with 100 and
// 5 read give Mudaria in a simulation and none in a real build. The test for no targets must stay
// ahead of the comparison, because two empty targets would count as equal and report the row as
// already good.
std::optional<StatusDoAjusteDoPlano> decidir_linha(bool suportado, std::optional<std::uint32_t> ac_alvo,
                                                   std::optional<std::uint32_t> dc_alvo,
                                                   std::optional<std::uint32_t> ac_antes,
                                                   std::optional<std::uint32_t> dc_antes, bool simulacao) {
  if (!suportado) return StatusDoAjusteDoPlano::NaoSuportado;
  if (!ac_alvo && !dc_alvo) return StatusDoAjusteDoPlano::Pulado;
  if (iguais(ac_alvo, ac_antes) && iguais(dc_alvo, dc_antes)) return StatusDoAjusteDoPlano::JaEstavaBom;
  if (simulacao) return StatusDoAjusteDoPlano::Mudaria;
  return std::nullopt;
}

// Skipped rows do not lower the verdict: 10 applied and 2 skipped give Sucesso, while 9 applied, 1
// unsupported and 2 skipped give EmParte. An inactive plan outweighs the counters, and an active
// one with all four counters at zero is Falhou. A simulation activates nothing, so it must be
// answered before plano_ativo is looked at.
DesfechoDoPlano desfecho_do_plano(const RelatorioDoPlano& r) {
  if (r.simulacao) return DesfechoDoPlano::EmParte;
  if (!r.plano_ativo) return DesfechoDoPlano::Falhou;
  if (r.nao_suportados > 0 || r.falhas > 0) return DesfechoDoPlano::EmParte;
  if (r.aplicados + r.ja_estavam_bons == 0) return DesfechoDoPlano::Falhou;
  return DesfechoDoPlano::Sucesso;
}

// Values that are empty are written as null, so their keys are present in every row. The command
// traces stay out: they serve the log only.
json::JsonOrdenado relatorio_do_plano_para_json(const RelatorioDoPlano& r) {
  static constexpr std::string_view CLASSES[] = {"Segura", "Recomendada", "Avancada"};
  auto opt = [](const auto& v) { return v ? json::JsonOrdenado(*v) : json::JsonOrdenado(nullptr); };
  json::JsonOrdenado ajustes = json::JsonOrdenado::array();
  for (const auto& a : r.ajustes) {
    json::JsonOrdenado j = json::JsonOrdenado::object();
    j["nome"] = a.nome;
    j["subgrupo"] = a.subgrupo;
    j["ajuste"] = a.ajuste;
    // Indexed by the enum's number, so CLASSES must keep the order of ClasseDoAjuste.
    j["classe"] = CLASSES[static_cast<std::size_t>(a.classe)];
    j["porque"] = a.porque;
    j["suportado"] = a.suportado;
    j["ac_antes"] = opt(a.ac_antes);
    j["dc_antes"] = opt(a.dc_antes);
    j["ac_alvo"] = opt(a.ac_alvo);
    j["dc_alvo"] = opt(a.dc_alvo);
    j["ac_depois"] = opt(a.ac_depois);
    j["dc_depois"] = opt(a.dc_depois);
    j["status"] = nome_do_status(a.status);
    j["mensagem"] = a.mensagem;
    ajustes.push_back(std::move(j));
  }
  json::JsonOrdenado j = json::JsonOrdenado::object();
  j["maquina"] = json::escrever(r.maquina);
  j["simulacao"] = r.simulacao;
  j["plano_existia"] = r.plano_existia;
  j["guid_do_plano"] = r.guid_do_plano;
  j["guid_anterior"] = opt(r.guid_anterior);
  j["plano_ativo"] = r.plano_ativo;
  j["ajustes"] = std::move(ajustes);
  j["aplicados"] = r.aplicados;
  j["ja_estavam_bons"] = r.ja_estavam_bons;
  j["nao_suportados"] = r.nao_suportados;
  j["falhas"] = r.falhas;
  j["desfecho"] = nome_do_desfecho(r.desfecho);
  return j;
}

Resultado<RelatorioDoPlano> montar_plano_quelmo(bool simulacao, const Trava& trava) { return montar(simulacao, trava); }

// Either lookup failing gives Ilegivel, which keeps "not known" apart from Ausente, where the
// search worked and found no product plan.
PlanoQuelmoAtivo plano_quelmo_esta_ativo() {
  auto achado = achar_plano_quelmo();
  auto ativo = ler_plano_ativo();
  if (!achado || !ativo) return PlanoQuelmoAtivo::Ilegivel;
  if (!*achado) return PlanoQuelmoAtivo::Ausente;
  return base::iguais_sem_caixa_ascii(**achado, *ativo) ? PlanoQuelmoAtivo::Ativo : PlanoQuelmoAtivo::PresenteInativo;
}

json::JsonOrdenado vistoriar_plano_quelmo() {
  json::JsonOrdenado j = json::JsonOrdenado::object();
  auto r = montar_plano_quelmo(true);
  if (!r) {
    j["estado"] = "NaoConsegui";
    return j;
  }
  // Must come before the rows are looked at: without a product plan they were compared with the
  // active one, and their differences would pass for drift.
  if (!r->plano_existia) {
    j["estado"] = "NaoExiste";
    return j;
  }
  json::JsonOrdenado mudariam = json::JsonOrdenado::array();
  for (const auto& a : r->ajustes)
    if (a.status == StatusDoAjusteDoPlano::Mudaria) mudariam.push_back(a.nome);
  const bool ativo = plano_quelmo_esta_ativo() == PlanoQuelmoAtivo::Ativo;
  // Drift is reported whether or not the plan is active, with "ativo" telling which. The other two
  // states are for a plan in which no row would change.
  if (!mudariam.empty()) {
    j["estado"] = "Desviado";
    j["ativo"] = ativo;
    j["ajustes"] = std::move(mudariam);
  } else {
    j["estado"] = ativo ? "Integro" : "DesativadoPorFora";
  }
  return j;
}

namespace {
// The plan an undo of the apply should go back to.
std::optional<std::string> plano_para_desfazer() {
  // Gives none whenever the answer is uncertain, including a failed search for the product plan,
  // since the active plan could then be the product plan itself.
  auto ativo = ler_plano_ativo();
  if (!ativo || !base::e_guid(*ativo)) return std::nullopt;
  auto quelmo = achar_plano_quelmo();
  if (!quelmo) return std::nullopt;
  // With no product plan, or with another plan active, the active one is what an undo should
  // restore.
  if (!*quelmo || !base::iguais_sem_caixa_ascii(**quelmo, *ativo)) return base::minusculas_ascii(*ativo);
  // From here the product plan is already active, so going back to it would undo nothing. The
  // engine's backup may name an older plan; it is used only if it is a valid GUID and not the
  // product plan again.
  auto b = ler_backup_de_energia();
  if (!b || !base::e_guid(b->plano_anterior) || base::iguais_sem_caixa_ascii(b->plano_anterior, **quelmo))
    return std::nullopt;
  return base::minusculas_ascii(b->plano_anterior);
}
}  // namespace

// An entry with the same id ends the step as a success with nothing written, so applying twice
// neither fails nor replaces the plan first recorded.
Resultado<void> registrar_plano_quelmo(mudancas::HistoricoCarregado& historico,
                                       const mudancas::AppliedOptimization& entrada) {
  for (const auto& e : historico.entradas)
    if (e.optimization_id == entrada.optimization_id) return {};
  return mudancas::registrar_no_historico(historico, entrada);
}

Resultado<RelatorioDoPlano> aplicar_plano_quelmo(
    const std::function<Resultado<void>(const mudancas::AppliedOptimization&)>& registrar) {
  // Tested before montar() would test it, so a run without rights leaves no journal behind.
  if (auto e = so::sistema().elevado(); !e || !*e) return falha(std::string(MENSAGEM_DE_ADMINISTRADOR_DO_PLANO));
  std::optional<mudancas::AppliedOptimization> entrada;
  std::optional<std::string> diario;
  Resultado<RelatorioDoPlano> r = falha(std::string());
  {
    // The inner block ends the lock's life before registrar is called, so the plan lock is not
    // held while the history lock is taken.
    const Trava trava(trava_do_plano_quelmo());
    if (auto anterior = plano_para_desfazer()) {
      // Nanoseconds are cut to whole seconds: 1'500'000'000 becomes 1. A clock at zero or below
      // gives 0, since a negative number would wrap to a huge one in the unsigned field.
      const std::int64_t ns = so::relogio().utc_ns();
      entrada = mudancas::AppliedOptimization{"plano_quelmo", "Plano de energia QUELMO",
                                              ns > 0 ? static_cast<std::uint64_t>(ns / 1'000'000'000) : 0,
                                              {mudancas::PowerPlan{*anterior}}};
      mudancas::Pendencia p;
      p.id = entrada->optimization_id;
      p.nome = entrada->name;
      p.quando = entrada->timestamp;
      p.mudancas = entrada->changes;
      // The journal goes first: if it can't be written, the function leaves before any plan is
      // created, changed or activated.
      auto caminho = mudancas::gravar_diario(p);
      if (!caminho) return falha(caminho.error());
      diario = *caminho;
    }
    // The lock is already held here, so this must be the call that takes it as an argument.
    r = montar(false, trava);
  }
  Resultado<void> gravado;
  // Recorded only if the plan ended active and there is a plan to go back to; otherwise gravado
  // keeps its default, which is success.
  if (r && r->plano_ativo && entrada) gravado = registrar(*entrada);
  // Closed after the history step, so the journal still names the previous plan until the entry
  // has been handed over. A failed build closes it too.
  if (diario) (void)mudancas::fechar_diario(*diario);
  // A history error takes the place of the report, even when the plan itself was built and
  // activated.
  if (!gravado) return falha(gravado.error());
  return r;
}

// The lock is taken before the search and kept through the build, so no other holder can change
// the plan between the two. The search is needed because montar() would create a missing plan, and
// a repair must not.
Resultado<RelatorioDoPlano> reparar_plano_quelmo() {
  auto e = so::sistema().elevado();
  if (!e || !*e) return falha(std::string("Reparar o plano de energia exige executar o QUELMO como administrador."));
  const Trava trava(trava_do_plano_quelmo());
  auto achado = achar_plano_quelmo();
  if (!achado) return falha(achado.error());
  if (!*achado) return falha(std::string("Não há plano QUELMO nesta máquina para reparar. Use \"Criar e ativar\"."));
  base::anotar_no_log(base::NivelDoLog::Info, "plano QUELMO: reparo pedido");
  return montar(false, trava);
}

Resultado<RelatorioDoPlano> montar_plano_quelmo(bool simulacao) {
  const Trava trava(trava_do_plano_quelmo());
  return montar(simulacao, trava);
}

}  // namespace quelmo::energia
