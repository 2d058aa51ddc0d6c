/*
 * Answers for the three vendor driver interfaces on a system that has none of them. The classes
 * keep no state, leave output arguments unwritten and return a fixed status from the vendor's own
 * set. The functions at the end hand them out behind the interface, so callers get an object
 * instead of a null pointer and learn from carregar() or a status that there is no driver.
 */
#include "so/posix/drivers_posix.hpp"

namespace quelmo::so::posix {
namespace {

class NvidiaAusente : public DriverNvidia {
 public:
  std::uint32_t carregar() override { return 1; }
  bool tem_perfis_por_jogo() override { return false; }
  StatusNvapi criar_sessao(SessaoNvidia&) override { return NVAPI_LIBRARY_NOT_FOUND; }
  StatusNvapi destruir_sessao(SessaoNvidia) override { return NVAPI_LIBRARY_NOT_FOUND; }
  StatusNvapi carregar_ajustes(SessaoNvidia) override { return NVAPI_LIBRARY_NOT_FOUND; }
  StatusNvapi salvar_ajustes(SessaoNvidia) override { return NVAPI_LIBRARY_NOT_FOUND; }
  StatusNvapi perfil_base(SessaoNvidia, PerfilNvidiaDoDriver&) override { return NVAPI_LIBRARY_NOT_FOUND; }
  // The value argument is not written: a caller that had 5 in it still has 5, so the status must
  // be checked before the value is used.
  StatusNvapi ler_ajuste(SessaoNvidia, PerfilNvidiaDoDriver, std::uint32_t, std::uint32_t&) override {
    return NVAPI_LIBRARY_NOT_FOUND;
  }
  StatusNvapi gravar_ajuste(SessaoNvidia, PerfilNvidiaDoDriver, std::uint32_t, std::uint32_t) override {
    return NVAPI_LIBRARY_NOT_FOUND;
  }
  StatusNvapi restaurar_padrao(SessaoNvidia, PerfilNvidiaDoDriver, std::uint32_t) override {
    return NVAPI_LIBRARY_NOT_FOUND;
  }
  StatusNvapi nome_do_ajuste(std::uint32_t, std::string&) override { return NVAPI_LIBRARY_NOT_FOUND; }
  StatusNvapi achar_aplicacao(SessaoNvidia, std::string_view, PerfilNvidiaDoDriver&) override {
    return NVAPI_LIBRARY_NOT_FOUND;
  }
  StatusNvapi achar_perfil(SessaoNvidia, std::string_view, PerfilNvidiaDoDriver&) override {
    return NVAPI_LIBRARY_NOT_FOUND;
  }
  StatusNvapi criar_perfil(SessaoNvidia, std::string_view, PerfilNvidiaDoDriver&) override {
    return NVAPI_LIBRARY_NOT_FOUND;
  }
  StatusNvapi criar_aplicacao(SessaoNvidia, PerfilNvidiaDoDriver, std::string_view) override {
    return NVAPI_LIBRARY_NOT_FOUND;
  }
  StatusNvapi apagar_perfil(SessaoNvidia, PerfilNvidiaDoDriver) override { return NVAPI_LIBRARY_NOT_FOUND; }
};

class AmdAusente : public DriverAmd {
 public:
  std::uint32_t carregar() override { return 1; }
  ResultadoAdlx obter_recurso(Recurso3dAmd) override { return ADLX_NOT_SUPPORTED; }
  ResultadoAdlx ligar(Recurso3dAmd, bool) override { return ADLX_NOT_SUPPORTED; }
  ResultadoAdlx definir_numero(Recurso3dAmd, std::int32_t) override { return ADLX_NOT_SUPPORTED; }
  // Nothing to release, because obter_recurso() hands out no feature.
  void soltar_recurso(Recurso3dAmd) override {}
};

class IntelAusente : public DriverIntel {
 public:
  std::uint32_t carregar() override { return 1; }
  // The request comes back unchanged, with a status of not initialised where the AMD class says
  // not supported.
  ResultadoIgcl get_set_3d(Pedido3dIntel&) override { return CTL_RESULT_ERROR_NOT_INITIALIZED; }
};

}  // namespace

// Each call makes a new object; with no state inside, sharing one or making several is the same.
std::shared_ptr<DriverNvidia> criar_driver_nvidia_posix() { return std::make_shared<NvidiaAusente>(); }
std::shared_ptr<DriverAmd> criar_driver_amd_posix() { return std::make_shared<AmdAusente>(); }
std::shared_ptr<DriverIntel> criar_driver_intel_posix() { return std::make_shared<IntelAusente>(); }

}  // namespace quelmo::so::posix
