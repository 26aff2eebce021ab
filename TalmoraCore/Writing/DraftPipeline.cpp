/*
 * Supplies the steps that the draft coroutine strings together. prepare turns the raw transcript
 * into usable text, and an exact snippet or a request without instructions ends there. Otherwise
 * validateLengths has to pass before the rewrite is called, and finishModelText turns the reply
 * into the final draft. No step keeps state between calls.
 */
#include "Writing/DraftPipeline.h"

#include "Writing/VerbatimLiterals.h"
#include "WritingChoices/WritingPersonalization.h"

using namespace Qt::Literals::StringLiterals;

namespace talmora {

QString message(DraftFailure failure)
{
    switch (failure) {
    case DraftFailure::empty:
        return u"there's nothing to rewrite."_s;
    case DraftFailure::sourceTooLong:
        return u"that's too long to rewrite. shorten it and try again."_s;
    case DraftFailure::instructionsTooLong:
        return u"these style instructions are too long to send. shorten the style, then try again."_s;
    }
    // A new DraftFailure needs its own case above, because reaching this point is undefined
    // behaviour.
    Q_UNREACHABLE();
    return {};
}

namespace DraftPipeline {

std::expected<PreparedText, DraftFailure> prepare(const QString &source, const DraftPolicy &policy,
                                                  const QList<DictionaryEntry> &entries,
                                                  const QList<TextSnippet> &snippets)
{
    QString text = source.trimmed();
    if (text.isEmpty())
        return std::unexpected(DraftFailure::empty);
    if (policy.expandsSnippets) {
        // Matching comes before clean-up and the dictionary, which could change the words being
        // matched; the early return keeps both off the snippet's text.
        if (std::optional<QString> snippet = WritingPersonalization::matchSnippet(text, snippets))
            return PreparedText{std::move(*snippet), true};
    }
    if (policy.cleansFillers)
        text = VerbatimLiterals::cleanProtected(text);
    // Filler clean-up may leave nothing, so emptiness is checked a second time.
    if (text.isEmpty())
        return std::unexpected(DraftFailure::empty);
    if (policy.appliesDictionary)
        text = WritingPersonalization::applyDictionary(text, entries);
    return PreparedText{std::move(text), false};
}

std::expected<void, DraftFailure> validateLengths(const QString &source,
                                                  const QString &instructions)
{
    // The limit itself is allowed: 20,000 units pass, 20,001 fail.
    if (source.size() > maxSourceLength)
        return std::unexpected(DraftFailure::sourceTooLong);
    if (instructions.size() > maxInstructionsLength)
        return std::unexpected(DraftFailure::instructionsTooLong);
    return {};
}

std::expected<Draft, EmptyDraftError> finishModelText(const QString &text,
                                                      const DraftPolicy &policy,
                                                      const QList<DictionaryEntry> &entries)
{
    // The model may reword what prepare already corrected, so the same policy flag applies the
    // entries to the reply too.
    const QString applied =
        policy.appliesDictionary ? WritingPersonalization::applyDictionary(text, entries) : text;
    const std::expected<QString, EmptyDraftError> trimmed = VoiceRecovery::nonEmpty(applied);
    if (!trimmed)
        return std::unexpected(trimmed.error());
    return Draft{*trimmed, false, true};
}

} // namespace DraftPipeline

} // namespace talmora
