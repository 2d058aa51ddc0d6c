#include "manutencao/servicos_de_terceiros.hpp"

#include <fmt/format.h>

#include <algorithm>

#include <nlohmann/json.hpp>

#include "acesso/brancos.hpp"
#include "acesso/powershell.hpp"
#include "acesso/programas.hpp"
#include "acesso/registro.hpp"
#include "base/textos.hpp"
#include "manutencao/motivo_da_recusa.hpp"
#include "manutencao/mudanca_anotada.hpp"
#include "mudancas/desfazer.hpp"
#include "mudancas/setters.hpp"
#include "mudancas/validacao.hpp"
#include "scripts/manutencao_ps.hpp"
#include "so/plataforma.hpp"

namespace quelmo::manutencao {
namespace {

constexpr std::string_view PREFIXO_DOS_SERVICOS = "Não consegui ler os serviços do Windows: ";
constexpr std::string_view CHAVE_DOS_SERVICOS = R"(SYSTEM\CurrentControlSet\Services\)";

struct PalavraProtegida {
  std::string_view palavra, motivo;
};
constexpr PalavraProtegida PALAVRAS_PROTEGIDAS[] = {
    {"bitdefender", "antivírus"}, {"defender", "proteção do Windows"}, {"antivir", "antivírus"},
    {"avast", "antivírus"},       {"avg", "antivírus"},                {"kaspersky", "antivírus"},
    {"mcafee", "antivírus"},      {"norton", "antivírus"},             {"eset", "antivírus"},
    {"realtek", "áudio ou rede da placa-mãe"}, {"nvidia", "vídeo"},    {"amd", "vídeo ou chipset"}};

std::unexpected<std::string> formato_inesperado_dos_servicos(std::string_view defeito) {
  return falha(fmt::format("{}a resposta veio num formato inesperado ({})", PREFIXO_DOS_SERVICOS, defeito));
}

std::string barras_invertidas_em_minusculas(std::string_view t) {
  std::string r(t);
  std::replace(r.begin(), r.end(), '/', '\\');
  return base::minusculas(r);
}

// A service's name is one key name under Services: anything that could name another key is left out.
bool nome_de_chave_simples(std::string_view nome) {
  return !nome.empty() && nome.size() <= 256 && nome.find('\\') == std::string_view::npos &&
         std::none_of(nome.begin(), nome.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

int grupo(const ServiceInfo& s) {
  if (s.protegido) return 2;
  return s.start_mode == "Automatic" ? 0 : 1;
}

}  // namespace

std::string pasta_do_windows() {
  auto p = so::sistema().ambiente("SystemRoot");
  if (p && base::utf8_valido(*p)) return *p;
  return R"(C:\Windows)";
}

bool esta_na_pasta_do_windows(std::string_view caminho, std::string_view pasta) {
  std::string_view c = acesso::aparar_brancos(caminho);
  if (c.empty()) return true;
  while (c.starts_with('"')) c.remove_prefix(1);
  return barras_invertidas_em_minusculas(c).starts_with(barras_invertidas_em_minusculas(pasta));
}

std::optional<std::string> protecao_do_servico(std::string_view nome, std::string_view exibicao) {
  const std::string texto = base::minusculas(std::string(nome) + " " + std::string(exibicao));
  for (const auto& [palavra, motivo] : PALAVRAS_PROTEGIDAS)
    if (texto.find(palavra) != std::string::npos)
      return fmt::format("O QUELMO não mexe em serviço de {} — o risco de estragar é maior que qualquer ganho.", motivo);
  return std::nullopt;
}

std::string_view modo_de_inicio(std::uint32_t start) {
  switch (start) {
    case 0:
    case 1: return "Kernel";
    case 2: return "Automatic";
    case 4: return "Disabled";
    default: return "Manual";
  }
}

Resultado<std::vector<RawService>> ler_lista_de_servicos(std::string_view saida) {
  const std::string_view texto = base::aparar_ascii(saida);
  if (texto.empty()) return falha(std::string(PREFIXO_DOS_SERVICOS) + "a consulta não devolveu resposta");
  auto doc = json::analisar(texto);
  if (!doc) return formato_inesperado_dos_servicos(doc.error());
  if (!doc->is_array()) return formato_inesperado_dos_servicos("não veio uma lista de serviços");
  std::vector<RawService> r;
  for (const auto& o : *doc) {
    if (!o.is_object()) return formato_inesperado_dos_servicos("um serviço não veio como objeto");
    RawService s;
    for (auto [chave, destino] : {std::pair{"Name", &s.name}, std::pair{"DisplayName", &s.display_name},
                                  std::pair{"PathName", &s.path_name}, std::pair{"State", &s.state}}) {
      const auto it = o.find(chave);
      if (it == o.end() || it->is_null()) continue;
      if (!it->is_string()) return formato_inesperado_dos_servicos(fmt::format("o campo {} não é texto", chave));
      *destino = it->get<std::string>();
    }
    if (const auto it = o.find("WorkingSetMb"); it != o.end() && !it->is_null()) {
      if (!it->is_number()) return formato_inesperado_dos_servicos("o campo WorkingSetMb não é número");
      s.working_set_mb = it->get<double>();
    }
    if (const auto it = o.find("SharesProcess"); it != o.end() && !it->is_null()) {
      if (!it->is_number_integer()) return formato_inesperado_dos_servicos("o campo SharesProcess não é inteiro");
      s.shares_process = it->get<std::int64_t>();
    }
    r.push_back(std::move(s));
  }
  return r;
}

Resultado<std::vector<RawService>> ler_servicos_do_windows() {
  auto r = acesso::rodar_powershell(scripts::SERVICOS, 120);
  if (!r) return falha(std::string(PREFIXO_DOS_SERVICOS) + r.error());
  if (!r->sucesso) return falha(std::string(PREFIXO_DOS_SERVICOS) + acesso::resumir_comando(motivo_da_recusa(*r)));
  return ler_lista_de_servicos(r->saida_padrao);
}

std::vector<ServiceInfo> montar_servicos_de_terceiros(const std::vector<RawService>& lidos, std::string_view pasta) {
  std::vector<ServiceInfo> lista;
  for (const RawService& s : lidos) {
    if (!s.name || !nome_de_chave_simples(*s.name)) continue;
    const std::string caminho = s.path_name.value_or("");
    if (esta_na_pasta_do_windows(caminho, pasta)) continue;
    auto start = acesso::ler_valor_do_registro("HKLM", std::string(CHAVE_DOS_SERVICOS) + *s.name, "Start");
    if (!start || start->kind != mudancas::TipoDeValorAnterior::Dword) continue;
    ServiceInfo i;
    i.name = *s.name;
    i.display_name = s.display_name.value_or(*s.name);
    i.path = caminho;
    i.start_mode = std::string(modo_de_inicio(start->dword));
    i.running = s.state == std::optional<std::string>("Running");
    if (i.running && s.shares_process == std::optional<std::int64_t>(1)) i.ram_mb = s.working_set_mb;
    i.protegido = protecao_do_servico(i.name, i.display_name);
    lista.push_back(std::move(i));
  }
  std::stable_sort(lista.begin(), lista.end(), [](const ServiceInfo& a, const ServiceInfo& b) {
    if (grupo(a) != grupo(b)) return grupo(a) < grupo(b);
    const double ra = a.ram_mb.value_or(0), rb = b.ram_mb.value_or(0);
    if (ra != rb) return ra > rb;
    return a.display_name < b.display_name;
  });
  return lista;
}

Resultado<std::vector<ServiceInfo>> listar_servicos_de_terceiros() {
  const std::string pasta = pasta_do_windows();
  auto lidos = ler_servicos_do_windows();
  if (!lidos) return falha(std::move(lidos.error()));
  return montar_servicos_de_terceiros(*lidos, pasta);
}

Resultado<TrocaDeInicio> preparar_troca_de_inicio(std::string_view nome, bool automatico) {
  if (!so::sistema().elevado().value_or(false))
    return falha(std::string("Mexer em serviços exige executar como administrador."));
  const std::string pasta = pasta_do_windows();
  auto lidos = ler_servicos_do_windows();
  if (!lidos) return falha(std::move(lidos.error()));
  const auto it = std::find_if(lidos->begin(), lidos->end(), [&](const RawService& s) { return s.name == nome; });
  if (it == lidos->end()) return falha(fmt::format("Serviço {} não existe nesta máquina.", base::citavel(nome)));
  // sc gets the name only once it is one the history could put back.
  if (!mudancas::validar_registro(mudancas::ServiceStartType{std::string(nome), "demand"}))
    return falha(texto_de_nome_sem_volta(nome));
  const std::string exibicao = it->display_name.value_or(std::string(nome));
  if (esta_na_pasta_do_windows(it->path_name.value_or(""), pasta))
    return falha(fmt::format("{} é um serviço do próprio Windows e não é mexido pelo QUELMO.", exibicao));
  if (auto p = protecao_do_servico(nome, exibicao)) return falha(std::move(*p));
  auto atual = mudancas::ler_tipo_de_inicio_do_servico(nome);
  if (!atual) return falha(std::move(atual.error()));
  const std::string desejado = automatico ? "auto" : "demand";
  if (*atual == desejado) return falha(fmt::format("{} já está nesse modo.", exibicao));
  return TrocaDeInicio{{std::string(nome), std::move(*atual)}, desejado};
}

Resultado<mudancas::ServiceStartType> trocar_inicio_do_servico(std::string_view nome, bool automatico) {
  auto troca = preparar_troca_de_inicio(nome, automatico);
  if (!troca) return falha(std::move(troca.error()));
  if (auto m = mudancas::mudar_inicio_do_servico(nome, troca->desejado); !m) return falha(std::move(m.error()));
  return troca->registro;
}

std::string id_de_servico(std::string_view nome) { return fmt::format("service:{}", nome); }

Resultado<mudancas::OptimizationResult> set_service_start(mudancas::HistoricoCarregado& historico,
                                                          std::string_view nome, bool automatico) {
  const std::string id = id_de_servico(nome);
  auto resposta = [&](const mudancas::ChangeRecord& registro, bool aplicado) {
    std::string mensagem =
        aplicado ? fmt::format("{} não sobe mais sozinho no boot. Ele ainda sobe quando o programa pedir.", nome)
                 : fmt::format("{} volta a subir junto com o Windows.", nome);
    return mudancas::resultado_de_uma_mudanca(id, std::string(nome), std::move(mensagem), registro, aplicado);
  };

  if (automatico) {
    if (no_historico(historico, id)) return mudancas::desfazer_do_historico(id, historico);
    auto feito = trocar_inicio_do_servico(nome, true);
    if (!feito) return falha(std::move(feito.error()));
    return resposta(*feito, false);
  }

  auto troca = preparar_troca_de_inicio(nome, false);
  if (!troca) return falha(std::move(troca.error()));
  MudancaAnotada m{id, fmt::format("{} (serviço em Manual)", nome), troca->registro};
  auto feito = mudar_e_registrar(historico, m, [&] { return mudancas::mudar_inicio_do_servico(nome, troca->desejado); });
  if (!feito) return falha(std::move(feito.error()));
  return resposta(m.registro, true);
}

}  // namespace quelmo::manutencao
