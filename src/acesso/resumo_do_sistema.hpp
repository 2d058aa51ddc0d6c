#pragma once
// The Windows installation described: the machine class (notebook, processor vendor, build, Modern
// Standby), the check for modified Windows builds, and the system summary a support person asks for
// first. None of these fails: what cannot be read is marked, never left out.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "base/registro.hpp"
#include "base/resultado.hpp"
#include "base/versao.hpp"

namespace quelmo::acesso {

inline constexpr std::string_view NAO_DEU_PARA_LER = "(não deu para ler)";
inline constexpr std::string_view VERSAO_DO_QUELMO = base::VERSAO_DO_QUELMO;

enum class FabricanteDaCpu : std::uint8_t { Intel, Amd, Outro };
// "Intel", "Amd", "Outro".
std::string_view nome_do_fabricante(FabricanteDaCpu f);

struct TipoDaMaquina {
  bool notebook = false;
  bool tem_bateria = false;
  FabricanteDaCpu fabricante_da_cpu = FabricanteDaCpu::Outro;
  std::string cpu;
  std::uint64_t nucleos_logicos = 0;
  bool modern_standby = false;
  std::uint32_t build_do_windows = 0;  // 0 when unreadable
  bool windows11 = false;
  bool operator==(const TipoDaMaquina&) const = default;
};


}  // namespace quelmo::acesso

QUELMO_VARIANTES(quelmo::acesso::FabricanteDaCpu, "Intel", "Amd", "Outro");
// Its fields in order as JSON keys; the vendor as its name.
QUELMO_DESCRICAO(quelmo::acesso::TipoDaMaquina) {
  static inline const auto campos = std::tuple{
      campo("notebook", &R::notebook),
      campo("tem_bateria", &R::tem_bateria),
      campo("fabricante_da_cpu", &R::fabricante_da_cpu),
      campo("cpu", &R::cpu),
      campo("nucleos_logicos", &R::nucleos_logicos),
      campo("modern_standby", &R::modern_standby),
      campo("build_do_windows", &R::build_do_windows),
      campo("windows11", &R::windows11),
  };
};

namespace quelmo::acesso {

struct WindowsModificado {
  std::string nome;
  std::optional<std::string> autor;
  bool operator==(const WindowsModificado&) const = default;
};

struct ResumoDoSistema {
  std::string versao;
  std::string windows;
  std::string build;
  std::string edicao;
  std::optional<std::string> windows_modificado;  // "nome (autor)"
  std::string arquitetura_do_windows;
  std::string arquitetura_do_processo;
  bool administrador = false;
  TipoDaMaquina maquina;
  std::optional<std::uint64_t> nucleos_fisicos;
  std::string placa_de_video;
  double memoria_gb = 0;
  std::optional<std::string> plano_de_energia;
  std::optional<std::string> guid_do_plano;  // lower case
  bool operator==(const ResumoDoSistema&) const = default;
};

// The product name as the user knows it: Windows 11 keeps "Windows 10 …" as its ProductName, so from
// build 22000 on that name reads "Windows 11 …"; any other name stays as it is.
std::string nome_do_windows(std::string_view produto, std::uint32_t build);

TipoDaMaquina ler_tipo_da_maquina();
// Only `notebook` and `tem_bateria`, from the machine-type query's TIPO= and BATERIAS= lines.
TipoDaMaquina tipo_da_maquina_da_saida(std::string_view saida);
std::optional<WindowsModificado> detectar_windows_modificado();
ResumoDoSistema resumo_do_sistema();

// ---- Power plans, as the summary needs them ----

// The active scheme's GUID in lower case, from `powercfg /getactivescheme` (60 s).
Resultado<std::string> ler_plano_ativo();

struct PlanoDaLista {
  std::string guid;  // lower case
  std::string nome;  // the text in parentheses
  bool operator==(const PlanoDaLista&) const = default;
};
// The plans of `powercfg /list`, in the order of its lines; lines without a GUID and a name are left out.
std::vector<PlanoDaLista> interpretar_lista_de_planos(std::string_view saida);

}  // namespace quelmo::acesso
