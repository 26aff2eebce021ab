#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace talmora {

// The text around the cursor of the field being dictated into, the kind of field and the label
// of the keyboard's action key. Its prompt text goes with an AI rewrite as reference only.
struct DictationContext
{
    class Field
    {
    public:
        enum Value
        {
            generic,
            message,
            email,
            url,
            search,
            name,
            note,
            number,
            phone
        };

        Field() = default;
        constexpr Field(Value value) : m_value(value) {}
        constexpr operator Value() const { return m_value; }

        QString toRaw() const;
        static std::optional<Field> fromRaw(QStringView text);
        static QList<Field> allCases();

        // How the prompt block describes the field.
        QString description() const;

    private:
        Value m_value = generic;
    };

    // A generic field with nothing around the cursor: the empty context.
    DictationContext() = default;
    // Stores the values, except that an empty before, after or action-key text is stored as
    // absent (a text of spaces stays).
    DictationContext(std::optional<QString> before, std::optional<QString> after, Field field,
                     std::optional<QString> returnKey);

    std::optional<QString> before;
    std::optional<QString> after;
    Field field;
    std::optional<QString> returnKey;

    bool isEmpty() const;
    // The reference block for the rewrite; the empty text for an empty context. It sets no
    // length limit: callers measure the block themselves.
    QString promptText() const;

    QJsonObject toJson() const;
    // Keeps empty texts as they are decoded; only the initializer drops them.
    static std::optional<DictationContext> fromJson(const QJsonObject &object);

    friend bool operator==(const DictationContext &, const DictationContext &) = default;
};

} // namespace talmora
