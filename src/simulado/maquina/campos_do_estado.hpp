#pragma once
// A record of the machine's state lists its JSON fields once, and both its writer and its reader walk
// that list: a field added to one direction cannot be missed by the other. Each reader keeps its own
// way of reading one field (its texts for a wrong type, what a missing key leaves).
//
//   const auto CAMPOS_DO_SERVICO = std::tuple{Campo{"nome", &ServicoSimulado::nome}, ...};
//   lista.push_back(campos_para_json<Json>(s, CAMPOS_DO_SERVICO));
//   para_cada_campo(s, CAMPOS_DO_SERVICO, [&](const char* nome, auto& v) { ler_campo(j, nome, v, onde); });
//
// A block of the state file that an area reads on its own ("cpu", "firmware") is found by one rule.
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace quelmo::so::simulado {

// The state file's block `chave` ("cpu", "saude"...): none when it is missing or null.
template <class Json>
const Json* bloco_do_estado(const Json& estado, const char* chave) {
  auto it = estado.find(chave);
  if (it == estado.end() || it->is_null()) return nullptr;
  if (!it->is_object()) throw std::runtime_error("campo $." + std::string(chave) + ": esperado um objeto");
  return &*it;
}

template <class R, class T>
struct Campo {
  const char* nome;
  T R::*membro;
};

// `faca(nome, valor)` for each field in the list's order; a const record gives const values.
template <class R, class Campos, class F>
void para_cada_campo(R& registro, const Campos& campos, F&& faca) {
  std::apply([&](const auto&... c) { (faca(c.nome, registro.*(c.membro)), ...); }, campos);
}

// The record as an object, its keys in the list's order.
template <class Json, class R, class Campos>
Json campos_para_json(const R& registro, const Campos& campos) {
  Json j = Json::object();
  para_cada_campo(registro, campos, [&j](const char* nome, const auto& v) { j[nome] = v; });
  return j;
}

template <class Json, class R, class Campos>
Json lista_para_json(const std::vector<R>& registros, const Campos& campos) {
  Json l = Json::array();
  for (const auto& r : registros) l.push_back(campos_para_json<Json>(r, campos));
  return l;
}

}  // namespace quelmo::so::simulado
