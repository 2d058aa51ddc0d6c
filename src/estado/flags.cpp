#include "estado/flags.hpp"

#include <memory>
#include <mutex>

#include "base/textos.hpp"
#include "so/arquivo_de_estado.hpp"
#include "so/pastas.hpp"
#include "so/plataforma.hpp"

namespace quelmo::app {
namespace {

// The page's toggles and the network-priority commands read, change and save one at a time.
// One per run: two runs in one process have two data folders.
struct TravaDasFlags {
  std::recursive_mutex m;
};
std::recursive_mutex& trava_das_flags() {
  return so::plataforma().pertences.obter<TravaDasFlags>([] { return std::make_shared<TravaDasFlags>(); }).m;
}

base::EstadoCarregado<Flags> carregar_flags() {
  return base::carregar_estado_como<Flags>(caminho_das_flags(), [](std::string_view texto) {
    if (texto.starts_with("\xEF\xBB\xBF")) return Resultado<Flags>(falha(std::string(base::TEXTO_COM_BOM)));
    return flags_do_texto(texto);
  });
}

Resultado<void> gravar_sem_trava(const Flags& f) {
  const std::string caminho = caminho_das_flags();
  auto& arq = so::arquivos();
  // An unreadable file is set aside, not replaced; one that could not be moved is left as it is.
  if (const auto antes = carregar_flags(); antes.leitura.ilegivel() && !antes.leitura.guardado_em)
    return falha("Falha ao gravar os interruptores: flags.json ilegível (" + antes.leitura.motivo +
                 ") e não consegui pô-lo de lado");
  if (const auto pasta = base::pasta_de(caminho); pasta && !pasta->empty())
    if (auto r = arq.criar_pastas(*pasta); !r) return falha("Falha ao criar a pasta: " + base::descricao_do_erro_do_so(r.error()));
  if (auto r = base::salvar_estado(caminho, flags_para_texto(f)); !r)
    return falha("Falha ao gravar os interruptores: " + base::descricao_do_erro_do_so(r.error()));
  return {};
}

}  // namespace

std::string caminho_das_flags() { return base::juntar_caminho(base::obter_pasta_de_dados(), "flags.json"); }

Resultado<Flags> flags_do_texto(std::string_view texto) { return json::ler_texto<Flags>(texto); }

Flags ler_flags() { return carregar_flags().valor.value_or(Flags{}); }

Resultado<void> gravar_flags(const Flags& f) {
  std::lock_guard trava(trava_das_flags());
  return gravar_sem_trava(f);
}

Resultado<Flags> alterar_flags(const std::function<void(Flags&)>& mudar) {
  std::lock_guard trava(trava_das_flags());
  Flags f = ler_flags();
  mudar(f);
  if (auto r = gravar_sem_trava(f); !r) return std::unexpected(r.error());
  return f;
}

std::string flags_para_texto(const Flags& f) { return json::escrever_json_indentado(json::escrever(f)); }

}  // namespace quelmo::app
