#include "prova/prova_alternada.hpp"

#include <fmt/format.h>

#include "acesso/registro.hpp"
#include "base/pastas.hpp"
#include "base/tempo.hpp"
#include "base/textos.hpp"
#include "partida/medicoes.hpp"
#include "so/plataforma.hpp"

namespace quelmo::prova {
namespace {

std::string data_da_prova(std::uint64_t quando) {
  if (quando > static_cast<std::uint64_t>(INT64_MAX / 1'000'000'000)) return "";
  const std::int64_t utc_ns = static_cast<std::int64_t>(quando) * 1'000'000'000;
  const base::DataHora d = base::data_hora_de(utc_ns, so::relogio().deslocamento_local_s(utc_ns));
  return fmt::format("{:02}/{:02}/{:04}", d.dia, d.mes, d.ano);
}

std::optional<std::string> nome_do_processador() {
  auto v = acesso::ler_valor_do_registro("HKLM", R"(HARDWARE\DESCRIPTION\System\CentralProcessor\0)", "ProcessorNameString");
  if (!v || v->kind != mudancas::TipoDeValorAnterior::Text) return std::nullopt;
  return v->texto;
}

}  // namespace

std::optional<turbo::ResultadoDaProva> ler_prova_alternada() {
  auto texto = so::arquivos().ler(base::juntar_caminho(base::obter_pasta_de_dados(), ARQUIVO_DA_PROVA_ALTERNADA));
  if (!texto) return std::nullopt;
  auto r = turbo::ler_resultado_da_prova(*texto);
  if (!r) return std::nullopt;
  return std::move(*r);
}

Resultado<std::string> montar_texto_para_compartilhar() {
  const auto r = ler_prova_alternada();
  const std::string data = r ? data_da_prova(r->quando) : std::string();
  const auto placa = partida::ler_placa_pelo_dxgi();
  const turbo::RotulosDoVeredito rotulos{
      r && r->contra_o_equilibrado ? "Equilibrado do Windows" : "plano de energia de antes", "plano QUELMO",
      "o plano QUELMO piorou este jogo neste PC e foi desfeito.",
      "o plano QUELMO piorou este jogo neste PC, e desfazer falhou: ele ainda está ligado."};
  auto texto = turbo::montar_veredito_da_prova(r, rotulos, nome_do_processador(),
                                               placa ? std::optional<std::string>(placa->nome) : std::nullopt, data);
  if (texto) return std::move(*texto);
  switch (texto.error()) {
    case 0: return std::unexpected(std::string(TEXTO_SEM_PROVA));
    case 1: return std::unexpected(std::string(TEXTO_SEM_COMPARACAO_JUSTA));
    default: return std::unexpected(std::string(TEXTO_SEM_MARGEM));
  }
}

}  // namespace quelmo::prova
