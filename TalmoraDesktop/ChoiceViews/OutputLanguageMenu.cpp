/*
 * Builds a language menu in three parts and keeps the button's title on the model's target
 * language. The menu is emptied and filled from the model and its store each time it is about to
 * open, so its rows need no updating while it is closed. A chosen row either calls a model setter
 * or writes to the store directly. After a store write it also calls refreshWritingPreferences(),
 * so that the model takes up the new preferences.
 */
#include "ChoiceViews/OutputLanguageMenu.h"

#include "Brand/Brand.h"
#include "Brand/Symbol.h"
#include "ChoiceViews/ChoiceTexts.h"
#include "ChoiceViews/ModelWatch.h"
#include "Model/AppModel.h"
#include "Shared/SharedStore.h"

#include <QMenu>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

namespace {

// The given symbol appears only on unchecked rows; a checked row is left to its check mark.
QAction *checkRow(QMenu &menu, const QString &title, bool checked, const QString &otherSymbol)
{
    QAction *row = menu.addAction(title);
    row->setCheckable(true);
    row->setChecked(checked);
    if (!checked)
        row->setIcon(Symbol::icon(otherSymbol));
    return row;
}

// The current format's language: its own override, or the default.
void addFormatSection(QMenu &menu, AppModel &model)
{
    SharedStore &store = *model.store();
    const QString formatID = model.shapeID();
    menu.addSection(Brand::literalAmpersands(u"output language · "_s + store.shape(formatID).name));
    // What counts is that an override exists, not its value: an override equal to the default
    // still leaves "use default" unchecked.
    const bool overridden = store.formatPreferences(formatID).outputLanguageOverride.has_value();
    QAction *useDefault = checkRow(
        menu, u"use default · "_s + ChoiceTexts::outputLanguageTitle(store.defaultOutputLanguage()),
        !overridden, u"arrow.uturn.backward"_s);
    useDefault->setObjectName(u"mac.outputLanguage.default"_s);
    QObject::connect(useDefault, &QAction::triggered, &model, [&model, formatID] {
        // The preferences are read at the click, not when the menu was built, so writing the whole
        // struct back does not undo changes saved in between. formatID was copied at build time,
        // so the reset goes to the format named in the heading.
        FormatWritingPreferences preferences = model.store()->formatPreferences(formatID);
        preferences.outputLanguageOverride.reset();
        model.store()->setFormatPreferences(preferences, formatID);
        model.refreshWritingPreferences();
    });
    for (const TargetLanguage language : ChoiceTexts::outputLanguages()) {
        QAction *row = checkRow(menu, ChoiceTexts::outputLanguageTitle(language),
                                overridden && language == model.targetLanguage(), u"globe"_s);
        row->setObjectName(u"mac.outputLanguage."_s + language.toRaw());
        QObject::connect(row, &QAction::triggered, &model,
                         [&model, language] { model.setTargetLanguage(language); });
    }
}

void addSpokenMenu(QMenu &menu, AppModel &model)
{
    QMenu *spoken = menu.addMenu(u"i speak · "_s + model.spokenLanguage().name);
    spoken->setObjectName(u"mac.spokenLanguage"_s);
    for (const SpokenLanguage &language : SpokenLanguage::all()) {
        QString title = language.name;
        if (language.code != SpokenLanguage::defaultCode)
            title += u" · online speech"_s;
        QAction *row = spoken->addAction(title);
        // The lambda copies the language, though the loop variable is a reference, so the row
        // depends on nothing from the loop once the menu is built.
        QObject::connect(row, &QAction::triggered, &model,
                         [&model, language] { model.chooseSpokenLanguage(language); });
    }
}

void addDefaultMenu(QMenu &menu, AppModel &model)
{
    QMenu *defaults = menu.addMenu(u"default output language"_s);
    defaults->setObjectName(u"mac.defaultOutputLanguage"_s);
    // This is the stored default, not model.targetLanguage(), so a format's override does not move
    // the check mark here.
    const TargetLanguage current = model.store()->defaultOutputLanguage();
    for (const TargetLanguage language : ChoiceTexts::outputLanguages()) {
        QAction *row = checkRow(*defaults, ChoiceTexts::outputLanguageTitle(language),
                                language == current, u"globe"_s);
        QObject::connect(row, &QAction::triggered, &model, [&model, language] {
            model.store()->setDefaultOutputLanguage(language);
            model.refreshWritingPreferences();
        });
    }
}

} // namespace

OutputLanguageMenu::OutputLanguageMenu(AppModel &model, QWidget *parent)
    : PickerButton(parent), m_model(model)
{
    setObjectName(u"mac.targetLanguage"_s);
    auto *menu = new QMenu(this);
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { fill(*menu, m_model); });
    setMenu(menu);
    watchModel(model, this, [this] { refresh(); });
    refresh();
}

void OutputLanguageMenu::fill(QMenu &menu, AppModel &model)
{
    // Without this, a second opening would add the sections again below the old ones.
    clearMenu(menu);
    addFormatSection(menu, model);
    menu.addSeparator();
    addSpokenMenu(menu, model);
    addDefaultMenu(menu, model);
}

void OutputLanguageMenu::refresh()
{
    const QString title = ChoiceTexts::outputLanguageTitle(m_model.targetLanguage());
    setText(title);
    setAccessibleName(u"output language, "_s + title);
}

} // namespace talmora
