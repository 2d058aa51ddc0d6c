#include "ajustes/mitos.hpp"

#include <array>
#include <nlohmann/json.hpp>

namespace quelmo::ajustes {
namespace {

// clang-format off
constexpr std::array<Mito, 26> MITOS = {{
    {"nagle", "Desligar o algoritmo de Nagle para \"baixar o ping\"", NaturezaDoMito::Placebo,
     "Nagle junta pedaços pequenos de dados em conexões TCP. A maioria dos jogos de ação manda a partida por UDP, onde ele não existe, e o ping é distância até o servidor mais o caminho da internet — nada disso muda no seu PC. O que o QUELMO faz no lugar é medir a perda de pacote até o servidor do jogo, que é o que o jogador sente como travada de rede."},
    {"relogio_do_boot", "Mudar o relógio do Windows pelo bcdedit (tick fixo, useplatformtick, useplatformclock, tscsyncpolicy)", NaturezaDoMito::Prejudicial,
     "O Windows escolhe sozinho o relógio mais barato e mais estável de cada processador. Forçar o tick da plataforma ou o sincronismo antigo deixa, em parte dos PCs, o tempo de cada quadro MENOS regular, que é justamente o tranco que a dica promete tirar, e às vezes atrasa o boot. Como só vale depois de reiniciar, a pessoa não liga o tranco à mudança. Nenhuma medição repetida mostra ganho que pague o risco; o QUELMO deixa o relógio como o Windows escolheu."},
    {"parar_servicos_do_windows", "Parar ou desativar serviços do Windows (SysMain, telemetria, compatibilidade, diagnóstico, indexação)", NaturezaDoMito::Prejudicial,
     "É o que as ISOs modificadas e os vazezevdores famosos deixam como marca: uma lista de serviços parados. O ganho em jogo não aparece em nenhuma medição repetida, e o custo aparece depois, longe da causa: programa antigo que para de abrir (compatibilidade), problema que o Windows não consegue mais resolver sozinho (diagnóstico), pesquisa e Store quebradas, atualização que falha. O QUELMO mexe em prioridade, energia e no que roda durante o jogo, e devolve tudo quando o jogo fecha; os serviços do Windows ficam como a Microsoft deixou."},
    {"telemetria_por_fps", "Desligar a telemetria do Windows para ganhar desempenho", NaturezaDoMito::Placebo,
     "O serviço de telemetria usa uma fração de processador que nenhum contador de quadros consegue separar do ruído, e quase sempre fora da partida. É uma escolha de privacidade, legítima, mas não de desempenho — e o QUELMO é uma ferramenta de desempenho. A coleta no mínimo continua como escolha de privacidade, pela política do Windows e sem parar o serviço, e sem prometer quadro."},
    {"dns_para_ping", "Trocar o DNS para \"diminuir o ping\" no jogo", NaturezaDoMito::Placebo,
     "O DNS só é consultado para descobrir o endereço do servidor, uma vez, antes de conectar. Durante a partida o jogo fala direto com o endereço, e o DNS não participa de nenhum pacote. Um DNS mais rápido encurta o carregamento de uma página de internet; o ping do jogo continua o mesmo."},
    {"limpar_prefetch", "Apagar a pasta Prefetch para liberar espaço e acelerar o PC", NaturezaDoMito::Prejudicial,
     "O Prefetch é o contrário de lixo: é a anotação que o Windows faz de QUE ARQUIVOS cada programa lê ao abrir, para ler tudo de uma vez na próxima abertura em vez de ir buscando aos poucos. Apagar aquilo deixa as próximas aberturas MAIS LENTAS até o Windows refazer a anotação — e ele refaz sozinho, então o espaço volta a ser ocupado em poucos dias. A pasta inteira costuma ter alguns megabytes, o que não resolve espaço nenhum. Aparece em toda lista de limpeza porque tem nome de cache, e não é."},
    {"hpet_forcado", "Forçar o relógio de alta precisão (HPET) pela linha de comando", NaturezaDoMito::Prejudicial,
     "O Windows escolhe sozinho o temporizador mais barato que a máquina tem, e o HPET é o mais CARO de ler. Forçá-lo obriga o sistema a pagar esse preço milhares de vezes por segundo, e o sintoma é engasgo — o contrário do que a dica promete. O QUELMO faz o inverso: quando encontra o HPET forçado por outra ferramenta, ele oferece REMOVER, e guarda o valor anterior."},
    {"limpador_de_memoria", "Limpador de memória em espera, rodando o tempo todo", NaturezaDoMito::Prejudicial,
     "A memória \"em espera\" não está ocupada: é cache do que o Windows já leu do disco, e ela é entregue na hora para qualquer programa que peça. Esvaziá-la a cada poucos segundos joga fora esse cache e obriga o jogo a reler do disco — que é engasgo de carregamento, exatamente o que o programa dizia estar consertando. O número no gerenciador de tarefas fica bonito; a máquina fica pior."},
    {"prioridade_tempo_real", "Colocar o jogo em prioridade Tempo Real", NaturezaDoMito::Prejudicial,
     "Tempo real põe o jogo ACIMA de partes do próprio Windows, incluindo o que atende teclado, mouse e rede. Quando o jogo satura o processador — que é quando isso supostamente ajudaria — a máquina para de responder. Desde a 2.9 o QUELMO não mexe na prioridade do jogo: o que ele faz é o contrário, baixar a prioridade dos programas em segundo plano que disputam processador durante a partida."},
    {"desligar_paginacao", "Desligar o arquivo de paginação", NaturezaDoMito::Prejudicial,
     "Com o arquivo de paginação desligado, o programa que pedir memória quando ela acabar simplesmente fecha — sem aviso, no meio da partida. E o Windows usa esse arquivo mesmo com RAM sobrando, para tirar do caminho o que ninguém está usando. A dica troca um engasgo raro por um fechamento."},
    {"desativar_todos_os_servicos", "Listas de \"desative estes 60 serviços\"", NaturezaDoMito::Prejudicial,
     "Essas listas circulam há dez anos e não distinguem uma máquina da outra. Entre os nomes que aparecem nelas estão o Plug and Play, o Agendador de Tarefas e os serviços de criptografia — sem eles, programa não abre, impressora some e o Windows para de atualizar. O QUELMO oferece serviços em grupos com nome (Bluetooth, impressora, máquina virtual, serviços de empresa), cada grupo com o preço escrito e o desfazer, só se a pessoa escolher, e se recusa a tocar no Windows Update, no BITS e no antivírus por teste do próprio produto."},
    {"registry_cleaner", "Limpeza de registro", NaturezaDoMito::Placebo,
     "O registro do Windows é um banco de dados indexado: chaves órfãs não são lidas e não custam desempenho nenhum. A própria Microsoft não publica nenhuma ferramenta de limpeza de registro, e a documentação dela não reconhece o problema. O que essas ferramentas fazem de concreto é apagar chaves que algum programa ainda usava."},
    {"desfragmentar_ssd", "Desfragmentar o SSD", NaturezaDoMito::Prejudicial,
     "Em SSD não existe cabeça de leitura para percorrer distância, então desfragmentar não acelera nada — e cada passada escreve o disco inteiro de novo, gastando vida útil à toa. O Windows já trata SSD de outro jeito sozinho, com TRIM, e o botão \"Vazezevr\" dele faz isso e não desfragmentação."},
    {"core_parking_por_terceiro", "Ferramentas que \"desligam o estacionamento de núcleos\" fora do plano de energia", NaturezaDoMito::Redundante,
     "Isso é uma configuração do plano de energia, e o Windows a expõe na árvore de energia como qualquer outra. O QUELMO a escreve no plano dele, onde ela pode ser desfeita reativando o plano anterior. Ferramenta de terceiro que grava direto no registro do sistema deixa a máquina num estado que nem ela mesma sabe reverter."},
    {"desligar_defender_para_fps", "Desligar o antivírus para ganhar FPS", NaturezaDoMito::Prejudicial,
     "O ganho existe e é pequeno: a varredura pesa no carregamento, não no quadro. O custo é a máquina ficar sem proteção — num público que baixa mod e executável de servidor. O QUELMO MEDE o impacto do antivírus e mostra, e nunca cria exclusão nem desliga proteção: a própria Microsoft diz que a ferramenta de análise dela não serve para sugerir exclusão."},
    {"gpu_tweaks_sem_documentacao", "Valores \"secretos\" do driver de vídeo tirados de fórum", NaturezaDoMito::Placebo,
     "O QUELMO escreve sete ajustes do driver NVIDIA, e todos os sete estão no cabeçalho público que a NVIDIA distribui — com o nome conferido no driver antes de qualquer escrita, e só aceita ajuste que o driver saiba devolver ao padrão. Valor sem documentação não tem como ser conferido nem revertido, e um driver que não reconhece o número simplesmente ignora."},
    {"dep_e_mitigacoes_desligadas", "Desligar o DEP e as mitigações de processo (bcdedit nx AlwaysOff, Set-ProcessMitigation)", NaturezaDoMito::Prejudicial,
     "O DEP e as mitigações (ASLR, CFG, SEHOP) são o que impede um arquivo malicioso de virar programa rodando no seu PC. Não pesam no quadro de jogo moderno, que já é compilado para conviver com eles, e anticheat pode recusar abrir num sistema sem eles. No PC do dono, que sentiu ganho com o pacote, o DEP estava ligado: o ganho não veio daqui."},
    {"ipv6_desligado", "Desligar o IPv6", NaturezaDoMito::Prejudicial,
     "A própria Microsoft diz para não desligar: partes do Windows dependem dele por dentro, e o desligamento por registro faz o boot esperar e quebra recursos de rede. Para o jogo não muda nada: o FiveM e quase todo servidor conectam por IPv4 de qualquer jeito, e o ping é a distância até o servidor."},
    {"dpc_e_latencias_do_kernel", "Chaves de DPC, de tolerância de latência e de quantum no registro do kernel", NaturezaDoMito::Placebo,
     "DpcWatchdogPeriod, DpcTimeout, IdealDpcRate, MaximumDpcQueueDepth, LatencyTolerance*, IRQ8Priority, LazyMode, TimeIncrement e QuantumLength não estão na documentação do Windows 10 e 11, e a maioria não é lida por ele. As do watchdog, quando são lidas, só tiram a rede de segurança que transforma driver travado em tela azul com nome, e aí o travamento fica sem explicação."},
    {"apagar_logs_de_eventos", "Apagar todos os logs de eventos do Windows", NaturezaDoMito::Placebo,
     "O log de eventos é escrito em disco só quando algo acontece e não roda durante o jogo. Apagar não libera desempenho nenhum; apaga o histórico que diz por que o PC travou, reiniciou sozinho ou o driver de vídeo caiu, que é exatamente o que o QUELMO lê para achar a causa de um problema."},
    {"navegador_e_antivirus_sem_atualizar", "Desligar a atualização do navegador, o SmartScreen e a central de segurança", NaturezaDoMito::Prejudicial,
     "Navegador desatualizado é a porta de entrada mais comum de vírus, e o SmartScreen e a central de segurança são o aviso antes de abrir arquivo baixado. Nenhum dos três roda durante a partida. O QUELMO tira o navegador do segundo plano e do boot (isso sim pesa), mas deixa ele se atualizar."},
    {"ativar_windows_por_script", "Ativar o Windows por script", NaturezaDoMito::Prejudicial,
     "Ativação sem licença é pirataria, e o script baixa e roda código de fora com poder de administrador. Não muda nada no desempenho: o Windows não ativado roda igual, só com a marca d'água e sem personalização. Quem quer o Windows ativado compra a licença; o QUELMO não entra nisso."},
    {"uac_desligado", "Desligar o Controle de Conta de Usuário (UAC)", NaturezaDoMito::Prejudicial,
     "O UAC é a janela que pergunta se um programa pode mexer no Windows. Ela não roda durante o jogo, não consome processador e não segura quadro nenhum: o ganho é exatamente zero, e isso vale para qualquer máquina. O que o desligamento faz é dar poder de administrador, sem perguntar, para qualquer coisa que você abrir por engano. E há um efeito que aparece no mesmo dia: com o UAC desligado, aplicativo instalado pela Loja da Microsoft se recusa a abrir, no Windows 10 e no Windows 11. Trocar segurança por desempenho já é uma decisão pesada; trocar segurança por nada não é decisão, é perda."},
    {"firewall_desligado", "Desligar o Firewall do Windows para melhorar o ping", NaturezaDoMito::Prejudicial,
     "O filtro de rede do Windows roda dentro do núcleo do sistema e decide sobre cada pacote em microssegundos — ordens de grandeza abaixo do caminho até o servidor, que leva dezenas de milissegundos. Desligá-lo não tira um milissegundo de ping nem acrescenta um quadro por segundo, e isso é conferível: o ping antes e depois é o mesmo número. O que muda é que a máquina passa a aceitar conexão de qualquer outra da rede, e quem joga em servidor compartilhado está numa rede com desconhecidos. Ganho nenhum, risco real — e é a pior troca que uma lista de vazezevção costuma oferecer."},
    {"afinidade_automatica", "Afinidade automática: um serviço que fixa os núcleos de cada programa sozinho", NaturezaDoMito::Prejudicial,
     "Afinidade é propriedade do processo em execução, não configuração do Windows: fechou o jogo, acabou. Para \"manter\" isso, o programa precisa de um serviço refixando núcleo o tempo todo — e cada refixação atropala a decisão do escalonador, que sabe onde há núcleo livre agora e o serviço não. Pior: tirar núcleos de um jogo que estava usando todos eles REDUZ o que a máquina entrega. O caso em que mexer ajuda existe e é estreito — jogo caído nos núcleos de eficiência de um processador híbrido —, então aqui isso é uma ação que você manda fazer, vendo a matriz de núcleos e o resultado, e nunca um serviço decidindo por conta em segundo plano."},
    {"fundo_em_outros_nucleos", "Empurrar os programas de fundo para os núcleos que o jogo não usa", NaturezaDoMito::Redundante,
     "O escalonador do Windows já evita pôr trabalho novo num núcleo ocupado, e nos processadores híbridos o próprio hardware faz essa separação: o Thread Director informa a cada instante qual núcleo serve para quê, e é assim que tarefa de fundo vai parar nos núcleos de eficiência sem ninguém mandar. Repetir isso à mão, processo por processo, rende número bonito no gerenciador de tarefas e não rende quadro — e quando erra, erra para o lado caro, prendendo em dois núcleos um programa que precisava de quatro."},
}};
// clang-format on

}  // namespace

std::string_view nome_da_natureza(NaturezaDoMito n) {
  switch (n) {
    case NaturezaDoMito::Placebo: return "Placebo";
    case NaturezaDoMito::Redundante: return "Redundante";
    case NaturezaDoMito::Prejudicial: return "Prejudicial";
  }
  return "Placebo";
}

std::span<const Mito> tabela_de_mitos() { return MITOS; }

json::JsonOrdenado mitos_para_json(std::span<const Mito> mitos) {
  json::JsonOrdenado r = json::JsonOrdenado::array();
  for (const auto& m : mitos) {
    json::JsonOrdenado j = json::JsonOrdenado::object();
    j["id"] = m.id;
    j["nome"] = m.nome;
    j["natureza"] = nome_da_natureza(m.natureza);
    j["porque"] = m.porque;
    r.push_back(std::move(j));
  }
  return r;
}

}  // namespace quelmo::ajustes
