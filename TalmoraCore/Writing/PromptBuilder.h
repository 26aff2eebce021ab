#pragma once

#include <QString>
#include <QStringList>

namespace talmora {

// Assembles the instruction text of each kind of rewrite request from its parts.
namespace PromptBuilder {

// Drops empty parts (a part of spaces stays) and joins the rest with a blank line.
QString joinParts(const QStringList &parts);

// A quick transform: the leading text, then the instruction inserted as given.
QString transform(const QString &instruction, const QString &leading);
// An edit of a source text, or a new draft when there is none, following the user's words.
QString instructionEdit(const QString &instruction, bool hasSource, const QString &middle);

} // namespace PromptBuilder

} // namespace talmora
