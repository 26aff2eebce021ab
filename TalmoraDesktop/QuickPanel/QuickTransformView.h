#pragma once

#include <QMargins>
#include <QPixmap>
#include <QRectF>
#include <QVariantAnimation>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class QPainter;
class QPainterPath;

namespace talmora {

class QuickCardEffect;
class QuickPreviewStage;
class QuickStage;
class QuickTransformController;

// The quick panel's content: the card at the controller's corner of the transparent canvas,
// and in it the stage shown (the lists, the working line, the preview, the problem or the done
// line). Each stage is built once and shows what the controller and the model publish, updated
// in place; a change of stage shows the other stage's page. The card scales and fades in from its
// corner; a change of stage moves the card to its new size while the old content fades out and the
// new one in.
class QuickTransformView : public QWidget
{
    Q_OBJECT

public:
    static constexpr double cardMargin = 44;
    static constexpr double cardRadius = 16;

    explicit QuickTransformView(QuickTransformController &controller, QWidget *parent = nullptr);
    ~QuickTransformView() override;

    // The card in the view's coordinates, and its stage content.
    QRectF cardRect() const { return m_cardRect; }
    // The card as drawn now: on its way from the last stage's card while the stage changes.
    QRectF drawnCardRect() const;
    // The page of the stage shown.
    QWidget *content() const;
    // 0 hidden to 1 shown: the card's opacity, and its scale from 0.96 (1 under reduced motion).
    double presence() const { return m_presence; }
    // The card's width for a stage's content: fixed, or its ideal width.
    static std::optional<int> cardWidth(int stage);

    // Brings the stage shown up to date now, in place, and repaints.
    void refresh();

    // The card moved or changed size.
    std::function<void(const QRectF &card)> onCardChanged;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void scheduleRefresh();
    void showStage();
    void followScroll();
    void layoutCard();
    void reportFrames();
    void animatePresence();
    void startStageChange(const QPixmap &leaving, const QRectF &leavingRect);
    void followStageChange(double progress);
    void endStageChange();
    void paintLeaving(QPainter &painter, const QPainterPath &card, const QRectF &drawn) const;
    static constexpr int shadowSpread = 16;
    static QMargins shadowMargins();
    const QPixmap &shadow();

    QuickTransformController &m_controller;
    // The stages' pages by stage, built once; the one shown.
    std::array<QuickStage *, 5> m_stages{};
    QuickPreviewStage *m_preview = nullptr;
    QuickStage *m_content = nullptr;
    QRectF m_cardRect;
    bool m_refreshPending = false;
    QuickCardEffect *m_effect = nullptr;
    QVariantAnimation *m_presenceMotion = nullptr;
    double m_presence = 0;
    // The stage change under way: the last stage's content as it was drawn, fading out.
    QVariantAnimation *m_stageChange = nullptr;
    QPixmap m_leaving;
    // The card's shadow, drawn once for the screen's pixel ratio.
    QPixmap m_shadow;
    QRectF m_leavingRect;
    double m_stageProgress = 1;
    int m_scrollSerial = 0;
    QVariantAnimation m_scrollAnimation;
};

} // namespace talmora
