#pragma once

#include "ChoiceViews/PickerButton.h"

#include <QString>
#include <QStringList>

class QMenu;

namespace talmora {

class AppModel;

// The tone menu: "tone · " and the current tone's name; the primary tones of the current
// format, and the others under "more tones". Choosing one sets the model's tone.
class ToneMenu : public PickerButton
{
    Q_OBJECT

public:
    explicit ToneMenu(AppModel &model, QWidget *parent = nullptr);

    static QString title(AppModel &model);
    // "clean", "casual", "formal", and "flirty" and "funny" for message and slack.
    static QStringList primaryToneIDs(const QString &formatID);
    // Fills a menu with the tone rows; the format menu holds them as a submenu.
    static void fill(QMenu &menu, AppModel &model);

private:
    void refresh();

    AppModel &m_model;
};

} // namespace talmora
