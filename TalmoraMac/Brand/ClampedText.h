#pragma once

#include <QColor>
#include <QLabel>
#include <QString>
#include <QStringList>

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
    ClampedText(const QString &text, const QFont &font, const QColor &colour, int maximumLines,
                QWidget *parent = nullptr);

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

    int m_maximumLines;
};

} // namespace talmora
