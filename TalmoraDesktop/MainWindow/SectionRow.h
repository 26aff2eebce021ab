#pragma once

#include "Navigation/MainSection.h"

#include <QAbstractButton>

class QLabel;

namespace talmora {

class SymbolView;

// One of the sidebar's section rows: its symbol and label in a capsule that is filled while
// the section is shown. Its tooltip names the shortcut that shows the section too.
class SectionRow : public QAbstractButton
{
    Q_OBJECT

public:
    explicit SectionRow(MainSection section, QWidget *parent = nullptr);

    MainSection section() const { return m_section; }
    // Selected while the main window shows the row's section.
    void setSelected(bool selected);
    bool isSelected() const { return isChecked(); }
    QSize sizeHint() const override;

    // The label, then the shortcut: "history Ctrl+2".
    static QString helpText(MainSection section);

protected:
    void paintEvent(QPaintEvent *event) override;
    // A click chooses the section; the selection follows the navigation, not the click.
    void nextCheckState() override {}

private:
    MainSection m_section;
    // The navigation, not the user, is setting the mark.
    bool m_selecting = false;
    SymbolView *m_symbol = nullptr;
    QLabel *m_label = nullptr;
};

} // namespace talmora
