/*
 * Shows the formats and the tones as two lists, with the preferences between them, and carries out
 * what the lists and the editor ask for. m_shapes and m_modes are working copies of the store's
 * lists: reload fetches them, a change edits them in memory, and persist writes both and reads
 * back what the store made of them. Changes from the lists pass through changeLists, which shows a
 * refusal on the pane; an editor's save passes through saveFromEditor, which returns it to the
 * editor. Choosing an entry sets the model's id directly.
 */
#include "Styles/StylesView.h"

#include "Brand/Brand.h"
#include "Brand/Pieces.h"
#include "Brand/SettingsKit.h"
#include "Brand/TypeScale.h"
#include "ChoiceViews/FormatPreferencesView.h"
#include "ChoiceViews/ModelWatch.h"
#include "ChoiceViews/OutputLanguageMenu.h"
#include "Model/AppModel.h"
#include "Model/AppModelSupport.h"
#include "Shared/SharedStore.h"
#include "Store/AccountDataStore.h"
#include "Styles/StyleEditor.h"
#include "Styles/StyleList.h"
#include "Sync/AccountSync.h"
#include "Writing/PromptBudget.h"

#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace talmora {

namespace {

QVBoxLayout *sectionLayout(QWidget *section)
{
    return Pieces::column(section, 6);
}

template <typename Item> bool holds(const QList<Item> &items, const QString &id)
{
    return std::ranges::any_of(items, [&](const Item &item) { return item.id == id; });
}

// Whether the store's list holds what was written: the same entries, named and described
// alike, in the same order. Its merge rules may add entries around them. A store that no
// account owns writes nothing and says nothing, so the list itself tells.
template <typename Item> bool keeps(const QList<Item> &stored, const QList<Item> &written)
{
    // Each search starts behind the last match, which is what checks the order: written a, b is
    // kept by a stored a, x, b, but not by b, a, where nothing is left to search after a.
    auto next = stored.cbegin();
    for (const Item &item : written) {
        next = std::find_if(next, stored.cend(),
                            [&](const Item &candidate) { return candidate.id == item.id; });
        if (next == stored.cend() || next->name != item.name ||
            next->customInstructions != item.customInstructions)
            return false;
        ++next;
    }
    return true;
}

// Serves edits and new entries alike: a known id is replaced in its place, an unknown one goes to
// the end. An entry that a sync removed while its editor was open comes back that way when it is
// saved.
template <typename Item> void replaceOrAppend(QList<Item> &items, const Item &item)
{
    const auto found = std::ranges::find(items, item.id, &Item::id);
    if (found != items.end())
        *found = item;
    else
        items.append(item);
}

} // namespace

StylesView::StylesView(AppModel &model, QWidget *parent) : QWidget(parent), m_model(model)
{
    setObjectName(u"mac.styles"_s);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The window's background shows through the list.
    scroll->viewport()->setAutoFillBackground(false);
    auto *content = new QWidget(scroll);
    content->setAutoFillBackground(false);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(16, 12, 16, 16);
    layout->setSpacing(20);
    m_problemLine = SettingsKit::label(QString(), TypeScale::font(TypeScale::callout),
                                       SettingsKit::Tone::alarm, content);
    m_problemLine->setObjectName(u"mac.styles.paneProblem"_s);
    m_problemLine->hide();
    layout->addWidget(m_problemLine);
    layout->addWidget(makeFormatsSection());
    layout->addWidget(makePreferencesSection());
    layout->addWidget(makeTonesSection());
    layout->addStretch();
    scroll->setWidget(content);
    outer->addWidget(scroll);

    // Set up last, because refresh touches both lists, the header, the footer and the problem
    // line, which must exist by then.
    watchModel(m_model, this, [this] { refresh(); });
    // After a sync brought changes from elsewhere; the first value is not a change.
    if (AccountSync *sync = m_model.sync())
        connect(sync, &AccountSync::changeVersionChanged, this, [this] {
            if (m_shown)
                reload();
        });
}

QWidget *StylesView::makeFormatsSection()
{
    auto *section = new QWidget;
    QVBoxLayout *layout = sectionLayout(section);
    layout->addWidget(SettingsKit::sectionHeader(u"formats"_s, section));
    m_formatList = new StyleList(StyleList::Kind::format, section);
    // Choosing goes straight to the model, and the mark moves when the model's change leads to
    // refresh. The other requests concern the entries in m_shapes and come to the pane.
    connect(m_formatList, &StyleList::useRequested, &m_model, &AppModel::setShapeID);
    connect(m_formatList, &StyleList::editRequested, this, &StylesView::editFormat);
    connect(m_formatList, &StyleList::duplicateRequested, this, &StylesView::duplicateFormat);
    connect(m_formatList, &StyleList::deleteRequested, this, &StylesView::deleteFormat);
    connect(m_formatList, &StyleList::moveRequested, this, &StylesView::moveFormat);
    layout->addWidget(m_formatList);
    auto *create = new BrandButton(u"new format…"_s, BrandButton::Kind::quiet, false, section);
    create->setObjectName(u"mac.styles.newFormat"_s);
    connect(create, &QAbstractButton::clicked, this, &StylesView::newFormat);
    layout->addWidget(create, 0, Qt::AlignLeft);
    layout->addWidget(
        SettingsKit::footnote(u"the structure of your writing. your active format stays selected "
                              "until you change it."_s,
                              section));
    return section;
}

QWidget *StylesView::makePreferencesSection()
{
    auto *section = new QWidget;
    QVBoxLayout *layout = sectionLayout(section);
    m_preferencesHeader = SettingsKit::sectionHeader(QString(), section);
    m_preferencesHeader->setObjectName(u"mac.styles.preferencesHeader"_s);
    layout->addWidget(m_preferencesHeader);
    layout->addWidget(new FormatPreferencesView(m_model, section));
    layout->addWidget(new OutputLanguageMenu(m_model, section), 0, Qt::AlignLeft);
    return section;
}

// The counterpart of makeFormatsSection. The names differ by layer: a tone is a WritingMode held
// in m_modes and chosen by the model's styleID, a format an OutputShape held in m_shapes and
// chosen by its shapeID.
QWidget *StylesView::makeTonesSection()
{
    auto *section = new QWidget;
    QVBoxLayout *layout = sectionLayout(section);
    layout->addWidget(SettingsKit::sectionHeader(u"tones"_s, section));
    m_toneList = new StyleList(StyleList::Kind::tone, section);
    connect(m_toneList, &StyleList::useRequested, &m_model, &AppModel::setStyleID);
    connect(m_toneList, &StyleList::editRequested, this, &StylesView::editTone);
    connect(m_toneList, &StyleList::duplicateRequested, this, &StylesView::duplicateTone);
    connect(m_toneList, &StyleList::deleteRequested, this, &StylesView::deleteTone);
    connect(m_toneList, &StyleList::moveRequested, this, &StylesView::moveTone);
    layout->addWidget(m_toneList);
    auto *create = new BrandButton(u"new tone…"_s, BrandButton::Kind::quiet, false, section);
    create->setObjectName(u"mac.styles.newTone"_s);
    connect(create, &QAbstractButton::clicked, this, &StylesView::newTone);
    layout->addWidget(create, 0, Qt::AlignLeft);
    m_tonesFooter = SettingsKit::footnote(QString(), section);
    m_tonesFooter->setObjectName(u"mac.styles.tonesFooter"_s);
    layout->addWidget(m_tonesFooter);
    return section;
}

std::optional<QString> StylesView::problem() const
{
    return m_problem;
}

// In the list the tone with the default id reads "natural", whatever name is stored, while editing
// and duplicating start from the stored name.
QString StylesView::displayName(const WritingMode &tone)
{
    return tone.id == WritingMode::defaultID ? u"natural"_s : tone.name;
}

void StylesView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    reload();
    m_shown = true;
}

// Replaces both copies outright. No edit is lost by it, as each change to them is followed at once
// by persist, and an open editor works on its own copy of the entry.
void StylesView::reload()
{
    m_modes = m_model.store()->modes();
    m_shapes = m_model.store()->shapes();
    refresh();
}

QString StylesView::currentFormatName() const
{
    // Asked of the store, since a model change may bring refresh here before the first show has
    // filled m_shapes.
    return m_model.store()->shape(m_model.shapeID()).name;
}

// The marks and the headers follow the model on every change, wherever it came from.
void StylesView::refresh()
{
    QList<StyleList::Entry> formats;
    for (const OutputShape &format : std::as_const(m_shapes))
        formats.append({format.id, format.name, format.id == m_model.shapeID()});
    m_formatList->setEntries(formats);
    QList<StyleList::Entry> tones;
    for (const WritingMode &tone : std::as_const(m_modes))
        tones.append({tone.id, displayName(tone), tone.id == m_model.styleID()});
    m_toneList->setEntries(tones);
    const QString format = currentFormatName();
    m_preferencesHeader->setText(u"preferences for "_s + format);
    m_tonesFooter->setText(u"choose a tone for "_s + format +
                           u". each format remembers its own."_s);
    m_problemLine->setText(m_problem.value_or(QString()));
    m_problemLine->setVisible(m_problem.has_value());
}

// Writes both lists, shows the store's lists (its merge rules apply) and repairs a selection
// whose entry is gone. A write the store refused leaves its reason.
std::expected<void, QString> StylesView::persist()
{
    SharedStore &store = *m_model.store();
    // Each write is asked at once: a later write that succeeds clears the store's error text.
    quint64 failures = store.accountData().failureCount();
    store.saveModes(m_modes);
    std::optional<QString> refused = store.accountData().errorTextSince(failures);
    // Counted afresh, so that the second question covers the formats' write alone. The formats are
    // written even if the tones were refused, and the first refusal is the one reported.
    failures = store.accountData().failureCount();
    store.saveShapes(m_shapes);
    if (!refused)
        refused = store.accountData().errorTextSince(failures);
    // The copies become the store's lists whether or not the write was taken, so a refused edit
    // does not linger in the pane. What was written is kept aside for the comparison below.
    const QList<WritingMode> writtenModes = std::exchange(m_modes, store.modes());
    const QList<OutputShape> writtenShapes = std::exchange(m_shapes, store.shapes());
    if (!refused && !(keeps(m_modes, writtenModes) && keeps(m_shapes, writtenShapes)))
        refused = QString(AccountDataStore::saveFailedText);
    // Checked against the lists as read back: deleting the tone in use, for one, can leave the
    // model with an id that no entry has.
    if (!holds(m_modes, m_model.styleID()))
        m_model.setStyleID(validStyleID(m_model.styleID(), m_modes));
    if (!holds(m_shapes, m_model.shapeID()))
        m_model.setShapeID(validFormatID(m_model.shapeID(), m_shapes));
    // The write went to the store rather than through the model, so those who follow the model are
    // told here.
    Q_EMIT m_model.changed();
    if (refused)
        return std::unexpected(*refused);
    return {};
}

// A change made from the lists themselves: a refusal is shown on the pane, whose lists are
// the store's again.
void StylesView::changeLists()
{
    const std::expected<void, QString> saved = persist();
    m_problem = saved ? std::nullopt : std::optional<QString>(saved.error());
    refresh();
}

// An editor's save: a refusal stays in the editor, which remains open to show it.
std::expected<void, QString> StylesView::saveFromEditor()
{
    const std::expected<void, QString> saved = persist();
    // A refusal leaves m_problem as it was, since the editor shows this one. The refresh is needed
    // either way, because persist has replaced the copies.
    if (saved)
        m_problem.reset();
    refresh();
    return saved;
}

void StylesView::newFormat()
{
    openFormatEditor(OutputShape::makeCustom(), true);
}

void StylesView::newTone()
{
    openToneEditor(WritingMode::makeCustom(), true);
}

void StylesView::editFormat(const QString &id)
{
    // The menu's request was queued, so a reload may have removed the entry by now; the request is
    // then dropped.
    const auto found = std::ranges::find(m_shapes, id, &OutputShape::id);
    if (found != m_shapes.end())
        openFormatEditor(*found, false);
}

void StylesView::editTone(const QString &id)
{
    const auto found = std::ranges::find(m_modes, id, &WritingMode::id);
    if (found != m_modes.end())
        openToneEditor(*found, false);
}

// The copy's description is the source's own description, or its built-in text when it has
// none: never a text that already carries the source's "Shape:" header, which the copy would
// send under a second header of its own.
void StylesView::duplicateFormat(const QString &id)
{
    const auto found = std::ranges::find(m_shapes, id, &OutputShape::id);
    if (found == m_shapes.end())
        return;
    OutputShape copy = *found;
    // Fields not named here carry over from the source; the fresh id makes the copy an entry of
    // its own, which can be edited without touching the source.
    copy.id = OutputShape::makeCustom().id;
    copy.name = found->name + u" copy"_s;
    // From "Weekly Report" come the name "Weekly Report copy" and the chip name "weekly report
    // copy".
    copy.chipName = copy.name.trimmed().toLower();
    const QString description = found->customInstructions.value_or(QString()).trimmed();
    copy.customInstructions = description.isEmpty() ? found->instructions : description;
    m_shapes.append(copy);
    changeLists();
}

void StylesView::duplicateTone(const QString &id)
{
    const auto found = std::ranges::find(m_modes, id, &WritingMode::id);
    if (found == m_modes.end())
        return;
    WritingMode copy = *found;
    copy.id = WritingMode::makeCustom().id;
    copy.name = found->name + u" copy"_s;
    // The copy gets the text from effectiveInstructions() as a description of its own, even where
    // the source has none stored.
    copy.customInstructions = found->effectiveInstructions();
    m_modes.append(copy);
    changeLists();
}

void StylesView::deleteFormat(const QString &id)
{
    // The last entry stays: its menu item is disabled, and so is this.
    if (m_shapes.size() < 2)
        return;
    // If this was the format in use, persist picks a valid id afterwards.
    m_shapes.removeIf([&](const OutputShape &format) { return format.id == id; });
    changeLists();
}

void StylesView::deleteTone(const QString &id)
{
    if (m_modes.size() < 2)
        return;
    m_modes.removeIf([&](const WritingMode &tone) { return tone.id == id; });
    changeLists();
}

// The positions come from the list's rows, which refresh builds from m_shapes in the same order.
// The second one is the final position, as move() takes it: 0 to 2 turns a, b, c into b, c, a.
void StylesView::moveFormat(int from, int to)
{
    if (from < 0 || to < 0 || from >= m_shapes.size() || to >= m_shapes.size() || from == to)
        return;
    m_shapes.move(from, to);
    changeLists();
}

void StylesView::moveTone(int from, int to)
{
    if (from < 0 || to < 0 || from >= m_modes.size() || to >= m_modes.size() || from == to)
        return;
    m_modes.move(from, to);
    changeLists();
}

std::optional<QString> StylesView::toneBudget(const WritingMode &tone, const QString &description)
{
    WritingMode edited = tone;
    // An empty description becomes none, just as in saveTone, so the check judges what a save
    // would store.
    edited.customInstructions =
        description.isEmpty() ? std::nullopt : std::optional<QString>(description);
    return PromptBudget::toneDescriptionProblem(edited);
}

// The check counts the format as it will be sent: under the name being typed, whose header
// heads the description (a new format opens with no name, so the opened one would leave the
// header out).
std::optional<QString> StylesView::formatBudget(const OutputShape &format, const QString &name,
                                                const QString &description)
{
    // Built with the same makeWritingChoice call as in saveFormat, so what is checked is what gets
    // written.
    return PromptBudget::formatDescriptionProblem(makeWritingChoice(format, name, description));
}

// Works on the tone as it was when the editor opened and changes its name and description only.
// After a refusal persist has put the store's list back and the id is still the same, so a second
// try does not add the entry twice.
std::expected<void, QString> StylesView::saveTone(WritingMode tone, const QString &name,
                                                  const QString &description)
{
    tone.name = name;
    tone.customInstructions =
        description.isEmpty() ? std::nullopt : std::optional<QString>(description);
    replaceOrAppend(m_modes, tone);
    return saveFromEditor();
}

std::expected<void, QString> StylesView::saveFormat(const OutputShape &format, const QString &name,
                                                    const QString &description)
{
    replaceOrAppend(m_shapes, makeWritingChoice(format, name, description));
    return saveFromEditor();
}

void StylesView::openToneEditor(const WritingMode &tone, bool isNew)
{
    // One editor at a time: while one is open, further requests are ignored.
    if (m_editor)
        return;
    // The lambdas copy the tone: the reference may point into m_modes, which a reload can replace
    // while the editor is open. The name is the stored one, not the one from displayName.
    present(new StyleEditor({isNew ? u"new style"_s : u"edit style"_s, tone.name,
                             tone.customInstructions.value_or(QString()), isNew,
                             [tone](const QString &, const QString &description) {
                                 return toneBudget(tone, description);
                             },
                             [this, tone](const QString &name, const QString &description) {
                                 return saveTone(tone, name, description);
                             }},
                            this));
}

void StylesView::openFormatEditor(const OutputShape &format, bool isNew)
{
    if (m_editor)
        return;
    present(new StyleEditor({isNew ? u"new format"_s : u"edit format"_s, format.name,
                             format.customInstructions.value_or(QString()), isNew,
                             [format](const QString &name, const QString &description) {
                                 return formatBudget(format, name, description);
                             },
                             [this, format](const QString &name, const QString &description) {
                                 return saveFormat(format, name, description);
                             }},
                            this));
}

// Nothing is stored when the editor opens, nor when it is cancelled or discarded.
void StylesView::present(StyleEditor *editor)
{
    m_editor = editor;
    // Connected before open(), which returns at once; the outcome arrives through finished. That
    // signal comes from inside the dialog's own code, so the dialog is deleted later rather than
    // here.
    connect(editor, &QDialog::finished, this, [this, editor] {
        if (m_editor == editor)
            m_editor = nullptr;
        editor->deleteLater();
    });
    editor->open();
}

} // namespace talmora
