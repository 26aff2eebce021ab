#include "linux/GnomeReducedMotion.h"

// GLib last: its headers come after Qt's.
#include <gio/gio.h>

namespace talmora {

namespace {

constexpr const char *interfaceSchema = "org.gnome.desktop.interface";
constexpr const char *animationsKey = "enable-animations";

struct SettingsUnref
{
    void operator()(GSettings *settings) const { g_object_unref(settings); }
};

// The interface settings, when the installed schemas have the animations key: GSettings
// aborts the process on a schema or key it does not know.
GSettings *interfaceSettings()
{
    GSettingsSchemaSource *source = g_settings_schema_source_get_default();
    if (!source)
        return nullptr;
    GSettingsSchema *schema = g_settings_schema_source_lookup(source, interfaceSchema, TRUE);
    if (!schema)
        return nullptr;
    const bool hasKey = g_settings_schema_has_key(schema, animationsKey);
    g_settings_schema_unref(schema);
    return hasKey ? g_settings_new(interfaceSchema) : nullptr;
}

} // namespace

struct GnomeReducedMotion::Private
{
    std::unique_ptr<GSettings, SettingsUnref> settings;
    gulong handler = 0;

    static void changed(GSettings *, const char *, gpointer owner)
    {
        static_cast<GnomeReducedMotion *>(owner)->settingChanged();
    }
};

GnomeReducedMotion::GnomeReducedMotion(QObject *parent)
    : ReducedMotion(parent), d(std::make_unique<Private>())
{
    d->settings.reset(interfaceSettings());
    if (!d->settings)
        return;
    // GSettings announces a change through the main context that Qt's event loop runs.
    d->handler = g_signal_connect(d->settings.get(), "changed::enable-animations",
                                  G_CALLBACK(&Private::changed), this);
    m_reduced = !g_settings_get_boolean(d->settings.get(), animationsKey);
}

GnomeReducedMotion::~GnomeReducedMotion()
{
    if (d->settings)
        g_signal_handler_disconnect(d->settings.get(), d->handler);
}

void GnomeReducedMotion::settingChanged()
{
    const bool reduced = !g_settings_get_boolean(d->settings.get(), animationsKey);
    if (reduced == m_reduced)
        return;
    m_reduced = reduced;
    Q_EMIT reducedChanged(reduced);
}

} // namespace talmora
