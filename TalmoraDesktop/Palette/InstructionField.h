#pragma once

#include <QPlainTextEdit>

namespace talmora {

// The typed instruction: Return submits, Shift+Return starts a new line; two lines high,
// growing to three as the text needs.
class InstructionField : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit InstructionField(QWidget *parent = nullptr);

    // The number of lines the field shows for its text now: 2 to 3.
    int shownLines() const;

Q_SIGNALS:
    void submitted();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void fitHeight();
};

} // namespace talmora
