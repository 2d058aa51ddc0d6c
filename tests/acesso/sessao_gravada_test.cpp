// A recorded kernel session, as the Windows back end reads Windows' EVENT_RECORDs, through the DPC/ISR
// and network consumers: the records' layout and the payloads' layouts agree end to end.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "acesso/consumidores_de_rastreamento.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"
#include "so/plataforma.hpp"
#include "so/win32/etw_em_bytes.hpp"

namespace quelmo::acesso {
namespace {

// Each record of fixtures/etw/eventos_do_kernel.hex: the EVENT_RECORD, then its payload.
std::vector<std::vector<std::uint8_t>> gravados() {
  // A line that starts with "# " opens a new record and the hex lines below it append to the last
  // one opened, so the fixture needs such a line before its first byte: r.back() on an empty list
  // is undefined.
  std::ifstream f(QUELMO_FIXTURES "/etw/eventos_do_kernel.hex");
  std::vector<std::vector<std::uint8_t>> r;
  for (std::string linha; std::getline(f, linha);) {
    if (linha.starts_with("# ")) {
      r.emplace_back();
      continue;
    }
    std::istringstream in(linha);
    for (std::string h; in >> h;) r.back().push_back(static_cast<std::uint8_t>(std::stoul(h, nullptr, 16)));
  }
  // Two "# " lines in a row leave a buffer without bytes, which the record reader should not be
  // given.
  std::erase_if(r, [](const auto& b) { return b.empty(); });
  return r;
}

TEST(SessaoGravada, KernelDaGravacaoViraModulosRotinasEBytes) {
  auto pc = so::simulado::MaquinaDeTeste().criar();
  so::GuardaDePlataforma guarda(pc.plataforma);
  ColetaDeDpc coleta;
  // At 10,000,000 ticks a second one tick is 100 ns, and the nanosecond totals expected below rest
  // on that.
  coleta.frequencia = 10'000'000;
  armar_bytes_por_processo();
  const auto eventos = gravados();
  // A fixture that does not open gives an empty list, which would skip the loop without an error.
  ASSERT_FALSE(eventos.empty());
  for (const auto& b : eventos) {
    // A buffer no longer than the record itself carries no payload, so the reader gets null
    // instead of a pointer past the bytes.
    auto r = so::win32::etw::ler_registro_de_evento(b, b.size() > so::win32::etw::TAMANHO_DO_REGISTRO
                                                           ? b.data() + so::win32::etw::TAMANHO_DO_REGISTRO
                                                           : nullptr);
    ASSERT_TRUE(r);
    // The consumers receive only the record, so the collector travels in contexto and must be set
    // before the call.
    r->contexto = &coleta;
    tratar_evento_de_dpc(*r);
    contar_bytes_de_rede(*r);
  }
  const auto bytes = tirar_bytes_por_processo();

  EXPECT_EQ(coleta.modulos, (std::vector<Modulo>{{"nvlddmkm.sys", 0xFFFFF80352000000ull, 0x3A7F000}}));
  // 2,006,000 - 2,000,000 is 6,000 ticks, at 100 ns each 600,000 ns.
  EXPECT_EQ(coleta.picos, (std::vector<ChamadaLonga>{{2'000'000, 2'006'000, 0xFFFFF80352001000ull, 600'000, false}}));
  EXPECT_EQ(coleta.eventos, 3u) << "o evento sem carga não conta";
  EXPECT_EQ(coleta.sem_tempo, 0u);
  struct Rotina {
    std::uint64_t endereco;
    bool e_isr;
    std::uint64_t ns;
  };
  for (const Rotina r : {Rotina{0xFFFFF80352001000ull, false, 600'000}, Rotina{0xFFFFF80352001800ull, true, 2'500},
                         Rotina{0x80401000ull, false, 10'000}}) {
    SCOPED_TRACE(r.endereco);
    auto it = coleta.por_rotina.find({r.endereco, r.e_isr});
    ASSERT_NE(it, coleta.por_rotina.end());
    EXPECT_EQ(it->second.contagem, 1u);
    EXPECT_EQ(it->second.total_ns, r.ns);
  }
  ASSERT_TRUE(bytes);
  EXPECT_EQ(*bytes, (BytesPorProcesso{{4321, BytesDeRede{1500, 0}}}));
}

}  // namespace
}  // namespace quelmo::acesso
