#include "acesso/resumo_do_sistema.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>

#include "acesso/brancos.hpp"
#include "acesso/powershell.hpp"
#include "acesso/programas.hpp"
#include "acesso/registro.hpp"
#include "acesso/sondas.hpp"
#include "base/numeros.hpp"
#include "base/textos.hpp"
#include "scripts/sondas_ps.hpp"
#include "so/plataforma.hpp"

namespace quelmo::acesso {
namespace {

constexpr std::string_view VERSAO_ATUAL = R"(SOFTWARE\Microsoft\Windows NT\CurrentVersion)";
constexpr std::string_view OEM = R"(SOFTWARE\Microsoft\Windows\CurrentVersion\OEMInformation)";

using mudancas::TipoDeValorAnterior;

std::optional<std::string> texto_do_registro(std::string_view chave, std::string_view nome) {
  auto v = ler_valor_do_registro("HKLM", chave, nome);
  if (!v || v->kind != TipoDeValorAnterior::Text) return std::nullopt;
  return v->texto;
}

std::optional<std::uint32_t> dword_do_registro(std::string_view chave, std::string_view nome) {
  auto v = ler_valor_do_registro("HKLM", chave, nome);
  if (!v || v->kind != TipoDeValorAnterior::Dword) return std::nullopt;
  return v->dword;
}

bool contem(std::string_view texto, std::string_view parte) { return texto.find(parte) != std::string_view::npos; }

constexpr std::array<std::string_view, 15> MARCAS = {
    "antilag", "atlasos", "atlas os",  "revios",   "revi os",      "ghost spectre", "ghostspectre", "tiny11",
    "tiny10",  "x-lite",  "superlite", "kernelos", "windows lite", "gamer os",      "spectre os",
};

std::string entre_brancos(std::string_view t) { return " " + base::minusculas(t) + " "; }

std::optional<std::size_t> guid_em(std::string_view texto) {
  for (std::size_t i = 0; i + 36 <= texto.size(); ++i)
    if (base::e_guid(texto.substr(i, 36))) return i;
  return std::nullopt;
}

}  // namespace

std::string_view nome_do_fabricante(FabricanteDaCpu f) {
  return json::nome_da_variante_ou(f, "Outro");
}

std::string nome_do_windows(std::string_view produto, std::uint32_t build) {
  constexpr std::string_view DEZ = "Windows 10";
  // "Windows 10" as a whole word: a name such as "Windows 100" is not that product.
  const bool e_dez = produto.starts_with(DEZ) && (produto.size() == DEZ.size() || produto[DEZ.size()] == ' ');
  if (build < 22000 || !e_dez) return std::string(produto);
  return "Windows 11" + std::string(produto.substr(DEZ.size()));
}

TipoDaMaquina tipo_da_maquina_da_saida(std::string_view saida) {
  TipoDaMaquina t;
  std::optional<std::uint32_t> tipo;
  std::uint32_t baterias = 0;
  for (std::string_view linha : base::linhas(saida)) {
    linha = aparar_brancos(linha);
    if (linha.starts_with("TIPO="))
      tipo = base::numero_u32(aparar_brancos(linha.substr(5)));
    else if (linha.starts_with("BATERIAS="))
      baterias = base::numero_u32(aparar_brancos(linha.substr(9))).value_or(0);
  }
  t.tem_bateria = baterias > 0;
  t.notebook = tipo == 2u || t.tem_bateria;
  return t;
}

TipoDaMaquina ler_tipo_da_maquina() {
  TipoDaMaquina t;
  if (auto r = rodar_powershell(scripts::TIPO_DA_MAQUINA, 120); r && r->sucesso)
    t = tipo_da_maquina_da_saida(r->saida_padrao);
  const ResumoDeHardware hw = resumo_de_hardware();
  if (auto b = texto_do_registro(VERSAO_ATUAL, "CurrentBuildNumber"))
    t.build_do_windows = base::numero_u32(aparar_brancos(*b)).value_or(0);
  const std::string cpu = base::minusculas(hw.processador);
  if (contem(cpu, "intel"))
    t.fabricante_da_cpu = FabricanteDaCpu::Intel;
  else if (contem(cpu, "amd") || contem(cpu, "ryzen"))
    t.fabricante_da_cpu = FabricanteDaCpu::Amd;
  t.cpu = hw.processador;
  t.nucleos_logicos = hw.processadores_logicos;
  t.modern_standby = dword_do_registro(R"(SYSTEM\CurrentControlSet\Control\Power)", "CsEnabled") == 1u;
  t.windows11 = t.build_do_windows >= 22000;
  return t;
}

std::optional<WindowsModificado> detectar_windows_modificado() {
  const auto dono = texto_do_registro(VERSAO_ATUAL, "RegisteredOwner");
  const auto organizacao = texto_do_registro(VERSAO_ATUAL, "RegisteredOrganization");
  const auto fabricante = texto_do_registro(OEM, "Manufacturer");
  const auto modelo = texto_do_registro(OEM, "Model");

  std::vector<std::string> candidatos;
  for (const auto* t : {&dono, &organizacao, &fabricante, &modelo}) {
    if (!*t) continue;
    const std::string_view aparado = aparar_brancos(**t);
    if (!aparado.empty()) candidatos.emplace_back(aparado);
  }

  bool modificado = false;
  for (const auto& c : candidatos) {
    const std::string baixo = base::minusculas(c);
    for (auto m : MARCAS) modificado |= contem(baixo, m);
    const std::string cercado = entre_brancos(c);
    modificado |=
        contem(cercado, " os ") && contem(cercado, " by ") && (contem(cercado, " 10") || contem(cercado, " 11"));
  }
  for (const auto* t : {&dono, &organizacao}) {
    if (!*t) continue;
    const std::string baixo = base::minusculas(**t);
    modificado |= contem(baixo, "http://") || contem(baixo, "https://") || contem(baixo, "www.");
  }
  if (!modificado) return std::nullopt;

  std::optional<std::string> nome_do_build;
  for (const auto& c : candidatos) {
    if (contem(entre_brancos(c), " os ")) {
      nome_do_build = c;
      break;
    }
  }
  if (!nome_do_build && modelo && !aparar_brancos(*modelo).empty())
    nome_do_build = std::string(aparar_brancos(*modelo));
  if (!nome_do_build && dono) nome_do_build = *dono;
  if (!nome_do_build) return std::nullopt;
  const std::string texto(aparar_brancos(*nome_do_build));

  WindowsModificado w;
  // " by " is ASCII, so the ASCII lower case keeps every byte where it was.
  const auto by = base::minusculas_ascii(texto).find(" by ");
  if (by != std::string::npos) {
    w.nome = std::string(aparar_brancos(std::string_view(texto).substr(0, by)));
    const std::string_view autor = aparar_brancos(std::string_view(texto).substr(by + 4));
    if (!autor.empty()) w.autor = std::string(autor);
  } else {
    w.nome = texto;
  }
  if (!w.autor && fabricante) {
    const std::string_view f = aparar_brancos(*fabricante);
    if (!f.empty() && !contem(w.nome, f)) w.autor = std::string(f);
  }
  return w;
}

ResumoDoSistema resumo_do_sistema() {
  ResumoDoSistema r;
  const ResumoDeHardware hw = resumo_de_hardware();
  r.maquina = ler_tipo_da_maquina();

  if (auto guid = ler_plano_ativo()) {
    r.guid_do_plano = *guid;
    if (auto lista = rodar_comando("powercfg", {"/list"}, 60)) {
      for (const auto& p : interpretar_lista_de_planos(*lista)) {
        if (base::iguais_sem_caixa_ascii(p.guid, *guid)) {
          r.plano_de_energia = p.nome;
          break;
        }
      }
    }
  }

  r.versao = std::string(VERSAO_DO_QUELMO);
  if (auto produto = texto_do_registro(VERSAO_ATUAL, "ProductName"))
    r.windows = nome_do_windows(*produto, r.maquina.build_do_windows);
  else
    r.windows = std::string(NAO_DEU_PARA_LER);
  const auto build = texto_do_registro(VERSAO_ATUAL, "CurrentBuildNumber");
  const auto ubr = dword_do_registro(VERSAO_ATUAL, "UBR");
  if (build && ubr)
    r.build = fmt::format("{}.{}", *build, *ubr);
  else if (build)
    r.build = *build;
  else
    r.build = std::to_string(r.maquina.build_do_windows);
  r.edicao = texto_do_registro(VERSAO_ATUAL, "EditionID").value_or(std::string(NAO_DEU_PARA_LER));
  if (auto w = detectar_windows_modificado())
    r.windows_modificado = w->autor ? fmt::format("{} ({})", w->nome, *w->autor) : w->nome;
  const auto arquitetura = so::sistema().ambiente("PROCESSOR_ARCHITECTURE");
  r.arquitetura_do_windows =
      arquitetura && base::utf8_valido(*arquitetura) ? *arquitetura : std::string(NAO_DEU_PARA_LER);
  const auto elevado = so::sistema().elevado();
  r.administrador = elevado && *elevado;
  const so::Processador p = so::sistema().processador();
  // No core count (the topology query failed or listed none): the logical count stands in.
  r.nucleos_fisicos = p.fisicos ? std::uint64_t{p.fisicos} : std::uint64_t{p.logicos};
  r.placa_de_video = hw.placa_de_video;
  r.memoria_gb = hw.memoria_gb;
  r.arquitetura_do_processo = "64 bits";
  return r;
}

Resultado<std::string> ler_plano_ativo() {
  auto saida = rodar_comando("powercfg", {"/getactivescheme"}, 60);
  if (!saida) return falha(saida.error());
  if (auto i = guid_em(*saida)) return base::minusculas_ascii(saida->substr(*i, 36));
  return falha("Could not parse active power scheme from: " + *saida);
}

std::vector<PlanoDaLista> interpretar_lista_de_planos(std::string_view saida) {
  std::vector<PlanoDaLista> planos;
  for (std::string_view linha : base::linhas(saida)) {
    const auto i = guid_em(linha);
    if (!i) continue;
    const std::string_view resto = linha.substr(*i + 36);
    const auto abre = resto.find('(');
    const auto fecha = resto.rfind(')');
    if (abre == std::string_view::npos || fecha == std::string_view::npos || fecha < abre) continue;
    planos.push_back(
        {base::minusculas_ascii(linha.substr(*i, 36)), std::string(resto.substr(abre + 1, fecha - abre - 1))});
  }
  return planos;
}

}  // namespace quelmo::acesso
