// The catalogue is every script the simulated PC answers, and the simulated PC answers each one under
// the catalogue's id once its marks are filled as the program fills them.
#include <gtest/gtest.h>

#include <set>

#include "acesso/powershell.hpp"
#include "scripts/catalogo_ps.hpp"
#include "scripts/trechos.hpp"
#include "simulado/processos/ferramentas.hpp"

namespace quelmo {
namespace {

std::string com_exemplos(const catalogo::Script& s) {
  std::vector<std::string> valores;
  for (const auto& m : s.marcas)
    valores.push_back(m.citada ? acesso::aspas_powershell(m.exemplo).value() : std::string(m.exemplo));
  std::vector<trechos::ValorDaMarca> marcas;
  for (std::size_t i = 0; i < s.marcas.size(); ++i) marcas.emplace_back(s.marcas[i].nome, valores[i]);
  return trechos::preencher(s.texto, marcas);
}

TEST(CatalogoDeScripts, OPcSimuladoRespondeCadaScriptPeloIdDoCatalogo) {
  so::simulado::registrar_substitutos();
  std::set<std::string> do_catalogo;
  for (const auto& s : catalogo::scripts()) {
    do_catalogo.emplace(s.id);
    const auto chamada = so::simulado::reconhecer_script(com_exemplos(s));
    ASSERT_TRUE(chamada) << s.id << ": o PC simulado não conhece o script";
    EXPECT_EQ(chamada->id, s.id);
  }
  for (const auto& [id, texto] : so::simulado::modelos_de_script())
    EXPECT_TRUE(do_catalogo.contains(id)) << id << " responde um script que o catálogo não tem:\n" << texto;
}

TEST(CatalogoDeScripts, UmValorNuncaELidoComoMarca) {
  EXPECT_EQ(trechos::preencher("{{a}} e {{b}}", {{"a", "'{{b}}'"}, {"b", "'x'"}}), "'{{b}}' e 'x'");
  EXPECT_EQ(trechos::preencher("{{a}}{{a}} {{c}}", {{"a", "1"}}), "11 {{c}}");
  EXPECT_EQ(trechos::preencher("sem marca {{", {{"a", "1"}}), "sem marca {{");
}

}  // namespace
}  // namespace quelmo
