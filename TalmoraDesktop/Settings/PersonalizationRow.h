#pragma once

#include <QUuid>
#include <QWidget>

class QAbstractButton;

namespace talmora {

class ClampedText;
class SymbolButton;

// One row of the words and snippets list, made once for its item and shown again as the item,
// the search or the form change: its title and detail, the selected-row fill while the item is in
// the form, its edit button and its delete button. A click only says which item it was for.
class PersonalizationRow : public QWidget
{
    Q_OBJECT

public:
    // What the row shows; the buttons' names carry the item's prefix ("mac.word", "mac.snippet")
    // and its title.
    struct Content
    {
        QString title;
        QString detail;
        QString namePrefix;
        bool selected = false;
    };

    PersonalizationRow(const QUuid &id, int detailLines, QWidget *parent = nullptr);

    const QUuid &id() const { return m_id; }
    void showContent(const Content &content);
    QAbstractButton *deleteButton() const;

Q_SIGNALS:
    void editClicked(const QUuid &id);
    void deleteClicked(const QUuid &id);

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QUuid m_id;
    bool m_selected = false;
    ClampedText *m_title;
    ClampedText *m_detail;
    QAbstractButton *m_edit;
    SymbolButton *m_delete;
};

} // namespace talmora
