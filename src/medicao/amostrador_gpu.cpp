#include "medicao/amostrador_gpu.hpp"

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>

#include "comandos/chamada_de_driver.hpp"
#include "so/log.hpp"
#include "so/plataforma.hpp"

namespace quelmo::medicao {

namespace {

constexpr std::array<std::string_view, 5> CAMINHOS_DA_PLACA = {
    R"(\GPU Engine(*)\Utilization Percentage)",
    R"(\GPU Adapter Memory(*)\Dedicated Usage)",
    R"(\GPU Adapter Memory(*)\Shared Usage)",
    R"(\PhysicalDisk(_Total)\% Disk Time)",
    R"(\PhysicalDisk(_Total)\Avg. Disk sec/Transfer)",
};

constexpr std::u16string_view MOTOR_3D = u"engtype_3D";

// The run's table, kept by its platform: another machine loads its own. One call into the library at
// a time, in the queue's turn: a reading asked while another is inside waits for its answer.
struct EstadoNvml {
  app::FilaDoDriver fila;
  std::optional<TabelaNvml> tabela;  // written once, in the turn
};
// Shared: the thread of a hung call keeps it after the platform goes.
struct NvmlGuardado {
  std::shared_ptr<EstadoNvml> estado = std::make_shared<EstadoNvml>();
};
std::shared_ptr<EstadoNvml> estado_do_nvml() {
  return so::plataforma().pertences.obter<NvmlGuardado>([] { return std::make_shared<NvmlGuardado>(); }).estado;
}

const auto PRAZO_DO_NVML = std::chrono::duration_cast<so::Duracao>(app::PRAZO_DA_CHAMADA_DE_DRIVER);

TabelaNvml montar_tabela();

// The table, loaded in the turn `vez` on first use under the deadline: a load that does not answer in
// time is one that failed, no NVML for the rest of the run.
const TabelaNvml& tabela_na_vez(EstadoNvml& e, app::FilaDoDriver::Vez& vez) {
  if (e.tabela) return *e.tabela;
  auto tabela = vez.com_prazo<TabelaNvml>(PRAZO_DO_NVML, [](const std::function<bool()>&) { return montar_tabela(); });
  if (!tabela) base::anotar_no_log(base::NivelDoLog::Warn, "NVML: a biblioteca da NVIDIA não respondeu a tempo ao carregar");
  e.tabela = tabela ? std::move(*tabela) : TabelaNvml{};
  return *e.tabela;
}

// Calls `ler` on the table under the deadline; none past it, and at once while an earlier call is still
// out past its own (one hung call at a time, each later reading simply missing).
template <class T>
std::optional<T> com_prazo_no_nvml(std::function<std::optional<T>(const TabelaNvml&)> ler) {
  if (!so::ha_plataforma()) return std::nullopt;
  const std::shared_ptr<EstadoNvml> e = estado_do_nvml();
  auto vez = e->fila.tomar();
  const TabelaNvml& t = tabela_na_vez(*e, vez);
  if (t.vazia() || !vez.livre()) return std::nullopt;
  auto r = vez.com_prazo<std::optional<T>>(
      PRAZO_DO_NVML, [e, ler = std::move(ler)](const std::function<bool()>&) { return ler(*e->tabela); });
  if (!r) {
    base::anotar_no_log(base::NivelDoLog::Warn, "NVML: a leitura da placa NVIDIA não respondeu a tempo");
    return std::nullopt;
  }
  return std::move(*r);
}

TabelaNvml montar_tabela() {
  TabelaNvml vazia;
  if (!so::ha_plataforma()) return vazia;
  std::shared_ptr<so::SensoresNvidia> nvml = so::plataforma().sensores_nvidia;
  if (!nvml) return vazia;
  bool carregou = false;
  for (const auto& caminho : caminhos_do_nvml()) {
    if (nvml->carregar_biblioteca(caminho)) {
      carregou = true;
      break;
    }
  }
  if (!carregou) return vazia;
  if (!nvml->tem_funcao("nvmlInit_v2") || nvml->iniciar() != so::NVML_SUCCESS) return vazia;
  so::DispositivoNvml d = 0;
  if (!nvml->tem_funcao("nvmlDeviceGetHandleByIndex_v2") || nvml->dispositivo_por_indice(0, d) != so::NVML_SUCCESS ||
      d == 0)
    return vazia;
  for (std::string_view f : {"nvmlDeviceGetTemperature", "nvmlDeviceGetClockInfo", "nvmlDeviceGetPowerUsage",
                             "nvmlDeviceGetEnforcedPowerLimit", "nvmlDeviceGetUtilizationRates"})
    if (!nvml->tem_funcao(f)) return vazia;
  TabelaNvml t;
  t.nvml = std::move(nvml);
  t.dispositivo = d;
  if (t.nvml->tem_funcao("nvmlDeviceGetCurrentClocksThrottleReasons")) t.motivos = TabelaNvml::Motivos::Antigos;
  else if (t.nvml->tem_funcao("nvmlDeviceGetCurrentClocksEventReasons")) t.motivos = TabelaNvml::Motivos::Novos;
  return t;
}

double media(double soma, std::size_t n) { return soma / static_cast<double>(n); }

}  // namespace

std::optional<ConsultaDaPlaca> abrir_contadores_da_placa() { return abrir_consulta_pdh<5>(CAMINHOS_DA_PLACA); }

AmostraDaPlaca amostrar_contadores_da_placa(ConsultaDaPlaca& c) {
  AmostraDaPlaca a;
  so::Contadores& pdh = c.pdh();
  pdh.coletar(c.consulta());

  ler_instancias_do_contador(pdh, c.contadores[0], so::PDH_FMT_DOUBLE, c.itens);
  double soma = 0;
  bool algum = false;
  for (const auto& i : c.itens) {
    std::u16string_view n = i.nome;
    if (n.size() >= 10 && n.ends_with(MOTOR_3D)) {
      soma += i.valor;
      algum = true;
    }
  }
  if (algum) a.gpu_3d_pct = std::min(soma, 100.0);

  // The adapter using the most dedicated memory (the first one read on a tie), and its shared use.
  ler_instancias_do_contador(pdh, c.contadores[1], so::PDH_FMT_DOUBLE, c.itens);
  const so::ItemDoContador* maior = nullptr;
  for (const auto& i : c.itens)
    if (!maior || i.valor > maior->valor) maior = &i;
  if (maior) {
    a.vram_dedicada_mb = maior->valor / 1048576.0;
    // Kept apart: the next read reuses the buffer the name lives in.
    std::u16string& nome = c.nome_escolhido;
    nome.assign(maior->nome);
    ler_instancias_do_contador(pdh, c.contadores[2], so::PDH_FMT_DOUBLE, c.itens);
    for (const auto& i : c.itens) {
      if (i.nome == nome) {
        a.vram_compartilhada_mb = i.valor / 1048576.0;
        break;
      }
    }
  }

  if (auto v = ler_valor_do_contador(pdh, c.contadores[3], so::PDH_FMT_DOUBLE)) a.disco_ocupado_pct = std::min(*v, 100.0);
  if (auto v = ler_valor_do_contador(pdh, c.contadores[4], so::PDH_FMT_DOUBLE)) a.disco_latencia_ms = *v * 1000.0;
  return a;
}

std::vector<std::string> caminhos_do_nvml() {
  std::vector<std::string> r;
  r.push_back(so::processos().pasta_do_sistema() + R"(\nvml.dll)");
  std::string programas = so::sistema().ambiente("ProgramW6432").value_or("");
  if (programas.empty()) programas = so::sistema().ambiente("ProgramFiles").value_or("");
  // Only an absolute folder: a relative one would be resolved against the current folder.
  if (programas.size() < 3 || programas[1] != ':' || (programas[2] != '\\' && programas[2] != '/'))
    programas = R"(C:\Program Files)";
  while (!programas.empty() && (programas.back() == '\\' || programas.back() == '/')) programas.pop_back();
  r.push_back(programas + R"(\NVIDIA Corporation\NVSMI\nvml.dll)");
  return r;
}

const TabelaNvml& carregar_nvml() {
  // Constant: the empty table, never written.
  static const TabelaNvml sem_tabela;
  if (!so::ha_plataforma()) return sem_tabela;
  const std::shared_ptr<EstadoNvml> e = estado_do_nvml();
  auto vez = e->fila.tomar();
  return tabela_na_vez(*e, vez);
}

std::optional<LeituraNvml> read_nvml_sensors(bool com_motivos) {
  return com_prazo_no_nvml<LeituraNvml>([com_motivos](const TabelaNvml& t) -> std::optional<LeituraNvml> {
    auto& n = *t.nvml;
    LeituraNvml l;
    std::uint32_t u = 0, m = 0;
    if (n.potencia(t.dispositivo, u) == so::NVML_SUCCESS) l.potencia_w = u / 1000.0;
    if (n.utilizacao(t.dispositivo, u, m) == so::NVML_SUCCESS) l.uso_pct = u;
    if (com_motivos && t.motivos != TabelaNvml::Motivos::Nenhum) {
      std::uint64_t mascara = 0;
      if (n.motivos_do_clock(t.dispositivo, t.motivos == TabelaNvml::Motivos::Novos, mascara) == so::NVML_SUCCESS)
        l.motivos = mascara;
    }
    if (n.temperatura(t.dispositivo, so::NVML_TEMPERATURE_GPU, u) == so::NVML_SUCCESS) l.temperatura_c = u;
    if (n.clock(t.dispositivo, so::NVML_CLOCK_GRAPHICS, u) == so::NVML_SUCCESS) l.clock_mhz = u;
    return l;
  });
}

std::optional<double> limite_de_potencia_nvml() {
  return com_prazo_no_nvml<double>([](const TabelaNvml& t) -> std::optional<double> {
    std::uint32_t mw = 0;
    if (t.nvml->limite_de_potencia(t.dispositivo, mw) != so::NVML_SUCCESS) return std::nullopt;
    return mw / 1000.0;
  });
}

std::optional<ResumoGpu> summarize_gpu_samples(std::span<const LeituraNvml> leituras, std::optional<double> limite_w) {
  if (leituras.empty()) return std::nullopt;
  ResumoGpu r;
  r.amostras = leituras.size();
  r.limite_w = limite_w;
  double st = 0, sc = 0, sp = 0, su = 0;
  std::size_t nt = 0, nc = 0, np = 0, nu = 0, nm = 0, termico = 0, teto = 0, freio = 0;
  for (const auto& l : leituras) {
    if (l.temperatura_c) {
      st += *l.temperatura_c;
      ++nt;
      if (!r.temperatura_max_c || *l.temperatura_c > *r.temperatura_max_c) r.temperatura_max_c = l.temperatura_c;
    }
    if (l.clock_mhz) sc += *l.clock_mhz, ++nc;
    if (l.potencia_w) sp += *l.potencia_w, ++np;
    if (l.uso_pct) su += *l.uso_pct, ++nu;
    if (l.motivos) {
      ++nm;
      if (*l.motivos & (0x20u | 0x40u)) ++termico;
      if (*l.motivos & 0x4u) ++teto;
      if (*l.motivos & (0x8u | 0x80u)) ++freio;
    }
  }
  if (nt) r.temperatura_media_c = media(st, nt);
  if (nc) r.clock_medio_mhz = media(sc, nc);
  if (np) r.potencia_media_w = media(sp, np);
  if (nu) r.uso_medio_pct = media(su, nu);
  if (nm) {
    r.pct_termico = 100.0 * static_cast<double>(termico) / static_cast<double>(nm);
    r.pct_teto_de_energia = 100.0 * static_cast<double>(teto) / static_cast<double>(nm);
    r.pct_freio_de_hardware = 100.0 * static_cast<double>(freio) / static_cast<double>(nm);
    r.motivos_lidos = true;
  }
  return r;
}

std::optional<ColetaDaPlaca> rodar_amostrador_da_placa(SinalDeParada& parar) {
  auto consulta = abrir_contadores_da_placa();
  if (!consulta) return std::nullopt;
  const auto limite = limite_de_potencia_nvml();
  ColetaDaPlaca coleta;
  std::vector<double> valores_3d;
  std::vector<LeituraNvml> leituras;
  // Room for a long match up front, so the ticks only append.
  valores_3d.reserve(4096);
  leituras.reserve(4096);
  coleta.disco_ocupado.reserve(4096);
  // A sample at every tick, and a last one when the stop cuts a sleep short.
  bool seguir = !parar.parado();
  for (std::uint64_t tique = 0; seguir; ++tique) {
    seguir = parar.dormir(std::chrono::milliseconds(200));
    const AmostraDaPlaca a = amostrar_contadores_da_placa(*consulta);
    if (a.gpu_3d_pct) valores_3d.push_back(*a.gpu_3d_pct);
    if (auto l = read_nvml_sensors(tique % 5 == 0)) {
      if (l->motivos) coleta.motivos_da_placa.emplace_back(so::relogio().qpc(), *l->motivos);
      leituras.push_back(*l);
    }
    if (a.disco_ocupado_pct) coleta.disco_ocupado.emplace_back(so::relogio().qpc(), *a.disco_ocupado_pct);
  }
  if (!valores_3d.empty()) {
    double s = 0;
    for (double v : valores_3d) s += v;
    coleta.gpu_3d_medio_pct = media(s, valores_3d.size());
  }
  coleta.resumo_da_placa = summarize_gpu_samples(leituras, limite);
  return coleta;
}

}  // namespace quelmo::medicao
