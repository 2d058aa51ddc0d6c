/*
 * Keeps per-path marks for the simulated disk as DWORD values in the machine's registry, and sets
 * last-write times on host files. The marking functions write a value named by the Windows path,
 * and the queries look up that same name, a missing value meaning no mark. datar_arquivo turns an
 * offset from the machine's clock into a moment and hands it to definir_hora_no_host.
 */
#include "simulado/maquina/disco_simulado.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cmath>

#include "so/posix/caminhos.hpp"
#include "so/posix/erros_posix.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/registro/registro_guardado.hpp"

namespace quelmo::so::simulado {
namespace {

constexpr std::string_view EM_USO = R"(SIMULADO\Disco\EmUso)";
constexpr std::string_view REPARSE = R"(SIMULADO\Disco\Reparse)";

}  // namespace

ResultadoDoSo<void> definir_hora_no_host(const std::string& host, std::int64_t utc_ns) {
  // Division truncates toward zero, but the nanoseconds must lie in 0 to 999,999,999. For -1 ns it
  // gives 0 s and -1 ns, corrected below to -1 s and 999,999,999 ns.
  std::int64_t s = utc_ns / 1'000'000'000, ns = utc_ns % 1'000'000'000;
  if (ns < 0) {
    ns += 1'000'000'000;
    --s;
  }
  // The first entry is the access time, left untouched; the second is the last write.
  const struct timespec tempos[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(s), static_cast<long>(ns)}};
  if (::utimensat(AT_FDCWD, host.c_str(), tempos, AT_SYMLINK_NOFOLLOW) != 0) return erro(posix::codigo_de_errno(errno));
  return {};
}

void segurar_arquivo_aberto(EstadoDaMaquina& e, std::string_view caminho) {
  gravar_valor(*criar_chave(e.registro, Raiz::HKLM, EM_USO).chave, caminho, valor_dword(1));
}

bool arquivo_em_uso(const EstadoDaMaquina& e, std::string_view caminho) {
  return ler_valor(e.registro, Raiz::HKLM, EM_USO, caminho) != nullptr;
}

void marcar_ponto_de_reparse(EstadoDaMaquina& e, std::string_view caminho, std::uint32_t etiqueta) {
  gravar_valor(*criar_chave(e.registro, Raiz::HKLM, REPARSE).chave, caminho, valor_dword(etiqueta));
}

std::optional<std::uint32_t> etiqueta_de_reparse(const EstadoDaMaquina& e, std::string_view caminho) {
  const ValorDoRegistro* v = ler_valor(e.registro, Raiz::HKLM, REPARSE, caminho);
  if (!v) return std::nullopt;
  return dword_do_valor(*v);
}

ResultadoDoSo<void> datar_arquivo(Maquina& m, std::string_view caminho, double horas) {
  // 1.5 hours becomes 5,400,000,000,000 ns, subtracted from the clock below.
  const auto atras = static_cast<std::int64_t>(std::llround(horas * 3600.0 * 1e9));
  const posix::MapaDeCaminhos mapa(m.pasta_do_disco(), true);
  auto h = mapa.mapear(caminho);
  if (!h) return erro(h.error());
  return definir_hora_no_host(*h, m.agora_utc_ns() - atras);
}

}  // namespace quelmo::so::simulado
