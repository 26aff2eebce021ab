#pragma once

#include "Vocabulary/SpokenLanguage.h"

#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace talmora {

// The rewrites the quick panel, the palette and the model offer for selected text or the
// draft: the core's transforms plus applying a saved format. The raw values are stored and
// compared as exact text.
class TransformAction
{
public:
    enum Value
    {
        polish,
        shorten,
        bullets,
        formal,
        casual,
        translate,
        writingChoices,
        custom
    };

    // The leading text of a rewrite that applies no format.
    static const QString &preservationRule();

    TransformAction() = default;
    constexpr TransformAction(Value value) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    QString toRaw() const;
    QString id() const { return toRaw(); }
    // Case-sensitive: any other text is no action.
    static std::optional<TransformAction> fromRaw(QStringView text);
    static QList<TransformAction> allCases();

    // The short label of rows and chips, and the line under it in the palette.
    QString title() const;
    QString detail() const;

    // The instruction sentence of the rewrite: empty for a translation without a fixed
    // language and for a custom action with nothing typed.
    QString instruction(std::optional<TargetLanguage> language, const QString &customText) const;

private:
    Value m_value = polish;
};

inline size_t qHash(TransformAction action, size_t seed = 0)
{
    return qHash(action.toRaw(), seed);
}

} // namespace talmora
