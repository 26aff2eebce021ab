#pragma once

#include <QPixmap>
#include <QPointer>
#include <QRectF>
#include <QUuid>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <optional>

class QPainter;
class QPainterPath;
class QScrollArea;
class QHBoxLayout;
class QVBoxLayout;

namespace talmora {

class QuickCardEffect;
class QuickTransformController;

// The quick panel's content: the card at the controller's corner of the transparent canvas,
// and in it the content of the stage (the lists, the working line, the preview, the problem or
// the done line). It draws what the controller and the model publish and keeps no state of
// its own but the preview's scroll place. The card scales and fades in from its corner; a change
// of stage moves the card to its new size while the old content fades out and the new one in.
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
    QWidget *content() const { return m_content; }
    // 0 hidden to 1 shown: the card's opacity, and its scale from 0.96 (1 under reduced motion).
    double presence() const { return m_presence; }
    // The card's width for a stage's content: fixed, or its ideal width.
    static std::optional<int> cardWidth(int stage);

    // Builds the content again now when what it shows changed (otherwise only repaints).
    void refresh();

    // The card moved or changed size.
    std::function<void(const QRectF &card)> onCardChanged;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString structureKey() const;
    void scheduleRefresh();
    void rebuild();
    void layoutCard();
    void reportFrames();
    void animatePresence();
    void startStageChange(const QPixmap &leaving, const QRectF &leavingRect);
    void followStageChange(double progress);
    void endStageChange();
    void paintLeaving(QPainter &painter, const QPainterPath &card, const QRectF &drawn) const;

    QWidget *buildChoosing();
    QWidget *buildWorking();
    QWidget *buildPreview();
    QWidget *buildProblem();
    QWidget *buildDone();
    QWidget *header();
    QWidget *hairline();
    QWidget *closeHint();
    QWidget *moreOptionsRow();
    QWidget *previewText(const QString &text);
    QWidget *withAnotherButton(QVBoxLayout *column, QHBoxLayout *bar);

    QuickTransformController &m_controller;
    QWidget *m_content = nullptr;
    QString m_key;
    QRectF m_cardRect;
    bool m_refreshPending = false;
    QuickCardEffect *m_effect = nullptr;
    QVariantAnimation *m_presenceMotion = nullptr;
    double m_presence = 0;
    // The stage change under way: the last stage's content as it was drawn, fading out.
    QVariantAnimation *m_stageChange = nullptr;
    std::optional<int> m_builtStage;
    QPixmap m_leaving;
    QRectF m_leavingRect;
    double m_stageProgress = 1;
    // The preview's place, kept while the same operation is previewed.
    std::optional<QUuid> m_previewID;
    QPointer<QScrollArea> m_previewScroll;
    int m_scrollSerial = 0;
    QVariantAnimation m_scrollAnimation;
};

} // namespace talmora
