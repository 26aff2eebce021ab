// A GTK 3 window with one text field, the target of the desktop tests (see TargetWindow.h). Usage:
// talmora_gtk_text_target TITLE [TEXT [password|readonly|two]]. Reports on standard output, a line
// each: "focused" / "unfocused" when the field gains or loses the keyboard focus, and "text <Base64
// of the UTF-8 text>" whenever its text changes. With "two" a second plain field sits below the
// first; it reports "focused 2", "unfocused 2" and "text2 ..." and takes the focus when the line
// "focus 2" arrives on standard input.
#include <gtk/gtk.h>

#include <cstdio>
#include <cstring>

namespace {

// The second field's reports carry its number; the first one's none.
const char *suffix(gpointer second)
{
    return second ? " 2" : "";
}

void reportText(GtkEditable *field, gpointer second)
{
    const char *text = gtk_entry_get_text(GTK_ENTRY(field));
    gchar *encoded = g_base64_encode(reinterpret_cast<const guchar *>(text), strlen(text));
    std::printf("%s %s\n", second ? "text2" : "text", encoded);
    std::fflush(stdout);
    g_free(encoded);
}

gboolean reportFocusIn(GtkWidget *, GdkEvent *, gpointer second)
{
    std::printf("focused%s\n", suffix(second));
    std::fflush(stdout);
    return FALSE;
}

gboolean reportFocusOut(GtkWidget *, GdkEvent *, gpointer second)
{
    std::printf("unfocused%s\n", suffix(second));
    std::fflush(stdout);
    return FALSE;
}

gboolean readCommand(GIOChannel *input, GIOCondition, gpointer second)
{
    gchar *line = nullptr;
    if (g_io_channel_read_line(input, &line, nullptr, nullptr, nullptr) != G_IO_STATUS_NORMAL)
        return FALSE;
    if (std::strcmp(line, "focus 2\n") == 0)
        gtk_widget_grab_focus(GTK_WIDGET(second));
    g_free(line);
    return TRUE;
}

void addField(GtkWidget *box, GtkWidget *field, gpointer second)
{
    gtk_box_pack_start(GTK_BOX(box), field, FALSE, FALSE, 0);
    g_signal_connect(field, "changed", G_CALLBACK(reportText), second);
    g_signal_connect(field, "focus-in-event", G_CALLBACK(reportFocusIn), second);
    g_signal_connect(field, "focus-out-event", G_CALLBACK(reportFocusOut), second);
}

} // namespace

int main(int argc, char **argv)
{
    gtk_init(&argc, &argv);
    if (argc < 2) {
        std::fputs("usage: talmora_gtk_text_target TITLE [TEXT [password|readonly|two]]\n", stderr);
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
    GtkWidget *box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 8);
    gtk_container_add(GTK_CONTAINER(window), box);
    addField(box, field, nullptr);
    if (argc > 3 && std::strcmp(argv[3], "two") == 0) {
        GtkWidget *second = gtk_entry_new();
        addField(box, second, second);
        reportText(GTK_EDITABLE(second), second);
        GIOChannel *input = g_io_channel_unix_new(0);
        g_io_add_watch(input, GIOCondition(G_IO_IN | G_IO_HUP), readCommand, second);
    }

    gtk_widget_show_all(window);
    gtk_widget_grab_focus(field);
    reportText(GTK_EDITABLE(field), nullptr);
    gtk_window_present(GTK_WINDOW(window));
    gtk_main();
    return 0;
}
