/*
 * Keeps the machine's cards, displays and disks as JSON text in its folder and mirrors the cards
 * and monitor EDIDs into the simulated registry. A read parses the file once per change and hands
 * out a copy from a cache shared by the process; with no usable file it answers from hardware made
 * out of the machine's state. A change therefore goes the whole way round: read, edit the copy,
 * then write it back through definir_hardware, which replaces the file and then updates the
 * registry. The file and the cache are guarded by one mutex, released before the registry step.
 * The rest builds and reads EDID blocks and derives the ids Windows would show.
 */
#include "simulado/hardware/hardware_simulado.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fmt/format.h>
#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>

#include "base/textos.hpp"
#include "simulado/hardware/estado_hardware.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/registro/registro_guardado.hpp"

namespace quelmo::so::simulado {
namespace {

using Json = nlohmann::ordered_json;

// Several platforms of one process may open the same machine at once.
std::mutex trava_do_arquivo;

std::string caminho_do_arquivo(Maquina& m) { return m.pasta() + "/hardware.json"; }

// Tells one version of the file from another. Device and inode count because escrever_arquivo puts
// a new file in place by rename, a change that size and time alone could miss. The -1 defaults
// match no real file, so a fresh cache entry is a miss.
struct MarcaDoArquivo {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t tamanho = -1;
  std::int64_t mtime_ns = -1;
  bool operator==(const MarcaDoArquivo&) const = default;
};

// Under trava_do_arquivo.
std::map<std::string, std::pair<MarcaDoArquivo, std::optional<HardwareSimulado>>>& lidos() {
  // Allocated once and not destroyed, so a read during process exit still finds a live map.
  static auto* m = new std::map<std::string, std::pair<MarcaDoArquivo, std::optional<HardwareSimulado>>>;
  return *m;
}

// Two lower-case digits per byte with no separator, the form de_hex takes back.
std::string hex(const std::vector<std::uint8_t>& b) {
  std::string s;
  for (auto x : b) s += fmt::format("{:02x}", x);
  return s;
}

// Pairs of digits become bytes and an odd last digit is dropped: "abc" gives the one byte 0xAB. A
// pair that does not begin as a number makes stoul throw, which de_texto turns into a rejected
// text.
std::vector<std::uint8_t> de_hex(std::string_view s) {
  std::vector<std::uint8_t> b;
  for (std::size_t i = 0; i + 1 < s.size(); i += 2)
    b.push_back(static_cast<std::uint8_t>(std::stoul(std::string(s.substr(i, 2)), nullptr, 16)));
  return b;
}

// Flags and orientation are left out when zero; modo_de_json reads a missing one as zero, so the
// round trip loses nothing.
Json modo_para_json(const ModoDeTela& m) {
  Json j{{"largura", m.largura}, {"altura", m.altura}, {"bits", m.bits}, {"hz", m.hz}, {"x", m.x}, {"y", m.y}};
  if (m.flags) j["flags"] = m.flags;
  if (m.orientacao) j["orientacao"] = m.orientacao;
  return j;
}

// A mode that leaves out its depth is a 32-bit one; the other fields missing from the text become
// 0.
ModoDeTela modo_de_json(const Json& j) {
  ModoDeTela m;
  m.largura = j.value("largura", 0u);
  m.altura = j.value("altura", 0u);
  m.bits = j.value("bits", 32u);
  m.hz = j.value("hz", 0u);
  m.flags = j.value("flags", 0u);
  m.orientacao = j.value("orientacao", 0u);
  m.x = j.value("x", 0);
  m.y = j.value("y", 0);
  return m;
}

// Some fields are written only when they differ from what de_texto assumes for a missing key (hdr,
// servico_de_armazenamento, notificacao). A default changed there must change here too, or files
// already written would read differently.
std::string para_texto(const HardwareSimulado& h) {
  Json j;
  Json placas = Json::array();
  for (const auto& p : h.placas) {
    Json x{{"nome", p.nome},
           {"id_pnp", p.id_pnp},
           {"classe", p.classe},
           {"video", p.video},
           {"memoria_bytes", p.memoria_bytes}};
    if (p.adapter_ram) x["adapter_ram"] = *p.adapter_ram;
    placas.push_back(std::move(x));
  }
  j["placas"] = std::move(placas);
  Json telas = Json::array();
  for (const auto& t : h.telas) {
    Json x{{"dispositivo", t.dispositivo}, {"placa", t.placa}, {"estado", t.estado}};
    // A display without a current mode is written as null; the reader accepts only an object, so
    // it comes back unset.
    x["atual"] = t.atual ? modo_para_json(*t.atual) : Json(nullptr);
    // A saved mode equal to the current one is left out, because completar fills it back in from
    // the current mode after reading.
    if (t.guardado && t.guardado != t.atual) x["guardado"] = modo_para_json(*t.guardado);
    Json modos = Json::array();
    for (const auto& m : t.modos) modos.push_back(modo_para_json(m));
    x["modos"] = std::move(modos);
    Json monitores = Json::array();
    for (const auto& m : t.monitores) {
      Json y{{"fabricante", m.fabricante}, {"produto", m.produto},     {"nome", m.nome},
             {"instancia", m.instancia},   {"descricao", m.descricao}, {"ativo", m.ativo}};
      if (!m.edid.empty()) y["edid"] = hex(m.edid);
      monitores.push_back(std::move(y));
    }
    x["monitores"] = std::move(monitores);
    if (t.hdr) x["hdr"] = true;
    telas.push_back(std::move(x));
  }
  j["telas"] = std::move(telas);
  Json discos = Json::array();
  for (const auto& d : h.discos) {
    Json x{{"numero", d.numero}, {"tipo_de_midia", d.tipo_de_midia}, {"letras", d.letras}};
    if (!d.modelo.empty()) x["modelo"] = d.modelo;
    discos.push_back(std::move(x));
  }
  j["discos"] = std::move(discos);
  if (!h.servico_de_armazenamento) j["servico_de_armazenamento"] = false;
  j["tipo_do_sistema"] = h.tipo_do_sistema;
  j["baterias"] = h.baterias;
  if (h.notificacao != QUNS_ACCEPTS_NOTIFICATIONS) j["notificacao"] = h.notificacao;
  return j.dump(2) + "\n";
}

// All or nothing: a syntax error, a value of the wrong type or a bad EDID digit throws, and the
// whole text yields none instead of half a machine. Missing keys are not errors and take the
// defaults given here.
std::optional<HardwareSimulado> de_texto(const std::string& texto) {
  try {
    const Json j = Json::parse(texto);
    HardwareSimulado h;
    for (const auto& x : j.value("placas", Json::array())) {
      PlacaSimulada p;
      p.nome = x.value("nome", "");
      p.id_pnp = x.value("id_pnp", "");
      p.classe = x.value("classe", "0000");
      p.video = x.value("video", "");
      p.memoria_bytes = x.value("memoria_bytes", std::uint64_t{0});
      // A null counts as absent, so adapter_ram_de works the figure out from the card's memory.
      if (x.contains("adapter_ram") && !x["adapter_ram"].is_null())
        p.adapter_ram = x["adapter_ram"].get<std::uint32_t>();
      h.placas.push_back(std::move(p));
    }
    for (const auto& x : j.value("telas", Json::array())) {
      TelaSimulada t;
      t.dispositivo = x.value("dispositivo", "");
      t.placa = x.value("placa", std::size_t{0});
      t.estado = x.value("estado", TELA_NA_AREA_DE_TRABALHO);
      if (x.contains("atual") && x["atual"].is_object()) t.atual = modo_de_json(x["atual"]);
      if (x.contains("guardado") && x["guardado"].is_object()) t.guardado = modo_de_json(x["guardado"]);
      for (const auto& m : x.value("modos", Json::array())) t.modos.push_back(modo_de_json(m));
      for (const auto& y : x.value("monitores", Json::array())) {
        MonitorSimulado m;
        m.fabricante = y.value("fabricante", "GSM");
        m.produto = y.value("produto", std::uint16_t{0});
        m.nome = y.value("nome", "");
        m.instancia = y.value("instancia", "");
        m.descricao = y.value("descricao", m.descricao);
        m.ativo = y.value("ativo", true);
        if (y.contains("edid")) m.edid = de_hex(y["edid"].get<std::string>());
        t.monitores.push_back(std::move(m));
      }
      t.hdr = x.value("hdr", false);
      h.telas.push_back(std::move(t));
    }
    for (const auto& x : j.value("discos", Json::array())) {
      DiscoSimulado d;
      d.numero = x.value("numero", 0u);
      d.tipo_de_midia = x.value("tipo_de_midia", std::uint16_t{4});
      d.letras = x.value("letras", "");
      d.modelo = x.value("modelo", "");
      h.discos.push_back(std::move(d));
    }
    h.tipo_do_sistema = j.value("tipo_do_sistema", 1u);
    h.baterias = j.value("baterias", 0u);
    h.notificacao = j.value("notificacao", QUNS_ACCEPTS_NOTIFICATIONS);
    h.servico_de_armazenamento = j.value("servico_de_armazenamento", true);
    return h;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// None means the file could not be opened; an empty file gives an empty text, which de_texto then
// rejects.
std::optional<std::string> ler_arquivo(const std::string& caminho) {
  std::ifstream f(caminho, std::ios::binary);
  if (!f) return std::nullopt;
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// Writes beside the target and renames over it, so a reader in another process sees the old text
// or the new one, not a part. The process id keeps two processes off the same temporary file;
// threads of one process are kept apart by trava_do_arquivo, which the caller must hold.
bool escrever_arquivo(const std::string& caminho, const std::string& texto) {
  const std::string temporario = fmt::format("{}.{}.tmp", caminho, ::getpid());
  {
    std::ofstream f(temporario, std::ios::binary | std::ios::trunc);
    if (!f) return false;
    f << texto;
    // Flushed and checked before the rename, so a full disk leaves the previous file in place. The
    // block closes the stream before the file is moved.
    if (!f.flush()) return false;
  }
  return std::rename(temporario.c_str(), caminho.c_str()) == 0;
}

// The instance ids and names Windows would show, filled in where the file leaves them out.
void completar(HardwareSimulado& h) {
  // Without a saved mode the current one counts as saved, which is what reiniciar_telas later
  // returns to.
  for (auto& t : h.telas)
    if (!t.guardado) t.guardado = t.atual;
  // An id given in the file is kept. The made one depends on the positions of the display and the
  // monitor, so reordering the lists changes it.
  for (std::size_t t = 0; t < h.telas.size(); ++t)
    for (std::size_t i = 0; i < h.telas[t].monitores.size(); ++i)
      if (h.telas[t].monitores[i].instancia.empty())
        h.telas[t].monitores[i].instancia = instancia_do_monitor(h.telas[t].monitores[i], t, i);
}

ModoDeTela modo(std::uint32_t l, std::uint32_t a, std::uint32_t hz) { return ModoDeTela{l, a, 32, hz, 0, 0}; }

// Every resolution at every depth and every rate, in that nesting order: 2 resolutions, 3 depths
// and 5 rates give 30 modes.
std::vector<ModoDeTela> modos_de(std::vector<std::pair<std::uint32_t, std::uint32_t>> resolucoes,
                                 std::vector<std::uint32_t> taxas) {
  std::vector<ModoDeTela> r;
  for (auto [l, a] : resolucoes) {
    for (std::uint32_t bits : {8u, 16u, 32u})
      for (auto hz : taxas) r.push_back(ModoDeTela{l, a, bits, hz, 0, 0});
  }
  return r;
}

// The same values go under the card's class key and, when it has a video id, under its
// Control\Video key as well.
void gravar_placa(RegistroGuardado& r, const PlacaSimulada& p, bool so_se_faltar) {
  const std::string classe = fmt::format("{}\\{}", CHAVE_DA_CLASSE_DE_VIDEO, p.classe);
  std::vector<std::string> chaves{classe};
  if (!p.video.empty()) chaves.push_back(fmt::format(R"(SYSTEM\CurrentControlSet\Control\Video\{}\0000)", p.video));
  for (const auto& chave : chaves) {
    // Presence is judged by key, not by value: a key that exists is skipped whole, even if it
    // lacks some of the values below.
    if (so_se_faltar && achar_chave(r, Raiz::HKLM, chave)) continue;
    definir_valor(r, Raiz::HKLM, chave, "DriverDesc", valor_sz(p.nome));
    // Cuts at the second ampersand, so PCI\VEN_10DE&DEV_2786&SUBSYS_40D01458&REV_A1 becomes
    // pci\ven_10de&dev_2786. With fewer than two the search ends at npos and the whole id is kept;
    // with none, npos + 1 wraps to 0 and the second search still finds nothing.
    const auto barra = p.id_pnp.find('&', p.id_pnp.find('&') + 1);
    definir_valor(r, Raiz::HKLM, chave, "MatchingDeviceId",
                  valor_sz(base::minusculas_ascii(p.id_pnp.substr(0, barra))));
    if (p.memoria_bytes) {
      definir_valor(r, Raiz::HKLM, chave, "HardwareInformation.qwMemorySize", valor_qword(p.memoria_bytes));
      // The 32-bit size goes in as four bytes, lowest first: the saturated 0xFFF00000 is stored as
      // 00 00 F0 FF. A card with no memory given gets neither size value.
      const std::uint32_t curto = adapter_ram_de(p);
      definir_valor(r, Raiz::HKLM, chave, "HardwareInformation.MemorySize",
                    valor_binario({static_cast<std::uint8_t>(curto), static_cast<std::uint8_t>(curto >> 8),
                                   static_cast<std::uint8_t>(curto >> 16), static_cast<std::uint8_t>(curto >> 24)}));
    }
  }
}

ResultadoDoSo<void> gravar_placas(Maquina& m, const HardwareSimulado& h, bool so_se_faltar) {
  // Hardware set-up, not a change the program made: not counted for crash points.
  return m.anotar([&](EstadoDaMaquina& e) -> ResultadoDoSo<void> {
    // The cards come first: with so_se_faltar, gravar_placa skips a class key that exists, and a
    // DriverVersion written earlier would already have created it.
    for (const auto& p : h.placas) gravar_placa(e.registro, p, so_se_faltar);
    gravar_registro_do_hardware(e.registro, h, so_se_faltar);
    return {};
  });
}

}  // namespace

// A figure set on the card wins over the computed one. Otherwise the limit is applied in 64 bits
// before narrowing: 512 MiB passes unchanged, while 12 GiB, a multiple of 2^32, would turn into 0
// if it were cast directly.
std::uint32_t adapter_ram_de(const PlacaSimulada& p) {
  if (p.adapter_ram) return *p.adapter_ram;
  // Win32_VideoController keeps 32 bits: cards of 4 GiB or more all report the same saturated value.
  constexpr std::uint64_t SATURADO = 4293918720ull;
  return static_cast<std::uint32_t>(std::min(p.memoria_bytes, SATURADO));
}

// Type 4 is what hardware_padrao gives an SSD volume; any other type gets the spinning-disk name.
std::string modelo_do_disco(const DiscoSimulado& d) {
  if (!d.modelo.empty()) return d.modelo;
  if (d.tipo_de_midia == 4) return "NVMe SSD 1TB";
  return "SATA Disk 1TB 7200RPM";
}

// Depends only on its arguments, so the same monitor in the same place finds its registry key
// again on the next run. The hash covers maker, product and display; the position within the
// display shows only in the UID: the second monitor of the second display gets 4352 + 256 + 1 =
// 4609.
std::string instancia_do_monitor(const MonitorSimulado& monitor, std::size_t tela, std::size_t indice) {
  // The "5&<hash>&0&UID<n>" part Windows makes from the monitor's place on the bus.
  std::uint32_t h = 2166136261u;
  // FNV-1a, relying on unsigned wrap-around. The cast keeps a character above 127 from being
  // sign-extended into the upper bits.
  for (char c : monitor.fabricante + std::to_string(monitor.produto) + std::to_string(tela))
    h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  return fmt::format("DISPLAY\\{}{:04X}\\5&{:x}&0&UID{}", monitor.fabricante, monitor.produto, h,
                     4352 + tela * 256 + indice);
}

// Fills one 128-byte EDID block: header and identity first, then four 18-byte descriptors at 54,
// 72, 90 and 108 (timing, name, range limits, serial), and the checksum last. Byte 126 stays 0, so
// no extension block is announced.
std::vector<std::uint8_t> montar_edid(const MonitorSimulado& monitor, const ModoDeTela& preferido) {
  std::vector<std::uint8_t> e(128, 0);
  const std::uint8_t cabecalho[] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
  std::copy(std::begin(cabecalho), std::end(cabecalho), e.begin());
  std::uint16_t id = 0;
  for (std::size_t i = 0; i < 3; ++i) {
    const char c = i < monitor.fabricante.size() ? monitor.fabricante[i] : 'A';
    // Five bits per letter with A as 1: "GSM" is 7, 19, 13, which packs to 0x1E6D. A maker shorter
    // than three letters is filled up with A.
    id = static_cast<std::uint16_t>((id << 5) | ((c - 'A' + 1) & 0x1F));
  }
  // The maker id is stored high byte first, the product code after it low byte first: 0x5BBF
  // becomes BF 5B.
  e[8] = static_cast<std::uint8_t>(id >> 8);
  e[9] = static_cast<std::uint8_t>(id);
  e[10] = static_cast<std::uint8_t>(monitor.produto);
  e[11] = static_cast<std::uint8_t>(monitor.produto >> 8);
  e[12] = 0x01;  // serial number
  e[16] = 12;    // week
  e[17] = 33;    // 2023
  e[18] = 1;     // EDID 1.4
  e[19] = 4;
  e[20] = 0xB5;  // digital, 10 bits, DisplayPort
  e[21] = 60;    // cm
  e[22] = 34;
  e[23] = 120;  // gamma 2.2
  e[24] = 0x3A;
  // Detailed timing of the preferred mode (CVT reduced blanking, roughly).
  const std::uint32_t hb = 160, vb = std::max<std::uint32_t>(preferido.altura / 20, 30);
  const std::uint64_t pixel_10khz =
      static_cast<std::uint64_t>(preferido.largura + hb) * (preferido.altura + vb) * std::max(preferido.hz, 1u) / 10000;
  auto dt = e.begin() + 54;
  dt[0] = static_cast<std::uint8_t>(pixel_10khz);
  dt[1] = static_cast<std::uint8_t>(pixel_10khz >> 8);
  dt[2] = static_cast<std::uint8_t>(preferido.largura);
  dt[3] = static_cast<std::uint8_t>(hb);
  // The upper bits of both widths share one byte, the active part in the high half: 2560 is 0xA00,
  // so dt[2] is 0x00 and this is 0xA0. Each half holds four bits, so a size up to 4095 fits. The
  // heights are split the same way into dt[5] to dt[7].
  dt[4] = static_cast<std::uint8_t>(((preferido.largura >> 8) << 4) | (hb >> 8));
  dt[5] = static_cast<std::uint8_t>(preferido.altura);
  dt[6] = static_cast<std::uint8_t>(vb);
  dt[7] = static_cast<std::uint8_t>(((preferido.altura >> 8) << 4) | (vb >> 8));
  dt[8] = 48;
  dt[9] = 32;
  dt[10] = 0x35;
  dt[17] = 0x1A;
  // Monitor name (0xFC): up to 13 bytes, a line feed after it, blanks to the end.
  auto nome = e.begin() + 72;
  // The descriptor's first three bytes stay zero; that and this tag are how nome_no_edid tells the
  // name from a timing.
  nome[3] = 0xFC;
  // "LG ULTRAGEAR" has 12 characters, so the line feed takes the 13th place; a name of 13 or more
  // fills the field and gets none. An empty name starts with the line feed and reads back empty.
  const std::string texto = monitor.nome.substr(0, 13);
  for (std::size_t i = 0; i < 13; ++i)
    nome[5 + i] = i < texto.size() ? static_cast<std::uint8_t>(texto[i]) : (i == texto.size() ? 0x0A : 0x20);
  // Range limits (0xFD).
  auto faixa = e.begin() + 90;
  faixa[3] = 0xFD;
  faixa[5] = 48;
  // One byte holds the top rate: 165 stays as it is, 360 becomes 255.
  faixa[6] = static_cast<std::uint8_t>(std::min(preferido.hz, 255u));
  faixa[7] = 30;
  faixa[8] = 255;
  faixa[9] = 60;
  faixa[10] = 0x0A;
  for (int i = 11; i < 18; ++i) faixa[i] = 0x20;
  // Serial (0xFF).
  auto serie = e.begin() + 108;
  serie[3] = 0xFF;
  // Made from the product code alone, so the block is the same on each run and two monitors of one
  // product share a serial.
  const std::string s = fmt::format("{:08X}", monitor.produto * 2654435761u);
  for (std::size_t i = 0; i < 13; ++i)
    serie[5 + i] = i < s.size() ? static_cast<std::uint8_t>(s[i]) : (i == s.size() ? 0x0A : 0x20);
  // The checksum makes all 128 bytes add up to 0 modulo 256: a sum of 0x34 gives 0xCC, a sum of 0
  // gives 0. Any byte changed after this point would break it.
  std::uint8_t soma = 0;
  for (std::size_t i = 0; i < 127; ++i) soma = static_cast<std::uint8_t>(soma + e[i]);
  e[127] = static_cast<std::uint8_t>(0x100 - soma);
  return e;
}

std::string nome_no_edid(const std::vector<std::uint8_t>& edid) {
  // Walks the four descriptors of the first block; the limit of 126 leaves out the extension count
  // and the checksum. A block too short for a descriptor is not read past its end, and with no
  // name descriptor the result is empty.
  for (std::size_t d = 54; d + 18 <= std::min<std::size_t>(edid.size(), 126); d += 18) {
    if (edid[d] != 0 || edid[d + 1] != 0 || edid[d + 3] != 0xFC) continue;
    std::string nome;
    // A 13-character name has no line feed, so the end of the descriptor stops the loop as well.
    for (std::size_t i = d + 5; i < d + 18 && edid[i] != 0x0A; ++i) nome.push_back(static_cast<char>(edid[i]));
    while (!nome.empty() && nome.back() == ' ') nome.pop_back();
    return nome;
  }
  return {};
}

// Bytes given for the monitor are returned untouched. Otherwise a block is built around the
// display's best mode, not its current one, so lowering the resolution within the listed modes
// does not change the monitor's EDID.
std::vector<std::uint8_t> edid_do_monitor(const TelaSimulada& tela, const MonitorSimulado& monitor) {
  if (!monitor.edid.empty()) return monitor.edid;
  ModoDeTela preferido = tela.atual.value_or(ModoDeTela{1920, 1080, 32, 60, 0, 0});
  // More pixels win, and at the same resolution the higher rate: from a current 1920x1080 at 60, a
  // list with 2560x1440 at 60 and 165 ends on 2560x1440 at 165. A different shape with equal
  // pixels does not replace the choice.
  for (const auto& m : tela.modos)
    if (static_cast<std::uint64_t>(m.largura) * m.altura >
            static_cast<std::uint64_t>(preferido.largura) * preferido.altura ||
        (m.largura == preferido.largura && m.altura == preferido.altura && m.hz > preferido.hz))
      preferido = m;
  return montar_edid(monitor, preferido);
}

// The template's own section comes first; one that de_texto rejects falls through to the built-in
// hardware, where having a battery decides between laptop and desktop.
HardwareSimulado hardware_padrao(const EstadoDaMaquina& estado) {
  if (!estado.hardware.json.empty()) {
    if (auto h = de_texto(estado.hardware.json)) {
      completar(*h);
      return *h;
    }
  }
  HardwareSimulado h;
  const bool portatil = estado.energia.tem_bateria;
  h.tipo_do_sistema = portatil ? 2 : 1;
  h.baterias = portatil ? 1 : 0;
  // Each volume becomes a disk of its own, numbered from 0 in the order of the state's volumes and
  // holding the first character of its root as its letter.
  std::uint32_t n = 0;
  for (const auto& v : estado.volumes) {
    DiscoSimulado d;
    d.numero = n++;
    d.tipo_de_midia = v.ssd ? 4 : 3;
    d.letras = v.raiz.substr(0, 1);
    h.discos.push_back(std::move(d));
  }
  TelaSimulada tela;
  tela.dispositivo = R"(\\.\DISPLAY1)";
  tela.estado = TELA_NA_AREA_DE_TRABALHO | TELA_PRINCIPAL;
  MonitorSimulado monitor;
  if (portatil) {
    const bool amd = base::minusculas_ascii(estado.processador.marca).find("amd") != std::string::npos;
    // The order matters: the display points at its card by index, so the integrated card must stay
    // first for tela.placa = 0 to mean it.
    h.placas.push_back(PlacaSimulada{
        amd ? "AMD Radeon 780M Graphics" : "Intel(R) Iris(R) Xe Graphics",
        amd ? "PCI\\VEN_1002&DEV_15BF&SUBSYS_3B7C17AA&REV_C1" : "PCI\\VEN_8086&DEV_A7A0&SUBSYS_3B7C17AA&REV_04", "0000",
        "{1B7E4D2A-6C39-4F8E-9D1A-2E5C7B3F0A61}", 512ull << 20, std::nullopt});
    h.placas.push_back(PlacaSimulada{"NVIDIA GeForce RTX 4060 Laptop GPU",
                                     "PCI\\VEN_10DE&DEV_28E0&SUBSYS_3B7C17AA&REV_A1", "0001",
                                     "{8F3A2C61-0D4B-4E7A-B5C9-71E2D6A4F03B}", 8ull << 30, std::nullopt});
    // The integrated card drives the built-in panel.
    tela.placa = 0;
    tela.atual = modo(2560, 1600, 165);
    tela.modos = modos_de({{1920, 1200}, {2560, 1600}}, {60, 165});
    monitor.fabricante = "LEN";
    monitor.produto = 0x8A4B;
    monitor.nome = "";  // built-in panels often carry no name
    monitor.instancia = "";
  } else {
    h.placas.push_back(PlacaSimulada{"NVIDIA GeForce RTX 4070", "PCI\\VEN_10DE&DEV_2786&SUBSYS_40D01458&REV_A1", "0000",
                                     "{5D1C2F0A-3B8E-4C17-9A6D-0E4F2B7C8D13}", 12ull << 30, std::nullopt});
    tela.placa = 0;
    tela.atual = modo(2560, 1440, 165);
    tela.modos = modos_de({{1920, 1080}, {2560, 1440}}, {60, 100, 120, 144, 165});
    monitor.fabricante = "GSM";
    monitor.produto = 0x5BBF;
    monitor.nome = "LG ULTRAGEAR";
  }
  tela.monitores.push_back(std::move(monitor));
  h.telas.push_back(std::move(tela));
  // Runs after the display is in the list, because the instance id is made from list positions.
  completar(h);
  return h;
}

// Returns a copy, so changing the result has no effect until it is passed to definir_hardware. A
// missing or rejected file is answered from the machine's state, without writing or caching
// anything.
HardwareSimulado ler_hardware(Maquina& maquina) {
  const std::string caminho = caminho_do_arquivo(maquina);
  {
    std::lock_guard g(trava_do_arquivo);
    // The display calls ask many times in a row: the file is parsed again only when it changed.
    struct stat st {};
    if (::stat(caminho.c_str(), &st) == 0) {
      // The mark is taken before the text is read. If another process replaces the file in
      // between, the new text is kept under the old mark and the next call parses again; the other
      // way round, old text could pass as current.
      const MarcaDoArquivo marca{st.st_dev, st.st_ino, st.st_size,
                                 static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
      auto& guardado = lidos()[caminho];
      if (guardado.first == marca && guardado.second) return *guardado.second;
      if (auto texto = ler_arquivo(caminho)) {
        if (auto h = de_texto(*texto)) {
          completar(*h);
          // Stored only after a successful parse and already completed, so later hits need no
          // further work.
          guardado = {marca, h};
          return *h;
        }
      }
    }
  }
  return maquina.consultar([](const EstadoDaMaquina& e) { return hardware_padrao(e); });
}

// The file goes first: if it cannot be written, the call fails before the registry is touched.
// Registry values of the listed cards and monitors are then overwritten, not just filled in.
ResultadoDoSo<void> definir_hardware(Maquina& maquina, const HardwareSimulado& hardware) {
  {
    std::lock_guard g(trava_do_arquivo);
    if (!escrever_arquivo(caminho_do_arquivo(maquina), para_texto(hardware)))
      return std::unexpected(ERRO_ACESSO_NEGADO);
  }
  return gravar_placas(maquina, hardware, false);
}

// Acts only on a machine that has no hardware file yet, so later edits survive every start. The
// registry is filled only where something is missing, which keeps what a template brought; if the
// file cannot be written, the registry is left alone too.
void preparar_hardware(Maquina& maquina) {
  HardwareSimulado h;
  {
    std::lock_guard g(trava_do_arquivo);
    struct stat st {};
    if (::stat(caminho_do_arquivo(maquina).c_str(), &st) == 0) return;
    // The check, the computation and the write share one lock, so two platforms starting in this
    // process cannot both create the file.
    h = maquina.consultar([](const EstadoDaMaquina& e) { return hardware_padrao(e); });
    if (!escrever_arquivo(caminho_do_arquivo(maquina), para_texto(h))) return;
  }
  (void)gravar_placas(maquina, h, true);
}

// Puts each display back on its saved mode and lets notifications through again. A display running
// 1920x1080 with 2560x1440 saved returns to 2560x1440, and one without a current mode gets its
// saved one back.
void reiniciar_telas(Maquina& maquina) {
  HardwareSimulado h = ler_hardware(maquina);
  bool mudou = h.notificacao != QUNS_ACCEPTS_NOTIFICATIONS;
  h.notificacao = QUNS_ACCEPTS_NOTIFICATIONS;
  for (auto& t : h.telas) {
    if (t.guardado && t.atual != t.guardado) {
      t.atual = t.guardado;
      mudou = true;
    }
  }
  // Skipped when nothing differs, since definir_hardware would rewrite the file and overwrite the
  // registry values for no gain.
  if (mudou) (void)definir_hardware(maquina, h);
}

}  // namespace quelmo::so::simulado
