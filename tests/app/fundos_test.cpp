#include "app/fundos.hpp"

#include <gtest/gtest.h>

#include <string>

#include "so/plataforma.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"
#include "ambiente_do_app.hpp"

namespace quelmo::app {
namespace {

using so::simulado::MaquinaDeTeste;

const std::string JPEG("\xFF\xD8\xFF\xE0 jpeg", 9);
const std::string PNG("\x89PNG\r\n\x1A\n", 8);
const std::string WEBP = std::string("RIFF\x10\0\0\0WEBPV", 13);

std::string url(std::string_view mime, std::string_view dados) {
  return "data:" + std::string(mime) + ";base64," + para_base64(dados);
}

class Fundos : public quelmo::teste::ComPc {
 protected:

  std::vector<std::string> nomes() {
    std::vector<std::string> r;
    for (const auto& c : arquivos_de_fundo()) r.push_back(c.substr(c.rfind('\\') + 1));
    return r;
  }
  void por_a_mao(std::string_view nome, std::string_view dados) {
    ASSERT_TRUE(so::arquivos().criar_pastas(pasta_dos_fundos()));
    ASSERT_TRUE(so::arquivos().escrever(pasta_dos_fundos() + "\\" + std::string(nome), dados));
  }
};

TEST(Base64, CanonicoNosDoisSentidos) {
  struct Caso {
    std::string dados, texto;
  } casos[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"\xFB\xFF", "+/8="}};
  for (const auto& c : casos) {
    EXPECT_EQ(para_base64(c.dados), c.texto);
    EXPECT_EQ(de_base64(c.texto), c.dados) << c.texto;
  }
  for (const char* ruim : {"Zg", "Zg=", "Zh==", "Zm9=", "Z===", "Zg==Zg==", "Zm-v", "Zm9v\n", "=Zg="})
    EXPECT_FALSE(de_base64(ruim)) << ruim;
}

TEST(TipoDaImagem, PelosPrimeirosBytes) {
  struct Caso {
    std::string dados;
    std::optional<std::string_view> extensao;
  } casos[] = {
      {std::string("\xFF\xD8\xFF", 3), "jpg"},
      {std::string("\xFF\xD8", 2), std::nullopt},
      {std::string("\x89PNG", 4), "png"},
      {std::string("\x89PN", 3), std::nullopt},
      {std::string("RIFF\0\0\0\0WEBP", 12), std::nullopt},
      {std::string("RIFF\0\0\0\0WEBPx", 13), "webp"},
      {std::string("RIFF\0\0\0\0WAVEx", 13), std::nullopt},
      {"GIF89a", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : casos) {
    const auto t = tipo_da_imagem(c.dados);
    EXPECT_EQ(t ? std::optional<std::string_view>(t->extensao) : std::nullopt, c.extensao);
  }
}

TEST_F(Fundos, RecusasNaOrdemDoAlgoritmo) {
  const std::string grande(TAMANHO_MAXIMO_DE_FUNDO + 1, 'x');
  struct Caso {
    std::string imagem;
    std::string erro;
  } casos[] = {
      {"data:image/png;base64", "A imagem não chegou inteira."},
      {"data:image/png;base64,Zg", "A imagem não chegou inteira."},
      {"data:image/png;base64,", "Use uma imagem JPG, PNG ou WebP."},
      {url("image/png", "GIF89a"), "Use uma imagem JPG, PNG ou WebP."},
      // Too large and of no known kind: the size is checked first.
      {url("image/png", grande), "Imagem grande demais: use uma de até 6 MB."},
  };
  for (const auto& c : casos) {
    auto r = fundos_adicionar(c.imagem);
    ASSERT_FALSE(r) << c.erro;
    EXPECT_EQ(r.error(), c.erro);
  }
  EXPECT_TRUE(arquivos_de_fundo().empty());
}

TEST_F(Fundos, TamanhoLimiteAceito) {
  std::string exato = JPEG;
  exato.resize(TAMANHO_MAXIMO_DE_FUNDO, '\0');
  EXPECT_EQ(fundos_adicionar(" \n" + url("image/jpeg", exato) + "\r\n "), 1u);
  exato.push_back('\0');
  EXPECT_FALSE(fundos_adicionar(url("image/jpeg", exato)));
}

TEST_F(Fundos, OTipoVemDosBytesNaoDaUrl) {
  ASSERT_EQ(fundos_adicionar(url("image/png", JPEG)), 1u);
  ASSERT_EQ(fundos_adicionar(url("image/gif", WEBP)), 2u);
  ASSERT_EQ(fundos_adicionar("qualquer coisa," + para_base64(PNG)), 3u);
  const auto n = nomes();
  ASSERT_EQ(n.size(), 3u);
  EXPECT_TRUE(n[0].ends_with(".jpg")) << n[0];
  EXPECT_TRUE(n[1].ends_with(".webp")) << n[1];
  EXPECT_TRUE(n[2].ends_with(".png")) << n[2];
  EXPECT_EQ(n[0].size(), 13u + 4u) << "milissegundos com 13 algarismos";
  EXPECT_EQ(fundos_listar(), (std::vector<std::string>{url("image/jpeg", JPEG), url("image/webp", WEBP),
                                                        url("image/png", PNG)}));
  // The bytes are kept exactly as sent.
  EXPECT_EQ(so::arquivos().ler(arquivos_de_fundo()[0]), JPEG);
}

TEST_F(Fundos, OitoNoMaximo) {
  for (std::size_t i = 1; i <= MAXIMO_DE_FUNDOS; ++i) ASSERT_EQ(fundos_adicionar(url("image/png", PNG)), i);
  // Eight additions in quick succession still give eight distinct files.
  EXPECT_EQ(arquivos_de_fundo().size(), 8u);
  auto r = fundos_adicionar(url("image/png", PNG));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Já são 8 imagens. Remova as de agora antes de pôr outra.");
  // The kind is checked before the count.
  EXPECT_EQ(fundos_adicionar(url("image/png", "nada")).error(), "Use uma imagem JPG, PNG ou WebP.");
}

TEST_F(Fundos, ArquivosAlheiosNaPasta) {
  por_a_mao("0000000000001.png", PNG);
  por_a_mao("0000000000002.txt", "não é imagem");
  por_a_mao("0000000000003.jpg", std::string(TAMANHO_MAXIMO_DE_FUNDO + 1, '\xFF'));
  ASSERT_TRUE(so::arquivos().criar_pastas(pasta_dos_fundos() + "\\0000000000004"));
  for (int i = 5; i <= 10; ++i) por_a_mao(std::to_string(1000000000000 + i) + ".jpg", JPEG);

  // Folders do not count; the first eight files in name order do, pictures or not.
  const auto n = nomes();
  ASSERT_EQ(n.size(), 8u);
  EXPECT_EQ(n.front(), "0000000000001.png");
  EXPECT_EQ(n.back(), "1000000000009.jpg");
  EXPECT_EQ(fundos_listar().size(), 6u);
  EXPECT_FALSE(fundos_adicionar(url("image/png", PNG)));

  ASSERT_TRUE(fundos_limpar());
  EXPECT_EQ(nomes(), std::vector<std::string>{"1000000000010.jpg"});
  EXPECT_TRUE(so::arquivos().metadados(pasta_dos_fundos() + "\\0000000000004"));
}

TEST_F(Fundos, PastaAusenteEFalhas) {
  EXPECT_TRUE(fundos_listar().empty());
  EXPECT_TRUE(fundos_limpar());

  ASSERT_EQ(fundos_adicionar(url("image/png", PNG)), 1u);
  ASSERT_EQ(fundos_adicionar(url("image/jpeg", JPEG)), 2u);
  (void)pc_.maquina->mudar([](so::simulado::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
    e.falhas.push_back({"arquivos.apagar", "*.jpg", {}, 1});
    e.falhas.push_back({"arquivos.escrever", "*fundos*", {}, 1});
    return {};
  });
  auto r = fundos_adicionar(url("image/png", PNG));
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("Não consegui guardar a imagem: ")) << r.error();

  const auto lista = arquivos_de_fundo();
  auto limpa = fundos_limpar();
  ASSERT_FALSE(limpa);
  const std::string jpg = lista[0].ends_with(".jpg") ? lista[0] : lista[1];
  EXPECT_TRUE(limpa.error().starts_with("Não consegui apagar " + jpg + ": ")) << limpa.error();
}

TEST_F(Fundos, SemAppdataFicaNaPastaAtual) {
  so::sistema().definir_ambiente("APPDATA", std::nullopt);
  EXPECT_EQ(pasta_dos_fundos(), "brevane\\fundos");
}

}  // namespace
}  // namespace quelmo::app
