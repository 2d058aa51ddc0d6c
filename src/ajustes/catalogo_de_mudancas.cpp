/*
 * Builds the list of the kinds of change the program can make, with the risk, the scope and the
 * way back of each. It joins two sources: the rows written by hand in FIXAS and one row derived
 * from each tweak of the table that is not retired. alteracao_do_ajuste does the deriving and
 * leaves the risk to risco_do_ajuste; montar_catalogo_de_mudancas joins both parts, and
 * catalogo_para_json writes them out. Nothing here touches the machine. A new tweak shows up once
 * it is in the table, while another kind of change needs its own row in FIXAS.
 */
#include "ajustes/catalogo_de_mudancas.hpp"

#include <array>
#include <nlohmann/json.hpp>

#include "ajustes/niveis.hpp"

namespace quelmo::ajustes {
namespace {

// clang-format off
constexpr std::array<TipoDeAlteracao, 25> FIXAS = {{
    {"plano_energia", "Plano de energia QUELMO", "planoenergia",
     "Cria um plano próprio, copiado do Equilibrado, e o ativa. O plano que você usava não é tocado. Disco, Wi-Fi, multimídia e preferência de placa.",
     RiscoDaAlteracao::Baixo, EscopoDaAlteracao::Windows, false, false,
     "Reativa o plano que estava ativo antes (fica no histórico)."},
    {"trim", "Religar o TRIM do SSD", "readiness",
     "Só quando o diagnóstico acha o TRIM desligado num SSD e você clica: volta a avisar o disco sobre blocos apagados (o padrão do Windows).",
     RiscoDaAlteracao::Baixo, EscopoDaAlteracao::Windows, false, false,
     "Pelo Prompt como administrador: fsutil behavior set DisableDeleteNotify 1. O QUELMO não oferece o botão porque desligar o TRIM só desgasta o SSD."},
    {"prova_alternada", "Prova do Vazezevr no jogo", "provaalternada",
     "Durante uns oito minutos, com o jogo aberto, troca o plano de energia ativo entre o que você usava e o QUELMO, oito vezes. Se o QUELMO piorar o jogo, desfaz o plano QUELMO.",
     RiscoDaAlteracao::Baixo, EscopoDaAlteracao::Windows, false, false,
     "Termina sempre reativando o QUELMO (ou o plano medido contra ele, se o QUELMO piorou); se o programa cair no meio, a próxima abertura reativa o QUELMO."},
    {"motor_energia", "Motor de energia adaptativo", "motorenergia_maquina",
     "Escreve, dentro do plano QUELMO, os valores de processador que ele mediu nesta máquina — e só os que ganharam da medição do padrão.",
     RiscoDaAlteracao::Medio, EscopoDaAlteracao::Windows, false, false,
     "Backup próprio: relê cada valor e devolve, ou volta ao padrão do Windows e apaga o plano."},
    {"nvidia_global", "Ajustes do driver NVIDIA (todos os jogos)", "nvdriver",
     "Fila de quadros pré-renderizados, filtro de textura, cache de shader e o tamanho dele (sem limite: o cache passa a ocupar mais espaço no disco do sistema) no perfil global do driver.",
     RiscoDaAlteracao::Medio, EscopoDaAlteracao::Driver, false, false,
     "Devolve cada ajuste ao valor de antes, ou ao padrão pela própria NVIDIA (fica no histórico)."},
    {"nvidia_perfil_jogo", "Perfil NVIDIA de um jogo (versões até a 2.9)", "nvdriver",
     "Aplicado por versões até a 2.9, na ficha da Biblioteca: energia e fila de quadros (e filtro de textura na Baixa latência) no perfil do executável do jogo. A 3.0 não aplica mais; só desfaz o que ficou.",
     RiscoDaAlteracao::Medio, EscopoDaAlteracao::Driver, false, false,
     "Apaga o perfil que o QUELMO criou, ou devolve cada ajuste. Também é desfeito sozinho se as próximas partidas medidas piorarem."},
    {"nvidia_limite_fps", "Limite de quadros de um jogo (NVIDIA)", "nvdriver",
     "O limitador de quadros do driver, no perfil daquele executável. Só quando a pessoa escolhe o número: o QUELMO nunca põe limite sozinho.",
     RiscoDaAlteracao::Medio, EscopoDaAlteracao::Driver, false, false,
     "Apaga o perfil criado, ou devolve o limite que havia (fica no histórico)."},
    {"config_jogo_unreal", "Configuração gráfica de jogo em Unreal Engine (versões até a 2.9)", "unreal",
     "Aplicado por versões até a 2.9, na ficha da Biblioteca: sombras, pós-processamento, efeitos e folhagem no arquivo de configuração do jogo. A 3.0 não aplica mais; só desfaz o que ficou.",
     RiscoDaAlteracao::Medio, EscopoDaAlteracao::Jogo, false, false,
     "O arquivo INTEIRO fica guardado e volta byte a byte. Também é desfeito sozinho se as próximas partidas medidas piorarem."},
    {"config_jogo_fivem", "Configuração gráfica do FiveM/GTA V", "configjogo",
     "Os ajustes caros do arquivo de configuração do jogo, com prévia antes.",
     RiscoDaAlteracao::Medio, EscopoDaAlteracao::Jogo, false, false,
     "O arquivo inteiro fica guardado e volta byte a byte."},
    {"config_motor", "Configuração gráfica do Fortnite, CS2 e Apex", "configmotor",
     "Só o valor das chaves caras que já existem no arquivo que o próprio jogo grava, com o jogo fechado e prévia antes.",
     RiscoDaAlteracao::Medio, EscopoDaAlteracao::Jogo, false, false,
     "O arquivo inteiro fica guardado e volta byte a byte."},
    {"monitor_hz", "Taxa de atualização do monitor", "display",
     "Põe o monitor na maior taxa que ele aceita, quando está abaixo dela.",
     RiscoDaAlteracao::Baixo, EscopoDaAlteracao::Windows, false, false,
     "Volta à taxa anterior (fica no histórico)."},
    {"auto_cpu_set", "Auto CPU Set (núcleos do jogo)", "cpuset",
     "Em processador híbrido, prende o processo do jogo nos núcleos de desempenho — e só depois de medir que rende.",
     RiscoDaAlteracao::Medio, EscopoDaAlteracao::Jogo, false, false,
     "\"Esquecer\", ou fechar o jogo: afinidade morre com o processo. Com anticheat rodando, o QUELMO nem mexe."},
    {"modo_jogo", "Modo jogo (programas de fundo)", "governador",
     "Enquanto o jogo roda, programas de fundo que estão disputando processador passam para prioridade baixa e modo econômico. Nada é fechado nem congelado. Só age com a medição automática ligada: partidas com e sem ele são comparadas, e se o FPS médio ou o 1% pior caírem ele para sozinho naquele jogo.",
     RiscoDaAlteracao::Baixo, EscopoDaAlteracao::Windows, false, false,
     "Volta sozinho quando o jogo fecha, quando a comparação mostra queda de FPS, e na abertura seguinte do QUELMO. O que o Windows recusar devolver fica anotado e é tentado de novo."},
    {"servicos_terceiros", "Serviços de outros programas", "servicesaudit",
     "Passa serviço de terceiro de \"automático\" para \"manual\". Serviço do Windows não entra.",
     RiscoDaAlteracao::Medio, EscopoDaAlteracao::Windows, false, false,
     "Devolve o tipo de inicialização anterior (fica no histórico)."},
    {"tarefas_agendadas", "Tarefas agendadas", "tasks",
     "Desliga tarefa agendada de atualizador de terceiro.",
     RiscoDaAlteracao::Medio, EscopoDaAlteracao::Windows, false, false,
     "Liga a tarefa de novo (fica no histórico)."},
    {"inicializacao", "Programas que abrem com o Windows", "startup",
     "Liga ou desliga uma entrada de inicialização, do mesmo jeito que o Gerenciador de Tarefas.",
     RiscoDaAlteracao::Baixo, EscopoDaAlteracao::Windows, false, false,
     "Devolve o estado anterior, byte a byte (fica no histórico)."},
    {"bloatware", "Aplicativos da Loja que vieram junto", "bloatware",
     "Remove o aplicativo da Loja que a pessoa escolher.",
     RiscoDaAlteracao::Alto, EscopoDaAlteracao::Windows, false, false,
     "NÃO pelo QUELMO: é reinstalar pela Microsoft Store."},
    {"paginacao", "Arquivo de paginação", "memory",
     "Devolve o arquivo de paginação ao \"gerenciado pelo Windows\", quando alguém o fixou num tamanho pequeno.",
     RiscoDaAlteracao::Medio, EscopoDaAlteracao::Windows, true, false,
     "Refazer a configuração manual no Windows: o valor fixo anterior era escolha de quem o pôs."},
    {"cache_shader", "Cache de shader", "shaders",
     "Apaga o cache de shader do driver de vídeo, que fica obsoleto quando o driver muda.",
     RiscoDaAlteracao::Medio, EscopoDaAlteracao::Arquivo, false, true,
     "NÃO TEM: os jogos recompilam os shaders na primeira partida depois da limpeza, que fica mais lenta."},
    {"cache_fivem", "Cache do FiveM", "fivem",
     "Apaga o cache de servidores do FiveM.",
     RiscoDaAlteracao::Medio, EscopoDaAlteracao::Arquivo, false, true,
     "NÃO TEM: o FiveM baixa de novo ao entrar no servidor."},
    {"ponto_de_restauracao", "Ponto de restauração", "restore",
     "Pede ao Windows um ponto de restauração antes de um lote.",
     RiscoDaAlteracao::Baixo, EscopoDaAlteracao::Windows, false, false,
     "Não precisa: só acrescenta um ponto de volta."},
    {"prioridade_na_rede", "Tráfego do jogo marcado como prioridade (experimento)", "prioridade_jogo",
     "Só ligado pela pessoa, como administrador, e só com o jogo aberto: uma política QoS do Windows marca os pacotes do executável do jogo com DSCP 46. Roteador com QoS que respeita a marca passa o jogo na frente; o resto ignora. Nada além da marca muda.",
     RiscoDaAlteracao::Baixo, EscopoDaAlteracao::Jogo, false, false,
     "A política some quando o jogo fecha, ao desligar o interruptor, na abertura seguinte do QUELMO e ao reiniciar o Windows (fica só na memória dele, ActiveStore)."},
    {"placa_prova", "Placa de rede com prova", "placa_prova",
     "Só ligado pela pessoa, como administrador e com o jogo fechado: na placa física por onde sai a internet, testa desligar a moderação de interrupção, a Ethernet de economia (EEE) e o controle de fluxo, um por vez, medindo 20 s de ping antes e depois. Fica só o que baixou a variação do ping sem aumentar perda nem ping; o resto volta na hora. A placa reinicia a cada troca (a internet cai alguns segundos).",
     RiscoDaAlteracao::Medio, EscopoDaAlteracao::Windows, false, false,
     "O que ficou está no histórico, um por propriedade: o desfazer devolve o valor lido antes do teste. O que não melhorou já volta sozinho durante o teste, e a placa que não volta a responder é desfeita na hora."},
    {"banda_de_fundo", "Banda dos programas de fundo durante o jogo", "banda",
     "Só ligado pela pessoa, como administrador, e só com o jogo aberto: OneDrive, Google Drive, Dropbox, torrents e lançadores (Epic, Battle.net, EA, Ubisoft) passam a ENVIAR no máximo 2 Mb/s (política QoS \"QUELMO-\" do Windows, que some ao reiniciar), e o Windows Update baixa em segundo plano a até 256 KB/s (política DOMaxBackgroundDownloadBandwidth). O download de outros programas não é limitado. Voz, transmissão, navegador, Steam, anticheat e o jogo não são tocados. Com VPN em túnel, as políticas de programa não são criadas (não pegariam nada).",
     RiscoDaAlteracao::Baixo, EscopoDaAlteracao::Windows, false, false,
     "Volta sozinho quando o jogo fecha, ao desligar, no \"Restaurar meu PC\" e na abertura seguinte do QUELMO: remove só as políticas com o prefixo \"QUELMO-\" e devolve o limite do Update ao valor lido antes (apaga se não havia). Reiniciar o Windows também remove as políticas."},
    {"teste_da_travada", "Teste da causa da travada", "investigacao",
     "Só quando a pessoa pede, e só para o programa que a investigação apontou: ele passa para prioridade baixa e modo econômico em janelas de 30 s alternadas com o normal, por até 12 minutos, com o jogo aberto. Nada é fechado nem congelado, e o jogo não é tocado. Fica assim depois do teste só se as travadas caíram 30% ou mais e o FPS médio, medido em janelas vizinhas, não caiu mais de 5%; e só até o jogo fechar.",
     RiscoDaAlteracao::Baixo, EscopoDaAlteracao::Windows, false, false,
     "Volta sozinho ao fim de cada olhada do teste, quando o jogo fecha, em \"Devolver agora\", no \"Restaurar meu PC\" e na abertura seguinte do QUELMO (cada troca é anotada em disco antes da próxima)."},
}};
// clang-format on

constexpr std::string_view DESFAZ_PELO_HISTORICO = "Devolve o valor anterior, guardado no histórico.";
// Used for table rows whose `reversible` is false. risco_do_ajuste turns the same flag into Alto,
// so a table row with this text also shows the highest risk. The rows of FIXAS carry their own
// undo text and their own risk, so that link does not hold for them: the shader cache has no undo
// and is Medio.
constexpr std::string_view SEM_DESFAZER = "NÃO TEM: apaga arquivo.";

// The first match wins, from the highest risk down, so the order of the tests matters. A
// reversible tweak with an FPS risk is Medio; give it a security tradeoff as well and it is Alto,
// which it would not be if the second test ran first. An entry left at its defaults, with a class
// other than Especialista, falls through to Baixo.
RiscoDaAlteracao risco_do_ajuste(const OptimizationEntry& e) {
  if (e.security_tradeoff || !e.reversible) return RiscoDaAlteracao::Alto;
  // Only the presence of an FPS risk counts, not which cost it names: Engasgo and FpsMedio both
  // give Medio. The class is looked up only when there is no FPS risk, and it lifts an expert
  // tweak to Medio even if its row declares no cost.
  if (e.risco_de_fps || classe_do_ajuste(e.id) == ClasseDoAjuste::Especialista) return RiscoDaAlteracao::Medio;
  return RiscoDaAlteracao::Baixo;
}

}  // namespace

std::string_view nome_do_risco(RiscoDaAlteracao r) {
  // The second argument is the fallback for a value that has no name, so the caller gets a text to
  // show in any case.
  return json::nome_da_variante_ou(r, "Baixo");
}

std::string_view nome_do_escopo(EscopoDaAlteracao e) {
  // Falls back to "Windows", the scope that alteracao_do_ajuste gives to every table row.
  return json::nome_da_variante_ou(e, "Windows");
}

// A view of the constant array, with no copy. The array lives as long as the process, so the span
// may be kept, and its order is the order in which these rows open the full catalogue.
std::span<const TipoDeAlteracao> alteracoes_fixas() { return FIXAS; }

// Maps one tweak to a catalogue row. The texts taken from the entry are views of literals, so the
// row does not depend on how long `e` lives. Module, scope and `refaz_sozinho` are the same for
// every tweak; a tweak that needs another scope, such as Driver or Jogo, could not be expressed
// without a new field in the table. The restart flag is the one nota_da_aplicacao reads, so the
// catalogue and the message after applying agree.
TipoDeAlteracao alteracao_do_ajuste(const OptimizationEntry& e) {
  // These names follow the declaration order, which C++ requires of designated initializers, and
  // the rows of FIXAS give their nine values in that same order without names. Swapping two
  // neighbouring fields of the same type in TipoDeAlteracao would stop this function from
  // compiling but would quietly swap the values in FIXAS, for example the two booleans.
  return TipoDeAlteracao{
      .id = e.id,
      .titulo = e.name,
      .modulo = "catalog",
      .o_que_muda = e.description,
      .risco = risco_do_ajuste(e),
      .escopo = EscopoDaAlteracao::Windows,
      .precisa_reiniciar = e.requires_restart,
      .refaz_sozinho = false,
      .desfazer = e.reversible ? DESFAZ_PELO_HISTORICO : SEM_DESFAZER,
  };
}

// Fixed rows come first, then the tweaks in the order of `tabela`. Retired tweaks are left out, in
// line with aplicar, which refuses to start them. Tweaks switched off by the team are not filtered
// here and stay listed. An empty table gives just the fixed rows.
std::vector<TipoDeAlteracao> montar_catalogo_de_mudancas(std::span<const OptimizationEntry> tabela) {
  std::vector<TipoDeAlteracao> r(FIXAS.begin(), FIXAS.end());
  // Room for the largest possible result, so the loop does not reallocate. With the 25 fixed rows
  // and a table of 65 it reserves 90; if two tweaks were retired, 88 rows would be used.
  r.reserve(FIXAS.size() + tabela.size());
  for (const auto& e : tabela)
    if (!ajuste_retirado(e.id)) r.push_back(alteracao_do_ajuste(e));
  return r;
}

// The form for the real table. The other overload takes the rows as an argument, so it can build a
// catalogue from any set of entries.
std::vector<TipoDeAlteracao> montar_catalogo_de_mudancas() { return montar_catalogo_de_mudancas(tabela_de_ajustes()); }

json::JsonOrdenado catalogo_para_json(std::span<const TipoDeAlteracao> catalogo) {
  // Made an array explicitly because a default-constructed nlohmann value is null: an empty
  // catalogue must come out as [] for a reader that expects a list.
  json::JsonOrdenado r = json::JsonOrdenado::array();
  // Rows are written in the order received, so the JSON keeps the fixed rows ahead of the tweaks.
  for (const auto& a : catalogo) r.push_back(json::escrever(a));
  return r;
}

}  // namespace quelmo::ajustes
