// The yardstick of the console window's idle cost: a bare GTK window showing one static WebKit page,
// nothing else. bench/ocioso.sh measures it beside the console in the same run.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  GtkWidget* janela = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(janela), "janela nua");
  gtk_window_set_default_size(GTK_WINDOW(janela), 1280, 800);
  GtkWidget* vista = webkit_web_view_new();
  gtk_container_add(GTK_CONTAINER(janela), vista);
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(vista),
                            "<!doctype html><html lang=pt-BR><meta charset=utf-8><title>janela nua</title>"
                            "<body style='font:16px sans-serif;background:#16161a;color:#eee'>"
                            "<h1>Uma página parada</h1><p>Nada se mexe aqui.</p></body></html>",
                            nullptr);
  g_signal_connect(janela, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(janela);
  gtk_main();
  return 0;
}
