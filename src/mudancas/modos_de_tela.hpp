#pragma once
// Changing a monitor's display mode, and the error of every such change with the text the user reads.
// A mode is never built from scratch: the device's current mode is read, the target written over it,
// the result tested with CDS_TEST, and only then applied. Position and orientation are announced
// only when they really change, so a refresh-rate change never moves or turns a monitor.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "mudancas/modo_de_video.hpp"
#include "so/telas.hpp"

namespace quelmo::mudancas {

struct ErroDeTaxa {
  struct JogoEmTelaCheia {
    bool operator==(const JogoEmTelaCheia&) const = default;
  };
  struct JaAlteradaPeloQuelmo {
    std::string id;  // the history entry that already changed this monitor
    bool operator==(const JaAlteradaPeloQuelmo&) const = default;
  };
  struct OutraTrocaEsperandoConfirmacao {
    bool operator==(const OutraTrocaEsperandoConfirmacao&) const = default;
  };
  struct MonitorNaoEncontrado {
    std::string dispositivo;
    bool operator==(const MonitorNaoEncontrado&) const = default;
  };
  struct LeituraFalhou {
    std::string detalhe;
    bool operator==(const LeituraFalhou&) const = default;
  };
  struct JaEstaNessaTaxa {
    std::uint32_t hz = 0;
    bool operator==(const JaEstaNessaTaxa&) const = default;
  };
  struct HzIndisponivel {
    std::uint32_t hz = 0, largura = 0, altura = 0;
    std::vector<std::uint32_t> disponiveis;
    bool operator==(const HzIndisponivel&) const = default;
  };
  struct DriverRecusou {
    std::int32_t codigo = 0;  // what ChangeDisplaySettingsExW answered
    std::string motivo;
    bool operator==(const DriverRecusou&) const = default;
  };
  struct PrazoVencido {
    bool operator==(const PrazoVencido&) const = default;
  };
  struct TrocaDesconhecida {
    bool operator==(const TrocaDesconhecida&) const = default;
  };
  struct HistoricoFalhou {
    std::string detalhe;
    bool operator==(const HistoricoFalhou&) const = default;
  };
  struct SoNoWindows {
    bool operator==(const SoNoWindows&) const = default;
  };

  using Valor = std::variant<JogoEmTelaCheia, JaAlteradaPeloQuelmo, OutraTrocaEsperandoConfirmacao,
                             MonitorNaoEncontrado, LeituraFalhou, JaEstaNessaTaxa, HzIndisponivel, DriverRecusou,
                             PrazoVencido, TrocaDesconhecida, HistoricoFalhou, SoNoWindows>;
  Valor valor;

  template <class T>
    requires std::is_constructible_v<Valor, T&&>
  ErroDeTaxa(T&& v) : valor(std::forward<T>(v)) {}  // NOLINT: every variant is an ErroDeTaxa
  bool operator==(const ErroDeTaxa&) const = default;
};

template <class T = void>
using ResultadoDeTaxa = std::expected<T, ErroDeTaxa>;

// The user's text of each error.
std::string texto_do_erro_de_taxa(const ErroDeTaxa& erro);

// The display seam's mode and ours.
so::ModoDeTela para_modo_de_tela(const ModoDeVideo& m);
ModoDeVideo para_modo_de_video(const so::ModoDeTela& m);

// The device's current mode with `alvo` written over it: width, height, depth, display flags and rate
// always marked, position and orientation only when they differ from the current ones.
ResultadoDeTaxa<so::PedidoDeModo> ler_modo_de_video_atual(std::string_view dispositivo, const ModoDeVideo& alvo);
// ChangeDisplaySettingsExW; anything but DISP_CHANGE_SUCCESSFUL (DISP_CHANGE_RESTART too) is a refusal.
ResultadoDeTaxa<> aplicar_modo_de_video(std::string_view dispositivo, const so::PedidoDeModo& modo, std::uint32_t flags);
// Read and CDS_TEST only: nothing changes.
ResultadoDeTaxa<> testar_modo_de_video(std::string_view dispositivo, const ModoDeVideo& alvo);
// Read, test, then the real call with `flags`, stopping at the first error.
ResultadoDeTaxa<> aplicar_modo_testado(std::string_view dispositivo, const ModoDeVideo& alvo, std::uint32_t flags);
// The same with flags 0: on screen at once, not stored, so a restart of Windows brings the stored mode back.
ResultadoDeTaxa<> aplicar_modo_com_teste(std::string_view dispositivo, const ModoDeVideo& alvo);

// The user is in an exclusive full-screen Direct3D program; a state that cannot be read counts as no.
bool jogo_em_tela_cheia_exclusiva();

}  // namespace quelmo::mudancas
