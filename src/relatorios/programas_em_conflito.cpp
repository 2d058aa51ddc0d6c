#include "relatorios/programas_em_conflito.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "acesso/brancos.hpp"
#include "acesso/powershell.hpp"
#include "acesso/registro.hpp"
#include "base/textos.hpp"
#include "jogos/instalados.hpp"
#include "scripts/conflitos_ps.hpp"
#include "so/arquivo_de_estado.hpp"
#include "so/plataforma.hpp"

namespace quelmo::relatorios {
namespace {

using diagnostico::Severity;

constexpr std::pair<std::string_view, std::string_view> CHAVES_DE_DESINSTALACAO[] = {
    {"HKLM", R"(SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall)"},
    {"HKLM", R"(SOFTWARE\WOW6432Node\Microsoft\Windows\CurrentVersion\Uninstall)"},
    {"HKCU", R"(SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall)"},
};

constexpr std::string_view ANTIVIRUS_W = "os antivírus registrados no Windows";
constexpr std::uint32_t TEMPO_REAL = 0x1000;

void ordenar_sem_repetir(std::vector<std::string>& v) {
  std::sort(v.begin(), v.end());
  v.erase(std::unique(v.begin(), v.end()), v.end());
}

Resultado<std::vector<std::string>> programas_instalados() {
  std::vector<std::string> nomes;
  for (const auto& [hive, chave] : CHAVES_DE_DESINSTALACAO) {
    const auto subchaves = jogos::listar_subchaves_do_registro(hive, chave);
    if (!subchaves) return std::unexpected("Programas instalados: " + subchaves.error());
    for (const auto& s : *subchaves) {
      const auto v = acesso::ler_valor_do_registro(hive, std::string(chave) + "\\" + s, "DisplayName");
      if (!v || v->kind != mudancas::TipoDeValorAnterior::Text) continue;
      std::string nome(acesso::aparar_brancos(v->texto));
      if (nome.empty() || std::find(nomes.begin(), nomes.end(), nome) != nomes.end()) continue;
      nomes.push_back(std::move(nome));
    }
  }
  return nomes;
}

Resultado<std::vector<std::string>> processos_abertos() {
  const auto lista = so::informacao().processos();
  if (!lista) return std::unexpected("Programas abertos: " + base::descricao_do_erro_do_so(lista.error()));
  std::vector<std::string> nomes;
  for (const auto& p : *lista) nomes.push_back(base::minusculas(p.nome));
  ordenar_sem_repetir(nomes);
  return nomes;
}

ConflitoDePrograma item(std::string id, std::string titulo, std::vector<std::string> encontrados, std::string conselho,
                        Severity gravidade) {
  return {std::move(id), std::move(titulo), std::move(encontrados), std::move(conselho), gravidade};
}

int peso(Severity s) { return s == Severity::Critical ? 0 : s == Severity::Important ? 1 : 2; }

}  // namespace

const std::vector<std::string_view>& concorrentes_conhecidos() {
  static const std::vector<std::string_view> v = {"driver booster", "iobit",           "advanced systemcare", "ccleaner",
                                                  "avast cleanup",  "avg tuneup",      "wise care",
                                                  "glary utilities", "razer cortex", "itop"};
  return v;
}

const TabelaDeProcessos& sobreposicoes_conhecidas() {
  static const TabelaDeProcessos t = {{"discord.exe", "Discord"},
                                      {"nvcontainer.exe", "NVIDIA App / GeForce Experience"},
                                      {"rtss.exe", "RivaTuner Statistics Server"},
                                      {"msiafterburner.exe", "MSI Afterburner"},
                                      {"gameoverlayui.exe", "Sobreposição do Steam"},
                                      {"gamebar.exe", "Xbox Game Bar"}};
  return t;
}

const TabelaDeProcessos& sincronizadores_de_nuvem() {
  static const TabelaDeProcessos t = {{"onedrive.exe", "OneDrive"},
                                      {"googledrivefs.exe", "Google Drive"},
                                      {"dropbox.exe", "Dropbox"},
                                      {"megasync.exe", "MEGAsync"},
                                      {"icloudservices.exe", "iCloud"}};
  return t;
}

std::optional<std::string> achar_programa_da_lista(const std::vector<std::string>& nomes, std::size_t& posicao,
                                                   const std::vector<std::string_view>& palavras) {
  while (posicao < nomes.size()) {
    const std::string& nome = nomes[posicao++];
    const std::string baixo = base::minusculas(nome);
    for (auto p : palavras)
      if (baixo.find(p) != std::string::npos) return nome;
  }
  return std::nullopt;
}

std::vector<std::string> filtrar_processos_da_tabela(const std::vector<std::string>& processos,
                                                     const TabelaDeProcessos& tabela) {
  std::vector<std::string> r;
  for (const auto& [exe, nome] : tabela)
    if (std::find(processos.begin(), processos.end(), exe) != processos.end()) r.emplace_back(nome);
  ordenar_sem_repetir(r);
  return r;
}

Resultado<std::vector<std::string>> antivirus_em_tempo_real(const Resultado<acesso::SaidaDoComando>& execucao) {
  if (!execucao) return std::unexpected(fmt::format("Não consegui ler {}: {}", ANTIVIRUS_W, execucao.error()));
  const std::string_view saida = base::aparar_ascii(execucao->saida_padrao);
  if (!execucao->sucesso) {
    std::string_view motivo = base::aparar_ascii(execucao->saida_de_erro);
    if (motivo.empty()) motivo = saida;
    if (motivo.empty()) motivo = "o Windows recusou a consulta";
    return std::unexpected(fmt::format("Não consegui ler {}: {}", ANTIVIRUS_W, acesso::resumir_comando(motivo)));
  }
  if (saida.empty()) return std::unexpected(fmt::format("Não consegui ler {}: a consulta não devolveu resposta", ANTIVIRUS_W));
  // Strictly an array of objects whose two fields, when present, have their own types.
  auto formato = [&](std::string_view porque) -> Resultado<std::vector<std::string>> {
    return std::unexpected(
        fmt::format("Não consegui ler {}: a resposta veio num formato inesperado ({})", ANTIVIRUS_W, porque));
  };
  nlohmann::json lista;
  try {
    lista = nlohmann::json::parse(saida);
  } catch (const nlohmann::json::exception& e) {
    return formato(e.what());
  }
  if (!lista.is_array()) return formato("esperada uma lista");
  struct Bruto {
    std::optional<std::string> nome;
    std::optional<std::uint32_t> estado;
  };
  std::vector<Bruto> brutos;
  for (const auto& el : lista) {
    if (!el.is_object()) return formato("esperado um objeto em cada item");
    Bruto b;
    if (auto n = el.find("displayName"); n != el.end() && !n->is_null()) {
      if (!n->is_string()) return formato("displayName não é texto");
      b.nome = n->get<std::string>();
    }
    if (auto s = el.find("productState"); s != el.end() && !s->is_null()) {
      if (!s->is_number_unsigned() || s->get<std::uint64_t>() > 0xFFFFFFFFull)
        return formato("productState não é um inteiro de 32 bits sem sinal");
      b.estado = static_cast<std::uint32_t>(s->get<std::uint64_t>());
    }
    brutos.push_back(std::move(b));
  }
  std::vector<std::string> ativos;
  for (const auto& b : brutos) {
    if (!b.estado)
      return std::unexpected(std::string(
          "A Central de Segurança do Windows respondeu sem o estado de um dos antivírus, então não dá para dizer "
          "quantos estão varrendo ao mesmo tempo nesta máquina."));
    if (!b.nome) continue;
    if (*b.estado & TEMPO_REAL) ativos.push_back(*b.nome);
  }
  return ativos;
}

ConflitosDeProgramas montar_conflitos(const Resultado<std::vector<std::string>>& instalados,
                                      const Resultado<std::vector<std::string>>& processos,
                                      const Resultado<std::vector<std::string>>& antivirus) {
  ConflitosDeProgramas c;
  if (instalados)
    c.programas_examinados = instalados->size();
  else
    c.falhas_de_leitura.push_back(instalados.error());
  if (!processos) c.falhas_de_leitura.push_back(processos.error());
  if (!antivirus) c.falhas_de_leitura.push_back(antivirus.error());

  if (antivirus && antivirus->size() >= 2)
    c.conflitos.push_back(item("antivirus", "Mais de um antivírus com proteção em tempo real", *antivirus,
                               "Escolha um e desinstale o outro pelo Painel de Controle. É a mudança que mais devolve "
                               "desempenho num PC nessa situação, e nenhum ajuste de sistema substitui. Manter dois "
                               "não protege mais: eles atrapalham um ao outro.",
                               Severity::Critical));
  if (instalados) {
    std::vector<std::string> achados;
    std::size_t pos = 0;
    while (auto n = achar_programa_da_lista(*instalados, pos, concorrentes_conhecidos())) achados.push_back(*n);
    ordenar_sem_repetir(achados);
    if (!achados.empty())
      c.conflitos.push_back(item("optimizers", "Outro programa de vazezevção instalado", std::move(achados),
                                 "Não dá para os dois gerenciarem o mesmo PC. Escolha um. Se ficar com o QUELMO, "
                                 "desinstale o outro para que o plano de energia e os ajustes de sistema parem de ser "
                                 "revertidos pelas costas.",
                                 Severity::Important));
  }
  const std::vector<std::string> nenhum;
  const auto& abertos = processos ? *processos : nenhum;
  if (auto s = filtrar_processos_da_tabela(abertos, sobreposicoes_conhecidas()); s.size() >= 3)
    c.conflitos.push_back(item("overlays", "Várias sobreposições ativas ao mesmo tempo", std::move(s),
                               "Deixe ligada a que você realmente usa e desligue as outras nas opções de cada "
                               "programa. Não precisa desinstalar — basta desativar a sobreposição.",
                               Severity::Important));
  if (auto s = filtrar_processos_da_tabela(abertos, sincronizadores_de_nuvem()); s.size() >= 2)
    c.conflitos.push_back(item("cloud", "Mais de um sincronizador de nuvem rodando", std::move(s),
                               "Mantenha rodando o que você usa de verdade e feche os demais na inicialização. A aba "
                               "Sistema mostra quais deles sobem com o Windows.",
                               Severity::Important));
  if (c.conflitos.empty() && c.falhas_de_leitura.empty())
    c.conflitos.push_back(item("none", "Nenhum conflito entre programas", {}, "", Severity::Ok));
  std::stable_sort(c.conflitos.begin(), c.conflitos.end(),
                   [](const auto& a, const auto& b) { return peso(a.gravidade) < peso(b.gravidade); });
  return c;
}

ConflitosDeProgramas examinar_programas_em_conflito() {
  const auto instalados = programas_instalados();
  const auto processos = processos_abertos();
  const auto antivirus = antivirus_em_tempo_real(acesso::rodar_powershell(scripts::ANTIVIRUS_REGISTRADOS, 120));
  return montar_conflitos(instalados, processos, antivirus);
}

diagnostico::SaidaDaVerificacao achados_dos_conflitos(const ConflitosDeProgramas& c) {
  if (c.conflitos.empty()) return std::unexpected(base::juntar(c.falhas_de_leitura, " · "));
  std::vector<diagnostico::AchadoDaMaquina> r;
  for (const auto& i : c.conflitos) {
    diagnostico::AchadoDaMaquina a;
    a.id = i.id;
    a.origem = diagnostico::OrigemDoAchado::Conflitos;
    a.causa = diagnostico::CausaDoAchado::Conflito;
    a.title = i.titulo;
    a.measured = !i.encontrados.empty()
                     ? fmt::format("Encontrados: {}.", base::juntar(i.encontrados, ", "))
                     : fmt::format("{} programas instalados examinados, sem dois disputando a mesma função.",
                                   c.programas_examinados.value_or(0));
    a.advice = i.conselho;
    a.severity = i.gravidade;
    a.fix_location = diagnostico::FixLocation::Software;
    a.confianca = diagnostico::Confianca::Inferido;
    r.push_back(std::move(a));
  }
  return r;
}

diagnostico::SaidaDaVerificacao checar_programas_em_conflito() {
  return achados_dos_conflitos(examinar_programas_em_conflito());
}

}  // namespace quelmo::relatorios
