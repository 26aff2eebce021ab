#pragma once

#include "Vocabulary/SpokenLanguage.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace talmora {

// The quick transforms of selected text, each with its instruction.
class WritingTransformAction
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
        custom
    };

    WritingTransformAction() = default;
    constexpr WritingTransformAction(Value value) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    // Sent as the leading text of a transform that applies no format.
    static const QStringView preserveSource;

    QString toRaw() const;
    static std::optional<WritingTransformAction> fromRaw(QStringView text);
    static QList<WritingTransformAction> allCases();

    // The instruction of the transform. Translate names the target language (nothing for the
    // two targets that keep the language); custom is the typed instruction, trimmed.
    QString instruction(TargetLanguage target, const QString &typedInstruction) const;

private:
    Value m_value = polish;
};

} // namespace talmora
