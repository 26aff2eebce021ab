#pragma once

#include <QWidget>

class QLabel;

namespace talmora {

class ClampedText;
class QuickTransformController;

// The head of the choosing and working stages: the selection on at most two lines with the
// "esc" cap beside it, and under it where the selection is.
class QuickHeader : public QWidget
{
    Q_OBJECT

public:
    explicit QuickHeader(QuickTransformController &controller, QWidget *parent = nullptr);

    void refresh();

private:
    QuickTransformController &m_controller;
    ClampedText *m_source;
    QLabel *m_place;
};

} // namespace talmora
