/*
 * Supplies the building blocks of settings rows: free functions that put together labels, problem
 * lines and two-sided rows and keep no state, and a permission row that does. In that row
 * setAllowed() is the one way to change the state, and the mark, the words and the button all
 * follow from it. A palette change redraws only the mark.
 */
#include "GeneralSettings/GeneralRows.h"

#include "Brand/Brand.h"
#include "Brand/SettingsKit.h"
#include "Brand/Symbol.h"
#include "Brand/TypeScale.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace talmora {

namespace GeneralRows {

QWidget *settingLabel(const QString &title, const QString &detail, QWidget *parent)
{
    auto *stack = new QWidget(parent);
    auto *layout = new QVBoxLayout(stack);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(
        SettingsKit::label(title, TypeScale::font(TypeScale::body), SettingsKit::Tone::ink, stack));
    QLabel *detailLabel = SettingsKit::label(detail, TypeScale::font(TypeScale::caption),
                                             SettingsKit::Tone::muted, stack);
    detailLabel->setObjectName(u"detail"_s);
    // The vertical policy keeps the layout from squeezing the detail below the height it asks for.
    detailLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    layout->addWidget(detailLabel);
    return stack;
}

// Starts empty and hidden, so it takes no room until showProblem() gives it something to say.
QLabel *alarmLine(QWidget *parent)
{
    QLabel *line = SettingsKit::label(QString(), TypeScale::font(TypeScale::body),
                                      SettingsKit::Tone::alarm, parent);
    line->hide();
    return line;
}

// No problem clears the text and hides the line. Presence decides, not content: an empty string
// that is present still shows the line.
void showProblem(QLabel *line, const std::optional<QString> &problem)
{
    line->setText(problem.value_or(QString()));
    line->setVisible(problem.has_value());
}

// The leading side takes all the spare width, which holds the content against the right edge at
// its own size.
QWidget *labelledRow(QWidget *leading, QWidget *content, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(leading, 1);
    layout->addWidget(content, 0, Qt::AlignRight | Qt::AlignVCenter);
    return row;
}

} // namespace GeneralRows

namespace {

constexpr int kPermissionMarkSize = 14;

} // namespace

// The mark and status start blank, and the closing setAllowed(false) fills them in, so a new row
// reads as not allowed until told otherwise. An empty button title means the row has no button.
PermissionRow::PermissionRow(const QString &title, const QString &detail,
                             const QString &buttonTitle, QWidget *parent)
    : QWidget(parent), m_detail(detail),
      m_title(SettingsKit::label(title, TypeScale::font(TypeScale::body), SettingsKit::Tone::ink,
                                 this)),
      m_mark(new SymbolView(QString(), kPermissionMarkSize, QColor(), this)),
      m_status(SettingsKit::label(QString(), TypeScale::font(TypeScale::body),
                                  SettingsKit::Tone::muted, this))
{
    setObjectName(u"mac.settings.permission."_s + title);
    m_status->setWordWrap(false);
    m_status->setObjectName(u"status"_s);
    auto *content = new QWidget(this);
    auto *layout = new QHBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(m_mark, 0, Qt::AlignVCenter);
    layout->addWidget(m_status, 0, Qt::AlignVCenter);
    if (!buttonTitle.isEmpty()) {
        m_button = new BrandButton(buttonTitle, BrandButton::Kind::outline, false, content);
        layout->addWidget(m_button, 0, Qt::AlignVCenter);
    }
    auto *rowLayout = new QHBoxLayout(this);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->addWidget(m_title, 1);
    rowLayout->addWidget(content, 0, Qt::AlignRight | Qt::AlignVCenter);
    setAllowed(false);
}

// The flag is stored first because showMark() reads it. Going back to false brings back the detail
// text and the button, so the row can change either way any number of times.
void PermissionRow::setAllowed(bool allowed)
{
    m_allowed = allowed;
    showMark();
    m_status->setText(allowed ? u"allowed"_s : m_detail);
    if (m_button)
        m_button->setVisible(!allowed);
}

// Changes the visible title only. The object name keeps the title given to the constructor, so
// finding the row by name still works.
void PermissionRow::setTitle(const QString &title)
{
    m_title->setText(title);
}

QString PermissionRow::markSymbol() const
{
    return m_mark->symbol();
}

// Reads the palette on each call and keeps no colour, so calling it again is enough after the
// appearance changes.
void PermissionRow::showMark()
{
    const Brand::Palette colours = Brand::palette();
    m_mark->setSymbol(m_allowed ? u"checkmark.circle.fill"_s : u"circle.dashed"_s);
    m_mark->setColour(m_allowed ? colours.ink : colours.secondaryText);
}

// The mark's colour follows the appearance, as the labels' tones do.
void PermissionRow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        showMark();
}

// Gives the words on show: "allowed", or the detail passed to the constructor.
QString PermissionRow::statusText() const
{
    return m_status->text();
}

} // namespace talmora
