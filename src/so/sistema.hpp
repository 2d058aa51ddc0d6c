#pragma once
// Elevation, memory, processor topology, power status, uptime, environment, named mutex,
// message box and error texts.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "so/erros.hpp"

namespace quelmo::so {

struct Memoria {
  std::uint64_t total_bytes = 0;
  std::uint64_t disponivel_bytes = 0;
  std::uint32_t carga_pct = 0;  // dwMemoryLoad
};

struct Processador {
  std::string marca;                 // CPUID brand string
  std::string fabricante;            // CPUID vendor ("GenuineIntel", "AuthenticAMD")
  std::uint32_t logicos = 0;         // GetSystemInfo dwNumberOfProcessors (may be 0 on a broken machine)
  std::uint32_t fisicos = 0;
  bool hibrido = false;              // has efficiency cores
  std::uint64_t mascara_desempenho = 0;  // logical processors of the highest efficiency class
};

struct Energia {
  bool na_tomada = true;
  bool tem_bateria = false;
  std::optional<std::uint8_t> bateria_pct;
};

struct VersaoDoWindows {
  std::uint32_t maior = 10;
  std::uint32_t menor = 0;
  std::uint32_t build = 0;
  std::uint32_t revisao = 0;    // UBR
  std::string edicao;           // "Professional", "Core"
  std::string idioma;           // "pt-BR", "en-US"
};

// One SystemParametersInfoW call: pvParam points at `inteiros`, or, when they are empty, is `pv`
// itself (the actions that take their value in the pointer, such as SPI_SETUIEFFECTS).
struct ChamadaDeParametros {
  std::uint32_t acao = 0;  // SPI_*
  std::uint32_t ui = 0;    // uiParam
  std::vector<std::int32_t> inteiros;
  std::uintptr_t pv = 0;
  std::uint32_t flags = 0;  // SPIF_*
  bool operator==(const ChamadaDeParametros&) const = default;
};
inline constexpr std::uint32_t SPI_SETMOUSE = 0x0004;
inline constexpr std::uint32_t SPI_SETDRAGFULLWINDOWS = 0x0025;
inline constexpr std::uint32_t SPI_SETMENUSHOWDELAY = 0x006B;
inline constexpr std::uint32_t SPI_SETUIEFFECTS = 0x103F;
inline constexpr std::uint32_t SPIF_SENDCHANGE = 0x0002;

// The four registers one CPUID leaf answers.
struct RegistrosDaCpuid {
  std::uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0;
  bool operator==(const RegistrosDaCpuid&) const = default;
};
inline constexpr CodigoDoSo ERRO_BUFFER_PEQUENO = 122;  // ERROR_INSUFFICIENT_BUFFER

// MessageBoxW answers.
inline constexpr int CAIXA_OK = 1;
inline constexpr int CAIXA_CANCELAR = 2;
inline constexpr int CAIXA_SIM = 6;
inline constexpr int CAIXA_NAO = 7;

class Sistema {
 public:
  virtual ~Sistema() = default;
  virtual ResultadoDoSo<bool> elevado() = 0;  // TokenElevation
  virtual Memoria memoria() = 0;
  virtual Processador processador() = 0;
  virtual Energia energia() = 0;
  virtual VersaoDoWindows versao() = 0;
  virtual std::uint64_t tempo_ligado_ms() = 0;  // GetTickCount64
  // GetEnvironmentVariableW as UTF-8; none when unset, or when the value is not valid Unicode (an
  // unpaired surrogate), which no caller can use as a path or a text.
  virtual std::optional<std::string> ambiente(std::string_view nome) = 0;
  virtual void definir_ambiente(std::string_view nome, std::optional<std::string_view> valor) = 0;
  // CreateMutexW; answers true when the name already existed (ERROR_ALREADY_EXISTS). The name lives
  // until the process ends or `soltar_mutex` is called.
  virtual ResultadoDoSo<bool> criar_mutex(std::string_view nome) = 0;
  virtual void soltar_mutex(std::string_view nome) = 0;
  // MessageBoxW; `estilo` is the MB_* flags.
  virtual int caixa_de_mensagem(std::string_view titulo, std::string_view texto, std::uint32_t estilo) = 0;
  // UTF-8 text to the standard output, whole and at once: the bytes unchanged where it leads to a file
  // or a pipe; a Windows console is given the characters (WriteConsoleW), whatever its code page.
  virtual void escrever_na_saida_padrao(std::string_view texto) {
    std::fwrite(texto.data(), 1, texto.size(), stdout);
    std::fflush(stdout);
  }
  // FormatMessageW for a Win32 code, in the machine's language, without the trailing line end.
  virtual std::string texto_do_erro(CodigoDoSo codigo) = 0;
  virtual std::string nome_do_computador() = 0;
  virtual std::string nome_do_usuario() = 0;
  // SystemParametersInfoW; false when it failed or the back end has no session to tell.
  virtual bool parametros_do_sistema(const ChamadaDeParametros& /*chamada*/) { return false; }
  // GetPwrCapabilities' LidPresent: whether the machine has a lid (a notebook).
  virtual ResultadoDoSo<bool> tampa_presente() { return std::unexpected(ERRO_NAO_SUPORTADO); }
  // The CPUID instruction (leaf, subleaf).
  virtual RegistrosDaCpuid cpuid(std::uint32_t /*folha*/, std::uint32_t /*subfolha*/) { return {}; }
  // GetLogicalProcessorInformationEx(RelationProcessorCore): 0 with the raw records in `buffer` and
  // their length in `tamanho`; ERRO_BUFFER_PEQUENO with the length needed when `tamanho` is too small;
  // any other code for a failure.
  virtual CodigoDoSo nucleos_do_processador(std::uint8_t* /*buffer*/, std::uint32_t& /*tamanho*/) {
    return ERRO_NAO_SUPORTADO;
  }
  // BCryptGenRandom with the system's preferred generator: fills all of `destino` or fails.
  virtual ResultadoDoSo<void> bytes_aleatorios(std::span<std::uint8_t> /*destino*/) {
    return std::unexpected(ERRO_NAO_SUPORTADO);
  }
  // CryptProtectData / CryptUnprotectData for the current Windows user only (no prompt, no entropy):
  // what one user protected, another user or machine cannot read back (ERRO_DADOS_INVALIDOS).
  virtual ResultadoDoSo<std::string> proteger_para_o_usuario(std::string_view /*dados*/) {
    return std::unexpected(ERRO_NAO_SUPORTADO);
  }
  virtual ResultadoDoSo<std::string> desproteger_do_usuario(std::string_view /*protegidos*/) {
    return std::unexpected(ERRO_NAO_SUPORTADO);
  }
};

}  // namespace quelmo::so
