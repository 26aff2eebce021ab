/*
 * Maps each way an insertion can fail to the sentence shown to the user. The overload for
 * InsertError visits the variant and passes a plain failure on to the switch over its kinds.
 */
#include "Desktop/InsertionFailure.h"

namespace talmora {

QString message(const InsertionFailure &failure)
{
    switch (failure.kind) {
    case InsertionFailure::Kind::permission:
        return QStringLiteral("enable accessibility (assistive technologies) in settings to insert "
                              "into other apps. your text is safe here.");
    case InsertionFailure::Kind::noField:
        return QStringLiteral(
            "there was nowhere to type. click into a text box, then use insert again.");
    case InsertionFailure::Kind::secure:
        return QStringLiteral("talmora does not read or insert into password fields.");
    case InsertionFailure::Kind::unsupported:
        return QStringLiteral(
            "that text can't be edited. click into a text box, then use insert again.");
    case InsertionFailure::Kind::stale:
        return QStringLiteral("the text there changed while you were talking, so nothing was "
                              "replaced. your words are saved: use insert again.");
    case InsertionFailure::Kind::clipboard:
        return QStringLiteral(
            "your clipboard is too big to set aside, so nothing was pasted. use copy instead.");
    case InsertionFailure::Kind::clipboardUnavailable:
        return QStringLiteral(
            "your clipboard could not be set aside, so nothing was pasted. use copy instead.");
    }
    // Reached only by a value outside the enum. Without a default case the compiler can warn when
    // a new kind has no sentence.
    return {};
}

QString message(const InsertError &error)
{
    return std::visit(
        [](const auto &value) -> QString {
            using T = std::decay_t<decltype(value)>;
            // Every other alternative needs a message overload of its own: without one, the value
            // would convert back to InsertError and this function would call itself without end.
            if constexpr (std::is_same_v<T, InsertionCancelled>)
                return QStringLiteral("cancelled");
            else
                return message(value);
        },
        error);
}

} // namespace talmora
