#include "hardware/placa_de_video.hpp"
#include "hardware/sonda.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "acesso/brancos.hpp"
#include "acesso/powershell.hpp"
#include "acesso/registro.hpp"
#include "acesso/sondas.hpp"
#include "base/calendario.hpp"
#include "base/registro.hpp"
#include "base/textos.hpp"
#include "scripts/placa_de_video_ps.hpp"
#include "so/plataforma.hpp"
#include "so/tempo.hpp"

// The script's record, read only, from an object alone.
QUELMO_DESCRICAO(quelmo::hardware::RawGpu) {
  static constexpr bool recusar_array = true;
  static inline const auto campos =
      std::tuple{campo("Name", &R::Name), campo("DriverVersion", &R::DriverVersion), campo("DriverDate", &R::DriverDate)};
};

namespace quelmo::hardware {
namespace {

using json::JsonOrdenado;
using json::Valor;

constexpr std::int64_t IDADE_QUE_PESA_DIAS = 540;
constexpr std::int64_t NS_POR_DIA = 86'400'000'000'000;

std::optional<std::int64_t> dia_da_data(std::string_view t) {
  // %Y-%m-%d over the whole text: digits of any count for the year, one or two for month and day.
  auto ler = [&](std::size_t& i, std::size_t max, int& n) {
    const std::size_t inicio = i;
    n = 0;
    while (i < t.size() && i - inicio < max && t[i] >= '0' && t[i] <= '9') n = n * 10 + (t[i++] - '0');
    return i > inicio;
  };
  std::size_t i = 0;
  int a = 0, m = 0, d = 0;
  if (!ler(i, 4, a) || i >= t.size() || t[i++] != '-') return std::nullopt;
  if (!ler(i, 2, m) || i >= t.size() || t[i++] != '-') return std::nullopt;
  if (!ler(i, 2, d) || i != t.size()) return std::nullopt;
  if (!base::data_existe(a, static_cast<unsigned>(m), static_cast<unsigned>(d))) return std::nullopt;
  return base::dias_do_civil(a, static_cast<unsigned>(m), static_cast<unsigned>(d));
}

// The local calendar day (days since 1970) of a UTC instant.
std::int64_t dia_local(std::int64_t utc_ns) {
  const std::int64_t local = utc_ns + std::int64_t{so::relogio().deslocamento_local_s(utc_ns)} * 1'000'000'000;
  return local >= 0 ? local / NS_POR_DIA : -((-local + NS_POR_DIA - 1) / NS_POR_DIA);
}

std::string data_do_dia(std::int64_t dia) {
  const base::DataCivil c = base::civil_de_dias(dia);
  return fmt::format("{:02}/{:02}/{:04}", c.dia, c.mes, c.ano);
}

std::int64_t utc_ns_do_filetime(std::int64_t ft) { return (ft - base::DE_1601_A_1970_100NS) * 100; }

std::string caminho_como_texto(std::string_view caminho) { return base::utf8_com_substituicao(caminho); }

std::optional<std::string> variavel(std::string_view nome) {
  auto v = so::sistema().ambiente(nome);
  if (!v || v->empty() || !base::utf8_valido(*v)) return std::nullopt;
  return v;
}

// GetTempPath's order: TMP, TEMP, USERPROFILE, then the Windows folder.
std::string pasta_temporaria() {
  for (std::string_view nome : {"TMP", "TEMP", "USERPROFILE"})
    if (auto v = variavel(nome)) return *v;
  return so::processos().pasta_do_windows();
}

std::optional<RawGpu> ler_raw_gpu_da_maquina() {
  auto r = acesso::rodar_powershell(SCRIPT_DA_PLACA, 120);
  if (!r || !r->sucesso) return std::nullopt;
  return interpretar_placa_do_driver(r->saida_padrao);
}

struct PlacaEDriver {
  std::optional<RawGpu> placa;
  std::optional<std::int64_t> dia_do_driver;
  std::optional<std::int64_t> idade;
};

PlacaEDriver ler_placa_e_driver() {
  PlacaEDriver p;
  p.placa = ler_raw_gpu_da_maquina();
  if (p.placa && p.placa->DriverDate) {
    p.dia_do_driver = dia_da_data(*p.placa->DriverDate);
    if (p.dia_do_driver) p.idade = dia_local_de_hoje() - *p.dia_do_driver;
  }
  return p;
}

struct Provedor {
  std::mutex m;
  bool lido = false;
  std::optional<std::string> valor;
};
// Asked once per run.
Provedor& provedor() { return so::plataforma().pertences.obter<Provedor>([] { return std::make_shared<Provedor>(); }); }

// Everything below `pasta`. A link is removed as a link, never followed; what fails stays.
void apagar_conteudo(const std::string& pasta) {
  auto entradas = so::arquivos().listar(pasta);
  if (!entradas) return;
  for (const auto& e : *entradas) {
    if (e.nome == "." || e.nome == "..") continue;
    const std::string caminho = base::juntar_caminho(pasta, e.nome);
    if (e.metadados.pasta && !e.metadados.link) {
      apagar_conteudo(caminho);
      (void)so::arquivos().apagar_pasta(caminho);
    } else {
      (void)so::arquivos().apagar(caminho);
    }
  }
}

}  // namespace

std::optional<RawGpu> interpretar_placa_do_driver(std::string_view saida) {
  const std::string_view t = acesso::aparar_brancos(saida);
  if (t.empty()) return std::nullopt;
  auto r = json::ler_texto<RawGpu>(t);
  if (!r) return std::nullopt;
  return std::move(*r);
}

std::vector<PastaDeShader> listar_pastas_de_shader() {
  const auto absoluta = [](std::optional<std::string> p) -> std::optional<std::string> {
    if (p && base::e_absoluto_windows(*p)) return p;
    return std::nullopt;
  };
  const std::optional<std::string> base = absoluta(variavel("LOCALAPPDATA"));
  const std::optional<std::string> temp = absoluta(pasta_temporaria());
  struct Linha {
    std::string_view id, relativo, nome;
    bool no_temp;
  };
  static constexpr Linha TABELA[] = {
      {"nvidia_dx", R"(NVIDIA\DXCache)", "Cache do DirectX (NVIDIA)", false},
      {"nvidia_gl", R"(NVIDIA\GLCache)", "Cache do OpenGL e Vulkan (NVIDIA)", false},
      {"nvidia_nv", R"(NVIDIA Corporation\NV_Cache)", "Cache temporário (NVIDIA)", true},
      {"amd_dx", R"(AMD\DxCache)", "Cache do DirectX (AMD)", false},
      {"amd_gl", R"(AMD\GLCache)", "Cache do OpenGL (AMD)", false},
      {"intel", R"(Intel\ShaderCache)", "Cache de shader (Intel)", false},
      {"windows", R"(D3DSCache)", "Cache de shader do Windows", false},
  };
  std::vector<PastaDeShader> r;
  for (const auto& l : TABELA) {
    const auto& raiz = l.no_temp ? temp : base;
    r.push_back({std::string(l.id), std::string(l.nome),
                 raiz ? std::optional(base::juntar_caminho(*raiz, l.relativo)) : std::nullopt});
  }
  return r;
}

MedidaDaPasta medir_pasta_de_cache(std::string_view pasta) {
  MedidaDaPasta m;
  auto entradas = so::arquivos().listar(pasta);
  if (!entradas) return m;
  for (const auto& e : *entradas) {
    if (e.nome == "." || e.nome == "..") continue;
    if (e.metadados.pasta && !e.metadados.link) {
      const MedidaDaPasta dentro = medir_pasta_de_cache(base::juntar_caminho(pasta, e.nome));
      m.bytes += dentro.bytes;
      m.arquivos += dentro.arquivos;
      if (dentro.mais_antigo) m.mais_antigo = std::min(m.mais_antigo.value_or(*dentro.mais_antigo), *dentro.mais_antigo);
      continue;
    }
    m.bytes += e.metadados.tamanho;
    ++m.arquivos;
    const std::int64_t ft = e.metadados.modificado_utc_ns / 100 + base::DE_1601_A_1970_100NS;
    m.mais_antigo = std::min(m.mais_antigo.value_or(ft), ft);
  }
  return m;
}

std::string texto_do_tamanho(std::uint64_t n) {
  constexpr std::uint64_t KIB = 1024, MIB = KIB * 1024, GIB = MIB * 1024;
  // Whole integers, so an exact half goes to the even digit (2560 bytes are 2 KB, not 3).
  const auto arredondar = [](unsigned __int128 x, unsigned __int128 d) {
    unsigned __int128 q = x / d;
    const unsigned __int128 r = x % d;
    if (2 * r > d || (2 * r == d && (q & 1))) ++q;
    return static_cast<std::uint64_t>(q);
  };
  if (n >= GIB) {
    const std::uint64_t decimos = arredondar(static_cast<unsigned __int128>(n) * 10, GIB);
    return fmt::format("{}.{} GB", decimos / 10, decimos % 10);
  }
  if (n >= MIB) return fmt::format("{} MB", arredondar(n, MIB));
  if (n >= KIB) return fmt::format("{} KB", arredondar(n, KIB));
  return fmt::format("{} B", n);
}

std::optional<std::int64_t> dias_desde(std::string_view data, std::int64_t hoje) {
  const auto dia = dia_da_data(data);
  if (!dia) return std::nullopt;
  return hoje - *dia;
}

std::int64_t dia_local_de_hoje() { return dia_local(so::relogio().utc_ns()); }

std::string nota_dos_shaders(std::uint64_t total_bytes, std::size_t velhos, std::optional<std::int64_t> idade) {
  std::string nota;
  if (total_bytes > 0)
    nota += fmt::format(
        "{} em cache de shader. Isso é resultado de compilação que o jogo guardou para não repetir o trabalho, e "
        "apagar não perde nada além de tempo: a primeira partida depois da limpeza compila de novo e engasga um "
        "pouco, e a partir da segunda fica melhor que antes. ",
        texto_do_tamanho(total_bytes));
  if (velhos > 0)
    nota += fmt::format(
        "Há {} cache(s) com entrada mais antiga que o driver de vídeo instalado — ou seja, compilada por um driver "
        "que não existe mais nesta máquina. É a explicação mais comum para \"atualizei o driver e começou a "
        "travar\", e nesses casos limpar costuma resolver de vez. ",
        velhos);
  if (idade && *idade > IDADE_QUE_PESA_DIAS)
    nota += fmt::format(
        "Além disso, o driver de vídeo tem {} dias — mais de um ano e meio. Em placa usada para jogo isso costuma "
        "custar desempenho e estabilidade, e atualizar é de graça.",
        *idade);
  if (nota.empty()) nota = "Nenhum cache de shader encontrado nesta máquina.";
  return nota;
}

AnaliseDeShaders ler_drivers_de_video() {
  const PlacaEDriver pd = ler_placa_e_driver();
  AnaliseDeShaders a;
  if (pd.placa) {
    a.gpu = pd.placa->Name;
    a.driver_version = pd.placa->DriverVersion;
    a.driver_date = pd.placa->DriverDate;
  }
  a.driver_age_days = pd.idade;

  std::size_t velhos = 0;
  for (const auto& p : listar_pastas_de_shader()) {
    if (!p.caminho) continue;
    // A link at the folder itself is followed: listing it reaches its target.
    auto md = so::arquivos().metadados(*p.caminho);
    if (!md || !(md->pasta || md->link)) continue;
    const MedidaDaPasta m = medir_pasta_de_cache(*p.caminho);
    if (m.bytes == 0) continue;
    CacheDeShader c{p.id, p.nome, caminho_como_texto(*p.caminho), m.bytes, texto_do_tamanho(m.bytes), m.arquivos, {}, false};
    std::optional<std::int64_t> dia_mais_antigo;
    if (m.mais_antigo) {
      dia_mais_antigo = dia_local(utc_ns_do_filetime(*m.mais_antigo));
      c.oldest = data_do_dia(*dia_mais_antigo);
    }
    c.stale = pd.dia_do_driver && dia_mais_antigo && *dia_mais_antigo < *pd.dia_do_driver;
    a.total_bytes += c.bytes;
    if (c.stale) ++velhos;
    a.caches.push_back(std::move(c));
  }
  std::stable_sort(a.caches.begin(), a.caches.end(), [](const CacheDeShader& x, const CacheDeShader& y) {
    if (x.stale != y.stale) return x.stale;
    return x.bytes > y.bytes;
  });
  a.total_formatted = texto_do_tamanho(a.total_bytes);
  a.note = nota_dos_shaders(a.total_bytes, velhos, a.driver_age_days);
  return a;
}

Resultado<LimpezaDeShader> limpar_cache_de_shader(std::string_view id) {
  const auto pastas = listar_pastas_de_shader();
  const auto it = std::find_if(pastas.begin(), pastas.end(), [&](const PastaDeShader& p) { return p.id == id; });
  if (it == pastas.end()) return std::unexpected(fmt::format("`{}` não é um cache conhecido.", base::citavel(id)));
  const auto nao_existe = [&] { return std::unexpected(fmt::format("`{}` não existe nesta máquina.", it->nome)); };
  if (!it->caminho) return nao_existe();
  const std::string& pasta = *it->caminho;
  const auto md = so::arquivos().metadados(pasta);
  if (!md) return nao_existe();
  // Emptying a link's target would delete wherever another process pointed it, with our rights.
  if (md->link)
    return std::unexpected(
        fmt::format("{} é um atalho para outra pasta; o QUELMO não apaga o que fica do outro lado.", it->nome));
  if (!md->pasta) return nao_existe();

  const std::uint64_t antes = medir_pasta_de_cache(pasta).bytes;
  apagar_conteudo(pasta);  // the folder itself stays
  const std::uint64_t depois = medir_pasta_de_cache(pasta).bytes;
  const std::uint64_t liberados = depois > antes ? 0 : antes - depois;
  return LimpezaDeShader{
      static_cast<double>(liberados) / 1048576.0,
      fmt::format("{} liberados de {}. A primeira partida vai compilar de novo e pode engasgar; da segunda em diante "
                  "fica melhor que estava.",
                  texto_do_tamanho(liberados), it->nome)};
}

std::optional<std::string> provedor_do_driver_de_video() {
  Provedor& p = provedor();
  // Held across the query: a caller that arrives meanwhile waits and reads the same value.
  std::lock_guard g(p.m);
  if (!p.lido) {
    p.lido = true;
    if (auto r = acesso::rodar_powershell(SCRIPT_DO_PROVEDOR, 120); r && r->sucesso)
      p.valor = provedor_da_saida(r->saida_padrao);
  }
  return p.valor;
}

std::optional<std::string> provedor_da_saida(std::string_view saida) {
  const std::string_view t = acesso::aparar_brancos(saida);
  if (t.empty()) return std::nullopt;
  return std::string(t);
}

std::string_view marca_da_placa(const std::optional<std::string>& nome) {
  if (!nome) return "desconhecida";
  const std::string n = base::minusculas(*nome);
  const auto tem = [&](std::string_view s) { return n.find(s) != std::string::npos; };
  if (tem("nvidia") || tem("geforce") || tem("quadro") || tem("rtx")) return "nvidia";
  if (tem("amd") || tem("radeon") || tem("ati ")) return "amd";
  if (tem("intel") || tem("arc ") || tem("iris")) return "intel";
  return "desconhecida";
}

bool driver_generico(const std::optional<std::string>& provedor, const std::optional<std::string>& nome) {
  if (!provedor) return false;
  if (base::iguais_sem_caixa_ascii(acesso::aparar_brancos(*provedor), "microsoft")) return true;
  return nome && base::minusculas(*nome).find("basic display") != std::string::npos;
}

std::optional<double> memoria_da_placa_mb(const std::optional<std::string>& nome) {
  std::optional<std::uint64_t> primeira;
  for (int i = 0; i < 8; ++i) {
    const std::string chave = acesso::chave_da_placa_de_video(i);
    const auto n = acesso::memoria_dedicada_da_entrada(chave);
    if (!n) continue;
    if (!primeira) primeira = n;
    if (!nome) break;
    // A laptop lists its integrated GPU first; the memory shown must be the named card's.
    const auto desc = acesso::ler_valor_do_registro("HKLM", chave, "DriverDesc");
    if (desc && desc->kind == mudancas::TipoDeValorAnterior::Text && desc->texto == *nome)
      return static_cast<double>(*n) / static_cast<double>(1ull << 20);
  }
  if (!primeira) return std::nullopt;
  return static_cast<double>(*primeira) / static_cast<double>(1ull << 20);
}

RelatorioDaPlaca ler_relatorio_da_placa() {
  const PlacaEDriver pd = ler_placa_e_driver();
  RelatorioDaPlaca r;
  if (pd.placa) {
    r.nome = pd.placa->Name;
    r.driver = pd.placa->DriverVersion;
    r.driver_data = pd.placa->DriverDate;
  }
  r.driver_dias = pd.idade;
  r.driver_origem = provedor_do_driver_de_video();
  r.marca = std::string(marca_da_placa(r.nome));
  // NVIDIA's own panel and site number drivers by the end of Windows' version (32.0.15.6094 is 560.94).
  if (r.marca == "nvidia" && r.driver) r.driver = driver_na_numeracao_da_nvidia(*r.driver);
  r.driver_generico = driver_generico(r.driver_origem, r.nome);
  r.vram_gb = memoria_da_placa_mb(r.nome).value_or(0.0) / 1024.0;
  return r;
}

}  // namespace quelmo::hardware
