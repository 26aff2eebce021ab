#pragma once

#include <QColor>
#include <QLabel>
#include <QString>
#include <QStringList>

#include <limits>

namespace talmora {

// Wrapped plain text cut after a number of whole lines: broken at words, and anywhere a word is
// wider than the line; the last line shown ends in "…" when text is left over, also when the
// text's own line break follows it; every line keeps its descenders. text() and the accessible
// name keep the whole text. Drawn in the label's text colour, so that a tone set on it follows
// the appearance; clicks go through to what is behind it.
class ClampedText : public QLabel
{
    Q_OBJECT

public:
    // As many lines as the text takes.
    static constexpr int unlimited = std::numeric_limits<int>::max();

    ClampedText(const QString &text, const QFont &font, const QColor &colour, int maximumLines,
                QWidget *parent = nullptr);

    // Shows another text in place, the accessible name with it: the widget, and assistive
    // technology's place on it, stay.
    void showText(const QString &text);
    // Extra space between lines, in pixels, beyond the font's own line spacing.
    void setLeading(double leading);

    // The lines drawn at a width.
    QStringList lines(int width) const;

    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QStringList lines(int width, int maximumLines) const;
    // The last line shown: what fits of the rest, with "…" where any of it is left out.
    QString lastLine(const QString &rest, int width) const;
    // From one line's baseline to the next.
    double lineStep() const;

    int m_maximumLines;
    double m_leading = 0;
};

} // namespace talmora
