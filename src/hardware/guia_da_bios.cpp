#include "hardware/guia_da_bios.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "acesso/brancos.hpp"
#include "acesso/powershell.hpp"
#include "acesso/programas.hpp"
#include "acesso/resumo_do_sistema.hpp"
#include "base/registro.hpp"
#include "hardware/ficha_da_bios.hpp"
#include "hardware/memoria_instalada.hpp"
#include "hardware/rbar.hpp"
#include "hardware/troca_de_hz.hpp"
#include "mudancas/pendencia.hpp"
#include "scripts/bios_ps.hpp"

QUELMO_DESCRICAO(quelmo::hardware::LeituraDaPlaca) {
  static inline const auto campos = std::tuple{
      campo("placa_mae", &R::placa_mae), campo("versao_da_bios", &R::versao_da_bios),
      campo("data_da_bios", &R::data_da_bios), campo("uefi", &R::uefi),
      campo("secure_boot", &R::secure_boot), campo("lacunas", &R::lacunas),
  };
};
QUELMO_DESCRICAO(quelmo::hardware::PassoDaBios) {
  static inline const auto campos = std::tuple{
      campo("id", &R::id),
      campo("fase", &R::fase).com(nullptr, [](const quelmo::hardware::FaseDoPasso& f) {
        return JsonOrdenado(std::string(quelmo::hardware::nome_da_fase(f)));
      }),
      campo("titulo", &R::titulo),
      campo("onde", &R::onde),
      campo("o_que_faz", &R::o_que_faz),
      campo("risco_e_volta", &R::risco_e_volta),
      campo("medido_aqui", &R::medido_aqui),
  };
};
QUELMO_DESCRICAO(quelmo::hardware::PassoAPassoDaBios) {
  static inline const auto campos = std::tuple{campo("leitura", &R::leitura), campo("passos", &R::passos)};
};

namespace quelmo::hardware {
namespace {

constexpr std::string_view SEM_PLACA =
    "Não deu para ler a placa-mãe nem a versão da BIOS desta máquina. Sem isso, o passo a passo abaixo continua "
    "valendo, mas você vai precisar descobrir o modelo da placa de outro jeito para achar o manual certo.";
constexpr std::string_view SEM_MODO = "Não deu para saber se esta máquina inicia em modo UEFI ou Legacy.";
constexpr std::uint64_t LIMITE_DO_SHUTDOWN_S = 60;

// A text kept as read when something besides white space is in it.
std::optional<std::string> se_tem_texto(const std::optional<std::string>& t) {
  if (!t || acesso::aparar_brancos(*t).empty()) return std::nullopt;
  return t;
}

PassoDaBios passo(std::string_view id, FaseDoPasso fase, std::string titulo, std::string onde, std::string o_que_faz,
                  std::string risco, bool medido) {
  return PassoDaBios{std::string(id), fase, std::move(titulo), std::move(onde), std::move(o_que_faz), std::move(risco),
                     medido};
}

}  // namespace

std::string_view nome_da_fase(FaseDoPasso f) {
  switch (f) {
    case FaseDoPasso::UsarOQueTem: return "UsarOQueTem";
    case FaseDoPasso::Documentado: return "Documentado";
    case FaseDoPasso::ExigeTeste: return "ExigeTeste";
    case FaseDoPasso::NaoOrientamos: return "NaoOrientamos";
    case FaseDoPasso::UltimoRecurso: return "UltimoRecurso";
  }
  return "UsarOQueTem";
}

LeituraDaPlaca leitura_sem_placa() {
  LeituraDaPlaca l;
  l.lacunas = {std::string(SEM_PLACA)};
  return l;
}

std::optional<LeituraDaPlaca> leitura_da_saida(std::string_view saida) {
  const std::string_view aparada = acesso::aparar_brancos(saida);
  if (aparada.empty()) return std::nullopt;
  auto j = json::analisar(aparada);
  if (!j || !j->is_object()) return std::nullopt;
  const auto campo = [&](const char* nome) -> const json::Json* {
    auto it = j->find(nome);
    return it == j->end() || it->is_null() ? nullptr : &*it;
  };
  std::optional<std::string> placa, versao, data;
  std::optional<bool> uefi, secure;
  const auto texto = [&](const char* nome, std::optional<std::string>& destino) {
    const auto* v = campo(nome);
    if (!v) return true;
    if (!v->is_string()) return false;
    destino = v->get<std::string>();
    return true;
  };
  const auto booleano = [&](const char* nome, std::optional<bool>& destino) {
    const auto* v = campo(nome);
    if (!v) return true;
    if (!v->is_boolean()) return false;
    destino = v->get<bool>();
    return true;
  };
  if (!texto("Placa", placa) || !texto("Versao", versao) || !texto("Data", data) || !booleano("Uefi", uefi) ||
      !booleano("Secure", secure))
    return std::nullopt;
  LeituraDaPlaca l;
  if (placa) {
    const std::string_view p = acesso::aparar_brancos(*placa);
    if (!p.empty()) l.placa_mae = std::string(p);
  }
  l.versao_da_bios = se_tem_texto(versao);
  l.data_da_bios = se_tem_texto(data);
  l.uefi = uefi;
  l.secure_boot = secure;
  if (!l.uefi) l.lacunas.emplace_back(SEM_MODO);
  return l;
}

LeituraDaPlaca ler_placa_e_bios() {
  auto r = acesso::rodar_powershell(SCRIPT_DO_GUIA_DA_BIOS, LIMITE_DA_SONDA_DA_BIOS_S);
  if (!r || !r->sucesso) return leitura_sem_placa();
  if (auto l = leitura_da_saida(r->saida_padrao)) return std::move(*l);
  return leitura_sem_placa();
}

std::vector<PassoDaBios> montar_passos_da_bios(const LeituraDaPlaca& leitura, bool memoria_abaixo, bool rebar_desligado,
                                               bool amd) {
  using enum FaseDoPasso;
  std::vector<PassoDaBios> p;
  p.push_back(passo(
      "xmp", UsarOQueTem, "Perfil de velocidade da memória (XMP, EXPO ou DOCP)",
      "Costuma estar na primeira tela do modo avançado, ou em \"OC\" / \"Ai Tweaker\" / \"Extreme Tweaker\", como uma "
      "lista com \"Disabled\" e \"Profile 1\".",
      "Os pentes de memória são vendidos com uma velocidade na embalagem e ligam numa velocidade menor, padrão do "
      "processador. O perfil é a instrução que o próprio pente carrega para rodar no que foi anunciado. Ligar isso não é "
      "overclock: é parar de usar abaixo do que foi pago.",
      "Em pente vendido em par, quase nunca dá problema. Se a máquina não ligar, ela volta sozinha para o padrão depois "
      "de algumas tentativas — e dá para forçar tirando a bateria da placa-mãe por um minuto, com o computador desligado "
      "da tomada.",
      memoria_abaixo));
  p.push_back(passo(
      "rebar", UsarOQueTem, "Resizable BAR / Smart Access Memory",
      "Em \"PCI Subsystem Settings\" ou \"Advanced\". Exige \"Above 4G Decoding\" ligado junto, e a placa precisa estar "
      "em modo UEFI.",
      "Deixa o processador enxergar a memória da placa de vídeo inteira de uma vez, em vez de em pedaços de 256 MB. Em "
      "parte dos jogos rende alguns por cento; em outros não muda nada, e em alguns poucos custa.",
      "É uma opção de ligar e desligar, e volta do mesmo jeito. Como o ganho varia por jogo, meça antes e depois — o "
      "QUELMO guarda as duas medições.",
      rebar_desligado));
  if (leitura.uefi == false)
    p.push_back(passo(
        "csm", UsarOQueTem, "Sair do modo Legacy (CSM)",
        "Em \"Boot\", como \"CSM\" ou \"Compatibility Support Module\".",
        "Esta máquina está iniciando em modo de compatibilidade com BIOS antiga. Nesse modo o Resizable BAR não funciona, "
        "o Secure Boot não liga, e recursos de segurança do Windows 11 ficam indisponíveis.",
        "ESTE É O PASSO MAIS DELICADO DA FASE 1: se o Windows foi instalado em modo Legacy, mudar para UEFI sem converter "
        "o disco faz a máquina não iniciar. A conversão existe e é feita pela ferramenta mbr2gpt do próprio Windows, "
        "mas ela pede backup antes. Não faça isso com pressa, e não faça sem cópia dos seus arquivos.",
        true));
  if (amd) {
    p.push_back(passo(
        "pbo", Documentado, "Precision Boost Overdrive (PBO) em Auto",
        "Em \"AMD Overclocking\" → \"Precision Boost Overdrive\".",
        "Deixa o processador usar a folga térmica e elétrica que a placa oferece, dentro dos limites que a própria AMD "
        "define. Em Auto, quem decide continua sendo o processador — o que muda é o teto que ele pode usar.",
        "Em Auto é reversível numa opção e não força tensão nenhuma. Ele esquenta mais e consome mais, então num gabinete "
        "mal ventilado o ganho pode virar zero. Meça a temperatura depois.",
        false));
    p.push_back(passo(
        "curve_optimizer", ExigeTeste, "Curve Optimizer",
        "Dentro do PBO, como \"Curve Optimizer\", por núcleo ou para todos.",
        "Reduz a tensão que o processador pede em cada ponto da curva de frequência. Menos tensão é menos calor, e menos "
        "calor costuma virar frequência mais alta sustentada. É o ajuste com melhor relação entre esforço e ganho nos "
        "Ryzen — e o mais fácil de fazer errado.",
        "O QUELMO NÃO DÁ NÚMERO AQUI, e isso é deliberado: cada chip aceita um limite diferente, e um valor copiado de um "
        "vídeo produz uma máquina que passa em teste de estresse e trava no jogo, semanas depois, sem ninguém ligar as "
        "duas coisas. Se for fazer: comece conservador, teste horas, e desfaça ao primeiro travamento — inclusive os que "
        "parecerem não ter relação.",
        false));
  }
  p.push_back(passo(
      "overclock_manual", NaoOrientamos, "Overclock manual de processador ou memória",
      "Não se aplica: o QUELMO não orienta este caminho.",
      "Fixar frequência e tensão à mão, acima do que o fabricante garante.",
      "Não damos números porque não existe número genérico que sirva. O que dá para dizer com honestidade: num PC de "
      "jogo moderno, overclock manual de processador rende pouco perto do que o próprio turbo já faz, e cobra em calor, "
      "consumo e estabilidade. Se o seu objetivo é FPS, as fases 1 e 2 têm mais a entregar.",
      false));
  std::string onde = "No site do fabricante da placa, procurando pelo modelo exato";
  if (leitura.placa_mae) onde += " — o desta máquina é " + *leitura.placa_mae;
  onde += ".";
  p.push_back(passo(
      "atualizar_bios", UltimoRecurso, "Atualizar a BIOS", std::move(onde),
      "Corrige defeitos e acrescenta compatibilidade. Não é manutenção de rotina e raramente muda desempenho.",
      "O QUELMO NUNCA FAZ ISSO E NUNCA VAI FAZER. Uma queda de energia no meio do processo deixa a máquina sem ligar, e a "
      "recuperação depende de a placa ter um recurso que nem toda placa tem. Só atualize com um motivo nomeado, com o "
      "arquivo baixado do site do fabricante da SUA placa, e nunca com o computador ligado só na tomada da parede sem "
      "nobreak.",
      false));
  std::stable_sort(p.begin(), p.end(), [](const PassoDaBios& a, const PassoDaBios& b) {
    return static_cast<int>(a.fase) < static_cast<int>(b.fase);
  });
  return p;
}

PassoAPassoDaBios passo_a_passo_da_bios() {
  PassoAPassoDaBios g;
  g.leitura = ler_placa_e_bios();
  bool memoria_abaixo = false;
  if (auto achados = checar_memoria_instalada())
    memoria_abaixo = std::any_of(achados->begin(), achados->end(),
                                 [](const AchadoDeHardware& a) { return a.id == "memory_xmp_off"; });
  const bool rebar = checar_resizable_bar().estado == EstadoDoResizableBar::DesligadoESuportado;
  const bool amd = acesso::ler_tipo_da_maquina().fabricante_da_cpu == acesso::FabricanteDaCpu::Amd;
  g.passos = montar_passos_da_bios(g.leitura, memoria_abaixo, rebar, amd);
  return g;
}

json::JsonOrdenado passo_a_passo_para_json(const PassoAPassoDaBios& g) { return json::escrever(g); }

std::optional<std::string> recusa_do_reinicio() {
  if (ha_troca_de_hz_esperando())
    return "Há uma troca de taxa de atualização esperando sua confirmação. Confirme ou desfaça a troca antes de "
           "reiniciar na BIOS.";
  if (mudancas::lote_em_andamento())
    return "O QUELMO está aplicando ou desfazendo mudanças agora. Espere terminar antes de reiniciar na BIOS.";
  return std::nullopt;
}

std::string pergunta_do_reinicio() {
  return "CONFIRMAR:O computador vai reiniciar direto na configuração da BIOS em 5 segundos. Salve o que estiver "
         "aberto antes de confirmar.";
}

Resultado<void> reiniciar_na_bios() {
  // Only the system folder's shutdown.exe: a program of that name elsewhere on the path never runs.
  const auto caminho = acesso::caminho_no_system32("shutdown");
  if (!caminho) return falha("Não foi possível achar o shutdown.exe na pasta do sistema do Windows.");
  auto r = acesso::rodar_programa(*caminho, {"/r", "/fw", "/t", "5"}, LIMITE_DO_SHUTDOWN_S);
  if (!r) return std::unexpected(std::move(r.error()));
  if (r->sucesso) return {};
  std::string texto = "O Windows não aceitou reiniciar na BIOS";
  if (const std::string_view erro = acesso::aparar_brancos(r->saida_de_erro); !erro.empty())
    texto += fmt::format(" ({})", erro);
  texto += ". Reinicie e aperte Del ou F2 enquanto a marca da placa aparece.";
  return falha(std::move(texto));
}

}  // namespace quelmo::hardware
