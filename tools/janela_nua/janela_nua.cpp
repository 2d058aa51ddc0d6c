// The yardstick of the console window: a bare GTK window showing one static WebKit page, nothing else.
// bench/ocioso.sh measures its idle cost beside the console in the same run; with --primeira-pintura
// the page reports the first paint after its script ran, as the console's page does (navigation start
// to a timer after the first frame), the window prints it and closes: bench/console_paginas.mjs.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr const char* PAGINA =
    "<!doctype html><html lang=pt-BR><meta charset=utf-8><title>janela nua</title>"
    "<body style='font:16px sans-serif;background:#16161a;color:#eee'>"
    "<h1>Uma página parada</h1><p>Nada se mexe aqui.</p>";
constexpr const char* MEDIR =
    "<script>requestAnimationFrame(() => setTimeout(() => "
    "(document.title = 'pintura:' + performance.now().toFixed(1)), 0));</script>";
constexpr const char* MARCA = "pintura:";

void ao_mudar_titulo(WebKitWebView* vista, GParamSpec*, gpointer) {
  const char* t = webkit_web_view_get_title(vista);
  if (!t || std::strncmp(t, MARCA, std::strlen(MARCA)) != 0) return;
  std::printf("primeira pintura: %s ms\n", t + std::strlen(MARCA));
  std::fflush(stdout);
  gtk_main_quit();
}

}  // namespace

int main(int argc, char** argv) {
  const bool medir = argc > 1 && std::strcmp(argv[1], "--primeira-pintura") == 0;
  gtk_init(&argc, &argv);
  GtkWidget* janela = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(janela), "janela nua");
  gtk_window_set_default_size(GTK_WINDOW(janela), 1280, 800);
  GtkWidget* vista = webkit_web_view_new();
  gtk_container_add(GTK_CONTAINER(janela), vista);
  std::string html = PAGINA;
  if (medir) {
    html += MEDIR;
    g_signal_connect(vista, "notify::title", G_CALLBACK(ao_mudar_titulo), nullptr);
  }
  html += "</body></html>";
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(vista), html.c_str(), nullptr);
  g_signal_connect(janela, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(janela);
  gtk_main();
  return 0;
}
