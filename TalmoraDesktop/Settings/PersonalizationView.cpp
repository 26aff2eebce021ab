/*
 * Edits two lists, words and snippets, on one page with a kind switch, a search, a row for each
 * item and a form that both adds and edits. Model signals, searching and typing lead to showRows
 * or refresh, which derive the display from the model, m_kind, m_editingID and m_problem. Editing
 * a row, clearing the form and switching kind pass through request, which puts a dialog in front
 * of perform while the form holds unsaved text. Saves and deletions take the store's list, change
 * it, write it, reload the model from the store and then judge whether the write held.
 */
#include "Settings/PersonalizationView.h"

#include "Brand/Brand.h"
#include "Brand/ExactTextEdit.h"
#include "Brand/SettingsKit.h"
#include "Brand/TypeScale.h"
#include "Model/AppModel.h"
#include "Settings/PersonalizationRow.h"
#include "Shared/SharedStore.h"
#include "Store/AccountDataStore.h"
#include "WritingChoices/WritingPersonalization.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace talmora {

namespace {

using SettingsKit::Tone;
using Action = PersonalizationView::FormAction;

// User-perceived characters.
qsizetype characterCount(const QString &text)
{
    // Counts steps between grapheme boundaries rather than UTF-16 units: an "e" followed by a
    // combining accent is two units but one step, so it counts as 1. An empty text has no next
    // boundary and gives 0.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

template <typename Item> bool holds(const QList<Item> &items, const QUuid &id, QUuid Item::*field)
{
    // The member pointer is the search's projection, so one template serves words and snippets,
    // and items are matched by id whatever their other fields hold.
    return std::ranges::find(items, id, field) != items.end();
}

// One side of the words-or-snippets switch, drawn by the kit: the selected side filled with the
// ink colour, the other on the field colour, so the choice shows in light and in dark (the style's
// own checked button is a shade of a dark window's colour there, which reads as nothing).
class KindSegment : public QPushButton
{
public:
    KindSegment(const QString &title, bool leading, QWidget *parent)
        : QPushButton(title, parent), m_leading(leading)
    {
        setCheckable(true);
        setFont(TypeScale::font(TypeScale::callout));
    }

    QSize sizeHint() const override
    {
        // The text is drawn centred, so the 28 extra pixels leave 14 on each side and the 12 leave
        // 6 above and below.
        return {fontMetrics().horizontalAdvance(text()) + 28, fontMetrics().height() + 12};
    }
    // The minimum equals the hint, so a narrow layout does not squeeze a side below its title.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Brand::Palette colours = Brand::palette();
        // The half-pixel inset puts the centre line of the 1-pixel border on pixel centres, so the
        // whole stroke falls inside the widget.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        // Rounded on the outer side only: the two sides meet in a straight edge.
        QPainterPath shape;
        // The rectangle is stretched 8 past the inner edge, more than the corner radius of 7, and
        // then cut back to the box. With a 100-pixel leading side the box ends at 99.5 and the
        // stretched shape at 107.5, so its right-hand curves start at 100.5 and are cut away.
        shape.addRoundedRect(box.adjusted(m_leading ? 0 : -8, 0, m_leading ? 8 : 0, 0), 7, 7);
        QPainterPath clip;
        clip.addRect(box);
        shape = shape.intersected(clip);
        painter.setPen(QPen(colours.fieldBorder, 1));
        painter.setBrush(isChecked() ? colours.ink : colours.surface);
        painter.drawPath(shape);
        painter.setPen(isChecked() ? colours.canvas : colours.ink);
        painter.drawText(rect(), Qt::AlignCenter, text());
        // A widget that paints itself gets no focus mark from the style, so the ring is drawn
        // here, inset to stay inside the border.
        if (hasFocus()) {
            painter.setPen(QPen(colours.tint, 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(box.adjusted(1.5, 1.5, -1.5, -1.5), 5, 5);
        }
    }

private:
    bool m_leading;
};

// The field is returned without a parent; the callers hand it to a RoundedField, which goes into
// their layout.
QLineEdit *formField(const QString &placeholder, const QString &accessibleName, const QString &name)
{
    auto *field = new QLineEdit;
    field->setPlaceholderText(placeholder);
    field->setAccessibleName(accessibleName);
    field->setObjectName(name);
    return field;
}

} // namespace

// The closing showRows also runs refresh, which touches the switch, the list, both forms, the
// counter and the buttons. All of them must therefore be built before it, and the model's signals
// are connected after them too.
PersonalizationView::PersonalizationView(AppModel &model, QWidget *parent)
    : QWidget(parent), m_model(model)
{
    setObjectName(u"mac.personalization"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);

    auto *segments = new QWidget(this);
    segments->setAccessibleName(u"words or snippets"_s);
    auto *segmentsLayout = new QHBoxLayout(segments);
    segmentsLayout->setContentsMargins(0, 0, 0, 0);
    segmentsLayout->setSpacing(0);
    m_segments = new QButtonGroup(this);
    // The button ids 0 and 1 are also the values of m_kind, so the id that the group reports can
    // be passed straight to chooseKind.
    for (const auto &[value, title] : {std::pair(0, u"words"_s), std::pair(1, u"snippets"_s)}) {
        auto *segment = new KindSegment(title, value == 0, segments);
        segment->setObjectName(u"mac.personalization.kind."_s + title);
        m_segments->addButton(segment, value);
        segmentsLayout->addWidget(segment);
    }
    m_segments->button(0)->setChecked(true);
    // idClicked is sent for clicks, not for setChecked, so refresh and chooseKind can put the
    // switch back without starting another change.
    connect(m_segments, &QButtonGroup::idClicked, this, &PersonalizationView::chooseKind);
    layout->addWidget(segments, 0, Qt::AlignLeft);

    m_guidance =
        SettingsKit::label(QString(), TypeScale::font(TypeScale::callout), Tone::muted, this);
    layout->addWidget(m_guidance);

    m_search = formField(u"search"_s, u"search"_s, u"mac.personalization.search"_s);
    m_search->setClearButtonEnabled(true);
    layout->addWidget(new RoundedField(m_search, 14, 6, this));
    connect(m_search, &QLineEdit::textChanged, this, &PersonalizationView::showRows);

    m_listStack = new QStackedWidget(this);
    m_listStack->setMinimumHeight(170);
    auto *scroll = new QScrollArea(m_listStack);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    m_rows = new QWidget;
    m_rows->setAutoFillBackground(false);
    m_rowsLayout = new QVBoxLayout(m_rows);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(6);
    scroll->setWidget(m_rows);
    // The scroll area has to be the first page added: refresh reaches it as widget(0).
    m_listStack->addWidget(scroll);
    m_wordsEmpty = new EmptyState(u"text.book.closed"_s, u"no saved words yet"_s,
                                  u"add one below."_s, std::nullopt, {}, m_listStack);
    m_listStack->addWidget(m_wordsEmpty);
    m_snippetsEmpty =
        new EmptyState(u"text.quote"_s, u"no saved snippets yet"_s,
                       u"add a name and the text below."_s, std::nullopt, {}, m_listStack);
    m_listStack->addWidget(m_snippetsEmpty);
    // The stretch gives spare height to the list, while the forms below keep theirs.
    layout->addWidget(m_listStack, 1);

    m_wordsForm = makeWordsForm();
    layout->addWidget(m_wordsForm);
    m_snippetsForm = makeSnippetsForm();
    layout->addWidget(m_snippetsForm);
    m_counter =
        SettingsKit::label(QString(), TypeScale::font(TypeScale::caption), Tone::muted, this);
    layout->addWidget(m_counter);
    layout->addWidget(makeButtonRow());

    connect(&m_model, &AppModel::entriesChanged, this, &PersonalizationView::showRows);
    connect(&m_model, &AppModel::snippetsChanged, this, &PersonalizationView::showRows);
    // The capture state changes nothing in the rows, so refresh is enough here; a changed list
    // needs showRows.
    connect(&m_model, &AppModel::captureStateChanged, this, &PersonalizationView::refresh);
    showRows();
}

PersonalizationView::~PersonalizationView()
{
    // The dialog's parent is the window, not this view, so it would outlive a view that is
    // destroyed alone. Without an open dialog the pointer is null and the delete does nothing.
    delete m_dialog;
}

QWidget *PersonalizationView::makeWordsForm()
{
    auto *form = new QWidget(this);
    auto *layout = new QVBoxLayout(form);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    m_word = formField(u"correct spelling"_s, u"correct spelling"_s, u"mac.words.word"_s);
    m_alias =
        formField(u"sounds like (optional)"_s, u"sounds like, optional"_s, u"mac.words.alias"_s);
    for (QLineEdit *field : {m_word, m_alias}) {
        layout->addWidget(new RoundedField(field, 14, 11, form));
        // Each edit must reach refresh, because the buttons are enabled by comparing the typed
        // text with the stored item.
        connect(field, &QLineEdit::textChanged, this, &PersonalizationView::refresh);
    }
    // Return moves on to the next field rather than saving, so a word can be followed by its
    // spoken form without the mouse.
    connect(m_word, &QLineEdit::returnPressed, this, [this] { focus(Field::alias); });
    return form;
}

QWidget *PersonalizationView::makeSnippetsForm()
{
    auto *form = new QWidget(this);
    auto *layout = new QVBoxLayout(form);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    m_cue = formField(u"name, for example: my address"_s, u"snippet name"_s, u"mac.snippets.cue"_s);
    layout->addWidget(new RoundedField(m_cue, 14, 11, form));
    connect(m_cue, &QLineEdit::textChanged, this, &PersonalizationView::refresh);
    connect(m_cue, &QLineEdit::returnPressed, this, [this] { focus(Field::text); });
    m_text = new ExactTextEdit;
    m_text->setObjectName(u"mac.snippets.text"_s);
    m_text->setAccessibleName(u"snippet text"_s);
    // Otherwise Tab would be typed into the text and could not move the keyboard focus out of the
    // editor.
    m_text->setTabChangesFocus(true);
    m_text->document()->setDocumentMargin(0);
    auto *editor = new RoundedField(m_text, 10, 10, form);
    editor->setMinimumHeight(100);
    editor->setMaximumHeight(150);
    layout->addWidget(editor);
    connect(m_text, &QPlainTextEdit::textChanged, this, &PersonalizationView::refresh);
    return form;
}

QWidget *PersonalizationView::makeButtonRow()
{
    auto *row = new QWidget(this);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    m_primary = new BrandButton(u"add"_s, BrandButton::Kind::accent, false, row);
    m_primary->setObjectName(u"mac.personalization.save"_s);
    connect(m_primary, &QAbstractButton::clicked, this, &PersonalizationView::save);
    layout->addWidget(m_primary);
    m_secondary = new BrandButton(u"clear"_s, BrandButton::Kind::quiet, false, row);
    m_secondary->setObjectName(u"mac.personalization.cancel"_s);
    // "clear" and "cancel edit" are the same action. Through request, written text brings up the
    // discard question first, while an edit without changes ends at once.
    connect(m_secondary, &QAbstractButton::clicked, this, [this] {
        request({Action::Kind::reset, 0, {}});
    });
    layout->addWidget(m_secondary);
    m_problemLabel =
        SettingsKit::label(QString(), TypeScale::font(TypeScale::callout), Tone::alarm, row);
    m_problemLabel->setObjectName(u"mac.personalization.problem"_s);
    layout->addWidget(m_problemLabel, 1);
    // While the problem label is hidden, this spacer takes the free width and keeps the two
    // buttons at the left.
    layout->addStretch();
    return row;
}

QString PersonalizationView::word() const
{
    return m_word->text();
}

QString PersonalizationView::alias() const
{
    return m_alias->text();
}

QString PersonalizationView::cue() const
{
    return m_cue->text();
}

QString PersonalizationView::text() const
{
    // perform loads the editor with setExactText, and this must give the same characters back:
    // hasUnsavedChanges compares the result with the stored snippet, so any difference would make
    // an untouched edit look changed.
    return m_text->exactText();
}

std::optional<PersonalizationView::Field> PersonalizationView::focusedField() const
{
    if (m_word->hasFocus())
        return Field::word;
    if (m_alias->hasFocus())
        return Field::alias;
    if (m_cue->hasFocus())
        return Field::cue;
    if (m_text->hasFocus())
        return Field::text;
    // Reached when the focus is outside the form, for example in the search field.
    return std::nullopt;
}

void PersonalizationView::focus(Field field)
{
    switch (field) {
    case Field::word:
        m_word->setFocus();
        break;
    case Field::alias:
        m_alias->setFocus();
        break;
    case Field::cue:
        m_cue->setFocus();
        break;
    case Field::text:
        m_text->setFocus();
        break;
    }
}

// Exact comparisons of the fields as typed; a field of spaces counts as written.
bool PersonalizationView::hasUnsavedChanges() const
{
    if (m_kind != 0) {
        // While editing, "changed" means different from the model's present copy of the item, so
        // typing a change and then undoing it by hand counts as unchanged again.
        if (m_editingID) {
            for (const TextSnippet &snippet : m_model.snippets())
                if (snippet.id == *m_editingID)
                    return cue() != snippet.cue || text() != snippet.text;
        }
        // Reached for a new snippet, and also when the edited one is no longer in the model. There
        // is then nothing to compare with, and any written text counts as unsaved.
        return !cue().isEmpty() || !text().isEmpty();
    }
    if (m_editingID) {
        for (const DictionaryEntry &entry : m_model.entries())
            if (entry.id == *m_editingID)
                return word() != entry.word || alias() != entry.spokenAs;
    }
    // As for snippets, an edited word that has left the model is judged like a new one.
    return !word().isEmpty() || !alias().isEmpty();
}

// The gate in front of perform: with unsaved text the action is stored in a confirmation and runs
// from the dialog's discard button, else it runs at once.
void PersonalizationView::request(const FormAction &action)
{
    const bool edit =
        action.kind == Action::Kind::editWord || action.kind == Action::Kind::editSnippet;
    // Choosing edit on the item already in the form must not reload it, which would replace the
    // typed changes. An empty m_editingID equals no id, so a new item's form goes on to the check
    // below.
    if (edit && m_editingID == action.id)
        return;
    if (hasUnsavedChanges()) {
        Confirmation confirmation;
        confirmation.kind = Confirmation::Kind::discard;
        confirmation.action = action;
        setConfirmation(confirmation);
        return;
    }
    perform(action);
}

// Replaces the form's contents without asking, so callers must have settled unsaved changes first,
// as request and the discard button do.
void PersonalizationView::perform(const FormAction &action)
{
    // Also closes the dialog whose discard button may have led here.
    setConfirmation(std::nullopt);
    switch (action.kind) {
    case Action::Kind::editWord:
        // The item is looked up again by id, since the list may have changed while the dialog was
        // open. If it is gone, the form and m_editingID stay as they are.
        for (const DictionaryEntry &entry : m_model.entries()) {
            if (entry.id != action.id)
                continue;
            resetForm();
            // The id is set after resetForm, which clears it, and before the texts, whose change
            // signals run refresh and need to know that an item is being edited.
            m_editingID = entry.id;
            m_word->setText(entry.word);
            m_alias->setText(entry.spokenAs);
            focus(Field::word);
            break;
        }
        break;
    case Action::Kind::editSnippet:
        for (const TextSnippet &snippet : m_model.snippets()) {
            if (snippet.id != action.id)
                continue;
            resetForm();
            m_editingID = snippet.id;
            m_cue->setText(snippet.cue);
            m_text->setExactText(snippet.text);
            focus(Field::cue);
            break;
        }
        break;
    case Action::Kind::reset:
        resetForm();
        break;
    case Action::Kind::changeKind:
        // The kind comes first, because resetForm chooses the field to focus and builds the rows
        // by it.
        m_kind = action.newKind;
        resetForm();
        break;
    }
    // resetForm already showed the rows, but with no item being edited; this second pass gives the
    // chosen row its selected fill.
    showRows();
}

// Returns the form to an empty new item of the current kind. Successful saves end here too, so the
// next item can be typed at once.
void PersonalizationView::resetForm()
{
    // The id goes before the texts: each clear below can run refresh, which would otherwise
    // compare a half-emptied form with the stored item.
    m_editingID.reset();
    // Typing does not remove a problem message; it stays until the form is reset or another
    // problem replaces it.
    m_problem.reset();
    for (QLineEdit *field : {m_word, m_alias, m_cue})
        field->clear();
    m_text->setExactText(QString());
    focus(m_kind != 0 ? Field::cue : Field::word);
    showRows();
}

void PersonalizationView::chooseKind(int value)
{
    // The control shows the page's kind until the change is performed.
    m_segments->button(m_kind == 0 ? 0 : 1)->setChecked(true);
    // m_kind changes in perform, not here. With a word half written, a click on "snippets" leaves
    // the switch on "words" and opens the question; "keep editing" then needs nothing undone.
    if (value != m_kind)
        request({Action::Kind::changeKind, value, {}});
}

void PersonalizationView::save()
{
    if (m_kind == 0)
        saveWord();
    else
        saveSnippet();
    // A refused save returns early with m_problem set, and this call puts the message on the page.
    refresh();
}

// A store that no account owns drops a write without an error of its own: what it reads back
// tells.
std::optional<QString> PersonalizationView::storeFailureSince(quint64 failures, bool kept) const
{
    // The failures argument must be the count read just before the write, so that an older error
    // is not blamed on this one. An error since then wins with its own text; without one, kept
    // decides, and an empty result means the write held.
    if (std::optional<QString> error = m_model.store()->accountData().errorTextSince(failures))
        return error;
    if (!kept)
        return QString(AccountDataStore::saveFailedText);
    return std::nullopt;
}

// The list written is the store's own at this moment, so an entry another device or process
// added since the page loaded is kept.
void PersonalizationView::saveWord()
{
    // An edit keeps its item's id, while a new word gets a fresh one, which the removal below then
    // finds nowhere.
    const QUuid id = m_editingID.value_or(QUuid::createUuid());
    // The limit itself is allowed; one character more in either field refuses the save before the
    // store is touched.
    if (characterCount(word()) > maxTypedLength || characterCount(alias()) > maxTypedLength) {
        m_problem = QString(tooLongText);
        return;
    }
    SharedStore &store = *m_model.store();
    QList<DictionaryEntry> candidate = store.dictionaryEntries();
    // Replacing is removing and appending, so editing A in the list A, B, C makes the candidate B,
    // C, A.
    candidate.removeIf([&](const DictionaryEntry &entry) { return entry.id == id; });
    candidate.append(DictionaryEntry{id, word(), alias()});
    const QList<DictionaryEntry> cleaned = WritingPersonalization::sanitizedEntries(candidate);
    const auto kept = std::ranges::find(cleaned, id, &DictionaryEntry::id);
    // The sanitizer's result is the test of validity: a shorter list means it dropped an item, a
    // missing id means it dropped this one, and a different alias means it changed what was typed.
    // Spaces around the alias are allowed for: " tal mora " passes if it comes back as "tal mora".
    // The check for a missing id must precede the use of kept.
    if (cleaned.size() != candidate.size() || kept == cleaned.end() ||
        kept->spokenAs != alias().trimmed()) {
        m_problem = QString(wordRefusedText);
        return;
    }
    // Read before the write, as storeFailureSince reports what failed after this count.
    const quint64 failures = store.accountData().failureCount();
    store.setDictionaryEntries(cleaned);
    // The model gets what the store reads back, not the list that was sent, so the page shows what
    // is really stored and the comparison below can notice a dropped write.
    m_model.setEntries(store.dictionaryEntries());
    // A refused write keeps the form as typed, with the store's reason.
    if (const std::optional<QString> failure =
            storeFailureSince(failures, m_model.entries() == cleaned)) {
        m_problem = failure;
        return;
    }
    resetForm();
}

void PersonalizationView::saveSnippet()
{
    const QUuid id = m_editingID.value_or(QUuid::createUuid());
    SharedStore &store = *m_model.store();
    QList<TextSnippet> candidate = store.snippets();
    candidate.removeIf([&](const TextSnippet &snippet) { return snippet.id == id; });
    // Cue and text go in as typed; unlike for words, nothing here compares them with the sanitized
    // result, which only has to keep every item and this id.
    candidate.append(TextSnippet{id, cue(), text()});
    const QList<TextSnippet> cleaned = WritingPersonalization::sanitizedSnippets(candidate);
    if (cleaned.isEmpty() || cleaned.size() != candidate.size() ||
        std::ranges::find(cleaned, id, &TextSnippet::id) == cleaned.end()) {
        m_problem = QString(snippetRefusedText);
        return;
    }
    const quint64 failures = store.accountData().failureCount();
    store.setSnippets(cleaned);
    m_model.setSnippets(store.snippets());
    // The whole list read back must equal the one written; on failure the form and m_editingID
    // stay, so the save can be tried again.
    if (const std::optional<QString> failure =
            storeFailureSince(failures, m_model.snippets() == cleaned)) {
        m_problem = failure;
        return;
    }
    resetForm();
}

void PersonalizationView::deleteEntry(const DictionaryEntry &entry)
{
    // The entry may be one of the model's own, which the reload below replaces.
    const QUuid id = entry.id;
    setConfirmation(std::nullopt);
    SharedStore &store = *m_model.store();
    QList<DictionaryEntry> remaining = store.dictionaryEntries();
    // Works on the store's present list, so items the model has not loaded yet are written back;
    // an id already gone removes nothing.
    remaining.removeIf([&](const DictionaryEntry &kept) { return kept.id == id; });
    const quint64 failures = store.accountData().failureCount();
    store.setDictionaryEntries(remaining);
    m_model.setEntries(store.dictionaryEntries());
    // Success here means that this id is gone after the reload. The rest of the list is not
    // compared, so other differences in it do not count as a failed deletion.
    if (const std::optional<QString> failure =
            storeFailureSince(failures, !holds(m_model.entries(), id, &DictionaryEntry::id))) {
        m_problem = failure;
    } else if (m_editingID == id) {
        // The form is emptied only if it held the deleted word; text being written for another
        // item stays.
        resetForm();
    }
    refresh();
}

void PersonalizationView::deleteSnippet(const TextSnippet &snippet)
{
    // The snippet may be one of the model's own, which the reload below replaces.
    const QUuid id = snippet.id;
    setConfirmation(std::nullopt);
    SharedStore &store = *m_model.store();
    QList<TextSnippet> remaining = store.snippets();
    remaining.removeIf([&](const TextSnippet &kept) { return kept.id == id; });
    const quint64 failures = store.accountData().failureCount();
    store.setSnippets(remaining);
    m_model.setSnippets(store.snippets());
    // Judged as for words: the reload must no longer hold this id, whatever else the list
    // contains.
    if (const std::optional<QString> failure =
            storeFailureSince(failures, !holds(m_model.snippets(), id, &TextSnippet::id))) {
        m_problem = failure;
    } else if (m_editingID == id) {
        resetForm();
    }
    refresh();
}

QString PersonalizationView::deleteMessage(const QUuid &id) const
{
    // The extra warning is for the item in the form; deleting another one leaves the typed text
    // alone, so nothing more would be lost.
    if (m_editingID == id && hasUnsavedChanges())
        return u"this also discards your unsaved changes. deletion cannot be undone."_s;
    return u"deletion cannot be undone."_s;
}

// The one place that changes m_confirmation, which keeps it and the dialog in step: an old dialog
// is put away first, and a new confirmation opens its own.
void PersonalizationView::setConfirmation(std::optional<Confirmation> confirmation)
{
    m_confirmation = std::move(confirmation);
    if (m_dialog) {
        // Closing the old dialog must not clear the new confirmation.
        QMessageBox *old = m_dialog;
        m_dialog = nullptr;
        old->disconnect(this);
        old->hide();
        // The call may come from a signal of this dialog or of its button, so it must outlive the
        // running handler and is deleted from the event loop.
        old->deleteLater();
    }
    if (m_confirmation)
        showDialog();
}

void PersonalizationView::showDialog()
{
    // The button handlers capture this copy, so the action or item is still there after closing
    // the dialog has cleared m_confirmation.
    const Confirmation confirmation = *m_confirmation;
    auto *dialog = new QMessageBox(window());
    dialog->setWindowModality(Qt::WindowModal);
    // The title can contain the user's own word or cue; as plain text, something like "<b>" is
    // shown as typed and not taken as markup.
    dialog->setTextFormat(Qt::PlainText);
    dialog->setIcon(QMessageBox::Warning);
    QPushButton *cancel = nullptr;
    QPushButton *destructive = nullptr;
    switch (confirmation.kind) {
    case Confirmation::Kind::discard:
        dialog->setText(u"discard these changes?"_s);
        dialog->setInformativeText(u"what you wrote here won't be saved."_s);
        cancel = dialog->addButton(u"keep editing"_s, QMessageBox::RejectRole);
        destructive = dialog->addButton(u"discard"_s, QMessageBox::DestructiveRole);
        destructive->setObjectName(u"mac.words.discard"_s);
        connect(destructive, &QAbstractButton::clicked, this,
                [this, confirmation] { perform(confirmation.action); });
        break;
    case Confirmation::Kind::deleteWord:
        dialog->setText(u"delete “"_s + confirmation.entry.word + u"”?"_s);
        dialog->setInformativeText(deleteMessage(confirmation.entry.id));
        cancel = dialog->addButton(u"cancel"_s, QMessageBox::RejectRole);
        destructive = dialog->addButton(u"delete word"_s, QMessageBox::DestructiveRole);
        destructive->setObjectName(u"mac.words.confirmDelete"_s);
        connect(destructive, &QAbstractButton::clicked, this,
                [this, confirmation] { deleteEntry(confirmation.entry); });
        break;
    case Confirmation::Kind::deleteSnippet:
        dialog->setText(u"delete “"_s + confirmation.snippet.cue + u"”?"_s);
        dialog->setInformativeText(deleteMessage(confirmation.snippet.id));
        cancel = dialog->addButton(u"cancel"_s, QMessageBox::RejectRole);
        destructive = dialog->addButton(u"delete snippet"_s, QMessageBox::DestructiveRole);
        destructive->setObjectName(u"mac.snippets.confirmDelete"_s);
        connect(destructive, &QAbstractButton::clicked, this,
                [this, confirmation] { deleteSnippet(confirmation.snippet); });
        break;
    }
    // Return and Escape both fall on the harmless button, so discarding or deleting takes a
    // deliberate choice.
    dialog->setDefaultButton(cancel);
    dialog->setEscapeButton(cancel);
    // Any way of closing it ends the confirmation.
    connect(dialog, &QMessageBox::finished, this, [this, dialog] {
        // A dialog that has been replaced no longer matches m_dialog and must not end its
        // successor's confirmation.
        if (m_dialog == dialog)
            setConfirmation(std::nullopt);
    });
    m_dialog = dialog;
    // open returns at once, so the answer arrives through the handlers connected above, and those
    // must be in place first.
    dialog->open();
}

// Every item of the page's kind has its row, made once and shown again with the item, in the
// items' order; a row whose item the search leaves out is hidden. Only the rows of items that
// came or went are made or dropped, so that the focus and an assistive technology's place stay.
void PersonalizationView::showRows()
{
    const bool words = m_kind == 0;
    QList<PersonalizationRow *> rows;
    const auto place = [&](const QUuid &id, const PersonalizationRow::Content &content,
                           bool matches) {
        // Taking the row out of the map leaves behind the rows whose items are gone. With rows A,
        // B, C and items A, C, D, rows A and C are used again, D is made and B is dropped below.
        // After a change of kind, the other kind's rows drop out in the same way.
        PersonalizationRow *row = m_rowsByID.take(id);
        if (!row)
            row = makeRow(id, words ? 1 : 2);
        row->showContent(content);
        row->setVisible(matches);
        rows.append(row);
    };
    if (words) {
        for (const DictionaryEntry &entry : m_model.entries())
            place(entry.id, {entry.word, entry.spokenAs, u"mac.word"_s, m_editingID == entry.id},
                  matchesSearch(entry.word, entry.spokenAs));
    } else {
        for (const TextSnippet &snippet : m_model.snippets())
            place(snippet.id,
                  {snippet.cue, snippet.text, u"mac.snippet"_s, m_editingID == snippet.id},
                  matchesSearch(snippet.cue, snippet.text));
    }
    // A row's own button may be the one whose click removed its item: it goes later.
    m_rowsByID.clear();
    for (PersonalizationRow *row :
         m_rows->findChildren<PersonalizationRow *>(Qt::FindDirectChildrenOnly)) {
        if (!rows.contains(row)) {
            row->hide();
            row->deleteLater();
        }
    }
    // Deleting a layout item does not delete its widget, so the rows survive and can be added
    // again in the new order. This also removes the old trailing stretch, which would otherwise
    // pile up.
    while (QLayoutItem *item = m_rowsLayout->takeAt(0))
        delete item;
    for (PersonalizationRow *row : std::as_const(rows)) {
        m_rowsLayout->addWidget(row);
        m_rowsByID.insert(row->id(), row);
    }
    // Keeps a short list at the top instead of spreading its rows over the height.
    m_rowsLayout->addStretch();
    refresh();
}

QString PersonalizationView::search() const
{
    return m_search->text();
}

void PersonalizationView::setSearch(const QString &text)
{
    m_search->setText(text);
}

bool PersonalizationView::matchesSearch(const QString &first, const QString &second) const
{
    // Spaces around the search are ignored, so a search of spaces alone matches every item; "TAL"
    // finds "talmora" in either text.
    const QString wanted = m_search->text().trimmed();
    return wanted.isEmpty() || first.contains(wanted, Qt::CaseInsensitive) ||
           second.contains(wanted, Qt::CaseInsensitive);
}

PersonalizationRow *PersonalizationView::makeRow(const QUuid &id, int detailLines)
{
    auto *row = new PersonalizationRow(id, detailLines, m_rows);
    // The kind is fixed when the row is made, because its signals carry just an id; a row is
    // dropped when the page changes kind, so the captured value stays right.
    const bool word = m_kind == 0;
    connect(row, &PersonalizationRow::editClicked, this, [this, word](const QUuid &item) {
        request({word ? Action::Kind::editWord : Action::Kind::editSnippet, 0, item});
    });
    connect(row, &PersonalizationRow::deleteClicked, this,
            [this, word](const QUuid &item) { askToDelete(item, word); });
    return row;
}

// Does not pass through request, since deleting another item leaves the form untouched. The item
// is copied into the confirmation, and an id that has left the model opens no dialog.
void PersonalizationView::askToDelete(const QUuid &id, bool word)
{
    Confirmation confirmation;
    if (word) {
        const auto found = std::ranges::find(m_model.entries(), id, &DictionaryEntry::id);
        if (found == m_model.entries().end())
            return;
        confirmation.kind = Confirmation::Kind::deleteWord;
        confirmation.entry = *found;
    } else {
        const auto found = std::ranges::find(m_model.snippets(), id, &TextSnippet::id);
        if (found == m_model.snippets().end())
            return;
        confirmation.kind = Confirmation::Kind::deleteSnippet;
        confirmation.snippet = *found;
    }
    setConfirmation(confirmation);
}

// Derives everything outside the rows from the current state, so it can be called at any time once
// the page is built. It must not write to the form fields: their change signals lead back here.
void PersonalizationView::refresh()
{
    const bool words = m_kind == 0;
    m_segments->button(words ? 0 : 1)->setChecked(true);
    m_guidance->setText(words ? u"names and words talmora keeps getting wrong. add how it sounds "
                                u"if that is different."_s
                              : u"say “insert” and its name, nothing else, and talmora types the "
                                u"saved text exactly."_s);
    // Looks at the model's list, not at the search, so a search without matches shows an empty
    // list rather than "no saved words yet".
    const bool empty = words ? m_model.entries().isEmpty() : m_model.snippets().isEmpty();
    m_listStack->setCurrentWidget(empty ? (words ? m_wordsEmpty : m_snippetsEmpty)
                                        : m_listStack->widget(0));
    m_wordsForm->setVisible(words);
    m_snippetsForm->setVisible(!words);
    if (words) {
        m_counter->setText(QString::number(m_model.entries().size()) + u" of "_s +
                           QString::number(WritingPersonalization::maxEntries) +
                           u" words · up to "_s + QString::number(maxTypedLength) +
                           u" characters each"_s);
    } else {
        m_counter->setText(
            QString::number(m_model.snippets().size()) + u" of "_s +
            QString::number(WritingPersonalization::maxSnippets) + u" snippets · cue up to "_s +
            QString::number(WritingPersonalization::maxCueLength) + u", text up to "_s +
            QLocale().toString(WritingPersonalization::maxSnippetLength) + u" characters"_s);
    }
    const bool unsaved = hasUnsavedChanges();
    m_primary->setText(m_editingID ? u"save changes"_s : u"add"_s);
    // Nothing to save means nothing to press: an empty form or an edit equal to the stored item
    // leaves the button off.
    m_primary->setEnabled(unsaved);
    m_secondary->setText(m_editingID ? u"cancel edit"_s : u"clear"_s);
    // An edit can be left even without changes, so this button stays on while an item is in the
    // form.
    m_secondary->setEnabled(m_editingID.has_value() || unsaved);
    // The labels change between "add" and "save changes", so the layout has to ask for the
    // buttons' sizes again.
    for (BrandButton *button : {m_primary, m_secondary})
        button->updateGeometry();
    m_problemLabel->setText(m_problem.value_or(QString()));
    m_problemLabel->setVisible(m_problem.has_value());
    // The whole page, search included, is usable only while the capture state is idle; the
    // constructor's captureStateChanged connection brings it back.
    setEnabled(m_model.captureState() == AppModel::CaptureState::idle);
}

} // namespace talmora
