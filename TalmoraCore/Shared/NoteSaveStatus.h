#pragma once

#include <QString>

namespace talmora {

// Where a note's changes stand, as the note editor shows it under the note.
struct NoteSaveState
{
    enum class Form
    {
        detail,
        message,
        editing,
        local,
        waiting,
        synced
    };

    // Saved on the device, with a sync detail to add.
    static NoteSaveState detail(QString text) { return {Form::detail, std::move(text)}; }
    // A line that replaces the whole status.
    static NoteSaveState message(QString text) { return {Form::message, std::move(text)}; }
    static NoteSaveState editing() { return {Form::editing, {}}; }
    static NoteSaveState local() { return {Form::local, {}}; }
    static NoteSaveState waiting() { return {Form::waiting, {}}; }
    static NoteSaveState synced() { return {Form::synced, {}}; }

    Form form;
    QString text;

    friend bool operator==(const NoteSaveState &, const NoteSaveState &) = default;
};

// The one-line save status for a note kept on the device called deviceLabel ("this computer").
QString noteSaveStatus(const QString &deviceLabel, const NoteSaveState &state);

} // namespace talmora
