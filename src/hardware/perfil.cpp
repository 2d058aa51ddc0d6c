#include "hardware/perfil.hpp"

#include <array>
#include <nlohmann/json.hpp>

#include "base/textos.hpp"
#include "base/vaga.hpp"
#include "so/arquivo_de_estado.hpp"
#include "so/pastas.hpp"
#include "so/plataforma.hpp"

namespace quelmo::hardware {
namespace {

// The run's slot, kept by its platform: a profile probed on one machine never stands for another's.
// Its own type: the platform keeps one value per type, and no other file may share this slot.
struct SlotDoPerfil : base::Vaga<PerfilLembrado> {};
SlotDoPerfil& slot_do_perfil() {
  return so::plataforma().pertences.obter<SlotDoPerfil>([] { return std::make_shared<SlotDoPerfil>(); });
}

// Where the file goes, and whether that is the current folder (no APPDATA nor HOME).
std::pair<std::string, bool> local_do_arquivo() {
  for (const char* var : {"APPDATA", "HOME"}) {
    auto v = so::sistema().ambiente(var);
    if (v && !v->empty())
      return {base::juntar_caminho(base::juntar_caminho(*v, base::NOME_DA_PASTA_DE_DADOS), "hardware.json"), false};
  }
  return {base::juntar_caminho(base::juntar_caminho(".", base::NOME_DA_PASTA_DE_DADOS), "hardware.json"), true};
}

}  // namespace

std::string_view nome_de(FabricanteDaPlaca f) { return json::nome_da_variante(f); }
std::string_view nome_de(FamiliaDaPlaca f) { return json::nome_da_variante(f); }
std::string_view nome_de(VrrDaTela v) { return json::nome_da_variante(v); }

std::string perfil_em_texto_indentado(const PerfilDeHardware& p) {
  return json::escrever_json_indentado(json::escrever(p));
}

Resultado<PerfilDeHardware> perfil_de_texto(std::string_view texto) {
  return json::ler_texto<PerfilDeHardware>(texto);
}

std::string caminho_do_hardware_json() { return local_do_arquivo().first; }

void gravar_hardware_json(const PerfilDeHardware& perfil) {
  const auto [caminho, na_pasta_atual] = local_do_arquivo();
  if (na_pasta_atual) {
    // An administrator's current folder is often System32: nothing of ours belongs there, and an
    // unknown elevation counts as elevated.
    const auto elevado = so::sistema().elevado();
    if (!elevado || *elevado) return;
  }
  auto trava = base::trancar_estado(caminho);
  // A damaged file goes aside with a warning before the new one; one that stays in the way is kept.
  // One that could not be read at all is only the last probe's answer, and the new one replaces it.
  const auto antes = base::carregar_estado(caminho, [](std::string_view t) -> Resultado<void> {
    if (auto p = perfil_de_texto(t); !p) return std::unexpected(std::move(p.error()));
    return {};
  });
  if (antes.ilegivel() && !antes.guardado_em) return;
  (void)base::salvar_estado(caminho, perfil_em_texto_indentado(perfil));
}

std::optional<PerfilDeHardware> ler_hardware_json() {
  if (auto lembrado = copiar_ultimo_perfil_de_hardware()) return std::move(lembrado->perfil);
  // Read only (capped, a link never followed): the next save sets a damaged one aside.
  const auto lido = base::ler_estado(caminho_do_hardware_json());
  if (!lido.lido()) return std::nullopt;
  auto perfil = perfil_de_texto(lido.texto);
  if (!perfil) return std::nullopt;
  return std::move(*perfil);
}

std::optional<PerfilLembrado> copiar_ultimo_perfil_de_hardware() { return slot_do_perfil().ler(); }

void guardar_ultimo_perfil_de_hardware(PerfilDeHardware perfil, so::Duracao instante) {
  slot_do_perfil().guardar(PerfilLembrado{std::move(perfil), instante});
}

}  // namespace quelmo::hardware
