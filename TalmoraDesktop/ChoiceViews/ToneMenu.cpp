/*
 * Offers the store's tones as a menu, with the main ones for the current format at the top level
 * and the rest in a submenu. The button's title follows the model through watchModel(), while the
 * rows are read afresh at each opening.
 */
#include "ChoiceViews/ToneMenu.h"

#include "Brand/Brand.h"
#include "Brand/Symbol.h"
#include "ChoiceViews/ChoiceTexts.h"
#include "ChoiceViews/ModelWatch.h"
#include "Model/AppModel.h"
#include "Shared/SharedStore.h"

#include <QMenu>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

ToneMenu::ToneMenu(AppModel &model, QWidget *parent) : PickerButton(parent), m_model(model)
{
    setObjectName(u"mac.tone"_s);
    auto *menu = new QMenu(this);
    // Built when it opens: a row chosen from it would otherwise be deleted while it runs.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { fill(*menu, m_model); });
    setMenu(menu);
    watchModel(model, this, [this] { refresh(); });
    refresh();
}

QString ToneMenu::title(AppModel &model)
{
    return u"tone · "_s + ChoiceTexts::toneName(model, model.styleID());
}

QStringList ToneMenu::primaryToneIDs(const QString &formatID)
{
    if (formatID == "message"_L1 || formatID == "slack"_L1)
        return {u"clean"_s, u"casual"_s, u"formal"_s, u"flirty"_s, u"funny"_s};
    return {u"clean"_s, u"casual"_s, u"formal"_s};
}

void ToneMenu::fill(QMenu &menu, AppModel &model)
{
    clearMenu(menu);
    const QStringList primary = primaryToneIDs(model.shapeID());
    const QList<WritingMode> tones = model.store()->modes();
    // Created at the first tone that is not primary, so no empty submenu appears. Its parent
    // matters: clearMenu() deletes direct child menus, and addMenu(QMenu *) takes no ownership.
    QMenu *more = nullptr;
    for (const WritingMode &tone : tones) {
        QMenu *into = &menu;
        // For "slack", "funny" stays at the top level; for a format outside the two special cases
        // it goes under "more tones".
        if (!primary.contains(tone.id)) {
            if (!more)
                more = new QMenu(u"more tones"_s, &menu);
            into = more;
        }
        const bool chosen = tone.id == model.styleID();
        QAction *row =
            into->addAction(Brand::literalAmpersands(ChoiceTexts::toneName(model, tone.id)));
        row->setCheckable(true);
        row->setChecked(chosen);
        if (!chosen)
            row->setIcon(Symbol::icon(u"textformat"_s));
        const QString id = tone.id;
        QObject::connect(row, &QAction::triggered, &model, [&model, id] { model.setStyleID(id); });
    }
    // Added after the loop, so the submenu comes last however the store orders its tones.
    if (more)
        menu.addMenu(more);
}

void ToneMenu::refresh()
{
    setText(Brand::literalAmpersands(title(m_model)));
}

} // namespace talmora
