#pragma once

#include <QAbstractButton>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;

namespace talmora {

class SymbolView;

// The row pieces the general page's sections share, on the settings kit: the two-line label,
// the permission status and row, the alarm line and the labelled row.
namespace GeneralRows {

// The title, and below it the detail in the caption font and the muted colour.
QWidget *settingLabel(const QString &title, const QString &detail, QWidget *parent = nullptr);
// A plain text in the alarm colour, hidden while it has no text.
QLabel *alarmLine(QWidget *parent = nullptr);
// Sets the alarm line's text and shows it while there is one.
void showProblem(QLabel *line, const std::optional<QString> &problem);
// A labelled row: the leading label, then the content at the trailing edge.
QWidget *labelledRow(QWidget *leading, QWidget *content, QWidget *parent = nullptr);

} // namespace GeneralRows

// A permission row: its title, then the status ("allowed" with the filled check mark in the ink
// colour, else the row's detail with the dashed circle in the muted colour) and, only while not
// allowed, the row's fix button if any.
class PermissionRow : public QWidget
{
    Q_OBJECT

public:
    // A row without a button when buttonTitle is empty.
    PermissionRow(const QString &title, const QString &detail, const QString &buttonTitle,
                  QWidget *parent = nullptr);

    void setAllowed(bool allowed);
    bool allowed() const { return m_allowed; }
    // A title that follows a setting; the row keeps the object name it was made with.
    void setTitle(const QString &title);
    // The text the status shows now.
    QString statusText() const;
    QAbstractButton *button() const { return m_button; }
    // The symbol the status shows now.
    QString markSymbol() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void showMark();

    QString m_detail;
    bool m_allowed = false;
    QLabel *m_title;
    SymbolView *m_mark;
    QLabel *m_status;
    QAbstractButton *m_button = nullptr;
};

} // namespace talmora
