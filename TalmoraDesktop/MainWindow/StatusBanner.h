#pragma once

#include <QWidget>

class QGraphicsOpacityEffect;
class QLabel;
class QVariantAnimation;

namespace talmora {

class AppModel;
class SymbolButton;

// The inset along the bottom of the detail area that shows the model's status message, with a
// button that dismisses it; hidden while there is no message. It fades in and out, and every
// change of the message resizes it, over an ease-out of 0.18 s, unless motion is reduced.
class StatusBanner : public QWidget
{
    Q_OBJECT

public:
    static constexpr int motionMs = 180;

    StatusBanner(AppModel &model, bool reduceMotion, QWidget *parent = nullptr);

    QLabel *text() const { return m_text; }
    SymbolButton *dismissButton() const { return m_dismiss; }

    void refresh();
    // The banner's opacity now: below 1 while it fades.
    double opacity() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int fullHeight() const;
    void settle(bool shown);

    AppModel &m_model;
    bool m_reduceMotion;
    QGraphicsOpacityEffect *m_fade = nullptr;
    QVariantAnimation *m_motion = nullptr;
    QLabel *m_text = nullptr;
    SymbolButton *m_dismiss = nullptr;
};

} // namespace talmora
