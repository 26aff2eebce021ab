/*
 * Shows how to hold a shortcut to talk, in a long row with a cap for each key or a short row with
 * a single label, above a line on hands-free use. Both rows are built once, and chooseForm() shows
 * one of them by the width at hand, on construction and after each resize. The size hint describes
 * the long form and the minimum the short one, so a layout may squeeze the widget until it changes
 * form.
 */
#include "Draft/ShortcutHint.h"

#include "Brand/MacBrand.h"
#include "Draft/DraftKit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

namespace {

QWidget *keyRow(const QString &words, const QStringList &caps, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    QLabel *text = DraftKit::label(12, MacBrand::palette().secondaryText, row, words);
    text->setWordWrap(false);
    layout->addWidget(text);
    for (const QString &cap : caps)
        layout->addWidget(new Keycap(cap, row));
    layout->addStretch();
    row->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return row;
}

} // namespace

ShortcutHint::ShortcutHint(const QStringList &keyCaps, const QString &label,
                           const QString &spokenKeyCaps, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"mac.dictation.shortcutHint"_s);
    setAccessibleName(u"press and hold "_s + spokenKeyCaps +
                      u" to talk. double-tap the same shortcut to start or stop hands-free."_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    m_long = keyRow(u"press and hold"_s, keyCaps, this);
    // The label goes in as a list of one, so the whole shortcut is drawn as a single cap.
    m_short = keyRow(u"hold"_s, {label}, this);
    column->addWidget(m_long);
    column->addWidget(m_short);
    QLabel *handsFree = DraftKit::label(11, MacBrand::palette().secondaryText, this,
                                        u"or double-tap for hands-free"_s);
    handsFree->setWordWrap(false);
    m_handsFree = handsFree;
    column->addWidget(m_handsFree);
    // Assistive technology reads the hint as one element.
    for (QWidget *child : findChildren<QWidget *>())
        child->setAccessibleName(QString());
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    chooseForm();
}

bool ShortcutHint::showsLongForm() const
{
    // isVisible() would be false for both rows until the window is shown; isHidden() tells which
    // one chooseForm() picked even before that.
    return !m_long->isHidden();
}

QSize ShortcutHint::sizeHint() const
{
    // The 3 is the column's spacing from the constructor; the two have to change together.
    return {std::max(m_long->sizeHint().width(), m_handsFree->sizeHint().width()),
            m_long->sizeHint().height() + 3 + m_handsFree->sizeHint().height()};
}

QSize ShortcutHint::minimumSizeHint() const
{
    return {m_short->sizeHint().width(),
            m_short->sizeHint().height() + 3 + m_handsFree->sizeHint().height()};
}

void ShortcutHint::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    chooseForm();
}

void ShortcutHint::chooseForm()
{
    // If the long row wants 220, a width of 220 shows it and 219 shows the short one. The hint of
    // a hidden row can still be read, so the long form comes back when there is room.
    const bool fits = width() >= m_long->sizeHint().width();
    m_long->setVisible(fits);
    m_short->setVisible(!fits);
}

} // namespace talmora
