#pragma once

#include "Shared/DictationResult.h"

#include <QLabel>

class QHBoxLayout;

namespace talmora {

class LimitedText;
class BrandButton;

// One entry of the history list: when it was made, "copy" and "recover", and its text in at
// most three lines. The list shows a few rows and moves them from entry to entry as it scrolls.
class HistoryRow : public QWidget
{
    Q_OBJECT

public:
    static constexpr int maxLines = 3;

    HistoryRow(const DictationResult &entry, const QDateTime &now, QWidget *parent = nullptr);

    const DictationResult &entry() const { return m_entry; }
    // Shows another entry in the same row.
    void setEntry(const DictationResult &entry, const QDateTime &now);
    // The height of a row showing the text at the width, from the text's first lines only.
    int heightFor(const QString &text, int width) const;
    BrandButton *copyButton() const { return m_copy; }
    BrandButton *recoverButton() const { return m_recover; }

Q_SIGNALS:
    void copyClicked(const QString &text);
    void recoverClicked(const QString &text);

private:
    DictationResult m_entry;
    // The moment the time is told from.
    QDateTime m_now;
    QHBoxLayout *m_top = nullptr;
    LimitedText *m_text = nullptr;
    QLabel *m_time = nullptr;
    BrandButton *m_copy = nullptr;
    BrandButton *m_recover = nullptr;
};

// A text shown in at most a number of lines, the last one elided; the shown lines can be
// selected and copied.
class LimitedText : public QLabel
{
    Q_OBJECT

public:
    LimitedText(const QString &text, int maxLines, QWidget *parent = nullptr);

    // The whole text, of which the label shows the lines that fit.
    QString text() const { return m_text; }
    void setFullText(const QString &text);
    // How many of the text's first characters can reach the lines at the width: past them, the
    // characters' advances alone fill more than the lines hold.
    static qsizetype reach(const QString &text, const QFont &font, int width, int maxLines);
    // How many lines, up to the most, the text takes at the width in the font; a text far longer
    // than the lines hold is not laid out.
    static int lineCount(const QString &text, const QFont &font, int width, int maxLines);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // The lines of the text's head that fit the width, up to the most; `more` tells whether text
    // is left over.
    static QStringList layoutLines(const QString &head, const QFont &font, int width, int maxLines,
                                   bool *more);
    // The lines that fit the width, each with its text; kept for the last width asked, since a
    // layout asks the same width many times.
    const QStringList &lines(int width) const;

    QString m_text;
    mutable int m_linesWidth = -1;
    mutable QStringList m_lines;
    int m_maxLines;
};

} // namespace talmora
