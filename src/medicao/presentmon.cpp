#include "medicao/presentmon.hpp"

#include <array>
#include <cstring>
#include <mutex>

#include "acesso/brancos.hpp"
#include "acesso/programas.hpp"
#include "base/textos.hpp"
#include "so/plataforma.hpp"

#ifndef QUELMO_SHA256_DO_PRESENTMON
#define QUELMO_SHA256_DO_PRESENTMON ""
#endif

#if defined(_WIN32)
static_assert(sizeof(QUELMO_SHA256_DO_PRESENTMON) == 65,
              "a Windows build states the SHA-256 of the PresentMon.exe it ships: -DQUELMO_SHA256_DO_PRESENTMON=<hex>");
#endif

namespace quelmo::medicao {
namespace {

// ---- SHA-256 (FIPS 180-4) ----

constexpr std::array<std::uint32_t, 64> K = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

constexpr std::uint32_t rodar(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

void comprimir(std::array<std::uint32_t, 8>& h, const unsigned char* bloco) {
  std::array<std::uint32_t, 64> w{};
  for (int i = 0; i < 16; ++i)
    w[i] = (std::uint32_t{bloco[4 * i]} << 24) | (std::uint32_t{bloco[4 * i + 1]} << 16) |
           (std::uint32_t{bloco[4 * i + 2]} << 8) | std::uint32_t{bloco[4 * i + 3]};
  for (int i = 16; i < 64; ++i) {
    const std::uint32_t s0 = rodar(w[i - 15], 7) ^ rodar(w[i - 15], 18) ^ (w[i - 15] >> 3);
    const std::uint32_t s1 = rodar(w[i - 2], 17) ^ rodar(w[i - 2], 19) ^ (w[i - 2] >> 10);
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  auto [a, b, c, d, e, f, g, hh] = h;
  for (int i = 0; i < 64; ++i) {
    const std::uint32_t t1 = hh + (rodar(e, 6) ^ rodar(e, 11) ^ rodar(e, 25)) + ((e & f) ^ (~e & g)) + K[i] + w[i];
    const std::uint32_t t2 = (rodar(a, 2) ^ rodar(a, 13) ^ rodar(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
    hh = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  h[0] += a;
  h[1] += b;
  h[2] += c;
  h[3] += d;
  h[4] += e;
  h[5] += f;
  h[6] += g;
  h[7] += hh;
}

bool mesmo_hex(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto baixo = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (baixo(a[i]) != baixo(b[i])) return false;
  }
  return true;
}

bool arquivo_comum(const std::string& caminho) {
  auto m = so::arquivos().metadados(caminho);
  return m && !m->pasta && !m->link;
}

std::string aparado(std::string_view s) { return std::string(acesso::aparar_brancos(s)); }

// Captures run one at a time; a failed one releases it like any other.
std::mutex& trava_das_capturas() {
  static std::mutex m;
  return m;
}

}  // namespace

std::string sha256_hex(std::string_view bytes) {
  std::array<std::uint32_t, 8> h = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                    0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t n = bytes.size();
  std::size_t i = 0;
  for (; i + 64 <= n; i += 64) comprimir(h, p + i);
  std::array<unsigned char, 128> fim{};
  const std::size_t resto = n - i;
  if (resto) std::memcpy(fim.data(), p + i, resto);
  fim[resto] = 0x80;
  const std::size_t total = resto + 9 <= 64 ? 64 : 128;
  const std::uint64_t bits = static_cast<std::uint64_t>(n) * 8;
  for (int k = 0; k < 8; ++k) fim[total - 1 - k] = static_cast<unsigned char>(bits >> (8 * k));
  comprimir(h, fim.data());
  if (total == 128) comprimir(h, fim.data() + 64);
  static constexpr char D[] = "0123456789abcdef";
  std::string r;
  r.reserve(64);
  for (auto x : h)
    for (int k = 28; k >= 0; k -= 4) r.push_back(D[(x >> k) & 15]);
  return r;
}

std::string_view sha256_declarado_do_presentmon() { return QUELMO_SHA256_DO_PRESENTMON; }

Resultado<void> conferir_presentmon(const std::string& caminho, std::string_view esperado) {
  if (esperado.empty()) return {};
  auto bytes = so::arquivos().ler(caminho);
  if (!bytes)
    return falha("não consegui conferir o PresentMon junto do QUELMO (" + acesso::texto_do_erro_do_so(bytes.error()) +
                 "): reinstale o programa");
  if (!mesmo_hex(sha256_hex(*bytes), esperado))
    return falha("o PresentMon junto do QUELMO não é o que veio com ele: reinstale o programa");
  return {};
}

std::optional<std::string> localizar_presentmon() {
  auto pasta = base::pasta_de(so::processos().executavel_proprio());
  if (!pasta) return std::nullopt;
  std::string caminho = base::juntar_caminho(*pasta, "PresentMon.exe");
  if (!arquivo_comum(caminho)) return std::nullopt;
  return caminho;
}

Resultado<std::string> presentmon_para_rodar(std::string_view sem_ele) {
  auto caminho = localizar_presentmon();
  if (!caminho) return falha(std::string(sem_ele));
  if (auto c = conferir_presentmon(*caminho, sha256_declarado_do_presentmon()); !c) return falha(c.error());
  return std::move(*caminho);
}

std::vector<std::string> argumentos_da_captura(std::uint32_t pid, std::uint32_t segundos) {
  return {"--process_id",     std::to_string(pid),  "--timed",           std::to_string(segundos),
          "--terminate_after_timed", "--output_stdout", "--no_console_stats", "--v2_metrics",
          "--track_frame_type", "--qpc_time",       "--session_name",    std::string(SESSAO_DA_CAPTURA),
          "--stop_existing_session"};
}

std::vector<std::string> argumentos_ao_vivo(std::uint32_t pid, std::string_view sessao) {
  return {"--process_id", std::to_string(pid),   "--output_stdout", "--no_console_stats",
          "--v2_metrics", "--track_frame_type",  "--qpc_time",      "--terminate_on_proc_exit",
          "--session_name", std::string(sessao), "--stop_existing_session"};
}

std::vector<std::string> argumentos_para_encerrar(std::string_view sessao) {
  return {"--session_name", std::string(sessao), "--terminate_existing_session"};
}

namespace {
constexpr std::string_view SEM_O_PRESENTMON = "o PresentMon não está junto do QUELMO: reinstale o programa";

// The run itself; the caller holds the capture lock.
Resultado<CapturaDoPresentMon> capturar_com_a_trava(std::uint32_t pid, std::uint32_t segundos) {
  constexpr std::string_view SEM_ELE = SEM_O_PRESENTMON;
  // Checked under the lock, right before the run, so what runs is what was checked last.
  auto caminho = presentmon_para_rodar(SEM_ELE);
  if (!caminho) return falha(caminho.error());
  auto saida = acesso::rodar_programa(*caminho, argumentos_da_captura(pid, segundos),
                                      std::uint64_t{segundos} + FOLGA_DA_CAPTURA_S);
  if (!saida) return falha(saida.error());
  if (!saida->sucesso && aparado(saida->saida_padrao).empty())
    return falha("o PresentMon não conseguiu medir: " + aparado(saida->saida_de_erro));
  return ler_csv_do_presentmon(saida->saida_padrao);
}
}  // namespace

Resultado<CapturaDoPresentMon> capturar_presentmon(std::uint32_t pid, std::uint32_t segundos) {
  if (!localizar_presentmon()) return falha(std::string(SEM_O_PRESENTMON));
  std::lock_guard trava(trava_das_capturas());
  return capturar_com_a_trava(pid, segundos);
}

Resultado<CapturaDoPresentMon> capturar_presentmon_sem_esperar(std::uint32_t pid, std::uint32_t segundos) {
  if (!localizar_presentmon()) return falha(std::string(SEM_O_PRESENTMON));
  std::unique_lock trava(trava_das_capturas(), std::try_to_lock);
  if (!trava.owns_lock()) return falha(std::string(PRESENTMON_OCUPADO));
  return capturar_com_a_trava(pid, segundos);
}

}  // namespace quelmo::medicao
