#pragma once
// Per monitor: is it already at the highest rate it can run, would one click raise it, is the cable or
// port holding it back (its EDID announces a rate Windows does not offer), or is a higher rate only
// found at another resolution. Reads only; changes and stores nothing.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/json.hpp"
#include "hardware/monitores.hpp"
#include "mudancas/modo_de_video.hpp"

namespace quelmo::hardware {

enum class FonteDaNativa : std::uint8_t { Edid, MaiorModoListado };

struct NativaDaTela {
  std::uint32_t largura = 0;
  std::uint32_t altura = 0;
  FonteDaNativa fonte = FonteDaNativa::Edid;
  bool operator==(const NativaDaTela&) const = default;
};

struct EstadoDoCabo {
  struct Limitando {
    std::uint32_t largura = 0, altura = 0;  // the resolution examined
    std::uint32_t hz_oferecido = 0;         // the highest rate Windows offers there
    std::uint32_t hz_anunciado_mhz = 0;     // the highest rate the EDID announces there
    bool operator==(const Limitando&) const = default;
  };
  struct NaoLimita {
    bool operator==(const NaoLimita&) const = default;
  };
  struct SemTemporizacaoNaResolucao {
    bool operator==(const SemTemporizacaoNaResolucao&) const = default;
  };
  struct EdidNaoAchada {
    bool operator==(const EdidNaoAchada&) const = default;
  };
  struct EdidIlegivel {
    std::string motivo;
    bool operator==(const EdidIlegivel&) const = default;
  };
  std::variant<NaoLimita, Limitando, SemTemporizacaoNaResolucao, EdidNaoAchada, EdidIlegivel> valor;
  bool operator==(const EstadoDoCabo&) const = default;
};

struct VereditoDaTela {
  struct NoMaximo {
    std::uint32_t hz_atual = 0;
    bool operator==(const NoMaximo&) const = default;
  };
  struct UmClique {
    std::uint32_t hz_atual = 0, hz_alvo = 0;
    bool operator==(const UmClique&) const = default;
  };
  struct CaboOuPortaLimitando {
    std::uint32_t hz_atual = 0, hz_oferecido = 0, hz_anunciado = 0;  // whole hertz
    bool operator==(const CaboOuPortaLimitando&) const = default;
  };
  struct SoEmOutraResolucao {
    std::uint32_t hz_atual = 0, largura = 0, altura = 0, hz = 0;
    bool operator==(const SoEmOutraResolucao&) const = default;
  };
  struct ModosIlegiveis {
    bool operator==(const ModosIlegiveis&) const = default;
  };
  std::variant<ModosIlegiveis, NoMaximo, UmClique, CaboOuPortaLimitando, SoEmOutraResolucao> valor;
  bool operator==(const VereditoDaTela&) const = default;
};

struct DiagnosticoDaTela {
  std::string dispositivo;
  std::string nome;  // the EDID's name when it has one, else the listed name
  bool principal = false;
  std::optional<mudancas::ModoDeVideo> atual;
  std::optional<std::uint32_t> hz_maximo_aqui;  // the highest rate at the current resolution
  std::optional<NativaDaTela> nativa;
  std::optional<std::uint32_t> hz_maximo_na_nativa;
  EstadoDoCabo cabo;
  std::optional<std::uint32_t> faixa_max_hz;
  VereditoDaTela veredito;
  std::string texto;  // the sentence for the user
  bool operator==(const DiagnosticoDaTela&) const = default;
};

// The diagnosis of one monitor, its sentence included.
DiagnosticoDaTela montar_diagnostico_da_tela(const MonitorComModos& monitor);

// Fields in declaration order; the cable and the verdict tagged by "estado"; absent values as null.
json::JsonOrdenado diagnostico_para_json(const DiagnosticoDaTela& d);

// One diagnosis per monitor of `listar_monitores_com_modos`, as a JSON array.
json::JsonOrdenado diagnosticar_telas();

}  // namespace quelmo::hardware
