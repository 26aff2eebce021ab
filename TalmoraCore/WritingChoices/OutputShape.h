#pragma once

#include "Vocabulary/DictationContext.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace talmora {

// A format: how the rewritten text should be laid out.
struct OutputShape
{
    OutputShape() = default;
    // Without a chip name the chip shows the name.
    OutputShape(QString id, QString name, std::optional<QString> chipName, QString instructions,
                std::optional<QString> customInstructions, bool usesMarkdown);

    QString id;
    QString name;
    QString chipName;
    QString instructions;
    std::optional<QString> customInstructions;
    bool usesMarkdown = false;

    static constexpr QStringView defaultID{u"message"};

    // The eight formats offered to the user.
    static const QList<OutputShape> &builtIns();
    // The offered formats followed by the four retired ones that stored choices may still name.
    static const QList<OutputShape> &knownShapes();
    static const OutputShape &defaultShape();
    // Exact, case-sensitive lookup in the known formats.
    static std::optional<OutputShape> builtIn(QStringView id);

    // The format suggested for a kind of text field, if any.
    static std::optional<QString> suggestedID(DictationContext::Field field);

    // The instructions with the user's description applied, under a "Shape: " header.
    QString effectiveInstructions() const;
    QString chipLabel() const;
    QString symbolName() const;
    QString subtitle() const;

    // A new, empty custom format with a fresh "shape-" id.
    static OutputShape makeCustom();

    QJsonObject toJson() const;
    static std::optional<OutputShape> fromJson(const QJsonObject &object);

    friend bool operator==(const OutputShape &, const OutputShape &) = default;
};

size_t qHash(const OutputShape &shape, size_t seed = 0) noexcept;

} // namespace talmora
