// A GTK 3 window with one text field, the target of the desktop tests (see TargetWindow.h). Usage:
// talmora_gtk_text_target TITLE [TEXT [password|readonly]]. Reports on standard output, a line
// each: "focused" / "unfocused" when the field gains or loses the keyboard focus, and "text <Base64
// of the UTF-8 text>" whenever its text changes.
#include <gtk/gtk.h>

#include <cstdio>
#include <cstring>

namespace {

void report(const char *line)
{
    std::fputs(line, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void reportText(GtkEditable *field, gpointer)
{
    const char *text = gtk_entry_get_text(GTK_ENTRY(field));
    gchar *encoded = g_base64_encode(reinterpret_cast<const guchar *>(text), strlen(text));
    std::printf("text %s\n", encoded);
    std::fflush(stdout);
    g_free(encoded);
}

gboolean reportFocusIn(GtkWidget *, GdkEvent *, gpointer)
{
    report("focused");
    return FALSE;
}

gboolean reportFocusOut(GtkWidget *, GdkEvent *, gpointer)
{
    report("unfocused");
    return FALSE;
}

} // namespace

int main(int argc, char **argv)
{
    gtk_init(&argc, &argv);
    if (argc < 2) {
        std::fputs("usage: talmora_gtk_text_target TITLE [TEXT [password|readonly]]\n", stderr);
        return 2;
    }
    GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), argv[1]);
    gtk_window_set_default_size(GTK_WINDOW(window), 480, 80);
    gtk_container_set_border_width(GTK_CONTAINER(window), 16);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

    GtkWidget *field = gtk_entry_new();
    gtk_entry_set_text(GTK_ENTRY(field), argc > 2 ? argv[2] : "");
    if (argc > 3 && std::strcmp(argv[3], "password") == 0)
        gtk_entry_set_visibility(GTK_ENTRY(field), FALSE);
    if (argc > 3 && std::strcmp(argv[3], "readonly") == 0)
        gtk_editable_set_editable(GTK_EDITABLE(field), FALSE);
    gtk_container_add(GTK_CONTAINER(window), field);
    g_signal_connect(field, "changed", G_CALLBACK(reportText), nullptr);
    g_signal_connect(field, "focus-in-event", G_CALLBACK(reportFocusIn), nullptr);
    g_signal_connect(field, "focus-out-event", G_CALLBACK(reportFocusOut), nullptr);

    gtk_widget_show_all(window);
    gtk_widget_grab_focus(field);
    reportText(GTK_EDITABLE(field), nullptr);
    gtk_window_present(GTK_WINDOW(window));
    gtk_main();
    return 0;
}
