/*
 * Checks how raw DPC and ISR timing sums become a diagnosis: a file name maps to a friendly name
 * and category, a sum maps to rounded figures plus a level, and the ordered rows become Portuguese
 * sentences and JSON. Two helpers feed the cases. One accumulates durations into a sum the way the
 * percentile code expects to read it, the other fabricates finished rows so ordering and wording
 * can be tested without any timing. The tests share no state and can run in any order. Expected
 * strings are compared whole, so a change of wording must be made here too.
 */
#include "travadas/veredito_de_dpc.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

namespace quelmo::travadas {
namespace {

TEST(IdentificarDriver, NomesExatosPrefixosEResto) {
  const struct {
    std::string_view arquivo;
    std::string_view amigavel;
    CategoriaDoDriver categoria;
  } casos[] = {
      {"nvlddmkm.sys", "Driver de vídeo NVIDIA", CategoriaDoDriver::Video},
      {"rtkvhd64.sys", "Áudio", CategoriaDoDriver::Audio},
      {"rtkvhdx.sys", "Áudio", CategoriaDoDriver::Audio},
      {"rt640x64.sys", "Placa de rede ou Wi-Fi", CategoriaDoDriver::Rede},
      {"igdkmdn64.sys", "Driver de vídeo Intel", CategoriaDoDriver::Video},
      {"igdkmd64.sys", "Driver de vídeo Intel", CategoriaDoDriver::Video},
      {"wdf01000", "Framework de drivers do Windows (WDF)", CategoriaDoDriver::FrameworkWdf},
      {"wdf01000.sys", "Framework de drivers do Windows (WDF)", CategoriaDoDriver::FrameworkWdf},
      {"wdf01000.sys.bak", "Driver wdf01000.sys.bak", CategoriaDoDriver::Outro},
      {"ab", "Driver ab", CategoriaDoDriver::Outro},
      {"e1d", "Placa de rede ou Wi-Fi", CategoriaDoDriver::Rede},
      {"NVLDDMKM.SYS", "Driver NVLDDMKM.SYS", CategoriaDoDriver::Outro},  // names come lower-cased
      {"storport.sys", "Controlador de disco", CategoriaDoDriver::Disco},
      {"intcaudiobus.sys", "Áudio", CategoriaDoDriver::Audio},
      {"", "Endereço fora dos módulos conhecidos", CategoriaDoDriver::SemModulo},
  };
  for (const auto& c : casos)
    EXPECT_EQ(identificar_driver(c.arquivo), (IdentidadeDoDriver{std::string(c.amigavel), c.categoria})) << c.arquivo;
}

// Counts each duration as a DPC, leaving the ISR count at its default. The three threshold
// counters are cumulative and strict: 2,100,000 ns increments all of them, while exactly 500,000
// ns increments none.
SomaDoDriver soma_de(std::initializer_list<std::uint64_t> duracoes_ns) {
  SomaDoDriver s;
  s.atribuicao = AtribuicaoDpc::Exata;
  for (auto ns : duracoes_ns) {
    ++s.contagem;
    ++s.contagem_dpc;
    s.total_ns += ns;
    s.maximo_ns = std::max(s.maximo_ns, ns);
    s.acima_500us += ns > 500'000;
    s.acima_1ms += ns > 1'000'000;
    s.acima_2ms += ns > 2'000'000;
    // Buckets are an eighth of an octave wide: bucket k above 0 spans 2^((k-1)/8) up to 2^(k/8)
    // µs. For 7,600 ns, 8 * log2(7.6) is about 23.4, which truncates to 23 and lands in bucket 24.
    // Anything under 1 µs takes bucket 0 without a logarithm, since log2 would be negative there,
    // or minus infinity for zero. The cap puts everything from roughly 0.96 s upwards into bucket
    // 160, keeping the index bounded.
    const std::size_t k =
        ns < 1000 ? 0 : std::min<std::size_t>(160, static_cast<std::size_t>(8 * std::log2(ns / 1000.0)) + 1);
    ++s.histograma[k];
  }
  return s;
}

// Walks the level boundaries: one event above 1 ms is still Atencao, a second one makes it Pico,
// and a single event above 2 ms is enough by itself.
TEST(MontarDriverDpc, NiveisEConselho) {
  const struct {
    const char* caso;
    SomaDoDriver soma;
    NivelDpc nivel;
  } casos[] = {
      {"exatamente 500 µs", soma_de({500'000, 10'000}), NivelDpc::Saudavel},
      {"uma acima de 500 µs", soma_de({600'000}), NivelDpc::Atencao},
      {"uma acima de 1 ms", soma_de({1'500'000}), NivelDpc::Atencao},
      {"duas acima de 1 ms", soma_de({1'500'000, 1'200'000}), NivelDpc::Pico},
      {"uma de 2.1 ms", soma_de({2'100'000}), NivelDpc::Pico},
  };
  for (const auto& c : casos) {
    const auto d = montar_driver_dpc("nvlddmkm.sys", c.soma, 10'000);
    EXPECT_EQ(d.nivel, c.nivel) << c.caso;
    // A healthy driver carries no advice at all, an empty optional and not an empty string. Other
    // levels take the text of the driver's category, here video.
    if (c.nivel == NivelDpc::Saudavel)
      EXPECT_FALSE(d.acao) << c.caso;
    else
      EXPECT_EQ(d.acao, std::string(conselho_da_categoria(CategoriaDoDriver::Video))) << c.caso;
  }
}

TEST(MontarDriverDpc, FigurasEPercentil) {
  // 99 events in bucket 24 (7.34 µs to just under 8 µs) and one of 3 ms.
  SomaDoDriver s;
  s.contagem = 99;
  s.total_ns = 99 * 7'600;
  s.maximo_ns = 7'600;
  s.histograma[24] = 99;
  ++s.contagem;
  s.total_ns += 3'000'000;
  s.maximo_ns = 3'000'000;
  s.acima_500us = s.acima_1ms = s.acima_2ms = 1;
  ++s.histograma[96];
  const auto d = montar_driver_dpc("storport.sys", s, 10'000);
  // With 100 events, the 99 in bucket 24 already reach the 99% target, so the result is that
  // bucket's upper edge, 2^(24/8) = 8 µs, and the 3 ms outlier doesn't move it.
  EXPECT_EQ(d.p99_ate_us, 8.0);
  EXPECT_EQ(d.maximo_us, 3000.0);
  // The total is 752,400 + 3,000,000 = 3,752,400 ns, or 3.7524 ms, rounded to three decimals. Over
  // a 10,000 ms capture that is 0.037524% of one core, rounded to 0.038. Exact equality on doubles
  // holds only because the values are rounded first.
  EXPECT_EQ(d.tempo_total_ms, 3.752);
  EXPECT_EQ(d.pct_de_um_nucleo, 0.038);

  // Both durations fall in bucket 0, whose upper edge of 1 µs would exceed anything measured.
  const auto curtos = montar_driver_dpc("hal.dll", soma_de({400, 300}), 1000);
  EXPECT_EQ(curtos.p99_ate_us, 0.4) << "the bound is capped at the maximum";
  SomaDoDriver bordas;  // 99 events in bucket 2 (1.09 to 1.19 µs) and one of 5 µs: the bucket's upper edge
  bordas.contagem = 100;
  bordas.maximo_ns = 5000;
  bordas.histograma[2] = 99;
  bordas.histograma[24] = 1;
  EXPECT_EQ(montar_driver_dpc("hal.dll", bordas, 1000).p99_ate_us, 1.2);

  SomaDoDriver grande = soma_de({1000});
  // The histogram still holds one event, so its running sum can't reach 99% of 2^40. The same
  // count doesn't fit the 32-bit output field and must saturate, not wrap.
  grande.contagem = std::uint64_t{1} << 40;
  const auto cortado = montar_driver_dpc("x.sys", grande, 1000);
  EXPECT_EQ(cortado.contagem, std::numeric_limits<std::uint32_t>::max());
  EXPECT_EQ(cortado.p99_ate_us, 1.0) << "a sum that never reaches the target falls back to the maximum";
}

// Sets the level directly instead of deriving it, so a row may pair a level with a maximum that
// wouldn't produce it, such as Saudavel with 9000 µs. Threshold counters keep their defaults
// unless a test fills them in.
DriverDpc linha(std::string arquivo, NivelDpc nivel, double maximo_us, double total_ms) {
  DriverDpc d;
  d.arquivo = std::move(arquivo);
  d.nome_amigavel = identificar_driver(d.arquivo).nome_amigavel;
  d.categoria = identificar_driver(d.arquivo).categoria;
  d.nivel = nivel;
  d.maximo_us = maximo_us;
  d.tempo_total_ms = total_ms;
  return d;
}

std::vector<std::string> arquivos(const std::vector<DriverDpc>& v) {
  std::vector<std::string> r;
  for (const auto& d : v) r.push_back(d.arquivo);
  return r;
}

TEST(OrdenarDriversDpc, NivelMaximoTotalEEmpates) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<DriverDpc> v = {
      linha("saudavel_grande", NivelDpc::Saudavel, 9000, 1), linha("atencao", NivelDpc::Atencao, 700, 1),
      linha("pico_a", NivelDpc::Pico, 1500, 2),              linha("pico_b", NivelDpc::Pico, 1500, 5),
      linha("pico_c", NivelDpc::Pico, 1500, 2),              linha("saudavel_nan", NivelDpc::Saudavel, nan, 1),
      linha("saudavel_pequeno", NivelDpc::Saudavel, 10, 1),
  };
  // Level decides first, then the larger maximum with NaN ahead of every number, then the larger
  // total. pico_b leads through its total of 5, while pico_a and pico_c tie on everything and keep
  // their input order.
  ordenar_drivers_dpc(v);
  EXPECT_EQ(arquivos(v), (std::vector<std::string>{"pico_b", "pico_a", "pico_c", "atencao", "saudavel_nan",
                                                   "saudavel_grande", "saudavel_pequeno"}));

  // Past the insertion-sort size, with NaNs among the keys, the order is still total and stable.
  std::vector<DriverDpc> muitos;
  for (int i = 0; i < 40; ++i) muitos.push_back(linha("d" + std::to_string(i), NivelDpc::Saudavel, i % 3 ? 5.0 : nan, 1));
  ordenar_drivers_dpc(muitos);
  for (std::size_t i = 1; i < muitos.size(); ++i) {
    const bool a = std::isnan(muitos[i - 1].maximo_us), b = std::isnan(muitos[i].maximo_us);
    // Fails only when a NaN follows a number, so all the NaN rows must form one block at the
    // front.
    EXPECT_TRUE(a || !b) << i;
    // Inside each block the keys are equal, so the number in the name must still rise as it did on
    // insertion.
    if (a == b) { EXPECT_LT(std::stoi(muitos[i - 1].arquivo.substr(1)), std::stoi(muitos[i].arquivo.substr(1))); }
  }
}

TEST(OrdenarPicosDpc, PorFimComEmpatesEstaveis) {
  // The second value is the sort key and may be negative. "a" and "c" share 30 and must stay in
  // that order.
  std::vector<PicoDpc> p = {{0, 30, "a"}, {0, -5, "b"}, {0, 30, "c"}, {0, 10, "d"}};
  ordenar_picos_dpc(p);
  std::vector<std::string> r;
  for (const auto& x : p) r.push_back(x.arquivo);
  EXPECT_EQ(r, (std::vector<std::string>{"b", "d", "a", "c"}));
}

// Whole microseconds: a player reads no decimal point.
TEST(TextosDeAtencao, NomeEMaximoEmMicrossegundosInteiros) {
  auto audio = linha("intcaudiobus.sys", NivelDpc::Atencao, 1500, 1);
  auto sem_arquivo = linha("", NivelDpc::Atencao, 812.6, 1);
  // Overrides the name derived from an empty file, so the expected text shows that the parentheses
  // disappear when there is no file to quote.
  sem_arquivo.nome_amigavel = "Áudio";
  const std::vector<DriverDpc> v = {linha("nvlddmkm.sys", NivelDpc::Pico, 3000, 1), audio, sem_arquivo,
                                    linha("ndis.sys", NivelDpc::Saudavel, 20, 1)};
  // Only Atencao rows produce text; the Pico and Saudavel ones are skipped. 812.6 rounds to 813.
  EXPECT_EQ(textos_de_atencao(v), (std::vector<std::string>{"Áudio (intcaudiobus.sys): máximo de 1500 µs",
                                                             "Áudio: máximo de 813 µs"}));
  EXPECT_TRUE(textos_de_atencao({linha("ndis.sys", NivelDpc::Saudavel, 20, 1)}).empty());
}

TEST(JulgarCapturaDpc, Variantes) {
  // Zero events decides the verdict even though a healthy row is supplied, so a failed measurement
  // is never reported as a healthy PC.
  const auto sem = julgar_captura_dpc(0, {linha("ndis.sys", NivelDpc::Saudavel, 20, 1)}, 10.02, 100);
  EXPECT_EQ(sem.tipo, VereditoDpc::Tipo::SemEventos);
  EXPECT_EQ(sem.texto, "Nenhum evento de DPC ou interrupção chegou na captura. Isso não quer dizer que o PC está "
                       "saudável: quer dizer que não conseguimos medir.");

  auto pico = linha("nvlddmkm.sys", NivelDpc::Pico, 1500, 3);
  // The sentence quotes this counter ("2 vezes"), and the row helper doesn't set it.
  pico.acima_1ms = 2;
  const std::vector<DriverDpc> com_pico = {pico, linha("acpi.sys", NivelDpc::Pico, 1200, 1),
                                           linha("storport.sys", NivelDpc::Atencao, 600, 1)};
  const auto v = julgar_captura_dpc(500, com_pico, 10.03, 100);
  EXPECT_EQ(v.tipo, VereditoDpc::Tipo::DriversComPico);
  // Every Pico driver is listed in input order and the Atencao one is left out, while the sentence
  // describes just the first. It uses a decimal comma, turning 1500 µs into "1,50 ms", and shows
  // 10.03 s as 10 s.
  EXPECT_EQ(v.culpados, (std::vector<std::string>{"Driver de vídeo NVIDIA (nvlddmkm.sys)",
                                                   "ACPI (energia e firmware da placa-mãe) (acpi.sys)"}));
  EXPECT_EQ(v.texto, "Driver de vídeo NVIDIA (nvlddmkm.sys) segurou o processador por até 1,50 ms (2 vezes acima de 1 "
                     "ms em 10 s). Atualize ou reinstale o driver de vídeo limpo (desinstalar o atual e instalar o "
                     "mais novo do site do fabricante).");

  const auto isolado = julgar_captura_dpc(
      500, {linha("intcaudiobus.sys", NivelDpc::Atencao, 800, 1), linha("ndis.sys", NivelDpc::Saudavel, 20, 1)}, 10.04,
      100);
  // An Atencao row alone doesn't change the verdict; it only adds the observation, which stays
  // empty when every driver is healthy.
  EXPECT_EQ(isolado.tipo, VereditoDpc::Tipo::NenhumPico);
  EXPECT_EQ(isolado.texto, "Nenhum driver causando pico em 10 s medidos: nenhuma rotina passou de 1 ms de forma "
                           "repetida. Relógio com resolução de 100 ns.");
  EXPECT_EQ(isolado.observacao, "Isolado, sem repetir: Áudio (intcaudiobus.sys): máximo de 800 µs. Vale capturar de "
                                "novo durante o jogo se o tranco continuar.");
  EXPECT_FALSE(julgar_captura_dpc(5, {linha("ndis.sys", NivelDpc::Saudavel, 20, 1)}, 5, 100).observacao);
}

TEST(DpcParaJson, ChavesNaOrdemEAcaoNula) {
  // Key order is part of the contract. The expected list isn't alphabetical, so the writer must
  // return an insertion-ordered JSON type; the default nlohmann object would iterate its keys
  // sorted.
  const auto j = json::escrever(montar_driver_dpc("ndis.sys", soma_de({20'000}), 1000));
  std::vector<std::string> chaves;
  for (auto it = j.begin(); it != j.end(); ++it) chaves.push_back(it.key());
  EXPECT_EQ(chaves, (std::vector<std::string>{"arquivo", "nome_amigavel", "categoria", "atribuicao", "contagem",
                                              "contagem_dpc", "contagem_isr", "tempo_total_ms", "pct_de_um_nucleo",
                                              "maximo_us", "p99_ate_us", "acima_500us", "acima_1ms", "acima_2ms",
                                              "abaixo_da_resolucao", "nivel", "acao"}));
  // Missing advice is written as an explicit null under a key that is still present, so the set of
  // keys doesn't depend on the level.
  EXPECT_TRUE(j["acao"].is_null());
  EXPECT_EQ(j["nivel"], "Saudavel");
}

}  // namespace
}  // namespace quelmo::travadas
