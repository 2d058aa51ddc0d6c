// The window host's tray: GTK 3's status icon with its menu.
#include <fmt/format.h>

#include "casca/janela_gtk.hpp"

// The status icon is GTK 3's only tray without extra libraries; its deprecation is GTK 4's concern.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

namespace quelmo::casca::gtk {

namespace {

// Each menu item carries its id as object data under this key: criar_bandeja writes it, while
// ao_escolher, bandeja_atual and escolher_no_menu read it back.
constexpr const char* CHAVE_DO_ID = "quelmo-id";

// Gives a new reference that the caller must drop, or null unless the buffer holds exactly four
// bytes per pixel: 32x32 needs 4096. The cast comes first so that the product is computed in
// size_t.
GdkPixbuf* figura_em_pixbuf(const std::vector<std::uint8_t>& rgba, std::uint32_t largura, std::uint32_t altura) {
  if (largura == 0 || altura == 0 || rgba.size() != static_cast<std::size_t>(largura) * altura * 4) return nullptr;
  // g_bytes_new copies the pixels and the pixbuf takes its own reference to them, so neither
  // `rgba` nor `bytes` has to outlive this function.
  GBytes* bytes = g_bytes_new(rgba.data(), rgba.size());
  GdkPixbuf* p = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(largura),
                                           static_cast<int>(altura), static_cast<int>(largura) * 4);
  g_bytes_unref(bytes);
  return p;
}

// GDK counts 1 left, 2 middle, 3 right. Any other button, such as 8, is also reported as Esquerdo.
BotaoDoMouse botao_de(guint b) {
  if (b == 3) return BotaoDoMouse::Direito;
  if (b == 2) return BotaoDoMouse::Meio;
  return BotaoDoMouse::Esquerdo;
}

gboolean ao_apertar(GtkStatusIcon*, GdkEventButton* e, gpointer p) {
  auto* app = static_cast<AplicacaoGtk*>(p);
  EventoDaBandeja ev;
  ev.tipo = e->type == GDK_2BUTTON_PRESS ? TipoDeEventoDaBandeja::CliqueDuplo : TipoDeEventoDaBandeja::Clique;
  ev.botao = botao_de(e->button);
  ev.estado = EstadoDoBotao::Apertado;
  // A triple press also arrives through this signal and is dropped here. GDK sends a double press
  // after the plain presses, so CliqueDuplo follows Clique events rather than replacing them.
  if (e->type == GDK_BUTTON_PRESS || e->type == GDK_2BUTTON_PRESS) app->clique_na_bandeja(ev);
  // FALSE leaves the event unhandled; with TRUE, GTK would stop here and not raise "popup-menu"
  // for the right button.
  return FALSE;
}

gboolean ao_soltar(GtkStatusIcon*, GdkEventButton* e, gpointer p) {
  auto* app = static_cast<AplicacaoGtk*>(p);
  EventoDaBandeja ev;
  ev.botao = botao_de(e->button);
  ev.estado = EstadoDoBotao::Solto;
  app->clique_na_bandeja(ev);
  // The program's handler has already seen the release when the menu opens.
  if (ev.botao == BotaoDoMouse::Esquerdo && app->menu_no_clique_esquerdo()) app->mostrar_menu_da_bandeja();
  return FALSE;
}

// The right button: GTK raises this instead of a plain press.
void ao_pedir_menu(GtkStatusIcon*, guint, guint, gpointer p) { static_cast<AplicacaoGtk*>(p)->mostrar_menu_da_bandeja(); }

void ao_escolher(GtkMenuItem* item, gpointer p) {
  const char* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), CHAVE_DO_ID));
  static_cast<AplicacaoGtk*>(p)->item_do_menu(id ? id : "");
}

}  // namespace

// `&app` goes in as plain user data without a reference, and desmontar_bandeja finds these
// handlers again by that same pointer.
void ligar_sinais_da_bandeja(AplicacaoGtk& app, GtkStatusIcon* icone) {
  g_signal_connect(icone, "button-press-event", G_CALLBACK(ao_apertar), &app);
  g_signal_connect(icone, "button-release-event", G_CALLBACK(ao_soltar), &app);
  g_signal_connect(icone, "popup-menu", G_CALLBACK(ao_pedir_menu), &app);
}

Resultado<void> AplicacaoGtk::criar_bandeja(const DefinicaoDaBandeja& b) {
  // Holding `b` by reference works because no_laco returns only once the lambda has run or been
  // dropped.
  return no_laco<void>([this, &b]() -> Resultado<void> {
    // A second call replaces the tray instead of adding another.
    desmontar_bandeja();
    menu_ = gtk_menu_new();
    // A new menu has a floating reference; sinking it makes menu_ an owner until desmontar_bandeja
    // lets go.
    g_object_ref_sink(menu_);
    for (const auto& item : b.menu) {
      // With a label, not a mnemonic: "_" in a text stays a "_".
      GtkWidget* w = gtk_menu_item_new_with_label(item.texto.c_str());
      // The item owns this copy of the id and frees it with g_free when it goes away.
      g_object_set_data_full(G_OBJECT(w), CHAVE_DO_ID, g_strdup(item.id.c_str()), g_free);
      g_signal_connect(w, "activate", G_CALLBACK(ao_escolher), this);
      gtk_menu_shell_append(GTK_MENU_SHELL(menu_), w);
      gtk_widget_show(w);
    }
    icone_ = gtk_status_icon_new();
    gtk_status_icon_set_name(icone_, b.id.c_str());
    gtk_status_icon_set_title(icone_, b.dica.c_str());
    gtk_status_icon_set_tooltip_text(icone_, b.dica.c_str());
    // A picture of the wrong size doesn't stop the tray from being created; bandeja_figura, in
    // contrast, answers with a failure.
    if (GdkPixbuf* p = figura_em_pixbuf(b.figura_rgba, b.largura, b.altura)) {
      gtk_status_icon_set_from_pixbuf(icone_, p);
      g_object_unref(p);
    }
    ligar_sinais_da_bandeja(*this, icone_);
    menu_no_clique_esquerdo_ = b.menu_no_clique_esquerdo;
    id_da_bandeja_ = b.id;
    gtk_status_icon_set_visible(icone_, TRUE);
    return {};
  });
}

Resultado<void> AplicacaoGtk::bandeja_figura(const std::vector<std::uint8_t>& rgba, std::uint32_t largura,
                                             std::uint32_t altura) {
  // Zero sizes need their own test: an empty buffer for 0x0 would pass the byte count, as 0 equals
  // 0.
  if (rgba.size() != static_cast<std::size_t>(largura) * altura * 4 || largura == 0 || altura == 0)
    return falha(fmt::format("figura da bandeja com {} bytes para {}x{}", rgba.size(), largura, altura));
  return no_laco<void>([this, &rgba, largura, altura]() -> Resultado<void> {
    // Tested inside the lambda because icone_ belongs to the window thread.
    if (!icone_) return falha("a bandeja ainda não foi criada");
    GdkPixbuf* p = figura_em_pixbuf(rgba, largura, altura);
    if (!p) return falha("a figura da bandeja não pôde ser montada");
    gtk_status_icon_set_from_pixbuf(icone_, p);
    g_object_unref(p);
    return {};
  });
}

Resultado<void> AplicacaoGtk::bandeja_dica(std::string_view dica) {
  // The copy also supplies the terminating zero that GTK needs and a string_view doesn't promise.
  return no_laco<void>([this, d = std::string(dica)]() -> Resultado<void> {
    if (!icone_) return falha("a bandeja ainda não foi criada");
    gtk_status_icon_set_tooltip_text(icone_, d.c_str());
    gtk_status_icon_set_title(icone_, d.c_str());
    return {};
  });
}

// Can run with no tray or twice in a row, since both pointers are tested and then cleared.
void AplicacaoGtk::desmontar_bandeja() {
  if (icone_) {
    gtk_status_icon_set_visible(icone_, FALSE);
    // Disconnected before the unref, so an icon still referenced elsewhere can't call back into
    // this object.
    g_signal_handlers_disconnect_by_data(icone_, this);
    g_object_unref(icone_);
    icone_ = nullptr;
  }
  if (menu_) {
    // Destroying takes the menu apart with its items; the unref then gives back the reference
    // taken by g_object_ref_sink.
    gtk_widget_destroy(menu_);
    g_object_unref(menu_);
    menu_ = nullptr;
  }
}

void AplicacaoGtk::clique_na_bandeja(const EventoDaBandeja& e) {
  if (m_.clique_na_bandeja) proteger([&] { m_.clique_na_bandeja(e); });
}

void AplicacaoGtk::item_do_menu(std::string_view id) {
  if (m_.menu_da_bandeja) proteger([&] { m_.menu_da_bandeja(id); });
}

void AplicacaoGtk::mostrar_menu_da_bandeja() {
  // With a null event, GTK places the menu from the event being handled at the moment.
  if (menu_) gtk_menu_popup_at_pointer(GTK_MENU(menu_), nullptr);
}

// Tooltip, items and picture size are read from the live GTK objects, the id and the left-click
// choice from fields. The pixels aren't copied back, so figura_rgba isn't filled.
std::optional<DefinicaoDaBandeja> AplicacaoGtk::bandeja_atual() {
  auto r = no_laco<std::optional<DefinicaoDaBandeja>>([this]() -> Resultado<std::optional<DefinicaoDaBandeja>> {
    if (!icone_) return std::optional<DefinicaoDaBandeja>{};
    DefinicaoDaBandeja b;
    b.id = id_da_bandeja_;
    // GTK hands out a fresh string here, hence the g_free.
    if (gchar* dica = gtk_status_icon_get_tooltip_text(icone_)) {
      b.dica = dica;
      g_free(dica);
    }
    b.menu_no_clique_esquerdo = menu_no_clique_esquerdo_;
    // The pixbuf getter is only valid for matching storage; an icon without a picture leaves the
    // sizes untouched.
    if (gtk_status_icon_get_storage_type(icone_) == GTK_IMAGE_PIXBUF) {
      if (GdkPixbuf* p = gtk_status_icon_get_pixbuf(icone_)) {
        b.largura = static_cast<std::uint32_t>(gdk_pixbuf_get_width(p));
        b.altura = static_cast<std::uint32_t>(gdk_pixbuf_get_height(p));
      }
    }
    if (menu_) {
      GList* filhos = gtk_container_get_children(GTK_CONTAINER(menu_));
      for (GList* l = filhos; l; l = l->next) {
        const char* id = static_cast<const char*>(g_object_get_data(G_OBJECT(l->data), CHAVE_DO_ID));
        const char* texto = gtk_menu_item_get_label(GTK_MENU_ITEM(l->data));
        b.menu.push_back({id ? id : "", texto ? texto : ""});
      }
      // Frees the list's links alone; the items still belong to the menu.
      g_list_free(filhos);
    }
    return std::optional<DefinicaoDaBandeja>{std::move(b)};
  });
  // A failed wait, as when the loop has ended, looks the same to the caller as having no tray.
  return r ? *r : std::nullopt;
}

Resultado<void> AplicacaoGtk::escolher_no_menu(std::string_view id) {
  return no_laco<void>([this, id = std::string(id)]() -> Resultado<void> {
    if (!menu_) return falha("a bandeja ainda não foi criada");
    GtkWidget* achado = nullptr;
    GList* filhos = gtk_container_get_children(GTK_CONTAINER(menu_));
    // Stops at the first match, so with duplicate ids the earlier item wins.
    for (GList* l = filhos; l && !achado; l = l->next) {
      const char* i = static_cast<const char*>(g_object_get_data(G_OBJECT(l->data), CHAVE_DO_ID));
      if (i && id == i) achado = GTK_WIDGET(l->data);
    }
    g_list_free(filhos);
    if (!achado) return falha(fmt::format("a bandeja não tem o item {}", id));
    // Emits "activate", which runs ao_escolher and item_do_menu before returning, the same path as
    // a real choice.
    gtk_menu_item_activate(GTK_MENU_ITEM(achado));
    return {};
  });
}

}  // namespace quelmo::casca::gtk

G_GNUC_END_IGNORE_DEPRECATIONS

namespace quelmo::casca::teste {

std::optional<DefinicaoDaBandeja> bandeja_atual(Aplicacao& aplicacao) {
  // The cast gives null for an Aplicacao of another host, which is then answered as having no
  // tray.
  auto* app = dynamic_cast<gtk::AplicacaoGtk*>(&aplicacao);
  return app ? app->bandeja_atual() : std::nullopt;
}

Resultado<void> escolher_no_menu_da_bandeja(Aplicacao& aplicacao, std::string_view id) {
  auto* app = dynamic_cast<gtk::AplicacaoGtk*>(&aplicacao);
  if (!app) return falha("esta casca não tem bandeja do GTK");
  return app->escolher_no_menu(id);
}

}  // namespace quelmo::casca::teste
