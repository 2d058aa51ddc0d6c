/*
 * Reaches NVIDIA's driver through nvapi64.dll, whose nvapi_QueryInterface export hands out
 * function pointers by number. Two groups are resolved separately, each once and on first use: the
 * driver settings, with their sessions and profiles, and digital vibrance. Calls that need a group
 * load it first and return NVAPI_LIBRARY_NOT_FOUND when that failed. Work on settings follows a
 * session: create it, load the settings, find or create a profile, read or write, save, destroy.
 * Handles cross the interface as integers, 0 meaning none.
 */
#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "base/textos.hpp"
#include "so/win32/comum_win32.hpp"
#include "so/win32/nvapi_declaracoes.hpp"
#include "so/win32/nvidia_win32.hpp"

namespace quelmo::so::win32 {
namespace {

using nvapi::Papel;

// The library from System32 only: by bare name the search takes a copy beside the program before
// the driver's own, and on a PC without NVIDIA's driver one in the working folder or on PATH.
nvapi::ConsultarInterface abrir_consulta(bool& achou_a_dll) {
  HMODULE m = LoadLibraryExW(L"nvapi64.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  // Reported apart from the result because abrir answers 1 for a missing library and 2 for one
  // without the entry point. The module is not freed, since the pointers taken from it are kept.
  achou_a_dll = m != nullptr;
  if (!m) return nullptr;
  return reinterpret_cast<nvapi::ConsultarInterface>(
      reinterpret_cast<void (*)()>(GetProcAddress(m, "nvapi_QueryInterface")));
}

template <class F>
F pedir(nvapi::ConsultarInterface consultar, std::string_view nome) {
  // The driver is asked by number, which id_de gives for the name; a function it lacks comes back
  // null and the caller must test it.
  return reinterpret_cast<F>(consultar(nvapi::id_de(nome)));
}

nvapi::Handle handle(std::uint64_t h) { return reinterpret_cast<nvapi::Handle>(static_cast<std::uintptr_t>(h)); }
std::uint64_t numero(nvapi::Handle h) { return reinterpret_cast<std::uintptr_t>(h); }

// A name for the driver in a zero-filled NvAPI_UnicodeString; false when it would not leave room for
// the terminating zero.
bool para_o_driver(std::string_view utf8, char16_t (&texto)[nvapi::UNIDADES_DO_TEXTO]) {
  std::fill(std::begin(texto), std::end(texto), u'\0');
  const std::u16string u = base::para_utf16(utf8);
  // The count is in UTF-16 units, so a character outside the basic plane takes two. With room for
  // 2048 units, a name of 2047 fits and one of 2048 is refused.
  if (u.size() >= nvapi::UNIDADES_DO_TEXTO) return false;
  std::copy(u.begin(), u.end(), texto);
  return true;
}
// One on the heap: 4 KiB each, off the caller's stack.
struct TextoNoHeap {
  // make_unique does not accept an array of known size, so the text is wrapped in a struct.
  nvapi::TextoUnicode t;
};

// The zero-filled records, with their versions.
std::unique_ptr<nvapi::AjusteNvdrs> ajuste_vazio() {
  // make_unique value-initialises the record, which gives the zeros. The driver reads versao to
  // know the layout, so it must be set before any call.
  auto a = std::make_unique<nvapi::AjusteNvdrs>();
  a->versao = nvapi::VERSAO_DO_AJUSTE;
  return a;
}
std::unique_ptr<nvapi::AplicacaoNvdrs> aplicacao_vazia() {
  auto a = std::make_unique<nvapi::AplicacaoNvdrs>();
  a->versao = nvapi::VERSAO_DA_APLICACAO;
  return a;
}

// Entries called without a null test must be marked Obrigatoria in nvapi::INTERFACES, so that
// abrir fails when one is absent. nome_do_ajuste is tested by its own method and the per-game
// group by por_jogo.
struct AcessoNvapi {
  nvapi::EnumerarPlacas enumerar_placas = nullptr;
  nvapi::CriarSessao criar_sessao = nullptr;
  nvapi::SoSessao destruir_sessao = nullptr;
  nvapi::SoSessao carregar_ajustes = nullptr;
  nvapi::SoSessao salvar_ajustes = nullptr;
  nvapi::PerfilBase perfil_base = nullptr;
  nvapi::LerAjuste ler_ajuste = nullptr;
  nvapi::GravarAjuste gravar_ajuste = nullptr;
  nvapi::RestaurarPadrao restaurar_padrao = nullptr;
  nvapi::NomeDoAjuste nome_do_ajuste = nullptr;
  // The per-game group: all five, or none.
  nvapi::AcharAplicacao achar_aplicacao = nullptr;
  nvapi::AcharPerfil achar_perfil = nullptr;
  nvapi::CriarPerfil criar_perfil = nullptr;
  nvapi::CriarAplicacao criar_aplicacao = nullptr;
  nvapi::ApagarPerfil apagar_perfil = nullptr;
};

// Published to v_ only when all three were found, so one check covers them.
struct FuncoesDeVibracao {
  nvapi::EnumerarTelas telas = nullptr;
  nvapi::Vibracao ler = nullptr;
  nvapi::Vibracao definir = nullptr;
};

class DriverNvidiaWin32 : public DriverNvidia {
 public:
  std::uint32_t carregar() override {
    // Threads that arrive together wait for the one running abrir. Its result is kept, good or
    // bad: a load that failed is not tried again.
    std::call_once(carregado_, [this] { carga_ = abrir(); });
    return carga_;
  }
  // One pointer stands for the group, because abrir copies the five together or not at all.
  bool tem_perfis_por_jogo() override { return pronto() && a_.achar_aplicacao; }

  StatusNvapi criar_sessao(SessaoNvidia& sessao) override {
    sessao = 0;
    if (!pronto()) return NVAPI_LIBRARY_NOT_FOUND;
    nvapi::Handle h = nullptr;
    const StatusNvapi r = a_.criar_sessao(&h);
    sessao = numero(h);
    return r;
  }
  StatusNvapi destruir_sessao(SessaoNvidia s) override {
    return pronto() ? a_.destruir_sessao(handle(s)) : NVAPI_LIBRARY_NOT_FOUND;
  }
  // A new session holds no settings until this call brings in the driver's.
  StatusNvapi carregar_ajustes(SessaoNvidia s) override {
    return pronto() ? a_.carregar_ajustes(handle(s)) : NVAPI_LIBRARY_NOT_FOUND;
  }
  // Changes to settings, profiles and applications stay in the session until this call saves them;
  // destroying the session first loses them.
  StatusNvapi salvar_ajustes(SessaoNvidia s) override {
    return pronto() ? a_.salvar_ajustes(handle(s)) : NVAPI_LIBRARY_NOT_FOUND;
  }
  StatusNvapi perfil_base(SessaoNvidia s, PerfilNvidiaDoDriver& perfil) override {
    perfil = 0;
    if (!pronto()) return NVAPI_LIBRARY_NOT_FOUND;
    nvapi::Handle h = nullptr;
    const StatusNvapi r = a_.perfil_base(handle(s), &h);
    perfil = numero(h);
    return r;
  }
  StatusNvapi ler_ajuste(SessaoNvidia s, PerfilNvidiaDoDriver p, std::uint32_t id, std::uint32_t& valor) override {
    AjusteLidoNvidia lido;
    const StatusNvapi r = ler_ajuste_com_origem(s, p, id, lido);
    // On failure valor keeps what the caller had, so a default can be set beforehand.
    if (r == NVAPI_OK) valor = lido.valor;
    return r;
  }
  StatusNvapi ler_ajuste_com_origem(SessaoNvidia s, PerfilNvidiaDoDriver p, std::uint32_t id,
                                    AjusteLidoNvidia& lido) override {
    if (!pronto()) return NVAPI_LIBRARY_NOT_FOUND;
    auto a = ajuste_vazio();
    const StatusNvapi r = a_.ler_ajuste(handle(s), handle(p), id, a.get());
    // The value is read as a 32-bit number without looking at the record's type, so id must name a
    // DWORD setting.
    if (r == NVAPI_OK) lido = {a->atual.u32, a->atual_e_predefinido != 0};
    return r;
  }
  StatusNvapi gravar_ajuste(SessaoNvidia s, PerfilNvidiaDoDriver p, std::uint32_t id, std::uint32_t valor) override {
    if (!pronto()) return NVAPI_LIBRARY_NOT_FOUND;
    auto a = ajuste_vazio();
    // Here the driver learns the setting from the record and not from an argument, as it does in
    // ler_ajuste, so id and type must both be filled in.
    a->id = id;
    a->tipo = nvapi::TIPO_DWORD;
    a->atual.u32 = valor;
    return a_.gravar_ajuste(handle(s), handle(p), a.get());
  }
  StatusNvapi restaurar_padrao(SessaoNvidia s, PerfilNvidiaDoDriver p, std::uint32_t id) override {
    return pronto() ? a_.restaurar_padrao(handle(s), handle(p), id) : NVAPI_LIBRARY_NOT_FOUND;
  }
  StatusNvapi nome_do_ajuste(std::uint32_t id, std::string& nome) override {
    if (!pronto()) return NVAPI_LIBRARY_NOT_FOUND;
    if (!a_.nome_do_ajuste) return NVAPI_NO_IMPLEMENTATION;
    auto texto = std::make_unique<TextoNoHeap>();
    const StatusNvapi r = a_.nome_do_ajuste(id, texto->t);
    if (r != NVAPI_OK) return r;
    const char16_t* inicio = texto->t;
    // The search ends with the array, so a name that fills it without a zero is still read within
    // bounds.
    nome = base::de_utf16(std::u16string_view(inicio, std::find(inicio, inicio + nvapi::UNIDADES_DO_TEXTO, u'\0') - inicio));
    return NVAPI_OK;
  }
  StatusNvapi achar_aplicacao(SessaoNvidia s, std::string_view aplicacao, PerfilNvidiaDoDriver& perfil) override {
    return perfil_por_nome(aplicacao, perfil, [&](const char16_t* nome, nvapi::Handle* h) {
      // The driver fills a whole application record, but only the profile handle is kept.
      auto dados = aplicacao_vazia();
      return a_.achar_aplicacao(handle(s), nome, h, dados.get());
    });
  }
  StatusNvapi achar_perfil(SessaoNvidia s, std::string_view nome, PerfilNvidiaDoDriver& perfil) override {
    return perfil_por_nome(nome, perfil,
                           [&](const char16_t* texto, nvapi::Handle* h) { return a_.achar_perfil(handle(s), texto, h); });
  }
  StatusNvapi criar_perfil(SessaoNvidia s, std::string_view nome, PerfilNvidiaDoDriver& perfil) override {
    perfil = 0;
    if (auto r = por_jogo()) return *r;
    auto dados = std::make_unique<nvapi::PerfilNvdrs>();
    dados->versao = nvapi::VERSAO_DO_PERFIL;
    // The name goes straight into the record before the driver is called, so one that is too long
    // creates nothing.
    if (!para_o_driver(nome, dados->nome)) return NVAPI_INVALID_ARGUMENT;
    nvapi::Handle h = nullptr;
    const StatusNvapi r = a_.criar_perfil(handle(s), dados.get(), &h);
    perfil = numero(h);
    return r;
  }
  StatusNvapi criar_aplicacao(SessaoNvidia s, PerfilNvidiaDoDriver p, std::string_view aplicacao) override {
    if (auto r = por_jogo()) return *r;
    auto dados = aplicacao_vazia();
    if (!para_o_driver(aplicacao, dados->nome)) return NVAPI_INVALID_ARGUMENT;
    return a_.criar_aplicacao(handle(s), handle(p), dados.get());
  }
  StatusNvapi apagar_perfil(SessaoNvidia s, PerfilNvidiaDoDriver p) override {
    if (auto r = por_jogo()) return *r;
    return a_.apagar_perfil(handle(s), handle(p));
  }
  StatusNvapi enumerar_gpus(std::uint32_t& quantas) override {
    quantas = 0;
    if (!pronto()) return NVAPI_LIBRARY_NOT_FOUND;
    // The driver writes handles into an array of this fixed size. Only their count is used, and it
    // is capped to the array's size.
    nvapi::Handle placas[nvapi::MAXIMO_DE_PLACAS] = {};
    std::uint32_t n = 0;
    const StatusNvapi r = a_.enumerar_placas(placas, &n);
    if (r == NVAPI_OK) quantas = std::min<std::uint32_t>(n, nvapi::MAXIMO_DE_PLACAS);
    return r;
  }

  bool carregar_vibracao() override {
    // Has its own flag and entry points, so vibrance can work on a driver where the settings group
    // failed to load, and the reverse.
    std::call_once(vibracao_carregada_, [this] { vibracao_ = abrir_vibracao(); });
    return vibracao_;
  }
  StatusNvapi tela_nvidia(std::uint32_t indice, TelaNvidia& tela) override {
    tela = 0;
    if (!vibracao_pronta()) return NVAPI_LIBRARY_NOT_FOUND;
    nvapi::Handle h = nullptr;
    const StatusNvapi r = v_.telas(indice, &h);
    tela = numero(h);
    return r;
  }
  StatusNvapi ler_vibracao(TelaNvidia tela, std::uint32_t saida, VibracaoNvidia& info) override {
    if (!vibracao_pronta()) return NVAPI_LIBRARY_NOT_FOUND;
    // The caller chooses the record's version and gets it back unchanged; the driver supplies the
    // other four fields. On failure info is left as it was.
    nvapi::VibracaoDigital d{info.versao, 0, 0, 0, 0};
    const StatusNvapi r = v_.ler(handle(tela), saida, &d);
    if (r == NVAPI_OK) info = {info.versao, d.atual, d.minimo, d.maximo, d.padrao};
    return r;
  }
  StatusNvapi definir_vibracao(TelaNvidia tela, std::uint32_t saida, const VibracaoNvidia& info) override {
    if (!vibracao_pronta()) return NVAPI_LIBRARY_NOT_FOUND;
    // The whole record is sent, limits and default included, so info needs the values of an
    // earlier ler_vibracao and not just a new level.
    nvapi::VibracaoDigital d{info.versao, info.atual, info.minimo, info.maximo, info.padrao};
    return v_.definir(handle(tela), saida, &d);
  }

 private:
  // 0 loaded, 1 no library, 2 the library did not answer; the entry points are kept only on 0.
  std::uint32_t abrir() {
    bool achou = false;
    const nvapi::ConsultarInterface consultar = abrir_consulta(achou);
    if (!achou) return 1;
    if (!consultar) return 2;
    const auto iniciar = pedir<nvapi::Inicializar>(consultar, "NvAPI_Initialize");
    // The library must be initialised before its other functions are used, so nothing more is
    // asked of it if this fails.
    if (!iniciar || iniciar() != NVAPI_OK) return 2;
    // Filled locally and copied to a_ at the end, so a failure on the way leaves no half-filled
    // set behind.
    AcessoNvapi a;
    // In the table's order, stopping at the first required one missing.
    for (const auto& i : nvapi::INTERFACES) {
      if (i.papel != Papel::Obrigatoria && i.papel != Papel::Opcional) continue;
      void* f = consultar(i.id);
      if (!f && i.papel == Papel::Obrigatoria) return 2;
      // A missing optional function is stored as null.
      guardar(a, i.id, f);
    }
    // Gathered apart because por_jogo tests only achar_aplicacao: if four of the five were found
    // and kept, the fifth would be called through a null pointer. One missing therefore discards
    // them all.
    AcessoNvapi jogo;
    bool inteiro = true;
    for (const auto& i : nvapi::INTERFACES) {
      if (i.papel != Papel::PorJogo) continue;
      void* f = consultar(i.id);
      if (!f) {
        inteiro = false;
        break;
      }
      guardar(jogo, i.id, f);
    }
    if (inteiro) {
      a.achar_aplicacao = jogo.achar_aplicacao;
      a.achar_perfil = jogo.achar_perfil;
      a.criar_perfil = jogo.criar_perfil;
      a.criar_aplicacao = jogo.criar_aplicacao;
      a.apagar_perfil = jogo.apagar_perfil;
    }
    a_ = a;
    return 0;
  }

  static void guardar(AcessoNvapi& a, std::uint32_t id, void* f) {
    // Takes the pointer type from the field it receives, so each case names only the destination.
    const auto como = [f]<class F>(F& destino) { destino = reinterpret_cast<F>(f); };
    // The numbers are computed at compile time to serve as case labels, so two names with the same
    // number would not compile.
    switch (id) {
      case nvapi::id_de("NvAPI_EnumPhysicalGPUs"): return como(a.enumerar_placas);
      case nvapi::id_de("NvAPI_DRS_CreateSession"): return como(a.criar_sessao);
      case nvapi::id_de("NvAPI_DRS_DestroySession"): return como(a.destruir_sessao);
      case nvapi::id_de("NvAPI_DRS_LoadSettings"): return como(a.carregar_ajustes);
      case nvapi::id_de("NvAPI_DRS_SaveSettings"): return como(a.salvar_ajustes);
      case nvapi::id_de("NvAPI_DRS_GetBaseProfile"): return como(a.perfil_base);
      case nvapi::id_de("NvAPI_DRS_GetSetting"): return como(a.ler_ajuste);
      case nvapi::id_de("NvAPI_DRS_SetSetting"): return como(a.gravar_ajuste);
      case nvapi::id_de("NvAPI_DRS_RestoreProfileDefaultSetting"): return como(a.restaurar_padrao);
      case nvapi::id_de("NvAPI_DRS_GetSettingNameFromId"): return como(a.nome_do_ajuste);
      case nvapi::id_de("NvAPI_DRS_FindApplicationByName"): return como(a.achar_aplicacao);
      case nvapi::id_de("NvAPI_DRS_FindProfileByName"): return como(a.achar_perfil);
      case nvapi::id_de("NvAPI_DRS_CreateProfile"): return como(a.criar_perfil);
      case nvapi::id_de("NvAPI_DRS_CreateApplication"): return como(a.criar_aplicacao);
      case nvapi::id_de("NvAPI_DRS_DeleteProfile"): return como(a.apagar_perfil);
      default: return;  // NvAPI_DRS_GetProfileInfo: resolved, never called
    }
  }

  bool abrir_vibracao() {
    bool achou = false;
    const nvapi::ConsultarInterface consultar = abrir_consulta(achou);
    // A missing library and a missing entry point both simply mean no vibrance, so achou is not
    // consulted.
    if (!consultar) return false;
    const auto iniciar = pedir<nvapi::Inicializar>(consultar, "NvAPI_Initialize");
    // Initialised here as well, because this group may be loaded without the settings group.
    if (!iniciar || iniciar() != NVAPI_OK) return false;
    FuncoesDeVibracao v;
    v.telas = pedir<nvapi::EnumerarTelas>(consultar, "NvAPI_EnumNvidiaDisplayHandle");
    v.ler = pedir<nvapi::Vibracao>(consultar, "NvAPI_GetDVCInfoEx");
    v.definir = pedir<nvapi::Vibracao>(consultar, "NvAPI_SetDVCLevelEx");
    if (!v.telas || !v.ler || !v.definir) return false;
    v_ = v;
    return true;
  }

  // The entry points are read only after the once-only load published them.
  bool pronto() { return carregar() == 0; }
  bool vibracao_pronta() { return carregar_vibracao(); }
  // A per-game lookup by a name for the driver: the profile it finds, 0 otherwise.
  template <class Chamar>
  StatusNvapi perfil_por_nome(std::string_view nome, PerfilNvidiaDoDriver& perfil, Chamar chamar) {
    // Cleared before the first return, so the caller does not keep an old profile after an error.
    perfil = 0;
    if (auto r = por_jogo()) return *r;
    auto texto = std::make_unique<TextoNoHeap>();
    if (!para_o_driver(nome, texto->t)) return NVAPI_INVALID_ARGUMENT;
    nvapi::Handle h = nullptr;
    const StatusNvapi r = chamar(texto->t, &h);
    perfil = numero(h);
    return r;
  }
  // Empty when the per-game group can be used, otherwise the status to return, which tells a
  // library that did not load from a driver without these functions.
  std::optional<StatusNvapi> por_jogo() {
    if (!pronto()) return NVAPI_LIBRARY_NOT_FOUND;
    if (!a_.achar_aplicacao) return NVAPI_NO_IMPLEMENTATION;
    return std::nullopt;
  }

  // The two flags make a_ and v_ unchanging once loaded, which is why the calls read them without
  // a lock.
  std::once_flag carregado_;
  std::uint32_t carga_ = 1;
  AcessoNvapi a_;
  std::once_flag vibracao_carregada_;
  bool vibracao_ = false;
  FuncoesDeVibracao v_;
};

}  // namespace

// Creating the object touches no library; the first call that needs the driver loads it.
std::shared_ptr<DriverNvidia> criar_driver_nvidia_win32() { return std::make_shared<DriverNvidiaWin32>(); }

}  // namespace quelmo::so::win32
