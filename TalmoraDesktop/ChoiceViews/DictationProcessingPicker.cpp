/*
 * Builds a row with a label, a format button and an output language menu, and keeps it in step
 * with the model. Choices in the format menu go straight to the model's setters; the model's
 * watcher then calls refresh, which updates the button's text, symbol and accessible name, the
 * label and the enabled state. The format menu's content is not refreshed there: it is rebuilt
 * from the model each time it is about to open.
 */
#include "ChoiceViews/DictationProcessingPicker.h"

#include "Brand/Brand.h"
#include "Brand/Symbol.h"
#include "Brand/TypeScale.h"
#include "ChoiceViews/ChoiceTexts.h"
#include "ChoiceViews/ModelWatch.h"
#include "ChoiceViews/OutputLanguageMenu.h"
#include "ChoiceViews/PickerButton.h"
#include "ChoiceViews/ToneMenu.h"
#include "Model/AppModel.h"
#include "Shared/SharedStore.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

namespace {

// Adds one checkable row for a format. The check mark is set from the model's current format when
// the row is built, which is enough because the menu is rebuilt at each opening.
void addFormatRow(QMenu &menu, AppModel &model, const OutputShape &format)
{
    const bool chosen = format.id == model.shapeID();
    QAction *row = menu.addAction(Brand::literalAmpersands(format.name));
    row->setObjectName(u"mac.format."_s + format.id);
    row->setCheckable(true);
    row->setChecked(chosen);
    if (!chosen)
        row->setIcon(Symbol::icon(format.symbolName()));
    // The id is copied into the handler because the format is only a reference, while the row
    // lives on after this function returns.
    const QString id = format.id;
    QObject::connect(row, &QAction::triggered, &model, [&model, id] { model.setShapeID(id); });
}

// Adds a submenu in which one choice is checked at a time, through an exclusive action group owned
// by the submenu. Callers must name Choice explicitly, since it can't be deduced from a lambda
// passed as a std::function.
template <typename Choice>
void addPicker(QMenu &menu, const QString &title, const QList<Choice> &choices, Choice current,
               QString (*text)(Choice), const std::function<void(Choice)> &choose)
{
    QMenu *picker = menu.addMenu(title);
    auto *group = new QActionGroup(picker);
    for (const Choice choice : choices) {
        QAction *row = picker->addAction(text(choice));
        row->setCheckable(true);
        row->setChecked(choice == current);
        group->addAction(row);
        // Both captures are copies: the handler runs long after the caller's function object and
        // the loop variable are gone.
        QObject::connect(row, &QAction::triggered, picker, [choose, choice] { choose(choice); });
    }
}

} // namespace

DictationProcessingPicker::DictationProcessingPicker(AppModel &model, QWidget *parent)
    : QWidget(parent), m_model(model)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);

    m_defaultsLabel = new QLabel(u"defaults"_s, this);
    m_defaultsLabel->setObjectName(u"mac.format.defaultsLabel"_s);
    m_defaultsLabel->setFont(TypeScale::monospaced(TypeScale::caption));
    QPalette secondary = m_defaultsLabel->palette();
    secondary.setColor(QPalette::WindowText, Brand::palette().secondaryText);
    m_defaultsLabel->setPalette(secondary);
    row->addWidget(m_defaultsLabel);

    m_formatMenu = new PickerButton(this);
    m_formatMenu->setObjectName(u"mac.format"_s);
    QFont semibold = m_formatMenu->font();
    semibold.setWeight(QFont::DemiBold);
    m_formatMenu->setFont(semibold);
    m_formatMenu->setToolTip(u"stays selected until you change it. each format remembers its "
                             "tone, capitals and punctuation."_s);
    auto *menu = new QMenu(m_formatMenu);
    // Filled on opening, so the check marks, the list of formats and the preferences always match
    // the model at that moment.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { fillFormatMenu(*menu, m_model); });
    m_formatMenu->setMenu(menu);
    row->addWidget(m_formatMenu);

    m_languageMenu = new OutputLanguageMenu(model, this);
    row->addWidget(m_languageMenu);

    watchModel(model, this, [this] { refresh(); });
    // Gives the button its first text and symbol, which nothing above has set.
    refresh();
}

void DictationProcessingPicker::fillFormatMenu(QMenu &menu, AppModel &model)
{
    // Without clearing first, each opening would add the whole list again below the old one.
    clearMenu(menu);
    menu.addSection(u"turn speech into"_s);
    for (const OutputShape &format : model.builtInFormats())
        addFormatRow(menu, model, format);
    // The submenu is made when the first stored format that is not built in turns up, so there is
    // no empty "more formats" entry. Built-in ids found in the store are skipped here.
    QMenu *more = nullptr;
    for (const OutputShape &format : model.store()->shapes()) {
        if (OutputShape::builtIn(format.id))
            continue;
        if (!more) {
            more = menu.addMenu(u"more formats"_s);
            more->setObjectName(u"mac.format.more"_s);
        }
        addFormatRow(*more, model, format);
    }
    menu.addSeparator();
    // The heading names the current format, because the entries below it show and change the
    // preferences that go with that format.
    menu.addSection(Brand::literalAmpersands(u"preferences for "_s +
                                             model.store()->shape(model.shapeID()).name));
    QMenu *tones = menu.addMenu(Brand::literalAmpersands(ToneMenu::title(model)));
    tones->setObjectName(u"mac.tone"_s);
    ToneMenu::fill(*tones, model);
    addPicker<Casing>(menu, u"capitalization"_s, ChoiceTexts::casings(), model.casing(),
                      &ChoiceTexts::casingMenuText,
                      [&model](Casing casing) { model.setCasing(casing); });
    addPicker<PunctuationStyle>(
        menu, u"punctuation"_s, ChoiceTexts::punctuations(), model.punctuation(),
        &ChoiceTexts::punctuationText,
        [&model](PunctuationStyle punctuation) { model.setPunctuation(punctuation); });
}

void DictationProcessingPicker::refresh()
{
    const bool appChoices = m_model.routeDestinationName().has_value();
    m_defaultsLabel->setVisible(appChoices);
    setAccessibleName(appChoices ? u"default dictation format and output language; saved app "
                                   "choices are shown below"_s
                                 : u"dictation format and output language"_s);
    const OutputShape format = m_model.store()->shape(m_model.shapeID());
    // An ampersand in a button's text would be taken as a shortcut marker, so it is made literal
    // here; the accessible name below takes the name as it is.
    m_formatMenu->setText(Brand::literalAmpersands(format.chipLabel()));
    m_formatMenu->setSymbol(format.symbolName());
    m_formatMenu->setAccessibleName(u"format, "_s + format.name);
    // Disables the whole row, the language menu included, unless the model is neither busy nor
    // capturing.
    setEnabled(!m_model.busy() && m_model.captureState() == AppModel::CaptureState::idle);
}

} // namespace talmora
