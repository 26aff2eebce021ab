/*
 * Builds the palette's widgets once and then keeps them in step with a TransformPalette, which
 * holds the state. User input goes to the palette's setters and commands. The palette answers with
 * changed(), and refresh() then rewrites texts, visibility, enabled states and colours from what
 * the palette and model say at that moment. Because refreshing writes into the same controls the
 * user edits, the writes are compared first or the signals chosen so that they do not loop back.
 * Colours are applied by recolour(), which also runs alone when the appearance changes.
 */
#include "Palette/TransformPaletteView.h"

#include "Brand/BrandComboBox.h"
#include "Brand/Symbol.h"
#include "Brand/TypeScale.h"
#include "ChoiceViews/ChoiceTexts.h"
#include "Model/AppModel.h"
#include "Palette/InstructionField.h"
#include "Palette/PaletteCard.h"
#include "Palette/PaletteChip.h"
#include "Palette/TransformPalette.h"
#include "Shared/SharedStore.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;
using Tone = talmora::PaletteKit::Tone;

namespace talmora {

namespace {

// These are constants because retitle() has to apply them again on later refreshes, not just once
// at construction.
const QKeySequence generateKeys(Qt::CTRL | Qt::Key_R);
const QKeySequence copyKeys(Qt::CTRL | Qt::SHIFT | Qt::Key_C);
const QKeySequence useKeys(Qt::CTRL | Qt::Key_Return);

// Setting a button's text resets its shortcut to the text's mnemonic, so the shortcut is set
// again after every change of the text.
void retitle(QAbstractButton &button, const QString &title, const QKeySequence &keys = {})
{
    // Text comes before shortcut: setText() drops the shortcut, and the comparison below then sees
    // the difference and restores it. When neither has changed, both calls are skipped.
    if (button.text() != title)
        button.setText(title);
    if (button.shortcut() != keys)
        button.setShortcut(keys);
    button.setToolTip(keys.isEmpty() ? QString() : keys.toString(QKeySequence::NativeText));
}

// Wraps content so that it scrolls vertically and lets the canvas behind it show through. The area
// takes ownership of the content.
QScrollArea *scrollArea(QWidget *content)
{
    auto *area = new QScrollArea;
    // Only for the pointer: a scroll area takes Tab stops of its own, unnamed and unmarked.
    area->setFocusPolicy(Qt::NoFocus);
    area->setWidget(content);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    // Content has to fit the width, which is why the long texts placed in these areas are made as
    // wrapping labels.
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->viewport()->setAutoFillBackground(false);
    // Must follow setWidget(), which turns the content's background filling on.
    content->setAutoFillBackground(false);
    return area;
}

void showIf(QWidget *widget, bool visible)
{
    // isVisibleTo() asks whether the widget would show if its parent did. isVisible() would be
    // false for everything while the window is hidden, so widgets meant to be hidden would be
    // skipped and appear with the window.
    if (widget->isVisibleTo(widget->parentWidget()) != visible)
        widget->setVisible(visible);
}

} // namespace

TransformPaletteView::TransformPaletteView(TransformPalette &palette, bool reduceMotion,
                                           QWidget *parent)
    : QWidget(parent), m_palette(palette)
{
    setObjectName(u"mac.transform"_s);
    setMinimumSize(700, 610);
    auto *body = new QVBoxLayout(this);
    body->setContentsMargins(24, 24, 24, 24);
    body->setSpacing(18);
    body->addWidget(makeHeader());
    auto *middle = new QHBoxLayout;
    middle->setSpacing(24);
    middle->addWidget(makeChips(reduceMotion), 0);
    auto *right = new QVBoxLayout;
    right->setSpacing(14);
    right->addWidget(makeSourceCard());
    // The three option groups share this column, and refreshOptions() shows at most one of them,
    // according to the action.
    right->addWidget(makeCustomOptions());
    right->addWidget(makeFormatOptions());
    right->addWidget(makeLanguageOptions());
    // The only stretching item in the column, so extra window height goes to the result.
    right->addWidget(makeResultCard(), 1);
    middle->addLayout(right, 1);
    body->addLayout(middle, 1);
    body->addWidget(makeFooter());
    // Connected after all widgets exist and before appear(), whose changed() triggers the first
    // refresh. That refresh fills the labels left empty by the make... methods and touches nearly
    // every member.
    connect(&m_palette, &TransformPalette::changed, this, &TransformPaletteView::refresh);
    // The first showing takes the model's initial action and format.
    m_palette.appear();
}

// Returns null when no chip carries the action.
PaletteChip *TransformPaletteView::chip(TransformAction action) const
{
    for (PaletteChip *chip : m_chips)
        if (chip->action() == action)
            return chip;
    return nullptr;
}

// Registers a label for recolour() and returns it, so that calls can be nested while building. The
// list keeps plain pointers, so a registered label must live as long as the view. The tone given
// here should match the one the label was made with, or its colour changes at the first recolour.
QLabel *TransformPaletteView::toned(QLabel *label, Tone tone)
{
    m_toned.append({label, tone});
    return label;
}

QWidget *TransformPaletteView::makeHeader()
{
    auto *header = new QWidget;
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setAlignment(Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(6);
    titles->addWidget(new StyledText(u"rewrite"_s, 28));
    m_subtitle = toned(PaletteKit::label({}, PaletteKit::font(13), Tone::muted), Tone::muted);
    titles->addWidget(m_subtitle);
    row->addLayout(titles);
    row->addStretch(1);
    m_close = new QToolButton;
    m_close->setObjectName(u"mac.transform.close"_s);
    m_close->setAutoRaise(true);
    m_close->setFixedSize(24, 24);
    m_close->setIconSize(QSize(14, 14));
    m_close->setAccessibleName(u"close"_s);
    // Set once, unlike the shortcuts in refreshButtons(), because this button's text never
    // changes. Its icon is drawn in recolour().
    m_close->setShortcut(QKeySequence(Qt::Key_Escape));
    m_close->setCursor(Qt::PointingHandCursor);
    connect(m_close, &QAbstractButton::clicked, &m_palette, &TransformPalette::close);
    row->addWidget(m_close, 0, Qt::AlignTop);
    return header;
}

QWidget *TransformPaletteView::makeChips(bool reduceMotion)
{
    auto *column = new QWidget;
    auto *stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(3);
    for (const TransformAction action : PaletteKit::chipOrder()) {
        auto *chip = new PaletteChip(action, reduceMotion);
        // The action is captured by value because the loop variable is gone by the time a chip is
        // clicked. The chip does not mark itself here: refreshChips() does that once the palette
        // has taken the action.
        connect(chip, &PaletteChip::chosen, &m_palette,
                [this, action] { m_palette.selectAction(action); });
        m_chips.append(chip);
        stack->addWidget(chip);
    }
    stack->addStretch(1);
    // Keeps the lower chips reachable when the window is too short for the whole column.
    QScrollArea *area = scrollArea(column);
    area->setFixedWidth(190);
    return area;
}

PaletteCard *TransformPaletteView::makeSourceCard()
{
    auto *card = new PaletteCard;
    card->setObjectName(u"mac.transform.source"_s);
    auto *stack = new QVBoxLayout(card);
    stack->setContentsMargins(16, 16, 16, 16);
    stack->setSpacing(8);
    auto *line = new QHBoxLayout;
    line->setSpacing(6);
    // Has no pixmap yet; recolour() draws one that depends on both the appearance and the target.
    m_sourceSymbol = new QLabel;
    m_sourceSymbol->setFixedSize(14, 14);
    m_sourceTitle =
        toned(PaletteKit::label({}, PaletteKit::font(12, QFont::DemiBold), Tone::ink), Tone::ink);
    m_sourceCount = toned(
        PaletteKit::label({}, TypeScale::monospaced(TypeScale::caption), Tone::muted), Tone::muted);
    line->addWidget(m_sourceSymbol);
    line->addWidget(m_sourceTitle);
    line->addStretch(1);
    line->addWidget(m_sourceCount);
    stack->addLayout(line);
    m_sourceText = toned(PaletteKit::label({}, PaletteKit::font(14), Tone::ink, true), Tone::ink);
    m_sourceText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_sourceText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QScrollArea *area = scrollArea(m_sourceText);
    // A fixed height makes a long source scroll inside its card instead of taking room from the
    // result.
    area->setFixedHeight(90);
    stack->addWidget(area);
    return card;
}

QWidget *TransformPaletteView::makeCustomOptions()
{
    m_customOptions = new QWidget;
    auto *stack = new QVBoxLayout(m_customOptions);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(6);
    stack->addWidget(toned(PaletteKit::label(u"what should change?"_s,
                                             PaletteKit::font(12, QFont::DemiBold), Tone::ink),
                           Tone::ink));
    m_instruction = new InstructionField;
    m_instruction->setObjectName(u"mac.transform.instruction"_s);
    m_instruction->setAccessibleName(u"what to change"_s);
    m_instruction->setFont(PaletteKit::font(13));
    // Typing sends the text to the palette, whose changed() leads back to refreshOptions(). There
    // the field already equals the stored instruction, so nothing is written and the cursor stays
    // put.
    connect(m_instruction, &QPlainTextEdit::textChanged, &m_palette,
            [this] { m_palette.setInstruction(m_instruction->toPlainText()); });
    // Goes through submitInstruction() rather than generate(), since the key can be pressed while
    // generating is not allowed.
    connect(m_instruction, &InstructionField::submitted, &m_palette,
            &TransformPalette::submitInstruction);
    stack->addWidget(m_instruction);
    return m_customOptions;
}

QWidget *TransformPaletteView::makeFormatOptions()
{
    m_formatOptions = new QWidget;
    auto *stack = new QVBoxLayout(m_formatOptions);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(6);
    auto *picker = new QHBoxLayout;
    picker->addWidget(
        toned(PaletteKit::label(u"turn into"_s, PaletteKit::font(13), Tone::ink), Tone::ink));
    m_format = new BrandComboBox;
    m_format->setObjectName(u"mac.transform.format"_s);
    m_format->setAccessibleName(u"turn into"_s);
    AppModel &model = m_palette.model();
    // Each entry carries the shape's id as its data, which is what the palette stores and what
    // refreshOptions() looks up. The list is read once per view.
    for (const OutputShape &shape : model.builtInFormats() + model.formatChoices())
        m_format->addItem(shape.name, shape.id);
    // activated fires only for a choice by the user, so setCurrentIndex() in refreshOptions() does
    // not come back as a new choice. currentIndexChanged would.
    connect(m_format, &QComboBox::activated, &m_palette,
            [this](int index) { m_palette.setFormatID(m_format->itemData(index).toString()); });
    picker->addWidget(m_format, 1);
    stack->addLayout(picker);
    m_formatSummary =
        toned(PaletteKit::label({}, PaletteKit::font(11), Tone::muted, true), Tone::muted);
    m_formatSummary->setObjectName(u"mac.transform.formatSummary"_s);
    stack->addWidget(m_formatSummary);
    stack->addWidget(toned(
        PaletteKit::label(u"uses this format’s saved preferences. your dictation format stays "
                          u"the same."_s,
                          PaletteKit::font(11), Tone::muted, true),
        Tone::muted));
    return m_formatOptions;
}

QWidget *TransformPaletteView::makeLanguageOptions()
{
    m_languageOptions = new QWidget;
    auto *picker = new QHBoxLayout(m_languageOptions);
    picker->setContentsMargins(0, 0, 0, 0);
    picker->addWidget(
        toned(PaletteKit::label(u"translate to"_s, PaletteKit::font(13), Tone::ink), Tone::ink));
    m_language = new BrandComboBox;
    m_language->setObjectName(u"mac.transform.language"_s);
    m_language->setAccessibleName(u"translate to"_s);
    // Carries no data and must stay at index 0, which refreshOptions() selects while no language
    // is chosen.
    m_language->addItem(u"choose a language…"_s);
    // These are the languages canGenerate() accepts for translate; one added only here could be
    // chosen but would leave the button disabled.
    for (const TargetLanguage language :
         {TargetLanguage::english, TargetLanguage::hinglish, TargetLanguage::hindi})
        m_language->addItem(ChoiceTexts::outputLanguageTitle(language), language.toRaw());
    connect(m_language, &QComboBox::activated, &m_palette, [this](int index) {
        m_palette.setLanguage(TargetLanguage::fromRaw(m_language->itemData(index).toString()));
    });
    picker->addWidget(m_language, 1);
    return m_languageOptions;
}

PaletteCard *TransformPaletteView::makeResultCard()
{
    m_resultCard = new PaletteCard;
    m_resultCard->setObjectName(u"mac.transform.result"_s);
    m_resultCard->setMinimumHeight(125);
    auto *stack = new QVBoxLayout(m_resultCard);
    stack->setContentsMargins(16, 16, 16, 16);
    stack->setSpacing(10);
    auto *header = new QHBoxLayout;
    m_resultTitle =
        toned(PaletteKit::label({}, PaletteKit::font(12, QFont::DemiBold), Tone::ink), Tone::ink);
    m_resultCount = toned(
        PaletteKit::label({}, TypeScale::monospaced(TypeScale::caption), Tone::muted), Tone::muted);
    header->addWidget(m_resultTitle);
    header->addStretch(1);
    header->addWidget(m_resultCount);
    stack->addLayout(header);
    // refreshResult() picks pages by number, so the order of the addWidget() calls matters: 0 is
    // the working line, 1 the preview, 2 the placeholder.
    m_resultBody = new QStackedWidget;

    auto *working = new QWidget;
    auto *workingRow = new QHBoxLayout(working);
    workingRow->setSpacing(10);
    workingRow->addStretch(1);
    auto *progress = new QProgressBar;
    // An empty range turns the bar into a moving busy indicator, as no measure of progress is
    // available here.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setFixedSize(60, 6);
    workingRow->addWidget(progress);
    m_workingLine = toned(PaletteKit::label({}, PaletteKit::font(13), Tone::muted), Tone::muted);
    workingRow->addWidget(m_workingLine);
    workingRow->addStretch(1);
    m_resultBody->addWidget(working);

    m_preview = toned(PaletteKit::label({}, PaletteKit::font(14), Tone::ink, true), Tone::ink);
    m_preview->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_preview->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QScrollArea *previewArea = scrollArea(m_preview);
    previewArea->setObjectName(u"mac.transform.preview"_s);
    m_resultBody->addWidget(previewArea);

    auto *placeholder = new QWidget;
    auto *placeholderStack = new QVBoxLayout(placeholder);
    placeholderStack->setContentsMargins(0, 0, 0, 0);
    placeholderStack->setSpacing(6);
    m_placeholderTitle =
        toned(PaletteKit::label({}, PaletteKit::font(15, QFont::Medium), Tone::ink), Tone::ink);
    m_placeholderLine =
        toned(PaletteKit::label({}, PaletteKit::font(13), Tone::muted, true), Tone::muted);
    placeholderStack->addWidget(m_placeholderTitle);
    placeholderStack->addWidget(m_placeholderLine);
    placeholderStack->addStretch(1);
    // One page serves both the empty and the failed phase; only its two texts differ.
    m_resultBody->addWidget(placeholder);
    stack->addWidget(m_resultBody, 1);
    return m_resultCard;
}

QWidget *TransformPaletteView::makeFooter()
{
    auto *footer = new QWidget;
    auto *stack = new QVBoxLayout(footer);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);
    // Not registered through toned(), because its tone depends on the result and is chosen in
    // recolour().
    m_status = PaletteKit::label({}, PaletteKit::font(12), Tone::muted, true);
    m_status->setObjectName(u"mac.transform.status"_s);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    stack->addWidget(m_status);
    // Holds the message and the account button together, so that both come and go with the
    // problem.
    m_problemRow = new QWidget;
    auto *problemLine = new QHBoxLayout(m_problemRow);
    problemLine->setContentsMargins(0, 0, 0, 0);
    problemLine->setSpacing(8);
    m_problem = toned(PaletteKit::label({}, PaletteKit::font(12), Tone::muted), Tone::muted);
    m_problem->setObjectName(u"mac.transform.problem"_s);
    problemLine->addWidget(m_problem);
    // The title's "&" is doubled, so that it shows and makes no mnemonic (Alt+Space);
    // assistive technology gets the words with it rather than without.
    const QString accountTitle = u"account & privacy"_s;
    BrandButton *account =
        makeButton(u"mac.transform.account"_s, Brand::literalAmpersands(accountTitle),
                   BrandButton::Kind::quiet);
    account->setAccessibleName(accountTitle);
    connect(account, &QAbstractButton::clicked, &m_palette, &TransformPalette::openAccountSettings);
    problemLine->addWidget(account);
    problemLine->addStretch(1);
    stack->addWidget(m_problemRow);
    stack->addWidget(makeButtonRow());
    m_note = toned(PaletteKit::label({}, PaletteKit::font(11), Tone::muted, true), Tone::muted);
    stack->addWidget(m_note);
    return footer;
}

BrandButton *TransformPaletteView::makeButton(const QString &name, const QString &title,
                                              BrandButton::Kind kind)
{
    auto *button = new BrandButton(title, kind);
    button->setObjectName(name);
    return button;
}

QWidget *TransformPaletteView::makeButtonRow()
{
    auto *rowWidget = new QWidget;
    auto *row = new QHBoxLayout(rowWidget);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // All six buttons exist from the start, and refreshButtons() decides which are shown. The ones
    // made without a title get theirs there, because it depends on the action or the target.
    m_generate = makeButton(u"mac.transform.generate"_s, {}, BrandButton::Kind::accent);
    m_cancel = makeButton(u"mac.transform.cancel"_s, u"cancel"_s, BrandButton::Kind::outline);
    m_copy = makeButton(u"mac.transform.copy"_s, u"copy"_s, BrandButton::Kind::outline);
    m_undo = makeButton(u"mac.transform.undo"_s, u"undo"_s, BrandButton::Kind::outline);
    m_done = makeButton(u"mac.transform.done"_s, u"done"_s, BrandButton::Kind::accent);
    m_use = makeButton(u"mac.transform.use"_s, {}, BrandButton::Kind::accent);
    connect(m_generate, &QAbstractButton::clicked, &m_palette, &TransformPalette::generate);
    connect(m_cancel, &QAbstractButton::clicked, &m_palette, &TransformPalette::stop);
    connect(m_copy, &QAbstractButton::clicked, &m_palette, &TransformPalette::copy);
    connect(m_undo, &QAbstractButton::clicked, &m_palette, &TransformPalette::undo);
    connect(m_done, &QAbstractButton::clicked, &m_palette, &TransformPalette::close);
    connect(m_use, &QAbstractButton::clicked, &m_palette, &TransformPalette::useResult);
    row->addWidget(m_generate);
    row->addWidget(m_cancel);
    row->addSpacing(8);
    // Separates generate and cancel on the left from the buttons that act on a result on the
    // right.
    row->addStretch(1);
    for (BrandButton *button : {m_copy, m_undo, m_done, m_use})
        row->addWidget(button);
    return rowWidget;
}

// Updates everything on each signal, as changed() does not say what changed. Colours are included
// because the status tone and the source symbol follow the result and the target, not just the
// appearance.
void TransformPaletteView::refresh()
{
    refreshHeader();
    refreshChips();
    refreshSource();
    refreshOptions();
    refreshResult();
    refreshFooter();
    refreshButtons();
    recolour();
}

void TransformPaletteView::refreshHeader()
{
    const bool target = m_palette.model().hasPreparedTarget();
    // With a prepared target the result would replace text elsewhere, so the line promises that
    // nothing happens unasked; without one there is only the draft.
    m_subtitle->setText(target ? u"pick a change. nothing is replaced until you say so."_s
                               : u"pick a change, then keep it or not."_s);
}

void TransformPaletteView::refreshChips()
{
    // One answer for all chips: they lock while an operation runs and once a result is, or may be,
    // inserted.
    const bool enabled = m_palette.chipsEnabled();
    for (PaletteChip *chip : std::as_const(m_chips)) {
        chip->setSelected(chip->action() == m_palette.action());
        chip->setEnabled(enabled);
    }
}

void TransformPaletteView::refreshSource()
{
    const AppModel &model = m_palette.model();
    m_sourceTitle->setText(m_palette.sourceTitle());
    m_sourceCount->setText(PaletteKit::characters(model.transformSource()));
    m_sourceText->setText(model.transformSource());
}

// Describes the chosen format as tone, casing, punctuation and language, joined by dots. The model
// must have a store.
QString TransformPaletteView::formatSummary() const
{
    AppModel &model = m_palette.model();
    SharedStore &store = *model.store();
    const FormatWritingPreferences preferences = store.formatPreferences(m_palette.formatID());
    // A format without its own output language shows the store's default one.
    const TargetLanguage language =
        preferences.outputLanguageOverride.value_or(store.defaultOutputLanguage());
    return ChoiceTexts::toneName(model, preferences.toneID) + u" · "_s +
           ChoiceTexts::casingPanelText(preferences.casing) + u" caps · "_s +
           ChoiceTexts::punctuationText(preferences.punctuation) + u" punctuation · "_s +
           ChoiceTexts::outputLanguageTitle(language);
}

void TransformPaletteView::refreshOptions()
{
    const TransformAction action = m_palette.action();
    showIf(m_customOptions, action == TransformAction::custom);
    showIf(m_formatOptions, action == TransformAction::writingChoices);
    showIf(m_languageOptions, action == TransformAction::translate);
    // Setting equal text again would move the cursor to the start and clear the field's undo
    // history at every keystroke.
    if (m_instruction->toPlainText() != m_palette.instruction())
        m_instruction->setPlainText(m_palette.instruction());
    // An id that is not in the list gives -1, which leaves the box with no selection.
    const int format = m_format->findData(m_palette.formatID());
    if (format != m_format->currentIndex())
        m_format->setCurrentIndex(format);
    // The summary is hidden for other actions, so the store is not read for them.
    if (action == TransformAction::writingChoices)
        m_formatSummary->setText(formatSummary());
    const std::optional<TargetLanguage> &language = m_palette.language();
    const int languageIndex = language ? m_language->findData(language->toRaw()) : 0;
    // A language missing from the list gives -1, which is raised to 0 and so shows the "choose a
    // language…" entry.
    if (languageIndex != m_language->currentIndex())
        m_language->setCurrentIndex(std::max(0, languageIndex));
}

// The phase selects the page, while title and count follow the result itself. They can differ:
// during a new run an earlier result may still be current, so its count can stand above the
// working line.
void TransformPaletteView::refreshResult()
{
    using Phase = TransformPalette::Phase;
    const Phase phase = m_palette.phase();
    const std::optional<OperationResult> result = m_palette.currentResult();
    const std::optional<QString> &actionTitle = m_palette.model().transformActionTitle();
    if (result && result->inserted)
        m_resultTitle->setText(u"replacement"_s);
    else
        m_resultTitle->setText(actionTitle ? u"preview · "_s + *actionTitle : u"preview"_s);
    // A failed result has no text worth counting, so its count is hidden.
    const bool counted = result && !result->retryTransform;
    showIf(m_resultCount, counted);
    if (counted)
        m_resultCount->setText(PaletteKit::characters(result->text));
    m_resultCard->setEnabled(phase != Phase::working);
    switch (phase) {
    case Phase::working:
        // Both kinds of work share the working phase; inserting() tells writing into the target
        // from producing a preview.
        m_workingLine->setText(m_palette.inserting() ? u"replacing the selection…"_s
                                                     : u"working on your text…"_s);
        m_resultBody->setCurrentIndex(0);
        break;
    case Phase::previewed:
    case Phase::replaced:
        // Dereferencing is sound here: phase() gives previewed or replaced only when
        // currentResult() holds a value.
        m_preview->setText(result->text);
        m_resultBody->setCurrentIndex(1);
        break;
    case Phase::failed:
        m_placeholderTitle->setText(u"your original is safe"_s);
        m_placeholderLine->setText(u"try again, or pick another change."_s);
        m_resultBody->setCurrentIndex(2);
        break;
    case Phase::empty:
        m_placeholderTitle->setText(u"make it sound right"_s);
        m_placeholderLine->setText(u"pick a change on the left. the result shows up here."_s);
        m_resultBody->setCurrentIndex(2);
        break;
    }
}

void TransformPaletteView::refreshFooter()
{
    const AppModel &model = m_palette.model();
    const std::optional<QString> &status = model.transformStatus();
    showIf(m_status, status.has_value());
    // The text is emptied as well as hidden, so that no old message is left in the label.
    m_status->setText(status.value_or(QString()));
    const std::optional<QString> problem = m_palette.problem();
    showIf(m_problemRow, problem.has_value());
    m_problem->setText(problem.value_or(QString()));
    // The undo promise is made only with a prepared target, where replacing changes text outside
    // the draft.
    m_note->setText(model.hasPreparedTarget()
                        ? u"if that text changed since you selected it, nothing is replaced. you "
                          u"can undo."_s
                        : u"your draft stays as it is until you use the result."_s);
}

// Shows the buttons that fit the state. A fresh preview offers copy and use; once inserted, it
// offers copy, undo and done; a failed or missing result offers none of these. Hidden or disabled
// buttons do not react to their shortcuts, so the keys follow the same rules.
void TransformPaletteView::refreshButtons()
{
    const bool busy = m_palette.busy();
    // Exactly one of the two is shown, so the generate shortcut cannot start a second run while
    // one is going.
    showIf(m_generate, !busy);
    showIf(m_cancel, busy);
    retitle(*m_generate, u"preview "_s + m_palette.action().title(), generateKeys);
    // Once a result can be applied, generate steps back to an outline and leaves the accent to the
    // use button.
    m_generate->setKind(m_palette.canApply() ? BrandButton::Kind::outline
                                             : BrandButton::Kind::accent);
    m_generate->setEnabled(m_palette.canGenerate());

    const std::optional<OperationResult> result = m_palette.currentResult();
    // Take a result with retryTransform false and inserted true: offered and inserted are both
    // true, so undo and done appear and use is hidden. With inserted false it is the other way
    // round.
    const bool offered = result && !result->retryTransform;
    const bool inserted = offered && result->inserted;
    showIf(m_copy, offered);
    showIf(m_undo, inserted);
    showIf(m_done, inserted);
    showIf(m_use, offered && !inserted);
    // The title switches between two words, and each switch drops the shortcut, hence retitle()
    // rather than setText().
    retitle(*m_copy, m_palette.copied() ? u"copied"_s : u"copy"_s, copyKeys);
    // An earlier result can stay current during an operation, so being offered is not enough to
    // allow copying.
    m_copy->setEnabled(!busy);
    m_undo->setEnabled(m_palette.canUndo());
    retitle(*m_use,
            m_palette.model().hasPreparedTarget() ? u"replace selection"_s : u"use in draft"_s,
            useKeys);
    // Stricter than being shown: an uncertain result keeps the button visible but disabled, so the
    // text is not inserted twice.
    m_use->setEnabled(m_palette.canUse());
}

// Applies the current appearance to what was coloured explicitly and does not follow the widget
// palette by itself.
void TransformPaletteView::recolour()
{
    for (const auto &[label, tone] : std::as_const(m_toned))
        PaletteKit::paint(*label, tone);
    // The desktop's placeholder colour may be meant for another background: in dark it was near
    // black on the dark field.
    QPalette field = m_instruction->palette();
    field.setColor(QPalette::PlaceholderText, PaletteKit::colour(Tone::muted));
    m_instruction->setPalette(field);
    const std::optional<OperationResult> result = m_palette.currentResult();
    // An uncertain insertion is alarming even though the result itself did not fail.
    const bool alarm = result && (result->retryTransform || result->uncertain);
    PaletteKit::paint(*m_status, alarm ? Tone::alarm : Tone::muted);
    const bool target = m_palette.model().hasPreparedTarget();
    const QColor ink = PaletteKit::colour(Tone::ink);
    // Symbols are pixmaps made for one screen density, so the ratio is read again each time they
    // are drawn.
    const double ratio = devicePixelRatioF();
    m_sourceSymbol->setPixmap(Symbol::pixmap(
        target ? u"selection.pin.in.out"_s : u"square.and.pencil"_s, 14, ink, ratio));
    m_close->setIcon(QIcon(Symbol::pixmap(u"xmark"_s, 14, PaletteKit::colour(Tone::muted), ratio)));
}

void TransformPaletteView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Reads the canvas colour at each paint, so a repaint is enough to follow the appearance. The
    // scroll areas fill no background of their own and rely on this one.
    painter.fillRect(rect(), Brand::palette().canvas);
}

void TransformPaletteView::changeEvent(QEvent *event)
{
    // recolour() sets the palette of the instruction field, not of this view, so the resulting
    // event goes to the field and does not lead back here.
    QWidget::changeEvent(event);
    // The window passes a new appearance on to its children as their palette changing.
    if (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::PaletteChange)
        recolour();
}

} // namespace talmora
