#include "ajustes/leituras.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "acesso/brancos.hpp"
#include "acesso/powershell.hpp"
#include "acesso/programas.hpp"
#include "acesso/registro.hpp"
#include "acesso/resumo_do_sistema.hpp"
#include "base/textos.hpp"
#include "scripts/leituras_dos_ajustes_ps.hpp"
#include "scripts/setters_ps.hpp"
#include "so/plataforma.hpp"
#include "so/registro_do_windows.hpp"

namespace quelmo::ajustes {
namespace {

using mudancas::PreviousValue;
using mudancas::TipoDeValorAnterior;

constexpr std::uint64_t LIMITE_DE_PROGRAMA_S = 60;
constexpr std::uint64_t LIMITE_DE_SCRIPT_S = 120;

std::string_view aparar(std::string_view t) { return acesso::aparar_brancos(t); }

bool e_dword(const Resultado<PreviousValue>& v, std::uint32_t n) {
  return v && v->kind == TipoDeValorAnterior::Dword && v->dword == n;
}

std::optional<std::string> texto_de(const Resultado<PreviousValue>& v) {
  if (v && v->kind == TipoDeValorAnterior::Text) return v->texto;
  return std::nullopt;
}

bool so_digitos(std::string_view t) {
  return !t.empty() && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string substituir(std::string_view modelo, std::string_view marca, std::string_view valor) {
  std::string s(modelo);
  if (const auto p = s.find(marca); p != std::string::npos) s.replace(p, marca.size(), valor);
  return s;
}

// The trimmed output of a script that succeeded and printed something.
std::optional<std::string> saida_aparada(std::string_view script) {
  auto r = acesso::rodar_powershell(script, LIMITE_DE_SCRIPT_S);
  if (!r || !r->sucesso) return std::nullopt;
  const std::string_view t = aparar(r->saida_padrao);
  if (t.empty()) return std::nullopt;
  return std::string(t);
}

// The blank-separated words of a line.
std::vector<std::string_view> palavras(std::string_view linha) {
  std::vector<std::string_view> r;
  std::size_t i = 0;
  const auto branco = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; };
  while (i < linha.size()) {
    while (i < linha.size() && branco(linha[i])) ++i;
    const std::size_t a = i;
    while (i < linha.size() && !branco(linha[i])) ++i;
    if (i > a) r.push_back(linha.substr(a, i - a));
  }
  return r;
}

std::optional<std::string> segunda_palavra(std::string_view linha) {
  const auto p = palavras(linha);
  if (p.size() < 2) return std::nullopt;
  return std::string(p[1]);
}

template <std::size_t N>
bool permitido(const std::string_view (&lista)[N], std::string_view nome) {
  return std::find(std::begin(lista), std::end(lista), nome) != std::end(lista);
}

}  // namespace

// ---- Registry and process ----

PresencaDaChave chave_hklm_existe(std::string_view caminho) {
  auto r = so::registro().existe_chave(so::Raiz::HKLM, caminho);
  if (!r) {
    return r.error() == so::ERRO_ARQUIVO_NAO_ENCONTRADO || r.error() == so::ERRO_CAMINHO_NAO_ENCONTRADO
               ? PresencaDaChave::Ausente
               : PresencaDaChave::Ilegivel;
  }
  return *r ? PresencaDaChave::Presente : PresencaDaChave::Ausente;
}

std::optional<std::string> servico_ausente_da_chave(std::string_view hive, std::string_view caminho) {
  constexpr std::string_view PREFIXO = "SYSTEM\\CurrentControlSet\\Services\\";
  if (hive.size() != 4 || !base::iguais_sem_caixa_ascii(hive, "hklm")) return std::nullopt;
  if (caminho.size() < PREFIXO.size() || !base::iguais_sem_caixa_ascii(caminho.substr(0, PREFIXO.size()), PREFIXO))
    return std::nullopt;
  std::string_view nome = caminho.substr(PREFIXO.size());
  nome = nome.substr(0, nome.find('\\'));
  if (nome.empty()) return std::nullopt;
  if (chave_hklm_existe(fmt::format("SYSTEM\\CurrentControlSet\\Services\\{}", nome)) != PresencaDaChave::Ausente)
    return std::nullopt;
  return std::string(nome);
}

bool processo_elevado_agora() {
  auto r = so::sistema().elevado();
  return r && *r;
}

acesso::ResumoDeHardware fatos_da_maquina() { return acesso::resumo_de_hardware(); }

// ---- Network ----

bool nagle_ja_desligado(const std::vector<std::string>& interfaces) {
  for (const auto& i : interfaces) {
    const std::string chave = fmt::format("{}\\{}", CHAVE_DAS_INTERFACES, i);
    if (!e_dword(acesso::ler_valor_do_registro("HKLM", chave, "TcpAckFrequency"), 1)) return false;
    if (!e_dword(acesso::ler_valor_do_registro("HKLM", chave, "TCPNoDelay"), 1)) return false;
  }
  return true;
}

Resultado<std::vector<std::string>> listar_placas_de_rede_fisicas() {
  auto subchaves = listar_subchaves_do_registro("HKLM", CHAVE_DAS_PLACAS_DE_REDE);
  if (!subchaves) return falha(subchaves.error());
  std::vector<std::string> r;
  for (const auto& s : *subchaves) {
    if (!so_digitos(s)) continue;
    const std::string chave = fmt::format("{}\\{}", CHAVE_DAS_PLACAS_DE_REDE, s);
    auto id = acesso::ler_valor_do_registro("HKLM", chave, "ComponentId");
    if (!id) return falha(id.error());
    const auto t = texto_de(id);
    if (!t) continue;
    const std::string m = base::minusculas_ascii(*t);
    if (m.size() > 3 && (m.starts_with("pci\\") || m.starts_with("usb\\"))) r.push_back(chave);
  }
  return r;
}

Ligado conferir_economia_da_placa_de_rede() {
  auto placas = listar_placas_de_rede_fisicas();
  if (!placas || placas->empty()) return Ligado::NaoSabe;
  for (const auto& p : *placas)
    if (!e_dword(acesso::ler_valor_do_registro("HKLM", p, "PnPCapabilities"), 24)) return Ligado::Nao;
  return Ligado::Sim;
}

std::optional<std::string> ler_parametro_tcp(std::string_view parametro) {
  if (!permitido(mudancas::PARAMETROS_TCP, parametro)) return std::nullopt;
  return saida_aparada(substituir(scripts::LER_TCP, "{{parametro}}", parametro));
}

std::optional<std::string> ler_offload_global(std::string_view recurso) {
  if (!permitido(mudancas::PARAMETROS_DE_OFFLOAD, recurso)) return std::nullopt;
  return saida_aparada(substituir(scripts::LER_OFFLOAD, "{{recurso}}", recurso));
}

Resultado<std::vector<std::string>> listar_placas_com_recurso(std::string_view recurso) {
  std::string_view script;
  if (recurso == "ChecksumOffload") {
    script = scripts::PLACAS_COM_CHECKSUM;
  } else if (recurso == "Lso") {
    script = scripts::PLACAS_COM_LSO;
  } else {
    return falha(fmt::format("{} não é um recurso que o QUELMO muda.", recurso));
  }
  auto r = acesso::rodar_powershell(script, LIMITE_DE_SCRIPT_S);
  if (!r) return falha(r.error());
  if (!r->sucesso) return falha(fmt::format("O Windows não informou o {} das placas de rede.", recurso));
  return ler_nomes_das_placas(r->saida_padrao);
}

std::vector<std::string> ler_nomes_das_placas(std::string_view saida) {
  std::vector<std::string> nomes;
  for (std::string_view l : base::linhas(saida))
    if (const auto t = aparar(l); !t.empty()) nomes.emplace_back(t);
  return nomes;
}

// ---- Power, memory and storage ----

Ligado ler_hibernacao_ligada() {
  auto v = acesso::ler_valor_do_registro("HKLM", "SYSTEM\\CurrentControlSet\\Control\\Power", "HibernateEnabled");
  if (!v) return Ligado::NaoSabe;
  switch (v->kind) {
    case TipoDeValorAnterior::Absent:
    case TipoDeValorAnterior::AbsentKey: return Ligado::Nao;
    case TipoDeValorAnterior::Dword: return v->dword == 1 ? Ligado::Sim : Ligado::Nao;
    default: return Ligado::NaoSabe;
  }
}

Ligado ler_compressao_de_memoria_ligada() {
  const auto t = saida_aparada(mudancas::scripts::LER_COMPRESSAO);
  if (t == "True") return Ligado::Sim;
  if (t == "False") return Ligado::Nao;
  return Ligado::NaoSabe;
}

ArmazenamentoReservado ler_estado_do_armazenamento_reservado() {
  auto r = acesso::rodar_powershell(mudancas::scripts::LER_ARMAZENAMENTO, LIMITE_DE_SCRIPT_S);
  if (!r || !r->sucesso) return ArmazenamentoReservado::NaoRodou;
  const std::string_view t = aparar(r->saida_padrao);
  if (t == "Enabled") return ArmazenamentoReservado::Ligado;
  if (t == "Disabled") return ArmazenamentoReservado::Desligado;
  return ArmazenamentoReservado::OutraResposta;
}

// ---- Boot configuration ----

Resultado<std::string> ler_entrada_de_boot() {
  auto r = acesso::rodar_programa("bcdedit", {"/enum", "{current}"}, LIMITE_DE_PROGRAMA_S);
  if (!r) return falha(r.error());
  if (!r->sucesso) {
    const std::string_view detalhe = aparar(r->saida_de_erro).empty() ? aparar(r->saida_padrao) : aparar(r->saida_de_erro);
    return falha(fmt::format("O bcdedit não conseguiu ler a configuração de inicialização: {}", detalhe));
  }
  return std::move(r->saida_padrao);
}

std::optional<std::string> interpretar_sim_ou_nao(std::string_view token) {
  const std::string t = base::minusculas(aparar(token));
  static constexpr std::string_view SIM[] = {"1", "on", "ja", "si", "yes", "sim", "oui", "sí", "sì", "true"};
  static constexpr std::string_view NAO[] = {"0", "no", "off", "nao", "non", "não", "nein", "false"};
  if (permitido(SIM, t)) return std::string("yes");
  if (permitido(NAO, t)) return std::string("no");
  return std::nullopt;
}

Resultado<std::vector<mudancas::LimiteDeBoot>> ler_limites_de_boot_lidos() {
  auto entrada = ler_entrada_de_boot();
  if (!entrada) return falha(entrada.error());
  std::vector<mudancas::LimiteDeBoot> r;
  std::string_view resto = *entrada;
  while (auto l = mudancas::interpretar_limite_de_boot(resto)) r.push_back(std::move(*l));
  return r;
}

std::optional<std::string> linha_de_boot(std::string_view entrada, std::string_view elemento, std::size_t minimo) {
  for (std::string_view l : base::linhas(entrada)) {
    const std::string m = base::minusculas_ascii(aparar(l));
    if (m.size() >= minimo && m.starts_with(elemento)) return std::string(aparar(l));
  }
  return std::nullopt;
}

std::optional<std::string> ler_relogio_de_plataforma() {
  auto entrada = ler_entrada_de_boot();
  if (!entrada) return std::nullopt;
  const auto linha = linha_de_boot(*entrada, "useplatformclock", 16);
  if (!linha) return std::nullopt;
  const auto p = segunda_palavra(*linha);
  return p ? interpretar_sim_ou_nao(*p) : std::nullopt;
}

std::optional<std::string> ler_tipo_do_hipervisor() {
  auto entrada = ler_entrada_de_boot();
  if (!entrada) return std::nullopt;
  const auto linha = linha_de_boot(*entrada, "hypervisorlaunchtype", 20);
  if (!linha) return std::nullopt;
  const auto p = segunda_palavra(*linha);
  if (!p) return std::nullopt;
  const std::string t = base::minusculas(*p);
  static constexpr std::string_view LIGADO[] = {"on", "ativado", "activé", "aktiviert"};
  static constexpr std::string_view DESLIGADO[] = {"off", "desativado", "désactivé", "deaktiviert"};
  static constexpr std::string_view AUTOMATICO[] = {"auto", "automatico", "automático", "automatique", "automatisch"};
  if (permitido(LIGADO, t)) return std::string("on");
  if (permitido(DESLIGADO, t)) return std::string("off");
  if (permitido(AUTOMATICO, t)) return std::string("auto");
  return std::nullopt;
}

ValorDeBootLido ler_valor_de_boot_lido(std::string_view nome) {
  auto entrada = ler_entrada_de_boot();
  if (!entrada) return BootNaoLido{};
  for (std::string_view l : base::linhas(*entrada)) {
    const auto p = palavras(l);
    if (p.empty() || base::minusculas_ascii(p[0]) != nome) continue;
    const std::string valor = p.size() > 1 ? base::minusculas(p[1]) : std::string();
    return interpretar_sim_ou_nao(valor).value_or(valor);
  }
  return BootAusente{};
}

// ---- Graphics, accessibility, windowed games ----

std::vector<std::string> listar_chaves_msi_da_placa_de_video() {
  constexpr std::string_view PCI = "SYSTEM\\CurrentControlSet\\Enum\\PCI";
  static constexpr std::string_view DRIVERS[] = {"nvlddmkm", "amdkmdag", "amdkmdap", "igfx", "iigd"};
  std::vector<std::string> r;
  auto dispositivos = listar_subchaves_do_registro("HKLM", PCI);
  if (!dispositivos) return r;
  for (const auto& d : *dispositivos) {
    const std::string chave_do_dispositivo = fmt::format("{}\\{}", PCI, d);
    auto instancias = listar_subchaves_do_registro("HKLM", chave_do_dispositivo);
    if (!instancias) continue;
    for (const auto& i : *instancias) {
      const std::string chave = fmt::format("{}\\{}", chave_do_dispositivo, i);
      const auto servico = texto_de(acesso::ler_valor_do_registro("HKLM", chave, "Service"));
      if (!servico) continue;
      const std::string m = base::minusculas_ascii(*servico);
      if (std::any_of(std::begin(DRIVERS), std::end(DRIVERS), [&](std::string_view p) { return m.starts_with(p); }))
        r.push_back(chave + "\\Device Parameters\\Interrupt Management\\MessageSignaledInterruptProperties");
    }
  }
  return r;
}

Ligado conferir_modo_msi() {
  const auto chaves = listar_chaves_msi_da_placa_de_video();
  if (chaves.empty()) return Ligado::NaoSabe;
  for (const auto& c : chaves)
    if (!e_dword(acesso::ler_valor_do_registro("HKLM", c, "MSISupported"), 1)) return Ligado::Nao;
  return Ligado::Sim;
}

Resultado<std::vector<std::string>> listar_chaves_da_placa_nvidia() {
  auto subchaves = listar_subchaves_do_registro("HKLM", so::CHAVE_DA_CLASSE_DE_VIDEO);
  if (!subchaves) return falha(subchaves.error());
  std::vector<std::string> r;
  for (const auto& s : *subchaves) {
    if (s.size() != 4 || !so_digitos(s)) continue;
    const std::string chave = fmt::format("{}\\{}", so::CHAVE_DA_CLASSE_DE_VIDEO, s);
    const auto fornecedor = texto_de(acesso::ler_valor_do_registro("HKLM", chave, "ProviderName")).value_or("");
    if (base::minusculas_ascii(fornecedor).find("nvidia") != std::string::npos) r.push_back(chave);
  }
  return r;
}

Resultado<ClockDaPlaca> ler_clock_maximo_da_placa() {
  auto chaves = listar_chaves_da_placa_nvidia();
  if (!chaves) return falha(chaves.error());
  if (chaves->empty()) return ClockDaPlaca::SemPlaca;
  for (const auto& c : *chaves)
    if (!e_dword(acesso::ler_valor_do_registro("HKLM", c, "DisableDynamicPstate"), 1)) return ClockDaPlaca::Desligado;
  return ClockDaPlaca::Ligado;
}

std::optional<std::uint32_t> ler_flags_da_tecla(std::string_view caminho) {
  const auto t = texto_de(acesso::ler_valor_do_registro("HKCU", caminho, "Flags"));
  if (!t) return std::nullopt;
  return mudancas::ler_numero_anterior(*t);
}

std::vector<std::string> teclas_de_acessibilidade_ligadas() {
  std::vector<std::string> r;
  for (const auto& t : TECLAS_DE_ACESSIBILIDADE)
    if (const auto f = ler_flags_da_tecla(t.caminho); f && (*f & 1u)) r.emplace_back(t.rotulo);
  return r;
}

Resultado<AjusteDeJanelas> ler_ajuste_de_janelas() {
  auto build = acesso::ler_valor_do_registro("HKLM", "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", "CurrentBuildNumber");
  if (!build) return falha(build.error());
  const auto numero = texto_de(build).and_then([](const std::string& t) { return mudancas::ler_numero_anterior(t); });
  if (!numero) return falha("não deu para ler a versão do Windows");
  if (*numero < 22000) return AjusteDeJanelas::NaoEWindows11;
  auto v = acesso::ler_valor_do_registro("HKCU", CHAVE_DAS_PREFERENCIAS_DE_GPU, VALOR_DAS_PREFERENCIAS_DE_GPU);
  if (!v) return falha(v.error());
  const std::string texto = texto_de(v).value_or("");
  std::string_view resto = texto;
  while (true) {
    const auto fim = resto.find(';');
    const std::string_view peca = resto.substr(0, fim);
    if (const auto igual = peca.find('='); igual != std::string_view::npos) {
      if (aparar(peca.substr(0, igual)) == "SwapEffectUpgradeEnable")
        return aparar(peca.substr(igual + 1)) == "1" ? AjusteDeJanelas::Ligado : AjusteDeJanelas::Desligado;
    }
    if (fim == std::string_view::npos) break;
    resto.remove_prefix(fim + 1);
  }
  return AjusteDeJanelas::Desligado;
}

}  // namespace quelmo::ajustes
