/*
 * Splits the text before the cursor into the word being typed, the word before it and up to three
 * recent words. The constructor peels the text from its end: the partial word, then spaces and
 * tabs, then a check for a sentence end, and last the earlier words. Each early return leaves the
 * later fields at their defaults, so a glued or sentence-starting word has no previous word.
 */
#include "Keyboard/WordContext.h"

#include "Vocabulary/TextCharacters.h"

namespace talmora {

namespace {

bool isApostrophe(QStringView character)
{
    return characters::isCharacter(character, u'\'') ||
           characters::isCharacter(character, u'\u2019');
}

bool isWordCharacter(QStringView character)
{
    return characters::isLetter(character) || isApostrophe(character);
}

bool isSpaceOrTab(QStringView character)
{
    return characters::isCharacter(character, u' ') || characters::isCharacter(character, u'\t');
}

bool endsSentence(QStringView character)
{
    return characters::isLineBreak(characters::firstScalar(character)) ||
           characters::isCharacter(character, u'.') || characters::isCharacter(character, u'?') ||
           characters::isCharacter(character, u'!');
}

QStringView droppingTrailingSpacesAndTabs(QStringView head)
{
    while (!head.isEmpty() && isSpaceOrTab(characters::last(head)))
        head = characters::droppingLast(head);
    return head;
}

// Up to three words ending at the end of head, each preceded by a space, a tab or the start.
QList<QString> recentWords(QStringView head)
{
    QList<QString> recent;
    while (recent.size() < 3) {
        const QString word = WordContext::trailingWord(head);
        if (word.isEmpty())
            break;
        // The word is a suffix of head, so chopping its size removes exactly it. Apostrophes
        // dropped from its front stay in head and end the walk at the next check.
        head.chop(word.size());
        if (!head.isEmpty() && !isSpaceOrTab(characters::last(head)))
            break;
        recent.prepend(word);
        head = droppingTrailingSpacesAndTabs(head);
    }
    return recent;
}

} // namespace

QString WordContext::trailingWord(QStringView text)
{
    qsizetype start = text.size();
    QStringView rest = text;
    while (!rest.isEmpty() && isWordCharacter(characters::last(rest))) {
        rest = characters::droppingLast(rest);
        start = rest.size();
    }
    // Apostrophes are dropped at the front only: "'tis" gives "tis", while "dogs'" stays whole.
    QStringView word = text.sliced(start);
    while (!word.isEmpty() && isApostrophe(characters::first(word)))
        word = word.sliced(characters::first(word).size());
    return word.toString();
}

WordContext::WordContext(const std::optional<QString> &textBefore)
{
    const QStringView text = textBefore ? QStringView(*textBefore) : QStringView();
    partial = trailingWord(text);
    QStringView head = text.chopped(partial.size());

    // In "abc1de" the partial word is "de" and head ends in "1", so it is glued.
    if (!partial.isEmpty() && !head.isEmpty() &&
        !characters::isWhitespace(characters::firstScalar(characters::last(head)))) {
        isGlued = true;
        return;
    }
    head = droppingTrailingSpacesAndTabs(head);
    if (head.isEmpty() || endsSentence(characters::last(head))) {
        sentenceStart = true;
        return;
    }
    const QString before = trailingWord(head);
    if (!before.isEmpty())
        previous = before;
    recent = recentWords(head);
}

WordContext::WordContext(QString partial, std::optional<QString> previous, bool sentenceStart,
                         bool isGlued)
    : partial(std::move(partial)), previous(std::move(previous)), sentenceStart(sentenceStart),
      isGlued(isGlued)
{
    // The parameter has been moved from by now, so the member is read through this.
    if (this->previous)
        recent = {*this->previous};
}

} // namespace talmora
