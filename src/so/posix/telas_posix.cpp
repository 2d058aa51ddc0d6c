/*
 * Answers each display query with a fixed result and reads nothing from the host; the class is
 * local to this file, so callers reach it only through the factory.
 */
#include "so/posix/telas_posix.hpp"

namespace quelmo::so::posix {
namespace {

class TelasPosix : public Telas {
 public:
  std::optional<DispositivoDeTela> dispositivo(std::optional<std::string_view>, std::uint32_t, std::uint32_t) override {
    return std::nullopt;
  }
  std::optional<ModoDeTela> modo(std::string_view, std::int32_t) override { return std::nullopt; }
  ResultadoDoSo<std::vector<std::uint8_t>> edid(std::string_view) override {
    return std::unexpected(ERRO_NAO_SUPORTADO);
  }
};

}  // namespace

std::shared_ptr<Telas> criar_telas_posix() { return std::make_shared<TelasPosix>(); }

}  // namespace quelmo::so::posix
