/*
 * Gives access to the NVIDIA, AMD and Intel driver libraries and puts recorded driver settings
 * back to their earlier values. Calls into a library run under a deadline on a thread that may
 * outlive the caller, so lambdas own what they capture and work that succeeds too late can be put
 * back. Each vendor's load outcome is remembered per library object, guarded by a turn queue taken
 * first and a mutex taken second. An NVIDIA undo opens a session, loads the settings, checks the
 * setting's name, writes and then saves; the AMD and Intel ones go through com_driver, which opens
 * the library on first use. The history supplies the previous values as text, and that text is
 * parsed before any driver call.
 */
#include "mudancas/drivers.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "base/textos.hpp"
#include "comandos/chamada_de_driver.hpp"
#include "mudancas/setters.hpp"
#include "so/log.hpp"
#include "so/plataforma.hpp"

namespace quelmo::mudancas {
namespace {

constexpr std::uint32_t ID_DO_LIMITADOR = ID_DO_LIMITADOR_NVIDIA;
constexpr std::uint32_t ID_DO_SMOOTH_MOTION = ID_DO_SMOOTH_MOTION_NVIDIA;
// Counted in UTF-16 units and exclusive: a name of 2047 units fits, one of 2048 does not.
constexpr std::size_t LIMITE_UTF16 = 2048;

// The key is what history records store, so changing one makes old records impossible to revert.
// The short English word is searched for in the driver's own name for the id, after that name is
// lowercased, so it must be written in lowercase here.
constexpr OpcaoDoDriver OPCOES[] = {
    {0x1057EB71, "energia", "Gerenciamento de energia: preferir desempenho máximo",
     "Impede a placa de baixar o clock entre um quadro e outro. Gasta mais energia e esquenta um pouco mais; em troca "
     "some o engasgo de quando a placa demora a acordar.",
     "power management", 1, true},
    {0x007BA09E, "latencia", "Modo de baixa latência: um quadro pré-renderizado",
     "Encurta a fila de quadros que o processador prepara adiantado. Menos atraso entre o movimento do mouse e a tela; "
     "em jogo mal vazezevdo pode custar alguns quadros por segundo.",
     "pre-rendered", 1, false},
    {0x00CE2691, "textura", "Filtragem de textura: desempenho",
     "Deixa a placa caprichar menos no filtro das texturas. Rende quadros e, em movimento, quase não dá para ver a "
     "diferença.",
     "texture filtering", 0x0000000A, false},
    {0x00A879CF, "vsync", "Sincronização vertical: desligada",
     "Solta os quadros assim que ficam prontos, sem esperar o monitor. Derruba bastante o atraso; em troca a imagem "
     "pode partir ao meio em cena de movimento rápido.",
     "vertical sync", 0x08416747, true},
    {0x00198FFF, "cache_shader", "Cache de shader: ligado",
     "Guarda em disco os shaders já compilados. Corta o engasgo dos primeiros minutos de jogo, que é o mais visível de "
     "todos.",
     "shader cache", 1, false},
    {0x00AC8497, "cache_shader_tamanho", "Tamanho do cache de shader: sem limite",
     "Com o cache cheio, o driver apaga shaders antigos e o jogo volta a compilar e engasgar onde já não engasgava. "
     "Sem limite, o cache ocupa mais espaço no disco do sistema.",
     "shader disk cache maximum size", 0xFFFFFFFF, false},
    {0x0064B541, "taxa_maxima", "Taxa de atualização preferida: a mais alta",
     "Em tela cheia, o jogo abre na maior taxa que o monitor aceita, e não numa menor que o jogo escolheu sozinho (60 "
     "Hz num monitor de 144 ou 180 Hz). Não muda nada na área de trabalho.",
     "preferred refresh rate", 1, false},
    {0x10444444, "escala_nis", "Escala do driver (NVIDIA Image Scaling)",
     "Para jogos em tela cheia: escolha no jogo uma resolução menor que a do monitor e o driver amplia com nitidez. O "
     "jogo desenha menos pixels e ganha FPS de verdade. Em janela sem bordas, use a escala do Frame Boost.",
     "quality upscaling", 1, false},
};

// Kept out of OPCOES so that it does not show up in the list of options or in
// achar_opcao_do_driver. Its value is 0 because the real number comes from each record's fps.
constexpr OpcaoDoDriver LIMITADOR{
    ID_DO_LIMITADOR, "limitador", "Limite de quadros por segundo",
    "Segura o jogo num número fixo de quadros por segundo. Baixa o FPS médio por definição — o QUELMO nunca aplica "
    "sozinho; serve para quem quer a placa mais fria ou um número estável.",
    "frame rate limiter", 0, true};

// Accepts a number only when it fills the whole text. "60" gives 60; "", "+60", " 60" and "60x"
// give nothing, and so does a number that does not fit T. A minus sign is accepted only for signed
// types.
template <class T>
std::optional<T> numero_exato(std::string_view t) {
  if (t.empty() || t.starts_with('+')) return std::nullopt;
  T v{};
  auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (ec != std::errc() || p != t.data() + t.size()) return std::nullopt;
  return v;
}

// One driver-settings session, closed on every path once it was opened.
class SessaoAberta {
 public:
  // Takes over a session that was already created, so it has to be built right after criar_sessao
  // succeeds. Copying is disabled because two owners would destroy the same session twice.
  SessaoAberta(so::DriverNvidia& d, so::SessaoNvidia s) : d_(d), s_(s) {}
  ~SessaoAberta() { d_.destruir_sessao(s_); }
  SessaoAberta(const SessaoAberta&) = delete;
  SessaoAberta& operator=(const SessaoAberta&) = delete;
  so::SessaoNvidia operator*() const { return s_; }

 private:
  so::DriverNvidia& d_;
  so::SessaoNvidia s_;
};

// Library loaded, session opened, settings loaded: the common start of every NVIDIA undo.
Resultado<so::SessaoNvidia> abrir_nvidia(so::DriverNvidia*& driver) {
  // `driver` is set only when the library is available, so the caller must test the result before
  // using it. The session comes back without an owner: the caller wraps it in SessaoAberta and
  // then loads the settings with carregar_na_sessao.
  const AcessoNvidia acesso = acesso_nvidia();
  if (acesso.estado != EstadoNvidia::Disponivel) return falha(nota_do_driver_nvidia(acesso.estado));
  driver = acesso.driver;
  so::SessaoNvidia s = 0;
  if (driver->criar_sessao(s) != so::NVAPI_OK)
    return falha(std::string("não consegui abrir a configuração do driver da NVIDIA."));
  return s;
}

Resultado<void> carregar_na_sessao(so::DriverNvidia& d, so::SessaoNvidia s) {
  if (d.carregar_ajustes(s) != so::NVAPI_OK)
    return falha(std::string("não consegui ler a configuração atual do driver da NVIDIA."));
  return {};
}

// Writes stay inside the session until this call, which is why a step that fails before it can
// report that nothing was changed.
Resultado<void> salvar_na_sessao(so::DriverNvidia& d, so::SessaoNvidia s) {
  if (d.salvar_ajustes(s) != so::NVAPI_OK)
    return falha(std::string("mudei a configuração mas o driver não deixou salvar. Rode o QUELMO como administrador."));
  return {};
}

std::string recusou(std::uint32_t id) {
  return fmt::format("o driver da NVIDIA recusou o ajuste {}. Nada foi alterado.", id_do_ajuste(id));
}

// A success promises a non-null option that has an id, so callers dereference both without testing
// again. Both failures happen before any session is opened.
Resultado<const OpcaoDoDriver*> opcao_com_id(std::string_view chave) {
  const OpcaoDoDriver* o = chave == LIMITADOR.chave ? &LIMITADOR : achar_opcao_do_driver(chave);
  if (!o) return falha(fmt::format("não conheço o ajuste de driver \"{}\".", base::citavel(chave)));
  if (!o->id)
    return falha(fmt::format("o ajuste \"{}\" não tem como voltar ao padrão, então o QUELMO não o aplica.", o->titulo));
  return o;
}

// The game's own profile is deleted when the program created it; nothing to delete is fine.
Resultado<void> apagar_perfil_criado(so::DriverNvidia& d, so::SessaoNvidia s, std::string_view executavel) {
  // The profile is looked up by the name the program gives its own profiles, not by application,
  // so a profile with another name that contains the same game is not deleted.
  const std::string nome = perfil_do_jogo(executavel);
  so::PerfilNvidiaDoDriver p = 0;
  if (d.achar_perfil(s, nome, p) != so::NVAPI_OK) return {};
  if (d.apagar_perfil(s, p) != so::NVAPI_OK)
    return falha(fmt::format("não consegui apagar o perfil \"{}\" do driver da NVIDIA.", nome));
  return {};
}

// ---- AMD and Intel: one state per run behind one lock, opened once ----

template <class Driver>
struct EstadoDoDriver {
  app::FilaDoDriver fila;  // taken before `m`, never while holding it
  std::mutex m;
  // Set when a call threw. From then on calls are refused until another library object takes this
  // one's place.
  bool quebrado = false;
  std::weak_ptr<Driver> driver;  // the library the kept outcome belongs to
  bool visto = false;
  bool nulo = false;  // the kept outcome is that of no library at all
  // Empty means not opened yet. 0 means opened, and any other value is the reason that the
  // vendor's note turns into text.
  std::optional<std::uint32_t> motivo;
  // Told apart by ownership, not by an address that may be reused.
  bool mesmo(const std::shared_ptr<Driver>& atual) const {
    if (!visto) return false;
    if (!atual) return nulo;
    // Neither side ordering before the other means both share one control block. The expired test
    // comes first because a dead library must not pass for the current one.
    return !nulo && !driver.expired() && !driver.owner_before(atual) && !atual.owner_before(driver);
  }
  // Everything learned from the previous library is dropped, including a broken state. The emptied
  // `motivo` makes the next call open the new library.
  void trocar(const std::shared_ptr<Driver>& atual) {
    driver = atual;
    visto = true;
    nulo = !atual;
    quebrado = false;
    motivo.reset();
  }
};

// The NVIDIA library's once-only load. Shared with the thread that loads it, which may outlive the run.
struct CargaNvidia {
  app::FilaDoDriver fila;  // taken before `m`, never while holding it
  std::mutex m;
  std::weak_ptr<so::DriverNvidia> de;  // the library the state belongs to
  bool visto = false;
  // Empty until a load has finished, even when its caller stopped waiting for it.
  std::optional<EstadoNvidia> estado;
  bool mesmo(const std::shared_ptr<so::DriverNvidia>& atual) const {
    // No case for a null library is needed here, as acesso_nvidia returns before it asks.
    return visto && !de.expired() && !de.owner_before(atual) && !atual.owner_before(de);
  }
};

// The run's access to each vendor library. Shared: a call's thread may outlive the run.
struct DriversDaExecucao {
  std::shared_ptr<EstadoDoDriver<so::DriverAmd>> adlx = std::make_shared<EstadoDoDriver<so::DriverAmd>>();
  std::shared_ptr<EstadoDoDriver<so::DriverIntel>> igcl = std::make_shared<EstadoDoDriver<so::DriverIntel>>();
  std::shared_ptr<CargaNvidia> nvidia = std::make_shared<CargaNvidia>();
};
DriversDaExecucao& drivers_da_execucao() {
  return so::plataforma().pertences.obter<DriversDaExecucao>([] { return std::make_shared<DriversDaExecucao>(); });
}
// Outside a run there is no library: a state of its own, kept by no one.
std::shared_ptr<EstadoDoDriver<so::DriverAmd>> estado_adlx() {
  // The fresh state goes with a null library, which com_driver turns into outcome 1, so outside a
  // run the answer is that there is no card.
  return so::ha_plataforma() ? drivers_da_execucao().adlx : std::make_shared<EstadoDoDriver<so::DriverAmd>>();
}
std::shared_ptr<EstadoDoDriver<so::DriverIntel>> estado_igcl() {
  return so::ha_plataforma() ? drivers_da_execucao().igcl : std::make_shared<EstadoDoDriver<so::DriverIntel>>();
}

// Already enabled and already initialized count as success, so a runtime that was started before
// does not read as a failure.
bool sucesso_adlx(so::ResultadoAdlx r) {
  return r == so::ADLX_OK || r == so::ADLX_ALREADY_ENABLED || r == so::ADLX_ALREADY_INITIALIZED;
}

// ADLX up to the 3D settings services, with one GPU kept (the first discrete one, else the first
// obtained): 0 opened, 1 no AMD card, 2 the runtime did not start. Every other GPU and the list go
// back to the runtime; nothing ends ADLX.
std::uint32_t abrir_biblioteca(so::DriverAmd& d) {
  // 1 is passed on as no card; any other non-zero answer becomes 2, so a 7 from the loader also
  // reads as a runtime that did not start.
  if (const std::uint32_t c = d.carregar(); c != 0) return c == 1 ? 1u : 2u;
  std::uint64_t versao = so::VERSAO_DA_ADLX, dela = 0;
  // Asks for the older of the two versions, so the runtime is not asked for one newer than it
  // reports. If it cannot tell its version, or says 0, the program's own is used.
  if (sucesso_adlx(d.versao_completa(dela)) && dela != 0) versao = std::min(versao, dela);
  if (!sucesso_adlx(d.inicializar(versao))) return 2;
  std::uint32_t quantas = 0;
  if (!sucesso_adlx(d.listar_gpus(quantas))) return 2;
  std::vector<std::uint32_t> obtidas;
  std::optional<std::uint32_t> discreta;
  for (std::uint32_t i = 0; i < quantas; ++i) {
    // A GPU that could not be obtained is skipped and stays out of `obtidas`, so it is neither
    // chosen nor released later.
    if (!sucesso_adlx(d.obter_gpu(i))) continue;
    obtidas.push_back(i);
    std::uint32_t tipo = so::GPUTYPE_UNDEFINED;
    // A GPU whose type cannot be read remains a candidate, but only as the fallback, since it does
    // not count as discrete.
    if (!sucesso_adlx(d.tipo_da_gpu(i, tipo))) tipo = so::GPUTYPE_UNDEFINED;
    if (!discreta && tipo == so::GPUTYPE_DISCRETE) discreta = i;
  }
  std::uint32_t motivo = 0;
  if (obtidas.empty()) {
    motivo = 1;
  } else {
    // Example: with GPU 0 integrated and 1 and 2 discrete, 1 is kept and 0 and 2 are released.
    // With no discrete one, 0 is kept.
    const std::uint32_t guardada = discreta.value_or(obtidas.front());
    for (std::uint32_t i : obtidas)
      if (i != guardada) d.soltar_gpu(i);
    // On success the chosen GPU stays held for the calls that follow. On failure no later call
    // will use it, so it is released as well.
    if (!sucesso_adlx(d.servicos_3d(guardada))) {
      d.soltar_gpu(guardada);
      motivo = 2;
    }
  }
  // Reached on each path after the list was obtained, and after the unwanted GPUs were released.
  d.soltar_lista_de_gpus();
  return motivo;
}

// The Intel library up to its first non-null adapter: 0 opened, 1 no Intel adapter, 2 no answer.
std::uint32_t abrir_biblioteca(so::DriverIntel& d) {
  if (const std::uint32_t c = d.carregar(); c != 0) return c == 1 ? 1u : 2u;
  if (d.iniciar() != so::CTL_RESULT_SUCCESS) return 2;
  std::uint32_t quantos = 0;
  // A failed count is treated like a count of zero and reads as no Intel adapter, while a failed
  // listing after a good count reads as no answer.
  if (d.contar_adaptadores(quantos) != so::CTL_RESULT_SUCCESS || quantos == 0) return 1;
  std::vector<so::AdaptadorIntel> adaptadores;
  if (d.listar_adaptadores(quantos, adaptadores) != so::CTL_RESULT_SUCCESS) return 2;
  // Only the first `quantos`: a longer answer is not read past what was asked.
  if (adaptadores.size() > quantos) adaptadores.resize(quantos);
  const auto it = std::find_if(adaptadores.begin(), adaptadores.end(), [](so::AdaptadorIntel a) { return a != 0; });
  if (it == adaptadores.end()) return 1;
  d.usar_adaptador(*it);
  return 0;
}

// What one call into a vendor library came to, on the thread that made it.
struct SaidaDoDriver {
  Resultado<void> resultado;
  // Kept apart from a plain failure: a refused setting leaves the library usable, a throw marks it
  // broken.
  bool lancou = false;
  std::optional<std::uint32_t> aberta;  // the open's outcome, when this call opened the library
};

// Runs `f` in the vendor's turn with the opened library, under the calls' deadline: a call that does
// not answer fails with `sem_resposta`; the vendor then answers `sem_resposta` at once until that call
// returns, and a late success is put back by `se_atrasar`. A holder that throws leaves the access
// broken. `f` and `se_atrasar` must own what they use.
template <class Driver>
Resultado<void> com_driver(const std::shared_ptr<EstadoDoDriver<Driver>>& estado, const std::shared_ptr<Driver>& atual,
                           std::string_view travou,
                           std::string_view sem_resposta, std::string (*nota)(std::uint32_t),
                           std::function<Resultado<void>(Driver&)> f, std::function<void(Driver&)> se_atrasar = {}) {
  EstadoDoDriver<Driver>& e = *estado;
  // The turn is held until this function returns, so calls from different threads into the same
  // vendor's library go one at a time. It is taken before `m`, in the order the state requires.
  auto vez = e.fila.tomar();
  bool abrir = false;
  {
    std::lock_guard g(e.m);
    // A platform installed later (tests, a restart of the seam) is a library of its own, lock state included.
    if (!e.mesmo(atual)) {
      e.trocar(atual);
      vez.nova_biblioteca();
    }
    // These checks answer without calling the library: first a broken access, then a call that is
    // still out, then an open that is known to have failed.
    if (e.quebrado) return falha(std::string(travou));
    if (!vez.livre()) return falha(std::string(sem_resposta));
    // No library object counts as no card. This also guarantees that `atual` is not null once the
    // code below dereferences it.
    if (!atual) e.motivo = 1u;
    if (e.motivo && *e.motivo != 0) return falha(nota(*e.motivo));
    // The first caller opens the library inside its own call, so one deadline covers both the open
    // and `f`.
    abrir = !e.motivo;
  }
  // What a call's outcome leaves on the vendor's state (`m` held): the open's outcome, a throw.
  const auto guardar = [](EstadoDoDriver<Driver>& s, const SaidaDoDriver& d) {
    if (d.aberta) s.motivo = d.aberta;
    if (d.lancou) s.quebrado = true;
  };
  // `m` is not held during the call, because the late handler below locks it from the other
  // thread. The library, the state and both functions are captured by value, so they live as long
  // as that thread needs them.
  auto saida = vez.template com_prazo<SaidaDoDriver>(
      PRAZO_DA_CHAMADA_DE_DRIVER,
      [atual, abrir, nota, f = std::move(f)](const std::function<bool()>&) {
        SaidaDoDriver d;
        try {
          if (abrir) d.aberta = abrir_biblioteca(*atual);
          // An empty `aberta` means the library was opened by an earlier call, and `f` runs right
          // away. If this call's open failed, `f` is skipped and the reason's text is returned.
          d.resultado = d.aberta && *d.aberta != 0 ? Resultado<void>(falha(nota(*d.aberta))) : f(*atual);
        } catch (...) {
          d.lancou = true;
        }
        return d;
      },
      [atual, slot = estado, guardar, se_atrasar = std::move(se_atrasar)](SaidaDoDriver& d) {
        // Only a late success needs putting back: the caller was told that nothing changed, so
        // what did change has to be reversed. A throw while doing so marks the access as broken
        // too.
        if (!d.lancou && d.resultado && se_atrasar) {
          try {
            se_atrasar(*atual);
          } catch (...) {
            d.lancou = true;
          }
        }
        std::lock_guard gs(slot->m);
        // By now the state may belong to another library; the late outcome is dropped then, so
        // that it does not describe the wrong one.
        if (slot->mesmo(atual)) guardar(*slot, d);
      });
  // An empty result means the deadline passed. The state is not touched here, as the late handler
  // will store the outcome.
  if (!saida) return falha(std::string(sem_resposta));
  std::lock_guard g(e.m);
  guardar(e, *saida);
  if (saida->lancou) return falha(std::string(travou));
  return saida->resultado;
}

constexpr std::string_view SEM_RESPOSTA_AMD = "o driver AMD não respondeu a tempo. Nada foi alterado.";
constexpr std::string_view SEM_RESPOSTA_INTEL = "o driver Intel não respondeu a tempo. Nada foi alterado.";

std::string nota_amd(std::uint32_t motivo) {
  // The cast relies on the enum following the outcomes of abrir_biblioteca: 0 available, 1 no
  // card, 2 did not load. Anything above 2 reads as did not load.
  return nota_do_driver_amd(motivo <= 2 ? static_cast<EstadoAmd>(motivo) : EstadoAmd::NaoCarregou);
}

std::string nota_intel(std::uint32_t motivo) {
  return nota_do_driver_intel(motivo <= 2 ? static_cast<EstadoIntel>(motivo) : EstadoIntel::NaoCarregou);
}

// The state, opening the library on first use under the calls' deadline, as any other call: an open
// that does not answer reads as NaoCarregou and leaves the lock (its late outcome is kept when it comes).
template <class Driver>
std::uint32_t motivo_de(const std::shared_ptr<EstadoDoDriver<Driver>>& estado, const std::shared_ptr<Driver>& atual,
                        std::string_view travou, std::string_view sem_resposta, std::string (*nota)(std::uint32_t)) {
  EstadoDoDriver<Driver>& e = *estado;
  {
    // A known outcome is answered without taking the turn, so asking for the state does not wait
    // behind another caller's driver call.
    std::lock_guard g(e.m);
    if (e.mesmo(atual) && e.quebrado) return 2;
    if (e.mesmo(atual) && e.motivo) return *e.motivo;
  }
  // A first open still out answers at once, and reads as not loaded.
  (void)com_driver<Driver>(estado, atual, travou, sem_resposta, nota, [](Driver&) -> Resultado<void> { return {}; });
  // The answer is read from the state and not from the call's result, which carries text rather
  // than the number. `motivo` is still empty if the open did not answer in time.
  std::lock_guard g(e.m);
  if (e.quebrado || !e.motivo) return 2;
  return *e.motivo;
}

}  // namespace

// ---- Shared pieces ----

std::string_view nome_do_estado_amd(EstadoAmd e) {
  return e == EstadoAmd::Disponivel ? "Disponivel" : e == EstadoAmd::SemPlacaAmd ? "SemPlacaAmd" : "NaoCarregou";
}
std::string nota_do_driver_amd(EstadoAmd e) {
  if (e == EstadoAmd::Disponivel) return "Encontrei o driver da AMD. Cada ajuste volta ao que era pelo Desfazer.";
  if (e == EstadoAmd::SemPlacaAmd) return "Estes ajustes são para placas AMD Radeon.";
  return "Encontrei uma placa AMD, mas o driver não respondeu ao QUELMO. Atualize o AMD Software: Adrenalin Edition "
         "e tente de novo. Nada foi alterado.";
}
std::string_view nome_do_estado_intel(EstadoIntel e) {
  return e == EstadoIntel::Disponivel ? "Disponivel" : e == EstadoIntel::SemPlacaIntel ? "SemPlacaIntel" : "NaoCarregou";
}
std::string nota_do_driver_intel(EstadoIntel e) {
  if (e == EstadoIntel::Disponivel) return "Encontrei o driver da Intel. Cada ajuste volta ao que era pelo Desfazer.";
  if (e == EstadoIntel::SemPlacaIntel) return "Estes ajustes são para placas de vídeo Intel.";
  return "Encontrei uma placa Intel, mas o driver não respondeu ao QUELMO. Atualize o driver da Intel (Intel Graphics "
         "Software) e tente de novo. Nada foi alterado.";
}

EstadoAmd estado_da_adlx() {
  // Without a platform the pointer is null and the state reads as no AMD card, so this can be
  // called at any time.
  const auto atual = so::ha_plataforma() ? so::plataforma().driver_amd : nullptr;
  const std::uint32_t m = motivo_de(estado_adlx(), atual, "o acesso ao driver AMD travou", SEM_RESPOSTA_AMD, nota_amd);
  return m <= 2 ? static_cast<EstadoAmd>(m) : EstadoAmd::NaoCarregou;
}
EstadoIntel estado_da_igcl() {
  const auto atual = so::ha_plataforma() ? so::plataforma().driver_intel : nullptr;
  const std::uint32_t m =
      motivo_de(estado_igcl(), atual, "o acesso ao driver Intel travou", SEM_RESPOSTA_INTEL, nota_intel);
  return m <= 2 ? static_cast<EstadoIntel>(m) : EstadoIntel::NaoCarregou;
}

Resultado<void> com_adlx(std::function<Resultado<void>(so::DriverAmd&)> f,
                         std::function<void(so::DriverAmd&)> se_atrasar) {
  // This shared pointer travels with the call and keeps the library alive even if the platform is
  // replaced while the call is out.
  const auto atual = so::ha_plataforma() ? so::plataforma().driver_amd : nullptr;
  return com_driver<so::DriverAmd>(estado_adlx(), atual, "o acesso ao driver AMD travou", SEM_RESPOSTA_AMD, nota_amd,
                                   std::move(f), std::move(se_atrasar));
}
Resultado<void> com_igcl(std::function<Resultado<void>(so::DriverIntel&)> f,
                         std::function<void(so::DriverIntel&)> se_atrasar) {
  const auto atual = so::ha_plataforma() ? so::plataforma().driver_intel : nullptr;
  return com_driver<so::DriverIntel>(estado_igcl(), atual, "o acesso ao driver Intel travou", SEM_RESPOSTA_INTEL,
                                     nota_intel, std::move(f), std::move(se_atrasar));
}

std::span<const OpcaoDoDriver> opcoes_do_driver_nvidia() { return OPCOES; }

// The match is exact, including case. The result points into the static table, so it can be kept
// and captured by a thread that outlives the caller.
const OpcaoDoDriver* achar_opcao_do_driver(std::string_view chave) {
  for (const auto& o : OPCOES)
    if (o.chave == chave) return &o;
  return nullptr;
}

const OpcaoDoDriver& opcao_do_limitador() { return LIMITADOR; }

// Padded to eight digits, so 0x7BA09E is shown as 0x007BA09E.
std::string id_do_ajuste(std::uint32_t id) { return fmt::format("0x{:08X}", id); }

// Counts UTF-16 units, not bytes: an accented letter such as é is two bytes in UTF-8 but one unit,
// and most emoji are four bytes but two units.
bool curto_para_o_driver(std::string_view nome) { return base::para_utf16(nome).size() < LIMITE_UTF16; }

// Undo finds and deletes the program's own profiles by this exact text. Changing the format would
// leave profiles created earlier out of its reach.
std::string perfil_do_jogo(std::string_view executavel) { return fmt::format("QUELMO - {}", executavel); }

std::string_view nome_do_estado_nvidia(EstadoNvidia estado) {
  switch (estado) {
    case EstadoNvidia::Disponivel: return "Disponivel";
    case EstadoNvidia::SemPlacaNvidia: return "SemPlacaNvidia";
    case EstadoNvidia::NaoCarregou: break;
  }
  return "NaoCarregou";
}

std::string nota_do_driver_nvidia(EstadoNvidia estado) {
  switch (estado) {
    case EstadoNvidia::Disponivel:
      return "Encontrei o driver da NVIDIA. Os ajustes abaixo são aplicados no perfil global do driver, e cada um volta "
             "ao padrão de fábrica pelo \"Desfazer\".";
    case EstadoNvidia::SemPlacaNvidia:
      return "Estes ajustes são só para placas NVIDIA, e ainda não cobrimos placas AMD nem Intel. Não é problema no seu "
             "PC: é recurso que ainda não chegou.";
    case EstadoNvidia::NaoCarregou: break;
  }
  return "Encontrei uma placa NVIDIA, mas o driver não respondeu ao QUELMO. Atualize o driver da NVIDIA pelo GeForce "
         "Experience ou pelo site da NVIDIA e tente de novo. Nada foi alterado.";
}

// Numbers above 2 fall back to did not load, as with the other vendors.
std::string nota_do_driver_nvidia(std::uint32_t motivo) {
  return nota_do_driver_nvidia(motivo <= 2 ? static_cast<EstadoNvidia>(motivo) : EstadoNvidia::NaoCarregou);
}

AcessoNvidia acesso_nvidia() {
  // Once per library object: a platform installed later (tests, a restart of the seam) is a library
  // of its own, told apart by ownership, not by an address that may be reused. A failed load is not
  // tried again; one that does not answer in time reads as NaoCarregou until it does.
  std::shared_ptr<so::DriverNvidia> atual = so::ha_plataforma() ? so::plataforma().driver_nvidia : nullptr;
  if (!atual) return {};
  const std::shared_ptr<CargaNvidia> c = drivers_da_execucao().nvidia;
  // The driver pointer is filled in only with Disponivel, so callers may test the pointer alone.
  // It is a plain pointer and does not keep the library alive.
  const auto acesso = [&](EstadoNvidia e) -> AcessoNvidia {
    return {e == EstadoNvidia::Disponivel ? atual.get() : nullptr, e};
  };
  // Another caller's load is waited for in the turn, under its deadline.
  auto vez = c->fila.tomar();
  {
    std::lock_guard g(c->m);
    // Another library object gets its own first load: the old outcome is cleared, and the turn
    // forgets a call still out on the previous one.
    if (!c->mesmo(atual)) {
      c->de = atual;
      c->visto = true;
      c->estado.reset();
      vez.nova_biblioteca();
    }
    if (c->estado) return acesso(*c->estado);
  }
  // A load past its deadline: later callers do not wait for it again.
  if (!vez.livre()) return acesso(EstadoNvidia::NaoCarregou);
  // The lambda owns both the shared state and the library, since a load that hangs may finish long
  // after this function returned.
  const auto carregado = vez.com_prazo<EstadoNvidia>(PRAZO_DA_CHAMADA_DE_DRIVER, [c, atual](const std::function<bool()>&) {
    // Starts at 2 so that a throw, which skips the assignment, reads as did not load.
    std::uint32_t motivo = 2;
    // A library that throws while loading is one that did not load, for good.
    try {
      motivo = atual->carregar();
    } catch (...) {
    }
    const EstadoNvidia e = motivo <= 2 ? static_cast<EstadoNvidia>(motivo) : EstadoNvidia::NaoCarregou;
    // The loading thread stores the outcome itself. A load that finishes after the deadline is
    // therefore still found by the next caller, unless the state has passed to another library by
    // then.
    std::lock_guard g(c->m);
    if (c->mesmo(atual)) c->estado = e;
    return e;
  });
  if (!carregado) {
    base::anotar_no_log(base::NivelDoLog::Warn, "driver NVIDIA: a biblioteca não respondeu a tempo ao carregar");
    return acesso(EstadoNvidia::NaoCarregou);
  }
  return acesso(*carregado);
}

// Empty both when there is no usable driver and when the driver does not know the id. The name
// comes back in lowercase, ready to be searched for the words kept in the table.
std::optional<std::string> nome_do_ajuste_nvidia(std::uint32_t id) {
  const AcessoNvidia a = acesso_nvidia();
  std::string nome;
  if (!a.driver || a.driver->nome_do_ajuste(id, nome) != so::NVAPI_OK) return std::nullopt;
  return base::minusculas(nome);
}

// Guards against a driver in which the id belongs to another setting. For 0x00A879CF, for example,
// the name must contain "vertical sync"; otherwise the write is refused. A name that is empty or
// blank is refused as well, since it proves nothing.
Resultado<void> conferir_nome_do_ajuste_nvidia(const OpcaoDoDriver& opcao, std::uint32_t id) {
  const auto nome = nome_do_ajuste_nvidia(id);
  if (!nome || base::aparar_ascii(*nome).empty())
    return falha(fmt::format("recusei mexer em \"{}\": este driver não soube me dizer o nome do ajuste {}, e sem "
                             "conferir isso eu não escrevo.",
                             opcao.titulo, id_do_ajuste(id)));
  if (nome->find(opcao.palavra) == std::string::npos)
    return falha(fmt::format("recusei mexer em \"{}\": o driver chama o ajuste {} de \"{}\", e eu esperava algo com "
                             "\"{}\". Escrever assim mudaria uma opção que você não pediu.",
                             opcao.titulo, id_do_ajuste(id), *nome, opcao.palavra));
  return {};
}

// Same guard as for the table's options, with the fixed word "smooth", because Smooth Motion has
// no entry in OPCOES.
Resultado<void> conferir_nome_do_smooth_motion_nvidia() {
  const std::string id = id_do_ajuste(ID_DO_SMOOTH_MOTION);
  const auto nome = nome_do_ajuste_nvidia(ID_DO_SMOOTH_MOTION);
  if (!nome || base::aparar_ascii(*nome).empty())
    return falha(fmt::format("recusei ligar o Smooth Motion: este driver não soube me dizer o nome do ajuste {}, e sem "
                             "conferir isso eu não escrevo.",
                             id));
  if (nome->find("smooth") == std::string::npos)
    return falha(fmt::format("recusei ligar o Smooth Motion: neste driver o ajuste {} se chama \"{}\". Escrever assim "
                             "mudaria uma opção que você não pediu.",
                             id, *nome));
  return {};
}

// Requires a bare file name: "jogo.exe" and "JOGO.EXE" pass, while ".exe", "C:\jogo.exe", "
// jogo.exe" and "jogo" do not. The length limit counts code points, so accented names are not cut
// short by their byte size. The no-break space is tested as a string because in UTF-8 it takes
// more than one char.
Resultado<void> conferir_nome_do_executavel(std::string_view nome) {
  const auto branco = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
  const bool ok = !nome.empty() && !branco(nome.front()) && !branco(nome.back()) &&
                  !nome.starts_with("\u00A0") && !nome.ends_with("\u00A0") &&
                  base::contar_pontos_de_codigo(nome) <= 260 && nome.size() > 4 &&
                  base::iguais_sem_caixa_ascii(nome.substr(nome.size() - 4), ".exe") &&
                  nome.find_first_of("\\/:*\"?<>|") == std::string_view::npos &&
                  std::none_of(nome.begin(), nome.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
  if (!ok)
    return falha(fmt::format("\"{}\" não é o nome do arquivo de um jogo. O limite fica amarrado ao nome do executável, "
                             "como FiveM_GTAProcess.exe.",
                             base::citavel(nome)));
  return {};
}

namespace {
// Must cover the same record types as perfil_criado_de. The code below dereferences one on the
// strength of the other having answered, so a type added to one belongs in both.
const std::string* executavel_de_perfil(const ChangeRecord& m) {
  if (const auto* l = std::get_if<LimiteNvidia>(&m)) return &l->executavel;
  if (const auto* s = std::get_if<SmoothMotionNvidia>(&m)) return &s->executavel;
  return nullptr;
}
bool* perfil_criado_de(ChangeRecord& m) {
  if (auto* l = std::get_if<LimiteNvidia>(&m)) return &l->perfil_criado;
  if (auto* s = std::get_if<SmoothMotionNvidia>(&m)) return &s->perfil_criado;
  return nullptr;
}
}  // namespace

// A frame limit and a Smooth Motion record for the same game can share one driver profile, and
// only the record that created it is marked. Undoing that record deletes the whole profile, and
// the other setting with it. The mark is moved to the other record first, so this undo restores
// just its own setting and the last one deletes the profile.
Resultado<void> passar_perfil_nvidia_antes_de_desfazer(std::string_view id, HistoricoCarregado& h) {
  auto it = std::find_if(h.entradas.begin(), h.entradas.end(),
                         [&](const AppliedOptimization& e) { return e.optimization_id == id; });
  if (it == h.entradas.end()) return {};
  for (auto& m : it->changes) {
    bool* criado = perfil_criado_de(m);
    // A record that did not create its profile has nothing to hand over, since its undo does not
    // delete one.
    if (!criado || !*criado) continue;
    const std::string exe = *executavel_de_perfil(m);
    for (auto& outra : h.entradas) {
      if (&outra == &*it) continue;
      for (auto& n : outra.changes) {
        const std::string* e = executavel_de_perfil(n);
        if (!e || !base::iguais_sem_caixa(*e, exe)) continue;
        *criado = false;
        *perfil_criado_de(n) = true;
        // If the save fails, both marks go back, so the history in memory matches the file again.
        // The error then stops the undo before the driver is touched.
        if (auto r = gravar_historico(h); !r) {
          *criado = true;
          *perfil_criado_de(n) = false;
          return falha(std::move(r.error()));
        }
        return {};
      }
    }
  }
  return {};
}

// Reads "0" or "1", optionally followed by a colon and a number. "1" is on with no number and
// "0:60" is off with 60; "2", "1x" and "1:" are unreadable. Unreadable text gives an empty result,
// not a default, so the undo can refuse it.
std::optional<ValorAnteriorAmd> ler_valor_anterior_amd(std::string_view texto) {
  const std::string_view t = base::aparar_ascii(texto);
  if (t.empty() || (t[0] != '0' && t[0] != '1')) return std::nullopt;
  ValorAnteriorAmd v{t[0] == '1', std::nullopt};
  if (t.size() == 1) return v;
  if (t[1] != ':') return std::nullopt;
  auto n = numero_exato<std::int32_t>(t.substr(2));
  if (!n) return std::nullopt;
  v.numero = *n;
  return v;
}

// ---- NVIDIA ----

namespace {

// A game's own profile: the application's, else the one the program names after it.
bool achar_perfil_do_jogo(so::DriverNvidia& d, so::SessaoNvidia s, std::string_view executavel,
                          std::string_view aplicacao, so::PerfilNvidiaDoDriver& p) {
  // A zero handle counts as not found even when the call succeeded, in both lookups.
  if (d.achar_aplicacao(s, aplicacao, p) == so::NVAPI_OK && p != 0) return true;
  return d.achar_perfil(s, perfil_do_jogo(executavel), p) == so::NVAPI_OK && p != 0;
}

// Writes back what a record's change had set, for an undo whose save landed after its caller gave
// up: the history still holds the entry, so the driver has to say the same. A deleted profile is
// made again with its application.
void reaplicar_nvidia(const ChangeRecord& registro) {
  // This runs after the caller has already returned, so there is no one to report to. Without a
  // driver or a session it just leaves; a failed write or save is logged below.
  const AcessoNvidia a = acesso_nvidia();
  if (!a.driver) return;
  so::DriverNvidia& d = *a.driver;
  so::SessaoNvidia s = 0;
  if (d.criar_sessao(s) != so::NVAPI_OK) return;
  SessaoAberta sessao(d, s);
  if (d.carregar_ajustes(s) != so::NVAPI_OK) return;
  const auto no_jogo = [&](std::string_view executavel, std::string_view aplicacao, std::uint32_t id,
                           std::uint32_t valor) {
    so::PerfilNvidiaDoDriver p = 0;
    // An undo that deleted the profile leaves nothing to write into. The profile is then made
    // again and the game attached to it, as otherwise the setting would not apply to that game.
    if (!achar_perfil_do_jogo(d, s, executavel, aplicacao, p)) {
      if (d.criar_perfil(s, perfil_do_jogo(executavel), p) != so::NVAPI_OK ||
          d.criar_aplicacao(s, p, aplicacao) != so::NVAPI_OK)
        return false;
    }
    return d.gravar_ajuste(s, p, id, valor) == so::NVAPI_OK;
  };
  // Stays false unless one of the branches below wrote its value, so a record that none of them
  // handled ends in the warning and not in a save.
  bool ok = false;
  if (const auto* r = std::get_if<DriverNvidia>(&registro)) {
    const OpcaoDoDriver* o = achar_opcao_do_driver(r->opcao);
    so::PerfilNvidiaDoDriver base = 0;
    // The record stores the earlier value, so the one to write again comes from the table.
    ok = o && o->id && d.perfil_base(s, base) == so::NVAPI_OK && d.gravar_ajuste(s, base, *o->id, o->valor) == so::NVAPI_OK;
  } else if (const auto* l = std::get_if<LimiteNvidia>(&registro)) {
    // The game is identified by its path when the record has one, as in reverter_limite_nvidia, so
    // that both reach the same profile.
    ok = no_jogo(l->executavel, l->caminho.value_or(l->executavel), ID_DO_LIMITADOR, l->fps);
  } else if (const auto* m = std::get_if<SmoothMotionNvidia>(&registro)) {
    ok = no_jogo(m->executavel, m->executavel, ID_DO_SMOOTH_MOTION, 1);
  }
  if (ok) ok = d.salvar_ajustes(s) == so::NVAPI_OK;
  if (!ok)
    base::anotar_no_log(base::NivelDoLog::Warn,
                        fmt::format("driver NVIDIA: um Desfazer atrasado mudou o driver e não consegui repor ({})",
                                    descrever_mudanca(registro)));
}

// The undo's session under the deadline; a late save is put back from the record.
Resultado<void> desfazer_com_prazo(ChangeRecord registro,
                                   std::function<Resultado<void>(so::DriverNvidia&, so::SessaoNvidia)> corpo) {
  // The second function runs only if the first one succeeds after the deadline. By then the undo
  // has been saved although the caller was told it failed, so the recorded setting is written
  // again.
  return com_prazo_nvidia(
      [corpo = std::move(corpo)](const std::function<bool()>& seguir) -> Resultado<void> {
        so::DriverNvidia* d = nullptr;
        auto s = abrir_nvidia(d);
        if (!s) return falha(s.error());
        SessaoAberta sessao(*d, *s);
        // Settings are loaded before `corpo` runs, because the save writes the session back and
        // the body edits what was loaded into it.
        if (auto ok = carregar_na_sessao(*d, *sessao); !ok) return ok;
        if (auto ok = corpo(*d, *sessao); !ok) return ok;
        // Last chance to give up without a trace: if the caller has stopped waiting, the session
        // is closed unsaved. A deadline that passes after this line is covered by the put-back
        // function.
        if (!seguir()) return falha(std::string(SEM_RESPOSTA_NVIDIA));
        return salvar_na_sessao(*d, *sessao);
      },
      [registro = std::move(registro)] { reaplicar_nvidia(registro); });
}

}  // namespace

// `f` runs on a thread of its own and may outlive this call, so it must own what it uses. `seguir`
// lets it ask, right before something permanent, whether its answer is still wanted.
Resultado<void> com_prazo_nvidia(std::function<Resultado<void>(const std::function<bool()>& seguir)> f,
                                 std::function<void()> se_atrasar) {
  auto r = app::com_prazo<Resultado<void>>(
      PRAZO_DA_CHAMADA_DE_DRIVER,
      [f = std::move(f)](const std::function<bool()>& seguir) -> Resultado<void> {
        // Exceptions are turned into failures on the thread where they happen, so the caller sees
        // a normal error and the late handler knows there is nothing to put back.
        try {
          return f(seguir);
        } catch (const std::exception& e) {
          return falha(fmt::format("o driver da NVIDIA falhou no meio da conversa ({}). Nada foi alterado.", e.what()));
        } catch (...) {
          return falha(std::string("o driver da NVIDIA falhou no meio da conversa. Nada foi alterado."));
        }
      },
      [se_atrasar = std::move(se_atrasar)](Resultado<void>& feito) {
        // A late failure saved nothing, so it needs no put-back.
        if (!feito || !se_atrasar) return;
        try {
          se_atrasar();
        } catch (...) {
          base::anotar_no_log(base::NivelDoLog::Warn, "driver NVIDIA: falhou ao repor uma escrita atrasada");
        }
      });
  if (!r) return falha(std::string(SEM_RESPOSTA_NVIDIA));
  return std::move(*r);
}

Resultado<void> reverter_driver_nvidia(const DriverNvidia& r) {
  auto opcao = opcao_com_id(r.opcao);
  if (!opcao) return falha(opcao.error());
  const OpcaoDoDriver* o = *opcao;
  // An empty number means there was no earlier value of the user's to write, and the undo asks the
  // driver for its default instead.
  const auto numero = ler_numero_anterior(r.valor_anterior);
  return desfazer_com_prazo(r, [o, numero](so::DriverNvidia& d, so::SessaoNvidia s) -> Resultado<void> {
    const std::uint32_t id = *o->id;
    so::PerfilNvidiaDoDriver base = 0;
    if (d.perfil_base(s, base) != so::NVAPI_OK)
      return falha(std::string("não consegui abrir o perfil global do driver da NVIDIA."));
    // Checked before either write, since restoring the default of the wrong id would also change a
    // setting that is not ours.
    if (auto ok = conferir_nome_do_ajuste_nvidia(*o, id); !ok) return ok;
    if (numero) {
      if (d.gravar_ajuste(s, base, id, *numero) != so::NVAPI_OK) return falha(recusou(id));
    } else if (d.restaurar_padrao(s, base, id) != so::NVAPI_OK) {
      return falha(fmt::format("não consegui devolver \"{}\" ao padrão do driver.", o->titulo));
    }
    return {};
  });
}

Resultado<void> reverter_perfil_nvidia(const PerfilNvidia& r) {
  if (auto ok = conferir_nome_do_executavel(r.executavel); !ok) return ok;
  if (!curto_para_o_driver(r.executavel) || !curto_para_o_driver(perfil_do_jogo(r.executavel)))
    return falha(std::string("o nome do executável é longo demais para o driver."));
  // All options are resolved before a session is opened, so one unknown key refuses the undo as a
  // whole and does not leave half of the settings restored.
  std::vector<std::pair<const OpcaoDoDriver*, std::optional<std::uint32_t>>> anteriores;
  for (const auto& [chave, anterior] : r.anteriores) {
    auto opcao = opcao_com_id(chave);
    if (!opcao) return falha(opcao.error());
    anteriores.emplace_back(*opcao, ler_numero_anterior(anterior));
  }
  // Set by the session thread, which may still run after a deadline.
  auto nada = std::make_shared<std::atomic<bool>>(false);
  auto feito = desfazer_com_prazo(r, [r, anteriores, nada](so::DriverNvidia& d, so::SessaoNvidia s) -> Resultado<void> {
    if (!d.tem_perfis_por_jogo()) return falha(std::string("este driver não oferece perfil por jogo."));
    // Deleting the profile removes the settings in it, so the earlier values are not needed on
    // this path.
    if (r.perfil_criado) return apagar_perfil_criado(d, s, r.executavel);
    so::PerfilNvidiaDoDriver perfil = 0;
    if (d.achar_aplicacao(s, r.executavel, perfil) != so::NVAPI_OK) {
      *nada = true;
      // The empty failure is a signal, not a message: it makes desfazer_com_prazo leave without
      // saving, and `nada` tells the code below that there was simply nothing to undo.
      return falha(std::string());
    }
    // A refusal in the middle returns before the save, so the options already written in this
    // session are dropped with it.
    for (const auto& [o, numero] : anteriores) {
      const std::uint32_t id = *o->id;
      if (numero) {
        if (d.gravar_ajuste(s, perfil, id, *numero) != so::NVAPI_OK) return falha(recusou(id));
      } else if (d.restaurar_padrao(s, perfil, id) != so::NVAPI_OK) {
        return falha(fmt::format("não consegui devolver \"{}\" ao padrão neste jogo.", o->titulo));
      }
    }
    return {};
  });
  // The game is no longer in a driver profile, so there is no setting left to restore and the undo
  // counts as done.
  if (!feito && *nada) return {};
  return feito;
}

Resultado<void> reverter_limite_nvidia(const LimiteNvidia& r) {
  if (auto ok = conferir_nome_do_executavel(r.executavel); !ok) return ok;
  // The limit may have been tied to the full path, and the driver has to be asked for the same
  // text. Records without a path fall back to the file name.
  const std::string aplicacao = r.caminho.value_or(r.executavel);
  if (!curto_para_o_driver(aplicacao)) return falha(std::string("o caminho do jogo é longo demais para o driver."));
  if (!curto_para_o_driver(perfil_do_jogo(r.executavel)))
    return falha(std::string("o nome do executável é longo demais para o driver."));
  const auto numero = ler_numero_anterior(r.valor_anterior);
  // Set by the session thread, which may still run after a deadline.
  auto nada = std::make_shared<std::atomic<bool>>(false);
  auto feito = desfazer_com_prazo(r, [r, aplicacao, numero, nada](so::DriverNvidia& d,
                                                                  so::SessaoNvidia s) -> Resultado<void> {
    if (auto ok = conferir_nome_do_ajuste_nvidia(LIMITADOR, ID_DO_LIMITADOR); !ok) return ok;
    if (!d.tem_perfis_por_jogo())
      return falha(std::string("este driver não oferece perfil por jogo, então não consegui desfazer o limite."));
    // The profile is deleted by a name built from the executable, even when the application itself
    // was registered by its path.
    if (r.perfil_criado) return apagar_perfil_criado(d, s, r.executavel);
    so::PerfilNvidiaDoDriver perfil = 0;
    if (d.achar_aplicacao(s, aplicacao, perfil) != so::NVAPI_OK) {
      *nada = true;
      return falha(std::string());
    }
    if (numero) {
      // Only the limiter is written, so other settings kept in the same game profile stay as they
      // are.
      if (d.gravar_ajuste(s, perfil, ID_DO_LIMITADOR, *numero) != so::NVAPI_OK) return falha(recusou(ID_DO_LIMITADOR));
    } else if (d.restaurar_padrao(s, perfil, ID_DO_LIMITADOR) != so::NVAPI_OK) {
      return falha(fmt::format("não consegui devolver o limite de \"{}\" ao padrão do driver.", r.executavel));
    }
    return {};
  });
  // Reads the flag only after a failure. It is atomic and shared because, after a deadline, the
  // session thread may still set it while this function returns.
  if (!feito && *nada) return {};
  return feito;
}

Resultado<void> reverter_smooth_motion_nvidia(const SmoothMotionNvidia& r) {
  if (auto ok = conferir_nome_do_executavel(r.executavel); !ok) return ok;
  if (!curto_para_o_driver(r.executavel)) return falha(std::string("o nome do executável é longo demais para o driver."));
  const auto numero = ler_numero_anterior(r.valor_anterior);
  // Set by the session thread, which may still run after a deadline.
  auto nada = std::make_shared<std::atomic<bool>>(false);
  auto feito = desfazer_com_prazo(r, [r, numero, nada](so::DriverNvidia& d, so::SessaoNvidia s) -> Resultado<void> {
    if (!d.tem_perfis_por_jogo()) return falha(std::string("este driver não oferece perfil por jogo."));
    // The name check comes before the profile is deleted too, so a driver that does not recognise
    // the setting is left untouched on both paths.
    if (auto ok = conferir_nome_do_smooth_motion_nvidia(); !ok) return ok;
    if (r.perfil_criado) return apagar_perfil_criado(d, s, r.executavel);
    so::PerfilNvidiaDoDriver perfil = 0;
    if (d.achar_aplicacao(s, r.executavel, perfil) != so::NVAPI_OK) {
      *nada = true;
      return falha(std::string());
    }
    if (numero) {
      if (d.gravar_ajuste(s, perfil, ID_DO_SMOOTH_MOTION, *numero) != so::NVAPI_OK)
        return falha(recusou(ID_DO_SMOOTH_MOTION));
    } else if (d.restaurar_padrao(s, perfil, ID_DO_SMOOTH_MOTION) != so::NVAPI_OK) {
      // With no earlier value recorded, restoring the default is what turns Smooth Motion off for
      // the game, as the message says.
      return falha(fmt::format("não consegui desligar o Smooth Motion de \"{}\".", r.executavel));
    }
    return {};
  });
  if (!feito && *nada) return {};
  return feito;
}

// ---- AMD ----

Resultado<void> reverter_driver_amd(const DriverAmd& r) {
  // Parsed before the driver is reached, so an unreadable record is refused without opening the
  // AMD library.
  const auto anterior = ler_valor_anterior_amd(r.valor_anterior);
  if (!anterior) return falha(fmt::format("o valor anterior de {} está ilegível no histórico", r.opcao));
  struct Recurso {
    std::string_view chave, nome;
    so::Recurso3dAmd recurso;
  };
  // Static because the lambda below keeps a pointer into this table and may run after the function
  // has returned. The keys are the ones stored in the history.
  static constexpr Recurso RECURSOS[] = {
      {"amd-antilag", "Radeon Anti-Lag", so::Recurso3dAmd::AntiLag},
      {"amd-afmf", "AMD Fluid Motion Frames", so::Recurso3dAmd::FluidMotionFrames},
      {"amd-frtc", "Frame Rate Target Control", so::Recurso3dAmd::FrameRateTargetControl},
      {"amd-rsr", "Radeon Super Resolution", so::Recurso3dAmd::RadeonSuperResolution},
  };
  const auto it = std::find_if(std::begin(RECURSOS), std::end(RECURSOS),
                               [&](const Recurso& x) { return x.chave == r.opcao; });
  if (it == std::end(RECURSOS)) return falha(fmt::format("não conheço o ajuste AMD \"{}\"", base::citavel(r.opcao)));
  return com_adlx([it, antes = *anterior](so::DriverAmd& d) -> Resultado<void> {
    if (!sucesso_adlx(d.obter_recurso(it->recurso))) return falha(fmt::format("{} sumiu do driver", it->nome));
    bool ok = true;
    // The number goes first and the switch second. For "1:60" that is 60 and then on; if the
    // driver refuses the number, the switch is not touched.
    if (antes.numero) ok = sucesso_adlx(d.definir_numero(it->recurso, *antes.numero));
    if (ok) ok = sucesso_adlx(d.ligar(it->recurso, antes.ligado));
    // Released whether or not the writes worked, so the result is kept in `ok` and not returned
    // early.
    d.soltar_recurso(it->recurso);
    if (!ok) return falha(fmt::format("o driver recusou devolver {}", it->nome));
    return {};
  });
}

// ---- Intel ----

Resultado<void> reverter_driver_intel(const DriverIntel& r) {
  // A view into the record, used only while parsing. What the later call needs is copied into
  // `pedido`.
  const std::string_view t = base::aparar_ascii(r.valor_anterior);
  std::vector<std::string_view> partes;
  // Splits at each colon and keeps empty parts, so "l:1:60" gives three parts and "e:" gives two,
  // the second one empty. The part count can then tell the two accepted forms apart.
  for (std::size_t i = 0;;) {
    const auto p = t.find(':', i);
    partes.push_back(t.substr(i, p == std::string_view::npos ? std::string_view::npos : p - i));
    if (p == std::string_view::npos) break;
    i = p + 1;
  }
  so::Pedido3dIntel pedido;
  // Makes the request a write; get_set_3d serves both directions.
  pedido.definir = true;
  bool forma_limite = false;
  if (partes.size() == 3 && partes[0] == "l" && (partes[1] == "0" || partes[1] == "1")) {
    auto n = numero_exato<std::int32_t>(partes[2]);
    if (!n) return falha(fmt::format("o valor anterior de {} está ilegível no histórico", r.opcao));
    forma_limite = true;
    pedido.recurso = so::CTL_3D_FEATURE_FRAME_LIMIT;
    pedido.tipo_de_valor = so::CTL_PROPERTY_VALUE_TYPE_INT32;
    // Packs two fields into one 64-bit value: the switch in the low half and the number in the
    // high half. "l:1:60" becomes 0x0000003C00000001.
    pedido.valor = static_cast<std::uint64_t>(partes[1] == "1" ? 1u : 0u) |
                   (static_cast<std::uint64_t>(static_cast<std::uint32_t>(*n)) << 32);
  } else if (partes.size() == 2 && partes[0] == "e") {
    auto n = numero_exato<std::uint32_t>(partes[1]);
    if (!n) return falha(fmt::format("o valor anterior de {} está ilegível no histórico", r.opcao));
    pedido.recurso = so::CTL_3D_FEATURE_LOW_LATENCY;
    pedido.tipo_de_valor = so::CTL_PROPERTY_VALUE_TYPE_ENUM;
    // The other form has no separate switch: "e:2" sends just 2.
    pedido.valor = *n;
  } else {
    return falha(fmt::format("o valor anterior de {} está ilegível no histórico", r.opcao));
  }
  // The form of the value has to match the option, so "intel-limite" with "e:1" is refused and a
  // latency value is not sent in place of a frame limit.
  const bool confere = (r.opcao == "intel-limite" && forma_limite) || (r.opcao == "intel-latencia" && !forma_limite);
  return com_igcl([confere, opcao = r.opcao, pedido](so::DriverIntel& d) mutable -> Resultado<void> {
    // Tested inside the call so that a missing card or a driver that does not answer is reported
    // first.
    if (!confere) return falha(fmt::format("o histórico de {} não confere com o ajuste", opcao));
    if (d.get_set_3d(pedido) != so::CTL_RESULT_SUCCESS) return falha(fmt::format("o driver Intel recusou devolver {}", opcao));
    return {};
  });
}

}  // namespace quelmo::mudancas
