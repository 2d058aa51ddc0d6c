#include "relatorios/suporte.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "acesso/brancos.hpp"
#include "acesso/powershell.hpp"
#include "acesso/sondas.hpp"
#include "base/json.hpp"
#include "base/numeros.hpp"
#include "base/textos.hpp"
#include "medicao/resumo_de_captura.hpp"
#include "mudancas/historico.hpp"
#include "relatorios/memoria_e_paginacao.hpp"
#include "scripts/suporte_ps.hpp"
#include "so/arquivo_de_estado.hpp"
#include "so/log.hpp"
#include "so/pastas.hpp"
#include "so/plataforma.hpp"

namespace quelmo::relatorios {
namespace {

constexpr std::size_t LINHAS_DO_LOG = 8;
constexpr std::size_t CARACTERES_DO_AVISO = 160;
constexpr std::size_t CARACTERES_DA_FALHA = 120;
// Far more than the last eight warnings need, far less than a log grown without end.
constexpr std::uint64_t FIM_DO_LOG = 1u << 20;
constexpr std::uint64_t INICIO_DA_FALHA = 64u << 10;
constexpr std::string_view RETICENCIAS = "…";
// Stands for the profile folder until the other replacements are done, so that they cannot reach
// inside "%USERPROFILE%"; the logger escapes control characters, so no line holds it.
constexpr std::string_view MARCA_DO_PERFIL = "\x01";

bool inicia_caractere(std::string_view s, std::size_t i) {
  return i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80;
}

char minuscula(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool igual_sem_caixa_em(std::string_view texto, std::size_t i, std::string_view alvo) {
  if (texto.size() - i < alvo.size()) return false;
  for (std::size_t k = 0; k < alvo.size(); ++k)
    if (minuscula(texto[i + k]) != minuscula(alvo[k])) return false;
  return true;
}

// Every occurrence, ignoring ASCII case, left to right without overlaps.
std::string trocar_sem_caixa(std::string_view texto, std::string_view alvo, std::string_view novo) {
  if (alvo.empty()) return std::string(texto);
  std::string r;
  std::size_t i = 0;
  while (i < texto.size()) {
    if (igual_sem_caixa_em(texto, i, alvo)) {
      r.append(novo);
      i += alvo.size();
    } else {
      r.push_back(texto[i++]);
    }
  }
  return r;
}

std::string trocar_tudo(std::string texto, std::string_view alvo, std::string_view novo) {
  std::size_t i = 0;
  while ((i = texto.find(alvo, i)) != std::string::npos) {
    texto.replace(i, alvo.size(), novo);
    i += novo.size();
  }
  return texto;
}

std::string ler_ambiente(std::string_view nome) { return so::sistema().ambiente(nome).value_or(""); }

std::string sistema_do_windows(DadosDoSuporte& d) {
  const auto r = acesso::rodar_powershell(scripts::VERSAO_DO_WINDOWS, 120);
  if (r && r->sucesso)
    if (auto s = interpretar_versao_do_windows(r->saida_padrao)) return *s;
  d.nao_lidos.emplace_back("versão do Windows");
  return "Windows (versão não lida)";
}

void anotar_falhas_gravadas(const Anonimizador& a, DadosDoSuporte& d) {
  const std::string pasta = base::juntar_caminho(base::obter_pasta_de_dados(), "falhas");
  auto entradas = so::arquivos().listar(pasta);
  if (!entradas) return;
  std::vector<std::string> caminhos;
  for (const auto& e : *entradas) {
    const auto ponto = e.nome.rfind('.');
    if (e.metadados.pasta || ponto == std::string::npos || e.nome.substr(ponto + 1) != "txt") continue;
    caminhos.push_back(base::juntar_caminho(pasta, e.nome));
  }
  d.falhas_gravadas = caminhos.size();
  if (caminhos.empty()) return;
  std::sort(caminhos.begin(), caminhos.end());
  // Its message is near the top: the start is enough, and a huge file is never read whole.
  if (auto lido = base::ler_parte_do_estado(caminhos.back(), INICIO_DA_FALHA, /*do_fim=*/false);
      lido.lido() && base::utf8_valido(lido.texto))
    d.ultima_falha = mensagem_da_falha(lido.texto, a);
}

std::string com_uma_casa(double v) { return base::decimal_br(v); }

}  // namespace

std::string esconder_sids(std::string_view texto) {
  constexpr std::string_view PREFIXO = "S-1-5-21-";
  std::string r;
  std::size_t i = 0;
  while (true) {
    const auto achou = texto.find(PREFIXO, i);
    if (achou == std::string_view::npos) break;
    r.append(texto.substr(i, achou - i));
    std::size_t fim = achou + 1;
    while (fim < texto.size() && (texto[fim] == '-' || (texto[fim] >= '0' && texto[fim] <= '9'))) ++fim;
    r.append("<SID>");
    i = fim;
  }
  r.append(texto.substr(i));
  return r;
}

std::string Anonimizador::aplicar(std::string_view texto) const {
  std::string r(texto);
  if (!perfil.empty()) {
    // As written, with forward slashes, and JSON-escaped with doubled backslashes.
    r = trocar_sem_caixa(r, trocar_tudo(perfil, "\\", "\\\\"), MARCA_DO_PERFIL);
    r = trocar_sem_caixa(r, perfil, MARCA_DO_PERFIL);
    r = trocar_sem_caixa(r, trocar_tudo(perfil, "\\", "/"), MARCA_DO_PERFIL);
  }
  if (usuario.size() >= 3) r = trocar_sem_caixa(r, usuario, "<usuário>");
  r = esconder_sids(r);
  return trocar_tudo(std::move(r), MARCA_DO_PERFIL, "%USERPROFILE%");
}

std::string primeiros_caracteres(std::string_view texto, std::size_t n) { return base::cortar_em_pontos_de_codigo(texto, n); }

std::string reformatar_linha_do_log(std::string_view linha) {
  std::optional<std::string_view> carimbo;
  if (linha.size() >= 17 && inicia_caractere(linha, 6) && inicia_caractere(linha, 17)) carimbo = linha.substr(6, 11);
  std::optional<std::string> resto;
  if (const auto p = linha.find("] ["); p != std::string_view::npos && inicia_caractere(linha, p + 3)) {
    std::string r(linha.substr(p + 3));
    if (const auto fecha = r.find(']'); fecha != std::string::npos) r.erase(fecha, 1);
    resto = std::move(r);
  }
  if (carimbo && resto) return std::string(*carimbo) + " " + *resto;
  return std::string(linha);
}

std::vector<std::string> avisos_do_log(std::string_view conteudo, const Anonimizador& a) {
  const std::string texto = base::utf8_com_substituicao(conteudo);
  std::vector<std::string_view> linhas;
  base::cada_linha(texto, [&](std::string_view l) {
    if (l.find("[WARN]") != std::string_view::npos || l.find("[ERROR]") != std::string_view::npos ||
        l.find("PÂNICO") != std::string_view::npos)
      linhas.push_back(l);
  });
  if (linhas.size() > LINHAS_DO_LOG) linhas.erase(linhas.begin(), linhas.end() - LINHAS_DO_LOG);
  std::vector<std::string> r;
  // Anonymised whole first: a path cut mid-name would no longer match the profile folder.
  for (const auto l : linhas) r.push_back(primeiros_caracteres(a.aplicar(reformatar_linha_do_log(l)), CARACTERES_DO_AVISO));
  return r;
}

std::optional<std::string> mensagem_da_falha(std::string_view conteudo, const Anonimizador& a) {
  constexpr std::string_view ROTULO = "mensagem: ";
  std::optional<std::string_view> mensagem;
  base::cada_linha(conteudo, [&](std::string_view l) {
    if (l.starts_with(ROTULO)) mensagem = l.substr(ROTULO.size());
    return !mensagem;
  });
  if (!mensagem) return std::nullopt;
  return primeiros_caracteres(a.aplicar(*mensagem), CARACTERES_DA_FALHA);
}

std::optional<std::string> interpretar_versao_do_windows(std::string_view saida) {
  if (acesso::aparar_brancos(saida).empty()) return std::nullopt;
  struct Versao {
    std::optional<std::string> Caption, BuildNumber;
  };
  auto r = json::ler_texto<Versao>(saida, [](const json::Valor& v) -> Resultado<Versao> {
    if (!v.e_objeto()) return v.erro_tipo("struct Versao");
    json::LeitorDeObjeto l(v, "struct Versao");
    Versao x;
    x.Caption = l.opcional<std::string>("Caption");
    x.BuildNumber = l.opcional<std::string>("BuildNumber");
    return l.concluir(std::move(x));
  });
  if (!r || !r->Caption || !r->BuildNumber) return std::nullopt;
  const std::string_view nome = acesso::aparar_brancos(*r->Caption), build = acesso::aparar_brancos(*r->BuildNumber);
  if (nome.empty() || build.empty()) return std::nullopt;
  return trocar_tudo(std::string(nome), "Microsoft ", "") + " " + std::string(build);
}

std::optional<std::string> resumir_crashes_do_fivem(const jogos::CrashesDoFivem& c) {
  if (c.sem_fivem || c.crashes.empty()) return std::nullopt;
  std::string r = fmt::format("{} no FiveM", c.crashes.size());
  std::map<std::string, std::size_t> por_hash;
  for (const auto& x : c.crashes)
    if (x.hash) ++por_hash[*x.hash];
  const std::pair<const std::string, std::size_t>* mais = nullptr;
  // The map runs in byte order, so ">=" leaves a tie to the hash that sorts last.
  for (const auto& par : por_hash)
    if (!mais || par.second >= mais->second) mais = &par;
  if (mais) r += fmt::format(", {}× {}", mais->second, mais->first);
  return r;
}

std::optional<std::string> resumir_ultima_partida(const std::vector<partida::MedicaoAutomatica>& medicoes) {
  const partida::MedicaoAutomatica* ultima = nullptr;
  for (const auto& m : medicoes)
    if (m.presentmon && (!ultima || m.quando >= ultima->quando)) ultima = &m;
  if (!ultima) return std::nullopt;
  const auto& p = *ultima->presentmon;
  return fmt::format("{} {} FPS do jogo, gargalo {}, modo {}", ultima->jogo, com_uma_casa(p.fps_do_jogo_medio),
                     medicao::nome_do_gargalo(p.gargalo), p.modo_de_apresentacao);
}

void anotar_disco(const ExameDeDiscoEBateria& exame, DadosDoSuporte& d) {
  bool algum_lido = false;
  std::optional<diagnostico::Severity> pior;
  for (const auto& a : exame.achados) {
    if (!a.id.starts_with("disk_")) continue;
    if (a.id.starts_with("disk_errors_naosei")) {
      d.nao_lidos.emplace_back("contador de erros do disco");
      continue;
    }
    algum_lido = true;
    if (a.severity != diagnostico::Severity::Ok && (!pior || a.severity < *pior)) pior = a.severity;
  }
  if (exame.disco_exige_admin) d.nao_lidos.emplace_back("leitura completa de disco (sem administrador)");
  if (pior == diagnostico::Severity::Critical) {
    d.disco = "crítico";
  } else if (pior == diagnostico::Severity::Important) {
    d.disco = "atenção";
  } else if (algum_lido) {
    d.disco = "saudável";
  } else {
    d.disco = "não consegui ler";
    d.nao_lidos.emplace_back("saúde do disco (o Windows não expôs nada nesta máquina)");
  }
}

void anotar_processador(const diagnostico::LimiteDoProcessador& l, DadosDoSuporte& d) {
  if (!l.medido) {
    d.termico = "não sei";
    d.nao_lidos.emplace_back("limite do processador");
    return;
  }
  switch (l.causa) {
    case diagnostico::CausaDoLimite::SemLimite: d.termico = "sem limite ativo"; break;
    case diagnostico::CausaDoLimite::Bateria: d.termico = "limitado (bateria)"; break;
    case diagnostico::CausaDoLimite::PlanoDeEnergia: d.termico = "limitado (plano de energia)"; break;
    case diagnostico::CausaDoLimite::Calor: d.termico = "limitado (calor)"; break;
    case diagnostico::CausaDoLimite::Eletrico: d.termico = "limitado (elétrico)"; break;
    case diagnostico::CausaDoLimite::NaoIdentificada: d.termico = "limitado (causa não identificada)"; break;
  }
  if (!l.eventos_termicos_lidos) d.nao_lidos.emplace_back("eventos térmicos do Windows");
}

DadosDoSuporte montar_dados_do_suporte(const EstadoDaCasca& casca) {
  DadosDoSuporte d;
  d.sistema = sistema_do_windows(d);
  const double ram = std::clamp(std::round(examinar_memoria_e_paginacao().ram_total_gb), 0.0, 4294967295.0);
  d.ram_gb = static_cast<std::uint32_t>(ram);
  d.monitores = acesso::listar_monitores(true).size();

  const auto historico = mudancas::ler_historico_de_mudancas();
  d.mudancas_aplicadas = historico.entradas.size();
  std::vector<jogos::MudancaDatada> datadas;
  for (const auto& e : historico.entradas) {
    d.aplicadas.push_back(esconder_sids(e.optimization_id));
    datadas.push_back({e.timestamp, e.optimization_id});
  }

  anotar_disco(examinar_disco_e_bateria(), d);
  anotar_processador(diagnostico::examinar_limite_do_processador(), d);

  const Anonimizador a{ler_ambiente("USERPROFILE"), ler_ambiente("USERNAME")};
  anotar_falhas_gravadas(a, d);
  if (const auto log = base::caminho_do_log())
    if (auto lido = base::ler_parte_do_estado(*log, FIM_DO_LOG, /*do_fim=*/true); lido.lido())
      d.avisos_do_log = avisos_do_log(lido.texto, a);

  d.crashes_do_jogo = resumir_crashes_do_fivem(jogos::ler_crashes_do_fivem_na_pasta(std::move(datadas)));
  if (auto medicoes = partida::ler_historico_de_medicoes(partida::montar_caminho_das_medicoes()))
    d.ultima_partida = resumir_ultima_partida(*medicoes);

  d.abertura_ms = casca.abertura_ms;
  d.quedas_seguidas = casca.quedas_seguidas;
  d.modo_seguro = casca.modo_seguro;
  return d;
}

std::string texto_do_suporte(const DadosDoSuporte& d) {
  std::vector<std::string> l;
  l.push_back("QUELMO " + d.versao);
  l.push_back(fmt::format("{} · {} GB · {} monitor{}", d.sistema, d.ram_gb, d.monitores, d.monitores == 1 ? "" : "es"));
  l.push_back(fmt::format("Mudanças aplicadas: {}", d.mudancas_aplicadas));
  l.push_back(fmt::format("Disco: {} · Térmico: {}", d.disco, d.termico));
  l.push_back(d.abertura_ms ? fmt::format("Abertura: {} ms", *d.abertura_ms) : std::string("Abertura: não medida"));
  if (d.quedas_seguidas > 0 || d.modo_seguro)
    l.push_back(fmt::format("Quedas seguidas: {}{}", d.quedas_seguidas, d.modo_seguro ? " · MODO SEGURO ligado" : ""));
  if (d.falhas_gravadas > 0)
    l.push_back(fmt::format("Falhas do QUELMO gravadas: {}{}", d.falhas_gravadas,
                            d.ultima_falha ? " · última: " + *d.ultima_falha : std::string()));
  if (d.ultima_partida) l.push_back("Última partida: " + *d.ultima_partida);
  if (d.crashes_do_jogo) l.push_back("Crashes do jogo: " + *d.crashes_do_jogo);
  if (!d.nao_lidos.empty()) l.push_back("Não consegui ler: " + base::juntar(d.nao_lidos, ", "));
  if (!d.avisos_do_log.empty()) {
    l.push_back("Últimos avisos do log:");
    for (const auto& a : d.avisos_do_log) l.push_back("  " + a);
  }
  if (!d.aplicadas.empty()) l.push_back("Aplicadas: " + base::juntar(d.aplicadas, " "));
  std::string t = base::juntar(l, "\n");
  if (t.size() <= LIMITE_DO_SUPORTE_BYTES) return t;
  std::size_t corte = LIMITE_DO_SUPORTE_BYTES - RETICENCIAS.size();
  while (corte > 0 && !inicia_caractere(t, corte)) --corte;
  t.resize(corte);
  return t + std::string(RETICENCIAS);
}

}  // namespace quelmo::relatorios
