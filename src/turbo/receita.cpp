#include "turbo/receita.hpp"

#include <cmath>
#include <mutex>
#include <span>

#include "acesso/jogos_e_anticheats.hpp"
#include "acesso/programas.hpp"
#include "base/textos.hpp"
#include "driver/ajustes_nvidia.hpp"
#include "mudancas/drivers.hpp"
#include "so/arquivo_de_estado.hpp"
#include "so/log.hpp"
#include "so/pastas.hpp"
#include "so/plataforma.hpp"

namespace quelmo::turbo {
namespace {

using json::JsonOrdenado;
using json::Valor;

constexpr std::string_view NOMES_DO_GARGALO[] = {"Placa", "Processador", "Memoria", "Nenhum", "SemCarga", "Jogo"};
constexpr std::string_view NOMES_DA_ESCALA[] = {"UltraQualidade", "Qualidade", "Equilibrado", "Desempenho"};
constexpr std::string_view NOMES_DO_DESFECHO[] = {"Ganhou", "Piorou", "Indistinguivel", "SemComparacaoJusta"};

std::mutex trava_do_arquivo_turbo;

JsonOrdenado real_ou_nulo(const std::optional<double>& x) {
  return x && std::isfinite(*x) ? JsonOrdenado(*x) : JsonOrdenado(nullptr);
}

template <class E>
Resultado<E> variante(const Valor& v, std::span<const std::string_view> nomes) {
  // Only the bare name: {"Placa": null} is not the file's form.
  if (!v.e_texto()) return v.erro_tipo("a variant name");
  auto i = json::ler_indice_de_variante(v, nomes);
  if (!i) return std::unexpected(i.error());
  return static_cast<E>(*i);
}

Resultado<Receita> ler_receita(const Valor& v) {
  json::LeitorDeObjeto l(v, "struct Receita");
  Receita r;
  r.gargalo = l.campo_com<Gargalo>("gargalo", [](const Valor& x) { return variante<Gargalo>(x, NOMES_DO_GARGALO); });
  r.escala = l.opcional_com<NivelDeEscala>("escala",
                                           [](const Valor& x) { return variante<NivelDeEscala>(x, NOMES_DA_ESCALA); });
  r.multiplicador = l.opcional<std::uint8_t>("multiplicador");
  r.energia = l.campo<bool>("energia");
  r.memoria = l.campo<bool>("memoria");
  r.explicacao = l.campo<std::string>("explicacao");
  return l.concluir(std::move(r));
}

Resultado<Perfil> ler_perfil(const Valor& v) {
  json::LeitorDeObjeto l(v, "struct Perfil");
  Perfil p;
  p.receita = l.campo_com<Receita>("receita", ler_receita);
  p.fps_antes = l.opcional<double>("fps_antes");
  p.medido_em = l.campo<std::uint64_t>("medido_em");
  p.prova = l.opcional_com<DesfechoDaProva>(
      "prova", [](const Valor& x) { return variante<DesfechoDaProva>(x, NOMES_DO_DESFECHO); });
  return l.concluir(std::move(p));
}

template <class T, class F>
Resultado<std::map<std::string, T>> ler_mapa(const Valor& v, F&& ler) {
  if (!v.e_objeto()) return v.erro_tipo("a map");
  std::map<std::string, T> m;
  for (const auto& [nome, valor] : v.membros()) {
    auto r = ler(valor);
    if (!r) return std::unexpected(r.error());
    m[std::string(nome)] = std::move(*r);
  }
  if (m.size() != v.tamanho()) return falha("duplicate key in turbo.json");
  return m;
}

Resultado<Perfis> ler_perfis(const Valor& v) {
  json::LeitorDeObjeto l(v, "struct Perfis");
  l.recusar_forma_de_array();
  Perfis p;
  if (auto j = l.localizar("jogos", json::LeitorDeObjeto::Presenca::ComPadrao)) {
    auto m = ler_mapa<Perfil>(*j, ler_perfil);
    if (!m) l.anotar(*j, m.error());
    else p.jogos = std::move(*m);
  }
  if (auto j = l.localizar("menor_atraso", json::LeitorDeObjeto::Presenca::ComPadrao)) {
    auto m = ler_mapa<bool>(*j, [](const Valor& x) { return json::Leitura<bool>::ler(x); });
    if (!m) l.anotar(*j, m.error());
    else p.menor_atraso = std::move(*m);
  }
  return l.concluir(std::move(p));
}

Resultado<void> gravar_sem_trava(const Perfis& p) {
  const std::string caminho = caminho_do_arquivo_turbo();
  // A Piorou verdict in a file that no longer reads must not vanish under the new one.
  (void)ler_arquivo_turbo();
  if (auto r = base::salvar_estado(caminho, json::escrever_json_indentado(perfis_para_json(p))); !r)
    return falha(acesso::texto_do_erro_do_so(r.error()));
  return {};
}

}  // namespace

std::string_view nome_do_gargalo(Gargalo g) { return NOMES_DO_GARGALO[static_cast<std::size_t>(g)]; }

bool mesma_receita(const Receita& a, const Receita& b) {
  return a.escala == b.escala && a.multiplicador == b.multiplicador && a.energia == b.energia;
}

JsonOrdenado receita_para_json(const Receita& r) {
  JsonOrdenado j = JsonOrdenado::object();
  j["gargalo"] = nome_do_gargalo(r.gargalo);
  j["escala"] = r.escala ? JsonOrdenado(frame_boost::nome_do_nivel_de_escala(*r.escala)) : JsonOrdenado(nullptr);
  j["multiplicador"] = r.multiplicador ? JsonOrdenado(*r.multiplicador) : JsonOrdenado(nullptr);
  j["energia"] = r.energia;
  j["memoria"] = r.memoria;
  j["explicacao"] = r.explicacao;
  return j;
}

JsonOrdenado perfil_para_json(const Perfil& p) {
  JsonOrdenado j = JsonOrdenado::object();
  j["receita"] = receita_para_json(p.receita);
  j["fps_antes"] = real_ou_nulo(p.fps_antes);
  j["medido_em"] = p.medido_em;
  j["prova"] = p.prova ? JsonOrdenado(nome_do_desfecho(*p.prova)) : JsonOrdenado(nullptr);
  return j;
}

JsonOrdenado perfis_para_json(const Perfis& p) {
  JsonOrdenado jogos = JsonOrdenado::object(), menor = JsonOrdenado::object();
  for (const auto& [k, v] : p.jogos) jogos[k] = perfil_para_json(v);
  for (const auto& [k, v] : p.menor_atraso) menor[k] = v;
  JsonOrdenado j = JsonOrdenado::object();
  j["jogos"] = std::move(jogos);
  j["menor_atraso"] = std::move(menor);
  return j;
}

Resultado<Perfis> interpretar_arquivo_turbo(std::string_view texto) {
  if (!base::utf8_valido(texto)) return falha("turbo.json is not UTF-8");
  return json::ler_texto<Perfis>(texto, ler_perfis);
}

std::string caminho_do_arquivo_turbo() { return base::juntar_caminho(base::obter_pasta_de_dados(), "turbo.json"); }
std::string pasta_do_turbo() { return base::obter_pasta_de_dados(); }
std::string no_turbo(std::string_view nome) { return base::juntar_caminho(pasta_do_turbo(), nome); }

Perfis ler_arquivo_turbo() {
  return base::carregar_estado_como<Perfis>(caminho_do_arquivo_turbo(), interpretar_arquivo_turbo).valor.value_or(Perfis{});
}

Resultado<void> gravar_arquivo_turbo(const Perfis& p) {
  std::lock_guard g(trava_do_arquivo_turbo);
  return gravar_sem_trava(p);
}

Resultado<void> mudar_arquivo_turbo(const std::function<bool(Perfis&)>& mudar) {
  std::lock_guard g(trava_do_arquivo_turbo);
  Perfis p = ler_arquivo_turbo();
  if (!mudar(p)) return {};
  return gravar_sem_trava(p);
}

std::optional<Perfil> ler_perfil_turbo_do_jogo(std::string_view chave) {
  const Perfis p = ler_arquivo_turbo();
  const auto i = p.jogos.find(std::string(chave));
  if (i == p.jogos.end()) return std::nullopt;
  return i->second;
}

Resultado<void> guardar_receita_do_jogo(std::string_view chave, const Perfil& perfil) {
  return mudar_arquivo_turbo([&](Perfis& p) {
    p.jogos[std::string(chave)] = perfil;
    return true;
  });
}

bool menor_atraso_em(const Perfis& p, std::string_view chave) {
  const auto i = p.menor_atraso.find(std::string(chave));
  return i != p.menor_atraso.end() ? i->second : acesso::e_jogo_competitivo(chave);
}

bool menor_atraso_do_jogo(std::string_view chave) { return menor_atraso_em(ler_arquivo_turbo(), chave); }

std::string chave_do_turbo(std::string_view executavel) { return acesso::identificar_jogo_do_executavel(executavel).id; }

Receita receita_efetiva(const Receita& r, bool escala_permitida) {
  if (escala_permitida || !r.escala) return r;
  Receita e = r;
  e.escala.reset();
  // Without its scale a multiplier of 1 switches nothing on.
  if (e.multiplicador == std::uint8_t{1}) e.multiplicador.reset();
  e.explicacao = std::string(INICIO_SEM_ESCALA);
  if (e.multiplicador)
    e.explicacao += "a geração de quadros completa o monitor, sem mexer na resolução do jogo.";
  else if (e.energia)
    e.explicacao += "o Turbo fica com a energia de jogo, sem mexer na resolução do jogo.";
  else
    e.explicacao += "sem a escala, não sobra o que ligar para a placa.";
  return e;
}

std::string leitura_da_prova_do_turbo(DesfechoDaProva d, std::string_view leitura_do_juiz) {
  switch (d) {
    case DesfechoDaProva::Ganhou:
      return "Com o Turbo o jogo rodou melhor neste PC, e a diferença passou do ruído nas rodadas alternadas. O Turbo "
             "fica ligado.";
    case DesfechoDaProva::Piorou:
      return "Com o Turbo o jogo rodou pior neste PC, além do ruído. O Turbo foi desligado e não liga de novo esta "
             "receita neste jogo.";
    case DesfechoDaProva::Indistinguivel:
      return "As rodadas não separaram com e sem o Turbo: a diferença ficou dentro do ruído do jogo. Não piorou, então "
             "o Turbo fica; o ganho dele aqui não foi comprovado.";
    case DesfechoDaProva::SemComparacaoJusta: break;
  }
  return std::string(leitura_do_juiz);
}

void marcar_energia_do_turbo(bool ligou) { (void)base::definir_marcador(no_turbo("turbo_energia"), "", ligou); }

// A damaged marker still says the Turbo switched game power on: it is given back as before.
bool turbo_ligou_a_energia() { return base::marcador_presente(no_turbo("turbo_energia"), ""); }

namespace {
// The executable named by turbo_base; one that names no game's file is set aside with a warning, never replaced.
base::EstadoCarregado<std::string> carregar_base_do_turbo() {
  return base::carregar_estado_como<std::string>(no_turbo("turbo_base"), [](std::string_view texto) -> Resultado<std::string> {
    std::string_view nome = base::aparar_ascii(texto);
    constexpr std::string_view PREFIXO = "limite_nvidia:";
    if (nome.starts_with(PREFIXO)) nome.remove_prefix(PREFIXO.size());
    nome = base::aparar_ascii(nome);
    // Only a name a driver cap can be tied to was ever written.
    if (auto ok = mudancas::conferir_nome_do_executavel(nome); !ok) return std::unexpected(std::move(ok.error()));
    return std::string(nome);
  });
}
}  // namespace

void gravar_base_do_turbo(const std::optional<std::string>& executavel) {
  const std::string caminho = no_turbo("turbo_base");
  auto trava = base::trancar_estado(caminho);
  if (const auto antes = carregar_base_do_turbo(); antes.leitura.ilegivel() && !antes.leitura.guardado_em) return;
  if (!executavel) {
    (void)base::apagar_estado(caminho);
    return;
  }
  (void)base::salvar_estado(caminho, base::minusculas(*executavel));
}

std::optional<std::string> id_da_base_do_turbo() {
  const auto nome = carregar_base_do_turbo().valor;
  if (!nome) return std::nullopt;
  return driver::id_do_limite_nvidia(*nome);
}

}  // namespace quelmo::turbo
