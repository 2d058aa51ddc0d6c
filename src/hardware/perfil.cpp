#include "hardware/perfil.hpp"

#include <array>
#include <mutex>
#include <nlohmann/json.hpp>

#include "base/textos.hpp"
#include "so/arquivo_de_estado.hpp"
#include "so/pastas.hpp"
#include "so/plataforma.hpp"

namespace quelmo::hardware {
namespace {

using json::JsonOrdenado;

constexpr std::array<std::string_view, 4> FABRICANTES{"Nvidia", "Amd", "Intel", "Desconhecido"};
constexpr std::array<std::string_view, 12> FAMILIAS{"Rtx50",  "Rtx40",  "Rtx30",      "Rtx20",
                                                    "GtxOuAnterior", "Rx9000", "Rx7000", "Rx6000",
                                                    "RxAnterior",    "Arc",    "IntelIntegrada", "Desconhecida"};
constexpr std::array<std::string_view, 4> VRRS{"Anunciado", "Provavel", "NaoAnunciado", "Desconhecido"};

// The run's slot, kept by its platform: a profile probed on one machine never stands for another's.
struct SlotDoPerfil {
  std::mutex trava;
  std::optional<PerfilLembrado> perfil;
};
SlotDoPerfil& slot_do_perfil() {
  return so::plataforma().pertences.obter<SlotDoPerfil>([] { return std::make_shared<SlotDoPerfil>(); });
}

JsonOrdenado opcional_em_json(const std::optional<std::string>& t) { return t ? JsonOrdenado(*t) : JsonOrdenado(nullptr); }

Resultado<WindowsModificado> ler_windows_modificado(const json::Valor& v) {
  json::LeitorDeObjeto l(v, "struct WindowsModificado");
  WindowsModificado w;
  w.nome = l.campo<std::string>("nome");
  w.autor = l.opcional<std::string>("autor");
  return l.concluir(std::move(w));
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

std::string_view nome_de(FabricanteDaPlaca f) { return FABRICANTES[static_cast<std::size_t>(f)]; }
std::string_view nome_de(FamiliaDaPlaca f) { return FAMILIAS[static_cast<std::size_t>(f)]; }
std::string_view nome_de(VrrDaTela v) { return VRRS[static_cast<std::size_t>(v)]; }

JsonOrdenado placa_para_json(const Placa& p) {
  JsonOrdenado j = JsonOrdenado::object();
  j["nome"] = p.nome;
  j["fabricante"] = nome_de(p.fabricante);
  j["familia"] = nome_de(p.familia);
  j["driver"] = opcional_em_json(p.driver);
  return j;
}

JsonOrdenado tela_para_json(const Tela& t) {
  JsonOrdenado j = JsonOrdenado::object();
  j["nome"] = t.nome;
  j["dispositivo"] = t.dispositivo;
  j["principal"] = t.principal;
  j["largura"] = t.largura;
  j["altura"] = t.altura;
  j["hz_atual"] = t.hz_atual;
  j["hz_maximo"] = t.hz_maximo;
  j["vrr"] = nome_de(t.vrr);
  return j;
}

JsonOrdenado perfil_para_json(const PerfilDeHardware& p) {
  JsonOrdenado j = JsonOrdenado::object();
  j["processador"] = p.processador;
  j["nucleos_logicos"] = p.nucleos_logicos;
  j["memoria_gb"] = p.memoria_gb;
  j["disco_do_sistema"] = p.disco_do_sistema;
  j["placa"] = placa_para_json(p.placa);
  JsonOrdenado telas = JsonOrdenado::array();
  for (const auto& t : p.telas) telas.push_back(tela_para_json(t));
  j["telas"] = std::move(telas);
  j["windows_build"] = p.windows_build ? JsonOrdenado(*p.windows_build) : JsonOrdenado(nullptr);
  if (p.windows_modificado) {
    JsonOrdenado w = JsonOrdenado::object();
    w["nome"] = p.windows_modificado->nome;
    w["autor"] = opcional_em_json(p.windows_modificado->autor);
    j["windows_modificado"] = std::move(w);
  } else {
    j["windows_modificado"] = nullptr;
  }
  j["lido_em"] = p.lido_em;
  return j;
}

std::string perfil_em_texto_indentado(const PerfilDeHardware& p) {
  return json::escrever_json_indentado(perfil_para_json(p));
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

std::optional<PerfilLembrado> copiar_ultimo_perfil_de_hardware() {
  auto& s = slot_do_perfil();
  std::lock_guard g(s.trava);
  return s.perfil;
}

void guardar_ultimo_perfil_de_hardware(PerfilDeHardware perfil, so::Duracao instante) {
  PerfilLembrado novo{std::move(perfil), instante};
  auto& s = slot_do_perfil();
  std::lock_guard g(s.trava);
  s.perfil = std::move(novo);
}

}  // namespace quelmo::hardware

namespace quelmo::json {

using namespace hardware;

Resultado<FabricanteDaPlaca> Leitura<FabricanteDaPlaca>::ler(const Valor& v) {
  return ler_enum<FabricanteDaPlaca>(v, {"Nvidia", "Amd", "Intel", "Desconhecido"});
}

Resultado<FamiliaDaPlaca> Leitura<FamiliaDaPlaca>::ler(const Valor& v) {
  return ler_enum<FamiliaDaPlaca>(v, {"Rtx50", "Rtx40", "Rtx30", "Rtx20", "GtxOuAnterior", "Rx9000", "Rx7000",
                                      "Rx6000", "RxAnterior", "Arc", "IntelIntegrada", "Desconhecida"});
}

Resultado<VrrDaTela> Leitura<VrrDaTela>::ler(const Valor& v) {
  return ler_enum<VrrDaTela>(v, {"Anunciado", "Provavel", "NaoAnunciado", "Desconhecido"});
}

Resultado<Placa> Leitura<Placa>::ler(const Valor& v) {
  LeitorDeObjeto l(v, "struct Placa");
  Placa p;
  p.nome = l.campo<std::string>("nome");
  p.fabricante = l.campo<FabricanteDaPlaca>("fabricante");
  p.familia = l.campo<FamiliaDaPlaca>("familia");
  p.driver = l.opcional<std::string>("driver");
  return l.concluir(std::move(p));
}

Resultado<Tela> Leitura<Tela>::ler(const Valor& v) {
  LeitorDeObjeto l(v, "struct Tela");
  Tela t;
  t.nome = l.campo<std::string>("nome");
  t.dispositivo = l.campo<std::string>("dispositivo");
  t.principal = l.campo<bool>("principal");
  t.largura = l.campo<std::uint32_t>("largura");
  t.altura = l.campo<std::uint32_t>("altura");
  t.hz_atual = l.campo<std::uint32_t>("hz_atual");
  t.hz_maximo = l.campo<std::uint32_t>("hz_maximo");
  t.vrr = l.campo<VrrDaTela>("vrr");
  return l.concluir(std::move(t));
}

Resultado<PerfilDeHardware> Leitura<PerfilDeHardware>::ler(const Valor& v) {
  LeitorDeObjeto l(v, "struct PerfilDeHardware");
  PerfilDeHardware p;
  p.processador = l.campo<std::string>("processador");
  p.nucleos_logicos = l.campo<std::uint64_t>("nucleos_logicos");
  p.memoria_gb = l.campo<double>("memoria_gb");
  p.disco_do_sistema = l.campo<std::string>("disco_do_sistema");
  p.placa = l.campo<Placa>("placa");
  p.telas = l.campo<std::vector<Tela>>("telas");
  p.windows_build = l.opcional<std::uint32_t>("windows_build");
  p.windows_modificado = l.opcional_com<WindowsModificado>("windows_modificado", ler_windows_modificado);
  p.lido_em = l.campo<std::uint64_t>("lido_em");
  return l.concluir(std::move(p));
}

}  // namespace quelmo::json
