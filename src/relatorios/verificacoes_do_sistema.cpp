/*
 * Turns registry values, PowerShell output and the active power plan into findings about security
 * virtualization, Intel APO, Intel microcode and two-block X3D processors. Each checar_ function
 * gathers the readings and passes them to an achados_ function, which holds the decision.
 * PowerShell is started only after a cheaper reading shows that its answer matters. An empty
 * vector means the check concluded with nothing to report, while std::unexpected means it could
 * not conclude; only the virtualization and microcode checks use the latter.
 */
#include "relatorios/verificacoes_do_sistema.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <span>

#include "acesso/brancos.hpp"
#include "acesso/powershell.hpp"
#include "acesso/programas.hpp"
#include "acesso/registro.hpp"
#include "base/json.hpp"
#include "base/textos.hpp"
#include "energia/powercfg.hpp"
#include "hardware/ficha_da_bios.hpp"
#include "relatorios/saida_do_powershell.hpp"
#include "scripts/conflitos_ps.hpp"

namespace quelmo::relatorios {
namespace {

// Key of the first logical processor; its name is taken to describe the whole machine.
constexpr std::string_view CHAVE_DO_PROCESSADOR = R"(HARDWARE\DESCRIPTION\System\CentralProcessor\0)";

// Plain ASCII ranges, independent of the locale. It marks where a model token ends, for instance
// at a space or a bracket.
bool letra_ou_digito(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// Folds a failed read and a value of another type into nullopt. Callers that must report the read
// error, such as achados_do_microcodigo, take the Resultado itself instead.
std::optional<std::string> texto_do_registro(const Resultado<mudancas::PreviousValue>& v) {
  if (!v || v->kind != mudancas::TipoDeValorAnterior::Text) return std::nullopt;
  return v->texto;
}

// Searches the lowercased name, so "AMD Ryzen 9 7950X3D 16-Core Processor" matches. A 7800X3D does
// not: it has a single block, so there is no wrong one to land on.
bool x3d_de_dois_blocos(std::string_view processador) {
  const std::string nome = base::minusculas(processador);
  for (std::string_view m : {"7900x3d", "7950x3d", "9900x3d", "9950x3d"})
    if (nome.find(m) != std::string::npos) return true;
  return false;
}

}  // namespace

// Accepts one leading '+' and then digits alone: "+12" gives 12, while "", "+", "-1" and "1 2"
// give nullopt. Surrounding blanks are refused too, so callers must trim first.
std::optional<std::uint64_t> ler_contagem_decimal(std::string_view texto) {
  if (texto.starts_with('+')) texto.remove_prefix(1);
  if (texto.empty()) return std::nullopt;
  for (char c : texto)
    if (c < '0' || c > '9') return std::nullopt;
  std::uint64_t n = 0;
  const auto [fim, erro] = std::from_chars(texto.data(), texto.data() + texto.size(), n);
  // A number too large for 64 bits ends here: from_chars reports out of range, and the result is
  // nullopt rather than a clipped count.
  if (erro != std::errc() || fim != texto.data() + texto.size()) return std::nullopt;
  return n;
}

// Three states, three kinds of answer: unknown is an error, not running is an Ok finding, and
// running is split by the service count. The count is looked at only in the last case.
diagnostico::SaidaDaVerificacao achados_da_virtualizacao(ajustes::VbsEmExecucao estado,
                                                         const std::optional<std::string>& contagem) {
  using diagnostico::FixLocation;
  using diagnostico::OrigemDoAchado;
  using diagnostico::Severity;
  if (estado == ajustes::VbsEmExecucao::NaoSabe)
    return std::unexpected(std::string("Não foi possível perguntar ao Windows se a Integridade de Memória está ligada."));
  if (estado == ajustes::VbsEmExecucao::Nao)
    return std::vector{diagnostico::correcao_do_achado(OrigemDoAchado::Firmware, "vbs_off",
                                                       "Virtualização de segurança desligada",
                                                       "VBS não está em execução.", "", Severity::Ok, FixLocation::None)};
  // A missing or unreadable count becomes 1, not 0. Only a 0 that was really read may lead to the
  // advice that turning VBS off costs no protection; text such as "abc" leads to vbs_running
  // instead.
  const std::uint64_t n = contagem ? ler_contagem_decimal(*contagem).value_or(1) : 1;
  if (n == 0)
    return std::vector{diagnostico::correcao_do_achado(
        OrigemDoAchado::Firmware, "vbs_sem_uso", "Virtualização de segurança ligada sem nada usando",
        "VBS ativa e em execução, com 0 serviços de segurança rodando em cima dela.",
        "Este é o caso incomum em que desligar o VBS não custa proteção: nenhum serviço está usando a virtualização, "
        "então a máquina paga o preço em desempenho sem receber nada em troca. Ainda assim é você quem decide — se "
        "você usa ou pretende usar Hyper-V, WSL ou Sandbox, eles dependem disto.",
        Severity::Important, FixLocation::Software)};
  return std::vector{diagnostico::correcao_do_achado(
      OrigemDoAchado::Firmware, "vbs_running", "Virtualização de segurança ligada",
      fmt::format("VBS ativa e em execução, com {} serviço(s) de segurança usando.", n),
      "Custa desempenho em jogos, mais em processadores de 8ª a 10ª geração. A vazezevção \"Desligar virtualização de "
      "segurança\" desliga — leia o aviso de segurança antes, porque aqui você perde proteção real que está em uso. Se "
      "você nunca ligou isto: a partir de outubro de 2026 o Windows 11 liga a Integridade de Memória sozinho, por "
      "atualização, nos PCs compatíveis. Quem já tinha desligado continua desligado, diz a Microsoft.",
      Severity::Important, FixLocation::Software)};
}

diagnostico::SaidaDaVerificacao checar_virtualizacao_de_seguranca() {
  const auto estado = ajustes::vbs_em_execucao();
  // Without VBS running the service count has no bearing on the answer, so the PowerShell call is
  // skipped.
  if (estado != ajustes::VbsEmExecucao::Sim) return achados_da_virtualizacao(estado, std::nullopt);
  return achados_da_virtualizacao(estado, ler_saida_aparada_do_powershell(scripts::SERVICOS_DO_VBS));
}

}  // namespace quelmo::relatorios

namespace quelmo::relatorios {

// Extracts the model token from the processor name and looks for an exact match in one of the two
// lists. "Intel(R) Core(TM) i9-14900K" gives 14900k, which is listed; an i9-14900T gives 14900t,
// which is not. Names without "intel" are refused at once.
bool apo_suportado(std::string_view nome_do_processador) {
  static constexpr std::string_view COM_PLUS[] = {"270k", "250k", "250kf", "290hx", "270hx"};
  static constexpr std::string_view SEM_PLUS[] = {"14900k", "14900kf", "14900ks", "14900hx", "14700k", "14700kf",
                                                  "14700hx", "14600k", "14600kf", "285k",   "265k",    "245k",
                                                  "265kf",  "245kf",   "285hx",   "275hx",  "265hx",   "255hx",
                                                  "245hx",  "235hx",   "356h",    "386h"};
  const std::string nome = base::minusculas(nome_do_processador);
  if (nome.find("intel") == std::string::npos) return false;
  std::size_t inicio = std::string::npos;
  for (std::string_view p : {"i9-", "i7-", "i5-"})
    if (const auto i = nome.find(p); i != std::string::npos) {
      // The model starts right after the prefix, so "i9-14900k" leaves the index on the 1.
      inicio = i + p.size();
      break;
    }
  if (inicio == std::string::npos) {
    const auto u = nome.find("ultra ");
    if (u == std::string::npos) return false;
    // The second word after "ultra ": ultra 9 285k → 285k.
    std::size_t i = u + 6;
    // Counts words after "ultra ", skipping runs of blanks. In "ultra 9 285k" the 9 is word one
    // and 285k is word two, where the token starts; a name that ends earlier leaves inicio at npos
    // and is refused.
    int palavra = 0;
    while (i < nome.size()) {
      while (i < nome.size() && std::isspace(static_cast<unsigned char>(nome[i]))) ++i;
      if (i >= nome.size()) break;
      if (++palavra == 2) {
        inicio = i;
        break;
      }
      while (i < nome.size() && !std::isspace(static_cast<unsigned char>(nome[i]))) ++i;
    }
    if (inicio == std::string::npos) return false;
  }
  std::size_t fim = inicio;
  while (fim < nome.size() && letra_ou_digito(nome[fim])) ++fim;
  // The view points into nome, so it is valid only while that string lives and stays unchanged.
  const std::string_view token = std::string_view(nome).substr(inicio, fim - inicio);
  if (token.empty()) return false;
  // "plus" is a separate word after the model and so never part of the token. It selects the list
  // instead: "ultra 7 270k plus" matches, but 270k without it is sought in the other list and
  // fails.
  const bool plus = nome.find("plus") != std::string::npos;
  // The spans give both arrays one type; arrays of different lengths could not be the two branches
  // of the conditional.
  for (auto t : plus ? std::span<const std::string_view>(COM_PLUS) : std::span<const std::string_view>(SEM_PLUS))
    if (t == token) return true;
  return false;
}

diagnostico::SaidaDaVerificacao achados_do_apo(const std::optional<std::string>& processador,
                                               std::optional<std::uint32_t> build,
                                               const std::optional<std::string>& dispositivo) {
  std::vector<diagnostico::AchadoDaMaquina> r;
  // 22000 is the first Windows 11 build. An unknown processor or build gives no finding rather
  // than an error.
  if (!processador || !apo_suportado(*processador) || !build || *build < 22000) return r;
  // Only the exact answer "nao" counts as a missing driver. A failed probe arrives as nullopt and
  // stays silent, so it is not mistaken for an absent device.
  if (!dispositivo || *dispositivo != "nao") return r;
  r.push_back(diagnostico::correcao_do_achado(
      diagnostico::OrigemDoAchado::Prontidao, "apo_sem_driver",
      "Intel Application Optimization disponível e não instalado",
      fmt::format("O {} está na lista validada da Intel, e o driver Intel Dynamic Tuning não aparece no Gerenciador "
                  "de Dispositivos.",
                  acesso::aparar_brancos(*processador)),
      "O APO chega pelo driver Intel Dynamic Tuning Technology (11405 ou mais novo), baixado do site da sua placa-mãe, "
      "com a opção ligada na BIOS. A Intel diz que ele rende nos jogos da lista dela; nos outros não muda nada. O "
      "QUELMO não instala driver.",
      diagnostico::Severity::Important, diagnostico::FixLocation::Software));
  return r;
}

diagnostico::SaidaDaVerificacao checar_apo_da_intel() {
  const auto processador = texto_do_registro(acesso::ler_valor_do_registro("HKLM", CHAVE_DO_PROCESSADOR, "ProcessorNameString"));
  // Processor and build are tested here as well as in achados_do_apo, so that an ineligible
  // machine does not pay for the PowerShell run.
  if (!processador || !apo_suportado(*processador)) return std::vector<diagnostico::AchadoDaMaquina>{};
  std::optional<std::uint32_t> build;
  if (const auto b = texto_do_registro(acesso::ler_valor_do_registro(
          "HKLM", R"(SOFTWARE\Microsoft\Windows NT\CurrentVersion)", "CurrentBuildNumber"))) {
    const std::string_view t = acesso::aparar_brancos(*b);
    std::uint32_t n = 0;
    const auto [fim, erro] = std::from_chars(t.data(), t.data() + t.size(), n);
    // The whole trimmed text must be a number: "22631" is taken, while "22631x" leaves the build
    // unknown and ends the check without a finding.
    if (!t.empty() && erro == std::errc() && fim == t.data() + t.size()) build = n;
  }
  if (!build || *build < 22000) return std::vector<diagnostico::AchadoDaMaquina>{};
  std::optional<std::string> dispositivo;
  // The output is trimmed because achados_do_apo compares it exactly, and a trailing line break
  // would defeat the match.
  if (const auto e = acesso::rodar_powershell(scripts::DISPOSITIVO_DO_APO, 120); e && e->sucesso)
    dispositivo = std::string(acesso::aparar_brancos(e->saida_padrao));
  return achados_do_apo(processador, build, dispositivo);
}

// The order of the tests decides what counts as an error. The name is judged first, so a processor
// that is not Intel gets an empty answer even if its other two values could not be read; on Intel
// a failed read of either one is passed on as the error.
diagnostico::SaidaDaVerificacao achados_do_microcodigo(const Resultado<mudancas::PreviousValue>& nome,
                                                       const Resultado<mudancas::PreviousValue>& identificador,
                                                       const Resultado<mudancas::PreviousValue>& revisao) {
  using mudancas::TipoDeValorAnterior;
  if (!nome) return std::unexpected(nome.error());
  if (nome->kind != TipoDeValorAnterior::Text) return std::unexpected(std::string("o registro não diz qual é o processador"));
  if (base::minusculas(nome->texto).find("intel") == std::string::npos) return std::vector<diagnostico::AchadoDaMaquina>{};
  if (!identificador) return std::unexpected(identificador.error());
  if (!revisao) return std::unexpected(revisao.error());
  std::optional<std::uint32_t> modelo;
  if (identificador->kind == TipoDeValorAnterior::Text) modelo = hardware::modelo_do_identificador(identificador->texto);
  std::optional<std::uint32_t> microcodigo;
  // The size test guards the reads up to b[7] below.
  if (revisao->kind == TipoDeValorAnterior::Binary && revisao->bytes.size() >= 8) {
    const auto& b = revisao->bytes;
    // The revision is taken from the upper four bytes, lowest first: 2F 01 00 00 in b[4] to b[7]
    // gives 0x2F | 0x01 << 8 = 0x12F. The cast keeps the top byte's shift unsigned; as an int, a
    // byte of 0x80 or more would reach the sign bit.
    const std::uint32_t n = b[4] | (b[5] << 8) | (b[6] << 16) | (static_cast<std::uint32_t>(b[7]) << 24);
    // Zero is treated as not read, so it ends in the error below instead of being compared as a
    // very old revision.
    if (n != 0) microcodigo = n;
  }
  if (!modelo || !microcodigo)
    return std::unexpected(std::string("não deu para ler o modelo do chip ou o microcódigo"));
  hardware::LeituraDoFirmware leitura;
  leitura.cpu = std::string(acesso::aparar_brancos(nome->texto));
  leitura.modelo = modelo;
  leitura.microcodigo = microcodigo;
  // The processor check can return other kinds of defect; those are skipped here and the first
  // old-microcode entry becomes the one finding.
  for (const auto& d : hardware::checar_processador_intel(leitura)) {
    if (d.tipo != hardware::DefeitoConhecido::Tipo::MicrocodigoIntelAntigo) continue;
    return std::vector{diagnostico::correcao_do_achado(
        diagnostico::OrigemDoAchado::Firmware, "microcodigo_intel_antigo", "BIOS sem a correção de instabilidade da Intel",
        fmt::format("O microcódigo carregado é o 0x{:X}; a correção da Intel é o 0x12F.", d.valor),
        "Processadores de mesa da 13ª e 14ª geração com o chip Raptor Lake, como este, degradam com o tempo sem essa "
        "correção. Ela chega por atualização de BIOS, na página oficial da sua placa-mãe. A aba BIOS mostra o modelo da "
        "placa.",
        diagnostico::Severity::Critical, diagnostico::FixLocation::Bios)};
  }
  // Reached with model and revision both read and no such defect: a concluded check, unlike the
  // errors above.
  return std::vector<diagnostico::AchadoDaMaquina>{};
}

diagnostico::SaidaDaVerificacao checar_microcodigo_intel() {
  // The three results go in unopened, so that their read errors reach achados_do_microcodigo.
  return achados_do_microcodigo(acesso::ler_valor_do_registro("HKLM", CHAVE_DO_PROCESSADOR, "ProcessorNameString"),
                                acesso::ler_valor_do_registro("HKLM", CHAVE_DO_PROCESSADOR, "Identifier"),
                                acesso::ler_valor_do_registro("HKLM", CHAVE_DO_PROCESSADOR, "Update Revision"));
}

}  // namespace quelmo::relatorios

namespace quelmo::relatorios {

// Text that does not parse comes back as an error, which achados_do_x3d treats as knowing nothing
// about the service or the Game Bar.
Resultado<SondaDoX3d> ler_sonda_do_x3d(std::string_view saida) {
  return json::ler_texto<SondaDoX3d>(saida, [](const json::Valor& v) -> Resultado<SondaDoX3d> {
    json::LeitorDeObjeto l(v, "struct Bruto with 2 elements");
    SondaDoX3d s;
    s.servico = l.opcional<std::string>("Servico");
    s.game_bar = l.opcional<bool>("GameBar");
    return l.concluir(std::move(s));
  });
}

// Collects reasons and reports them in a single finding, joined by "; ". A reading that failed or
// is absent adds no reason, so with no probe and no power plan the answer is empty even on a
// matching processor.
diagnostico::SaidaDaVerificacao achados_do_x3d(const std::optional<std::string>& processador,
                                               const Resultado<SondaDoX3d>& sonda,
                                               const std::optional<std::string>& powercfg) {
  std::vector<diagnostico::AchadoDaMaquina> r;
  if (!processador || !x3d_de_dois_blocos(*processador)) return r;
  std::vector<std::string> motivos;
  if (sonda && sonda->servico && *sonda->servico != "Running")
    motivos.emplace_back("o serviço 3D V-Cache Performance Optimizer da AMD não está rodando");
  // An absent value does not equal false, so only an explicit "not installed" counts.
  if (sonda && sonda->game_bar == false) motivos.emplace_back("a Xbox Game Bar não está instalada");
  if (powercfg) {
    // This is the GUID of Windows' Balanced plan. The GUID read is lowercased first because the
    // constant is in lowercase; output without a GUID adds no reason.
    if (const auto guid = energia::extrair_guid(*powercfg);
        guid && base::minusculas_ascii(*guid) != "381b4222-f694-41f0-9685-ff5bb260df2e") {
      // powercfg prints the plan's name beside its GUID, so the whole output is searched, in
      // uppercase to ignore the case of the name.
      if (base::maiusculas_ascii(*powercfg).find("QUELMO") != std::string::npos)
        motivos.emplace_back(
            "o plano ativo é o QUELMO, uma cópia do Equilibrado com ajustes, e a AMD recomenda o Equilibrado original");
      else
        motivos.emplace_back("o plano de energia ativo não é o Equilibrado do Windows");
    }
  }
  if (motivos.empty()) return r;
  r.push_back(diagnostico::correcao_do_achado(
      diagnostico::OrigemDoAchado::Prontidao, "x3d_bloco_errado",
      "O jogo pode estar rodando no bloco de núcleos sem o cache 3D",
      fmt::format("No {}: {}.", acesso::aparar_brancos(*processador), base::juntar(motivos, "; ")),
      "Nestes processadores só um dos dois blocos tem o cache 3D, e quem manda o jogo para ele é o serviço da AMD com a "
      "Game Bar. Instale o driver de chipset mais novo do site da AMD, mantenha a Xbox Game Bar instalada, e use o "
      "plano Equilibrado, que é o que a AMD recomenda.",
      diagnostico::Severity::Important, diagnostico::FixLocation::Software));
  return r;
}

diagnostico::SaidaDaVerificacao checar_x3d_de_dois_blocos() {
  const auto processador =
      texto_do_registro(acesso::ler_valor_do_registro("HKLM", CHAVE_DO_PROCESSADOR, "ProcessorNameString"));
  if (!processador) return std::vector<diagnostico::AchadoDaMaquina>{};
  // Only a two-block processor is worth the probes.
  if (!x3d_de_dois_blocos(*processador)) return std::vector<diagnostico::AchadoDaMaquina>{};
  // Starts as an error, so a PowerShell run that fails simply leaves it that way. The power plan
  // is read separately and can still give a reason on its own.
  Resultado<SondaDoX3d> sonda = std::unexpected(std::string("a sonda falhou"));
  if (const auto e = acesso::rodar_powershell(scripts::SONDA_DO_X3D, 120); e && e->sucesso)
    sonda = ler_sonda_do_x3d(acesso::aparar_brancos(e->saida_padrao));
  std::optional<std::string> powercfg;
  if (auto p = acesso::rodar_comando("powercfg", {"/getactivescheme"}, 60)) powercfg = std::move(*p);
  return achados_do_x3d(processador, sonda, powercfg);
}

}  // namespace quelmo::relatorios
