// The tone and format lists of SharedStore: the account's stored lists merged with the
// built-ins, their saving, and the look-up of one tone or format by id.
#include "Shared/SharedStore.h"

#include <QSet>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

namespace {

bool isBlank(const std::optional<QString> &text)
{
    return !text || text->trimmed().isEmpty();
}

bool isRetiredTone(const QString &id)
{
    return std::ranges::any_of(WritingMode::aliases, [&](const WritingMode::Alias &alias) {
        return alias.storedID == id;
    });
}

// Built-ins that a stored list does not get: casual and formal stand in for the retired
// tones that an older list holds, and the user's list decides whether it wants them.
bool isAddedToStoredTones(const QString &id)
{
    return id != WritingMode::casual().id && id != WritingMode::formal().id &&
           id != WritingMode::legacyCoolID;
}

// A stored copy of a built-in without a description takes the built-in's current wording.
template <typename Item> void refreshInstructions(QList<Item> &items, const QList<Item> &builtIns)
{
    for (Item &item : items) {
        if (!isBlank(item.customInstructions))
            continue;
        const auto builtIn = std::ranges::find(builtIns, item.id, &Item::id);
        if (builtIn != builtIns.end())
            item.instructions = builtIn->instructions;
    }
}

// The items of a style list, each under its id.
template <typename Item> QList<AccountDataStore::ListItem> styleListItems(const QList<Item> &items)
{
    QList<AccountDataStore::ListItem> list;
    list.reserve(items.size());
    for (const Item &item : items)
        list.append({item.id, item.toJson()});
    return list;
}

} // namespace

std::optional<SharedStore::ListStamp> SharedStore::listStamp()
{
    const std::optional<FileStamp> file = m_accountData->changeStamp();
    if (!file)
        return std::nullopt;
    return ListStamp{*file, m_accountData->currentContext()};
}

// The stamp is taken before the read: a commit during the read changes it, so that what was
// read then is never taken for the newer state.
QList<WritingMode> SharedStore::modes()
{
    const std::optional<ListStamp> stamp = listStamp();
    {
        const std::scoped_lock lock(m_listLock);
        if (stamp && m_cachedModes && m_cachedModes->stamp == *stamp)
            return m_cachedModes->items;
    }
    QList<WritingMode> read = readModes();
    const std::scoped_lock lock(m_listLock);
    if (stamp)
        m_cachedModes = CachedList<WritingMode>{*stamp, read};
    return read;
}

QList<WritingMode> SharedStore::readModes()
{
    if (!m_accountData->hasRecords(RecordKind::mode))
        return WritingMode::builtIns();
    QList<WritingMode> stored = m_accountData->records<WritingMode>(RecordKind::mode);
    stored.removeIf([](const WritingMode &tone) { return isRetiredTone(tone.id); });
    const QSet<QString> known = m_accountData->recordIDs(RecordKind::mode);

    QList<WritingMode> merged;
    QList<WritingMode> missing;
    for (const WritingMode &builtIn : WritingMode::builtIns()) {
        if (known.contains(builtIn.id) || !isAddedToStoredTones(builtIn.id))
            continue;
        // A missing clean tone leads the list: it is the default.
        if (builtIn.id == WritingMode::defaultID)
            merged.append(builtIn);
        else
            missing.append(builtIn);
    }
    const bool added = !merged.isEmpty() || !missing.isEmpty();
    merged.append(stored);
    merged.append(missing);
    refreshInstructions(merged, WritingMode::builtIns());
    if (added)
        saveModes(merged);
    return merged;
}

void SharedStore::saveModes(const QList<WritingMode> &modes)
{
    m_accountData->replaceAll(styleListItems(modes), RecordKind::mode);
}

WritingMode SharedStore::mode(const QString &id)
{
    const QString canonical = WritingMode::canonicalID(id);
    const QList<WritingMode> tones = modes();
    const auto found = std::ranges::find(tones, canonical, &WritingMode::id);
    if (found != tones.end())
        return *found;
    const QList<WritingMode> again = modes();
    return again.isEmpty() ? WritingMode::casual() : again.first();
}

QList<OutputShape> SharedStore::shapes()
{
    const std::optional<ListStamp> stamp = listStamp();
    {
        const std::scoped_lock lock(m_listLock);
        if (stamp && m_cachedShapes && m_cachedShapes->stamp == *stamp)
            return m_cachedShapes->items;
    }
    QList<OutputShape> read = readShapes();
    const std::scoped_lock lock(m_listLock);
    if (stamp)
        m_cachedShapes = CachedList<OutputShape>{*stamp, read};
    return read;
}

QList<OutputShape> SharedStore::readShapes()
{
    if (!m_accountData->hasRecords(RecordKind::shape))
        return OutputShape::knownShapes();
    QList<OutputShape> merged = m_accountData->records<OutputShape>(RecordKind::shape);
    const QSet<QString> known = m_accountData->recordIDs(RecordKind::shape);
    bool added = false;
    for (const OutputShape &builtIn : OutputShape::knownShapes()) {
        if (known.contains(builtIn.id))
            continue;
        merged.append(builtIn);
        added = true;
    }
    refreshInstructions(merged, OutputShape::knownShapes());
    if (added)
        saveShapes(merged);
    return merged;
}

void SharedStore::saveShapes(const QList<OutputShape> &shapes)
{
    m_accountData->replaceAll(styleListItems(shapes), RecordKind::shape);
}

OutputShape SharedStore::shape(const QString &id)
{
    const QList<OutputShape> formats = shapes();
    const auto found = std::ranges::find(formats, id, &OutputShape::id);
    if (found != formats.end())
        return *found;
    return OutputShape::builtIn(id).value_or(OutputShape::defaultShape());
}

} // namespace talmora
