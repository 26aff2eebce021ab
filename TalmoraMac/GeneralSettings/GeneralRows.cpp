/*
 * Builds rows that put a text at the left, taking the spare width, and a control at the right, and
 * draws the rows that show whether a permission is granted. In a permission row the mark, the
 * status text and the button change together through PermissionRow::setAllowed(), which the
 * constructor also calls to set the first state.
 */
#include "GeneralSettings/GeneralRows.h"

#include "Brand/MacBrand.h"
#include "Brand/SettingsKit.h"
#include "Brand/TypeScale.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace talmora {

namespace GeneralRows {

// The returned widget is the parent of both labels, so they live and go with it.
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
    // A vertical policy of Minimum makes the size hint the least height, so a tight layout does
    // not squeeze the detail text below it.
    detailLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    layout->addWidget(detailLabel);
    return stack;
}

QLabel *alarmLine(QWidget *parent)
{
    QLabel *line = SettingsKit::label(QString(), TypeScale::font(TypeScale::body),
                                      SettingsKit::Tone::alarm, parent);
    // Hidden until showProblem() is given a problem, so an unused line takes no room in its
    // layout.
    line->hide();
    return line;
}

void showProblem(QLabel *line, const std::optional<QString> &problem)
{
    line->setText(problem.value_or(QString()));
    // Visibility follows the optional and not the text: a problem that holds an empty string still
    // shows the line.
    line->setVisible(problem.has_value());
}

// Adding the two widgets to the layout makes the row their parent, whatever parent they had
// before.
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

PermissionMark::PermissionMark(QWidget *parent) : QWidget(parent)
{
    // The text beside it says the same.
    setAccessibleName(QString());
    setFocusPolicy(Qt::NoFocus);
}

void PermissionMark::setAllowed(bool allowed)
{
    m_allowed = allowed;
    update();
}

QSize PermissionMark::sizeHint() const
{
    return {14, 14};
}

void PermissionMark::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const MacBrand::Palette palette = MacBrand::palette();
    // One point is left free on each side, so the dashed stroke, which reaches 0.65 beyond its
    // path, is not cut off by the widget's edge.
    const QRectF circle = QRectF(rect()).adjusted(1, 1, -1, -1);
    if (m_allowed) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette.ink);
        painter.drawEllipse(circle);
        painter.setPen(QPen(palette.canvas, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF c = circle.center();
        // The tick scales with the radius. At 14 by 14 the circle is 12 wide, r is 6 and the
        // centre is (7, 7), so the tick runs from (4.3, 7) through (6.4, 9.1) to (9.7, 4.9).
        const double r = circle.width() / 2;
        painter.drawPolyline(QList<QPointF>{c + QPointF(-r * 0.45, 0),
                                            c + QPointF(-r * 0.1, r * 0.35),
                                            c + QPointF(r * 0.45, -r * 0.35)});
        return;
    }
    QPen dashed(palette.secondaryText, 1.3);
    // Dashes are measured in pen widths: at 1.3 each dash and each gap is 2.6 long.
    dashed.setDashPattern({2, 2});
    painter.setPen(dashed);
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(circle);
}

PermissionRow::PermissionRow(const QString &title, const QString &detail,
                             const QString &buttonTitle, QWidget *parent)
    : QWidget(parent), m_detail(detail),
      m_title(SettingsKit::label(title, TypeScale::font(TypeScale::body), SettingsKit::Tone::ink,
                                 this)),
      m_mark(new PermissionMark(this)),
      m_status(SettingsKit::label(QString(), TypeScale::font(TypeScale::body),
                                  SettingsKit::Tone::muted, this))
{
    // The object name keeps the title given here; setTitle() changes only the label.
    setObjectName(u"mac.settings.permission."_s + title);
    m_status->setWordWrap(false);
    m_status->setObjectName(u"status"_s);
    auto *content = new QWidget(this);
    auto *layout = new QHBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(m_mark, 0, Qt::AlignVCenter);
    layout->addWidget(m_status, 0, Qt::AlignVCenter);
    // An empty button title makes a row without a button, which is why setAllowed() tests
    // m_button.
    if (!buttonTitle.isEmpty()) {
        m_button = new MacButton(buttonTitle, MacButton::Kind::outline, false, content);
        layout->addWidget(m_button, 0, Qt::AlignVCenter);
    }
    auto *rowLayout = new QHBoxLayout(this);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->addWidget(m_title, 1);
    rowLayout->addWidget(content, 0, Qt::AlignRight | Qt::AlignVCenter);
    // Comes last, since it writes to the mark, the status label and the button made above.
    setAllowed(false);
}

void PermissionRow::setAllowed(bool allowed)
{
    m_mark->setAllowed(allowed);
    // The detail text stands in the status place while the permission is missing, so m_detail is
    // kept for a later change back.
    m_status->setText(allowed ? u"allowed"_s : m_detail);
    if (m_button)
        m_button->setVisible(!allowed);
}

void PermissionRow::setTitle(const QString &title)
{
    m_title->setText(title);
}

QString PermissionRow::statusText() const
{
    return m_status->text();
}

} // namespace talmora
