#include "acesso/relatorio_de_abertura.hpp"

#include <fmt/format.h>

#include "acesso/brancos.hpp"
#include "base/numeros.hpp"
#include "base/textos.hpp"
#include "so/log.hpp"

namespace quelmo::acesso {
namespace {

constexpr std::size_t LARGURA_DO_ROTULO = 24;
const std::string SEPARADOR(30, '=');

std::string linha(std::string_view rotulo, std::string_view valor) {
  std::string r(rotulo);
  // Characters, not bytes: "Edição" is six wide.
  const std::size_t largura = base::contar_pontos_de_codigo(rotulo);
  if (largura < LARGURA_DO_ROTULO) r.append(LARGURA_DO_ROTULO - largura, ' ');
  r += valor;
  return r;
}

std::string sim_ou_nao(bool v) { return v ? "sim" : "não"; }

std::string ou_ilegivel(const std::optional<std::string>& v) {
  if (!v || aparar_brancos(*v).empty()) return std::string(NAO_DEU_PARA_LER);
  return *v;
}

}  // namespace

std::vector<std::string> linhas_do_relatorio(const ResumoDoSistema& r) {
  const TipoDaMaquina& m = r.maquina;
  return {
      SEPARADOR,
      "QUELMO — RELATÓRIO DO SISTEMA",
      SEPARADOR,
      linha("Versão do QUELMO", r.versao),
      linha("Windows", r.windows),
      linha("Build", r.build),
      linha("Edição", r.edicao),
      linha("Windows modificado", r.windows_modificado.value_or("não")),
      linha("Arquitetura do Windows", r.arquitetura_do_windows),
      linha("Arquitetura do processo", r.arquitetura_do_processo),
      linha("Administrador", sim_ou_nao(r.administrador)),
      linha("Processador", m.cpu),
      linha("Fabricante da CPU", nome_do_fabricante(m.fabricante_da_cpu)),
      linha("Núcleos físicos", r.nucleos_fisicos ? std::to_string(*r.nucleos_fisicos) : std::string(NAO_DEU_PARA_LER)),
      linha("Processadores lógicos", std::to_string(m.nucleos_logicos)),
      linha("Placa de vídeo", r.placa_de_video),
      linha("Memória", base::decimal_br(r.memoria_gb) + " GB"),
      linha("Tipo de máquina", m.notebook ? "notebook" : "desktop"),
      linha("Bateria", sim_ou_nao(m.tem_bateria)),
      linha("Modern Standby", sim_ou_nao(m.modern_standby)),
      linha("Plano de energia", ou_ilegivel(r.plano_de_energia)),
      linha("GUID do plano", ou_ilegivel(r.guid_do_plano)),
      SEPARADOR,
  };
}

void relatar_sistema_na_abertura() {
  const ResumoDoSistema resumo = resumo_do_sistema();
  std::string texto;
  for (const auto& l : linhas_do_relatorio(resumo)) {
    if (!texto.empty()) texto += '\n';
    texto += l;
  }
  // A value with a line feed in it goes on as an entry of its own, without a label.
  base::cada_linha(texto, [](std::string_view entrada) {
    // Texts from the registry and the environment must not forge log lines of their own.
    base::anotar_no_log(base::NivelDoLog::Info, base::escapar_controles(entrada));
  });
}

}  // namespace quelmo::acesso
