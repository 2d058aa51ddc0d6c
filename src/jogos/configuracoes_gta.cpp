#include "jogos/configuracoes_gta.hpp"
#include "jogos/aparar.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <mutex>

#include "acesso/programas.hpp"
#include "acesso/sondas.hpp"
#include "base/numeros.hpp"
#include "base/resumos.hpp"
#include "base/textos.hpp"
#include "jogos/analise_da_config.hpp"
#include "mudancas/pendencia.hpp"
#include "so/log.hpp"
#include "so/pastas.hpp"
#include "so/plataforma.hpp"
#include "so/tempo.hpp"

namespace quelmo::jogos {
namespace {

std::optional<std::uint32_t> u32_do_texto(std::string_view v) { return base::numero_u32(aparar(v)); }

enum Perfis : unsigned { SEM_TETO = 1, EQUILIBRADO = 2, COMPETITIVO = 4 };

struct Linha {
  LinhaDoPerfil linha;
  unsigned perfis;
};

constexpr unsigned TODOS = SEM_TETO | EQUILIBRADO | COMPETITIVO;
constexpr unsigned MEDIOS = EQUILIBRADO | COMPETITIVO;

constexpr Linha LINHAS[] = {
    {{"VSync", "0", ""}, TODOS},
    {{"VSyncMode", "0", ""}, TODOS},
    {{"FPSLimit", "0", ""}, TODOS},
    {{"MaxFPS", "0", ""}, TODOS},
    {{"MSAA", "0", "serrilhado nas bordas"}, MEDIOS},
    {{"ReflectionMSAA", "0", "reflexos um pouco mais serrilhados"}, MEDIOS},
    {{"Tessellation", "0", "relevo em algumas superfícies"}, MEDIOS},
    {{"SSAO", "0", "sombra suave nos cantos"}, MEDIOS},
    {{"MotionBlurStrength", "0.000000", "sem desfoque de movimento"}, MEDIOS},
    {{"DoF", "false", "fundo sempre nítido"}, MEDIOS},
    {{"HdStreamingInFlight", "false", ""}, MEDIOS},
    {{"Windowed", "0", "alternar para outra janela fica mais lento"}, MEDIOS},
    {{"ReflectionQuality", "0", "reflexos mais simples"}, COMPETITIVO},
    {{"ShadowQuality", "0", "sombras mais duras"}, COMPETITIVO},
    {{"WaterQuality", "0", "água mais simples"}, COMPETITIVO},
    {{"ParticleQuality", "0", "efeitos mais simples"}, COMPETITIVO},
    {{"PostFX", "0", "menos brilho e desfoque"}, COMPETITIVO},
    {{"GrassQuality", "0", "grama mais rala e mais curta"}, COMPETITIVO},
    {{"ShaderQuality", "0", "materiais menos detalhados"}, COMPETITIVO},
    {{"LodScale", "0.000000", "detalhe some mais perto"}, COMPETITIVO},
    {{"PedLodBias", "0.000000", "pessoas distantes mais simples"}, COMPETITIVO},
    {{"VehicleLodBias", "0.000000", "carros distantes mais simples"}, COMPETITIVO},
};
constexpr LinhaDoPerfil TEXTURAS = {"TextureQuality", "0", "texturas menos detalhadas de perto"};

// Nivel: a graphics level, in the words the expensive-settings analysis uses for the same keys.
enum class Leitura : std::uint8_t { Numero, Interruptor, VSync, Msaa, Janela, Hz, Nivel };

struct NomeGrafico {
  std::string_view chave;
  std::string_view nome;
  Leitura leitura = Leitura::Numero;
};

constexpr NomeGrafico NOMES_GRAFICOS[] = {
    {"RefreshRate", "Taxa de atualização", Leitura::Hz},
    {"VSync", "Sincronização vertical (V-Sync)", Leitura::VSync},
    {"VSyncMode", "Modo da sincronização vertical"},
    {"FPSLimit", "Limite de FPS"},
    {"MaxFPS", "FPS máximo"},
    {"MSAA", "Suavização de serrilhado (MSAA)", Leitura::Msaa},
    {"ReflectionMSAA", "MSAA dos reflexos", Leitura::Msaa},
    {"Tessellation", "Tesselação", Leitura::Nivel},
    {"SSAO", "Oclusão de ambiente", Leitura::Nivel},
    {"MotionBlurStrength", "Desfoque de movimento"},
    {"DoF", "Profundidade de campo", Leitura::Interruptor},
    {"HdStreamingInFlight", "Texturas HD durante o movimento", Leitura::Interruptor},
    {"Windowed", "Modo de tela", Leitura::Janela},
    {"ReflectionQuality", "Qualidade dos reflexos", Leitura::Nivel},
    {"ShadowQuality", "Qualidade das sombras", Leitura::Nivel},
    {"WaterQuality", "Qualidade da água"},
    {"ParticleQuality", "Qualidade das partículas"},
    {"PostFX", "Efeitos de pós-processamento"},
    {"GrassQuality", "Qualidade da grama"},
    {"ShaderQuality", "Qualidade dos shaders"},
    {"LodScale", "Distância de detalhe"},
    {"PedLodBias", "Detalhe das pessoas ao longe"},
    {"VehicleLodBias", "Detalhe dos carros ao longe"},
    {"TextureQuality", "Qualidade das texturas"},
};

const NomeGrafico* nome_grafico(std::string_view chave) {
  for (const auto& n : NOMES_GRAFICOS)
    if (n.chave == chave) return &n;
  return nullptr;
}

// "1.000000" → "1", "0.500000" → "0,5"; anything that is not a plain decimal is kept as written.
std::string numero_para_o_jogador(std::string_view v) {
  const std::string t(aparar(v));
  const auto ponto = t.find('.');
  if (ponto == std::string::npos) return t;
  const auto digitos = [](std::string_view d) { return !d.empty() && d.find_first_not_of("0123456789") == std::string_view::npos; };
  const std::string inteiro = t.substr(0, ponto);
  std::string decimais = t.substr(ponto + 1);
  if (!digitos(std::string_view(inteiro).substr(inteiro.starts_with('-') ? 1 : 0)) || !digitos(decimais)) return t;
  while (!decimais.empty() && decimais.back() == '0') decimais.pop_back();
  std::string r = decimais.empty() ? inteiro : inteiro + "," + decimais;
  return r == "-0" ? std::string("0") : r;
}

unsigned bit_de(PerfilGrafico p) {
  switch (p) {
    case PerfilGrafico::SemTeto: return SEM_TETO;
    case PerfilGrafico::Equilibrado: return EQUILIBRADO;
    case PerfilGrafico::Competitivo: return COMPETITIVO;
  }
  return SEM_TETO;
}

std::optional<std::vector<so::InformacaoDeProcesso>> processos() {
  auto lista = so::informacao().processos();
  if (!lista) return std::nullopt;
  return std::move(*lista);
}

struct ConfigLida {
  LocalDaConfig local;
  std::string texto;
};

std::optional<ConfigLida> primeira_config_legivel() {
  for (auto& local : locais_da_config_grafica()) {
    auto t = so::arquivos().ler(local.caminho);
    if (t && base::utf8_valido(*t)) return ConfigLida{std::move(local), std::move(*t)};
  }
  return std::nullopt;
}

std::optional<double> memoria_da_placa_gib() {
  const auto mb = acesso::memoria_dedicada_da_placa_mb();
  if (!mb) return std::nullopt;
  return *mb / 1024.0;
}

bool tem_linha(const std::vector<LinhaDoPerfil>& linhas, std::string_view chave) {
  return std::any_of(linhas.begin(), linhas.end(), [&](const LinhaDoPerfil& l) { return l.chave == chave; });
}

const mudancas::GameConfig* registro_do_arquivo(const mudancas::AppliedOptimization& e, std::string_view caminho) {
  for (const auto& m : e.changes)
    if (const auto* g = std::get_if<mudancas::GameConfig>(&m); g && g->caminho == caminho) return g;
  return nullptr;
}

// The history with this file's record moved into the profile's entry. The record keeps the content
// from before the program's first write, wherever it was: one record per file, so no undo order can
// leave the file between two profiles.
std::vector<mudancas::AppliedOptimization> historico_com(const std::vector<mudancas::AppliedOptimization>& entradas,
                                                         const std::string& id, const std::string& nome,
                                                         mudancas::GameConfig registro) {
  std::vector<mudancas::AppliedOptimization> novo;
  for (const auto& e : entradas) {
    auto copia = e;
    std::erase_if(copia.changes, [&](const mudancas::ChangeRecord& m) {
      const auto* g = std::get_if<mudancas::GameConfig>(&m);
      return g && g->caminho == registro.caminho;
    });
    if (!copia.changes.empty() || e.optimization_id == id || e.changes.empty()) novo.push_back(std::move(copia));
  }
  auto it = std::find_if(novo.begin(), novo.end(), [&](const auto& e) { return e.optimization_id == id; });
  if (it == novo.end()) {
    novo.push_back({id, nome, base::agora_unix(), {std::move(registro)}});
  } else {
    it->changes.push_back(std::move(registro));
  }
  return novo;
}

void vigiar(const GanchosDoPerfilGrafico& ganchos, const VigiaDaMudanca& v) {
  if (!ganchos.vigiar) return;
  if (auto r = ganchos.vigiar(v); !r)
    base::anotar_no_log(base::NivelDoLog::Warn, fmt::format("portão: não gravei a vigília de {}: {}", v.id, r.error()));
}

}  // namespace

std::string nome_do_ajuste_grafico(std::string_view chave) {
  const auto* n = nome_grafico(chave);
  return n ? std::string(n->nome) : std::string(chave);
}

std::string valor_grafico_para_o_jogador(std::string_view chave, std::string_view valor) {
  const auto* n = nome_grafico(chave);
  const std::string v(aparar(valor));
  const auto numero = numero_para_o_jogador(v);
  switch (n ? n->leitura : Leitura::Numero) {
    case Leitura::Numero: return numero;
    case Leitura::Interruptor:
      if (base::iguais_sem_caixa_ascii(v, "true") || numero == "1") return "ligado";
      if (base::iguais_sem_caixa_ascii(v, "false") || numero == "0") return "desligado";
      return v;
    case Leitura::VSync:
      if (numero == "0") return "desligado";
      if (numero == "1") return "ligado";
      if (numero == "2") return "na metade da taxa";
      return v;
    case Leitura::Msaa: return numero == "0" ? std::string("desligado") : numero + "x";
    case Leitura::Janela:
      if (numero == "0") return "tela cheia";
      if (numero == "1") return "janela";
      if (numero == "2") return "janela sem bordas";
      return v;
    case Leitura::Hz: return numero + " Hz";
    case Leitura::Nivel: {
      const auto n = u32_do_texto(v);
      return n ? std::string(nome_do_nivel_grafico(*n)) : numero;
    }
  }
  return v;
}

std::string mudanca_grafica_para_o_jogador(std::string_view chave, std::string_view antes, std::string_view depois) {
  return fmt::format("{}: {} → {}", nome_do_ajuste_grafico(chave), valor_grafico_para_o_jogador(chave, antes),
                     valor_grafico_para_o_jogador(chave, depois));
}

std::vector<LocalDaConfig> locais_da_config_grafica() {
  std::vector<LocalDaConfig> locais;
  if (auto appdata = so::sistema().ambiente("APPDATA"))
    locais.push_back({base::juntar_caminho(base::juntar_caminho(*appdata, "CitizenFX"), "gta5_settings.xml"), "FiveM"});
  if (auto perfil = so::sistema().ambiente("USERPROFILE")) {
    std::string c = *perfil;
    for (std::string_view parte : {"Documents", "Rockstar Games", "GTA V", "settings.xml"}) c = base::juntar_caminho(c, parte);
    locais.push_back({std::move(c), "GTA V"});
  }
  return locais;
}

std::string impressao_fnv1a(std::string_view bytes) { return fmt::format("{:016x}", base::fnv1a_64(bytes)); }

std::optional<std::string> calcular_impressao_da_config_do_jogo(std::string_view executavel) {
  const std::string nome = base::minusculas(executavel);
  std::string_view rotulo;
  if (nome.find("fivem") != std::string::npos)
    rotulo = "FiveM";
  else if (nome.find("gta5") != std::string::npos || nome.find("gtav") != std::string::npos)
    rotulo = "GTA V";
  else
    return std::nullopt;
  for (const auto& local : locais_da_config_grafica()) {
    if (local.jogo != rotulo) continue;
    auto bytes = so::arquivos().ler(local.caminho);
    if (!bytes) return std::nullopt;
    return impressao_fnv1a(*bytes);
  }
  return std::nullopt;
}

Resultado<PerfilGrafico> ler_perfil_grafico(std::string_view texto) {
  if (texto == "sem_teto") return PerfilGrafico::SemTeto;
  if (texto == "equilibrado") return PerfilGrafico::Equilibrado;
  if (texto == "competitivo") return PerfilGrafico::Competitivo;
  return falha("perfil desconhecido: " + base::citavel(texto));
}

std::string_view nome_do_perfil(PerfilGrafico p) {
  switch (p) {
    case PerfilGrafico::SemTeto: return "sem_teto";
    case PerfilGrafico::Equilibrado: return "equilibrado";
    case PerfilGrafico::Competitivo: return "competitivo";
  }
  return "sem_teto";
}

std::vector<LinhaDoPerfil> linhas_do_perfil_grafico(PerfilGrafico perfil, bool condicao_de_memoria,
                                                     std::optional<double> memoria_gib) {
  std::vector<LinhaDoPerfil> linhas;
  for (const auto& l : LINHAS)
    if (l.perfis & bit_de(perfil)) linhas.push_back(l.linha);
  // Memory that cannot be read counts as none: the cheap textures are the safe side.
  if (condicao_de_memoria && perfil == PerfilGrafico::Competitivo && memoria_gib.value_or(0.0) < 6.0)
    linhas.push_back(TEXTURAS);
  return linhas;
}

namespace {
// Where the quoted value of the first `<chave value="...` starts and ends.
std::optional<std::pair<std::size_t, std::size_t>> trecho_do_valor_xml(std::string_view texto, std::string_view chave) {
  const std::string marca = "<" + std::string(chave) + " value=\"";
  const auto p = texto.find(marca);
  if (p == std::string_view::npos) return std::nullopt;
  const auto inicio = p + marca.size();
  const auto fim = texto.find('"', inicio);
  if (fim == std::string_view::npos) return std::nullopt;
  return std::pair{inicio, fim};
}
}  // namespace

std::optional<std::string> ler_valor_xml(std::string_view texto, std::string_view chave) {
  const auto t = trecho_do_valor_xml(texto, chave);
  if (!t) return std::nullopt;
  return std::string(texto.substr(t->first, t->second - t->first));
}

std::optional<std::string> trocar_valor_xml(std::string_view texto, std::string_view chave, std::string_view valor) {
  const auto t = trecho_do_valor_xml(texto, chave);
  if (!t) return std::nullopt;
  std::string novo(texto.substr(0, t->first));
  novo += valor;
  novo += texto.substr(t->second);
  return novo;
}

std::optional<std::pair<std::string, std::uint32_t>> alvo_do_refresh_rate(std::string_view texto) {
  // The player may run the game on any monitor: the fastest one offered is the target.
  std::optional<std::uint32_t> alvo;
  for (const auto& m : acesso::listar_monitores(false)) {
    const std::uint32_t hz =
        m.hz_disponiveis.empty() ? m.hz_atual : *std::max_element(m.hz_disponiveis.begin(), m.hz_disponiveis.end());
    if (!alvo || hz > *alvo) alvo = hz;
  }
  if (!alvo || *alvo < 60) return std::nullopt;
  auto atual = ler_valor_xml(texto, "RefreshRate");
  if (!atual) return std::nullopt;
  const auto n = u32_do_texto(*atual);
  if (!n || *n >= *alvo) return std::nullopt;
  return std::pair<std::string, std::uint32_t>{std::move(*atual), *alvo};
}

ProcessosDoFivem processos_do_fivem() {
  ProcessosDoFivem r;
  for (const auto& p : processos().value_or(std::vector<so::InformacaoDeProcesso>{})) {
    const std::string nome = base::minusculas(p.nome);
    if (nome.size() <= 4 || !nome.starts_with("fivem")) continue;
    r.fivem = true;
    if (nome.find("gtaprocess") != std::string::npos) r.gtaprocess = true;
  }
  return r;
}

bool jogo_da_config_aberto() {
  const auto lista = processos();
  if (!lista) return true;
  return std::any_of(lista->begin(), lista->end(), [](const so::InformacaoDeProcesso& p) {
    const std::string nome = base::minusculas(p.nome);
    return (nome.size() > 4 && nome.starts_with("fivem")) || nome == "gta5.exe" || nome == "gta5_enhanced.exe";
  });
}

bool gerador_de_quadros_em_uso(const GanchosDoPerfilGrafico& ganchos) {
  if (ganchos.gerador_em_uso) return ganchos.gerador_em_uso();
  const auto lista = processos();
  if (!lista) return false;
  return std::any_of(lista->begin(), lista->end(), [](const so::InformacaoDeProcesso& p) {
    return base::minusculas(p.nome) == "losslessscaling.exe";
  });
}

Resultado<std::vector<MudancaDoPerfil>> prever_perfil_grafico(std::string_view texto_do_perfil,
                                                              const GanchosDoPerfilGrafico& ganchos) {
  auto perfil = ler_perfil_grafico(texto_do_perfil);
  if (!perfil) return falha(std::move(perfil.error()));
  // The same file the analysis reads: the first readable one, so an unreadable FiveM file does not
  // hide a readable GTA V one.
  const auto arquivo = avaliar_config_grafica_pesada().arquivo;
  if (!arquivo) return falha("Não encontrei a configuração de nenhum jogo conhecido.");
  auto lido = so::arquivos().ler(*arquivo);
  if (!lido) return falha(fmt::format("não consegui ler {}: {}", *arquivo, acesso::texto_do_erro_do_so(lido.error())));
  if (!base::utf8_valido(*lido)) return falha(fmt::format("não consegui ler {}: o arquivo não é texto UTF-8", *arquivo));
  const std::string& texto = *lido;
  const bool gerador = gerador_de_quadros_em_uso(ganchos);
  std::vector<MudancaDoPerfil> mudancas;
  if (auto alvo = alvo_do_refresh_rate(texto)) mudancas.push_back({"RefreshRate", alvo->first, std::to_string(alvo->second), ""});
  for (const auto& l : linhas_do_perfil_grafico(*perfil, true, memoria_da_placa_gib())) {
    if (gerador && l.chave == "Windowed") continue;
    const auto atual = ler_valor_xml(texto, l.chave);
    if (!atual || aparar(*atual) == l.valor) continue;
    mudancas.push_back({std::string(l.chave), *atual, std::string(l.valor), std::string(l.efeito)});
  }
  return mudancas;
}

Resultado<std::vector<std::string>> aplicar_perfil_grafico_gta(std::string_view texto_do_perfil,
                                                               mudancas::HistoricoCarregado& historico,
                                                               const GanchosDoPerfilGrafico& ganchos) {
  auto perfil = ler_perfil_grafico(texto_do_perfil);
  if (!perfil) return falha(std::move(perfil.error()));
  if (jogo_da_config_aberto()) return falha(std::string(TEXTO_JOGO_ABERTO));
  auto config = primeira_config_legivel();
  if (!config) return falha(std::string(TEXTO_SEM_CONFIG));
  const std::string& caminho = config->local.caminho;
  const std::string& rotulo = config->local.jogo;
  const std::string& texto = config->texto;

  const auto linhas_do_perfil = linhas_do_perfil_grafico(*perfil, true, memoria_da_placa_gib());
  const bool gerador = gerador_de_quadros_em_uso(ganchos);
  bool aviso = false;
  if (gerador && tem_linha(linhas_do_perfil, "Windowed")) {
    const auto janela = ler_valor_xml(texto, "Windowed");
    aviso = janela && aparar(*janela) != "0";
  }

  std::string novo = texto;
  std::vector<std::string> linhas;
  if (auto alvo = alvo_do_refresh_rate(novo)) {
    if (auto trocado = trocar_valor_xml(novo, "RefreshRate", std::to_string(alvo->second))) {
      novo = std::move(*trocado);
      linhas.push_back(mudanca_grafica_para_o_jogador("RefreshRate", alvo->first, std::to_string(alvo->second)));
    }
  }
  for (const auto& l : linhas_do_perfil) {
    if (gerador && l.chave == "Windowed") continue;
    const auto atual = ler_valor_xml(novo, l.chave);
    if (!atual || aparar(*atual) == l.valor) continue;
    auto trocado = trocar_valor_xml(novo, l.chave, l.valor);
    if (!trocado) continue;
    novo = std::move(*trocado);
    linhas.push_back(mudanca_grafica_para_o_jogador(l.chave, *atual, l.valor));
  }
  if (linhas.empty()) {
    if (aviso) linhas.emplace_back(AVISO_DO_GERADOR);
    return linhas;
  }

  const std::string nome_do_perfil_texto(nome_do_perfil(*perfil));
  const std::string id = "config_jogo_" + nome_do_perfil_texto;
  const std::string nome = fmt::format("Configuração do {} · perfil {}", rotulo, nome_do_perfil_texto);
  mudancas::GameConfig registro{caminho, texto, rotulo};
  for (const auto& e : historico.entradas)
    if (const auto* g = registro_do_arquivo(e, caminho)) {
      registro.anterior = g->anterior;
      break;
    }
  auto entradas = historico_com(historico.entradas, id, nome, registro);

  // The journal holds the whole entry as it will stand: a recovery puts every file of it back.
  std::vector<mudancas::ChangeRecord> no_diario;
  for (const auto& e : entradas)
    if (e.optimization_id == id) no_diario = e.changes;
  auto diario = mudancas::gravar_diario_de_aplicar(id, nome, std::move(no_diario));
  if (!diario) return falha(std::move(diario.error()));

  if (auto r = base::salvar_atomicamente(caminho, novo); !r) {
    (void)mudancas::fechar_diario(*diario);
    return falha(fmt::format("não consegui escrever em {}: {}", caminho, acesso::texto_do_erro_do_so(r.error())));
  }

  auto antes = std::move(historico.entradas);
  historico.entradas = std::move(entradas);
  if (auto r = mudancas::gravar_historico(historico); !r) {
    historico.entradas = std::move(antes);
    // Unrecorded, the write would have no undo: the file goes back as it was a moment ago.
    if (auto volta = base::salvar_atomicamente(caminho, texto); !volta) {
      mudancas::largar_diario(*diario);
      return falha(fmt::format("{} — e o arquivo {} não voltou ao que era ({}); ele volta na próxima abertura do QUELMO.",
                               r.error(), caminho, acesso::texto_do_erro_do_so(volta.error())));
    }
    (void)mudancas::fechar_diario(*diario);
    return falha(std::move(r.error()));
  }
  (void)mudancas::fechar_diario(*diario);

  vigiar(ganchos, {id, rotulo, base::minusculas(rotulo).find("fivem") != std::string::npos ? "fivem_" : "gta5", base::agora_unix()});
  if (aviso) linhas.emplace_back(AVISO_DO_GERADOR);
  return linhas;
}

}  // namespace quelmo::jogos
