// embutir <build folder> <output.cpp>: writes every file under the folder, Brotli-compressed, into a
// C++ source holding the sorted page table (see src/casca/paginas.hpp). A build-time tool of the
// host, so it may use std::filesystem freely.
#include <brotli/encode.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// `chave` is the path below the folder with a leading slash; it decides the compression mode and
// the order of the table.
struct Arquivo {
  std::string chave;  // "/assets/x.js"
  std::string bruto;
  std::string comprimido;
};

// The mode only tunes the encoder, so a wrong guess costs size and never changes the decompressed
// bytes. The match is case-sensitive: ".HTML" falls to generic.
BrotliEncoderMode modo_para(const std::string& chave) {
  if (chave.ends_with(".woff2")) return BROTLI_MODE_FONT;
  for (const char* ext : {".html", ".js", ".css", ".svg", ".json", ".txt"})
    if (chave.ends_with(ext)) return BROTLI_MODE_TEXT;
  return BROTLI_MODE_GENERIC;
}

bool comprimir(Arquivo& a) {
  std::size_t tamanho = BrotliEncoderMaxCompressedSize(a.bruto.size());
  // The bound is 0 when it cannot be represented, so a size is made up; if that proves too small,
  // the encoder fails and the caller stops.
  if (tamanho == 0) tamanho = a.bruto.size() + 1024;
  a.comprimido.resize(tamanho);
  // `tamanho` goes in as the buffer's capacity and comes out as the bytes written, which the
  // resize below trims to.
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, modo_para(a.chave), a.bruto.size(),
                             reinterpret_cast<const std::uint8_t*>(a.bruto.data()), &tamanho,
                             reinterpret_cast<std::uint8_t*>(a.comprimido.data())))
    return false;
  a.comprimido.resize(tamanho);
  return true;
}

std::string literal_cpp(const std::string& s) {
  std::string r = "\"";
  // Unsigned, so that bytes from 0x80 up compare as large values and print as their own octal
  // code.
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      r += '\\';
      r += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7f) {
      char b[8];
      // Three digits every time, because an octal escape ends after three: a digit that follows in
      // the name cannot be absorbed. Byte 0xC3 becomes \303.
      std::snprintf(b, sizeof b, "\\%03o", c);
      r += b;
    } else {
      r += static_cast<char>(c);
    }
  }
  return r + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "uso: embutir <pasta> <saida.cpp>\n");
    return 2;
  }
  const fs::path pasta = argv[1];
  std::error_code ec;
  if (!fs::is_directory(pasta, ec)) {
    std::fprintf(stderr, "embutir: %s não é uma pasta\n", argv[1]);
    return 1;
  }
  std::vector<Arquivo> arquivos;
  // The error code ends the loop as the end of the folder does, so `ec` has to be tested
  // afterwards to tell a broken walk from a complete one.
  for (auto it = fs::recursive_directory_iterator(pasta, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (!it->is_regular_file()) continue;
    Arquivo a;
    // generic_string gives forward slashes on any host, so assets/x.js under the folder becomes
    // "/assets/x.js".
    a.chave = "/" + fs::relative(it->path(), pasta).generic_string();
    std::ifstream f(it->path(), std::ios::binary);
    a.bruto.assign(std::istreambuf_iterator<char>(f), {});
    if (!f.good() && !f.eof()) {
      std::fprintf(stderr, "embutir: não consegui ler %s\n", it->path().c_str());
      return 1;
    }
    if (!comprimir(a)) {
      std::fprintf(stderr, "embutir: a compressão de %s falhou\n", a.chave.c_str());
      return 1;
    }
    arquivos.push_back(std::move(a));
  }
  if (ec) {
    std::fprintf(stderr, "embutir: %s\n", ec.message().c_str());
    return 1;
  }
  // Stops here because an empty TABELA would not be valid C++ either.
  if (arquivos.empty()) {
    std::fprintf(stderr, "embutir: %s está vazia: a construção das páginas não produziu nada\n", argv[1]);
    return 1;
  }
  // Directory order is unspecified; sorting also makes the same pages give the same text, which
  // the comparison with the old output relies on.
  std::sort(arquivos.begin(), arquivos.end(), [](const Arquivo& a, const Arquivo& b) { return a.chave < b.chave; });

  std::ostringstream s;
  s << "// Written by tools/embutir from the front end's build; not edited by hand.\n"
       "#include \"casca/paginas.hpp\"\n\n"
       "namespace quelmo::casca::gerado {\nnamespace {\n";
  for (std::size_t i = 0; i < arquivos.size(); ++i) {
    s << "constexpr std::uint8_t dados_" << i << "[] = {";
    const auto& c = arquivos[i].comprimido;
    for (std::size_t k = 0; k < c.size(); ++k) {
      if (k % 24 == 0) s << "\n";
      // Through unsigned char first, or a negative char would print as a huge number that does not
      // fit the uint8_t array.
      s << static_cast<unsigned>(static_cast<unsigned char>(c[k])) << ",";
    }
    s << "};\n";
  }
  s << "constexpr ArquivoEmbutido TABELA[] = {\n";
  // Each row pairs a key with its compressed bytes and their size, then the uncompressed size. The
  // index ties it to its `dados_` array, so both loops must run over the same sorted vector.
  for (std::size_t i = 0; i < arquivos.size(); ++i)
    s << "    {" << literal_cpp(arquivos[i].chave) << ", dados_" << i << ", sizeof dados_" << i << ", "
      << arquivos[i].bruto.size() << "u},\n";
  s << "};\n}  // namespace\n\nstd::span<const ArquivoEmbutido> tabela() { return TABELA; }\n\n"
       "}  // namespace quelmo::casca::gerado\n";

  const std::string texto = s.str();
  // Same text, same file: the library is not rebuilt when the pages did not change.
  {
    // An output that does not exist yet reads as empty and so differs from the new text.
    std::ifstream antigo(argv[2], std::ios::binary);
    const std::string anterior((std::istreambuf_iterator<char>(antigo)), {});
    if (anterior == texto) return 0;
  }
  // Written beside the output and renamed at the end, so an interrupted run does not leave half a
  // source under the final name.
  const std::string temporario = std::string(argv[2]) + ".tmp";
  {
    std::ofstream f(temporario, std::ios::binary | std::ios::trunc);
    f << texto;
    // Flushing brings a failed write to light before the rename, and the enclosing block closes
    // the file first.
    if (!f.flush()) {
      std::fprintf(stderr, "embutir: não consegui escrever %s\n", temporario.c_str());
      return 1;
    }
  }
  fs::rename(temporario, argv[2], ec);
  if (ec) {
    std::fprintf(stderr, "embutir: %s\n", ec.message().c_str());
    return 1;
  }
  std::printf("embutir: %zu arquivos em %s\n", arquivos.size(), argv[2]);
  return 0;
}
