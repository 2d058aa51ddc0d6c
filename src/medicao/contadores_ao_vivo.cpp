#include "medicao/contadores_ao_vivo.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>

#include "base/textos.hpp"
#include "so/plataforma.hpp"

namespace quelmo::medicao {

namespace {

constexpr std::array<std::string_view, 14> CAMINHOS = {
    R"(\Processor Information(_Total)\% Processor Utility)",
    R"(\Processor Information(*)\% Processor Utility)",
    R"(\Processor Information(_Total)\% Processor Performance)",
    R"(\Processor Information(_Total)\Processor Frequency)",
    R"(\GPU Engine(*)\Utilization Percentage)",
    R"(\GPU Adapter Memory(*)\Dedicated Usage)",
    R"(\GPU Adapter Memory(*)\Shared Usage)",
    R"(\Memory\Available MBytes)",
    R"(\Memory\% Committed Bytes In Use)",
    R"(\Memory\Pages Input/sec)",
    R"(\PhysicalDisk(_Total)\Avg. Disk sec/Transfer)",
    R"(\PhysicalDisk(_Total)\Current Disk Queue Length)",
    R"(\PhysicalDisk(_Total)\% Idle Time)",
    R"(\Processor Information(_Total)\Performance Limit Flags)",
};

constexpr std::uint32_t FORMATO = so::PDH_FMT_DOUBLE | so::PDH_FMT_NOCAP100;

double entre_0_e_100(double v) { return std::clamp(v, 0.0, 100.0); }

std::string minusculas_ascii16(std::u16string_view t) {
  std::string r;
  r.reserve(t.size());
  for (char16_t c : t) {
    if (c >= u'A' && c <= u'Z') r.push_back(static_cast<char>(c - u'A' + 'a'));
    else if (c < 0x80) r.push_back(static_cast<char>(c));
    else r.push_back('?');  // keys and engine types are ASCII; anything else never matches them
  }
  return r;
}

// The largest value / 2^20 among the instances of the reported adapter.
std::optional<double> maior_valor_da_placa(const std::vector<so::ItemDoContador>& itens, const std::string& chave) {
  std::optional<double> maior;
  for (const auto& i : itens) {
    auto k = chave_luid(i.nome, false);
    if (!k || *k != chave) continue;
    if (!maior || i.valor > *maior) maior = i.valor;
  }
  if (!maior) return std::nullopt;
  return *maior / 1048576.0;
}

// Leaves the three busiest programs other than the game, PIDs 0 to 4 and this program itself.
std::vector<ProcessoPesado> processos_pesados(Contadores& c) {
  std::vector<ProcessoPesado> r;
  if (!c.tabela) return r;
  c.tabela->atualizar();
  const double logicos = std::max<std::uint32_t>(so::sistema().processador().logicos, 1);
  const std::uint32_t proprio = so::processos().pid_proprio();
  for (const auto& p : c.tabela->processos()) {
    if (c.pid_deixado_de_fora && p.pid == *c.pid_deixado_de_fora) continue;
    if (p.pid <= 4 || p.pid == proprio) continue;
    const double parte = p.cpu_pct / 100.0 / logicos;
    if (parte > 0) r.push_back({p.nome, parte});
  }
  std::stable_sort(r.begin(), r.end(), [](const ProcessoPesado& a, const ProcessoPesado& b) { return a.cpu > b.cpu; });
  if (r.size() > 3) r.resize(3);
  return r;
}

}  // namespace

std::string luid_em_texto(std::int32_t alto, std::uint32_t baixo) {
  return fmt::format("0x{:08x}_0x{:08x}", static_cast<std::uint32_t>(alto), baixo);
}

std::optional<std::string> chave_luid(std::u16string_view instancia, bool de_motor) {
  const std::string nome = minusculas_ascii16(instancia);
  const auto i = nome.find("luid_");
  if (i == std::string::npos) return std::nullopt;
  std::string_view resto = std::string_view(nome).substr(i + 5);
  const auto b1 = resto.find('_');
  if (b1 == std::string_view::npos) return std::nullopt;
  std::string_view alto = resto.substr(0, b1);
  std::string_view depois = resto.substr(b1 + 1);
  std::string_view baixo = depois.substr(0, depois.find('_'));
  if (de_motor) {
    auto ok = [](std::string_view p) { return p.size() >= 2 && p.starts_with("0x"); };
    if (!ok(alto) || !ok(baixo)) return std::nullopt;
  }
  return std::string(alto) + "_" + std::string(baixo);
}

std::optional<PlacaMonitorada> escolher_placa_monitorada() {
  so::Contadores* pdh = so::contadores();
  if (!pdh) return std::nullopt;
  std::vector<so::AdaptadorDxgi> lista;
  if (pdh->adaptadores_dxgi(lista) != 0) return std::nullopt;
  std::vector<PlacaMonitorada> placas;
  for (const auto& a : lista) {
    if (a.hr_da_descricao != 0 || (a.flags & so::DXGI_ADAPTER_FLAG_SOFTWARE)) continue;
    std::u16string_view d = a.descricao;
    d = d.substr(0, d.find(u'\0'));
    placas.push_back({std::string(base::aparar_ascii(base::de_utf16(d))), luid_em_texto(a.luid_alto, a.luid_baixo),
                      static_cast<double>(a.memoria_de_video) / 1048576.0});
  }
  std::stable_sort(placas.begin(), placas.end(),
                   [](const PlacaMonitorada& a, const PlacaMonitorada& b) { return a.vram_total_mb > b.vram_total_mb; });
  if (placas.empty()) return std::nullopt;
  return placas.front();
}

Resultado<Contadores> abrir_contadores() {
  auto consulta = abrir_consulta_pdh<14>(CAMINHOS);
  if (!consulta) return falha(std::string(CONTADORES_NAO_ABRIRAM));
  Contadores c;
  c.placa = escolher_placa_monitorada();
  c.consulta = std::move(*consulta);
  // The query was collected once at its opening; the clock starts with it.
  c.aberto_em = so::relogio().monotonico();
  return c;
}

void fechar_contadores(Contadores& c) {
  c.consulta.fechar();
  c.placa.reset();
  c.tabela.reset();
}

AmostraDeContadores amostrar_contadores(Contadores& c) {
  AmostraDeContadores a;
  a.processos = processos_pesados(c);
  if (!c.consulta.consulta()) return a;
  so::Contadores& pdh = c.consulta.pdh();
  auto& itens = c.consulta.itens;
  const auto& h = c.consulta.contadores;
  pdh.coletar(c.consulta.consulta());

  ler_instancias_do_contador(pdh, h[1], FORMATO, itens);
  for (const auto& i : itens)
    if (!contem(i.nome, u"_Total")) a.uso_por_nucleo.push_back(entre_0_e_100(i.valor));
  if (!a.uso_por_nucleo.empty()) {
    a.nucleos = static_cast<std::uint32_t>(a.uso_por_nucleo.size());
    a.cpu_nucleo_max_pct = *std::max_element(a.uso_por_nucleo.begin(), a.uso_por_nucleo.end());
  }

  const auto desempenho = ler_valor_do_contador(pdh, h[2], FORMATO);
  const auto frequencia = ler_valor_do_contador(pdh, h[3], FORMATO);
  if (frequencia && *frequencia > 0) {
    a.clock_nominal_mhz = frequencia;
    if (desempenho) a.clock_efetivo_mhz = *desempenho * *frequencia / 100.0;
  }

  // Engines by adapter and type, then each adapter's busiest and 3D figures in key order.
  ler_instancias_do_contador(pdh, h[4], FORMATO, itens);
  std::map<std::string, std::map<std::string, double>> por_placa;
  for (const auto& i : itens) {
    auto chave = chave_luid(i.nome, true);
    if (!chave) continue;
    const std::string nome = minusculas_ascii16(i.nome);
    const auto t = nome.find("engtype_");
    if (t == std::string::npos) continue;
    por_placa[*chave][nome.substr(t + 8)] += std::max(i.valor, 0.0);
  }
  struct Figuras {
    double ocupado = 0, tres_d = 0;
  };
  std::map<std::string, Figuras> figuras;
  for (const auto& [chave, tipos] : por_placa) {
    Figuras f;
    for (const auto& [tipo, total] : tipos) f.ocupado = std::max(f.ocupado, total);
    f.ocupado = std::min(f.ocupado, 100.0);
    if (auto it = tipos.find("3d"); it != tipos.end()) f.tres_d = std::min(it->second, 100.0);
    figuras[chave] = f;
  }
  std::optional<std::string> reportada;
  if (c.placa) {
    reportada = c.placa->luid;
    if (auto it = figuras.find(*reportada); it != figuras.end()) {
      a.gpu_pct = it->second.ocupado;
      a.gpu_3d_pct = it->second.tres_d;
    }
  } else {
    const std::pair<const std::string, Figuras>* melhor = nullptr;
    for (const auto& par : figuras)
      if (!melhor || par.second.ocupado >= melhor->second.ocupado) melhor = &par;
    if (melhor) {
      reportada = melhor->first;
      a.gpu_pct = melhor->second.ocupado;
      a.gpu_3d_pct = melhor->second.tres_d;
    }
  }
  if (reportada) {
    ler_instancias_do_contador(pdh, h[5], FORMATO, itens);
    a.vram_usada_mb = maior_valor_da_placa(itens, *reportada);
    ler_instancias_do_contador(pdh, h[6], FORMATO, itens);
    a.vram_compartilhada_mb = maior_valor_da_placa(itens, *reportada);
  }

  a.ram_disponivel_mb = ler_valor_do_contador(pdh, h[7], FORMATO);
  a.commit_pct = ler_valor_do_contador(pdh, h[8], FORMATO);
  a.paginas_lidas_s = ler_valor_do_contador(pdh, h[9], FORMATO);
  if (auto v = ler_valor_do_contador(pdh, h[10], FORMATO)) a.disco_latencia_ms = *v * 1000.0;
  a.disco_fila = ler_valor_do_contador(pdh, h[11], FORMATO);
  if (auto v = ler_valor_do_contador(pdh, h[12], FORMATO)) a.disco_ocupado_pct = entre_0_e_100(100.0 - *v);
  if (auto v = ler_valor_do_contador(pdh, h[0], FORMATO)) a.cpu_total_pct = entre_0_e_100(*v);
  if (auto v = ler_valor_do_contador(pdh, h[13], FORMATO)) a.limite_flags = para_u64_saturado(*v);

  const auto passado = so::relogio().monotonico() - c.aberto_em;
  a.instante_ms = static_cast<std::uint64_t>(std::max<std::int64_t>(0, passado.count()) / 1'000'000);
  return a;
}

}  // namespace quelmo::medicao
