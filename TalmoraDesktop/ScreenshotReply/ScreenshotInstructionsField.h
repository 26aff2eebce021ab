#pragma once

#include <QWidget>

class QLineEdit;

namespace talmora {

// The optional reply instructions: a plain one-line field on the surface colour in the kit's
// rounded shape, its border 2 wide in ink while it has the focus and 1 wide in the field rule
// colour otherwise. It has no commit action: Return starts nothing.
class ScreenshotInstructionsField : public QWidget
{
    Q_OBJECT

public:
    static constexpr int padding = 12;

    explicit ScreenshotInstructionsField(QWidget *parent = nullptr);

    QLineEdit *field() const { return m_field; }
    void applyColours();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *m_field;
};

} // namespace talmora
