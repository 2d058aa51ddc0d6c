#pragma once
// A stored record's round trip: its compact text (fields in the record's order) read and written back
// is the same text, and reading what was written gives the same record again. A sample that sets
// every field to a value other than its default shows a field one direction drops.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "base/json.hpp"
#include "base/registro.hpp"

namespace quelmo::testes {

template <class T>
::testing::AssertionResult ida_e_volta(std::string_view texto) {
  auto lido = json::ler_texto<T>(texto);
  if (!lido) return ::testing::AssertionFailure() << "não leu: " << lido.error();
  const std::string escrito = json::escrever_json_compacto(json::escrever(*lido));
  if (escrito != texto) return ::testing::AssertionFailure() << "escreveu " << escrito << "\n   lido de " << texto;
  auto relido = json::ler_texto<T>(escrito);
  if (!relido) return ::testing::AssertionFailure() << "não releu o que escreveu: " << relido.error();
  const std::string reescrito = json::escrever_json_compacto(json::escrever(*relido));
  if (reescrito != escrito) return ::testing::AssertionFailure() << "reescreveu " << reescrito << "\n   depois de " << escrito;
  return ::testing::AssertionSuccess();
}

}  // namespace quelmo::testes
