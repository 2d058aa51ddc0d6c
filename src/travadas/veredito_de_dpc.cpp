/*
 * Turns the raw sums of a DPC/ISR capture into readable rows and one verdict for the whole
 * capture. Each module's sum becomes a row with a name, a category, rounded figures and a level,
 * and advice is attached only to rows above the healthy level. Rows have to be sorted by severity
 * before they are judged, because the verdict takes the first peak row it meets as the worst one.
 * Apart from constant tables nothing is shared between calls. A capture without events gets its
 * own verdict, so that a failed measurement is not read as good news.
 */
#include "travadas/veredito_de_dpc.hpp"

#include <nlohmann/json.hpp>
#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "base/numeros.hpp"

namespace quelmo::travadas {
namespace {

// Matches only when the whole file name is equal, byte for byte, so entries must be in lower case
// like the names looked up.
struct NomeExato {
  std::string_view arquivo;
  std::string_view amigavel;
  CategoriaDoDriver categoria;
};

constexpr std::string_view VIDEO_NVIDIA = "Driver de vídeo NVIDIA";
constexpr std::string_view VIDEO_AMD = "Driver de vídeo AMD";
constexpr std::string_view DIRECTX = "Núcleo gráfico do Windows (DirectX), movido pelo driver de vídeo";
constexpr std::string_view TCPIP = "Pilha TCP/IP do Windows";
constexpr std::string_view NDIS = "Pilha de rede do Windows (NDIS), movida pelo driver da placa";
constexpr std::string_view WIFI = "Wi-Fi do Windows";
constexpr std::string_view ACPI = "ACPI (energia e firmware da placa-mãe)";
constexpr std::string_view ENERGIA_DO_PROCESSADOR = "Gerência de energia do processador";
constexpr std::string_view DISCO = "Controlador de disco";
constexpr std::string_view USB = "Controlador USB";
constexpr std::string_view AUDIO = "Áudio";
constexpr std::string_view WDF = "Framework de drivers do Windows (WDF)";
constexpr std::string_view KERNEL = "O próprio Windows (kernel)";
constexpr std::string_view PLACA_DE_REDE = "Placa de rede ou Wi-Fi";
constexpr std::string_view VIDEO_INTEL = "Driver de vídeo Intel";

using C = CategoriaDoDriver;

// Searched before the prefix groups, so an entry here settles the category even where a prefix
// would match too: rtkvhd64.sys stops here and never reaches the rtkvhd prefix. Since only equal
// names match, wdf01000 needs one entry with its extension and one without.
constexpr NomeExato NOMES_EXATOS[] = {
    {"nvlddmkm.sys", VIDEO_NVIDIA, C::Video},
    {"amdkmdag.sys", VIDEO_AMD, C::Video},       {"atikmdag.sys", VIDEO_AMD, C::Video},
    {"atikmpag.sys", VIDEO_AMD, C::Video},       {"amdkmpfd.sys", VIDEO_AMD, C::Video},
    {"dxgkrnl.sys", DIRECTX, C::Video},          {"dxgmms2.sys", DIRECTX, C::Video},
    {"dxgmms1.sys", DIRECTX, C::Video},
    {"afd.sys", TCPIP, C::Rede},                 {"tcpip.sys", TCPIP, C::Rede},
    {"netio.sys", TCPIP, C::Rede},               {"ndis.sys", NDIS, C::Rede},
    {"nwifi.sys", WIFI, C::Rede},                {"wdiwifi.sys", WIFI, C::Rede},
    {"vwifibus.sys", WIFI, C::Rede},
    {"acpi.sys", ACPI, C::Energia},
    {"amdppm.sys", ENERGIA_DO_PROCESSADOR, C::Energia}, {"intelppm.sys", ENERGIA_DO_PROCESSADOR, C::Energia},
    {"processr.sys", ENERGIA_DO_PROCESSADOR, C::Energia},
    {"disk.sys", DISCO, C::Disco},               {"pciide.sys", DISCO, C::Disco},
    {"ataport.sys", DISCO, C::Disco},            {"secnvme.sys", DISCO, C::Disco},
    {"storport.sys", DISCO, C::Disco},           {"stornvme.sys", DISCO, C::Disco},
    {"storahci.sys", DISCO, C::Disco},           {"classpnp.sys", DISCO, C::Disco},
    {"usbhub.sys", USB, C::Usb},                 {"usbhub3.sys", USB, C::Usb},
    {"usbxhci.sys", USB, C::Usb},                {"usbport.sys", USB, C::Usb},
    {"usbehci.sys", USB, C::Usb},                {"ucx01000.sys", USB, C::Usb},
    {"hidusb.sys", USB, C::Usb},                 {"hidclass.sys", USB, C::Usb},
    {"portcls.sys", AUDIO, C::Audio},            {"hdaudio.sys", AUDIO, C::Audio},
    {"hdaudbus.sys", AUDIO, C::Audio},           {"usbaudio.sys", AUDIO, C::Audio},
    {"usbaudio2.sys", AUDIO, C::Audio},          {"nvhda64v.sys", AUDIO, C::Audio},
    {"atihdwt6.sys", AUDIO, C::Audio},           {"rtkvhd64.sys", AUDIO, C::Audio},
    {"intcaudiobus.sys", AUDIO, C::Audio},
    {"wdf01000.sys", WDF, C::FrameworkWdf},      {"wdf01000", WDF, C::FrameworkWdf},
    {"ntoskrnl.exe", KERNEL, C::Windows},        {"ntkrnlmp.exe", KERNEL, C::Windows},
    {"hal.dll", KERNEL, C::Windows},
};

// Covers a family of files by how their names begin: netwtw10.sys, for one, matches netwtw and
// lands in the network category.
struct GrupoDePrefixos {
  std::initializer_list<std::string_view> prefixos;
  std::string_view amigavel;
  CategoriaDoDriver categoria;
};

// The table is a local static, so the arrays behind its initializer lists live as long as the
// program and the returned reference stays valid. The index is not checked; it must be below
// GRUPOS_DE_PREFIXOS.
const GrupoDePrefixos& grupo_de_prefixos(std::size_t i) {
  static const GrupoDePrefixos grupos[] = {
      {{"igdkmd"}, VIDEO_INTEL, C::Video},
      {{"rt640", "rt68", "rtux", "rtwlan", "rtkfilter", "e1d", "e1r", "e1i", "e2f", "netwtw", "netwaw", "netwbw",
        "netadaptercx", "killer", "athw", "qcwlan", "bcmwl", "mtkwl", "ixgbe"},
       PLACA_DE_REDE, C::Rede},
      {{"iastor", "nvme", "amdsata", "amdraid", "rcraid"}, DISCO, C::Disco},
      {{"rtkvhd", "intcaud", "intcdaud", "nahimic", "sswrapper"}, AUDIO, C::Audio},
  };
  return grupos[i];
}
// Kept by hand and must equal the number of rows in the table above. Too low and the last rows are
// never searched; too high and the lookup reads past the array.
constexpr std::size_t GRUPOS_DE_PREFIXOS = 4;

// Saturates instead of wrapping: 5,000,000,000 becomes 4,294,967,295, where a plain cast would
// give 705,032,704 and make a huge count look small.
std::uint32_t cortar_u32(std::uint64_t v) {
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(v, std::numeric_limits<std::uint32_t>::max()));
}

// A key whose integer order is the IEEE 754 total order of the double.
std::int64_t chave_total(double v) {
  const auto b = std::bit_cast<std::int64_t>(v);
  // Negative doubles grow in magnitude as their bits grow, so flipping the 63 lower bits reverses
  // them. -0.0 becomes -1 and sorts just below +0.0, which stays 0. NaN gets a fixed place as
  // well, so sorting by this key always has a consistent order.
  return b < 0 ? b ^ std::numeric_limits<std::int64_t>::max() : b;
}

// Upper edge of histogram bucket k in ns.
double borda_do_balde(std::size_t k) { return k == 0 ? 1000.0 : 1000.0 * std::exp2(static_cast<double>(k) / 8.0); }

// Estimates the 99th percentile from the histogram, as the upper edge of the bucket where the
// running count reaches the target. Edges grow by a factor of 2^(1/8), about 9% per bucket, which
// bounds how coarse the figure is inside the histogram's range.
double p99_em_ns(const SomaDoDriver& s) {
  if (s.contagem == 0) return 0;
  // Rank of the wanted sample, rounded up: 50 samples give 49.5, so the 50th. The floor of 1 keeps
  // the loop from stopping at an empty first bucket.
  const auto alvo = std::max<std::uint64_t>(1, static_cast<std::uint64_t>(std::ceil(0.99 * static_cast<double>(s.contagem))));
  std::uint64_t soma = 0;
  // Stays as the answer if the buckets add up to less than the target.
  double limite = static_cast<double>(s.maximo_ns);
  for (std::size_t k = 0; k < s.histograma.size(); ++k) {
    soma += s.histograma[k];
    if (soma >= alvo) {
      limite = borda_do_balde(k);
      break;
    }
  }
  // A bucket's edge can lie above every real sample. With a maximum of 1,900 ns in bucket 8, whose
  // edge is 2,000 ns, the result is 1,900, so the percentile never exceeds the maximum.
  return std::min(limite, static_cast<double>(s.maximo_ns));
}

// Rounds before formatting, so a tie such as 2.5 at zero decimals reaches the formatter as 3.
std::string casas(double v, int n) { return base::decimal_br(arredondar_casas(v, n), n); }


}  // namespace

// Goes from the most specific to the least: no name, exact name, prefix, then a generic label
// built from the file name. The comparison is case-sensitive.
IdentidadeDoDriver identificar_driver(std::string_view arquivo) {
  if (arquivo.empty()) return {"Endereço fora dos módulos conhecidos", C::SemModulo};
  for (const auto& e : NOMES_EXATOS)
    if (e.arquivo == arquivo) return {std::string(e.amigavel), e.categoria};
  for (std::size_t i = 0; i < GRUPOS_DE_PREFIXOS; ++i) {
    const auto& g = grupo_de_prefixos(i);
    for (auto p : g.prefixos)
      if (arquivo.starts_with(p)) return {std::string(g.amigavel), g.categoria};
  }
  return {"Driver " + std::string(arquivo), C::Outro};
}

// The returned view points at string literals, so it stays valid after the call.
std::string_view conselho_da_categoria(CategoriaDoDriver c) {
  switch (c) {
    case C::Video:
      return "Atualize ou reinstale o driver de vídeo limpo (desinstalar o atual e instalar o mais novo do site do "
             "fabricante).";
    case C::Rede:
      return "Driver da placa de rede ou Wi-Fi: atualize pelo site do fabricante da placa-mãe ou da placa. Teste "
             "jogando por cabo: se o pico some, é o Wi-Fi.";
    case C::Energia:
      return "ACPI é a parte de energia da placa-mãe: atualize a BIOS e o driver do chipset. Recursos de economia de "
             "energia da BIOS podem estar envolvidos.";
    case C::Disco:
      return "Controlador de disco: atualize o driver do chipset ou do armazenamento (NVMe/SATA) e confira a saúde do "
             "disco.";
    case C::Usb:
      return "Algum dispositivo USB. Desconecte um por vez (fone, controle, hub, webcam) e capture de novo: o que "
             "fizer o pico sumir é o culpado.";
    case C::Audio:
      return "Driver de áudio: atualize pelo site do fabricante da placa-mãe ou do fone. Desligar saídas de áudio que "
             "você não usa (HDMI do monitor, por exemplo) também ajuda a achar.";
    case C::FrameworkWdf:
      return "É um driver construído com o framework da Microsoft, e a captura não diz qual. Desconecte dispositivos "
             "um por vez e capture de novo para achar.";
    case C::Windows:
      return "É o próprio Windows (relógio e agendador). Não há driver de terceiro para trocar aqui.";
    case C::Outro:
      return "Atualize o driver deste dispositivo pelo site do fabricante, ou desative o dispositivo se não usa.";
    case C::SemModulo:
      // Leaves the switch for the text below, which also answers a value outside the enum.
      break;
  }
  return "A rotina não caiu em nenhum módulo carregado, e preferimos não chutar o driver.";
}

double arredondar_casas(double v, int n) {
  const double escala = std::pow(10.0, n);
  // Works on the binary value, so a decimal tie may not be one here: 1.005 at 2 decimals scales to
  // just under 100.5 and gives 1.00, not 1.01.
  return std::round(v * escala) / escala;  // std::round is half away from zero
}

DriverDpc montar_driver_dpc(std::string_view arquivo, const SomaDoDriver& s, double janela_ms) {
  DriverDpc d;
  d.arquivo = std::string(arquivo);
  auto id = identificar_driver(arquivo);
  d.nome_amigavel = std::move(id.nome_amigavel);
  d.categoria = id.categoria;
  d.atribuicao = s.atribuicao;
  d.contagem = cortar_u32(s.contagem);
  d.contagem_dpc = cortar_u32(s.contagem_dpc);
  d.contagem_isr = cortar_u32(s.contagem_isr);
  d.acima_500us = cortar_u32(s.acima_500us);
  d.acima_1ms = cortar_u32(s.acima_1ms);
  d.acima_2ms = cortar_u32(s.acima_2ms);
  d.abaixo_da_resolucao = cortar_u32(s.abaixo_da_resolucao);
  const double ms = static_cast<double>(s.total_ns) / 1e6;
  d.tempo_total_ms = arredondar_casas(ms, 3);
  // Share of a single core's time over the window, not of the whole processor: 150 ms within
  // 30,000 ms is 0.5.
  d.pct_de_um_nucleo = arredondar_casas(ms / janela_ms * 100.0, 3);
  d.maximo_us = arredondar_casas(static_cast<double>(s.maximo_ns) / 1000.0, 1);
  d.p99_ate_us = arredondar_casas(p99_em_ns(s) / 1000.0, 1);
  // Levels use the full 64-bit counts, not the rounded or cut figures. One routine above 2 ms is
  // enough for a peak, while above 1 ms it takes two; a single one at 1.4 ms gives only Atencao.
  if (s.acima_2ms >= 1 || s.acima_1ms >= 2)
    d.nivel = NivelDpc::Pico;
  else if (s.acima_500us >= 1 || s.acima_1ms == 1)
    d.nivel = NivelDpc::Atencao;
  if (d.nivel != NivelDpc::Saudavel) d.acao = std::string(conselho_da_categoria(d.categoria));
  return d;
}

void ordenar_drivers_dpc(std::vector<DriverDpc>& drivers) {
  std::stable_sort(drivers.begin(), drivers.end(), [](const DriverDpc& a, const DriverDpc& b) {
    // Relies on the enum being declared from mildest to worst; reordering NivelDpc would change
    // which row comes first.
    if (a.nivel != b.nivel) return a.nivel > b.nivel;
    if (const auto x = chave_total(a.maximo_us), y = chave_total(b.maximo_us); x != y) return x > y;
    return chave_total(a.tempo_total_ms) > chave_total(b.tempo_total_ms);
  });
}

void ordenar_picos_dpc(std::vector<PicoDpc>& picos) {
  std::stable_sort(picos.begin(), picos.end(), [](const PicoDpc& a, const PicoDpc& b) { return a.fim_qpc < b.fim_qpc; });
}

std::string nome_de_exibicao(const DriverDpc& d) {
  return d.arquivo.empty() ? d.nome_amigavel : d.nome_amigavel + " (" + d.arquivo + ")";
}

std::vector<std::string> textos_de_atencao(const std::vector<DriverDpc>& drivers) {
  std::vector<std::string> r;
  for (const auto& d : drivers)
    if (d.nivel == NivelDpc::Atencao) r.push_back(nome_de_exibicao(d) + ": máximo de " + fmt::format("{:.0f}", d.maximo_us) + " µs");
  return r;
}

VereditoDpc julgar_captura_dpc(std::uint64_t eventos_medidos, const std::vector<DriverDpc>& drivers, double d,
                               double resolucao) {
  VereditoDpc v;
  // The type is already SemEventos by default, so only the text has to be filled in.
  if (eventos_medidos == 0) {
    v.texto =
        "Nenhum evento de DPC ou interrupção chegou na captura. Isso não quer dizer que o PC está saudável: quer dizer "
        "que não conseguimos medir.";
    return v;
  }
  const DriverDpc* pior = nullptr;
  for (const auto& r : drivers) {
    if (r.nivel != NivelDpc::Pico) continue;
    // Keeps the first peak row, which is the worst only if the rows come sorted by
    // ordenar_drivers_dpc. Every peak row still goes into culpados, in row order.
    if (!pior) pior = &r;
    v.culpados.push_back(nome_de_exibicao(r));
  }
  if (pior) {
    v.tipo = VereditoDpc::Tipo::DriversComPico;
    // The row holds microseconds and the text shows milliseconds: 2345.6 µs becomes 2.3456 and is
    // rounded to 2.35 ms.
    v.texto = nome_de_exibicao(*pior) + " segurou o processador por até " + casas(pior->maximo_us / 1000.0, 2) +
              " ms (" + std::to_string(pior->acima_1ms) + " vezes acima de 1 ms em " + casas(d, 0) + " s). " +
              std::string(conselho_da_categoria(pior->categoria));
    return v;
  }
  v.tipo = VereditoDpc::Tipo::NenhumPico;
  v.texto = "Nenhum driver causando pico em " + casas(d, 0) +
            " s medidos: nenhuma rotina passou de 1 ms de forma repetida. Relógio com resolução de " +
            casas(resolucao, 0) + " ns.";
  // Warning rows are mentioned only when no row reached the peak level, and they don't change the
  // verdict type.
  const auto isolados = textos_de_atencao(drivers);
  if (!isolados.empty()) {
    std::string itens;
    for (const auto& t : isolados) itens += (itens.empty() ? "" : "; ") + t;
    v.observacao = "Isolado, sem repetir: " + itens + ". Vale capturar de novo durante o jogo se o tranco continuar.";
  }
  return v;
}

// Each type writes only its own fields, so a reader must look at tipo before expecting culpados or
// observacao.
json::JsonOrdenado veredito_dpc_para_json(const VereditoDpc& v) {
  json::JsonOrdenado j;
  switch (v.tipo) {
    case VereditoDpc::Tipo::SemEventos:
      j["tipo"] = "SemEventos";
      j["texto"] = v.texto;
      break;
    case VereditoDpc::Tipo::NenhumPico:
      j["tipo"] = "NenhumPico";
      j["texto"] = v.texto;
      // Written as null when there is no remark, so the key is present for every NenhumPico
      // verdict.
      j["observacao"] = v.observacao ? json::JsonOrdenado(*v.observacao) : json::JsonOrdenado(nullptr);
      break;
    case VereditoDpc::Tipo::DriversComPico:
      j["tipo"] = "DriversComPico";
      j["culpados"] = v.culpados;
      j["texto"] = v.texto;
      break;
  }
  return j;
}

}  // namespace quelmo::travadas
