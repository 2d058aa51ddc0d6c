#pragma once
// Services other vendors installed: the listing (Windows' own, whose program lies in the Windows
// folder, never shown), the protection rule, and the start change whose switch to Manual is a
// history entry with the start type found before it.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "base/registro.hpp"
#include "base/resultado.hpp"
#include "mudancas/historico.hpp"
#include "mudancas/registros.hpp"
#include "mudancas/resultado_de_ajuste.hpp"

namespace quelmo::manutencao {

// One service as the query writes it; every field may be absent.
struct RawService {
  std::optional<std::string> name;
  std::optional<std::string> display_name;
  std::optional<std::string> path_name;
  std::optional<std::string> state;
  std::optional<double> working_set_mb;
  std::optional<std::int64_t> shares_process;
  bool operator==(const RawService&) const = default;
};

struct ServiceInfo {
  std::string name;
  std::string display_name;
  std::string path;
  std::string start_mode;  // "Kernel", "Automatic", "Manual", "Disabled"
  bool running = false;
  std::optional<double> ram_mb;
  std::optional<std::string> protegido;  // the refusal text
  bool operator==(const ServiceInfo&) const = default;
};

// SystemRoot, else "C:\Windows".
std::string pasta_do_windows();
// True for an empty path and for one under the folder (no separator needed after it).
bool esta_na_pasta_do_windows(std::string_view caminho, std::string_view pasta);
// The refusal text of a protected service, or none.
std::optional<std::string> protecao_do_servico(std::string_view nome, std::string_view exibicao);
// The Start value's name.
std::string_view modo_de_inicio(std::uint32_t start);

// The query's output read, in its order.
Resultado<std::vector<RawService>> ler_lista_de_servicos(std::string_view saida);
// Runs the query (120 s).
Resultado<std::vector<RawService>> ler_servicos_do_windows();
// The listing's rules over what was read (one registry read per service), sorted.
std::vector<ServiceInfo> montar_servicos_de_terceiros(const std::vector<RawService>& lidos, std::string_view pasta);
Resultado<std::vector<ServiceInfo>> listar_servicos_de_terceiros();

// Every refusal of the start change, in order, without changing anything: the record to keep (the
// start type found now) and the type to set.
struct TrocaDeInicio {
  mudancas::ServiceStartType registro;
  std::string desejado;  // "auto" or "demand"
};
Resultado<TrocaDeInicio> preparar_troca_de_inicio(std::string_view nome, bool automatico);
// The checks, then sc and the read-back.
Resultado<mudancas::ServiceStartType> trocar_inicio_do_servico(std::string_view nome, bool automatico);

// "service:<name>".
std::string id_de_servico(std::string_view nome);

// The command's work; the history lock held by the caller.
Resultado<mudancas::OptimizationResult> set_service_start(mudancas::HistoricoCarregado& historico,
                                                          std::string_view nome, bool automatico);

}  // namespace quelmo::manutencao

QUELMO_DESCRICAO(quelmo::manutencao::ServiceInfo) {
  static inline const auto campos = std::tuple{
      campo("name", &R::name),       campo("display_name", &R::display_name), campo("path", &R::path),
      campo("start_mode", &R::start_mode), campo("running", &R::running),     campo("ram_mb", &R::ram_mb),
      campo("protected", &R::protegido),
  };
};
