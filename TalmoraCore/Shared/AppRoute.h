#pragma once

#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>
#include <variant>

namespace talmora {

// The deep-link grammar of the shared core: a route and its link, in both directions. Links
// are handled as text, not QUrl, because QUrl lower-cases the scheme and host that the grammar
// compares exactly.
class AppRoute
{
public:
    class StyleKind
    {
    public:
        enum Value
        {
            tone,
            shape
        };

        constexpr StyleKind(Value value) : m_value(value) {}
        constexpr operator Value() const { return m_value; }

        QString toRaw() const;
        static std::optional<StyleKind> fromRaw(QStringView text);
        static QList<StyleKind> allCases();

        friend size_t qHash(StyleKind kind, size_t seed = 0) noexcept
        {
            return ::qHash(static_cast<int>(kind.m_value), seed);
        }

    private:
        Value m_value;
    };

    struct StartSession
    {
        QString modeID;
        QString command;
        friend bool operator==(const StartSession &, const StartSession &) = default;
    };
    struct Styles
    {
        StyleKind kind;
        // "new" in the link; a C++ keyword as a name.
        bool isNew = false;
        friend bool operator==(const Styles &, const Styles &) = default;
    };
    struct Privacy
    {
        bool voice = false;
        friend bool operator==(const Privacy &, const Privacy &) = default;
    };
    struct Open
    {
        friend bool operator==(const Open &, const Open &) = default;
    };
    struct ScreenshotConsent
    {
        friend bool operator==(const ScreenshotConsent &, const ScreenshotConsent &) = default;
    };
    struct ScreenshotReply
    {
        friend bool operator==(const ScreenshotReply &, const ScreenshotReply &) = default;
    };
    struct KeyboardSetup
    {
        friend bool operator==(const KeyboardSetup &, const KeyboardSetup &) = default;
    };

    using Case = std::variant<StartSession, Styles, Privacy, Open, ScreenshotConsent,
                              ScreenshotReply, KeyboardSetup>;

    static AppRoute startSession(QString modeID, QString command);
    static AppRoute styles(StyleKind kind, bool isNew);
    static AppRoute privacy(bool voice);
    static AppRoute open();
    static AppRoute screenshotConsent();
    static AppRoute screenshotReply();
    static AppRoute keyboardSetup();

    const Case &value() const { return m_case; }

    // The link of the route, "talmora://" followed by host, path and query; always succeeds.
    QString url() const;
    // The route of a link, or none.
    static std::optional<AppRoute> fromUrl(QStringView url);

    friend bool operator==(const AppRoute &, const AppRoute &) = default;

private:
    explicit AppRoute(Case value) : m_case(std::move(value)) {}

    Case m_case;
};

} // namespace talmora
