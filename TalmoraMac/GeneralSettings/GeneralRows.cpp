#include "GeneralSettings/GeneralRows.h"

#include "Brand/MacBrand.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace talmora {

namespace {

constexpr const char *toneProperty = "talmora.general.tone";

QFont sized(int pixelSize)
{
    QFont font = QApplication::font();
    font.setPixelSize(pixelSize);
    return font;
}

QColor colourOf(GeneralRows::Tone tone)
{
    const MacBrand::Palette palette = MacBrand::palette();
    switch (tone) {
    case GeneralRows::Tone::muted:
        return palette.secondaryText;
    case GeneralRows::Tone::alarm:
        return palette.alert;
    case GeneralRows::Tone::ink:
        break;
    }
    return palette.ink;
}

void applyTone(QWidget *widget, GeneralRows::Tone tone)
{
    widget->setProperty(toneProperty, int(tone));
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colourOf(tone));
    widget->setPalette(palette);
}

// The rounded fill behind a section's rows.
class GroupFill : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(MacBrand::palette().surface);
        painter.drawRoundedRect(QRectF(rect()), 12, 12);
    }
};

} // namespace

namespace GeneralRows {

QFont body()
{
    return sized(13);
}

QFont caption()
{
    return sized(11);
}

QLabel *label(const QString &text, const QFont &font, Tone tone, QWidget *parent)
{
    auto *result = new QLabel(parent);
    result->setTextFormat(Qt::PlainText);
    result->setText(text);
    result->setWordWrap(true);
    result->setFont(font);
    applyTone(result, tone);
    return result;
}

void retone(QWidget *root)
{
    for (QWidget *widget : root->findChildren<QWidget *>()) {
        const QVariant tone = widget->property(toneProperty);
        if (tone.isValid())
            applyTone(widget, Tone(tone.toInt()));
    }
}

QWidget *settingLabel(const QString &title, const QString &detail, QWidget *parent)
{
    auto *stack = new QWidget(parent);
    auto *layout = new QVBoxLayout(stack);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(label(title, body(), Tone::ink, stack));
    QLabel *detailLabel = label(detail, caption(), Tone::muted, stack);
    detailLabel->setObjectName(u"detail"_s);
    detailLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    layout->addWidget(detailLabel);
    return stack;
}

QLabel *alarmLine(QWidget *parent)
{
    QLabel *line = label(QString(), body(), Tone::alarm, parent);
    line->hide();
    return line;
}

void showProblem(QLabel *line, const std::optional<QString> &problem)
{
    line->setText(problem.value_or(QString()));
    line->setVisible(problem.has_value());
}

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
    const QRectF circle = QRectF(rect()).adjusted(1, 1, -1, -1);
    if (m_allowed) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette.ink);
        painter.drawEllipse(circle);
        painter.setPen(QPen(palette.canvas, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF c = circle.center();
        const double r = circle.width() / 2;
        painter.drawPolyline(QList<QPointF>{c + QPointF(-r * 0.45, 0),
                                            c + QPointF(-r * 0.1, r * 0.35),
                                            c + QPointF(r * 0.45, -r * 0.35)});
        return;
    }
    QPen dashed(palette.secondaryText, 1.3);
    dashed.setDashPattern({2, 2});
    painter.setPen(dashed);
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(circle);
}

PermissionRow::PermissionRow(const QString &title, const QString &detail,
                             const QString &buttonTitle, QWidget *parent)
    : QWidget(parent), m_detail(detail), m_mark(new PermissionMark(this)),
      m_status(GeneralRows::label(QString(), GeneralRows::body(), GeneralRows::Tone::muted, this))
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
        m_button = new MacButton(buttonTitle, MacButton::Kind::outline, false, content);
        layout->addWidget(m_button, 0, Qt::AlignVCenter);
    }
    auto *rowLayout = new QHBoxLayout(this);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->addWidget(
        GeneralRows::label(title, GeneralRows::body(), GeneralRows::Tone::ink, this), 1);
    rowLayout->addWidget(content, 0, Qt::AlignRight | Qt::AlignVCenter);
    setAllowed(false);
}

void PermissionRow::setAllowed(bool allowed)
{
    m_mark->setAllowed(allowed);
    m_status->setText(allowed ? u"allowed"_s : m_detail);
    if (m_button)
        m_button->setVisible(!allowed);
}

QString PermissionRow::statusText() const
{
    return m_status->text();
}

GeneralSection::GeneralSection(const QString &header, QWidget *parent)
    : QWidget(parent), m_group(new GroupFill(this)), m_rows(new QVBoxLayout(m_group))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    if (!header.isEmpty()) {
        QFont headerFont = GeneralRows::body();
        headerFont.setPixelSize(12);
        headerFont.setWeight(QFont::DemiBold);
        layout->addWidget(GeneralRows::label(header, headerFont, GeneralRows::Tone::muted, this));
    }
    m_rows->setContentsMargins(14, 12, 14, 12);
    m_rows->setSpacing(10);
    layout->addWidget(m_group);
}

QLabel *GeneralSection::setFooter(const QString &text)
{
    QLabel *footer =
        GeneralRows::label(text, GeneralRows::caption(), GeneralRows::Tone::muted, this);
    footer->setObjectName(u"footer"_s);
    layout()->addWidget(footer);
    return footer;
}

ToggleSwitch::ToggleSwitch(QWidget *parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
}

QSize ToggleSwitch::sizeHint() const
{
    return {38, 22};
}

void ToggleSwitch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const MacBrand::Palette colours = MacBrand::palette();
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    const double radius = track.height() / 2;
    painter.setOpacity(isEnabled() ? 1.0 : 0.45);
    painter.setPen(isChecked() ? Qt::NoPen : QPen(colours.fieldBorder, 1));
    painter.setBrush(isChecked() ? colours.tint : colours.selectionFill);
    painter.drawRoundedRect(track, radius, radius);
    const double knob = track.height() - 4;
    const double x = isChecked() ? track.right() - knob - 2 : track.left() + 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(isChecked() ? colours.canvas : colours.secondaryText);
    painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
}

} // namespace talmora
