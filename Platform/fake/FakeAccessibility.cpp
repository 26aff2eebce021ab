/*
 * Plays an accessibility tree from memory: nodes are kept by path, and queries about an element
 * find its node through nodeOf, which also checks the process. Text writes meet in setText, which
 * either edits the node at once through typeInto or queues the text until enough value() reads
 * have passed. Counters record reads, editability questions and write attempts along the way.
 */
#include "fake/FakeAccessibility.h"

namespace talmora {

namespace {

QString applicationName(qint64 processIdentifier)
{
    return QStringLiteral("pid:%1").arg(processIdentifier);
}

} // namespace

void FakeAccessibility::enableManualAccessibility(qint64 processIdentifier)
{
    m_exposureRequests.append(processIdentifier);
}

Accessibility::Element FakeAccessibility::elementFor(qint64 processIdentifier, const QString &path)
{
    // The node is not looked up, so an element can name a path that holds nothing; later queries
    // on it then answer nothing.
    return Element{applicationName(processIdentifier), path, nullptr};
}

FakeAccessibility::Node &FakeAccessibility::add(Node node)
{
    // The path is copied first because the node is moved into the map. Adding a path again
    // replaces its node.
    const QString path = node.path;
    m_nodes.insert(path, std::move(node));
    return m_nodes[path];
}

FakeAccessibility::Node *FakeAccessibility::node(const QString &path)
{
    auto it = m_nodes.find(path);
    return it == m_nodes.end() ? nullptr : &*it;
}

FakeAccessibility::Node *FakeAccessibility::nodeOf(const Element &element)
{
    Node *found = node(element.path);
    // Paths are shared by all processes here, so an element made for process 7 does not match a
    // node of process 8 at the same path.
    if (!found || applicationName(found->processIdentifier) != element.application)
        return nullptr;
    return found;
}

void FakeAccessibility::setFocus(qint64 processIdentifier, const QString &path)
{
    // An empty path means that the process has no focused element.
    if (path.isEmpty())
        m_focus.remove(processIdentifier);
    else
        m_focus.insert(processIdentifier, path);
}

std::optional<Accessibility::Element>
FakeAccessibility::applicationElement(qint64 processIdentifier)
{
    return elementFor(processIdentifier, QStringLiteral("/"));
}

std::optional<Accessibility::Element> FakeAccessibility::focusedElement(qint64 processIdentifier)
{
    const auto it = m_focus.constFind(processIdentifier);
    if (it == m_focus.constEnd())
        return std::nullopt;
    return elementFor(processIdentifier, *it);
}

std::optional<Accessibility::Element> FakeAccessibility::parent(const Element &element)
{
    const Node *found = nodeOf(element);
    // A root has an empty parent path; a parent that was never added counts as none too.
    if (!found || found->parentPath.isEmpty() || !node(found->parentPath))
        return std::nullopt;
    return elementFor(found->processIdentifier, found->parentPath);
}

std::optional<QString> FakeAccessibility::role(const Element &element)
{
    const Node *found = nodeOf(element);
    return found ? found->role : std::nullopt;
}

std::optional<QString> FakeAccessibility::subrole(const Element &element)
{
    const Node *found = nodeOf(element);
    return found ? found->subrole : std::nullopt;
}

std::optional<bool> FakeAccessibility::isEnabled(const Element &element)
{
    const Node *found = nodeOf(element);
    return found ? found->enabled : std::nullopt;
}

std::optional<bool> FakeAccessibility::isEditable(const Element &element)
{
    Node *found = nodeOf(element);
    if (!found)
        return std::nullopt;
    // Counted so that a test can tell how often a caller asked.
    ++found->editabilityQuestions;
    return found->editable;
}

// Counts down the writes queued for this node and types those that are due. With a delay of 2, the
// first two reads still return the old value and the third returns the new one. A negative delay
// never lands, though the write reported success.
void FakeAccessibility::applyPending(Node &node)
{
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        if (it->path == node.path && it->readsLeft >= 0 && it->readsLeft-- == 0) {
            // Copied out because erasing the entry destroys its text.
            const QString text = it->text;
            it = m_pending.erase(it);
            typeInto(node.path, text);
        } else {
            ++it;
        }
    }
}

std::optional<QString> FakeAccessibility::value(const Element &element)
{
    Node *found = nodeOf(element);
    if (!found)
        return std::nullopt;
    ++found->valueReads;
    // Runs before the value is returned, so the read that makes a write due already shows it.
    applyPending(*found);
    return found->value;
}

std::optional<Accessibility::Range> FakeAccessibility::selectedRange(const Element &element)
{
    Node *found = nodeOf(element);
    // For such a node, finding the selection costs a value read as well; queued writes are not
    // advanced by it.
    if (found && found->countsCodePoints)
        ++found->valueReads;
    return found ? found->selection : std::nullopt;
}

std::optional<Accessibility::Range> FakeAccessibility::selectedRangeIn(const Element &element,
                                                                       const QString &)
{
    // The text passed in is ignored and no read is counted, unlike in selectedRange.
    const Node *found = nodeOf(element);
    return found ? found->selection : std::nullopt;
}

std::optional<bool> FakeAccessibility::isSelectedRangeSettable(const Element &element)
{
    const Node *found = nodeOf(element);
    return found ? found->rangeSettable : std::nullopt;
}

bool FakeAccessibility::setSelectedRange(const Element &element, Range range)
{
    Node *found = nodeOf(element);
    // The range must end within the value, counted in UTF-16 units: in "hello", location 3 with
    // length 2 fits, while location 4 with length 2 is refused.
    if (!found || !found->rangeSettable.value_or(false) || !found->value ||
        range.location + range.length > found->value->size())
        return false;
    found->selection = range;
    return true;
}

std::optional<bool> FakeAccessibility::isSelectedTextSettable(const Element &element)
{
    Node *found = nodeOf(element);
    if (!found)
        return std::nullopt;
    ++found->editabilityQuestions;
    return found->textSettable;
}

bool FakeAccessibility::setSelectedText(const Element &element, const QString &text)
{
    Node *found = nodeOf(element);
    // Counts as a question about editability, which setCheckedSelectedText avoids by relying on
    // the state its caller already read.
    if (found)
        ++found->editabilityQuestions;
    return setText(found, text);
}

bool FakeAccessibility::setCheckedSelectedText(const Element &element, const QString &text,
                                               const FieldState &checked)
{
    // Unknown editability is refused like a plain no, and a refusal here is not counted as a write
    // attempt.
    if (checked.secure || !checked.editable.value_or(false))
        return false;
    return setText(nodeOf(element), text);
}

bool FakeAccessibility::setText(Node *found, const QString &text)
{
    // Counts attempts, including those refused below.
    ++m_textSets;
    if (!found || !found->textSettable.value_or(false))
        return false;
    if (found->setLandsAfterReads != 0) {
        m_pending.append({found->path, text, found->setLandsAfterReads});
        return true;
    }
    typeInto(found->path, text);
    return true;
}

// Replaces the selection as typing would: "hello" with location 1 and length 3 selected becomes
// "hao" when "a" is typed, and the caret lands at 2. Nothing happens when the node or its value is
// missing.
void FakeAccessibility::typeInto(const QString &path, const QString &text)
{
    Node *found = node(path);
    if (!found || !found->value)
        return;
    // Without a selection the text goes at the end.
    const Range selection = found->selection.value_or(Range{found->value->size(), 0});
    QString changed = *found->value;
    changed.replace(selection.location, selection.length, text);
    if (found->reformat)
        changed = found->reformat(changed);
    found->value = changed;
    // The caret is held within the text because reformat may have shortened it.
    found->selection = Range{std::min(selection.location + text.size(), changed.size()), 0};
}

} // namespace talmora
