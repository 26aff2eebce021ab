/*
 * Registers a factory with Qt's accessibility that builds an interface for the capture card, whose
 * extra action calls the card's stopListening. For other objects the factory answers null, so Qt
 * goes on to its other factories and its defaults.
 */
#include "Pill/PillAccessibility.h"

#include "Brand/PulseDots.h"
#include "Brand/WaveBars.h"
#include "Pill/PillCaptureCard.h"
#include "Views/AccessibleDecoration.h"

#include <QAccessible>
#include <QAccessibleWidget>

#include <mutex>

using namespace Qt::StringLiterals;

namespace talmora {

namespace {

// The capture card with its "stop" action besides the widget's own.
class CaptureCardAccessible final : public QAccessibleWidget
{
public:
    explicit CaptureCardAccessible(PillCaptureCard *card)
        : QAccessibleWidget(card, QAccessible::Grouping)
    {
    }

    QStringList actionNames() const override
    {
        return QAccessibleWidget::actionNames() << stopAction();
    }
    void doAction(const QString &name) override
    {
        // The base class handles its own action names, such as the one for focus, so everything
        // but "stop" is passed on to it.
        if (name != stopAction()) {
            QAccessibleWidget::doAction(name);
            return;
        }
        if (auto *card = qobject_cast<PillCaptureCard *>(widget()))
            card->stopListening();
    }
    QString localizedActionDescription(const QString &name) const override
    {
        return name == stopAction() ? u"stop listening"_s
                                    : QAccessibleWidget::localizedActionDescription(name);
    }

private:
    static QString stopAction() { return u"stop"_s; }
};

// Qt asks with the name of each class up the object's inheritance chain, so the exact name has to
// match besides the cast. Qt takes ownership of the interface returned here.
QAccessibleInterface *captureCardInterface(const QString &className, QObject *object)
{
    auto *card = qobject_cast<PillCaptureCard *>(object);
    if (!card || className != "talmora::PillCaptureCard"_L1)
        return nullptr;
    return new CaptureCardAccessible(card);
}

} // namespace

void installPillAccessibility()
{
    // Without the flag a second call would add the factory to Qt's list again.
    static std::once_flag installed;
    std::call_once(installed, [] {
        treatAsDecoration(WaveBars::staticMetaObject);
        treatAsDecoration(PulseDots::staticMetaObject);
        QAccessible::installFactory(&captureCardInterface);
    });
}

} // namespace talmora
