#pragma once
// The damaged forms a state file is found in, planted on a simulated PC's disk, and the set-aside
// copies a load leaves beside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/textos.hpp"
#include "simulado/maquina/maquina.hpp"
#include "so/arquivo_de_estado.hpp"
#include "so/log.hpp"
#include "so/pastas.hpp"
#include "so/plataforma.hpp"
#include "so/posix/arquivos_posix.hpp"

namespace quelmo::teste {

struct DanoDeEstado {
  const char* nome;
  std::function<void(so::simulado::Maquina&, const std::string& caminho)> plantar;
};

inline std::string no_host_da_maquina(const so::simulado::Maquina& m, std::string_view caminho) {
  so::posix::ArquivosPosix disco(m.pasta_do_disco(), so::posix::OpcoesDeArquivos{.sem_caixa = true});
  return *disco.caminho_no_host(caminho);
}

inline void plantar_bytes(const std::string& caminho, std::string_view bytes) {
  const auto pasta = base::pasta_de(caminho);
  ASSERT_TRUE(pasta);
  ASSERT_TRUE(so::arquivos().criar_pastas(*pasta));
  ASSERT_TRUE(so::arquivos().escrever(caminho, bytes));
}

// The log emptied (its folder made), so a case reads only its own lines.
inline void esvaziar_o_log() { plantar_bytes(*base::caminho_do_log(), ""); }

// Outside the data folder, reached only through the planted link; it must never change.
inline constexpr std::string_view ALVO_DO_LINK = R"(C:\Fora\de_outro_programa.txt)";
inline constexpr std::string_view BYTES_DO_ALVO = "de outro programa";

// A link at `caminho` to the outside file, which holds `bytes`: with bytes the owner would accept, a
// reader that follows links takes another program's file for its own.
inline void plantar_link_para_fora(so::simulado::Maquina& m, const std::string& caminho,
                                   std::string_view bytes = BYTES_DO_ALVO) {
  plantar_bytes(std::string(ALVO_DO_LINK), bytes);
  plantar_bytes(caminho, "");
  std::filesystem::remove(no_host_da_maquina(m, caminho));
  std::filesystem::create_symlink(no_host_da_maquina(m, ALVO_DO_LINK), no_host_da_maquina(m, caminho));
}

// Every damage but the empty file, which some files hold when they are right.
inline std::vector<DanoDeEstado> danos_de_estado() {
  return {
      {"truncado", [](so::simulado::Maquina&, const std::string& c) { plantar_bytes(c, "{\"a\": 1"); }},
      {"chave aberta", [](so::simulado::Maquina&, const std::string& c) { plantar_bytes(c, "{"); }},
      {"NULs", [](so::simulado::Maquina&, const std::string& c) { plantar_bytes(c, std::string(16, '\0')); }},
      {"acima do limite",
       [](so::simulado::Maquina&, const std::string& c) { plantar_bytes(c, std::string(base::LIMITE_DE_ESTADO_BYTES + 1, 'x')); }},
      {"UTF-8 ruim", [](so::simulado::Maquina&, const std::string& c) { plantar_bytes(c, "\"\xff\xfe\""); }},
      {"pasta no lugar", [](so::simulado::Maquina&, const std::string& c) { ASSERT_TRUE(so::arquivos().criar_pastas(c)); }},
      {"link para fora", [](so::simulado::Maquina& m, const std::string& c) { plantar_link_para_fora(m, c); }},
  };
}

// The names of the set-aside copies of `caminho` ("<nome>.ilegivel-<unix>...", or "<stem>.ilegivel-"
// for the files whose copies keep their extension last), beside it.
inline std::vector<std::string> copias_ilegiveis(const std::string& caminho, bool antes_da_extensao = false) {
  std::vector<std::string> r;
  const auto pasta = base::pasta_de(caminho);
  if (!pasta) return r;
  std::string prefixo = base::nome_de(caminho);
  if (const auto ponto = prefixo.rfind('.'); antes_da_extensao && ponto != std::string::npos) prefixo.resize(ponto);
  prefixo += ".ilegivel-";
  for (const auto& e : so::arquivos().listar(*pasta).value_or(std::vector<so::EntradaDePasta>{}))
    if (e.nome.starts_with(prefixo)) r.push_back(e.nome);
  return r;
}

// The set-aside copy is the damaged thing itself, moved: same kind (file, folder, link) and size.
inline void esperar_a_mesma_forma(const so::Metadados& antes, const std::string& copia) {
  const auto depois = so::arquivos().metadados(copia);
  ASSERT_TRUE(depois) << copia;
  EXPECT_EQ(depois->tamanho, antes.tamanho);
  EXPECT_EQ(depois->pasta, antes.pasta);
  EXPECT_EQ(depois->link, antes.link);
}

// Takes the copies and the file away, so the next case of a table starts clean.
inline void limpar_dano(so::simulado::Maquina& m, const std::string& caminho, bool antes_da_extensao = false) {
  const auto pasta = base::pasta_de(caminho);
  for (const auto& nome : copias_ilegiveis(caminho, antes_da_extensao))
    std::filesystem::remove_all(no_host_da_maquina(m, base::juntar_caminho(*pasta, nome)));
  std::filesystem::remove_all(no_host_da_maquina(m, caminho));
}

}  // namespace quelmo::teste
