#include "estado/preferencias.hpp"

#include <memory>
#include <mutex>

#include "base/textos.hpp"
#include "so/arquivo_de_estado.hpp"
#include "so/pastas.hpp"
#include "so/plataforma.hpp"

namespace quelmo::app {
namespace {

base::EstadoCarregado<Preferences> carregar_preferencias() {
  return base::carregar_estado_como<Preferences>(caminho_das_preferencias(), [](std::string_view texto) {
    // A byte-order mark is not JSON: such a file is as faulty as any other.
    if (texto.starts_with("\xEF\xBB\xBF")) return Resultado<Preferences>(falha(std::string(base::TEXTO_COM_BOM)));
    return preferencias_do_texto(texto);
  });
}

// Writers in this process (the page's toggles, undo-everything, community) read, change and save
// one at a time, so none undoes another's change.
// One per run: two runs in one process have two data folders.
struct TravaDasPreferencias {
  std::recursive_mutex m;
};
std::recursive_mutex& trava_das_preferencias() {
  return so::plataforma().pertences.obter<TravaDasPreferencias>([] { return std::make_shared<TravaDasPreferencias>(); }).m;
}

Resultado<void> salvar_sem_trava(Preferences p) {
  p.metrics_interval_seconds = intervalo_valido(p.metrics_interval_seconds);
  const std::string caminho = caminho_das_preferencias();
  auto& arq = so::arquivos();
  // An unreadable file is set aside, not replaced; one that could not be moved is left as it is.
  if (const auto antes = carregar_preferencias(); antes.leitura.ilegivel() && !antes.leitura.guardado_em)
    return falha("Falha ao gravar preferências: preferences.json ilegível (" + antes.leitura.motivo +
                 ") e não consegui pô-lo de lado");
  if (const auto pasta = base::pasta_de(caminho); pasta && !pasta->empty())
    if (auto r = arq.criar_pastas(*pasta); !r) return falha("Falha ao criar a pasta: " + base::descricao_do_erro_do_so(r.error()));
  if (auto r = base::salvar_estado(caminho, preferencias_para_texto(p)); !r)
    return falha("Falha ao gravar preferências: " + base::descricao_do_erro_do_so(r.error()));
  return {};
}

}  // namespace

std::uint32_t intervalo_valido(std::uint32_t s) { return s == 1 || s == 2 || s == 5 ? s : 2; }

std::string caminho_das_preferencias() { return base::juntar_caminho(base::obter_pasta_de_dados(), "preferences.json"); }

Resultado<Preferences> preferencias_do_texto(std::string_view texto) { return json::ler_texto<Preferences>(texto); }

Preferences load_preferences() {
  auto lido = carregar_preferencias();
  auto& p = lido.valor;
  if (!p) return {};
  p->metrics_interval_seconds = intervalo_valido(p->metrics_interval_seconds);
  return *p;
}

Resultado<void> save_preferences(const Preferences& p) {
  std::lock_guard trava(trava_das_preferencias());
  return salvar_sem_trava(p);
}

Resultado<Preferences> alterar_preferencias(const std::function<void(Preferences&)>& mudar) {
  std::lock_guard trava(trava_das_preferencias());
  Preferences p = load_preferences();
  mudar(p);
  if (auto r = salvar_sem_trava(p); !r) return std::unexpected(r.error());
  p.metrics_interval_seconds = intervalo_valido(p.metrics_interval_seconds);
  return p;
}

std::string preferencias_para_texto(const Preferences& p) { return json::escrever_json_indentado(json::escrever(p)); }

Resultado<nlohmann::ordered_json> set_preferences(const Preferences& p) {
  std::lock_guard trava(trava_das_preferencias());
  Preferences q = p;
  q.comunidade = load_preferences().comunidade;  // only `comunidade_participar` changes it
  if (auto r = salvar_sem_trava(q); !r) return std::unexpected(r.error());
  return json::escrever(load_preferences());
}

Resultado<void> restaurar_preferencias(std::string_view texto, const std::function<Resultado<void>(std::string_view)>& gravar) {
  std::lock_guard trava(trava_das_preferencias());
  Preferences p = preferencias_do_texto(texto).value_or(Preferences{});
  p.metrics_interval_seconds = intervalo_valido(p.metrics_interval_seconds);
  p.comunidade = load_preferences().comunidade;
  return gravar(preferencias_para_texto(p));
}

}  // namespace quelmo::app
