#include "medicao/catalogo_de_metricas.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "base/numeros.hpp"

namespace quelmo::medicao {

namespace {

using U = MetricUnit;

constexpr EntradaDoCatalogo CATALOGO[] = {
    {"fps.rendered", U::fps, "quadros desenhados por segundo"},
    {"fps.generated", U::fps, "quadros gerados por segundo"},
    {"fps.displayed", U::fps, "quadros mostrados por segundo"},
    {"fps.average", U::fps, "FPS médio"},
    {"fps.low_1pct", U::fps, "FPS do 1% pior"},
    {"fps.low_01pct", U::fps, "FPS do 0,1% pior"},
    {"frametime.mean", U::milliseconds, "tempo médio de quadro"},
    {"frametime.p95", U::milliseconds, "tempo de quadro (P95)"},
    {"frametime.p99", U::milliseconds, "tempo de quadro (P99)"},
    {"frametime.stutters_per_minute", U::count, "trancos por minuto"},
    {"match.cpu_usage", U::percent, "uso do processador na partida"},
    {"match.gpu_usage", U::percent, "uso da placa de vídeo na partida"},
    {"frametime.stutters_with_disk", U::percent, "trancos com o disco ocupado"},
    {"cpu.usage.overall", U::percent, "uso do processador"},
    {"cpu.cores.logical", U::count, "núcleos lógicos"},
    {"cpu.clock.reported", U::megahertz, "clock informado do processador"},
    {"cpu.clock.effective", U::megahertz, "clock efetivo do processador"},
    {"cpu.temperature", U::celsius, "temperatura do processador"},
    {"cpu.package_power", U::watts, "consumo do processador"},
    {"cpu.throttling.thermal", U::boolean, "freio do processador por calor"},
    {"cpu.throttling.power", U::boolean, "freio do processador por energia"},
    {"cpu.performance_limit", U::percent, "limite de desempenho do processador"},
    {"cpu.cores.parked", U::count, "núcleos estacionados"},
    {"ram.total", U::gigabytes, "memória total"},
    {"ram.used", U::gigabytes, "memória em uso"},
    {"ram.available", U::gigabytes, "memória livre"},
    {"ram.cached", U::gigabytes, "memória em cache"},
    {"ram.usage", U::percent, "uso da memória"},
    {"gpu.usage", U::percent, "uso da placa de vídeo"},
    {"gpu.clock", U::megahertz, "clock da placa de vídeo"},
    {"gpu.temperature", U::celsius, "temperatura da placa de vídeo"},
    {"gpu.power", U::watts, "consumo da placa de vídeo"},
    {"vram.used", U::gigabytes, "memória de vídeo em uso"},
    {"vram.total", U::gigabytes, "memória de vídeo total"},
    {"vram.usage", U::percent, "uso da memória de vídeo"},
    {"vram.shared_used", U::gigabytes, "memória do sistema usada pela placa"},
    {"storage.read_rate", U::megabytes_per_second, "leitura do disco"},
    {"storage.write_rate", U::megabytes_per_second, "escrita no disco"},
    {"storage.busy", U::percent, "ocupação do disco"},
    {"storage.latency", U::milliseconds, "resposta do disco"},
    {"storage.capacity_used", U::percent, "espaço usado no disco"},
    {"network.download_rate", U::megabytes_per_second, "recebido pela rede"},
    {"network.upload_rate", U::megabytes_per_second, "enviado pela rede"},
    {"network.latency", U::milliseconds, "ping"},
    {"network.jitter", U::milliseconds, "variação do ping"},
    {"network.packet_loss", U::percent, "perda de pacotes"},
    {"input.mouse_polling", U::hertz, "taxa do mouse"},
    {"input.consistency", U::percent, "regularidade do mouse"},
    {"display.refresh", U::hertz, "taxa do monitor"},
    {"input.polling_rate", U::hertz, "taxa de leitura da entrada"},
    {"system.uptime", U::hours, "tempo ligado"},
};
static_assert(std::size(CATALOGO) == 51);

// A name that opens a sentence.
std::string no_comeco(std::string t) {
  if (!t.empty() && t[0] >= 'a' && t[0] <= 'z') t[0] = static_cast<char>(t[0] - 'a' + 'A');
  return t;
}

// The value of a key, when it is there and has one.
std::optional<double> valor_de(const std::map<std::string, Metric>& m, std::string_view chave) {
  auto it = m.find(std::string(chave));
  if (it == m.end()) return std::nullopt;
  return it->second.value;
}

}  // namespace

std::span<const EntradaDoCatalogo> catalogo_de_metricas() { return CATALOGO; }

std::string nome_da_metrica(std::string_view chave) {
  for (const auto& e : CATALOGO)
    if (e.chave == chave) return std::string(e.nome);
  constexpr std::string_view NUCLEO = "cpu.core.", USO = ".usage";
  if (chave.starts_with(NUCLEO) && chave.ends_with(USO) && chave.size() > NUCLEO.size() + USO.size())
    return fmt::format("uso do núcleo {}", chave.substr(NUCLEO.size(), chave.size() - NUCLEO.size() - USO.size()));
  return std::string(chave);
}

Metric metrica_desconhecida(MetricUnit unidade, std::string_view motivo) {
  Metric m;
  m.unit = unidade;
  m.source = "none";
  m.quality = MetricQuality::UNKNOWN;
  m.reason = std::string(motivo);
  return m;
}

Telemetry nova_telemetria(std::uint64_t collected_at, std::optional<std::uint64_t> since_previous_ms) {
  Telemetry t;
  t.schema_version = 1;
  t.collected_at = collected_at;
  t.since_previous_ms = since_previous_ms;
  for (const auto& e : CATALOGO) t.metrics.emplace(std::string(e.chave), metrica_desconhecida(e.unidade, std::string(SEM_PROVEDOR)));
  return t;
}

const Metric* buscar_metrica(const Telemetry& t, std::string_view chave) {
  auto it = t.metrics.find(std::string(chave));
  return it == t.metrics.end() ? nullptr : &it->second;
}

void conferir_unidade_da_metrica(std::map<std::string, Metric>& metrics, std::string_view chave, Metric m) {
  auto it = metrics.find(std::string(chave));
  if (it == metrics.end()) return;
  if (it->second.unit == m.unit) {
    it->second = std::move(m);
    return;
  }
  it->second = metrica_desconhecida(it->second.unit, "unidade divergente do catálogo em " + std::string(chave));
}

std::string chave_do_nucleo(std::size_t indice) { return fmt::format("cpu.core.{}.usage", indice); }

void gravar_uso_do_nucleo(std::map<std::string, Metric>& metrics, std::size_t indice, Metric m) {
  metrics.insert_or_assign(chave_do_nucleo(indice), std::move(m));
}

std::optional<double> maioria_das_amostras_com_flag(std::span<const std::optional<std::uint64_t>> flags,
                                                    std::uint64_t mascara) {
  std::uint64_t consideradas = 0, marcadas = 0;
  for (const auto& f : flags) {
    if (!f) continue;
    ++consideradas;
    if (*f & mascara) ++marcadas;
  }
  if (consideradas == 0) return std::nullopt;
  return marcadas * 2 > consideradas ? 1.0 : 0.0;
}

// ---- Graphics-memory overflow ----

AvaliacaoDeVram avaliar_transbordo_de_vram(const std::map<std::string, Metric>& metrics, const PisoCompartilhado& piso) {
  AvaliacaoDeVram a;
  const auto u = valor_de(metrics, "vram.used");
  const auto t = valor_de(metrics, "vram.total");
  const auto s = valor_de(metrics, "vram.shared_used");
  const bool piso_usavel = piso.piso_gb && piso.leituras >= 5;
  if (piso_usavel) a.piso_gb = piso.piso_gb;

  if (t && *t <= 0.5) {
    a.estado = EstadoDaVram::PlacaIntegrada;
    a.explicacao =
        "Esta máquina usa vídeo integrado: a memória da placa é a memória do sistema, por projeto. A conta de "
        "transbordo não se aplica aqui — o que limita é a RAM total e a velocidade dela.";
    return a;
  }
  if (t && u) {
    const double pct = *u / *t * 100.0;
    const double folga = std::max(*t - *u, 0.0);
    a.dedicada_pct = pct;
    a.folga_gb = folga;
    bool derramando = false;
    double derramado = 0;
    if (s && piso_usavel) {
      derramado = std::max(*s - *piso.piso_gb, 0.0);
      a.derramado_gb = derramado;
      derramando = derramado >= 0.2;
    } else if (s) {
      a.falta.push_back(fmt::format("piso da memória compartilhada: faltam {} leituras com a placa em repouso",
                                    5 - std::min<std::uint64_t>(piso.leituras, 5)));
    } else {
      a.falta.push_back(nome_da_metrica("vram.shared_used"));
    }
    if (pct >= 90 && derramando) {
      a.estado = EstadoDaVram::Transbordando;
      a.explicacao = fmt::format(
          "A memória da placa acabou: {} de {} GB em uso, e {} GB de textura foram parar na memória do "
          "sistema. O que está do outro lado do PCIe é lido muito mais devagar, e é daí que vem o engasgo ao entrar "
          "numa área nova.",
          base::decimal_br(*u), base::decimal_br(*t), base::decimal_br(derramado));
      a.conselho = ConselhoDeVram{
          derramado, fmt::format("Precisa deixar de caber na placa cerca de {} GB — é exatamente o que derramou. "
                                 "Textura e distância de visão são o que ocupa mais; resolução de tela quase não entra "
                                 "nesta conta.",
                                 base::decimal_br(derramado))};
    } else if (pct >= 90) {
      a.estado = EstadoDaVram::CacheCheio;
      a.explicacao = fmt::format(
          "A memória da placa está em {:.0f}%, e isso não é um problema. O driver não devolve textura que já carregou "
          "enquanto ninguém precisa do espaço — placa cheia depois de um tempo de jogo é o estado normal. Sem "
          "derramamento para a memória do sistema, não há o que ajustar aqui.",
          pct);
    } else if (derramando) {
      a.estado = EstadoDaVram::DerramaSemPressao;
      a.explicacao = fmt::format(
          "Há {} GB em memória compartilhada, mas a memória da placa NÃO está no fim ({:.0f}% de {} GB). Isto "
          "não é o jogo transbordando: é outro programa usando memória de vídeo pelo sistema — captura de tela, "
          "navegador com aceleração ou uma segunda placa.",
          base::decimal_br(derramado), pct, base::decimal_br(*t));
    } else {
      a.estado = EstadoDaVram::Folgada;
      a.explicacao = fmt::format("Memória da placa com folga: {} GB livres de {} GB.", base::decimal_br(folga), base::decimal_br(*t));
    }
    return a;
  }
  a.estado = EstadoDaVram::NaoAvaliado;
  if (!u) a.falta.push_back(nome_da_metrica("vram.used"));
  if (!t) a.falta.push_back(nome_da_metrica("vram.total"));
  a.explicacao = "Sem o uso e o total da memória da placa não há o que avaliar.";
  return a;
}

// ---- Bottleneck classes ----

std::string_view nome_da_classe(ClasseDeGargalo c) { return json::nome_da_variante(c); }

monitor::Gargalo avaliar_gargalos(const Telemetry& t, const AvaliacaoDeVram& vram) {
  monitor::Gargalo g;
  auto com_valor = [&](std::string_view chave) -> const Metric* {
    const Metric* m = buscar_metrica(t, chave);
    return m && m->value ? m : nullptr;
  };
  auto por_frescor = [](const Metric& m) {
    return (m.quality != MetricQuality::MEASURED || (m.age_ms && *m.age_ms > 5000)) ? Forca::Hipotese : Forca::Causa;
  };
  auto faltou = [&](std::string classe, std::string falta) {
    g.nao_verificado.push_back({std::move(classe), std::move(falta)});
  };
  auto achar = [&](ClasseDeGargalo c, Forca f, std::string evidencia, std::optional<std::uint64_t> idade) {
    g.achados.push_back({c, f, std::move(evidencia), idade});
  };

  // Firmware limit flags.
  for (auto [chave, titulo, classe] :
       {std::tuple{std::string_view("cpu.throttling.thermal"), std::string_view("Limite térmico"), ClasseDeGargalo::LimiteTermico},
        std::tuple{std::string_view("cpu.throttling.power"), std::string_view("Limite elétrico"), ClasseDeGargalo::LimiteEletrico}}) {
    if (const Metric* m = com_valor(chave)) {
      ++g.classes_avaliadas;
      if (*m->value >= 0.5) achar(classe, Forca::Causa, no_comeco(nome_da_metrica(chave)) + ": o Windows reporta o freio ligado", m->age_ms);
    } else {
      faltou(std::string(titulo), no_comeco(nome_da_metrica(chave)) + " não foi medido");
    }
  }

  const Metric* media = com_valor("cpu.usage.overall");
  if (media) {
    ++g.classes_avaliadas;
    if (*media->value >= 92)
      achar(ClasseDeGargalo::CpuTodosNucleos, por_frescor(*media), fmt::format("Uso do processador: {:.0f}%", *media->value),
            media->age_ms);
  } else {
    faltou("Processador saturado", "Uso do processador não foi medido");
  }

  std::optional<std::pair<std::size_t, double>> mais_ocupado;
  if (media) {
    for (std::size_t i = 0; i <= 1023; ++i) {
      const Metric* m = com_valor(chave_do_nucleo(i));
      if (!m) break;
      if (!mais_ocupado || *m->value > mais_ocupado->second) mais_ocupado = {i, *m->value};
    }
  }
  if (media && mais_ocupado) {
    ++g.classes_avaliadas;
    if (mais_ocupado->second >= 92 && *media->value <= 60)
      achar(ClasseDeGargalo::CpuUmNucleo, Forca::Causa,
            fmt::format("Uso do núcleo {}: {:.0f}% com a média em {:.0f}%", mais_ocupado->first, mais_ocupado->second,
                        *media->value),
            std::nullopt);
  } else {
    faltou("Um núcleo no limite", "falta o uso por núcleo ou a média");
  }

  if (vram.estado != EstadoDaVram::NaoAvaliado) {
    ++g.classes_avaliadas;
    if (vram.estado == EstadoDaVram::Transbordando)
      achar(ClasseDeGargalo::MemoriaVideo, Forca::Causa,
            vram.derramado_gb ? "Memória do sistema usada pela placa: " + base::decimal_br(*vram.derramado_gb) + " GB acima do piso da máquina"
                              : std::string("a placa está derramando para a memória do sistema"),
            std::nullopt);
  } else {
    std::string falta;
    for (const auto& f : vram.falta) falta += (falta.empty() ? "" : ", ") + f;
    faltou("Memória de vídeo", falta.empty() ? std::string("a memória de vídeo não foi avaliada") : falta);
  }

  for (auto [chave, titulo, classe, teto] :
       {std::tuple{std::string_view("gpu.usage"), std::string_view("Placa de vídeo"), ClasseDeGargalo::Gpu, 92.0},
        std::tuple{std::string_view("ram.usage"), std::string_view("Memória do sistema"), ClasseDeGargalo::MemoriaRam, 90.0},
        std::tuple{std::string_view("storage.busy"), std::string_view("Disco"), ClasseDeGargalo::Disco, 92.0}}) {
    if (const Metric* m = com_valor(chave)) {
      ++g.classes_avaliadas;
      if (*m->value >= teto) achar(classe, por_frescor(*m), fmt::format("{}: {:.0f}%", no_comeco(nome_da_metrica(chave)), *m->value), m->age_ms);
    } else {
      faltou(std::string(titulo), no_comeco(nome_da_metrica(chave)) + " não foi medido");
    }
  }

  const Metric* fps = com_valor("fps.average");
  const Metric* tela = com_valor("display.refresh");
  if (fps && tela && *tela->value > 0) {
    ++g.classes_avaliadas;
    const double f = *fps->value, r = *tela->value;
    if (std::abs(f - r) / r <= 0.02)
      achar(ClasseDeGargalo::TetoDeQuadros, Forca::Hipotese,
            fmt::format("FPS médio: {:.0f} contra taxa do monitor: {:.0f} Hz, medidos em momentos diferentes", f, r),
            fps->age_ms);
  } else {
    faltou("Teto de quadros", "exige o FPS médio e a taxa do monitor");
  }

  if (const Metric* m = com_valor("frametime.stutters_per_minute")) {
    ++g.classes_avaliadas;
    if (*m->value >= 6)
      achar(ClasseDeGargalo::Engasgo, Forca::Hipotese,
            fmt::format("Trancos por minuto: {:.0f}; a causa não é separável sem a série de tempos de quadro",
                        *m->value),
            m->age_ms);
  } else {
    faltou("Engasgo", "exige uma medição de quadros durante a partida");
  }

  if (const Metric* m = com_valor("frametime.stutters_with_disk")) {
    ++g.classes_avaliadas;
    if (*m->value >= 60)
      achar(ClasseDeGargalo::StreamingDeAssets, Forca::Hipotese,
            fmt::format("{:.0f}% dos trancos caíram com o disco ocupado", *m->value), m->age_ms);
  } else {
    faltou("Streaming de assets", "exige o instante de cada tranco cruzado com a atividade de disco");
  }

  const Metric* cpu_partida = com_valor("match.cpu_usage");
  const Metric* gpu_partida = com_valor("match.gpu_usage");
  if (cpu_partida && gpu_partida) {
    ++g.classes_avaliadas;
    if (*cpu_partida->value <= 60 && *gpu_partida->value <= 60)
      achar(ClasseDeGargalo::ForaDoHardware, Forca::Hipotese,
            fmt::format("Uso do processador na partida: {:.0f}% e da placa de vídeo: {:.0f}%, na mesma janela dos quadros",
                        *cpu_partida->value, *gpu_partida->value),
            cpu_partida->age_ms);
  } else {
    faltou("Limite fora do hardware", "exige o uso de processador e placa na janela da partida");
  }

  const Metric* jitter = com_valor("network.jitter");
  const Metric* perda = com_valor("network.packet_loss");
  if (jitter || perda) {
    ++g.classes_avaliadas;
    const bool perde = perda && *perda->value >= 2;
    const bool oscila = jitter && *jitter->value >= 30;
    if (perde && oscila)
      achar(ClasseDeGargalo::Rede, Forca::Hipotese,
            fmt::format("Perda de pacotes: {}% com variação do ping de {:.0f} ms", base::decimal_br(*perda->value), *jitter->value),
            perda->age_ms);
    else if (perde)
      achar(ClasseDeGargalo::Rede, Forca::Hipotese, "Perda de pacotes: " + base::decimal_br(*perda->value) + "%", perda->age_ms);
    else if (oscila)
      achar(ClasseDeGargalo::Rede, Forca::Hipotese, fmt::format("Variação do ping: {:.0f} ms", *jitter->value), jitter->age_ms);
  } else {
    faltou("Limitado pela rede", "exige jitter ou perda medidos contra o servidor do jogo");
  }

  faltou("Engasgo de shader", "descartar o disco não prova shader: memória e simulação dão o mesmo buraco");
  faltou("Problema de driver", "exige comparar quadros com a versão anterior do driver");
  faltou("Limite do motor do jogo", "exige distinguir motor, teto e espera: os contadores de uso não separam os três");
  faltou("Placa híbrida em notebook", "exige o caminho de apresentação do jogo");

  // Causes first; within a strength the firmware limits lead, the rest keeps its evaluation order.
  auto posto = [](const AchadoDeGargalo& a) {
    const bool limite = a.classe == ClasseDeGargalo::LimiteTermico || a.classe == ClasseDeGargalo::LimiteEletrico;
    return std::pair(static_cast<int>(a.forca), limite ? 0 : 1);
  };
  std::stable_sort(g.achados.begin(), g.achados.end(),
                   [&](const AchadoDeGargalo& a, const AchadoDeGargalo& b) { return posto(a) < posto(b); });

  if (g.classes_avaliadas == 0) {
    g.conclusao = ConclusaoDoGargalo::SemEvidencia;
  } else if (!g.achados.empty()) {
    g.conclusao = ConclusaoDoGargalo::Encontrado;
  } else {
    bool algum = false, todos_baixos = true;
    for (std::string_view chave : {"cpu.usage.overall", "gpu.usage", "storage.busy"}) {
      if (const Metric* m = com_valor(chave)) {
        algum = true;
        if (*m->value >= 15) todos_baixos = false;
      }
    }
    g.conclusao = algum && todos_baixos ? ConclusaoDoGargalo::SemCarga : ConclusaoDoGargalo::NadaNoLimite;
  }
  g.classes_totais = 14;
  return g;
}

}  // namespace quelmo::medicao
