#include "hardware/ficha_da_bios.hpp"

#include <fmt/format.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "acesso/brancos.hpp"
#include "acesso/powershell.hpp"
#include "acesso/programas.hpp"
#include "base/registro.hpp"
#include "base/textos.hpp"
#include "scripts/bios_ps.hpp"
#include "so/pastas.hpp"
#include "so/tempo.hpp"

QUELMO_VARIANTES(quelmo::hardware::DefeitoConhecido::Tipo, "MicrocodigoIntelAntigo", "BootLentoAm5", "BootLento");
QUELMO_DESCRICAO(quelmo::hardware::LeituraDoFirmware) {
  static inline const auto campos = std::tuple{
      campo("cpu", &R::cpu),
      campo("modelo", &R::modelo),
      campo("microcodigo", &R::microcodigo),
      campo("integridade_de_memoria", &R::integridade_de_memoria),
      campo("tempo_da_bios_s", &R::tempo_da_bios_s),
      campo("lacunas", &R::lacunas),
  };
};
// The value's key depends on the defect: the microcode's current revision, or a boot's seconds.
template <>
struct quelmo::json::Escrita<quelmo::hardware::DefeitoConhecido> {
  static JsonOrdenado escrever(const quelmo::hardware::DefeitoConhecido& d) {
    using Tipo = quelmo::hardware::DefeitoConhecido::Tipo;
    JsonOrdenado j = JsonOrdenado::object();
    j["tipo"] = json::escrever(d.tipo);
    j[d.tipo == Tipo::MicrocodigoIntelAntigo ? "atual" : "segundos"] = d.valor;
    return j;
  }
};
QUELMO_DESCRICAO(quelmo::hardware::FichaDaBios) {
  static inline const auto campos =
      std::tuple{campo("leitura", &R::leitura), campo("defeitos", &R::defeitos), campo("notebook", &R::notebook)};
};

namespace quelmo::hardware {
namespace {

constexpr std::string_view SEM_LEITURA = "Não deu para ler o processador, o microcódigo nem o tempo de boot desta máquina.";
constexpr std::string_view SEM_PROCESSADOR = "Não deu para ler o processador: os defeitos conhecidos não foram conferidos.";
constexpr std::string_view SEM_MICROCODIGO = "Não deu para ler o modelo do chip ou a revisão do microcódigo.";
constexpr std::string_view SEM_TEMPO = "O Windows não registrou quanto a placa-mãe levou no último boot.";
constexpr std::string_view SEM_HVCI = "Não deu para saber se a Integridade de Memória está ligada.";

// Words split at Unicode white space.
std::vector<std::string_view> palavras(std::string_view s) {
  std::vector<std::string_view> r;
  std::size_t i = 0, inicio = 0;
  while (i < s.size()) {
    if (const std::size_t n = acesso::detalhe::branco_em(s, i)) {
      if (i > inicio) r.push_back(s.substr(inicio, i - inicio));
      i += n;
      inicio = i;
    } else {
      ++i;
    }
  }
  if (inicio < s.size()) r.push_back(s.substr(inicio));
  return r;
}

bool digito(char c) { return c >= '0' && c <= '9'; }
bool letra(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool contem_intel(std::string_view nome) { return base::minusculas(nome).find("intel") != std::string::npos; }

// The probe's output, field by field; a field of the wrong form makes the whole output unusable.
struct SaidaDaSonda {
  std::optional<std::string> cpu, id;
  std::optional<std::vector<std::uint8_t>> revisao;
  std::optional<std::uint64_t> fw_ms;
  std::optional<bool> hvci;
};

std::optional<SaidaDaSonda> interpretar(std::string_view saida) {
  const std::string_view aparada = acesso::aparar_brancos(saida);
  if (aparada.empty()) return std::nullopt;
  auto j = json::analisar(aparada);
  if (!j || !j->is_object()) return std::nullopt;
  SaidaDaSonda s;
  const auto campo = [&](const char* nome) -> const json::Json* {
    auto it = j->find(nome);
    return it == j->end() || it->is_null() ? nullptr : &*it;
  };
  if (const auto* v = campo("Cpu")) {
    if (!v->is_string()) return std::nullopt;
    s.cpu = v->get<std::string>();
  }
  if (const auto* v = campo("Id")) {
    if (!v->is_string()) return std::nullopt;
    s.id = v->get<std::string>();
  }
  if (const auto* v = campo("Revisao")) {
    if (!v->is_array()) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    for (const auto& b : *v) {
      if (!b.is_number_unsigned() || b.get<std::uint64_t>() > 255) return std::nullopt;
      bytes.push_back(static_cast<std::uint8_t>(b.get<std::uint64_t>()));
    }
    s.revisao = std::move(bytes);
  }
  if (const auto* v = campo("FwMs")) {
    if (!v->is_number_unsigned()) return std::nullopt;
    s.fw_ms = v->get<std::uint64_t>();
  }
  if (const auto* v = campo("Hvci")) {
    if (!v->is_boolean()) return std::nullopt;
    s.hvci = v->get<bool>();
  }
  return s;
}

}  // namespace

std::optional<std::uint32_t> modelo_do_identificador(std::string_view identificador) {
  const auto ps = palavras(identificador);
  for (std::size_t i = 0; i < ps.size(); ++i) {
    if (!base::iguais_sem_caixa_ascii(ps[i], "model")) continue;
    if (i + 1 >= ps.size()) return std::nullopt;
    std::string_view n = ps[i + 1];
    if (!n.empty() && n[0] == '+') n.remove_prefix(1);
    if (n.empty()) return std::nullopt;
    std::uint64_t v = 0;
    for (char c : n) {
      if (!digito(c)) return std::nullopt;
      v = v * 10 + static_cast<std::uint64_t>(c - '0');
      if (v > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    }
    return static_cast<std::uint32_t>(v);
  }
  return std::nullopt;
}

bool e_processador_de_notebook(std::string_view nome) {
  const std::string baixo = base::minusculas(nome);
  for (std::string_view p : palavras(baixo)) {
    for (std::string_view prefixo : {"i3-", "i5-", "i7-", "i9-"})
      if (p.starts_with(prefixo)) {
        p.remove_prefix(prefixo.size());
        break;
      }
    std::size_t d = 0;
    while (d < p.size() && digito(p[d])) ++d;
    if (d != 4 && d != 5) continue;
    std::size_t l = d;
    while (l < p.size() && letra(p[l])) ++l;
    const std::string_view sufixo = p.substr(d, l - d);
    for (std::string_view s : {"h", "p", "u", "y", "hx", "hk", "hs"})
      if (sufixo == s) return true;
    return false;
  }
  return false;
}

std::optional<std::uint32_t> geracao_ryzen_pelo_nome(std::string_view nome) {
  const std::string baixo = base::minusculas(nome);
  const auto pos = baixo.find("ryzen");
  if (pos == std::string::npos) return std::nullopt;
  const std::string_view resto = std::string_view(baixo).substr(pos + 5);
  std::size_t i = 0;
  while (i < resto.size()) {
    if (!digito(resto[i])) {
      ++i;
      continue;
    }
    std::size_t f = i;
    while (f < resto.size() && digito(resto[f])) ++f;
    if (f - i == 4) {
      std::uint32_t v = 0;
      for (std::size_t k = i; k < f; ++k) v = v * 10 + static_cast<std::uint32_t>(resto[k] - '0');
      return v / 1000;
    }
    i = f;
  }
  return std::nullopt;
}

std::vector<DefeitoConhecido> checar_processador_intel(const LeituraDoFirmware& l) {
  std::vector<DefeitoConhecido> r;
  const std::string_view nome = l.cpu ? std::string_view(*l.cpu) : std::string_view();
  const bool notebook = e_processador_de_notebook(nome);
  if (contem_intel(nome) && l.modelo == 183u && !notebook && l.microcodigo &&
      *l.microcodigo <= ULTIMO_MICROCODIGO_AFETADO)
    r.push_back({DefeitoConhecido::Tipo::MicrocodigoIntelAntigo, *l.microcodigo});
  if (l.tempo_da_bios_s && *l.tempo_da_bios_s > BOOT_LENTO_ACIMA_DE_S) {
    const auto g = geracao_ryzen_pelo_nome(nome);
    const auto tipo = (g == 7u || g == 9u) && !notebook ? DefeitoConhecido::Tipo::BootLentoAm5
                                                         : DefeitoConhecido::Tipo::BootLento;
    const double s = std::round(*l.tempo_da_bios_s);
    const double limite = static_cast<double>(std::numeric_limits<std::uint32_t>::max());
    r.push_back({tipo, static_cast<std::uint32_t>(s < 0 ? 0 : s > limite ? limite : s)});
  }
  return r;
}

FichaDaBios ficha_sem_leitura() {
  FichaDaBios f;
  f.leitura.lacunas = {std::string(SEM_LEITURA)};
  return f;
}

std::optional<FichaDaBios> ficha_da_saida(std::string_view saida) {
  const auto s = interpretar(saida);
  if (!s) return std::nullopt;
  FichaDaBios f;
  LeituraDoFirmware& l = f.leitura;
  if (s->cpu) {
    const std::string_view c = acesso::aparar_brancos(*s->cpu);
    if (!c.empty()) l.cpu = std::string(c);
  }
  if (!l.cpu) l.lacunas.emplace_back(SEM_PROCESSADOR);
  if (s->id) l.modelo = modelo_do_identificador(*s->id);
  if (l.cpu && contem_intel(*l.cpu)) {
    if (s->revisao && s->revisao->size() >= 8) {
      const auto& b = *s->revisao;
      const std::uint32_t v = static_cast<std::uint32_t>(b[4]) | static_cast<std::uint32_t>(b[5]) << 8 |
                              static_cast<std::uint32_t>(b[6]) << 16 | static_cast<std::uint32_t>(b[7]) << 24;
      if (v != 0) l.microcodigo = v;
    }
    if (!l.microcodigo || !l.modelo) l.lacunas.emplace_back(SEM_MICROCODIGO);
  }
  if (s->fw_ms && *s->fw_ms != 0) l.tempo_da_bios_s = static_cast<double>(*s->fw_ms) / 1000.0;
  else l.lacunas.emplace_back(SEM_TEMPO);
  l.integridade_de_memoria = s->hvci;
  if (!s->hvci) l.lacunas.emplace_back(SEM_HVCI);
  f.defeitos = checar_processador_intel(l);
  f.notebook = l.cpu && e_processador_de_notebook(*l.cpu);
  return f;
}

FichaDaBios ler_ficha_da_bios() {
  auto r = acesso::rodar_powershell(SCRIPT_DA_FICHA_DA_BIOS, LIMITE_DA_SONDA_DA_BIOS_S);
  if (!r || !r->sucesso) return ficha_sem_leitura();
  if (auto f = ficha_da_saida(r->saida_padrao)) return std::move(*f);
  return ficha_sem_leitura();
}

json::JsonOrdenado ficha_para_json(const FichaDaBios& f) { return json::escrever(f); }

std::string nome_do_arquivo_da_ficha() {
  const base::DataHora d = base::data_hora_local_agora();
  return fmt::format("QUELMO - ficha da BIOS - {:04}-{:02}-{:02} {:02}h{:02}.txt", d.ano, d.mes, d.dia, d.hora,
                     d.minuto);
}

Resultado<std::string> salvar_ficha_da_bios(std::string_view texto, std::string_view pasta) {
  if (acesso::aparar_brancos(texto).empty() || texto.size() > MAIOR_FICHA_BYTES)
    return falha("A ficha está vazia ou grande demais para salvar.");
  const std::string caminho = base::juntar_caminho(pasta, nome_do_arquivo_da_ficha());
  // Written beside and renamed over: a link planted under the file's name is replaced, never
  // written through.
  if (auto r = base::salvar_atomicamente(caminho, texto); !r)
    return falha(fmt::format("Não foi possível gravar em {}: {}", caminho, acesso::texto_do_erro_do_so(r.error())));
  return caminho;
}

}  // namespace quelmo::hardware
