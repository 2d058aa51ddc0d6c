/*
 * Stores the user's background pictures as files in one folder and hands them back to the page as
 * data URLs. Adding decodes and checks the picture before taking the lock, then counts, names and
 * writes the file under it; clearing takes the same lock. Names are creation times in
 * milliseconds, so the sorted listing that adding, reading and clearing share is also the order of
 * arrival.
 */
#include "app/fundos.hpp"

#include <algorithm>
#include <mutex>

#include <fmt/core.h>

#include "base/textos.hpp"
#include "so/pastas.hpp"
#include "so/arquivo_de_estado.hpp"
#include "so/plataforma.hpp"

namespace quelmo::app {
namespace {

// Additions and clean-ups are serialised, so the limit of eight holds and two pictures stored in the
// same millisecond do not share a name.
struct TravaDosFundos {
  std::mutex m;
};

// The lock belongs to the platform object and not to a static variable, so callers on the same
// platform share one mutex.
std::mutex& trava_dos_fundos() {
  return so::plataforma().pertences.obter<TravaDosFundos>([] { return std::make_shared<TravaDosFundos>(); }).m;
}

std::string texto_do_erro(so::CodigoDoSo c) { return base::descricao_do_erro_do_so(c); }

bool espaco(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// The result is a view into the caller's text and lives no longer than it; text made only of
// blanks gives an empty view.
std::string_view aparado(std::string_view t) {
  while (!t.empty() && espaco(t.front())) t.remove_prefix(1);
  while (!t.empty() && espaco(t.back())) t.remove_suffix(1);
  return t;
}

std::uint64_t agora_ms() {
  const std::int64_t ns = so::relogio().utc_ns();
  // A clock set before 1970 gives 0, as a negative value would wrap to a huge unsigned number.
  // 1,700,000,000,123,456,789 ns becomes 1700000000123.
  return ns < 0 ? 0 : static_cast<std::uint64_t>(ns / 1'000'000);
}

}  // namespace

// The first bytes decide the type, never a name or a declared type. Each size test comes before
// the bytes are read, and bytes 4 to 7 of a WebP, its RIFF length, are not compared.
std::optional<TipoDeImagem> tipo_da_imagem(std::string_view d) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(d[i]); };
  if (d.size() >= 3 && byte(0) == 0xFF && byte(1) == 0xD8 && byte(2) == 0xFF) return TipoDeImagem{"jpg", "image/jpeg"};
  if (d.size() >= 4 && byte(0) == 0x89 && d.substr(1, 3) == "PNG") return TipoDeImagem{"png", "image/png"};
  if (d.size() >= 13 && d.substr(0, 4) == "RIFF" && d.substr(8, 4) == "WEBP") return TipoDeImagem{"webp", "image/webp"};
  return std::nullopt;
}

std::string pasta_dos_fundos() {
  if (auto dados = base::obter_pasta_de_dados_appdata()) return base::juntar_caminho(*dados, "fundos");
  return base::juntar_caminho(base::NOME_DA_PASTA_DE_DADOS, "fundos");
}

// A folder that is missing or cannot be listed counts as empty. Subfolders and links are skipped,
// and the result never exceeds the limit.
std::vector<std::string> arquivos_de_fundo() {
  const std::string pasta = pasta_dos_fundos();
  auto entradas = so::arquivos().listar(pasta);
  if (!entradas) return {};
  std::vector<std::string> caminhos;
  for (const auto& e : *entradas) {
    if (e.metadados.pasta || e.metadados.link) continue;
    caminhos.push_back(base::juntar_caminho(pasta, e.nome));
  }
  // Sorting by text matches the order in time while the names have equally many digits, as
  // millisecond times of today do (13).
  std::sort(caminhos.begin(), caminhos.end());
  if (caminhos.size() > MAXIMO_DE_FUNDOS) caminhos.resize(MAXIMO_DE_FUNDOS);
  return caminhos;
}

Resultado<std::size_t> fundos_adicionar(std::string_view imagem) {
  // Everything up to the first comma, the data URL's header, is ignored; the type is taken from
  // the decoded bytes further down.
  const auto virgula = imagem.find(',');
  if (virgula == std::string_view::npos) return falha("A imagem não chegou inteira.");
  auto dados = de_base64(aparado(imagem.substr(virgula + 1)));
  if (!dados) return falha("A imagem não chegou inteira.");
  // The limit applies to the decoded bytes; the base64 text is about a third longer.
  if (dados->size() > TAMANHO_MAXIMO_DE_FUNDO) return falha("Imagem grande demais: use uma de até 6 MB.");
  const auto tipo = tipo_da_imagem(*dados);
  if (!tipo) return falha("Use uma imagem JPG, PNG ou WebP.");

  // Held from the count to the write: two additions that both saw seven files would otherwise both
  // go ahead.
  std::lock_guard trava(trava_dos_fundos());
  if (arquivos_de_fundo().size() >= MAXIMO_DE_FUNDOS)
    return falha(fmt::format("Já são {} imagens. Remova as de agora antes de pôr outra.", MAXIMO_DE_FUNDOS));
  auto& arq = so::arquivos();
  const std::string pasta = pasta_dos_fundos();
  if (auto r = arq.criar_pastas(pasta); !r) return falha(texto_do_erro(r.error()));

  // A millisecond already taken by a picture of any kind moves on to the next one: the names keep the
  // order the pictures came in.
  const auto tomado = [&](std::uint64_t ms) {
    // All three extensions are tried because 1000.png does not clash with 1000.jpg as a file name:
    // with 1000.png present, a JPG arriving at 1000 is stored as 1001.jpg.
    for (const char* ext : {"jpg", "png", "webp"})
      if (arq.metadados(base::juntar_caminho(pasta, fmt::format("{}.{}", ms, ext)))) return true;
    return false;
  };
  std::uint64_t ms = agora_ms();
  while (tomado(ms)) ++ms;
  const std::string caminho = base::juntar_caminho(pasta, fmt::format("{}.{}", ms, tipo->extensao));
  if (auto r = arq.escrever(caminho, *dados); !r)
    return falha("Não consegui guardar a imagem: " + texto_do_erro(r.error()));
  return arquivos_de_fundo().size();
}

std::vector<std::string> fundos_listar() {
  std::vector<std::string> urls;
  for (const auto& caminho : arquivos_de_fundo()) {
    auto dados = so::arquivos().ler(caminho);
    // Size and type are checked again because the folder may hold files that did not come through
    // fundos_adicionar. Such a file is skipped, so the list can be shorter than the count returned
    // there.
    if (!dados || dados->size() < 3 || dados->size() > TAMANHO_MAXIMO_DE_FUNDO) continue;
    const auto tipo = tipo_da_imagem(*dados);
    if (!tipo) continue;
    urls.push_back(fmt::format("data:{};base64,{}", tipo->mime, para_base64(*dados)));
  }
  return urls;
}

// Stops at the first file that cannot be deleted; those deleted before it stay deleted. An empty
// folder is a success.
Resultado<void> fundos_limpar() {
  std::lock_guard trava(trava_dos_fundos());
  for (const auto& caminho : arquivos_de_fundo()) {
    if (auto r = so::arquivos().apagar(caminho); !r)
      return falha(fmt::format("Não consegui apagar {}: {}", caminho, texto_do_erro(r.error())));
  }
  return {};
}

}  // namespace quelmo::app
