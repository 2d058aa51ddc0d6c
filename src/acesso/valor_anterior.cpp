#include "acesso/valor_anterior.hpp"

#include <nlohmann/json.hpp>

#include <array>
#include <span>

namespace quelmo::mudancas {

std::string_view nome_do_tipo(TipoDeValorAnterior tipo) { return json::nome_da_variante(tipo); }

}  // namespace quelmo::mudancas

namespace quelmo::json {
namespace {

using mudancas::PreviousValue;
using mudancas::TipoDeValorAnterior;

constexpr std::string_view ESPERADO = "adjacently tagged enum PreviousValue";

std::span<const std::string_view> variantes() { return Variantes<TipoDeValorAnterior>::nomes; }

// The payload of the kind, from "value" (or the array's second element).
Resultado<void> ler_carga(PreviousValue& p, const Valor& carga) {
  switch (p.kind) {
    case TipoDeValorAnterior::Absent:
      if (!carga.e_nulo()) return carga.erro_tipo("unit variant PreviousValue::Absent");
      return {};
    case TipoDeValorAnterior::AbsentKey:
      if (!carga.e_nulo()) return carga.erro_tipo("unit variant PreviousValue::AbsentKey");
      return {};
    case TipoDeValorAnterior::Dword: {
      auto r = Leitura<std::uint32_t>::ler(carga);
      if (!r) return std::unexpected(r.error());
      p.dword = *r;
      return {};
    }
    case TipoDeValorAnterior::Text: {
      auto r = Leitura<std::string>::ler(carga);
      if (!r) return std::unexpected(r.error());
      p.texto = std::move(*r);
      return {};
    }
    case TipoDeValorAnterior::Binary: {
      auto r = Leitura<std::vector<std::uint8_t>>::ler(carga);
      if (!r) return std::unexpected(r.error());
      p.bytes = std::move(*r);
      return {};
    }
  }
  return {};
}

bool tem_carga(TipoDeValorAnterior k) {
  return k == TipoDeValorAnterior::Dword || k == TipoDeValorAnterior::Text || k == TipoDeValorAnterior::Binary;
}

Resultado<PreviousValue> ler_objeto(const Valor& v) {
  bool carga_antes_do_tipo = false, viu_tipo = false;
  for (const auto& [chave, valor] : v.membros()) {
    if (chave == "kind") viu_tipo = true;
    else if (chave == "value" && !viu_tipo) carga_antes_do_tipo = true;
  }
  LeitorDeObjeto l(v, std::string(ESPERADO));
  PreviousValue p;
  bool tipo_lido = false;
  if (auto tipo = l.localizar("kind", LeitorDeObjeto::Presenca::Obrigatoria)) {
    if (auto indice = ler_identificador_de_variante(*tipo, variantes())) {
      p.kind = static_cast<TipoDeValorAnterior>(*indice);
      tipo_lido = true;
    } else {
      l.anotar(*tipo, indice.error());
    }
  }
  auto carga = l.localizar("value", LeitorDeObjeto::Presenca::Opcional);
  if (carga && tipo_lido) {
    // A "value" met before its "kind" has to be held until the kind is known: no position of its own.
    const Valor c = carga_antes_do_tipo ? carga->como_conteudo() : *carga;
    if (auto r = ler_carga(p, c); !r) l.anotar(c, r.error());
  }
  if (auto bruto = l.localizar("raw", LeitorDeObjeto::Presenca::Opcional);
      bruto && !bruto->e_nulo() && tipo_lido && tem_carga(p.kind)) {
    if (auto b = Leitura<mudancas::ValorBruto>::ler(*bruto)) p.bruto = std::move(*b);
    else l.anotar(*bruto, b.error());
  }
  if (auto criadas = l.localizar("created_keys", LeitorDeObjeto::Presenca::Opcional);
      criadas && !criadas->e_nulo() && tipo_lido && p.kind == TipoDeValorAnterior::AbsentKey) {
    if (auto c = Leitura<std::uint32_t>::ler(*criadas)) p.chaves_criadas = *c;
    else l.anotar(*criadas, c.error());
  }
  if (auto r = l.concluir(); !r) return std::unexpected(r.error());
  if (!carga && tem_carga(p.kind)) return v.erro("missing field `value`");
  return p;
}

}  // namespace

Resultado<PreviousValue> Leitura<PreviousValue>::ler(const Valor& v) {
  if (v.e_objeto()) return ler_objeto(v);
  if (!v.e_array()) return v.erro_tipo(ESPERADO);
  if (v.tamanho() < 2) return v.erro_comprimento(v.tamanho(), ESPERADO);
  if (v.tamanho() > 2) return v.erro_comprimento(v.tamanho(), "2 elements in sequence");
  const Valor e0 = v.elemento(0);
  auto indice = ler_identificador_de_variante(e0, variantes());
  if (!indice) return v.repassar_erro_de_elemento(e0, indice.error());
  PreviousValue p;
  p.kind = static_cast<TipoDeValorAnterior>(*indice);
  const Valor e1 = v.elemento(1);
  if (auto r = ler_carga(p, e1); !r) return v.repassar_erro_de_elemento(e1, r.error());
  return p;
}

JsonOrdenado Escrita<PreviousValue>::escrever(const PreviousValue& valor) {
  JsonOrdenado j = JsonOrdenado::object();
  j["kind"] = nome_da_variante(valor.kind);
  switch (valor.kind) {
    case TipoDeValorAnterior::Absent: break;
    case TipoDeValorAnterior::AbsentKey:
      if (valor.chaves_criadas) j["created_keys"] = *valor.chaves_criadas;
      break;
    case TipoDeValorAnterior::Dword: j["value"] = valor.dword; break;
    case TipoDeValorAnterior::Text: j["value"] = valor.texto; break;
    case TipoDeValorAnterior::Binary: j["value"] = json::escrever(valor.bytes); break;
  }
  if (tem_carga(valor.kind) && valor.bruto) j["raw"] = json::escrever(*valor.bruto);
  return j;
}

}  // namespace quelmo::json
