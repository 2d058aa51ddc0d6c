/*
 * Checks that an event emitter hands its output function the event name and a payload already
 * written as compact JSON text, whichever kind of payload the caller passed, and that an emitter
 * with no output returns false.
 */
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/emissor.hpp"

namespace quelmo {
namespace {

using Enviado = std::pair<std::string, std::string>;

TEST(EmissorDeEventos, CadaCargaChegaComoOTextoCompactoQueAPaginaLe) {
  std::vector<Enviado> enviados;
  const EmissorDeEventos emitir = [&](std::string_view nome, const std::string& carga) {
    enviados.emplace_back(std::string(nome), carga);
  };
  nlohmann::ordered_json na_ordem;
  // A float is written as 1.0, while the integer 1 in the sorted object comes out as 1.
  na_ordem["zeta"] = 1.0;
  na_ordem["alfa"] = "á\n";
  nlohmann::json ordenado;
  ordenado["zeta"] = 1;
  ordenado["alfa"] = nullptr;

  EXPECT_TRUE(emitir("na-ordem", na_ordem));
  EXPECT_TRUE(emitir("ordenado", ordenado));
  // The uneven spacing shows that text marked as already written passes through unchanged.
  EXPECT_TRUE(emitir("escrito", CargaDoEvento::ja_escrita(R"({"b": 1,"a":2})")));
  EXPECT_TRUE(emitir("texto", nlohmann::ordered_json("{}")));
  const std::vector<Enviado> esperado = {
      {"na-ordem", R"({"zeta":1.0,"alfa":"á\n"})"},
      {"ordenado", R"({"alfa":null,"zeta":1})"},
      {"escrito", R"({"b": 1,"a":2})"},
      {"texto", R"("{}")"},
  };
  EXPECT_EQ(enviados, esperado);
}

TEST(EmissorDeEventos, SemSaidaNadaEEnviadoEOChamadorSabe) {
  EmissorDeEventos vazio;
  EXPECT_FALSE(vazio("qualquer", nlohmann::json::object()));
  // A copy of an empty one is empty too, not a way out that leads to nothing.
  EmissorDeEventos copia = vazio;
  EXPECT_FALSE(copia);
}

}  // namespace
}  // namespace quelmo
