/*
 * Edits the tone, capitals and punctuation of the model's current format in one panel. Choices
 * travel one way and values the other: activating a row calls a model setter, and a watched model
 * signal leads to refresh(), which puts the model's values into the boxes. Both directions match
 * rows and values through the same ChoiceTexts lists, so the rows must keep the order of those
 * lists.
 */
#include "ChoiceViews/FormatPreferencesView.h"

#include "Brand/Brand.h"
#include "Brand/BrandComboBox.h"
#include "Brand/Pieces.h"
#include "Brand/TypeScale.h"
#include "ChoiceViews/ChoiceTexts.h"
#include "ChoiceViews/ModelWatch.h"
#include "ChoiceViews/ToneMenu.h"
#include "Model/AppModel.h"
#include "Shared/SharedStore.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

FormatPreferencesView::FormatPreferencesView(AppModel &model, QWidget *parent)
    : QWidget(parent), m_model(model)
{
    // The choices and their names read as body text, wherever the view is shown.
    setFont(TypeScale::font(TypeScale::body));
    QVBoxLayout *column = Pieces::column(this, 12);

    auto *heading = new QHBoxLayout;
    m_title = new QLabel(this);
    // The title holds a format's name, and a QLabel left on automatic format would render a name
    // that looks like markup as rich text.
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(TypeScale::sectionHeader());
    heading->addWidget(m_title);
    heading->addStretch();
    heading->addWidget(Pieces::label(u"remembered automatically"_s,
                                     TypeScale::font(TypeScale::caption),
                                     Brand::palette().secondaryText, false, this));
    column->addLayout(heading);

    auto *choices = new QHBoxLayout;
    choices->setSpacing(16);
    // The tone button watches the model itself, so refresh() leaves it alone and no member is kept
    // for it.
    choices->addWidget(new ToneMenu(model, this));
    m_casing = new BrandComboBox(this);
    m_casing->setObjectName(u"mac.casing"_s);
    m_casing->setAccessibleName(u"capitals"_s);
    for (const Casing casing : ChoiceTexts::casings())
        m_casing->addItem(ChoiceTexts::casingPanelText(casing));
    choices->addWidget(new QLabel(u"capitals"_s, this));
    choices->addWidget(m_casing);
    m_punctuation = new BrandComboBox(this);
    m_punctuation->setObjectName(u"mac.punctuation"_s);
    m_punctuation->setAccessibleName(u"punctuation"_s);
    for (const PunctuationStyle punctuation : ChoiceTexts::punctuations())
        m_punctuation->addItem(ChoiceTexts::punctuationText(punctuation));
    choices->addWidget(new QLabel(u"punctuation"_s, this));
    choices->addWidget(m_punctuation);
    choices->addStretch();
    column->addLayout(choices);

    m_detail = Pieces::label(QString(), TypeScale::font(TypeScale::caption),
                             Brand::palette().secondaryText, true, this);
    column->addWidget(m_detail);

    // activated fires for a user's choice, not for setCurrentIndex(), so a refresh does not write
    // back to the model. Row 1, for example, sets casings().value(1).
    connect(m_casing, &QComboBox::activated, this,
            [this](int index) { m_model.setCasing(ChoiceTexts::casings().value(index)); });
    connect(m_punctuation, &QComboBox::activated, this, [this](int index) {
        m_model.setPunctuation(ChoiceTexts::punctuations().value(index));
    });
    watchModel(model, this, [this] { refresh(); });
    refresh();
}

QString FormatPreferencesView::detailText(AppModel &model)
{
    // Every punctuation style other than minimal gets the sentence about normal punctuation.
    return model.store()->shape(model.shapeID()).subtitle() + u". "_s +
           (model.punctuation() == PunctuationStyle::minimal
                ? u"Lighter punctuation, keeping meaning and structure."_s
                : u"Complete sentences with normal punctuation."_s);
}

void FormatPreferencesView::refresh()
{
    m_title->setText(u"for "_s + m_model.store()->shape(m_model.shapeID()).name);
    const QSignalBlocker casingQuiet(m_casing);
    // For a value missing from the list indexOf() gives -1, which leaves the box with no row
    // selected.
    m_casing->setCurrentIndex(int(ChoiceTexts::casings().indexOf(m_model.casing())));
    const QSignalBlocker punctuationQuiet(m_punctuation);
    m_punctuation->setCurrentIndex(int(ChoiceTexts::punctuations().indexOf(m_model.punctuation())));
    m_detail->setText(detailText(m_model));
}

} // namespace talmora
