#include "comunidade/identidade.hpp"

#include <array>
#include <memory>
#include <mutex>
#include <optional>

#include "base/resumos.hpp"
#include "base/textos.hpp"
#include "comunidade/servidor.hpp"
#include "so/arquivo_de_estado.hpp"
#include "so/pastas.hpp"
#include "so/plataforma.hpp"

namespace quelmo::comunidade {
namespace {

// The pseudonym's key: one product-wide value, so one GUID gives one pseudonym everywhere while the
// GUID cannot be read back from it.
constexpr std::string_view CONSTANTE_DA_MAQUINA = "QUELMO/maquina/v1";
constexpr std::string_view CHAVE_DA_GUID = R"(SOFTWARE\Microsoft\Cryptography)";

// conta.dat's read-or-make is one step for the run.
struct TravaDaConta {
  std::mutex m;
};

std::mutex& trava_da_conta() {
  return so::plataforma().pertences.obter<TravaDaConta>([] { return std::make_shared<TravaDaConta>(); }).m;
}

// Worked out once per run, and kept by the run's platform.
struct MaquinaDaExecucao {
  std::mutex trava;
  std::optional<std::string> pseudonimo;
};

Resultado<std::string> hex_aleatorio(std::size_t bytes) {
  std::array<std::uint8_t, 32> b{};
  if (bytes > b.size() || !so::sistema().bytes_aleatorios(std::span(b.data(), bytes))) return falha(std::string(TEXTO_SEM_PREPARO));
  return base::hex(std::span<const std::uint8_t>(b.data(), bytes));
}

bool chave_valida(std::string_view c) {
  if (c.size() != 64) return false;
  for (char x : c)
    if (!((x >= '0' && x <= '9') || (x >= 'a' && x <= 'f'))) return false;
  return true;
}

std::optional<std::string> guid_da_maquina() {
  auto v = so::registro().ler(so::Raiz::HKLM, CHAVE_DA_GUID, "MachineGuid");
  if (!v || v->tipo != so::REG_SZ) return std::nullopt;
  std::string t(base::aparar_ascii(base::utf16le_de_bytes(v->dados)));
  if (t.empty()) return std::nullopt;
  return t;
}

Resultado<std::string> maquina_da_execucao_ou_nova() {
  auto& m = so::plataforma().pertences.obter<MaquinaDaExecucao>([] { return std::make_shared<MaquinaDaExecucao>(); });
  std::lock_guard g(m.trava);
  if (m.pseudonimo) return *m.pseudonimo;
  if (const auto guid = guid_da_maquina()) {
    const auto d = base::hmac_sha256(CONSTANTE_DA_MAQUINA, *guid);
    m.pseudonimo = base::hex(std::span<const std::uint8_t>(d.data(), 16));
  } else {
    auto r = hex_aleatorio(16);
    if (!r) return r;
    m.pseudonimo = std::move(*r);
  }
  return *m.pseudonimo;
}

// The key kept in conta.dat, made when there is none; an unreadable file is set aside first.
Resultado<std::string> chave_da_conta() {
  std::lock_guard g(trava_da_conta());
  auto& sis = so::sistema();
  const std::string caminho = caminho_da_conta();
  base::ComoLerEstado como;
  como.binario = true;  // protected for this user: not text
  const auto lida = base::carregar_estado_como<std::string>(
      caminho,
      [&](std::string_view protegido) -> Resultado<std::string> {
        auto claro = sis.desproteger_do_usuario(protegido);
        if (!claro || !chave_valida(base::aparar_ascii(*claro))) return falha("não guarda uma chave desta conta");
        return std::string(base::aparar_ascii(*claro));
      },
      como);
  if (lida.valor) return *lida.valor;
  // There, but not readable now, or not set aside: never replaced.
  if (lida.leitura.tipo == base::LeituraDeEstado::Tipo::FalhaDeLeitura || (lida.leitura.ilegivel() && !lida.leitura.guardado_em))
    return falha(std::string(TEXTO_SEM_PREPARO));
  auto nova = hex_aleatorio(32);
  if (!nova) return nova;
  auto protegido = sis.proteger_para_o_usuario(*nova);
  if (!protegido) return falha(std::string(TEXTO_SEM_PREPARO));
  if (!base::salvar_estado(caminho, *protegido)) return falha(std::string(TEXTO_SEM_PREPARO));
  return nova;
}

}  // namespace

std::string caminho_da_conta() { return base::juntar_caminho(base::obter_pasta_de_dados(), "conta.dat"); }

Resultado<IdentidadeDoPc> identidade_do_pc() {
  auto c = chave_da_conta();
  if (!c) return std::unexpected(std::move(c.error()));
  auto m = maquina_da_execucao_ou_nova();
  if (!m) return std::unexpected(std::move(m.error()));
  return IdentidadeDoPc{std::move(*c), std::move(*m)};
}

}  // namespace quelmo::comunidade
