#include "so/win32/https_win32.hpp"

#include "so/win32/windows.hpp"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <vector>

#include "so/rede.hpp"
#include "so/win32/comum_win32.hpp"

// Without the build's word, as a released build: no file's authority is ever trusted.
#ifndef QUELMO_OFICIAL
#define QUELMO_OFICIAL 1
#endif

namespace quelmo::so::win32 {
namespace {

using Tempo = std::chrono::steady_clock;
constexpr bool BUILD_OFICIAL = QUELMO_OFICIAL;
constexpr DWORD TAMANHO_DA_LEITURA = 64 * 1024;
// What Wine's WinHTTP gives for a read past its time-out.
constexpr DWORD ERRO_DO_SOQUETE_ESGOTADO = WSAETIMEDOUT;

class Internet {
 public:
  explicit Internet(HINTERNET h = nullptr) : h_(h) {}
  ~Internet() {
    if (h_) WinHttpCloseHandle(h_);
  }
  Internet(const Internet&) = delete;
  Internet& operator=(const Internet&) = delete;
  HINTERNET get() const { return h_; }
  explicit operator bool() const { return h_ != nullptr; }

 private:
  HINTERNET h_;
};

// The test authority, alone in a store of its own.
struct Autoridade {
  HCERTSTORE loja = nullptr;
  PCCERT_CONTEXT ca = nullptr;
  Autoridade() = default;
  Autoridade(const Autoridade&) = delete;
  Autoridade& operator=(const Autoridade&) = delete;
  ~Autoridade() {
    if (ca) CertFreeCertificateContext(ca);
    if (loja) CertCloseStore(loja, 0);
  }
};

std::shared_ptr<const Autoridade> ler_autoridade(const std::string& arquivo) {
  std::ifstream f(std::filesystem::path(largo(arquivo)), std::ios::binary);
  const std::string pem{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
  DWORD n = 0;
  if (pem.empty() || !CryptStringToBinaryA(pem.data(), static_cast<DWORD>(pem.size()), CRYPT_STRING_BASE64HEADER,
                                           nullptr, &n, nullptr, nullptr))
    return nullptr;
  std::vector<BYTE> der(n);
  if (!CryptStringToBinaryA(pem.data(), static_cast<DWORD>(pem.size()), CRYPT_STRING_BASE64HEADER, der.data(), &n,
                            nullptr, nullptr))
    return nullptr;
  auto a = std::make_shared<Autoridade>();
  a->loja = CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, 0, nullptr);
  if (!a->loja || !CertAddEncodedCertificateToStore(a->loja, X509_ASN_ENCODING, der.data(), n, CERT_STORE_ADD_ALWAYS,
                                                    &a->ca))
    return nullptr;
  return a;
}

// The chain up to a trusted root and the host's name, as Windows' SSL policy checks them. With a test
// authority, the chain must end at that very certificate, whose only fault may be that Windows does
// not trust it.
bool certificado_valido(PCCERT_CONTEXT c, const std::wstring& host, const Autoridade* ca) {
  HCERTSTORE extra = c->hCertStore;
  HCERTSTORE colecao = nullptr;
  if (ca) {
    colecao = CertOpenStore(CERT_STORE_PROV_COLLECTION, 0, 0, 0, nullptr);
    if (!colecao || !CertAddStoreToCollection(colecao, c->hCertStore, 0, 0) ||
        !CertAddStoreToCollection(colecao, ca->loja, 0, 0)) {
      if (colecao) CertCloseStore(colecao, 0);
      return false;
    }
    extra = colecao;
  }
  LPSTR uso[] = {const_cast<LPSTR>(szOID_PKIX_KP_SERVER_AUTH)};
  CERT_CHAIN_PARA para{};
  para.cbSize = sizeof para;
  para.RequestedUsage.dwType = USAGE_MATCH_TYPE_AND;
  para.RequestedUsage.Usage.cUsageIdentifier = 1;
  para.RequestedUsage.Usage.rgpszUsageIdentifier = uso;
  PCCERT_CHAIN_CONTEXT cadeia = nullptr;
  bool ok = CertGetCertificateChain(nullptr, c, nullptr, extra, &para, 0, nullptr, &cadeia) && cadeia &&
            cadeia->cChain > 0;
  if (ok && ca) {
    const CERT_SIMPLE_CHAIN* simples = cadeia->rgpChain[cadeia->cChain - 1];
    const PCCERT_CONTEXT raiz = simples->rgpElement[simples->cElement - 1]->pCertContext;
    ok = CertCompareCertificate(X509_ASN_ENCODING, raiz->pCertInfo, ca->ca->pCertInfo) &&
         (cadeia->TrustStatus.dwErrorStatus & ~static_cast<DWORD>(CERT_TRUST_IS_UNTRUSTED_ROOT)) == 0;
  }
  if (ok) {
    SSL_EXTRA_CERT_CHAIN_POLICY_PARA ssl{};
    ssl.cbSize = sizeof ssl;
    ssl.dwAuthType = AUTHTYPE_SERVER;
    ssl.fdwChecks = ca ? SECURITY_FLAG_IGNORE_UNKNOWN_CA : 0;
    ssl.pwszServerName = const_cast<wchar_t*>(host.c_str());
    CERT_CHAIN_POLICY_PARA politica{};
    politica.cbSize = sizeof politica;
    politica.dwFlags = ca ? CERT_CHAIN_POLICY_ALLOW_UNKNOWN_CA_FLAG : 0;
    politica.pvExtraPolicyPara = &ssl;
    CERT_CHAIN_POLICY_STATUS estado{};
    estado.cbSize = sizeof estado;
    ok = CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, cadeia, &politica, &estado) && estado.dwError == 0;
  }
  if (cadeia) CertFreeCertificateChain(cadeia);
  if (colecao) CertCloseStore(colecao, 0);
  return ok;
}

// One exchange, shared with WinHTTP's callback until WinHTTP says its request handle is closing; the
// frame that owns it waits for that word before it goes.
struct Troca {
  std::mutex m;
  std::condition_variable cv;
  HINTERNET pedido = nullptr;
  bool fechado_por_nos = false;
  bool fechando = false;  // WinHTTP will not call again
  bool pronto = false;    // the step asked for ended
  DWORD erro = 0;         // how it failed
  DWORD bytes = 0;
  bool recusado = false;  // the certificate failed this client's own check
  std::wstring host;
  const Autoridade* ca = nullptr;

  void fechar() {
    {
      std::lock_guard g(m);
      if (fechado_por_nos) return;
      fechado_por_nos = true;
    }
    WinHttpCloseHandle(pedido);
  }
  void concluir(DWORD e, DWORD n) {
    std::lock_guard g(m);
    pronto = true;
    erro = e;
    bytes = n;
    cv.notify_all();
  }
};

void CALLBACK ao_avisar(HINTERNET h, DWORD_PTR contexto, DWORD status, void* info, DWORD tamanho) {
  auto* t = reinterpret_cast<Troca*>(contexto);
  if (!t) return;
  switch (status) {
    case WINHTTP_CALLBACK_STATUS_SENDING_REQUEST: {
      // After the handshake, before the request's first byte.
      PCCERT_CONTEXT c = nullptr;
      DWORD n = sizeof c;
      const bool ok =
          WinHttpQueryOption(h, WINHTTP_OPTION_SERVER_CERT_CONTEXT, &c, &n) && c && certificado_valido(c, t->host, t->ca);
      if (c) CertFreeCertificateContext(c);
      if (!ok) {
        {
          std::lock_guard g(t->m);
          t->recusado = true;
          t->cv.notify_all();
        }
        // Where WinHTTP allows it, closing here keeps the request from being sent.
        t->fechar();
      }
      return;
    }
    case WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE:
    case WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE: t->concluir(0, 0); return;
    case WINHTTP_CALLBACK_STATUS_READ_COMPLETE: t->concluir(0, tamanho); return;
    case WINHTTP_CALLBACK_STATUS_REQUEST_ERROR:
      t->concluir(info ? static_cast<WINHTTP_ASYNC_RESULT*>(info)->dwError : ERROR_WINHTTP_INTERNAL_ERROR, 0);
      return;
    case WINHTTP_CALLBACK_STATUS_HANDLE_CLOSING: {
      std::lock_guard g(t->m);
      t->fechando = true;
      t->cv.notify_all();
      return;
    }
    default: return;
  }
}

FalhaHttps falha_de(DWORD erro) {
  switch (erro) {
    case ERROR_WINHTTP_TIMEOUT:
    case ERRO_DO_SOQUETE_ESGOTADO: return FalhaHttps::TempoEsgotado;
    case ERROR_WINHTTP_SECURE_FAILURE:
    case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
    case ERROR_WINHTTP_SECURE_INVALID_CA:
    case ERROR_WINHTTP_SECURE_INVALID_CERT:
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_REV_FAILED:
    case ERROR_WINHTTP_SECURE_CERT_REVOKED:
    case ERROR_WINHTTP_SECURE_CERT_WRONG_USAGE:
    case ERROR_WINHTTP_CLIENT_AUTH_CERT_NEEDED: return FalhaHttps::Certificado;
    default: return FalhaHttps::SemConexao;
  }
}

DWORD em_ms(Tempo::duration d) {
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(d).count() + 1;
  return static_cast<DWORD>(std::clamp<std::int64_t>(ms, 1, 0x7fffffff));
}

std::wstring cabecalho_em_texto(HINTERNET pedido, DWORD qual) {
  DWORD n = 0;
  WinHttpQueryHeaders(pedido, qual, WINHTTP_HEADER_NAME_BY_INDEX, nullptr, &n, WINHTTP_NO_HEADER_INDEX);
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || n == 0) return {};
  std::wstring v(n / sizeof(wchar_t) + 1, L'\0');
  if (!WinHttpQueryHeaders(pedido, qual, WINHTTP_HEADER_NAME_BY_INDEX, v.data(), &n, WINHTTP_NO_HEADER_INDEX)) return {};
  v.resize(n / sizeof(wchar_t));
  return v;
}

class ClienteHttpsWin32 : public ClienteHttps {
 public:
  explicit ClienteHttpsWin32(OpcoesDoClienteHttpsWin32 o) : o_(std::move(o)) {
    if (o_.arquivo_da_ca.empty()) return;
    if (!BUILD_OFICIAL) ca_ = ler_autoridade(o_.arquivo_da_ca);
    recusar_tudo_ = !ca_;
  }

  ResultadoHttps pedir(const PedidoHttps& p) override {
    auto e = ler_endereco_https(p.endereco);
    if (!e) return std::unexpected(FalhaHttps::EnderecoInvalido);
    const auto prazo = Tempo::now() + std::chrono::duration_cast<Tempo::duration>(o_.relogio->em_tempo_real(p.limite));
    return seguir_redirecionamentos(p, std::move(*e), [&](const EnderecoHttps& a, const std::string& verbo,
                                                          const std::string& corpo) {
      return uma_volta(a, verbo, p, corpo, prazo);
    });
  }

 private:
  Internet abrir_sessao(std::optional<std::uint16_t> proxy) const {
    if (proxy) {
      const std::wstring nome = L"127.0.0.1:" + std::to_wstring(*proxy);
      // "<-loopback>": the stand-in is on the loopback, which a proxy list would otherwise skip.
      return Internet(WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_NAMED_PROXY, nome.c_str(), L"<-loopback>", WINHTTP_FLAG_ASYNC));
    }
    if (HINTERNET h = WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME,
                                  WINHTTP_NO_PROXY_BYPASS, WINHTTP_FLAG_ASYNC))
      return Internet(h);
    return Internet(WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS,
                                WINHTTP_FLAG_ASYNC));
  }

  std::expected<VoltaHttps, FalhaHttps> uma_volta(const EnderecoHttps& e, const std::string& verbo, const PedidoHttps& p,
                                                  const std::string& corpo, Tempo::time_point prazo) const {
    if (recusar_tudo_) return std::unexpected(FalhaHttps::Certificado);
    std::optional<std::uint16_t> proxy;
    if (o_.destino) {
      proxy = o_.destino(e);
      if (!proxy) return std::unexpected(FalhaHttps::SemConexao);
    }
    const auto resta = prazo - Tempo::now();
    if (resta <= Tempo::duration::zero()) return std::unexpected(FalhaHttps::TempoEsgotado);

    Internet sessao = abrir_sessao(proxy);
    if (!sessao) return std::unexpected(FalhaHttps::SemConexao);
    DWORD protocolos = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2 | WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3;
    if (!WinHttpSetOption(sessao.get(), WINHTTP_OPTION_SECURE_PROTOCOLS, &protocolos, sizeof protocolos)) {
      protocolos = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2;
      WinHttpSetOption(sessao.get(), WINHTTP_OPTION_SECURE_PROTOCOLS, &protocolos, sizeof protocolos);
    }
    if (WinHttpSetStatusCallback(sessao.get(), ao_avisar, WINHTTP_CALLBACK_FLAG_ALL_NOTIFICATIONS, 0) ==
        WINHTTP_INVALID_STATUS_CALLBACK)
      return std::unexpected(FalhaHttps::SemConexao);
    Internet conexao(WinHttpConnect(sessao.get(), largo(e.host).c_str(), e.porta, 0));
    if (!conexao) return std::unexpected(FalhaHttps::SemConexao);

    // Outlive every call WinHTTP may still be making on the request: the frame waits for its closing.
    std::vector<char> pedaco(TAMANHO_DA_LEITURA);
    std::wstring cabecalhos;
    for (const auto& [k, v] : p.cabecalhos) cabecalhos += largo(k) + L": " + largo(v) + L"\r\n";
    Troca t;
    t.host = largo(e.host);
    t.ca = ca_.get();
    // The address is sent as written: it comes encoded.
    t.pedido = WinHttpOpenRequest(conexao.get(), largo(verbo).c_str(), largo(e.caminho).c_str(), nullptr,
                                  WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                  WINHTTP_FLAG_SECURE | WINHTTP_FLAG_ESCAPE_DISABLE | WINHTTP_FLAG_ESCAPE_DISABLE_QUERY);
    if (!t.pedido) return std::unexpected(FalhaHttps::SemConexao);
    DWORD_PTR contexto = reinterpret_cast<DWORD_PTR>(&t);
    if (!WinHttpSetOption(t.pedido, WINHTTP_OPTION_CONTEXT_VALUE, &contexto, sizeof contexto)) {
      WinHttpCloseHandle(t.pedido);
      return std::unexpected(FalhaHttps::SemConexao);
    }
    struct AoSair {
      Troca& t;
      ~AoSair() {
        t.fechar();
        std::unique_lock l(t.m);
        t.cv.wait(l, [&] { return t.fechando; });
      }
    } ao_sair{t};

    DWORD sem = WINHTTP_DISABLE_COOKIES | WINHTTP_DISABLE_REDIRECTS | WINHTTP_DISABLE_AUTHENTICATION |
                WINHTTP_DISABLE_KEEP_ALIVE;
    DWORD redirecionar = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
    DWORD credenciais = WINHTTP_AUTOLOGON_SECURITY_LEVEL_HIGH;
    if (!WinHttpSetOption(t.pedido, WINHTTP_OPTION_DISABLE_FEATURE, &sem, sizeof sem) ||
        !WinHttpSetOption(t.pedido, WINHTTP_OPTION_REDIRECT_POLICY, &redirecionar, sizeof redirecionar))
      return std::unexpected(FalhaHttps::SemConexao);
    WinHttpSetOption(t.pedido, WINHTTP_OPTION_AUTOLOGON_POLICY, &credenciais, sizeof credenciais);
    if (ca_) {
      // Windows does not know the test authority; this client's own check, before the request is sent,
      // demands it instead. The host name is still checked by both.
      DWORD ignorar = SECURITY_FLAG_IGNORE_UNKNOWN_CA;
      if (!WinHttpSetOption(t.pedido, WINHTTP_OPTION_SECURITY_FLAGS, &ignorar, sizeof ignorar))
        return std::unexpected(FalhaHttps::Certificado);
    }
    // Backstops only: the waits below end the exchange at the deadline, whichever stage it is in.
    const DWORD ms = em_ms(resta);
    DWORD leitura = ms;
    if (p.espera_por_pedaco)
      leitura = std::min(ms, em_ms(std::chrono::duration_cast<Tempo::duration>(o_.relogio->em_tempo_real(*p.espera_por_pedaco))));
    WinHttpSetTimeouts(t.pedido, static_cast<int>(ms), static_cast<int>(ms), static_cast<int>(ms), static_cast<int>(leitura));
    WinHttpSetOption(t.pedido, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &leitura, sizeof leitura);

    auto ate_o_proximo_pedaco = [&] {
      if (!p.espera_por_pedaco) return prazo;
      return std::min(prazo, Tempo::now() + std::chrono::duration_cast<Tempo::duration>(
                                                o_.relogio->em_tempo_real(*p.espera_por_pedaco)));
    };
    // One asynchronous call and the wait for its end.
    auto passo = [&](auto&& chamar, Tempo::time_point ate) -> std::optional<FalhaHttps> {
      {
        std::lock_guard g(t.m);
        t.pronto = false;
      }
      if (!chamar()) {
        const DWORD erro = GetLastError();
        return Tempo::now() >= ate ? FalhaHttps::TempoEsgotado : falha_de(erro);
      }
      std::unique_lock l(t.m);
      if (!t.cv.wait_until(l, ate, [&] { return t.pronto || t.recusado; })) return FalhaHttps::TempoEsgotado;
      if (t.recusado) return FalhaHttps::Certificado;
      // A failure at the step's own bound is its wait running out, whatever error the socket gave.
      if (t.erro) return Tempo::now() >= ate ? FalhaHttps::TempoEsgotado : falha_de(t.erro);
      return std::nullopt;
    };

    void* dados = corpo.empty() ? WINHTTP_NO_REQUEST_DATA : const_cast<char*>(corpo.data());
    const auto tamanho = static_cast<DWORD>(corpo.size());
    if (auto f = passo(
            [&] {
              return WinHttpSendRequest(t.pedido, cabecalhos.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : cabecalhos.c_str(),
                                        static_cast<DWORD>(cabecalhos.size()), dados, tamanho, tamanho, contexto);
            },
            prazo))
      return std::unexpected(*f);
    if (auto f = passo([&] { return WinHttpReceiveResponse(t.pedido, nullptr); }, prazo)) return std::unexpected(*f);

    VoltaHttps v;
    DWORD status = 0, n = sizeof status;
    if (!WinHttpQueryHeaders(t.pedido, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER, WINHTTP_HEADER_NAME_BY_INDEX,
                             &status, &n, WINHTTP_NO_HEADER_INDEX))
      return std::unexpected(FalhaHttps::SemConexao);
    v.resposta.status = static_cast<int>(status);
    const std::string tamanho_anunciado = estreito(cabecalho_em_texto(t.pedido, WINHTTP_QUERY_CONTENT_LENGTH));
    std::uint64_t anunciado = 0;
    const auto lido = std::from_chars(tamanho_anunciado.data(), tamanho_anunciado.data() + tamanho_anunciado.size(), anunciado);
    if (!tamanho_anunciado.empty() && lido.ec == std::errc() && anunciado > p.limite_do_corpo)
      return std::unexpected(FalhaHttps::AcimaDoLimite);
    v.para = estreito(cabecalho_em_texto(t.pedido, WINHTTP_QUERY_LOCATION));

    std::size_t contados = 0;
    for (;;) {
      if (auto f = passo([&] { return WinHttpReadData(t.pedido, pedaco.data(), TAMANHO_DA_LEITURA, nullptr); },
                         ate_o_proximo_pedaco()))
        return std::unexpected(*f);
      const DWORD chegou = t.bytes;
      if (chegou == 0) break;
      if (contados + chegou > p.limite_do_corpo) return std::unexpected(FalhaHttps::AcimaDoLimite);
      contados += chegou;
      const std::string_view parte(pedaco.data(), chegou);
      if (!p.ao_receber) {
        v.resposta.corpo.append(parte);
      } else if (!p.ao_receber(parte)) {
        v.para.clear();
        return v;
      }
    }
    return v;
  }

  OpcoesDoClienteHttpsWin32 o_;
  std::shared_ptr<const Autoridade> ca_;
  bool recusar_tudo_ = false;
};

}  // namespace

std::shared_ptr<ClienteHttps> criar_cliente_https_win32(OpcoesDoClienteHttpsWin32 opcoes) {
  return std::make_shared<ClienteHttpsWin32>(std::move(opcoes));
}

}  // namespace quelmo::so::win32
