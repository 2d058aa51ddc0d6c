#include "mudancas/pendencia.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <mutex>

#include <fmt/core.h>
#include <nlohmann/json.hpp>

#include "acesso/programas.hpp"
#include "base/textos.hpp"
#include "so/arquivo_de_estado.hpp"
#include "so/fim_do_processo.hpp"
#include "so/pastas.hpp"
#include "so/plataforma.hpp"
#include "so/tempo.hpp"

namespace quelmo::mudancas {

namespace {

constexpr std::string_view kNomeDoArquivo = "operacao-pendente.json";
constexpr std::string_view kPrefixoDasSobras = "operacao-pendente.novo-";

std::string erro_do_so(so::CodigoDoSo codigo) { return acesso::texto_do_erro_do_so(codigo); }

bool nao_existe(so::CodigoDoSo codigo) {
  return codigo == so::ERRO_ARQUIVO_NAO_ENCONTRADO || codigo == so::ERRO_CAMINHO_NAO_ENCONTRADO;
}

// The run's batch in flight. Its lock is held across the whole of `gravar_diario`, so the check for a
// journal on disk and the write that follows are one step for the threads of this run.
struct LoteDaExecucao {
  std::mutex trava;
  std::optional<LoteEmAndamento> lote;
  // The batch is work the end of the process lets finish (within its bound): from its journal to its close.
  std::optional<so::ObraEmCurso> obra;
};
LoteDaExecucao& lote_da_execucao() {
  return so::plataforma().pertences.obter<LoteDaExecucao>([] { return std::make_shared<LoteDaExecucao>(); });
}

std::string texto_de_lote_vivo(const LoteEmAndamento& l) {
  return fmt::format("Outra mudança está em andamento ({}): espere ela terminar e tente de novo.", l.nome);
}

// The pid a temporary's name carries ("novo-<pid>-<ns>"); nothing for a name of another form.
std::optional<std::uint32_t> dono_da_sobra(std::string_view nome) {
  nome.remove_prefix(kPrefixoDasSobras.size());
  const auto traco = nome.find('-');
  if (traco == 0 || traco == std::string_view::npos) return std::nullopt;
  std::uint32_t pid = 0;
  for (const char ch : nome.substr(0, traco)) {
    if (ch < '0' || ch > '9' || pid > (UINT32_MAX - 9) / 10) return std::nullopt;
    pid = pid * 10 + static_cast<std::uint32_t>(ch - '0');
  }
  return pid;
}

// A temporary is a leftover only when the process named in it is gone: a live one (this process, or
// another copy writing its journal) is still writing it. With the process list unread, nothing is taken.
void varrer_sobras_sem_trava(std::string_view pasta) {
  auto& arq = so::arquivos();
  auto lista = arq.listar(pasta);
  if (!lista) return;
  std::optional<std::vector<std::uint32_t>> vivos;
  for (const auto& e : *lista) {
    if (e.metadados.pasta || !e.nome.starts_with(kPrefixoDasSobras)) continue;
    if (const auto dono = dono_da_sobra(e.nome)) {
      if (!vivos) {
        auto processos = so::informacao().processos();
        if (!processos) return;
        vivos.emplace();
        for (const auto& p : *processos) vivos->push_back(p.pid);
        vivos->push_back(so::processos().pid_proprio());
      }
      if (std::find(vivos->begin(), vivos->end(), *dono) != vivos->end()) continue;
    }
    (void)arq.apagar(base::juntar_caminho(pasta, e.nome));
  }
}

}  // namespace

std::string_view nome_da_intencao(Intencao i) {
  return json::nome_da_variante(static_cast<Intencao>(static_cast<std::uint8_t>(i) & 1));
}

std::string caminho_do_diario() { return base::juntar_caminho(base::obter_pasta_de_dados(), kNomeDoArquivo); }

bool teste_da_travada_em_andamento() { return TRAVADA_RODANDO.load(); }

std::optional<std::string> caminho_do_teste_da_travada() {
  const std::string pasta = base::obter_pasta_de_dados();
  if (!base::e_absoluto_windows(pasta)) return std::nullopt;
  return base::juntar_caminho(pasta, "teste_da_travada.json");
}

Resultado<std::string> serializar_pendencia(const Pendencia& p) {
  try {
    return json::escrever_json_compacto(json::escrever(p));
  } catch (const std::exception& e) {
    return falha(e.what());
  }
}

Resultado<std::string> gravar_diario(const Pendencia& p) {
  // A batch the end of the process would stop at the door never begins: nothing is left half-done.
  so::ObraEmCurso obra;
  auto& c = lote_da_execucao();
  std::lock_guard g(c.trava);
  if (c.lote) return falha(texto_de_lote_vivo(*c.lote));

  auto& arq = so::arquivos();
  const std::string caminho = caminho_do_diario();
  const std::string pasta = base::pasta_de(caminho).value_or(".");
  if (auto r = arq.criar_pastas(pasta); !r) return falha("não consegui criar a pasta de dados: " + erro_do_so(r.error()));

  // Only one journal file exists: writing over one that is on disk would lose the only copy of
  // the values an interrupted batch found.
  if (auto m = arq.metadados(caminho); m) {
    return falha(
        "Há uma mudança que ficou pela metade. Resolva o aviso de recuperação antes de fazer outra: o valor "
        "de antes dela só está guardado ali.");
  } else if (!nao_existe(m.error())) {
    return falha("não consegui abrir o diário: " + erro_do_so(m.error()));
  }

  auto texto = serializar_pendencia(p);
  if (!texto) return falha("não consegui preparar a pendência: " + texto.error());

  varrer_sobras_sem_trava(pasta);
  // Never onto a journal that appeared meanwhile, never through a link.
  base::EtapaDoSalvar etapa = base::EtapaDoSalvar::Escrever;
  if (auto r = base::criar_estado(caminho, *texto, &etapa); !r) {
    switch (etapa) {
      case base::EtapaDoSalvar::Pasta: return falha("não consegui criar a pasta de dados: " + erro_do_so(r.error()));
      case base::EtapaDoSalvar::Substituir: return falha("não consegui confirmar o diário em disco: " + erro_do_so(r.error()));
      default: return falha("não consegui gravar o diário: " + erro_do_so(r.error()));
    }
  }
  c.lote = LoteEmAndamento{caminho, p.id, p.nome};
  c.obra.emplace(std::move(obra));
  return caminho;
}

Resultado<std::string> gravar_diario_de_aplicar(std::string id, std::string nome, std::vector<ChangeRecord> mudancas) {
  Pendencia p;
  p.id = std::move(id);
  p.nome = std::move(nome);
  p.intencao = Intencao::Aplicar;
  p.quando = base::agora_unix();
  p.mudancas = std::move(mudancas);
  return gravar_diario(p);
}

Resultado<void> regravar_diario(const std::string& caminho, const Pendencia& p) {
  auto texto = serializar_pendencia(p);
  if (!texto) return falha("não consegui preparar a pendência: " + texto.error());
  // A reader of the journal (the recovery check, another copy's undo) holds it open for an instant, and
  // Windows refuses a rename over an open file: the rewrite tries again before the batch gives up.
  constexpr std::array kEsperas{std::chrono::milliseconds(10), std::chrono::milliseconds(40),
                                std::chrono::milliseconds(150), std::chrono::milliseconds(400)};
  for (std::size_t tentativa = 0;; ++tentativa) {
    base::EtapaDoSalvar etapa = base::EtapaDoSalvar::Escrever;
    const auto r = base::salvar_estado(caminho, *texto, &etapa);
    if (r) return {};
    const bool em_uso = etapa == base::EtapaDoSalvar::Substituir &&
                        (r.error() == so::ERRO_ACESSO_NEGADO || r.error() == so::ERRO_VIOLACAO_DE_COMPARTILHAMENTO);
    if (!em_uso || tentativa == kEsperas.size()) return falha("não consegui gravar o diário: " + erro_do_so(r.error()));
    so::relogio().dormir(kEsperas[tentativa]);
  }
}

Resultado<void> DiarioDoLote::gravar(const std::vector<ChangeRecord>& lista) {
  if (caminho && lista == no_disco) return {};
  Pendencia p = base;
  p.quando = base::agora_unix();
  p.mudancas = lista;
  if (!caminho) {
    auto c = gravar_diario(p);
    if (!c) return falha(std::move(c.error()));
    caminho = std::move(*c);
  } else if (auto r = regravar_diario(*caminho, p); !r) {
    return r;
  }
  no_disco = lista;
  return {};
}

Resultado<void> fechar_diario(const std::string& caminho) {
  auto& c = lote_da_execucao();
  std::lock_guard g(c.trava);
  const bool do_lote = c.lote && c.lote->caminho == caminho;
  if (do_lote) c.lote.reset();
  auto r = base::apagar_estado(caminho);
  if (r)
    if (const auto pasta = base::pasta_de(caminho)) (void)so::arquivos().sincronizar_pasta(*pasta);
  if (do_lote) c.obra.reset();
  if (!r) return falha("não consegui fechar o diário: " + erro_do_so(r.error()));
  return {};
}

void largar_diario(const std::string& caminho) {
  auto& c = lote_da_execucao();
  std::lock_guard g(c.trava);
  if (c.lote && c.lote->caminho == caminho) {
    c.lote.reset();
    c.obra.reset();
  }
}

Resultado<std::optional<Pendencia>> ler_diario() {
  // Read in place, never set aside: while it is there it is the only copy of the values from before,
  // and the recovery notice is where the person decides about it. Capped, a link never followed.
  const auto lido = base::ler_estado(caminho_do_diario());
  switch (lido.tipo) {
    case base::LeituraDeEstado::Tipo::Ausente: return std::optional<Pendencia>{};
    case base::LeituraDeEstado::Tipo::FalhaDeLeitura: return falha("não consegui ler o diário: " + lido.motivo);
    case base::LeituraDeEstado::Tipo::Ilegivel: return falha("há um diário interrompido, mas ele está ilegível: " + lido.motivo);
    case base::LeituraDeEstado::Tipo::Lido: break;
  }
  auto p = json::ler_texto<Pendencia>(lido.texto);
  if (!p) return falha("há um diário interrompido, mas ele está ilegível: " + json::em_portugues(p.error()));
  if (p->schema_version != 1)
    return falha(fmt::format("há um diário interrompido no formato {}, que esta versão não sabe ler", p->schema_version));
  return std::optional<Pendencia>(std::move(*p));
}

std::optional<LoteEmAndamento> lote_em_andamento() {
  auto& c = lote_da_execucao();
  std::lock_guard g(c.trava);
  return c.lote;
}

std::optional<std::string> recusa_por_lote_em_andamento() {
  auto& c = lote_da_execucao();
  std::lock_guard g(c.trava);
  if (!c.lote) return std::nullopt;
  return fmt::format("A mudança {} ainda está em andamento, não ficou pela metade: espere ela terminar.", c.lote->nome);
}

void varrer_sobras_do_diario() {
  auto& c = lote_da_execucao();
  std::lock_guard g(c.trava);
  if (const auto pasta = base::pasta_de(caminho_do_diario())) varrer_sobras_sem_trava(*pasta);
}

std::optional<std::string> checar_pendencias_antes_de_restaurar() {
  auto diario = ler_diario();
  if (diario && *diario) {
    if (auto vivo = lote_em_andamento())
      return fmt::format("A mudança {} está em andamento agora. Espere ela terminar e desfaça tudo depois.", vivo->nome);
    return std::string(
        "Há uma mudança que ficou pela metade. Abra o QUELMO e resolva o aviso de recuperação antes de desfazer "
        "tudo: o valor de antes dela só está guardado ali.");
  }
  if (!diario)
    return fmt::format("Não consegui ler o diário de mudanças pela metade ({}); nada foi desfeito.", diario.error());
  if (PROVA_RODANDO.load()) return std::string("A prova do Vazezevr está rodando. Espere ela terminar e desfaça tudo depois.");
  if (TRAVADA_RODANDO.load())
    return std::string("O teste da travada está rodando. Espere ele terminar (ele devolve tudo) e desfaça depois.");
  return std::nullopt;
}

GuardaDeOperacaoLonga::GuardaDeOperacaoLonga(OperacaoLonga quem) : quem_(quem) {
  OperacaoLonga livre = OperacaoLonga::Nenhuma;
  tomada_ = quem != OperacaoLonga::Nenhuma && OPERACAO_LONGA.compare_exchange_strong(livre, quem);
  if (!tomada_) {
    dona_ = livre;
    return;
  }
  if (quem == OperacaoLonga::Prova || quem == OperacaoLonga::TesteDeNucleos) PROVA_RODANDO = true;
  if (quem == OperacaoLonga::Travada) TRAVADA_RODANDO = true;
}

GuardaDeOperacaoLonga::~GuardaDeOperacaoLonga() {
  if (!tomada_) return;
  if (quem_ == OperacaoLonga::Prova || quem_ == OperacaoLonga::TesteDeNucleos) PROVA_RODANDO = false;
  if (quem_ == OperacaoLonga::Travada) TRAVADA_RODANDO = false;
  OPERACAO_LONGA = OperacaoLonga::Nenhuma;
}

std::string GuardaDeOperacaoLonga::recusa() const { return recusa_da_operacao_longa(dona_); }

std::string recusa_da_operacao_longa(OperacaoLonga dona) {
  switch (dona) {
    case OperacaoLonga::Prova: return "A prova do Vazezevr está rodando. Espere ela terminar e desfaça tudo depois.";
    case OperacaoLonga::Travada:
      return "O teste da travada está rodando. Espere ele terminar (ele devolve tudo) e desfaça depois.";
    case OperacaoLonga::RestaurarTudo: return "O desfazer tudo já está rodando. Espere ele terminar.";
    case OperacaoLonga::MedicaoDeDesempenho: return "Já há uma medição de desempenho rodando.";
    case OperacaoLonga::Calibracao: return "Já tem uma calibração rodando.";
    case OperacaoLonga::TesteDeNucleos: return "O teste de núcleos está rodando. Espere ele terminar.";
    case OperacaoLonga::Nenhuma: break;
  }
  return {};
}

}  // namespace quelmo::mudancas
