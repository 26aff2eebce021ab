/*
 * Keeps a process-wide set of marked widget class names and an accessibility factory that gives
 * widgets of those classes an interface with no text and an invisible, unfocusable state.
 */
#include "Views/AccessibleDecoration.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QSet>
#include <QString>
#include <QWidget>

namespace talmora {

namespace {

class DecorationAccessible final : public QAccessibleWidget
{
public:
    explicit DecorationAccessible(QWidget *widget) : QAccessibleWidget(widget, QAccessible::Graphic)
    {
    }

    QString text(QAccessible::Text) const override { return {}; }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.invisible = true;
        state.focusable = false;
        return state;
    }
};

QSet<QString> &decorations()
{
    static QSet<QString> names;
    return names;
}

QAccessibleInterface *decorationInterface(const QString &className, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    // Returning null declines the object, so Qt goes on to its other factories.
    if (!widget || !decorations().contains(className))
        return nullptr;
    return new DecorationAccessible(widget);
}

} // namespace

void treatAsDecoration(const QMetaObject &type)
{
    // The set is empty only before the first mark, so the factory is installed once; this test
    // must stay ahead of the insert.
    if (decorations().isEmpty())
        QAccessible::installFactory(&decorationInterface);
    decorations().insert(QString::fromLatin1(type.className()));
}

} // namespace talmora
