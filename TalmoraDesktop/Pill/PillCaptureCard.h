#pragma once

#include "Pill/PillCard.h"

class QLabel;

namespace talmora {

class Elapsed;
class PillHeadElidedText;
class PillRouteLine;

// The listening and the finishing card: the level bars or the pulse dots, the words so far or
// what the operation does, the gesture's hint and the route. A single click anywhere outside
// its buttons toggles dictation, and assistive technology finds the action named "stop" on it.
class PillCaptureCard : public PillCard
{
    Q_OBJECT

public:
    PillCaptureCard(PillController &controller, bool listening, bool reducedMotion,
                    QWidget *parent = nullptr);

    // The finishing card carries the action too, but only the listening card stops.
    void stopListening();
    // A partial transcript changes the title and the card's name, and reads nothing else.
    void refreshWords() override;

protected:
    void refreshFace() override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void showWords();

    bool m_listening;
    PillHeadElidedText *m_title = nullptr;
    Elapsed *m_elapsed = nullptr;
    QLabel *m_hint = nullptr;
    PillRouteLine *m_route = nullptr;
};

} // namespace talmora
