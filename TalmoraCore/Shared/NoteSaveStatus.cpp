/*
 * Turns a note's save state into one line of text, so that waiting on "this computer" reads "saved
 * on this computer · waiting to sync".
 */
#include "Shared/NoteSaveStatus.h"

using namespace Qt::Literals::StringLiterals;

namespace talmora {

QString noteSaveStatus(const QString &deviceLabel, const NoteSaveState &state)
{
    const QString saved = u"saved on "_s + deviceLabel;
    const QString separator = u" \u00B7 "_s;
    // Without a default branch, compilers can warn when a new form has no text here.
    switch (state.form) {
    case NoteSaveState::Form::editing:
        return u"saved as you type"_s;
    case NoteSaveState::Form::local:
        return saved;
    case NoteSaveState::Form::waiting:
        return saved + separator + u"waiting to sync"_s;
    case NoteSaveState::Form::synced:
        return saved + separator + u"synced with your account"_s;
    case NoteSaveState::Form::detail:
        return saved + separator + state.text;
    case NoteSaveState::Form::message:
        return state.text;
    }
    Q_UNREACHABLE();
    return {};
}

} // namespace talmora
