#pragma once
// The BIOS step-by-step guide: the board, BIOS and boot mode as Windows sees them, and the firmware
// settings worth changing in a fixed order of phases, each marked when this machine's readings show
// it pending. And the restart straight into the firmware setup.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "base/resultado.hpp"

namespace quelmo::hardware {

struct LeituraDaPlaca {
  std::optional<std::string> placa_mae;
  std::optional<std::string> versao_da_bios;
  std::optional<std::string> data_da_bios;
  std::optional<bool> uefi;
  std::optional<bool> secure_boot;
  std::vector<std::string> lacunas;
  bool operator==(const LeituraDaPlaca&) const = default;
};

enum class FaseDoPasso : std::uint8_t {
  UsarOQueTem = 1,
  Documentado = 2,
  ExigeTeste = 3,
  NaoOrientamos = 4,
  UltimoRecurso = 5,
};
std::string_view nome_da_fase(FaseDoPasso f);

struct PassoDaBios {
  std::string id;
  FaseDoPasso fase = FaseDoPasso::UsarOQueTem;
  std::string titulo, onde, o_que_faz, risco_e_volta;
  bool medido_aqui = false;
  bool operator==(const PassoDaBios&) const = default;
};

struct PassoAPassoDaBios {
  LeituraDaPlaca leitura;
  std::vector<PassoDaBios> passos;
};

// The board probe's standard output read; none when it is not usable.
std::optional<LeituraDaPlaca> leitura_da_saida(std::string_view saida);
// The reading of a probe that failed: nulls and the board gap.
LeituraDaPlaca leitura_sem_placa();
LeituraDaPlaca ler_placa_e_bios();

// `memoria_abaixo`: memory below the modules' rated speed; `rebar_desligado`: Resizable BAR off on a
// card that supports it; `amd`: the processor is AMD's.
std::vector<PassoDaBios> montar_passos_da_bios(const LeituraDaPlaca& leitura, bool memoria_abaixo,
                                               bool rebar_desligado, bool amd);
// Reads the machine and builds the guide; every failure to read becomes a gap or a false flag.
PassoAPassoDaBios passo_a_passo_da_bios();

json::JsonOrdenado passo_a_passo_para_json(const PassoAPassoDaBios& p);

// The refusal texts while something else holds the machine, none when the restart may be offered.
std::optional<std::string> recusa_do_reinicio();
// The consent question the first call answers.
std::string pergunta_do_reinicio();
// `shutdown /r /fw /t 5` by the system folder's path: nothing once Windows accepted it, else the text.
Resultado<void> reiniciar_na_bios();

}  // namespace quelmo::hardware
