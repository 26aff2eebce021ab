#pragma once

#include <QWidget>

namespace talmora {

class PillController;
class PillMeetingLine;

// One card of the pill, built once and updated in place: its face above, and below it the
// meeting's line while a meeting runs beside the phase. Updating changes only the labels and
// buttons whose values changed, so the focus and a screen reader's place survive.
class PillCard : public QWidget
{
    Q_OBJECT

public:
    ~PillCard() override;

    // Brings the card to the controller's current values.
    void refresh();
    // Brings the card to the model's new words alone; a card without them refreshes whole.
    virtual void refreshWords() { refresh(); }
    // Lays out at once, outer layouts first, what refresh changed, as showing the card would:
    // the card is measured and drawn at its new sizes right away. A layout with nothing new
    // returns at once.
    void layOut();

protected:
    // Named for assistive technology and the tests; with a meeting line below the face, or none
    // (the meeting card draws its own).
    PillCard(PillController &controller, const QString &name, bool meetingLine,
             QWidget *parent = nullptr);

    PillController &controller() const { return m_controller; }
    // Where a card lays out its own content.
    QWidget *face() const { return m_face; }
    virtual void refreshFace() = 0;

private:
    PillController &m_controller;
    QWidget *m_face = nullptr;
    PillMeetingLine *m_meetingLine = nullptr;
};

} // namespace talmora
