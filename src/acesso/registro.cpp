#include "acesso/registro.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "acesso/programas.hpp"
#include "base/textos.hpp"
#include "so/plataforma.hpp"

namespace quelmo::acesso {
namespace {

using mudancas::TipoDeValorAnterior;

bool nao_encontrado(so::CodigoDoSo c) {
  // File, path, drive, network path, network name.
  return c == 2 || c == 3 || c == 15 || c == 53 || c == 67;
}

std::string_view sem_barras_no_fim(std::string_view caminho) {
  while (!caminho.empty() && caminho.back() == '\\') caminho.remove_suffix(1);
  return caminho;
}

// "A\B\C" → "A\B"; "" for a key right under the root.
std::string_view chave_mae(std::string_view caminho) {
  caminho = sem_barras_no_fim(caminho);
  const auto barra = caminho.rfind('\\');
  if (barra == std::string_view::npos) return {};
  return sem_barras_no_fim(caminho.substr(0, barra));
}

std::vector<std::uint8_t> le32(std::uint32_t v) {
  return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
          static_cast<std::uint8_t>(v >> 24)};
}

bool elevado_agora() {
  auto r = so::sistema().elevado();
  return r && *r;
}

// How many keys at the end of `caminho` are missing (the ones a write would create).
std::uint32_t chaves_que_faltam(so::Raiz raiz, std::string_view caminho) {
  std::uint32_t n = 0;
  for (std::string_view k = sem_barras_no_fim(caminho); !k.empty(); k = chave_mae(k)) {
    auto existe = so::registro().existe_chave(raiz, k);
    if (!existe || *existe) break;  // an error counts as existing: the undo then keeps it
    ++n;
  }
  return std::max<std::uint32_t>(n, 1);
}

Resultado<PreviousValue> gravar(std::string_view hive, std::string_view caminho, std::string_view nome,
                                const so::ValorDoRegistro& valor) {
  auto anterior = ler_valor_do_registro(hive, caminho, nome);
  if (!anterior) return anterior;
  auto raiz = separar_hive(hive);
  if (!raiz) return falha(raiz.error());
  if (anterior->kind == TipoDeValorAnterior::AbsentKey) anterior->chaves_criadas = chaves_que_faltam(*raiz, caminho);

  auto& reg = so::registro();
  if (auto aberta = reg.criar_chave(*raiz, caminho); !aberta)
    return falha(fmt::format("Cannot open {}\\{} for writing: {}", hive, caminho, texto_do_erro_do_so(aberta.error())));
  if (auto r = reg.gravar(*raiz, caminho, nome, valor); !r) {
    const std::string alvo = fmt::format("{}\\{}\\{}", hive, caminho, nome);
    return falha(erro_de_escrita_no_registro(alvo, texto_do_erro_do_so(r.error()), elevado_agora()));
  }
  return anterior;
}

Resultado<void> gravar_de_volta(std::string_view hive, std::string_view caminho, std::string_view nome,
                                const so::ValorDoRegistro& valor) {
  auto r = gravar(hive, caminho, nome, valor);
  if (!r) return falha(r.error());
  return {};
}

// Removes the keys the write created, from the last one up, while they hold nothing: a key someone
// has meanwhile put a value or a subkey in stays, and so does every key above it.
Resultado<void> apagar_chaves_criadas(std::string_view hive, so::Raiz raiz, std::string_view caminho,
                                      std::uint32_t criadas) {
  auto& reg = so::registro();
  std::string_view k = sem_barras_no_fim(caminho);
  for (std::uint32_t i = 0; i < criadas && !k.empty(); ++i, k = chave_mae(k)) {
    auto valores = reg.valores(raiz, k);
    if (!valores) {
      if (nao_encontrado(valores.error())) continue;  // already gone
      return {};
    }
    if (!valores->empty()) return {};
    auto subchaves = reg.subchaves(raiz, k);
    if (!subchaves || !subchaves->empty()) return {};
    if (auto r = reg.apagar_chave(raiz, k); !r && !nao_encontrado(r.error()))
      return falha(fmt::format("Não consegui apagar a chave {}\\{} ao desfazer: {}. O valor já foi apagado.", hive, k,
                               texto_do_erro_do_so(r.error())));
  }
  return {};
}

}  // namespace

Resultado<so::Raiz> separar_hive(std::string_view hive) {
  const std::string h = base::maiusculas_ascii(hive);
  if (h == "HKLM") return so::Raiz::HKLM;
  if (h == "HKCU") return so::Raiz::HKCU;
  return falha(fmt::format("Unsupported registry hive: {}", base::citavel(hive)));
}

PreviousValue valor_anterior_de(const so::ValorDoRegistro& v) {
  PreviousValue p;
  if ((v.tipo == so::REG_DWORD || v.tipo == so::REG_DWORD_BIG_ENDIAN) && v.dados.size() == 4) {
    const auto& d = v.dados;
    p = v.tipo == so::REG_DWORD
            ? PreviousValue::de_dword(d[0] | (d[1] << 8) | (d[2] << 16) | (static_cast<std::uint32_t>(d[3]) << 24))
            : PreviousValue::de_dword(d[3] | (d[2] << 8) | (d[1] << 16) | (static_cast<std::uint32_t>(d[0]) << 24));
    if (v.tipo != so::REG_DWORD) p.bruto = mudancas::ValorBruto{v.tipo, v.dados};
    return p;
  }
  if (v.tipo == so::REG_SZ || v.tipo == so::REG_EXPAND_SZ || v.tipo == so::REG_MULTI_SZ) {
    std::string texto = base::utf16le_de_bytes(v.dados);
    if (v.tipo == so::REG_MULTI_SZ) std::replace(texto.begin(), texto.end(), '\0', '\n');
    const bool igual_ao_que_se_grava = v.tipo == so::REG_SZ && base::utf16le_com_nul(texto) == v.dados;
    p = PreviousValue::de_texto(std::move(texto));
    if (!igual_ao_que_se_grava) p.bruto = mudancas::ValorBruto{v.tipo, v.dados};
    return p;
  }
  p = PreviousValue::de_binario(v.dados);
  if (v.tipo != so::REG_BINARY) p.bruto = mudancas::ValorBruto{v.tipo, v.dados};
  return p;
}

Resultado<PreviousValue> ler_valor_do_registro(std::string_view hive, std::string_view caminho, std::string_view nome) {
  auto raiz = separar_hive(hive);
  if (!raiz) return falha(raiz.error());
  auto& reg = so::registro();
  auto existe = reg.existe_chave(*raiz, caminho);
  if (!existe) {
    if (nao_encontrado(existe.error())) return PreviousValue::absent_key();
    return falha(fmt::format("Não consegui ler {}\\{}: {}. Nada foi alterado.", hive, caminho,
                             texto_do_erro_do_so(existe.error())));
  }
  if (!*existe) return PreviousValue::absent_key();
  auto valor = reg.ler(*raiz, caminho, nome);
  if (valor) return valor_anterior_de(*valor);
  if (nao_encontrado(valor.error())) {
    // The key may have gone in between.
    auto ainda = reg.existe_chave(*raiz, caminho);
    if (ainda && !*ainda) return PreviousValue::absent_key();
    return PreviousValue::absent();
  }
  // Recorded as Absent, an unreadable value would be deleted by the undo.
  return falha(fmt::format("Não consegui ler {}\\{}\\{}: {}. Nada foi alterado.", hive, caminho, nome,
                           texto_do_erro_do_so(valor.error())));
}

Resultado<PreviousValue> gravar_dword_no_registro(std::string_view hive, std::string_view caminho,
                                                  std::string_view nome, std::uint32_t valor) {
  return gravar(hive, caminho, nome, {so::REG_DWORD, le32(valor)});
}

Resultado<PreviousValue> gravar_texto_no_registro(std::string_view hive, std::string_view caminho,
                                                  std::string_view nome, std::string_view valor) {
  return gravar(hive, caminho, nome, {so::REG_SZ, base::utf16le_com_nul(valor)});
}

Resultado<PreviousValue> gravar_binario_no_registro(std::string_view hive, std::string_view caminho,
                                                    std::string_view nome, const std::vector<std::uint8_t>& valor) {
  return gravar(hive, caminho, nome, {so::REG_BINARY, valor});
}

Resultado<void> apagar_valor_do_registro(std::string_view hive, std::string_view caminho, std::string_view nome) {
  auto raiz = separar_hive(hive);
  if (!raiz) return falha(raiz.error());
  auto& reg = so::registro();
  auto existe = reg.existe_chave(*raiz, caminho);
  if (!existe && !nao_encontrado(existe.error()))
    return falha(fmt::format("Não consegui abrir {}\\{} para desfazer: {}. A mudança continua aplicada.", hive, caminho,
                             texto_do_erro_do_so(existe.error())));
  if (!existe || !*existe) return {};
  if (auto r = reg.apagar_valor(*raiz, caminho, nome); !r && !nao_encontrado(r.error()))
    return falha(fmt::format("Não consegui apagar {}\\{}\\{} ao desfazer: {}. A mudança continua aplicada.", hive,
                             caminho, nome, texto_do_erro_do_so(r.error())));
  return {};
}

Resultado<void> restaurar_valor_do_registro(std::string_view hive, std::string_view caminho, std::string_view nome,
                                            const PreviousValue& anterior) {
  switch (anterior.kind) {
    case TipoDeValorAnterior::Absent: return apagar_valor_do_registro(hive, caminho, nome);
    case TipoDeValorAnterior::AbsentKey: {
      if (auto r = apagar_valor_do_registro(hive, caminho, nome); !r) return r;
      auto raiz = separar_hive(hive);
      if (!raiz) return falha(raiz.error());
      return apagar_chaves_criadas(hive, *raiz, caminho, anterior.chaves_criadas.value_or(1));
    }
    case TipoDeValorAnterior::Dword:
    case TipoDeValorAnterior::Text:
    case TipoDeValorAnterior::Binary: break;
  }
  if (anterior.bruto) return gravar_de_volta(hive, caminho, nome, {anterior.bruto->tipo, anterior.bruto->dados});
  switch (anterior.kind) {
    case TipoDeValorAnterior::Dword: return gravar_de_volta(hive, caminho, nome, {so::REG_DWORD, le32(anterior.dword)});
    case TipoDeValorAnterior::Text:
      return gravar_de_volta(hive, caminho, nome, {so::REG_SZ, base::utf16le_com_nul(anterior.texto)});
    default: return gravar_de_volta(hive, caminho, nome, {so::REG_BINARY, anterior.bytes});
  }
}

std::string erro_de_escrita_no_registro(std::string_view alvo, std::string_view erro, bool elevado) {
  const std::string baixo = base::minusculas(erro);
  const bool negado = baixo.find("os error 5)") != std::string::npos || baixo.ends_with("os error 5") ||
                      baixo.find("acesso negado") != std::string::npos ||
                      baixo.find("access is denied") != std::string::npos;
  if (negado && elevado)
    return fmt::format(
        "O Windows negou a escrita em {} mesmo com o QUELMO aberto como administrador. Isso normalmente é antivírus ou "
        "uma proteção de política bloqueando a alteração — não é falta de permissão sua. Nada foi alterado.",
        alvo);
  if (negado) return fmt::format("O Windows negou a escrita em {}. Reabra o QUELMO como administrador.", alvo);
  return fmt::format("Não foi possível escrever em {}: {}", alvo, erro);
}

}  // namespace quelmo::acesso
