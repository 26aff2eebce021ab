#pragma once

#include "Accessibility.h"

#include <QHash>
#include <QList>

#include <functional>

namespace talmora {

// Trees held in memory. Each node answers like a real element; a test shapes a field's
// behaviour (ignores or delays a set, reformats text) and counts the reads of its text.
class FakeAccessibility : public Accessibility
{
public:
    struct Node
    {
        qint64 processIdentifier = 0;
        QString path;
        QString parentPath;
        std::optional<QString> role;
        std::optional<QString> subrole;
        std::optional<bool> enabled;
        std::optional<bool> editable;
        std::optional<QString> value;
        std::optional<Range> selection;
        std::optional<bool> rangeSettable = true;
        std::optional<bool> textSettable = true;
        // A set of the selected text takes effect only after this many further reads of the
        // value (a toolkit that applies it late); -1 never.
        int setLandsAfterReads = 0;
        // Rewrites the value after each change (a field that reformats what it gets).
        std::function<QString(const QString &)> reformat;
        // A toolkit counting offsets in code points: the selection alone reads the text too, to
        // give UTF-16 offsets.
        bool countsCodePoints = false;
        int valueReads = 0;
        // Questions of whether the field takes text (editable, selected text settable), with
        // the one a plain set of the selected text asks, as the desktop's does.
        int editabilityQuestions = 0;
    };

    bool isTrusted() override { return m_trusted; }
    void enableManualAccessibility(qint64 processIdentifier) override;
    void endManualAccessibility() override { ++m_exposureEnds; }

    std::optional<Element> applicationElement(qint64 processIdentifier) override;
    std::optional<Element> focusedElement(qint64 processIdentifier) override;
    std::optional<Element> parent(const Element &element) override;

    std::optional<QString> role(const Element &element) override;
    std::optional<QString> subrole(const Element &element) override;
    std::optional<bool> isEnabled(const Element &element) override;
    std::optional<bool> isEditable(const Element &element) override;

    std::optional<QString> value(const Element &element) override;
    std::optional<Range> selectedRange(const Element &element) override;
    std::optional<Range> selectedRangeIn(const Element &element, const QString &value) override;
    std::optional<bool> isSelectedRangeSettable(const Element &element) override;
    bool setSelectedRange(const Element &element, Range range) override;
    std::optional<bool> isSelectedTextSettable(const Element &element) override;
    bool setSelectedText(const Element &element, const QString &text) override;
    bool setCheckedSelectedText(const Element &element, const QString &text,
                                const FieldState &checked) override;

    void setTrusted(bool trusted) { m_trusted = trusted; }
    // Adds or replaces a node; its element is (application "pid:<id>", path).
    Node &add(Node node);
    Node *node(const QString &path);
    void setFocus(qint64 processIdentifier, const QString &path);
    static Element elementFor(qint64 processIdentifier, const QString &path);

    // What a user or a paste does to a field: replaces its selection with the text and puts
    // the caret after it.
    void typeInto(const QString &path, const QString &text);
    QList<qint64> exposureRequests() const { return m_exposureRequests; }
    int exposureEnds() const { return m_exposureEnds; }
    int textSets() const { return m_textSets; }

private:
    struct PendingSet
    {
        QString path;
        QString text;
        int readsLeft;
    };

    Node *nodeOf(const Element &element);
    bool setText(Node *found, const QString &text);
    void applyPending(Node &node);

    bool m_trusted = true;
    QHash<QString, Node> m_nodes;
    QHash<qint64, QString> m_focus;
    QList<PendingSet> m_pending;
    QList<qint64> m_exposureRequests;
    int m_exposureEnds = 0;
    int m_textSets = 0;
};

} // namespace talmora
