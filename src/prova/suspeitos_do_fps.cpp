/*
 * Turns readings of the machine into a ranked list of likely causes for low FPS, plus a list of
 * what could not be checked. ler_fontes_dos_suspeitos gathers the readings under one shared
 * deadline, and procurar_suspeitos judges them without reading the machine itself, so it can run
 * on any prepared set. Each check appends to the same SuspeitosDoFps: a suspect when its condition
 * holds, a gap when its reading is missing. The text id of a suspect also decides its place in the
 * list, through prioridade_do_suspeito.
 */
#include "prova/suspeitos_do_fps.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "acesso/brancos.hpp"
#include "acesso/programas.hpp"
#include "acesso/sondas.hpp"
#include "prova/itens_marcados.hpp"

namespace quelmo::prova {
namespace {

// The limit for this one program, in seconds; the deadline shared by all the readings can cut it
// sooner.
constexpr std::uint64_t LIMITE_DO_NVIDIA_SMI_S = 60;

std::string sem_casas(double x) { return fmt::format("{:.0f}", x); }

// Built only when the caller passes a worsening. Its confidence is Historico because the two
// measurements come from different sessions. An average up 1% with the 1% low down 12% is worded
// with the low and 12%; an average down 8% is worded with the average and 8%.
Suspeito foi_o_quelmo(const LeiturasDosSuspeitos::Piora& p) {
  // When the 1% low made the verdict and the average did not fall, "FPS abaixo" would be untrue.
  const bool pelo_low = p.variacao_fps_pct >= 0 && p.variacao_low_pct && *p.variacao_low_pct < p.variacao_fps_pct;
  // The sign is dropped because the sentence already says "abaixo". pelo_low is true only if
  // variacao_low_pct has a value, which is what allows the dereference here.
  const std::string medido =
      pelo_low ? "O " + p.jogo + " está com o 1% pior " + sem_casas(std::abs(*p.variacao_low_pct)) +
                     "% abaixo do que era antes das vazezevções, medido nesta máquina."
               : "O " + p.jogo + " está " + sem_casas(std::abs(p.variacao_fps_pct)) +
                     "% abaixo do que era antes das vazezevções, medido nesta máquina.";
  return Suspeito{
      "foi_o_quelmo", "Pode ter sido o próprio QUELMO", medido,
      "As medições de antes e de depois foram feitas aqui, e a de depois é pior. Elas vêm de sessões diferentes, "
      "então isso não é prova — mas é forte o bastante para ser o primeiro suspeito, e não o último.",
      "Em Vazezevções, clique em \"Voltar ao meu plano\" e depois em \"Desfazer tudo\", jogue de novo e compare. Se "
      "o número voltar, fomos nós — e aí dá para religar um grupo de cada vez para achar qual ajuste foi.",
      Confianca::Historico};
}

// Missing, zero, negative and NaN sizes all count as unread and leave a gap, so that silence is
// not taken for a card with enough memory.
void checar_memoria_de_video(const LeiturasDosSuspeitos& l, SuspeitosDoFps& r) {
  if (!l.memoria_de_video_mb || !(*l.memoria_de_video_mb > 0)) {
    r.lacunas.emplace_back(
        "Não deu para ler quanta memória a placa de vídeo tem, então a causa mais comum de FPS que muda conforme o "
        "lugar do mapa não pôde ser verificada.");
    return;
  }
  // Megabytes to gigabytes by 1024: 3072 MB is 3 and becomes a suspect, while 4096 MB is exactly 4
  // and does not.
  const double gb = *l.memoria_de_video_mb / 1024.0;
  if (!(gb < 4)) return;
  r.suspeitos.push_back(Suspeito{
      "vram_curta", "A memória da placa de vídeo é curta para servidor de RP",
      sem_casas(gb) + " GB de memória de vídeo nesta placa.",
      "Um servidor de RP carrega carro, roupa e prédio que não vêm com o jogo. Quando isso não cabe na placa, o jogo "
      "passa a buscar na memória do sistema, que é muito mais lenta — e o resultado não é perder alguns quadros, é "
      "engasgo. É a explicação mais comum para \"o FPS muda dependendo de onde eu fico\": num lugar vazio cabe, no "
      "centro não.",
      "Abra o jogo, vá a um lugar movimentado e olhe a memória de vídeo em uso pelo Gerenciador de Tarefas, aba "
      "Desempenho, na placa de vídeo. Se a \"memória de GPU dedicada\" estiver no talo, é isto. O que resolve é "
      "baixar a qualidade de textura — o perfil de jogo do QUELMO já faz isso em placa abaixo de 6 GB.",
      Confianca::Medido});
}

// All the marked games share one suspect, their names joined by commas. The selected items are
// references into l.midias, which must stay alive while they are used.
void checar_discos(const LeiturasDosSuspeitos& l, SuspeitosDoFps& r) {
  const auto mecanicos = selecionar_itens_marcados(l.midias.jogos);
  if (!mecanicos.empty()) {
    std::string nomes;
    for (const auto& j : mecanicos) nomes += (nomes.empty() ? "" : ", ") + j.get().jogo;
    r.suspeitos.push_back(Suspeito{
        "jogo_em_disco_mecanico", "O jogo está num disco mecânico", "Em disco de prato: " + nomes + ".",
        "O jogo lê textura e modelo o tempo todo enquanto a pessoa anda pelo mapa. Um disco de prato não entrega "
        "isso na velocidade que o jogo pede, e o sintoma é travada ao virar a esquina. Nenhum ajuste de software "
        "conserta — o limite é o disco.",
        "Com o jogo aberto, abra o Gerenciador de Tarefas na aba Desempenho e olhe o disco onde o jogo está: se ele "
        "fica em 100% de tempo ativo durante as travadas, é isto. O que resolve é passar o jogo para o SSD.",
        Confianca::Medido});
  }
  // Copied whether or not a suspect was found, since one disk may have been read and another not.
  r.lacunas.insert(r.lacunas.end(), l.midias.lacunas.begin(), l.midias.lacunas.end());
}

// Tells two failures apart in the gap's text: no output from nvidia-smi at all, or output without
// the four link numbers.
void checar_pcie(const LeiturasDosSuspeitos& l, SuspeitosDoFps& r) {
  std::optional<std::array<std::uint32_t, 4>> enlace;
  std::string_view motivo =
      "esta leitura usa o nvidia-smi, que vem junto com o driver da NVIDIA, e ele não respondeu aqui. Em placa AMD "
      "ou Intel a consulta não existe.";
  if (l.saida_do_nvidia_smi) {
    enlace = ler_enlace_pcie(*l.saida_do_nvidia_smi);
    motivo = "o driver respondeu, mas não com os quatro números do enlace.";
  }
  if (!enlace) {
    r.lacunas.push_back("Não deu para ler quantas faixas de PCI Express a placa de vídeo está usando: " +
                        std::string(motivo) +
                        " Isso não quer dizer que esteja tudo bem — quer dizer que esta verificação não aconteceu "
                        "nesta máquina.");
    return;
  }
  // The order must match the fields asked for in ARGUMENTOS_DO_ENLACE: current and maximum
  // generation, then current and maximum width. Generation is not judged, because a PCI Express
  // link commonly drops to a lower one when the card is idle.
  const auto [ger, ger_max, largura, largura_max] = *enlace;
  (void)ger;
  (void)ger_max;
  // 8 lanes of 16 is a suspect; 16 of 16 is not.
  if (largura >= largura_max) return;
  r.suspeitos.push_back(Suspeito{
      "pcie_estreito", "A placa de vídeo está com menos faixas do que suporta",
      fmt::format("{} faixas de PCI Express em uso, de {} que a placa tem.", largura, largura_max),
      "As faixas são o caminho entre a placa e o processador. Com menos faixas, tudo que o jogo manda para a placa "
      "passa por um cano mais estreito. É físico: não há ajuste de software que resolva.",
      "Confira no manual da placa-mãe quais slots dividem faixas com os encaixes de SSD M.2 — é a causa mais comum. "
      "Depois disso, verifique se a placa está no slot de cima e bem encostada, e se não há cabo de extensão no "
      "caminho.",
      Confianca::Medido});
}

// The first two runs of digits that fit 32 bits.
std::optional<std::pair<std::uint32_t, std::uint32_t>> dois_numeros(std::string_view t) {
  // Anything that is not a digit separates runs, so "3.5" would give 3 and 5.
  std::vector<std::uint32_t> r;
  for (std::size_t i = 0; i < t.size() && r.size() < 2;) {
    if (t[i] < '0' || t[i] > '9') {
      ++i;
      continue;
    }
    std::size_t f = i;
    while (f < t.size() && t[f] >= '0' && t[f] <= '9') ++f;
    std::uint32_t n = 0;
    const auto [p, ec] = std::from_chars(t.data() + i, t.data() + f, n);
    if (ec == std::errc{} && p == t.data() + f) r.push_back(n);
    // Moves past the run even when it was too large to keep; without this the loop would read it
    // again forever.
    i = f;
  }
  if (r.size() < 2) return std::nullopt;
  return std::pair{r[0], r[1]};
}

// When the memory could not be read, the gap carries the reader's own error text, and neither
// memory problem is judged.
void checar_memoria(const LeiturasDosSuspeitos& l, SuspeitosDoFps& r) {
  if (!l.memoria) {
    r.lacunas.push_back(
        "Não deu para ler a memória desta máquina, então canal único e velocidade abaixo do nominal não foram "
        "verificados: " +
        l.memoria.error());
    return;
  }
  // Takes the first memory_xmp_off finding whose text yields two numbers, and passes over one that
  // does not. The first number is worded as the running speed and the second as the rated one, so
  // the order inside measured matters.
  std::vector<std::string> frases;
  for (const auto& a : *l.memoria)
    if (a.id == "memory_xmp_off")
      if (const auto n = dois_numeros(a.measured)) {
        frases.push_back(fmt::format("a memória roda a {} MHz e os pentes são de {} MHz", n->first, n->second));
        break;
      }
  // Looked for separately from the speed. When both hold, the phrases are joined with " e " into a
  // single suspect, so the id appears once in the list.
  if (std::any_of(l.memoria->begin(), l.memoria->end(), [](const auto& a) { return a.id == "memory_single_channel"; }))
    frases.emplace_back("a memória está em canal único");
  if (frases.empty()) return;
  std::string juntas;
  for (const auto& f : frases) juntas += (juntas.empty() ? "" : " e ") + f;
  r.suspeitos.push_back(Suspeito{
      "memoria_abaixo_do_que_tem", "A memória não está entregando o que ela tem", "Nesta máquina, " + juntas + ".",
      "Jogo preso no processador — e o FiveM é o caso extremo disso — depende da velocidade com que a memória "
      "responde. Canal único corta essa entrega pela metade, e memória abaixo da velocidade nominal é desempenho "
      "comprado e não usado.",
      "A velocidade se liga na BIOS, no perfil XMP (Intel) ou EXPO (AMD) — e é uma opção só. O canal único se "
      "resolve mudando os pentes de encaixe, seguindo o manual da placa-mãe: em placa de quatro encaixes, costuma ser "
      "o segundo e o quarto. Nada disso é atualização de BIOS, e nada disso o QUELMO faz sozinho.",
      Confianca::Medido});
}

// The two readings are independent: an unknown frequency adds a gap and the cause is still
// examined, so one call can add both a gap and a suspect.
void checar_processador(const LeiturasDosSuspeitos& l, SuspeitosDoFps& r) {
  if (!l.processador.frequencia_pct)
    r.lacunas.emplace_back(
        "Não deu para medir a frequência do processador nesta máquina, então não foi possível verificar se "
        "temperatura ou energia estão segurando ela.");
  std::string_view limite;
  switch (l.processador.causa) {
    case diagnostico::CausaDoLimite::PlanoDeEnergia: limite = "teto no plano de energia"; break;
    case diagnostico::CausaDoLimite::Calor: limite = "limite de temperatura"; break;
    case diagnostico::CausaDoLimite::Eletrico: limite = "limite elétrico"; break;
    // Any other cause adds no suspect.
    default: return;
  }
  r.suspeitos.push_back(Suspeito{
      "limite_ativo", "Alguma coisa está segurando a frequência",
      "O Windows registra um limite ativo: " + std::string(limite) + ".",
      "Com um limite ativo, a peça não chega à frequência que ela alcança. O FPS fica abaixo do que a máquina daria, "
      "e piora conforme ela esquenta — por isso o jogo começa bom e vai caindo.",
      "Jogue por vinte minutos e veja se o FPS cai com o tempo. Se cair, é temperatura: limpeza do cooler e pasta "
      "térmica resolvem mais que qualquer ajuste de software. O QUELMO NUNCA desliga proteção térmica — a proteção é "
      "o que impede a peça de se danificar.",
      Confianca::Declarado});
}

}  // namespace

// Lower comes first. An id not listed here gets 9 and falls to the end, so a new suspect needs its
// own line, and renaming an id in a check means renaming it here too.
int prioridade_do_suspeito(std::string_view id) {
  if (id == "foi_o_quelmo") return 0;
  if (id == "limite_ativo") return 1;
  if (id == "vram_curta") return 2;
  if (id == "jogo_em_disco_mecanico") return 3;
  if (id == "pcie_estreito") return 4;
  if (id == "memoria_abaixo_do_que_tem") return 5;
  return 9;
}

// Reads the first line that is not blank, so with several cards only the first one listed is
// judged. "4, 4, x8, 16" gives {4, 4, 8, 16}.
std::optional<std::array<std::uint32_t, 4>> ler_enlace_pcie(std::string_view saida) {
  std::string_view linha;
  // If every line is blank, linha ends up empty, no number is collected and the result is empty.
  while (!saida.empty()) {
    const auto lf = saida.find('\n');
    linha = acesso::aparar_brancos(saida.substr(0, lf));
    saida = lf == std::string_view::npos ? std::string_view{} : saida.substr(lf + 1);
    if (!linha.empty()) break;
  }
  std::vector<std::uint32_t> numeros;
  while (true) {
    const auto virgula = linha.find(',');
    std::string_view peca = linha.substr(0, virgula);
    while (!peca.empty() && peca.front() == ' ') peca.remove_prefix(1);
    while (!peca.empty() && peca.back() == ' ') peca.remove_suffix(1);
    while (!peca.empty() && (peca.front() == 'x' || peca.front() == 'X')) peca.remove_prefix(1);
    // std::from_chars does not accept a leading plus sign, so it is removed first.
    if (!peca.empty() && peca.front() == '+') peca.remove_prefix(1);
    std::uint32_t n = 0;
    const auto [p, ec] = std::from_chars(peca.data(), peca.data() + peca.size(), n);
    // The whole piece must be a number, so "8GB" is dropped. A dropped piece leaves no
    // placeholder: "4, [N/A], 8, 16" yields three numbers and is refused below.
    if (!peca.empty() && ec == std::errc{} && p == peca.data() + peca.size()) numeros.push_back(n);
    if (virgula == std::string_view::npos) break;
    linha.remove_prefix(virgula + 1);
  }
  // The size test must come first, as begin() + 4 is only valid with four elements. A zero among
  // the four makes the whole reading unusable.
  if (numeros.size() < 4 || std::find(numeros.begin(), numeros.begin() + 4, 0u) != numeros.begin() + 4)
    return std::nullopt;
  return std::array<std::uint32_t, 4>{numeros[0], numeros[1], numeros[2], numeros[3]};
}

// The order of the checks is also the order of the gaps, which are not sorted afterwards.
SuspeitosDoFps procurar_suspeitos(const LeiturasDosSuspeitos& l) {
  SuspeitosDoFps r;
  if (l.piora) r.suspeitos.push_back(foi_o_quelmo(*l.piora));
  checar_memoria_de_video(l, r);
  checar_discos(l, r);
  checar_pcie(l, r);
  checar_memoria(l, r);
  checar_processador(l, r);
  // The stable sort keeps suspects of equal priority in the order in which the checks added them.
  std::stable_sort(r.suspeitos.begin(), r.suspeitos.end(), [](const Suspeito& a, const Suspeito& b) {
    return prioridade_do_suspeito(a.id) < prioridade_do_suspeito(b.id);
  });
  return r;
}

// The readings run one after another, so a slow one leaves less of the shared time to those after
// it.
LeiturasDosSuspeitos ler_fontes_dos_suspeitos(std::optional<LeiturasDosSuspeitos::Piora> piora) {
  LeiturasDosSuspeitos l;
  l.piora = std::move(piora);
  // Each reading has its own limit, and together they would pass the command's: what is still
  // running at the deadline is cut and shows as a gap.
  const acesso::PrazoDasLeituras prazo(PRAZO_DAS_LEITURAS_DOS_SUSPEITOS);
  l.memoria_de_video_mb = acesso::memoria_dedicada_da_placa_mb();
  l.midias = ler_midia_dos_discos();
  // By the access layer's table of full paths: a bare name would run whatever the search path finds.
  auto smi = acesso::rodar_programa("nvidia-smi", {std::string(ARGUMENTOS_DO_ENLACE), "--format=csv,noheader,nounits"},
                                    LIMITE_DO_NVIDIA_SMI_S);
  // Output is kept only from a run that succeeded; otherwise the field stays empty and checar_pcie
  // reports the gap.
  if (smi && smi->sucesso) l.saida_do_nvidia_smi = smi->saida_padrao;
  l.memoria = hardware::checar_memoria_instalada();
  l.processador = diagnostico::examinar_limite_do_processador();
  return l;
}

json::JsonOrdenado suspeitos_para_json(const SuspeitosDoFps& s) { return json::escrever(s); }

}  // namespace quelmo::prova
