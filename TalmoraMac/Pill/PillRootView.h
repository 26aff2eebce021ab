#pragma once

#include "Pill/PillController.h"

#include <QPointer>
#include <QWidget>

namespace talmora {

// The view the pill's panel hosts: it draws the pill's body and shows the card of the
// controller's phase. It keeps no state of its own: every change of the controller, the model
// or the meeting builds the card again from their values.
class PillRootView : public QWidget
{
    Q_OBJECT

public:
    explicit PillRootView(PillController &controller, QWidget *parent = nullptr);

    // The card on show; none while the idle pill is collapsed.
    QWidget *card() const { return m_card; }
    // Builds the card again from the current values.
    void refresh();

    // What the cards show, derived on every build.
    bool commandRunning() const;
    bool showsDetailLine() const;
    bool collapsed() const;
    QSize cardSize() const;
    QString listeningTitle() const;
    QString finishingTitle() const;
    QString gestureHint() const;
    QString routeText() const;
    QString routeAccessibilityText() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *makeCard();
    QWidget *makeIdleCard();
    QWidget *makeListeningCard(bool listening);
    QWidget *makePreparingCard();
    QWidget *makeResultCard(const QString &text);
    QWidget *makeDoneCard(const QString &label);
    QWidget *makeErrorCard(const QString &message);
    QWidget *makeMeetingCard();
    QWidget *makeMeetingLine(int height);
    QWidget *makeRouteLine();
    QWidget *makeDismissButton();
    QWidget *makeCancelSymbol();
    void dismiss();
    void cancelOperation();
    QString shortcutLabel(bool command) const;
    QRect contentRect() const;
    void placeCard();

    PillController &m_controller;
    QPointer<QWidget> m_card;
};

} // namespace talmora
