#include "mudancas/drivers.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <mutex>

#include "base/textos.hpp"
#include "mudancas/setters.hpp"
#include "so/plataforma.hpp"

namespace quelmo::mudancas {
namespace {

constexpr std::uint32_t ID_DO_LIMITADOR = 0x10835002;
constexpr std::uint32_t ID_DO_SMOOTH_MOTION = 0xB0D384C0;
constexpr std::size_t LIMITE_UTF16 = 2048;

constexpr OpcaoDoDriver OPCOES[] = {
    {0x1057EB71, "energia", "Modo de gerenciamento de energia", "power"},
    {0x007BA09E, "latencia", "Modo de baixa latência", "frames"},
    {0x00CE2691, "textura", "Filtragem de textura - qualidade", "texture"},
    {0x00A879CF, "vsync", "Sincronização vertical", "sync"},
    {0x00198FFF, "cache_shader", "Cache de shaders", "shader"},
    {0x00AC8497, "cache_shader_tamanho", "Tamanho do cache de shaders", "shader"},
    {0x0064B541, "taxa_maxima", "Taxa de atualização preferida", "refresh"},
    {0x10444444, "escala_nis", "Nitidez de imagem (NIS)", "sharp"},
    {ID_DO_LIMITADOR, "limitador", "Limite de quadros por segundo", "limiter"},
};

bool curto_para_o_driver(std::string_view nome) { return base::para_utf16(nome).size() < LIMITE_UTF16; }

std::string perfil_do_jogo(std::string_view executavel) { return fmt::format("QUELMO - {}", executavel); }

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
  driver = so::ha_plataforma() ? so::driver_nvidia() : nullptr;
  const std::uint32_t motivo = driver ? driver->carregar() : 1;
  if (motivo != 0) return falha(nota_do_driver_nvidia(motivo));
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

Resultado<void> salvar_na_sessao(so::DriverNvidia& d, so::SessaoNvidia s) {
  if (d.salvar_ajustes(s) != so::NVAPI_OK)
    return falha(std::string("mudei a configuração mas o driver não deixou salvar. Rode o QUELMO como administrador."));
  return {};
}

std::string recusou(std::uint32_t id) {
  return fmt::format("o driver da NVIDIA recusou o ajuste {}. Nada foi alterado.", id_do_ajuste(id));
}

Resultado<const OpcaoDoDriver*> opcao_com_id(std::string_view chave) {
  const OpcaoDoDriver* o = achar_opcao_do_driver(chave);
  if (!o) return falha(fmt::format("não conheço o ajuste de driver \"{}\".", chave));
  if (!o->id)
    return falha(fmt::format("o ajuste \"{}\" não tem como voltar ao padrão, então o QUELMO não o aplica.", o->titulo));
  return o;
}

// The game's own profile is deleted when the program created it; nothing to delete is fine.
Resultado<void> apagar_perfil_criado(so::DriverNvidia& d, so::SessaoNvidia s, std::string_view executavel) {
  const std::string nome = perfil_do_jogo(executavel);
  so::PerfilNvidiaDoDriver p = 0;
  if (d.achar_perfil(s, nome, p) != so::NVAPI_OK) return {};
  if (d.apagar_perfil(s, p) != so::NVAPI_OK)
    return falha(fmt::format("não consegui apagar o perfil \"{}\" do driver da NVIDIA.", nome));
  return {};
}

// ---- AMD and Intel: one state per process behind one lock, opened once ----

template <class Driver>
struct EstadoDoDriver {
  std::mutex m;
  bool quebrado = false;
  Driver* driver = nullptr;  // the library the kept outcome belongs to
  std::optional<std::uint32_t> motivo;
};

EstadoDoDriver<so::DriverAmd>& estado_adlx() {
  static EstadoDoDriver<so::DriverAmd> e;
  return e;
}
EstadoDoDriver<so::DriverIntel>& estado_igcl() {
  static EstadoDoDriver<so::DriverIntel> e;
  return e;
}

// Runs `f` under the lock with the opened library; a holder that throws leaves the lock broken.
template <class Driver, class F>
Resultado<void> com_driver(EstadoDoDriver<Driver>& e, Driver* atual, std::string_view travou,
                           std::string (*nota)(std::uint32_t), F&& f) {
  std::lock_guard g(e.m);
  if (e.quebrado) return falha(std::string(travou));
  try {
    // A platform installed later (tests, a restart of the seam) is a library of its own.
    if (e.driver != atual || !e.motivo) {
      e.driver = atual;
      e.motivo = atual ? atual->abrir() : 1u;
    }
    if (*e.motivo != 0) return falha(nota(*e.motivo));
    return f(*atual);
  } catch (...) {
    e.quebrado = true;
    return falha(std::string(travou));
  }
}

std::string nota_amd(std::uint32_t motivo) {
  if (motivo == 1) return "Estes ajustes são para placas AMD Radeon.";
  return "Encontrei uma placa AMD, mas o driver não respondeu ao QUELMO. Atualize o AMD Software: Adrenalin Edition "
         "e tente de novo. Nada foi alterado.";
}

std::string nota_intel(std::uint32_t motivo) {
  if (motivo == 1) return "Estes ajustes são para placas de vídeo Intel.";
  return "Encontrei uma placa Intel, mas o driver não respondeu ao QUELMO. Atualize o driver da Intel (Intel Graphics "
         "Software) e tente de novo. Nada foi alterado.";
}

bool sucesso_adlx(so::ResultadoAdlx r) {
  return r == so::ADLX_OK || r == so::ADLX_ALREADY_ENABLED || r == so::ADLX_ALREADY_INITIALIZED;
}

}  // namespace

// ---- Shared pieces ----

const OpcaoDoDriver* achar_opcao_do_driver(std::string_view chave) {
  for (const auto& o : OPCOES)
    if (o.chave == chave) return &o;
  return nullptr;
}

std::string id_do_ajuste(std::uint32_t id) { return fmt::format("0x{:08X}", id); }

std::string nota_do_driver_nvidia(std::uint32_t motivo) {
  if (motivo == 1)
    return "Estes ajustes são só para placas NVIDIA, e ainda não cobrimos placas AMD nem Intel. Nada foi alterado.";
  if (motivo == 2)
    return "Encontrei uma placa NVIDIA, mas o driver não respondeu ao QUELMO. Atualize o driver da NVIDIA pelo "
           "GeForce Experience ou pelo site da NVIDIA e tente de novo. Nada foi alterado.";
  return "Encontrei o driver da NVIDIA. Os ajustes abaixo são aplicados no perfil global do driver, e cada um volta ao "
         "que era pelo Desfazer.";
}

Resultado<void> conferir_nome_do_ajuste_nvidia(const OpcaoDoDriver& opcao, std::uint32_t id) {
  so::DriverNvidia* d = so::ha_plataforma() ? so::driver_nvidia() : nullptr;
  std::string nome;
  if (!d || d->nome_do_ajuste(id, nome) != so::NVAPI_OK || base::aparar_ascii(nome).empty())
    return falha(fmt::format("recusei mexer em \"{}\": este driver não soube me dizer o nome do ajuste {}, e sem "
                             "conferir isso eu não escrevo.",
                             opcao.titulo, id_do_ajuste(id)));
  if (base::minusculas(nome).find(base::minusculas(opcao.palavra)) == std::string::npos)
    return falha(fmt::format("recusei mexer em \"{}\": o driver chama o ajuste {} de \"{}\", e eu esperava algo com "
                             "\"{}\". Escrever assim mudaria uma opção que você não pediu.",
                             opcao.titulo, id_do_ajuste(id), nome, opcao.palavra));
  return {};
}

Resultado<void> conferir_nome_do_executavel(std::string_view nome) {
  const bool ok = !nome.empty() && base::contar_pontos_de_codigo(nome) <= 260 && nome.size() > 4 &&
                  base::iguais_sem_caixa_ascii(nome.substr(nome.size() - 4), ".exe") &&
                  nome.find_first_of("\\/:\"?<>|") == std::string_view::npos &&
                  std::none_of(nome.begin(), nome.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
  if (!ok)
    return falha(fmt::format("\"{}\" não é o nome do arquivo de um jogo. O limite fica amarrado ao nome do executável, "
                             "como FiveM_GTAProcess.exe.",
                             nome));
  return {};
}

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

Resultado<void> reverter_driver_nvidia(const DriverNvidia& r) {
  auto opcao = opcao_com_id(r.opcao);
  if (!opcao) return falha(opcao.error());
  const std::uint32_t id = *(*opcao)->id;
  const auto numero = ler_numero_anterior(r.valor_anterior);
  so::DriverNvidia* d = nullptr;
  auto s = abrir_nvidia(d);
  if (!s) return falha(s.error());
  SessaoAberta sessao(*d, *s);
  if (auto ok = carregar_na_sessao(*d, *sessao); !ok) return ok;
  so::PerfilNvidiaDoDriver base = 0;
  if (d->perfil_base(*sessao, base) != so::NVAPI_OK)
    return falha(std::string("não consegui abrir o perfil global do driver da NVIDIA."));
  if (auto ok = conferir_nome_do_ajuste_nvidia(**opcao, id); !ok) return ok;
  if (numero) {
    if (d->gravar_ajuste(*sessao, base, id, *numero) != so::NVAPI_OK) return falha(recusou(id));
  } else if (d->restaurar_padrao(*sessao, base, id) != so::NVAPI_OK) {
    return falha(fmt::format("não consegui devolver \"{}\" ao padrão do driver.", (*opcao)->titulo));
  }
  return salvar_na_sessao(*d, *sessao);
}

Resultado<void> reverter_perfil_nvidia(const PerfilNvidia& r) {
  if (auto ok = conferir_nome_do_executavel(r.executavel); !ok) return ok;
  if (!curto_para_o_driver(r.executavel) || !curto_para_o_driver(perfil_do_jogo(r.executavel)))
    return falha(std::string("o nome do executável é longo demais para o driver."));
  so::DriverNvidia* d = nullptr;
  auto s = abrir_nvidia(d);
  if (!s) return falha(s.error());
  SessaoAberta sessao(*d, *s);
  if (auto ok = carregar_na_sessao(*d, *sessao); !ok) return ok;
  if (!d->tem_perfis_por_jogo()) return falha(std::string("este driver não oferece perfil por jogo."));
  if (r.perfil_criado) {
    if (auto ok = apagar_perfil_criado(*d, *sessao, r.executavel); !ok) return ok;
  } else {
    so::PerfilNvidiaDoDriver perfil = 0;
    if (d->achar_aplicacao(*sessao, r.executavel, perfil) != so::NVAPI_OK) return {};
    for (const auto& [chave, anterior] : r.anteriores) {
      auto opcao = opcao_com_id(chave);
      if (!opcao) return falha(opcao.error());
      const std::uint32_t id = *(*opcao)->id;
      if (const auto numero = ler_numero_anterior(anterior)) {
        if (d->gravar_ajuste(*sessao, perfil, id, *numero) != so::NVAPI_OK) return falha(recusou(id));
      } else if (d->restaurar_padrao(*sessao, perfil, id) != so::NVAPI_OK) {
        return falha(fmt::format("não consegui devolver \"{}\" ao padrão neste jogo.", (*opcao)->titulo));
      }
    }
  }
  return salvar_na_sessao(*d, *sessao);
}

Resultado<void> reverter_limite_nvidia(const LimiteNvidia& r) {
  if (auto ok = conferir_nome_do_executavel(r.executavel); !ok) return ok;
  const std::string aplicacao = r.caminho.value_or(r.executavel);
  if (!curto_para_o_driver(aplicacao)) return falha(std::string("o caminho do jogo é longo demais para o driver."));
  if (!curto_para_o_driver(perfil_do_jogo(r.executavel)))
    return falha(std::string("o nome do executável é longo demais para o driver."));
  const auto numero = ler_numero_anterior(r.valor_anterior);
  so::DriverNvidia* d = nullptr;
  auto s = abrir_nvidia(d);
  if (!s) return falha(s.error());
  SessaoAberta sessao(*d, *s);
  if (auto ok = carregar_na_sessao(*d, *sessao); !ok) return ok;
  if (auto ok = conferir_nome_do_ajuste_nvidia(*achar_opcao_do_driver("limitador"), ID_DO_LIMITADOR); !ok) return ok;
  if (!d->tem_perfis_por_jogo())
    return falha(std::string("este driver não oferece perfil por jogo, então não consegui desfazer o limite."));
  if (r.perfil_criado) {
    if (auto ok = apagar_perfil_criado(*d, *sessao, r.executavel); !ok) return ok;
  } else {
    so::PerfilNvidiaDoDriver perfil = 0;
    if (d->achar_aplicacao(*sessao, aplicacao, perfil) != so::NVAPI_OK) return {};
    if (numero) {
      if (d->gravar_ajuste(*sessao, perfil, ID_DO_LIMITADOR, *numero) != so::NVAPI_OK)
        return falha(recusou(ID_DO_LIMITADOR));
    } else if (d->restaurar_padrao(*sessao, perfil, ID_DO_LIMITADOR) != so::NVAPI_OK) {
      return falha(fmt::format("não consegui devolver o limite de \"{}\" ao padrão do driver.", r.executavel));
    }
  }
  return salvar_na_sessao(*d, *sessao);
}

Resultado<void> reverter_smooth_motion_nvidia(const SmoothMotionNvidia& r) {
  if (auto ok = conferir_nome_do_executavel(r.executavel); !ok) return ok;
  if (!curto_para_o_driver(r.executavel)) return falha(std::string("o nome do executável é longo demais para o driver."));
  const auto numero = ler_numero_anterior(r.valor_anterior);
  so::DriverNvidia* d = nullptr;
  auto s = abrir_nvidia(d);
  if (!s) return falha(s.error());
  SessaoAberta sessao(*d, *s);
  if (auto ok = carregar_na_sessao(*d, *sessao); !ok) return ok;
  if (!d->tem_perfis_por_jogo()) return falha(std::string("este driver não oferece perfil por jogo."));
  so::PerfilNvidiaDoDriver perfil = 0;
  if (d->achar_aplicacao(*sessao, r.executavel, perfil) != so::NVAPI_OK) return {};
  if (numero) {
    if (d->gravar_ajuste(*sessao, perfil, ID_DO_SMOOTH_MOTION, *numero) != so::NVAPI_OK)
      return falha(recusou(ID_DO_SMOOTH_MOTION));
  } else if (d->restaurar_padrao(*sessao, perfil, ID_DO_SMOOTH_MOTION) != so::NVAPI_OK) {
    return falha(fmt::format("não consegui desligar o Smooth Motion de \"{}\".", r.executavel));
  }
  return salvar_na_sessao(*d, *sessao);
}

// ---- AMD ----

Resultado<void> reverter_driver_amd(const DriverAmd& r) {
  const auto anterior = ler_valor_anterior_amd(r.valor_anterior);
  if (!anterior) return falha(fmt::format("o valor anterior de {} está ilegível no histórico", r.opcao));
  struct Recurso {
    std::string_view chave, nome;
    so::Recurso3dAmd recurso;
  };
  static constexpr Recurso RECURSOS[] = {
      {"amd-antilag", "Radeon Anti-Lag", so::Recurso3dAmd::AntiLag},
      {"amd-afmf", "AMD Fluid Motion Frames", so::Recurso3dAmd::FluidMotionFrames},
      {"amd-frtc", "Frame Rate Target Control", so::Recurso3dAmd::FrameRateTargetControl},
      {"amd-rsr", "Radeon Super Resolution", so::Recurso3dAmd::RadeonSuperResolution},
  };
  const auto it = std::find_if(std::begin(RECURSOS), std::end(RECURSOS),
                               [&](const Recurso& x) { return x.chave == r.opcao; });
  if (it == std::end(RECURSOS)) return falha(fmt::format("não conheço o ajuste AMD \"{}\"", r.opcao));
  so::DriverAmd* atual = so::ha_plataforma() ? so::driver_amd() : nullptr;
  return com_driver(estado_adlx(), atual, "o acesso ao driver AMD travou", nota_amd,
                    [&](so::DriverAmd& d) -> Resultado<void> {
                      if (!sucesso_adlx(d.obter_recurso(it->recurso)))
                        return falha(fmt::format("{} sumiu do driver", it->nome));
                      bool ok = true;
                      if (anterior->numero) ok = sucesso_adlx(d.definir_numero(it->recurso, *anterior->numero));
                      if (ok) ok = sucesso_adlx(d.ligar(it->recurso, anterior->ligado));
                      d.soltar_recurso(it->recurso);
                      if (!ok) return falha(fmt::format("o driver recusou devolver {}", it->nome));
                      return {};
                    });
}

// ---- Intel ----

Resultado<void> reverter_driver_intel(const DriverIntel& r) {
  const std::string_view t = base::aparar_ascii(r.valor_anterior);
  std::vector<std::string_view> partes;
  for (std::size_t i = 0;;) {
    const auto p = t.find(':', i);
    partes.push_back(t.substr(i, p == std::string_view::npos ? std::string_view::npos : p - i));
    if (p == std::string_view::npos) break;
    i = p + 1;
  }
  so::Pedido3dIntel pedido;
  pedido.definir = true;
  bool forma_limite = false;
  if (partes.size() == 3 && partes[0] == "l" && (partes[1] == "0" || partes[1] == "1")) {
    auto n = numero_exato<std::int32_t>(partes[2]);
    if (!n) return falha(fmt::format("o valor anterior de {} está ilegível no histórico", r.opcao));
    forma_limite = true;
    pedido.recurso = so::CTL_3D_FEATURE_FRAME_LIMIT;
    pedido.tipo_de_valor = so::CTL_PROPERTY_VALUE_TYPE_INT32;
    pedido.valor = static_cast<std::uint64_t>(partes[1] == "1" ? 1u : 0u) |
                   (static_cast<std::uint64_t>(static_cast<std::uint32_t>(*n)) << 32);
  } else if (partes.size() == 2 && partes[0] == "e") {
    auto n = numero_exato<std::uint32_t>(partes[1]);
    if (!n) return falha(fmt::format("o valor anterior de {} está ilegível no histórico", r.opcao));
    pedido.recurso = so::CTL_3D_FEATURE_LOW_LATENCY;
    pedido.tipo_de_valor = so::CTL_PROPERTY_VALUE_TYPE_ENUM;
    pedido.valor = *n;
  } else {
    return falha(fmt::format("o valor anterior de {} está ilegível no histórico", r.opcao));
  }
  so::DriverIntel* atual = so::ha_plataforma() ? so::driver_intel() : nullptr;
  return com_driver(estado_igcl(), atual, "o acesso ao driver Intel travou", nota_intel,
                    [&](so::DriverIntel& d) -> Resultado<void> {
                      const bool confere = (r.opcao == "intel-limite" && forma_limite) ||
                                           (r.opcao == "intel-latencia" && !forma_limite);
                      if (!confere) return falha(fmt::format("o histórico de {} não confere com o ajuste", r.opcao));
                      if (d.get_set_3d(pedido) != so::CTL_RESULT_SUCCESS)
                        return falha(fmt::format("o driver Intel recusou devolver {}", r.opcao));
                      return {};
                    });
}

}  // namespace quelmo::mudancas
