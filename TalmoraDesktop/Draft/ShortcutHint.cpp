/*
 * Keeps two forms of the same hint, long and short, and shows one of them according to the width.
 * setKeys() rebuilds the caps in both and then chooses; each resize chooses again. The size hint
 * asks for the long form and the minimum for the short one, which lets a layout shrink the hint
 * until it switches.
 */
#include "Draft/ShortcutHint.h"

#include "Brand/Brand.h"
#include "Brand/Pieces.h"
#include "Brand/TypeScale.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

namespace {

// A row of words and the key caps after them; returns the caps' own row, filled later.
QHBoxLayout *keyRow(const QString &words, QWidget *row)
{
    QHBoxLayout *layout = Pieces::row(row, 5);
    layout->addWidget(Pieces::label(words, TypeScale::font(TypeScale::callout),
                                    Brand::palette().secondaryText, false, row));
    auto *caps = new QHBoxLayout;
    caps->setSpacing(5);
    layout->addLayout(caps);
    layout->addStretch();
    row->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return caps;
}

// Replaces whatever caps the row holds. takeAt() hands over the layout item without deleting it or
// its widget, so both are deleted here; otherwise old caps would stay on screen beside the new.
void fillCaps(QHBoxLayout &caps, const QStringList &glyphs, QWidget *row)
{
    while (QLayoutItem *item = caps.takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const QString &glyph : glyphs) {
        auto *cap = new Keycap(glyph, row);
        // Assistive technology reads the hint as one element.
        cap->setAccessibleName(QString());
        caps.addWidget(cap);
    }
}

} // namespace

ShortcutHint::ShortcutHint(const QStringList &keyCaps, const QString &label,
                           const QString &spokenKeyCaps, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"mac.dictation.shortcutHint"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    m_long = new QWidget(this);
    m_longCaps = keyRow(u"press and hold"_s, m_long);
    m_short = new QWidget(this);
    m_shortCaps = keyRow(u"hold"_s, m_short);
    column->addWidget(m_long);
    column->addWidget(m_short);
    m_handsFree =
        Pieces::label(u"or double-tap for hands-free"_s, TypeScale::font(TypeScale::caption),
                      Brand::palette().secondaryText, false, this);
    column->addWidget(m_handsFree);
    // Assistive technology reads the hint as one element.
    for (QWidget *child : findChildren<QWidget *>())
        child->setAccessibleName(QString());
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setKeys(keyCaps, label, spokenKeyCaps);
}

// The caps come first, because chooseForm() measures the long row with them in it.
void ShortcutHint::setKeys(const QStringList &keyCaps, const QString &label,
                           const QString &spokenKeyCaps)
{
    setAccessibleName(u"press and hold "_s + spokenKeyCaps +
                      u" to talk. double-tap the same shortcut to start or stop hands-free."_s);
    fillCaps(*m_longCaps, keyCaps, m_long);
    fillCaps(*m_shortCaps, {label}, m_short);
    updateGeometry();
    chooseForm();
}

// isHidden() tells what chooseForm() chose even before the window is shown, when isVisible() would
// be false for both forms.
bool ShortcutHint::showsLongForm() const
{
    return !m_long->isHidden();
}

QSize ShortcutHint::sizeHint() const
{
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

// Exactly one form is left showing. The long row is measured even while hidden, so a hint that
// grows wide enough returns to it; an exact fit counts as fitting.
void ShortcutHint::chooseForm()
{
    const bool fits = width() >= m_long->sizeHint().width();
    m_long->setVisible(fits);
    m_short->setVisible(!fits);
}

} // namespace talmora
