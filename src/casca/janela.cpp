// The window host: the loop, the windows, the pages' scheme and the command channel.
#include <glib-unix.h>
#include <glib/gstdio.h>
#include <libsoup/soup.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "base/textos.hpp"
#include "casca/hospedeiros.hpp"
#include "casca/janela_gtk.hpp"
#include "casca/nucleo.hpp"
#include "casca/paginas.hpp"
#include "so/falhas.hpp"
#include "so/fim_do_processo.hpp"
#include "so/log.hpp"
#include "so/plataforma.hpp"

namespace quelmo::casca {

namespace gtk {

namespace {

using base::NivelDoLog;

constexpr std::string_view CAMINHO_DOS_INTERNOS = "/__quelmo/internos.js";
constexpr std::string_view NOME_DO_CANAL = "quelmo";
// How often a page's process looks at its own memory (WebKit's default is every 30 s).
constexpr double INTERVALO_DA_MEMORIA_S = 120;
constexpr std::string_view TEXTO_SEM_TELA =
    "a casca janela precisa de uma tela (DISPLAY ou WAYLAND_DISPLAY); sem tela, use QUELMO_CASCA=http ou "
    "QUELMO_CASCA=terminal";

// The application whose loop runs now; the scheme handler is process-wide and needs it.
AplicacaoGtk* app_ativa = nullptr;

std::string prefixo_da_origem() { return std::string(ORIGEM_DAS_PAGINAS) + "/"; }

std::string texto_json(std::string_view s) {
  return nlohmann::json(std::string(s)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// ---- Painting ----

// A render node this user may open: without one, Mesa falls back to its software rasteriser.
bool ha_gpu() {
  constexpr const char* PASTA = "/dev/dri";
  GDir* pasta = g_dir_open(PASTA, 0, nullptr);
  if (!pasta) return false;
  bool achou = false;
  while (const gchar* nome = g_dir_read_name(pasta)) {
    if (!g_str_has_prefix(nome, "renderD")) continue;
    gchar* caminho = g_build_filename(PASTA, nome, nullptr);
    achou = achou || g_access(caminho, R_OK | W_OK) == 0;
    g_free(caminho);
  }
  g_dir_close(pasta);
  return achou;
}

// ---- The pages' scheme ----

void responder_pedido(WebKitURISchemeRequest* pedido, const RespostaDePagina& r) {
  GBytes* bytes = g_bytes_new(r.corpo.data(), r.corpo.size());
  GInputStream* fluxo = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* resposta = webkit_uri_scheme_response_new(fluxo, static_cast<gint64>(r.corpo.size()));
  webkit_uri_scheme_response_set_status(resposta, static_cast<guint>(r.status), nullptr);
  webkit_uri_scheme_response_set_content_type(resposta, r.tipo.c_str());
  SoupMessageHeaders* cabecalhos = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(cabecalhos, "Content-Type", r.tipo.c_str());
  soup_message_headers_append(cabecalhos, "Cache-Control", "no-store");
  if (r.politica) soup_message_headers_append(cabecalhos, "Content-Security-Policy", r.politica->c_str());
  webkit_uri_scheme_response_set_http_headers(resposta, cabecalhos);
  webkit_uri_scheme_request_finish_with_response(pedido, resposta);
  g_object_unref(resposta);
  g_object_unref(fluxo);
  g_bytes_unref(bytes);
}

void ao_pedir_pagina(WebKitURISchemeRequest* pedido, gpointer) {
  const std::string_view uri = webkit_uri_scheme_request_get_uri(pedido);
  const std::string prefixo = prefixo_da_origem();
  if (!uri.starts_with(prefixo) || app_ativa == nullptr) {
    responder_pedido(pedido, {404, "text/plain; charset=utf-8", "não encontrado\n", std::nullopt});
    return;
  }
  const std::string_view endereco = uri.substr(prefixo.size() - 1);  // keeps the leading "/"
  if (caminho_sem_consulta(endereco) == CAMINHO_DOS_INTERNOS) {
    responder_pedido(pedido, {200, "text/javascript; charset=utf-8", std::string(script_dos_internos()), std::nullopt});
    return;
  }
  const auto& c = app_ativa->contexto();
  responder_pedido(pedido, servir_pagina(endereco, c.politica, c.hashes_dos_scripts_injetados));
}

std::string pasta_do_usuario(const gchar* base) { return std::string(base) + "/quelmo/webview"; }

// One web context for the process: the scheme can be registered only once, and the storage of
// quelmo://app must be the same for every window and every run.
WebKitWebContext* contexto_web() {
  static WebKitWebContext* contexto = [] {
    const std::string dados = pasta_do_usuario(g_get_user_data_dir());
    const std::string cache = pasta_do_usuario(g_get_user_cache_dir());
    WebKitWebsiteDataManager* gerente = webkit_website_data_manager_new(
        "base-data-directory", dados.c_str(), "base-cache-directory", cache.c_str(), nullptr);
    // A page's process measures its own memory by walking every mapping it has (some tens of
    // milliseconds for these pages) at each look; the console's pages stay far below any limit.
    WebKitMemoryPressureSettings* memoria = webkit_memory_pressure_settings_new();
    webkit_memory_pressure_settings_set_poll_interval(memoria, INTERVALO_DA_MEMORIA_S);
    auto* c = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", gerente,
                                              "memory-pressure-settings", memoria, nullptr));
    webkit_memory_pressure_settings_free(memoria);
    g_object_unref(gerente);
    webkit_web_context_set_cache_model(c, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    const std::string esquema(ESQUEMA_DAS_PAGINAS);
    webkit_web_context_register_uri_scheme(c, esquema.c_str(), ao_pedir_pagina, nullptr, nullptr);
    WebKitSecurityManager* seguranca = webkit_web_context_get_security_manager(c);
    // Secure: a secure context (clipboard, crypto); CORS-enabled: module scripts load from it.
    webkit_security_manager_register_uri_scheme_as_secure(seguranca, esquema.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(seguranca, esquema.c_str());
    return c;
  }();
  return contexto;
}

// ---- Signals ----

struct DadosDoSinal {
  AplicacaoGtk* app;
  std::weak_ptr<JanelaGtk> janela;
};

void liberar_dados(gpointer p, GClosure*) { delete static_cast<DadosDoSinal*>(p); }

template <class Callback>
void ligar(gpointer objeto, const char* sinal, Callback cb, AplicacaoGtk* app, const std::shared_ptr<JanelaGtk>& j) {
  g_signal_connect_data(objeto, sinal, G_CALLBACK(cb), new DadosDoSinal{app, j}, liberar_dados, GConnectFlags{});
}

gboolean ao_receber_mensagem(WebKitUserContentManager*, JSCValue* valor, WebKitScriptMessageReply* resposta,
                             gpointer p) {
  auto* d = static_cast<DadosDoSinal*>(p);
  auto j = d->janela.lock();
  if (!j || !j->com_canal()) {
    webkit_script_message_reply_return_error_message(resposta, std::string(TEXTO_SEM_CANAL).c_str());
    return TRUE;
  }
  d->app->tratar_mensagem(*j, valor, resposta);
  return TRUE;
}

gboolean ao_decidir(WebKitWebView*, WebKitPolicyDecision* decisao, WebKitPolicyDecisionType tipo, gpointer p) {
  if (tipo == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  auto* d = static_cast<DadosDoSinal*>(p);
  auto j = d->janela.lock();
  WebKitNavigationAction* acao =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decisao));
  const char* u = webkit_uri_request_get_uri(webkit_navigation_action_get_request(acao));
  const std::string uri = u ? u : "";
  if (tipo == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && uri.starts_with(prefixo_da_origem())) return FALSE;
  webkit_policy_decision_ignore(decisao);
  // Only what the person asked for leaves the application: a new window or a clicked link.
  const bool pedida_pela_pessoa =
      tipo == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION ||
      (webkit_navigation_action_get_navigation_type(acao) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED &&
       webkit_navigation_action_is_user_gesture(acao));
  const std::string rotulo = j ? j->rotulo() : std::string("?");
  if (pedida_pela_pessoa && j) {
    if (auto r = d->app->abrir_para(rotulo, uri); !r) base::anotar_no_log(NivelDoLog::Info, base::escapar_controles(r.error()));
  } else {
    base::anotar_no_log(NivelDoLog::Info,
                        base::escapar_controles(fmt::format("janela {}: navegação para fora do QUELMO recusada: {}", rotulo, uri)));
  }
  return TRUE;
}

GtkWidget* ao_criar(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

void ao_terminar_processo(WebKitWebView*, WebKitWebProcessTerminationReason motivo, gpointer p) {
  // Ended by this program on purpose: not a failure.
  if (motivo == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  FalhaDoWebView f;
  f.tipo = TipoDeFalhaDoWebView::RenderizadorSaiu;
  f.codigo = 1;
  f.descricao = motivo == WEBKIT_WEB_PROCESS_CRASHED ? "o processo da página caiu"
                                                     : "o processo da página passou do limite de memória";
  static_cast<DadosDoSinal*>(p)->app->falha_da_pagina(f);
}

void ao_mudar_resposta(GObject* objeto, GParamSpec*, gpointer p) {
  if (webkit_web_view_get_is_web_process_responsive(WEBKIT_WEB_VIEW(objeto))) return;
  FalhaDoWebView f;
  f.tipo = TipoDeFalhaDoWebView::RenderizadorTravou;
  f.codigo = 2;
  f.descricao = "o processo da página parou de responder";
  static_cast<DadosDoSinal*>(p)->app->falha_da_pagina(f);
}

gboolean ao_pedir_fechar(GtkWidget*, GdkEvent*, gpointer p) {
  auto* d = static_cast<DadosDoSinal*>(p);
  auto j = d->janela.lock();
  if (!j) return FALSE;
  bool recusar = false;
  d->app->pedido_de_fechar(*j, recusar);
  return recusar ? TRUE : FALSE;
}

void ao_destruir(GtkWidget*, gpointer p) {
  auto* d = static_cast<DadosDoSinal*>(p);
  if (auto j = d->janela.lock()) d->app->destruida(*j);
}

// The window paints nothing of its own: what the page leaves transparent stays transparent.
gboolean ao_desenhar_fundo(GtkWidget*, cairo_t* cr, gpointer) {
  cairo_save(cr);
  cairo_set_source_rgba(cr, 0, 0, 0, 0);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_restore(cr);
  return FALSE;
}

void tornar_transparente(GtkWidget* w) {
  if (GdkVisual* v = gdk_screen_get_rgba_visual(gtk_widget_get_screen(w))) gtk_widget_set_visual(w, v);
  gtk_widget_set_app_paintable(w, TRUE);
  g_signal_connect(w, "draw", G_CALLBACK(ao_desenhar_fundo), nullptr);
}

// Clicks go to whatever lies under the window.
void ao_realizar_sobreposicao(GtkWidget* w, gpointer) {
  cairo_region_t* vazia = cairo_region_create();
  gtk_widget_input_shape_combine_region(w, vazia);
  cairo_region_destroy(vazia);
}

gboolean ao_sinal_de_saida(gpointer p) {
  (void)static_cast<AplicacaoGtk*>(p)->pedir_saida(std::nullopt);
  return G_SOURCE_CONTINUE;
}

void ao_terminar_js(GObject* objeto, GAsyncResult* resultado, gpointer p) {
  std::unique_ptr<Promessa<std::string>> promessa(static_cast<Promessa<std::string>*>(p));
  GError* erro = nullptr;
  JSCValue* v = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(objeto), resultado, &erro);
  if (!v) {
    promessa->cumprir(falha(erro ? std::string(erro->message) : std::string("o script falhou")));
    if (erro) g_error_free(erro);
    return;
  }
  std::string json = "null";
  if (!jsc_value_is_undefined(v)) {
    if (char* t = jsc_value_to_json(v, 0)) {
      json = t;
      g_free(t);
    }
  }
  g_object_unref(v);
  promessa->cumprir(std::move(json));
}

}  // namespace

void pintar_na_cpu_sem_gpu() {
  // Without a GPU render node, GL is Mesa's software rasteriser: compositing through it makes the
  // first paint wait on shader compiles and its own raster threads, and the check for it sets up a
  // GL display on the window thread before the page's process may start. WebKit's CPU painting
  // draws these pages sooner. Painted on the CPU, the page hands its frames over in shared memory:
  // the DMA-BUF renderer's probe (a GL display of its own, on the window thread, inside the first
  // load) and GTK's GL visual probe at its start would load the rasteriser for nothing. Only before
  // the first GTK and WebKit call, and never over the person's choice.
  if (ha_gpu()) return;
  g_setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", FALSE);
  g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", FALSE);
  g_setenv("GDK_GL", "disable", FALSE);
}

// The console's pages hold a few megabytes of script objects: JavaScriptCore's marking thread per core
// in each process buys them nothing, while every one of those threads wakes at each collection and
// keeps an allocation cache that WebKit's memory scavenger walks several times a second as long as the
// page polls. Before the first WebKit call (its processes inherit it), and never over the person's
// choice.
void coletar_com_um_marcador() { g_setenv("JSC_numberOfGCMarkers", "1", FALSE); }

// ---- Answers to the page ----

// A page's call waiting for its answer. The reply object belongs to the window thread: it is
// answered and released there, whichever thread the command answers from.
struct RespostaDaPagina {
  WebKitScriptMessageReply* resposta = nullptr;
  JSCContext* contexto = nullptr;
  std::atomic<bool> respondida{false};
  ~RespostaDaPagina() {
    if (resposta) webkit_script_message_reply_unref(resposta);
    if (contexto) g_object_unref(contexto);
  }
};

void AplicacaoGtk::responder(std::shared_ptr<RespostaDaPagina> r, bool ok, std::string texto) {
  if (r->respondida.exchange(true)) return;
  std::string envelope = ok ? "{\"ok\":" + (texto.empty() ? std::string("null") : texto) + "}"
                            : "{\"erro\":" + texto_json(texto) + "}";
  postar([r, envelope = std::move(envelope)] {
    JSCValue* v = jsc_value_new_string(r->contexto, envelope.c_str());
    webkit_script_message_reply_return_value(r->resposta, v);
    g_object_unref(v);
  });
}

void AplicacaoGtk::tratar_mensagem(JanelaGtk& origem, JSCValue* mensagem, WebKitScriptMessageReply* resposta) {
  std::weak_ptr<AplicacaoGtk> fraca = weak_from_this();
  // The last hold may be dropped on a worker: the release then goes to the window thread.
  // Off the window thread with no loop to post to, it is left to the process end.
  std::shared_ptr<RespostaDaPagina> r(new RespostaDaPagina, [fraca](RespostaDaPagina* p) {
    auto app = fraca.lock();
    if (app && app->no_laco_da_janela())
      delete p;
    else if (app)
      app->postar([p] { delete p; });
  });
  r->resposta = webkit_script_message_reply_ref(resposta);
  r->contexto = JSC_CONTEXT(g_object_ref(jsc_value_get_context(mensagem)));

  auto parte = [&](guint i) -> std::optional<std::string> {
    JSCValue* v = jsc_value_object_get_property_at_index(mensagem, i);
    std::optional<std::string> s;
    if (v && jsc_value_is_string(v)) {
      char* t = jsc_value_to_string(v);
      s = t;
      g_free(t);
    }
    if (v) g_object_unref(v);
    return s;
  };
  const auto tipo = jsc_value_is_array(mensagem) ? parte(0) : std::nullopt;
  const std::string rotulo = origem.rotulo();

  if (tipo == "comando") {
    auto nome = parte(1);
    auto argumentos = parte(2);
    if (!nome) {
      responder(r, false, "mensagem sem o nome do comando");
      return;
    }
    ChamadaDeComando c;
    c.nome = std::move(*nome);
    c.argumentos_json = argumentos && !argumentos->empty() ? std::move(*argumentos) : "{}";
    c.janela = rotulo;
    c.aplicacao = shared_from_this();
    c.responder = [fraca, r](bool ok, std::string json) {
      if (auto app = fraca.lock()) app->responder(r, ok, std::move(json));
    };
    entregar_chamada(m_, std::move(c));
    return;
  }
  if (tipo == "abrir") {
    auto endereco = parte(1).value_or("");
    auto resultado = abrir_para(rotulo, endereco);
    responder(r, resultado.has_value(), resultado ? "null" : resultado.error());
    return;
  }
  if (tipo == "janela") {
    const auto acao = parte(1).value_or("");
    const auto achada = operacao_pelo_nome(acao);
    if (acao == "estado") {
      GtkWindow* w = origem.janela;
      if (!w) {
        responder(r, false, fmt::format("a janela {} foi fechada", rotulo));
        return;
      }
      int largura = 0, altura = 0;
      gtk_window_get_size(w, &largura, &altura);
      nlohmann::ordered_json e{{"maximizada", static_cast<bool>(gtk_window_is_maximized(w))},
                               {"focada", static_cast<bool>(gtk_window_is_active(w))},
                               {"largura", largura},
                               {"altura", altura},
                               {"escala", gtk_widget_get_scale_factor(GTK_WIDGET(w))}};
      responder(r, true, e.dump());
      return;
    }
    if (!achada || !operacao_permitida(contexto_, rotulo, *achada)) {
      responder(r, false, fmt::format("operação da janela não permitida: {}", acao));
      return;
    }
    GtkWindow* w = origem.janela;
    if (!w) {
      responder(r, false, fmt::format("a janela {} foi fechada", rotulo));
      return;
    }
    switch (*achada) {
      case OperacaoDaJanela::Fechar: gtk_window_close(w); break;
      case OperacaoDaJanela::Minimizar: gtk_window_iconify(w); break;
      case OperacaoDaJanela::AlternarMaximizar:
        if (gtk_window_is_maximized(w))
          gtk_window_unmaximize(w);
        else
          gtk_window_maximize(w);
        break;
      case OperacaoDaJanela::ComecarArrasto: {
        // The press that started it went to the page; the pointer is where it still is.
        GdkDisplay* tela = gtk_widget_get_display(GTK_WIDGET(w));
        GdkDevice* ponteiro = gdk_seat_get_pointer(gdk_display_get_default_seat(tela));
        gint x = 0, y = 0;
        gdk_device_get_position(ponteiro, nullptr, &x, &y);
        gtk_window_begin_move_drag(w, 1, x, y, GDK_CURRENT_TIME);
        break;
      }
    }
    responder(r, true, "null");
    return;
  }
  responder(r, false, "mensagem desconhecida");
}

// ---- Windows ----

namespace {
// The monitor the window is on; before it is realised, the primary one, or else the first.
GdkMonitor* monitor_da_janela(GtkWindow* janela) {
  GdkDisplay* tela = gtk_widget_get_display(GTK_WIDGET(janela));
  GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(janela));
  GdkMonitor* m = gw ? gdk_display_get_monitor_at_window(tela, gw) : gdk_display_get_primary_monitor(tela);
  return m ? m : gdk_display_get_monitor(tela, 0);
}
}  // namespace

Resultado<void> JanelaGtk::fechada() const { return falha(fmt::format("a janela {} foi fechada", rotulo_)); }

Resultado<void> JanelaGtk::na_janela(std::function<void(GtkWindow*, WebKitWebView*)> f) {
  return app_.no_laco<void>([this, f = std::move(f)]() -> Resultado<void> {
    if (!janela) return fechada();
    f(janela, vista);
    return {};
  });
}

Resultado<void> JanelaGtk::mostrar() {
  return na_janela([](GtkWindow* w, WebKitWebView*) { gtk_widget_show(GTK_WIDGET(w)); });
}
Resultado<void> JanelaGtk::esconder() {
  return na_janela([](GtkWindow* w, WebKitWebView*) { gtk_widget_hide(GTK_WIDGET(w)); });
}
Resultado<void> JanelaGtk::desminimizar() {
  return na_janela([](GtkWindow* w, WebKitWebView*) { gtk_window_deiconify(w); });
}
Resultado<void> JanelaGtk::focar() {
  return na_janela([](GtkWindow* w, WebKitWebView*) { gtk_window_present(w); });
}
Resultado<bool> JanelaGtk::visivel() {
  return app_.no_laco<bool>([this]() -> Resultado<bool> {
    if (!janela) return std::unexpected(fechada().error());
    return static_cast<bool>(gtk_widget_get_visible(GTK_WIDGET(janela)));
  });
}
Resultado<void> JanelaGtk::definir_tamanho(double l, double a) {
  if (!(l > 0) || !(a > 0) || !std::isfinite(l) || !std::isfinite(a))
    return falha(fmt::format("tamanho inválido para a janela {}: {}x{}", rotulo_, l, a));
  return na_janela([this, l, a](GtkWindow* w, WebKitWebView*) {
    largura = l;
    altura = a;
    gtk_window_resize(w, static_cast<gint>(std::lround(l)), static_cast<gint>(std::lround(a)));
  });
}
Resultado<void> JanelaGtk::centralizar() {
  return app_.no_laco<void>([this]() -> Resultado<void> {
    if (!janela) return fechada();
    GdkMonitor* m = monitor_da_janela(janela);
    if (!m) return falha("nenhum monitor conhecido");
    GdkRectangle area;
    gdk_monitor_get_workarea(m, &area);
    // GTK may not have applied the last resize yet: centre the size that was asked, as GTK will clamp it.
    const double l = std::max(largura, largura_minima), a = std::max(altura, altura_minima);
    gtk_window_move(janela, area.x + static_cast<gint>(std::lround((area.width - l) / 2)),
                    area.y + static_cast<gint>(std::lround((area.height - a) / 2)));
    return {};
  });
}
Resultado<Monitor> JanelaGtk::monitor_atual() {
  return app_.no_laco<Monitor>([this]() -> Resultado<Monitor> {
    if (!janela) return std::unexpected(fechada().error());
    GdkMonitor* m = monitor_da_janela(janela);
    if (!m) return falha("nenhum monitor conhecido");
    GdkRectangle g;
    gdk_monitor_get_geometry(m, &g);
    const int escala = std::max(1, gdk_monitor_get_scale_factor(m));
    return Monitor{static_cast<double>(g.width) * escala, static_cast<double>(g.height) * escala,
                   static_cast<double>(escala)};
  });
}
Resultado<void> JanelaGtk::avaliar_script(std::string_view script) {
  return na_janela([s = std::string(script)](GtkWindow*, WebKitWebView* v) {
    webkit_web_view_evaluate_javascript(v, s.data(), static_cast<gssize>(s.size()), nullptr, nullptr, nullptr, nullptr,
                                        nullptr);
  });
}
Resultado<void> JanelaGtk::recarregar() {
  return na_janela([](GtkWindow*, WebKitWebView* v) { webkit_web_view_reload(v); });
}
Resultado<void> JanelaGtk::ignorar_mouse() {
  return na_janela([](GtkWindow* w, WebKitWebView*) { ao_realizar_sobreposicao(GTK_WIDGET(w), nullptr); });
}
Resultado<void> JanelaGtk::definir_tamanho_px(std::int32_t l, std::int32_t a) {
  if (l <= 0 || a <= 0) return falha(fmt::format("tamanho inválido para a janela {}: {}x{}", rotulo_, l, a));
  return na_janela([this, l, a](GtkWindow* w, WebKitWebView* v) {
    const int escala = std::max(1, gtk_widget_get_scale_factor(GTK_WIDGET(w)));
    largura = static_cast<double>(l) / escala;
    altura = static_cast<double>(a) / escala;
    const gint lw = std::max(1, l / escala), aw = std::max(1, a / escala);
    if (v) gtk_widget_set_size_request(GTK_WIDGET(v), lw, aw);
    gtk_window_resize(w, lw, aw);
  });
}
Resultado<void> JanelaGtk::definir_posicao_px(std::int32_t x, std::int32_t y) {
  return na_janela([x, y](GtkWindow* w, WebKitWebView*) {
    const int escala = std::max(1, gtk_widget_get_scale_factor(GTK_WIDGET(w)));
    gtk_window_move(w, x / escala, y / escala);
  });
}
Resultado<void> JanelaGtk::fechar() {
  return na_janela([](GtkWindow* w, WebKitWebView*) { gtk_widget_destroy(GTK_WIDGET(w)); });
}
Resultado<void> JanelaGtk::por_cima_sem_ativar() {
  return na_janela([](GtkWindow* w, WebKitWebView*) {
    if (GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(w))) gdk_window_raise(gw);
  });
}

std::shared_ptr<JanelaGtk> AplicacaoGtk::montar_janela(const DefinicaoDaJanela& d, bool com_canal,
                                                       std::optional<std::pair<double, double>> posicao,
                                                       bool sobreposicao) {
  auto j = std::make_shared<JanelaGtk>(*this, d.rotulo, com_canal);
  GtkWidget* w = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* janela = GTK_WINDOW(w);
  gtk_window_set_title(janela, d.titulo.c_str());
  gtk_window_set_default_size(janela, static_cast<gint>(std::lround(d.largura)), static_cast<gint>(std::lround(d.altura)));
  j->largura = d.largura;
  j->altura = d.altura;
  GdkGeometry g{};
  int dicas = 0;
  if (d.largura_minima || d.altura_minima) {
    g.min_width = static_cast<gint>(std::lround(d.largura_minima.value_or(1)));
    g.min_height = static_cast<gint>(std::lround(d.altura_minima.value_or(1)));
    j->largura_minima = d.largura_minima.value_or(0);
    j->altura_minima = d.altura_minima.value_or(0);
    dicas |= GDK_HINT_MIN_SIZE;
  }
  if (d.largura_maxima || d.altura_maxima) {
    g.max_width = static_cast<gint>(std::lround(d.largura_maxima.value_or(G_MAXSHORT)));
    g.max_height = static_cast<gint>(std::lround(d.altura_maxima.value_or(G_MAXSHORT)));
    dicas |= GDK_HINT_MAX_SIZE;
  }
  if (dicas) gtk_window_set_geometry_hints(janela, nullptr, &g, static_cast<GdkWindowHints>(dicas));
  gtk_window_set_resizable(janela, d.redimensionavel);
  gtk_window_set_decorated(janela, d.decoracoes);
  gtk_window_set_deletable(janela, d.fechavel);
  gtk_window_set_keep_above(janela, d.sempre_no_topo);
  gtk_window_set_keep_below(janela, d.sempre_no_fundo);
  gtk_window_set_skip_taskbar_hint(janela, d.fora_da_barra_de_tarefas);
  gtk_window_set_skip_pager_hint(janela, d.fora_da_barra_de_tarefas);
  gtk_window_set_accept_focus(janela, d.focavel);
  gtk_window_set_focus_on_map(janela, d.focar && d.focavel);
  if (d.em_todos_os_espacos) gtk_window_stick(janela);
  if (sobreposicao) gtk_window_set_type_hint(janela, GDK_WINDOW_TYPE_HINT_NOTIFICATION);
  if (posicao)
    gtk_window_move(janela, static_cast<gint>(std::lround(posicao->first)), static_cast<gint>(std::lround(posicao->second)));
  else if (d.centralizar)
    gtk_window_set_position(janela, GTK_WIN_POS_CENTER);
  if (d.transparente) tornar_transparente(w);
  ligar(w, "delete-event", ao_pedir_fechar, this, j);
  ligar(w, "destroy", ao_destruir, this, j);
  if (sobreposicao) g_signal_connect(w, "realize", G_CALLBACK(ao_realizar_sobreposicao), nullptr);
  j->janela = janela;
  // The window goes on screen before its web view is built: the view and the page's processes
  // take far longer to start than the window, and the page paints into the window once it runs.
  if (d.visivel) {
    gtk_widget_show(w);
    if (d.maximizada) gtk_window_maximize(janela);
    if (d.tela_cheia) gtk_window_fullscreen(janela);
    if (d.focar && d.focavel) gtk_window_present(janela);
    gdk_display_flush(gtk_widget_get_display(w));
  }

  WebKitUserContentManager* gerente = webkit_user_content_manager_new();
  if (com_canal) {
    const std::string canal(NOME_DO_CANAL);
    webkit_user_content_manager_register_script_message_handler_with_reply(gerente, canal.c_str(), nullptr);
    ligar(gerente, ("script-message-with-reply-received::" + canal).c_str(), ao_receber_mensagem, this, j);
  }
  WebKitSettings* ajustes = webkit_settings_new();
  if (const char* v = std::getenv("QUELMO_DEPURAR_PAGINA"); v && *v == '1') {
    webkit_settings_set_enable_developer_extras(ajustes, TRUE);
    webkit_settings_set_enable_write_console_messages_to_stdout(ajustes, TRUE);
  }
  WebKitWebView* vista = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", contexto_web(),
                                                      "user-content-manager", gerente, "settings", ajustes, nullptr));
  g_object_unref(ajustes);
  g_object_unref(gerente);
  if (d.transparente) {
    const GdkRGBA nada{0, 0, 0, 0};
    webkit_web_view_set_background_color(vista, &nada);
  }
  ligar(vista, "decide-policy", ao_decidir, this, j);
  ligar(vista, "create", ao_criar, this, j);
  if (com_canal) {
    // The main window's page is the one whose failures the program reacts to.
    ligar(vista, "web-process-terminated", ao_terminar_processo, this, j);
    ligar(vista, "notify::is-web-process-responsive", ao_mudar_resposta, this, j);
  }
  // A web view asks for 200 x 200 at the least; a card over a game is smaller than that.
  if (sobreposicao)
    gtk_widget_set_size_request(GTK_WIDGET(vista), static_cast<gint>(std::lround(d.largura)),
                                static_cast<gint>(std::lround(d.altura)));
  gtk_container_add(GTK_CONTAINER(w), GTK_WIDGET(vista));
  gtk_widget_show(GTK_WIDGET(vista));
  // Shown empty, the window found nothing to focus: the page takes the keyboard, as when it is
  // there at the showing.
  if (d.visivel && !gtk_window_get_focus(janela)) gtk_widget_grab_focus(GTK_WIDGET(vista));
  j->vista = vista;
  {
    std::lock_guard g2(trava_das_janelas_);
    janelas_[d.rotulo] = j;
  }
  std::string endereco = d.endereco;
  while (endereco.starts_with('/')) endereco.erase(0, 1);
  webkit_web_view_load_uri(vista, (prefixo_da_origem() + endereco).c_str());
  return j;
}

Resultado<std::shared_ptr<Janela>> AplicacaoGtk::criar_sobreposicao(const DefinicaoDeSobreposicao& d) {
  if (d.rotulo.empty()) return falha("uma janela precisa de um rótulo");
  return no_laco<std::shared_ptr<Janela>>([this, d]() -> Resultado<std::shared_ptr<Janela>> {
    if (auto existente = janela(d.rotulo)) return existente;
    DefinicaoDaJanela def;
    def.rotulo = d.rotulo;
    def.endereco = d.endereco;
    def.titulo = d.titulo.empty() ? d.rotulo : d.titulo;
    def.visivel = d.visivel;
    def.largura = d.largura;
    def.altura = d.altura;
    def.redimensionavel = false;
    def.decoracoes = false;
    def.transparente = true;
    def.sombra = false;
    def.focar = false;
    def.focavel = false;
    def.sempre_no_topo = true;
    def.fora_da_barra_de_tarefas = true;
    return std::shared_ptr<Janela>(montar_janela(def, false, std::pair{d.x, d.y}, true));
  });
}

std::shared_ptr<Janela> AplicacaoGtk::janela(std::string_view rotulo) {
  std::lock_guard g(trava_das_janelas_);
  auto it = janelas_.find(rotulo);
  return it == janelas_.end() ? nullptr : it->second;
}

void AplicacaoGtk::pedido_de_fechar(JanelaGtk& j, bool& recusar) {
  if (!m_.evento_da_janela) return;
  EventoDaJanela e{TipoDeEventoDaJanela::PedidoDeFechar, [&recusar] { recusar = true; }};
  proteger([&] { m_.evento_da_janela(j, e); });
}

void AplicacaoGtk::destruida(JanelaGtk& j) {
  j.janela = nullptr;
  j.vista = nullptr;
  bool nenhuma;
  std::shared_ptr<JanelaGtk> segura;  // keeps `j` alive through the event below
  {
    std::lock_guard g(trava_das_janelas_);
    auto it = janelas_.find(j.rotulo());
    if (it != janelas_.end() && it->second.get() == &j) {
      segura = it->second;
      janelas_.erase(it);
    }
    nenhuma = janelas_.empty();
  }
  if (desmontando_) return;
  if (m_.evento_da_janela) {
    EventoDaJanela e{TipoDeEventoDaJanela::Destruida, {}};
    proteger([&] { m_.evento_da_janela(j, e); });
  }
  // The last window gone: the platform itself asks to exit, with no code.
  if (nenhuma) tratar_saida(std::nullopt);
}

void AplicacaoGtk::falha_da_pagina(const FalhaDoWebView& f) {
  if (m_.falha_do_webview) proteger([&] { m_.falha_do_webview(f); });
}

// ---- Events, opener ----

void AplicacaoGtk::emitir(std::string_view nome, std::string payload_json) {
  // The payload travels as a string the page parses: text that is not JSON cannot become code.
  std::string script = "window.__QUELMO_ENTREGA__&&window.__QUELMO_ENTREGA__(" + texto_json(nome) + "," +
                       texto_json(payload_json) + ")";
  postar([this, script = std::move(script)] {
    if (auto j = janela(JANELA_PRINCIPAL)) (void)j->avaliar_script(script);
  });
}

Resultado<void> AplicacaoGtk::abrir_externo(std::string_view endereco) {
  return abrir_para(JANELA_PRINCIPAL, endereco);
}

Resultado<void> AplicacaoGtk::abrir_para(std::string_view rotulo, std::string_view endereco) {
  if (!endereco_permitido(contexto_, rotulo, endereco))
    return falha(fmt::format("endereço recusado pelo abridor: {}", endereco));
  if (endereco.starts_with("ms-settings:")) {
    // Windows settings pages do not exist here; the request is kept in the log and counts as done.
    base::anotar_no_log(NivelDoLog::Info, base::escapar_controles(fmt::format("abridor: {} (página do Windows)", endereco)));
    return {};
  }
  std::string e(endereco);
  if (opcoes_.abrir_no_sistema) return opcoes_.abrir_no_sistema(e);
  return no_laco<void>([e]() -> Resultado<void> {
    GError* erro = nullptr;
    if (!g_app_info_launch_default_for_uri(e.c_str(), nullptr, &erro)) {
      std::string t = erro ? erro->message : "sem programa para abrir o endereço";
      if (erro) g_error_free(erro);
      return falha(fmt::format("não consegui abrir {}: {}", e, t));
    }
    return {};
  });
}

// ---- The loop ----

gboolean AplicacaoGtk::ao_drenar(gpointer p) {
  static_cast<AplicacaoGtk*>(p)->drenar();
  return G_SOURCE_REMOVE;
}

void AplicacaoGtk::postar(std::function<void()> f) {
  std::lock_guard g(trava_);
  if (encerrado_) return;
  fila_.push_back(std::move(f));
  if (fonte_da_fila_ == 0) fonte_da_fila_ = g_idle_add_full(G_PRIORITY_DEFAULT, ao_drenar, this, nullptr);
}

void AplicacaoGtk::drenar() {
  std::deque<std::function<void()>> agora;
  {
    std::lock_guard g(trava_);
    fonte_da_fila_ = 0;
    agora.swap(fila_);
  }
  for (auto& f : agora) proteger(f);
}

Resultado<void> AplicacaoGtk::pedir_saida(std::optional<std::int32_t> codigo) {
  {
    std::lock_guard g(trava_);
    if (encerrado_) return falha(std::string(TEXTO_LACO_TERMINOU));
  }
  postar([this, codigo] { tratar_saida(codigo); });
  return {};
}

void AplicacaoGtk::tratar_saida(std::optional<std::int32_t> codigo) {
  if (saida_.pedir(m_, codigo)) gtk_main_quit();
}

Resultado<void> AplicacaoGtk::reiniciar() {
  {
    std::lock_guard g(trava_);
    if (encerrado_) return falha(std::string(TEXTO_LACO_TERMINOU));
    reiniciar_ao_sair_ = true;
  }
  return pedir_saida(CODIGO_DE_REINICIO);
}

[[noreturn]] void AplicacaoGtk::sair_direto(std::int32_t codigo) {
  // Only the window thread may touch GTK; from elsewhere the process end takes the tray with it.
  if (no_laco_da_janela()) desmontar_bandeja();
  so::esperar_o_que_grava();
  std::fflush(nullptr);
  std::_Exit(codigo);
}

void AplicacaoGtk::desmontar_tudo() {
  desmontando_ = true;
  std::vector<std::shared_ptr<JanelaGtk>> todas;
  {
    std::lock_guard g(trava_das_janelas_);
    for (auto& [_, j] : janelas_) todas.push_back(j);
  }
  for (auto& j : todas)
    if (j->janela) gtk_widget_destroy(GTK_WIDGET(j->janela));
  desmontar_bandeja();
  // Let GTK take the windows off the screen before the process goes on.
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

void AplicacaoGtk::abrir_principal() {
  if (principal_aberta_) return;
  principal_aberta_ = true;
  app_ativa = this;
  if (const DefinicaoDaJanela* principal = janela_do_contexto(contexto_, JANELA_PRINCIPAL))
    montar_janela(*principal, true, std::nullopt, false);
}

int AplicacaoGtk::rodar(Manipuladores m) {
  m_ = std::move(m);
  linha_do_laco_.store(std::this_thread::get_id());
  app_ativa = this;
  const guint sinal_int = g_unix_signal_add(SIGINT, ao_sinal_de_saida, this);
  const guint sinal_term = g_unix_signal_add(SIGTERM, ao_sinal_de_saida, this);

  int resultado = 0;
  bool configurada = true;
  abrir_principal();
  for (const auto& d : contexto_.janelas)
    if (d.rotulo != JANELA_PRINCIPAL) montar_janela(d, false, std::nullopt, false);
  if (m_.configurar) {
    try {
      m_.configurar(*this);
    } catch (...) {
      base::registrar_excecao(std::current_exception());
      configurada = false;
      resultado = 101;
    }
  }
  if (configurada) gtk_main();

  std::deque<std::function<void()>> restos;
  {
    std::lock_guard g(trava_);
    encerrado_ = true;
    restos.swap(fila_);
    if (fonte_da_fila_ != 0) g_source_remove(fonte_da_fila_);
    fonte_da_fila_ = 0;
  }
  restos.clear();  // waiters on dropped work get their failure now
  g_source_remove(sinal_int);
  g_source_remove(sinal_term);
  if (configurada && m_.evento_de_execucao) {
    EventoDeExecucao e{TipoDeEventoDeExecucao::Saiu, std::nullopt};
    proteger([&] { m_.evento_de_execucao(e); });
  }
  desmontar_tudo();
  app_ativa = nullptr;
  linha_do_laco_.store(std::thread::id{});
  if (!configurada) return resultado;

  bool reiniciar;
  {
    std::lock_guard g(trava_);
    reiniciar = reiniciar_ao_sair_;
  }
  if (reiniciar && so::ha_plataforma()) {
    if (auto r = so::processos().iniciar_proprio(opcoes_.argumentos); !r)
      base::anotar_no_log(NivelDoLog::Warn, fmt::format("não foi possível iniciar o QUELMO de novo (código {})", r.error()));
  }
  return saida_.codigo();
}

namespace {

class CascaJanela final : public Casca {
 public:
  explicit CascaJanela(std::shared_ptr<AplicacaoGtk> app) : app_(std::move(app)) {}
  void abrir_cedo() { app_->abrir_principal(); }
  int rodar(Manipuladores m) override { return app_->rodar(std::move(m)); }

 private:
  std::shared_ptr<AplicacaoGtk> app_;
};

}  // namespace

}  // namespace gtk

// ---- Public entry points ----

Resultado<std::unique_ptr<Casca>> criar_casca_janela(ContextoDaAplicacao contexto, OpcoesDaJanela opcoes) {
  gtk::pintar_na_cpu_sem_gpu();
  gtk::coletar_com_um_marcador();
  if (!gtk_init_check(nullptr, nullptr)) return falha(std::string(gtk::TEXTO_SEM_TELA));
  auto app = std::make_shared<gtk::AplicacaoGtk>(std::move(contexto), std::move(opcoes));
  return std::unique_ptr<Casca>(std::make_unique<gtk::CascaJanela>(std::move(app)));
}

Resultado<std::unique_ptr<Casca>> criar_casca_janela(std::vector<std::string> argumentos) {
  auto contexto = gerar_contexto_numa_pilha_propria();
  if (!contexto) return std::unexpected(std::move(contexto.error()));
  OpcoesDaJanela o;
  o.argumentos = std::move(argumentos);
  return criar_casca_janela(std::move(*contexto), std::move(o));
}

void abrir_janela_cedo(Casca& casca) {
  if (auto* c = dynamic_cast<gtk::CascaJanela*>(&casca)) c->abrir_cedo();
}

Resultado<std::shared_ptr<Janela>> criar_janela_sobreposta(Aplicacao& aplicacao, const DefinicaoDeSobreposicao& d) {
  auto* app = dynamic_cast<gtk::AplicacaoGtk*>(&aplicacao);
  if (!app) return falha("esta casca não abre janelas sobre o jogo");
  return app->criar_sobreposicao(d);
}

Resultado<std::string> chamar_na_pagina(Janela& janela, std::string_view corpo) {
  auto* j = dynamic_cast<gtk::JanelaGtk*>(&janela);
  if (!j) return falha("esta janela não roda scripts com resposta");
  return j->app().esperar_no_laco<std::string>([j, corpo = std::string(corpo)](gtk::Promessa<std::string> p) {
    if (!j->vista) {
      p.cumprir(falha(fmt::format("a janela {} foi fechada", j->rotulo())));
      return;
    }
    webkit_web_view_call_async_javascript_function(j->vista, corpo.data(), static_cast<gssize>(corpo.size()), nullptr,
                                                   nullptr, nullptr, nullptr, gtk::ao_terminar_js,
                                                   new gtk::Promessa<std::string>(p));
  });
}

}  // namespace quelmo::casca
