#pragma once

#include "Brand/Brand.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QFont>
#include <QString>
#include <QUrl>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace talmora {

// The settings pages' shared look: text roles whose colours follow the appearance, the rounded
// text field, grouped form sections, links, the switch and the alarm-coloured quiet button.
namespace SettingsKit {

// The palette colour a widget's text takes.
enum class Tone
{
    ink,
    muted,
    alarm
};

// Marks the widget's text colour; applyAppearance gives it the colour of the appearance.
void setTone(QWidget *widget, Tone tone);
// The window's background, text, field and tint colours for the current appearance, then every
// marked widget below root its tone. Run again whenever the desktop's palette changes.
void applyAppearance(QWidget *root);

// Makes the button checkable and shows it to assistive technologies as the control it looks like
// (a check box, or a radio button among choices), its checked state the button's and its toggle
// action a click.
void setAccessibleToggle(QAbstractButton *button, QAccessible::Role role);

// A plain-text label that wraps, in a font of the type scale and a tone.
QLabel *label(const QString &text, const QFont &font, Tone tone, QWidget *parent = nullptr);
// A section's header above its rows, and the note under them: muted, in the scale's section
// header and caption, so that every page's sections read alike.
QLabel *sectionHeader(const QString &text, QWidget *parent = nullptr);
QLabel *footnote(const QString &text, QWidget *parent = nullptr);

} // namespace SettingsKit

// A text control in the kit's rounded field: field fill, a 1-point border drawn inside the
// shape, ink while the control has focus and outline otherwise.
class RoundedField : public QWidget
{
    Q_OBJECT

public:
    // Takes the control as its child, with the given inner margins.
    RoundedField(QWidget *control, int horizontalMargin, int verticalMargin,
                 QWidget *parent = nullptr);

    QWidget *control() const { return m_control; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_control;
};

// A grouped form section: a header (hidden when empty), rows on a rounded fill, and an optional
// footer.
class FormSection : public QWidget
{
    Q_OBJECT

public:
    explicit FormSection(const QString &header = {}, QWidget *parent = nullptr);

    QLabel *header() const { return m_header; }
    // Where the rows go.
    QVBoxLayout *rows() const { return m_rows; }
    // Adds the footer and returns it, so that its text can follow a value.
    QLabel *setFooter(const QString &text);

private:
    QLabel *m_header;
    QWidget *m_group;
    QVBoxLayout *m_rows;
};

// Underlined ink text that opens a link.
class LinkButton : public QAbstractButton
{
    Q_OBJECT

public:
    LinkButton(const QString &title, QUrl url, QWidget *parent = nullptr);

    const QUrl &url() const { return m_url; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QUrl m_url;
};

// An on/off switch, tinted while on.
class Switch : public QAbstractButton
{
    Q_OBJECT

public:
    explicit Switch(QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The kit's quiet button with its title in the alarm colour, for destructive actions.
class AlarmButton : public BrandButton
{
    Q_OBJECT

public:
    explicit AlarmButton(const QString &title, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace talmora
