// so::Registro over the machine's registry tree. The rights are Windows': HKCR is read-only here,
// HKLM and HKU need an elevated program to write, HKCU is the person's own.
#include "base/textos.hpp"
#include "simulado/maquina/contexto.hpp"
#include "simulado/hardware/cpu_simulada.hpp"
#include "simulado/registro/registro_guardado.hpp"

namespace quelmo::so::simulado {
namespace {

// Windows' own description of each power setting (HKLM ...\Power\PowerSettings\<subgroup>\<setting>,
// with DefaultPowerSchemeValues\<scheme>) is read-only and follows the settings catalogue, so it
// is answered from the catalogue instead of being stored in every machine file.
struct AjusteDescrito {
  // Holds a value in every result of ajuste_descrito, which returns nothing when the catalogue has
  // no such setting.
  std::optional<AjusteDoCatalogo> ajuste;
  std::string esquema;  // empty: the setting's own key
};

// Recognises two shapes below the base path: "<subgroup>\<setting>" with two components, and
// "<subgroup>\<setting>\DefaultPowerSchemeValues\<scheme>" with four. Three components, such as a
// path ending at DefaultPowerSchemeValues, give nothing. The comparison of the fixed parts ignores
// ASCII case.
std::optional<AjusteDescrito> ajuste_descrito(const EstadoDaMaquina& e, Raiz raiz, std::string_view chave) {
  constexpr std::string_view BASE = R"(SYSTEM\CurrentControlSet\Control\Power\PowerSettings\)";
  // The base ends in a backslash, so a path no longer than it names no subgroup and is left to
  // ramo_da_arvore_de_energia.
  if (raiz != Raiz::HKLM || chave.size() <= BASE.size() ||
      !base::iguais_sem_caixa_ascii(chave.substr(0, BASE.size()), BASE))
    return std::nullopt;
  std::vector<std::string_view> partes;
  for (std::string_view resto = chave.substr(BASE.size());;) {
    const auto n = resto.find('\\');
    partes.push_back(resto.substr(0, n));
    // The piece after the last backslash is added before the loop ends, so it is not lost.
    if (n == std::string_view::npos) break;
    resto.remove_prefix(n + 1);
  }
  if (partes.size() != 2 && !(partes.size() == 4 && base::iguais_sem_caixa_ascii(partes[2], "DefaultPowerSchemeValues")))
    return std::nullopt;
  // The scheme is copied into a string, so the result does not depend on the caller's path staying
  // alive.
  AjusteDescrito d{ajuste_do_catalogo(e, partes[0], partes[1]), partes.size() == 4 ? std::string(partes[3]) : ""};
  if (!d.ajuste) return std::nullopt;
  return d;
}

// The tree's own key and its subgroup keys, which Windows always has.
bool ramo_da_arvore_de_energia(const EstadoDaMaquina& e, Raiz raiz, std::string_view chave) {
  constexpr std::string_view RAIZ = R"(SYSTEM\CurrentControlSet\Control\Power\PowerSettings)";
  // Equal length is allowed here, since the tree's own key counts as well.
  if (raiz != Raiz::HKLM || chave.size() < RAIZ.size() || !base::iguais_sem_caixa_ascii(chave.substr(0, RAIZ.size()), RAIZ))
    return false;
  std::string_view resto = chave.substr(RAIZ.size());
  if (resto.empty() || resto == "\\") return true;
  // Rejects a sibling key whose name merely starts the same way, such as "PowerSettingsX".
  if (resto.front() != '\\') return false;
  resto.remove_prefix(1);
  // Only a single component can be a subgroup; deeper paths are the business of ajuste_descrito.
  if (resto.find('\\') != std::string_view::npos) return false;
  // No separate list of subgroups is consulted: one exists when at least one setting names it.
  for (const auto& a : ajustes_de_energia(e))
    if (base::iguais_sem_caixa_ascii(a.subgrupo, resto)) return true;
  return false;
}

// Builds the text that fault rules are matched with, always using the short root name:
// "HKLM\SOFTWARE\X", or "HKLM" alone for the root.
std::string alvo_da_chave(Raiz r, std::string_view chave) {
  std::string a(nome_curto_da_raiz(r));
  if (!chave.empty()) a += "\\" + std::string(chave);
  return a;
}

// The value name follows the key like one more component, so value "V" in key "SOFTWARE\X" gives
// "HKLM\SOFTWARE\X\V".
std::string alvo_do_valor(Raiz r, std::string_view chave, std::string_view nome) {
  return alvo_da_chave(r, chave) + "\\" + std::string(nome);
}

// Puts Windows-like results and rights in front of the tree functions. Each operation first asks
// for a fault effect and returns its code at once, before rights or state are looked at. Reads
// then go through consultar and changes through mudar, both on the machine held by the shared
// context.
class RegistroSimulado : public Registro {
 public:
  explicit RegistroSimulado(std::shared_ptr<ContextoDaPlataforma> c) : c_(std::move(c)) {}

  ResultadoDoSo<ValorDoRegistro> ler(Raiz raiz, std::string_view chave, std::string_view nome) override {
    if (auto f = efeito_em_codigo(*c_->maquina, "registro.ler", alvo_do_valor(raiz, chave, nome))) return erro(*f);
    return c_->maquina->consultar([&](const EstadoDaMaquina& e) -> ResultadoDoSo<ValorDoRegistro> {
      // A stored key takes precedence over the catalogue. Once the key is found, a missing value
      // is "not found", with no second look at the catalogue.
      const ChaveGuardada* k = achar_chave(e.registro, raiz, chave);
      if (!k) {
        const auto d = ajuste_descrito(e, raiz, chave);
        // Only a path that names a scheme carries these defaults; the setting's own key has an
        // empty scheme and falls through to "not found".
        if (d && !d->esquema.empty() && (nome == "ACSettingIndex" || nome == "DCSettingIndex"))
          return valor_dword(d->ajuste->padrao[indice_do_padrao(d->esquema)][nome == "ACSettingIndex" ? 0 : 1]);
        return erro(ERRO_ARQUIVO_NAO_ENCONTRADO);
      }
      const ValorDoRegistro* v = achar_valor(*k, nome);
      if (!v) return erro(ERRO_ARQUIVO_NAO_ENCONTRADO);
      return *v;
    });
  }

  ResultadoDoSo<bool> existe_chave(Raiz raiz, std::string_view chave) override {
    if (auto f = efeito_em_codigo(*c_->maquina, "registro.existe_chave", alvo_da_chave(raiz, chave))) return erro(*f);
    return c_->maquina->consultar(
        [&](const EstadoDaMaquina& e) {
          // A key exists if it is stored, described by the catalogue or part of the power tree's
          // upper levels, so callers see the power branch even when the machine file has none of
          // it.
          return achar_chave(e.registro, raiz, chave) != nullptr || ajuste_descrito(e, raiz, chave).has_value() ||
                 ramo_da_arvore_de_energia(e, raiz, chave);
        });
  }

  // Answers true only when the key was added. Rights are checked before existence, so a program
  // that is not elevated is refused under HKLM even for a key already there.
  ResultadoDoSo<bool> criar_chave(Raiz raiz, std::string_view chave) override {
    if (auto f = efeito_em_codigo(*c_->maquina, "registro.criar_chave", alvo_da_chave(raiz, chave))) return erro(*f);
    if (auto d = negado(raiz)) return erro(*d);
    // Looking first lets an existing key be answered without entering mudar at all.
    const bool existe = c_->maquina->consultar(
        [&](const EstadoDaMaquina& e) { return achar_chave(e.registro, raiz, chave) != nullptr; });
    if (existe) return false;  // opening an existing key changes nothing
    // The change returns only success or an error, so the answer leaves the lambda through this
    // captured variable.
    bool nova = false;
    auto r = c_->maquina->mudar([&](EstadoDaMaquina& e) -> ResultadoDoSo<void> {
      // The namespace is spelled out because the member of the same name hides the free function.
      nova = simulado::criar_chave(e.registro, raiz, chave).nova;
      return {};
    });
    if (!r) return erro(r.error());
    return nova;
  }

  ResultadoDoSo<void> gravar(Raiz raiz, std::string_view chave, std::string_view nome,
                             const ValorDoRegistro& valor) override {
    if (auto f = efeito_em_codigo(*c_->maquina, "registro.gravar", alvo_do_valor(raiz, chave, nome))) return erro(*f);
    // Writing never creates the key: a missing one is reported as "not found", and this includes
    // power keys that exist only in the catalogue.
    if (auto r = chave_para_escrever(raiz, chave); !r) return r;
    return c_->maquina->mudar([&](EstadoDaMaquina& e) -> ResultadoDoSo<void> {
      // The check above ran in a separate call, so the key is looked up again inside the change
      // instead of being assumed to be still there.
      ChaveGuardada* k = achar_chave(e.registro, raiz, chave);
      if (!k) return erro(ERRO_ARQUIVO_NAO_ENCONTRADO);
      gravar_valor(*k, nome, valor);
      return {};
    });
  }

  ResultadoDoSo<void> apagar_valor(Raiz raiz, std::string_view chave, std::string_view nome) override {
    if (auto f = efeito_em_codigo(*c_->maquina, "registro.apagar_valor", alvo_do_valor(raiz, chave, nome)))
      return erro(*f);
    if (auto r = chave_para_escrever(raiz, chave); !r) return r;
    return c_->maquina->mudar([&](EstadoDaMaquina& e) -> ResultadoDoSo<void> {
      ChaveGuardada* k = achar_chave(e.registro, raiz, chave);
      // A missing key and a missing value give the same code.
      if (!k || !simulado::apagar_valor(*k, nome)) return erro(ERRO_ARQUIVO_NAO_ENCONTRADO);
      return {};
    });
  }

  ResultadoDoSo<void> apagar_chave(Raiz raiz, std::string_view chave) override {
    if (auto f = efeito_em_codigo(*c_->maquina, "registro.apagar_chave", alvo_da_chave(raiz, chave))) return erro(*f);
    // Comes before the existence check, which a root would pass; a path of backslashes alone also
    // has no components and is refused here.
    if (partes_da_chave(chave).empty()) return erro(ERRO_ACESSO_NEGADO);  // a root cannot go
    // The rights depend on the root alone, so one check covers the whole subtree that is removed.
    if (auto r = chave_para_escrever(raiz, chave); !r) return r;
    return c_->maquina->mudar([&](EstadoDaMaquina& e) -> ResultadoDoSo<void> {
      if (!simulado::apagar_chave(e.registro, raiz, chave)) return erro(ERRO_ARQUIVO_NAO_ENCONTRADO);
      return {};
    });
  }

  ResultadoDoSo<std::vector<std::string>> subchaves(Raiz raiz, std::string_view chave) override {
    if (auto f = efeito_em_codigo(*c_->maquina, "registro.subchaves", alvo_da_chave(raiz, chave))) return erro(*f);
    return c_->maquina->consultar([&](const EstadoDaMaquina& e) -> ResultadoDoSo<std::vector<std::string>> {
      const ChaveGuardada* k = achar_chave(e.registro, raiz, chave);
      if (!k) return erro(ERRO_ARQUIVO_NAO_ENCONTRADO);
      std::vector<std::string> nomes;
      // Names are copied out, so the list stays valid after the tree changes. They come in the
      // sorted order of the stored subkeys, and only direct children are listed.
      for (const auto& s : k->subchaves) nomes.push_back(s.nome);
      return nomes;
    });
  }

  ResultadoDoSo<std::vector<std::string>> valores(Raiz raiz, std::string_view chave) override {
    if (auto f = efeito_em_codigo(*c_->maquina, "registro.valores", alvo_da_chave(raiz, chave))) return erro(*f);
    return c_->maquina->consultar([&](const EstadoDaMaquina& e) -> ResultadoDoSo<std::vector<std::string>> {
      const ChaveGuardada* k = achar_chave(e.registro, raiz, chave);
      if (!k) return erro(ERRO_ARQUIVO_NAO_ENCONTRADO);
      std::vector<std::string> nomes;
      // Values come in the order they were first written, unlike subkeys, which are sorted.
      for (const auto& v : k->valores) nomes.push_back(v.nome);
      return nomes;
    });
  }

 private:
  // Gives the refusal code, or nothing when writing is allowed. HKCR is refused even to an
  // elevated program, while HKCU passes without elevation.
  std::optional<CodigoDoSo> negado(Raiz raiz) {
    if (raiz == Raiz::HKCR) return ERRO_ACESSO_NEGADO;
    if ((raiz == Raiz::HKLM || raiz == Raiz::HKU) && !c_->elevado()) return ERRO_ACESSO_NEGADO;
    return std::nullopt;
  }

  // RegOpenKeyEx for writing: a missing key is "not found" before any question of rights.
  ResultadoDoSo<void> chave_para_escrever(Raiz raiz, std::string_view chave) {
    // Only stored keys count here, not those described by the catalogue.
    const bool existe = c_->maquina->consultar(
        [&](const EstadoDaMaquina& e) { return achar_chave(e.registro, raiz, chave) != nullptr; });
    if (!existe) return erro(ERRO_ARQUIVO_NAO_ENCONTRADO);
    if (auto d = negado(raiz)) return erro(*d);
    return {};
  }

  std::shared_ptr<ContextoDaPlataforma> c_;
};

}  // namespace

std::shared_ptr<Registro> criar_registro_simulado(std::shared_ptr<ContextoDaPlataforma> c) {
  return std::make_shared<RegistroSimulado>(std::move(c));
}

}  // namespace quelmo::so::simulado
