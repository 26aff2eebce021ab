#pragma once

#include "Shared/DictationResult.h"

#include <QLabel>

namespace talmora {

class MacButton;

// One entry of the history list: when it was made, "copy" and "recover", and its text in at
// most three lines.
class HistoryRow : public QWidget
{
    Q_OBJECT

public:
    HistoryRow(const DictationResult &entry, const QDateTime &now, QWidget *parent = nullptr);

    const DictationResult &entry() const { return m_entry; }
    QLabel *timeLabel() const { return m_time; }
    MacButton *copyButton() const { return m_copy; }
    MacButton *recoverButton() const { return m_recover; }

Q_SIGNALS:
    void copyClicked(const QString &text);
    void recoverClicked(const QString &text);

private:
    DictationResult m_entry;
    QLabel *m_time = nullptr;
    MacButton *m_copy = nullptr;
    MacButton *m_recover = nullptr;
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
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // The lines that fit the width, each with its text; kept for the last width asked, since a
    // layout asks the same width many times.
    const QStringList &lines(int width) const;

    QString m_text;
    mutable int m_linesWidth = -1;
    mutable QStringList m_lines;
    // The part that can reach the lines: more than any width shows in them.
    QString m_head;
    int m_maxLines;
};

} // namespace talmora
