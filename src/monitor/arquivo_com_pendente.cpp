#include "monitor/arquivo_com_pendente.hpp"

#include <fmt/format.h>

#include <map>
#include <memory>

#include "base/log.hpp"
#include "base/pastas.hpp"
#include "base/tempo.hpp"
#include "so/plataforma.hpp"

namespace quelmo::monitor {
namespace {

std::mutex trava_das_travas;
std::map<std::string, std::unique_ptr<std::mutex>, std::less<>> travas_por_arquivo;

std::string pasta_de(std::string_view caminho) {
  const auto i = caminho.find_last_of('\\');
  return i == std::string_view::npos ? std::string(".") : std::string(caminho.substr(0, i));
}

bool existe(const std::string& caminho) { return so::arquivos().metadados(caminho).has_value(); }

}  // namespace

std::string texto_do_codigo(std::uint32_t codigo) { return so::sistema().texto_do_erro(codigo); }

std::string caminho_pendente(std::string_view caminho) {
  constexpr std::string_view ext = ".json";
  if (caminho.size() >= ext.size() && caminho.substr(caminho.size() - ext.size()) == ext)
    return std::string(caminho) + ".pending";
  return std::string(caminho) + ".json.pending";
}

std::unique_lock<std::mutex> travar_arquivo(const std::string& caminho) {
  std::mutex* m = nullptr;
  {
    std::lock_guard g(trava_das_travas);
    auto& slot = travas_por_arquivo[caminho];
    if (!slot) slot = std::make_unique<std::mutex>();
    m = slot.get();
  }
  return std::unique_lock<std::mutex>(*m);
}

bool afastar_pendente(const std::string& caminho) {
  const std::string pendente = caminho_pendente(caminho);
  if (!existe(pendente)) return true;
  const std::string destino = fmt::format("{}.interrompida-{}", pendente, base::agora_unix());
  if (auto r = so::arquivos().renomear(pendente, destino, false); !r) {
    base::anotar_no_log(base::NivelDoLog::Warn,
                        fmt::format("gravação interrompida em {} não pôde ser afastada: {}", pendente,
                                    texto_do_codigo(r.error())));
    return false;
  }
  base::anotar_no_log(base::NivelDoLog::Warn,
                      fmt::format("gravação interrompida afastada: {} virou {}; o arquivo bom segue em uso", pendente,
                                  destino));
  return true;
}

Resultado<void> afastar_ilegivel(const std::string& caminho, std::string_view motivo) {
  const auto destino = base::por_de_lado_como_ilegivel(caminho);
  if (!destino)
    return std::unexpected(fmt::format("não consegui afastar o arquivo ilegível {}: {}", caminho,
                                       texto_do_codigo(destino.error())));
  base::anotar_no_log(base::NivelDoLog::Warn,
                      fmt::format("{} estava ilegível ({}) e foi guardado como {}", caminho, motivo, *destino));
  return {};
}

Resultado<void> gravar_com_pendente(const std::string& caminho, std::string_view bytes, const TextosDaGravacao& t) {
  auto& a = so::arquivos();
  const std::string pasta = pasta_de(caminho);
  if (auto r = a.criar_pastas(pasta); !r)
    return std::unexpected("não consegui criar a pasta de dados: " + texto_do_codigo(r.error()));
  const std::string pendente = caminho_pendente(caminho);
  // The seam has no exclusive open: a pending file already there is refused before creating ours.
  if (existe(pendente))
    return std::unexpected("não consegui abrir o arquivo temporário: " + texto_do_codigo(so::ERRO_ARQUIVO_EXISTE));
  if (auto r = a.escrever(pendente, "", false); !r)
    return std::unexpected("não consegui abrir o arquivo temporário: " + texto_do_codigo(r.error()));
  const auto desistir = [&](std::string texto) -> Resultado<void> {
    (void)a.apagar(pendente);
    return std::unexpected(std::move(texto));
  };
  if (auto r = a.acrescentar(pendente, bytes); !r)
    return desistir("não consegui gravar o temporário: " + texto_do_codigo(r.error()));
  // Written again with the flush: the seam flushes only inside a whole write.
  if (auto r = a.escrever(pendente, bytes, true); !r)
    return desistir("não consegui confirmar a gravação em disco: " + texto_do_codigo(r.error()));
  if (auto r = a.renomear(pendente, caminho, true); !r)
    return desistir(std::string(t.substituir) + texto_do_codigo(r.error()));
  (void)a.sincronizar_pasta(pasta);
  return {};
}

}  // namespace quelmo::monitor
