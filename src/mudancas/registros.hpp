#pragma once
// The typed record of one change the program made, holding what was there before, so the change
// can be put back exactly. Stored in changes.json and in the journal; the JSON form must stay
// readable across versions:
//   object  {"type": "<Kind>", <fields in field order>}   (read with "type" anywhere, unknown keys skipped)
//   array   ["<Kind>", <every field in field order>]      (read only)
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "acesso/valor_anterior.hpp"
#include "base/json.hpp"
#include "base/registro.hpp"
#include "base/resultado.hpp"
#include "mudancas/modo_de_video.hpp"

namespace quelmo::mudancas {

using ListaDePares = std::vector<std::pair<std::string, std::string>>;

struct RegistryValue {
  std::string hive;  // "HKLM" or "HKCU"
  std::string path;
  std::string name;
  PreviousValue previous;
  bool operator==(const RegistryValue&) const = default;
};
struct ServiceStartType {
  std::string service;
  std::string previous;  // "auto", "delayed-auto", "demand", "disabled"
  bool operator==(const ServiceStartType&) const = default;
};
struct PowerPlan {
  std::string previous_guid;
  bool operator==(const PowerPlan&) const = default;
};
struct Hibernation {
  bool previously_enabled = false;
  bool operator==(const Hibernation&) const = default;
};
struct PowerSetting {
  std::string scheme;
  std::string subgroup;
  std::string setting;
  PreviousValue previous;                    // ACSettingIndex
  std::optional<PreviousValue> previous_dc;  // DCSettingIndex, when the battery value was changed
  bool operator==(const PowerSetting&) const = default;
};
struct MemoryCompression {
  bool previously_enabled = false;
  bool operator==(const MemoryCompression&) const = default;
};
struct BootLimits {
  ListaDePares removed;  // [name, value it had]
  bool operator==(const BootLimits&) const = default;
};
struct ReservedStorage {
  bool previously_enabled = false;
  bool operator==(const ReservedStorage&) const = default;
};
struct RefreshRate {
  std::string device;
  std::uint32_t previous_hz = 0;
  bool operator==(const RefreshRate&) const = default;
};
struct ScheduledTask {
  std::string path;  // the task's folder, "\Vendor\"
  std::string name;
  bool previously_enabled = false;
  bool operator==(const ScheduledTask&) const = default;
};
struct GameConfig {
  std::string caminho;
  std::optional<std::string> anterior;  // nothing: the file did not exist (undo deletes it)
  std::string jogo;
  bool operator==(const GameConfig&) const = default;
};
struct DriverNvidia {
  std::string opcao;
  std::string valor_anterior;  // decimal, or "padrao"
  bool operator==(const DriverNvidia&) const = default;
};
struct DriverAmd {
  std::string opcao;
  std::string valor_anterior;  // "1", "0", "<on>:<n>"
  bool operator==(const DriverAmd&) const = default;
};
struct DriverIntel {
  std::string opcao;
  std::string valor_anterior;  // "e:<mode>", "l:<on>:<fps>"
  bool operator==(const DriverIntel&) const = default;
};
struct PerfilNvidia {
  std::string executavel;
  std::string perfil;
  bool perfil_criado = false;
  ListaDePares anteriores;  // [setting, value before]
  bool operator==(const PerfilNvidia&) const = default;
};
struct LimiteNvidia {
  std::string executavel;
  std::uint32_t fps = 0;
  bool perfil_criado = false;
  std::string valor_anterior;           // decimal or "padrao"; "0" and "padrao" mean no limit
  std::optional<std::string> caminho;   // the one field whose key is left out when empty
  bool operator==(const LimiteNvidia&) const = default;
};
struct SmoothMotionNvidia {
  std::string executavel;
  bool perfil_criado = false;
  std::string valor_anterior;
  bool operator==(const SmoothMotionNvidia&) const = default;
};
struct BootValor {
  std::string nome;
  std::optional<std::string> anterior;  // nothing: not set before (the Windows default)
  bool operator==(const BootValor&) const = default;
};
struct RedeTcp {
  std::string parametro;
  std::string anterior;
  bool operator==(const RedeTcp&) const = default;
};
struct RedeOffload {
  std::string parametro;
  std::string anterior;
  bool operator==(const RedeOffload&) const = default;
};
struct PropriedadeDaPlaca {
  std::string placa;
  std::string palavra;
  std::string anterior;
  bool operator==(const PropriedadeDaPlaca&) const = default;
};
struct RedeAdaptador {
  std::string recurso;  // "Lso" or "ChecksumOffload"
  std::vector<std::string> placas;
  bool operator==(const RedeAdaptador&) const = default;
};
struct ModoDeTela {
  std::string dispositivo;
  ModoDeVideo anterior;
  bool operator==(const ModoDeTela&) const = default;
};

// The alternatives stand in declaration order: `index()` is the kind's number.
using ChangeRecord =
    std::variant<RegistryValue, ServiceStartType, PowerPlan, Hibernation, PowerSetting, MemoryCompression,
                 BootLimits, ReservedStorage, RefreshRate, ScheduledTask, GameConfig, DriverNvidia, DriverAmd,
                 DriverIntel, PerfilNvidia, LimiteNvidia, SmoothMotionNvidia, BootValor, RedeTcp, RedeOffload,
                 PropriedadeDaPlaca, RedeAdaptador, ModoDeTela>;

enum class TipoDeMudanca : std::uint8_t {
  RegistryValue,
  ServiceStartType,
  PowerPlan,
  Hibernation,
  PowerSetting,
  MemoryCompression,
  BootLimits,
  ReservedStorage,
  RefreshRate,
  ScheduledTask,
  GameConfig,
  DriverNvidia,
  DriverAmd,
  DriverIntel,
  PerfilNvidia,
  LimiteNvidia,
  SmoothMotionNvidia,
  BootValor,
  RedeTcp,
  RedeOffload,
  PropriedadeDaPlaca,
  RedeAdaptador,
  ModoDeTela,
};

inline constexpr std::size_t QUANTIDADE_DE_TIPOS_DE_MUDANCA = std::variant_size_v<ChangeRecord>;

TipoDeMudanca tipo_da_mudanca(const ChangeRecord& registro);
// The 23 "type" names in declaration order.
std::span<const std::string_view> nomes_dos_tipos_de_mudanca();
std::string_view nome_do_tipo_de_mudanca(TipoDeMudanca tipo);

}  // namespace quelmo::mudancas

// The fields of each kind, in field order: written after "type", read by serde's names for them.
QUELMO_DESCRICAO(quelmo::mudancas::RegistryValue) {
  static constexpr std::string_view nome = "struct variant ChangeRecord::RegistryValue";
  static inline const auto campos = std::tuple{
      campo("hive", &R::hive),
      campo("path", &R::path),
      campo("name", &R::name),
      campo("previous", &R::previous),
  };
};
QUELMO_DESCRICAO(quelmo::mudancas::ServiceStartType) {
  static constexpr std::string_view nome = "struct variant ChangeRecord::ServiceStartType";
  static inline const auto campos = std::tuple{campo("service", &R::service), campo("previous", &R::previous)};
};
QUELMO_DESCRICAO(quelmo::mudancas::PowerPlan) {
  static constexpr std::string_view nome = "struct variant ChangeRecord::PowerPlan";
  static inline const auto campos = std::tuple{campo("previous_guid", &R::previous_guid)};
};
QUELMO_DESCRICAO(quelmo::mudancas::Hibernation) {
  static constexpr std::string_view nome = "struct variant ChangeRecord::Hibernation";
  static inline const auto campos = std::tuple{campo("previously_enabled", &R::previously_enabled)};
};
QUELMO_DESCRICAO(quelmo::mudancas::PowerSetting) {
  static constexpr std::string_view nome = "struct variant ChangeRecord::PowerSetting";
  static inline const auto campos = std::tuple{
      campo("scheme", &R::scheme),
      campo("subgroup", &R::subgroup),
      campo("setting", &R::setting),
      campo("previous", &R::previous),
      campo("previous_dc", &R::previous_dc),
  };
};
QUELMO_DESCRICAO(quelmo::mudancas::MemoryCompression) {
  static constexpr std::string_view nome = "struct variant ChangeRecord::MemoryCompression";
  static inline const auto campos = std::tuple{campo("previously_enabled", &R::previously_enabled)};
};
QUELMO_DESCRICAO(quelmo::mudancas::BootLimits) {
  static constexpr std::string_view nome = "struct variant ChangeRecord::BootLimits";
  static inline const auto campos = std::tuple{campo("removed", &R::removed)};
};
QUELMO_DESCRICAO(quelmo::mudancas::ReservedStorage) {
  static constexpr std::string_view nome = "struct variant ChangeRecord::ReservedStorage";
  static inline const auto campos = std::tuple{campo("previously_enabled", &R::previously_enabled)};
};
QUELMO_DESCRICAO(quelmo::mudancas::RefreshRate) {
  static constexpr std::string_view nome = "struct variant ChangeRecord::RefreshRate";
  static inline const auto campos = std::tuple{campo("device", &R::device), campo("previous_hz", &R::previous_hz)};
};
QUELMO_DESCRICAO(quelmo::mudancas::ScheduledTask) {
  static constexpr std::string_view nome = "struct variant ChangeRecord::ScheduledTask";
  static inline const auto campos = std::tuple{
      campo("path", &R::path),
      campo("name", &R::name),
      campo("previously_enabled", &R::previously_enabled),
  };
};
QUELMO_DESCRICAO(quelmo::mudancas::GameConfig) {
  static constexpr std::string_view nome = "struct variant ChangeRecord::GameConfig";
  static inline const auto campos = std::tuple{
      campo("caminho", &R::caminho),
      campo("anterior", &R::anterior),
      campo("jogo", &R::jogo),
  };
};
QUELMO_DESCRICAO(quelmo::mudancas::DriverNvidia) {
  static constexpr std::string_view nome = "struct variant ChangeRecord::DriverNvidia";
  static inline const auto campos = std::tuple{
      campo("opcao", &R::opcao),
      campo("valor_anterior", &R::valor_anterior),
  };
};
QUELMO_DESCRICAO(quelmo::mudancas::DriverAmd) {
  static constexpr std::string_view nome = "struct variant ChangeRecord::DriverAmd";
  static inline const auto campos = std::tuple{
      campo("opcao", &R::opcao),
      campo("valor_anterior", &R::valor_anterior),
  };
};
QUELMO_DESCRICAO(quelmo::mudancas::DriverIntel) {
  static constexpr std::string_view nome = "struct variant ChangeRecord::DriverIntel";
  static inline const auto campos = std::tuple{
      campo("opcao", &R::opcao),
      campo("valor_anterior", &R::valor_anterior),
  };
};
QUELMO_DESCRICAO(quelmo::mudancas::PerfilNvidia) {
  static constexpr std::string_view nome = "struct variant ChangeRecord::PerfilNvidia";
  static inline const auto campos = std::tuple{
      campo("executavel", &R::executavel),
      campo("perfil", &R::perfil),
      campo("perfil_criado", &R::perfil_criado),
      campo("anteriores", &R::anteriores),
  };
};
QUELMO_DESCRICAO(quelmo::mudancas::LimiteNvidia) {
  static constexpr std::string_view nome = "struct variant ChangeRecord::LimiteNvidia";
  static inline const auto campos = std::tuple{
      campo("executavel", &R::executavel),
      campo("fps", &R::fps),
      campo("perfil_criado", &R::perfil_criado),
      campo("valor_anterior", &R::valor_anterior),
      campo("caminho", &R::caminho).omitido_se_vazio(),  // left out, not null, when unknown
  };
};
QUELMO_DESCRICAO(quelmo::mudancas::SmoothMotionNvidia) {
  static constexpr std::string_view nome = "struct variant ChangeRecord::SmoothMotionNvidia";
  static inline const auto campos = std::tuple{
      campo("executavel", &R::executavel),
      campo("perfil_criado", &R::perfil_criado),
      campo("valor_anterior", &R::valor_anterior),
  };
};
QUELMO_DESCRICAO(quelmo::mudancas::BootValor) {
  static constexpr std::string_view nome = "struct variant ChangeRecord::BootValor";
  static inline const auto campos = std::tuple{campo("nome", &R::nome), campo("anterior", &R::anterior)};
};
QUELMO_DESCRICAO(quelmo::mudancas::RedeTcp) {
  static constexpr std::string_view nome = "struct variant ChangeRecord::RedeTcp";
  static inline const auto campos = std::tuple{campo("parametro", &R::parametro), campo("anterior", &R::anterior)};
};
QUELMO_DESCRICAO(quelmo::mudancas::RedeOffload) {
  static constexpr std::string_view nome = "struct variant ChangeRecord::RedeOffload";
  static inline const auto campos = std::tuple{campo("parametro", &R::parametro), campo("anterior", &R::anterior)};
};
QUELMO_DESCRICAO(quelmo::mudancas::PropriedadeDaPlaca) {
  static constexpr std::string_view nome = "struct variant ChangeRecord::PropriedadeDaPlaca";
  static inline const auto campos = std::tuple{
      campo("placa", &R::placa),
      campo("palavra", &R::palavra),
      campo("anterior", &R::anterior),
  };
};
QUELMO_DESCRICAO(quelmo::mudancas::RedeAdaptador) {
  static constexpr std::string_view nome = "struct variant ChangeRecord::RedeAdaptador";
  static inline const auto campos = std::tuple{campo("recurso", &R::recurso), campo("placas", &R::placas)};
};
QUELMO_DESCRICAO(quelmo::mudancas::ModoDeTela) {
  static constexpr std::string_view nome = "struct variant ChangeRecord::ModoDeTela";
  static inline const auto campos = std::tuple{
      campo("dispositivo", &R::dispositivo),
      campo("anterior", &R::anterior),
  };
};

namespace quelmo::json {

// {"type": "<Kind>", <the kind's fields>}.
template <>
struct Escrita<mudancas::ChangeRecord> {
  static JsonOrdenado escrever(const mudancas::ChangeRecord& registro);
};
// One value of a document being read; one rejected record makes the whole document unreadable.
template <>
struct Leitura<mudancas::ChangeRecord> {
  static Resultado<mudancas::ChangeRecord> ler(const Valor& v);
};

}  // namespace quelmo::json
