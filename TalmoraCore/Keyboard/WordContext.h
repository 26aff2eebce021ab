#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace talmora {

// The text in front of the cursor as the word predictor sees it.
struct WordContext
{
    explicit WordContext(const std::optional<QString> &textBefore);
    WordContext(QString partial, std::optional<QString> previous, bool sentenceStart, bool isGlued);

    // The word being typed; empty when the cursor follows a non-word character.
    QString partial;
    // The word before it, separated only by spaces and tabs, with no sentence end between.
    std::optional<QString> previous;
    // Up to three words ending with previous, oldest first.
    QList<QString> recent;
    bool sentenceStart = false;
    // The word being typed is stuck to a preceding character that is not white space.
    bool isGlued = false;

    // The longest run of word characters at the end of text, without leading apostrophes.
    static QString trailingWord(QStringView text);

    friend bool operator==(const WordContext &, const WordContext &) = default;
};

} // namespace talmora
