#pragma once

#include <QIcon>
#include <QList>
#include <QString>
#include <QWidget>

class QAbstractButton;
class QMimeData;
class QToolButton;
class QVBoxLayout;

namespace talmora {

// One list of the formats and tones pane: a row per entry with its use button (the in-use one
// marked) and its options menu (edit, duplicate, delete). Rows are reordered by dragging them, or
// from the keyboard with Alt+Up and Alt+Down on a row's use button. The list only reports what
// the user asked for; the pane changes the entries and hands them back.
class StyleList : public QWidget
{
    Q_OBJECT

public:
    enum class Kind
    {
        format,
        tone
    };

    struct Entry
    {
        QString id;
        // The name the row shows, as written.
        QString name;
        bool inUse = false;

        friend bool operator==(const Entry &, const Entry &) = default;
    };

    static constexpr QLatin1StringView mimeType{"application/x-talmora-style-row"};

    explicit StyleList(Kind kind, QWidget *parent = nullptr);

    Kind kind() const { return m_kind; }
    // "format" or "tone".
    static QString kindWord(Kind kind);
    // The use button's and the options menu's accessible names.
    static QString useLabel(Kind kind, const Entry &entry);
    static QString optionsLabel(Kind kind, const QString &name);

    const QList<Entry> &entries() const { return m_entries; }
    // Shows the entries: a row that stays keeps its widgets (and so the focus), shown anew.
    void setEntries(const QList<Entry> &entries);

    QAbstractButton *useButton(int row) const;
    QToolButton *optionsButton(int row) const;
    // The final position of the row at `from` when it is dropped at the point; `from` when the
    // drop leaves it where it is.
    int dropTarget(int from, const QPoint &point) const;

Q_SIGNALS:
    void useRequested(const QString &id);
    void editRequested(const QString &id);
    void duplicateRequested(const QString &id);
    void deleteRequested(const QString &id);
    // The row at `from` is to end up at `to`.
    void moveRequested(int from, int to);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *makeRow(const QString &id);
    QToolButton *makeOptions(const QString &id);
    void showEntry(int row);
    QIcon optionsIcon() const;
    int rowOf(const QObject *button) const;
    void startDrag(int row);
    int draggedRow(const QMimeData *data) const;

    Kind m_kind;
    QList<Entry> m_entries;
    QList<QWidget *> m_rows;
    QVBoxLayout *m_layout;
    QPoint m_pressPoint;
    int m_pressedRow = -1;
};

} // namespace talmora
