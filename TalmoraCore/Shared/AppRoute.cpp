/*
 * Converts routes to links and links back to routes, with LinkParts as the halfway form in both
 * directions. Writing goes from the route's variant through partsOf() to url(), which joins the
 * parts and percent-encodes the values. Reading checks the scheme and the general URL syntax, cuts
 * the text into parts, and then matches host and path in a fixed order. Hosts, paths and item
 * names are spelled out once on each side, so a change to the grammar has to be made in both
 * partsOf() and fromUrl().
 */
#include "Shared/AppRoute.h"

#include "Shared/TalmoraConstants.h"
#include "Vocabulary/RawValue.h"
#include "WritingChoices/WritingMode.h"

#include <QUrl>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

namespace {

// Indexed by the StyleKind enumerators, so the order must stay tone, shape; swapping the entries
// would make toRaw() write the wrong word.
constexpr std::array<QStringView, 2> kStyleKindRawValues{u"tone", u"shape"};

struct QueryItem
{
    QString name;
    // Absent for an item without "=", empty for one that ends in it: "cmd" has no value, "cmd="
    // has an empty one.
    std::optional<QString> value;
};

// A link as its parts, before any lookup.
struct LinkParts
{
    QString host;
    QString path;
    QList<QueryItem> items;
};

QString percentDecoded(QStringView text)
{
    // Only %XX sequences are decoded; a "+" stays a plus sign and does not become a space.
    return QUrl::fromPercentEncoding(text.toUtf8());
}

// Maps each route to its host, path and query items, with values still unencoded. Flags are
// written only when set, so Styles with shape and isNew gives the items kind=shape and new=1,
// while a false flag leaves no item and is read back as false.
LinkParts partsOf(const AppRoute::Case &route)
{
    return std::visit(
        [](const auto &value) -> LinkParts {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, AppRoute::StartSession>) {
                return {u"session"_s,
                        u"/start"_s,
                        {{u"mode"_s, value.modeID}, {u"cmd"_s, value.command}}};
            } else if constexpr (std::is_same_v<T, AppRoute::Styles>) {
                LinkParts parts{u"styles"_s, {}, {{u"kind"_s, value.kind.toRaw()}}};
                if (value.isNew)
                    parts.items.append({u"new"_s, u"1"_s});
                return parts;
            } else if constexpr (std::is_same_v<T, AppRoute::Privacy>) {
                LinkParts parts{u"privacy"_s, {}, {}};
                if (value.voice)
                    parts.items.append({u"voice"_s, u"1"_s});
                return parts;
            } else if constexpr (std::is_same_v<T, AppRoute::Open>) {
                return {u"open"_s, {}, {}};
            } else if constexpr (std::is_same_v<T, AppRoute::ScreenshotConsent>) {
                return {u"privacy"_s, u"/screenshots"_s, {}};
            } else if constexpr (std::is_same_v<T, AppRoute::ScreenshotReply>) {
                return {u"screenshots"_s, u"/choose"_s, {}};
            } else {
                // Makes a new alternative in Case fail to compile here until it gets its own
                // branch; otherwise it would silently get the keyboard setup link.
                static_assert(std::is_same_v<T, AppRoute::KeyboardSetup>);
                return {u"setup"_s, u"/keyboard"_s, {}};
            }
        },
        route);
}

QList<QueryItem> queryItemsOf(QStringView query)
{
    QList<QueryItem> items;
    // split() keeps empty parts, so an empty query still yields one item, with an empty name and
    // no value.
    for (QStringView item : query.split(u'&')) {
        // Only the first "=" separates, so "a=b=c" is the name "a" with the value "b=c".
        const qsizetype equals = item.indexOf(u'=');
        if (equals < 0)
            items.append({percentDecoded(item), std::nullopt});
        else
            items.append({percentDecoded(item.left(equals)), percentDecoded(item.mid(equals + 1))});
    }
    return items;
}

// Splits what follows the scheme's colon into host, path and query items without normalising
// anything, so that host and path keep their letter case. Absent when there is no host.
std::optional<LinkParts> splitAfterScheme(QStringView rest)
{
    if (!rest.startsWith(u"//"))
        return std::nullopt;
    rest = rest.mid(2);
    // The fragment goes first, because a "?" after the "#" belongs to the fragment and must not
    // start a query.
    if (const qsizetype hash = rest.indexOf(u'#'); hash >= 0)
        rest = rest.left(hash);
    QList<QueryItem> items;
    if (const qsizetype question = rest.indexOf(u'?'); question >= 0) {
        items = queryItemsOf(rest.mid(question + 1));
        rest = rest.left(question);
    }
    const qsizetype slash = rest.indexOf(u'/');
    QStringView authority = slash < 0 ? rest : rest.left(slash);
    const QStringView path = slash < 0 ? QStringView() : rest.mid(slash);
    // Drops user info and then the port, so "//me@open:80/x?a=1#b" ends up as host "open", path
    // "/x" and the item a=1.
    if (const qsizetype at = authority.lastIndexOf(u'@'); at >= 0)
        authority = authority.mid(at + 1);
    if (const qsizetype port = authority.lastIndexOf(u':'); port >= 0)
        authority = authority.left(port);
    // Checked after the trimming, so "//:80/x" has no host either.
    if (authority.isEmpty())
        return std::nullopt;
    // Decoding comes after all the cutting, so an encoded "%2F" or "%3F" ends up as plain text and
    // never acts as a delimiter.
    return LinkParts{percentDecoded(authority), percentDecoded(path), items};
}

// The value of the first item named name; an item without a value counts as absent.
std::optional<QString> itemValue(const QList<QueryItem> &items, QStringView name)
{
    for (const QueryItem &item : items) {
        // The first match ends the search even if it has no value: in "cmd&cmd=x" the item cmd
        // counts as absent.
        if (item.name == name)
            return item.value;
    }
    return std::nullopt;
}

} // namespace

QString AppRoute::StyleKind::toRaw() const
{
    return kStyleKindRawValues[m_value].toString();
}

std::optional<AppRoute::StyleKind> AppRoute::StyleKind::fromRaw(QStringView text)
{
    return raw::caseOf<StyleKind>(kStyleKindRawValues, text);
}

QList<AppRoute::StyleKind> AppRoute::StyleKind::allCases()
{
    return raw::allCases<StyleKind, kStyleKindRawValues.size()>();
}

AppRoute AppRoute::startSession(QString modeID, QString command)
{
    return AppRoute(StartSession{std::move(modeID), std::move(command)});
}

AppRoute AppRoute::styles(StyleKind kind, bool isNew)
{
    return AppRoute(Styles{kind, isNew});
}

AppRoute AppRoute::privacy(bool voice)
{
    return AppRoute(Privacy{voice});
}

AppRoute AppRoute::open()
{
    return AppRoute(Open{});
}

AppRoute AppRoute::screenshotConsent()
{
    return AppRoute(ScreenshotConsent{});
}

AppRoute AppRoute::screenshotReply()
{
    return AppRoute(ScreenshotReply{});
}

AppRoute AppRoute::keyboardSetup()
{
    return AppRoute(KeyboardSetup{});
}

QString AppRoute::url() const
{
    const LinkParts parts = partsOf(m_case);
    QString link = QString(TalmoraConstants::urlScheme) + "://"_L1 + parts.host + parts.path;
    for (qsizetype index = 0; index < parts.items.size(); ++index) {
        const QueryItem &item = parts.items.at(index);
        // Encoding the value keeps "&", "=" and "#" inside it from breaking the link: the command
        // "a&b" becomes cmd=a%26b. The result is pure ASCII, so fromLatin1 loses nothing. Names,
        // hosts and paths are plain literals from partsOf() and need no encoding.
        link += (index == 0 ? u'?' : u'&') + item.name + u'=' +
                QString::fromLatin1(QUrl::toPercentEncoding(item.value.value_or(QString())));
    }
    return link;
}

std::optional<AppRoute> AppRoute::fromUrl(QStringView url)
{
    const QString schemePrefix = QString(TalmoraConstants::urlScheme) + u':';
    // The scheme is compared case-sensitively on the text itself. QUrl serves only as a strict
    // syntax check and its parsed form is dropped, because it would lower-case the host.
    if (!url.startsWith(schemePrefix) || !QUrl(url.toString(), QUrl::StrictMode).isValid())
        return std::nullopt;
    const std::optional<LinkParts> parts = splitAfterScheme(url.mid(schemePrefix.size()));
    if (!parts)
        return std::nullopt;
    const QString &host = parts->host;
    const QString &path = parts->path;
    const auto item = [&parts](QStringView name) { return itemValue(parts->items, name); };

    if (host == "session"_L1 && path == "/start"_L1) {
        const std::optional<QString> command = item(u"cmd");
        // A session link without a command, or with an empty one, is refused outright, while a
        // missing mode falls back to the default.
        if (!command || command->isEmpty())
            return std::nullopt;
        // The default replaces only an absent mode; "mode=" passes an empty mode ID on.
        return startSession(item(u"mode").value_or(WritingMode::defaultID.toString()), *command);
    }
    // Matches on the host alone, so a path or query after it is ignored.
    if (host == "open"_L1)
        return open();
    if (host == "styles"_L1) {
        // Anything but exactly "shape", including a missing kind, means tone, so an unknown kind
        // still opens the styles.
        const StyleKind kind = item(u"kind") == u"shape"_s ? StyleKind::shape : StyleKind::tone;
        return styles(kind, item(u"new") == u"1"_s);
    }
    // Must come before the bare "privacy" test below, which ignores the path and would otherwise
    // take this link too.
    if (host == "privacy"_L1 && path == "/screenshots"_L1)
        return screenshotConsent();
    if (host == "screenshots"_L1 && path == "/choose"_L1)
        return screenshotReply();
    if (host == "setup"_L1 && path == "/keyboard"_L1)
        return keyboardSetup();
    if (host == "privacy"_L1)
        return privacy(item(u"voice") == u"1"_s);
    return std::nullopt;
}

} // namespace talmora
