#pragma once
// Events to the console page as the page receives them: a name and the payload written as compact
// JSON. Every area is handed one EmissorDeEventos and writes its payload into it; only the shell knows
// where the text goes.
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include <nlohmann/json_fwd.hpp>

namespace quelmo {

// An event's payload for one call. A JSON value is written only when there is somewhere to send it;
// text made elsewhere (already compact JSON) goes as it is, so it must be asked for by name.
class CargaDoEvento {
 public:
  CargaDoEvento(const nlohmann::json& j) : valor_(&j) {}
  CargaDoEvento(const nlohmann::ordered_json& j) : valor_(&j) {}
  static CargaDoEvento ja_escrita(std::string_view texto) { return CargaDoEvento(texto); }

  std::string texto() const;

 private:
  explicit CargaDoEvento(std::string_view texto) : valor_(texto) {}
  std::variant<const nlohmann::json*, const nlohmann::ordered_json*, std::string_view> valor_;
};

class EmissorDeEventos {
 public:
  using Saida = std::function<void(std::string_view nome, const std::string& carga)>;

  EmissorDeEventos() = default;
  template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, EmissorDeEventos> &&
             std::is_constructible_v<Saida, F>)
  EmissorDeEventos(F&& saida) : saida_(std::forward<F>(saida)) {}

  explicit operator bool() const { return static_cast<bool>(saida_); }

  // Answers whether there was somewhere to send it.
  bool operator()(std::string_view nome, const CargaDoEvento& carga) const {
    if (!saida_) return false;
    saida_(nome, carga.texto());
    return true;
  }

 private:
  Saida saida_;
};

}  // namespace quelmo
