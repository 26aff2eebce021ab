/*
 * Shows one note in a window-modal dialog and keeps it in step with the store. A text that parses
 * as a `MeetingDocument` gets a header, sections, tickable action items and a folded transcript;
 * any other text is shown as title and body. `rebuild()` makes the whole page from `m_note` and
 * `m_document`, at opening and when the stored note differs from the shown one. A tick instead
 * saves a new text and updates the existing rows in place. Both paths first check that the account
 * the view was opened under is still current, and close the view if it is not.
 */
#include "NotesSection/MeetingNoteView.h"

#include "Brand/Brand.h"
#include "Brand/Symbol.h"
#include "Brand/TypeScale.h"
#include "NotesSection/MeetingPillStyle.h"
#include "NotesSection/MeetingQuietStyle.h"
#include "NotesSection/StoredNotes.h"
#include "Pasteboard.h"
#include "ReducedMotion.h"
#include "Shared/SharedStore.h"
#include "Store/AccountDataStore.h"
#include "Store/SyncRecords.h"
#include "Sync/AccountSync.h"
#include "Views/StrandField.h"
#include "Views/TalmoraType.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QFileDialog>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QSaveFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <numbers>

using namespace Qt::StringLiterals;

namespace talmora {

namespace {

// The reader's display sizes, above the type scale: a meeting's title, a plain note's title and
// the summary's prose.
constexpr int meetingTitlePixels = 32;
constexpr int plainTitlePixels = 28;
constexpr int summaryPixels = 18;

// The facts, headings, markers and stamps.
QFont noteMonoFont()
{
    return TypeScale::monospaced(TypeScale::caption);
}

// Makes a label that shows its text literally; Qt's automatic format could render a note
// containing markup as rich text. Labels wrap unless the caller turns that off, as it does for
// stamps, counters and other one-line parts.
QLabel *label(const QString &text, const QFont &font, const QColor &colour, QWidget *parent,
              bool selectable = false)
{
    auto *shown = new QLabel(text, parent);
    shown->setFont(font);
    shown->setWordWrap(true);
    shown->setTextFormat(Qt::PlainText);
    QPalette palette = shown->palette();
    // Inside a row the label takes its parent button's text role, so that is set too.
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    palette.setColor(QPalette::ButtonText, colour);
    shown->setPalette(palette);
    if (selectable)
        shown->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return shown;
}

QWidget *ruleLine(const QColor &colour, QWidget *parent)
{
    auto *line = new QWidget(parent);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, colour);
    // The fill uses the widget's background role, which is taken from the parent when unset.
    // Inside a button row that role is `Button`, elsewhere `Window`, so both get the colour.
    palette.setColor(QPalette::Button, colour);
    line->setPalette(palette);
    line->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return line;
}

// Multiplies the alpha the colour already has: 0.8 faded by 0.5 becomes 0.4, not 0.5.
QColor faded(QColor colour, double opacity)
{
    colour.setAlphaF(colour.alphaF() * opacity);
    return colour;
}

// The title: everything up to its last space in the system face, the last word in the display
// type; a title without a space all in the display type. Its spaces stay as typed and wrap.
QString titleHtml(const QString &title, const QColor &ink)
{
    // "weekly design sync" splits into "weekly design " and "sync". A title that ends in a space
    // leaves the tail empty and is set wholly in the system face.
    const qsizetype space = title.lastIndexOf(u' ');
    const QString head = space < 0 ? QString() : title.left(space + 1);
    const QString tail = space < 0 ? title : title.mid(space + 1);
    const QFont accent = TalmoraType::font(meetingTitlePixels * TalmoraType::italicScale);
    // One `arg()` call with all the values substitutes in a single pass, so a "%1" typed in the
    // title stays as it is; chained calls would replace it. Both parts of the title are escaped
    // because the label renders rich text.
    return u"<p style=\"white-space:pre-wrap;\"><span style=\"color:%1; font-size:%6px; "
           u"font-weight:600; letter-spacing:%7px;\">%2</span><span style=\"color:%1; "
           u"font-family:'%3'; font-style:italic; font-size:%4px; letter-spacing:%8px;\">"
           u"%5</span></p>"_s.arg(
               ink.name(), head.toHtmlEscaped(), accent.family(),
               QString::number(qRound(meetingTitlePixels * TalmoraType::italicScale)),
               tail.toHtmlEscaped(), QString::number(meetingTitlePixels),
               QString::number(-0.03 * meetingTitlePixels),
               QString::number(-0.01 * meetingTitlePixels));
}

// An action item: the whole row ticks or unticks it.
class ActionRow : public QAbstractButton
{
public:
    explicit ActionRow(QWidget *parent) : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }
    // The row takes its measures from its layout, so an item whose text wraps makes the row taller
    // as the view narrows. These functions dereference `layout()`, so a row needs its layout
    // before anything measures it.
    QSize sizeHint() const override { return layout()->sizeHint(); }
    QSize minimumSizeHint() const override { return layout()->minimumSize(); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return layout()->totalHeightForWidth(width); }

protected:
    // The child widgets show the content; the button itself draws only a dotted frame while it has
    // the keyboard focus.
    void paintEvent(QPaintEvent *) override
    {
        if (!hasFocus())
            return;
        QPainter painter(this);
        painter.setPen(QPen(palette().color(QPalette::Mid), 1, Qt::DotLine));
        painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
};

// An action item's mark. When it changes, the old symbol shrinks and fades while the new one
// grows into its place.
class ItemMark : public SymbolView
{
public:
    static constexpr int side = 16;

    explicit ItemMark(QWidget *parent)
        : SymbolView(u"circle"_s, side, QColor(), parent), m_change(new QVariantAnimation(this))
    {
        // As wide as the other sections' markers, so that the items' texts line up.
        setFixedWidth(22);
        m_change->setStartValue(0.0);
        m_change->setEndValue(1.0);
        m_change->setDuration(MeetingNoteView::itemChangeMilliseconds);
        m_change->setEasingCurve(QEasingCurve::OutQuad);
        QObject::connect(m_change, &QVariantAnimation::valueChanged, this,
                         [this](const QVariant &value) {
                             m_progress = value.toDouble();
                             update();
                         });
    }

    void change(const QString &symbol, const QColor &colour, bool moving)
    {
        // `refreshActionRows()` passes over each row after a tick, and this return keeps the
        // motion to the mark that really changed.
        if (symbol == this->symbol() && colour == m_colour)
            return;
        // The old symbol and colour are kept before the new ones replace them. A change in the
        // middle of a motion starts again from the symbol last set, drawn whole, not from the
        // half-blended picture.
        m_change->stop();
        m_previous = this->symbol();
        m_previousColour = m_colour;
        m_colour = colour;
        // A progress of 1 means at rest: `paintEvent()` then leaves the drawing to the base class,
        // so a change without motion needs no animation at all.
        m_progress = moving ? 0 : 1;
        setSymbol(symbol);
        setColour(colour);
        if (moving)
            m_change->start();
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        if (m_progress >= 1) {
            SymbolView::paintEvent(event);
            return;
        }
        QPainter painter(this);
        // At progress 0.2 the old symbol has opacity 0.8 and scale 0.9, the new one opacity 0.2
        // and scale 0.6; at 0.5 both stand at 0.5 and 0.75.
        drawScaled(painter, m_previous, m_previousColour, 1 - m_progress, 1 - 0.5 * m_progress);
        drawScaled(painter, symbol(), m_colour, m_progress, 0.5 + 0.5 * m_progress);
    }

private:
    // Scaled about the centre with the painter, so that the symbol's one picture serves.
    void drawScaled(QPainter &painter, const QString &symbol, const QColor &colour, double opacity,
                    double scale)
    {
        const QPointF centre = QRectF(rect()).center();
        painter.save();
        painter.setOpacity(opacity);
        // Moving the centre to the origin, scaling and moving back keeps the centre fixed; scaling
        // alone would pull the symbol toward the top left corner.
        painter.translate(centre);
        painter.scale(scale, scale);
        painter.translate(-centre);
        // The square glyph is centred in a wider widget: at a width of 22 the centre is at 11, the
        // glyph's own at 8, so it moves 3 to the right.
        const QRectF glyph(QPointF(0, 0), QSizeF(side, side));
        Symbol::paint(painter, symbol, glyph.translated(centre - glyph.center()), colour);
        painter.restore();
    }

    QVariantAnimation *m_change;
    QString m_previous;
    QColor m_previousColour;
    QColor m_colour;
    double m_progress = 1;
};

} // namespace

MeetingNoteView::MeetingNoteView(const SyncedNote &note, SharedStore &store, AccountSync *sync,
                                 const AccountNotesTheme &theme, bool fresh,
                                 std::function<void(const SyncedNote &)> onEdit, QWidget *parent)
    : QDialog(parent), m_note(note), m_document(MeetingDocument::parse(note.text)), m_store(store),
      m_sync(sync), m_theme(theme), m_onEdit(std::move(onEdit))
{
    setObjectName(u"talmora.meeting.noteView"_s);
    setWindowTitle(note.title.isEmpty() ? u"note"_s : note.title);
    setWindowModality(Qt::WindowModal);
    setMinimumSize(560, 560);
    resize(660, 700);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, theme.surface);
    palette.setColor(QPalette::Base, theme.surface);
    palette.setColor(QPalette::WindowText, theme.ink);
    palette.setColor(QPalette::Text, theme.ink);
    palette.setColor(QPalette::Highlight, theme.focus);
    palette.setColor(QPalette::HighlightedText, theme.onAccent);
    // `ActionRow` draws its focus frame in this role.
    palette.setColor(QPalette::Mid, theme.muted);
    setPalette(palette);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(u"talmora.meeting.note"_s);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->addWidget(m_scroll, 1);
    column->addWidget(ruleLine(theme.rule, this));
    column->addWidget(makeBar());

    // The owner is the account current as the view opens; it never follows a switch.
    m_owner = m_store.accountData().currentContext();
    // `rebuild()` reads this to choose where the strands start, so it is set before the first
    // call. If a change from the store rebuilds the page within the 150 ms below, the new strands
    // start tangled too, and the timer then lets them rise.
    m_settled = !fresh;
    m_copiedTimer.setSingleShot(true);
    m_copiedTimer.setInterval(copiedMilliseconds);
    connect(&m_copiedTimer, &QTimer::timeout, this, [this] { showCopied({}); });
    if (m_sync)
        connect(m_sync, &AccountSync::changeVersionChanged, this, &MeetingNoteView::syncChanged);
    // `rebuild()` stops this animation and ends in `refreshBar()`, so both the fade and the bar's
    // widgets have to exist before it runs.
    makeTranscriptFade();
    rebuild();
    if (fresh) {
        // The header's strands rise from a tangle to their lines once the note is shown.
        QTimer::singleShot(150, this, [this] {
            m_settled = true;
            if (m_strands)
                m_strands->setProgress(1);
        });
    }
}

// Makes the buttons for both kinds of note; `refreshBar()` then hides those that do not apply. The
// object names given here are also the keys by which `button()` finds them.
QWidget *MeetingNoteView::makeBar()
{
    m_bar = new QWidget(this);
    auto *row = new QHBoxLayout(m_bar);
    row->setContentsMargins(28, 14, 28, 14);
    row->setSpacing(14);
    const auto add = [&](QAbstractButton *button, const QString &identifier, auto action) {
        button->setObjectName(identifier);
        connect(button, &QAbstractButton::clicked, this, action);
        row->addWidget(button);
    };
    add(new MeetingQuietStyle(u"copy notes"_s, m_theme, m_bar), u"talmora.meeting.copy"_s,
        &MeetingNoteView::copyNotes);
    add(new MeetingQuietStyle(u"copy transcript"_s, m_theme, m_bar),
        u"talmora.meeting.copyTranscript"_s, &MeetingNoteView::copyTranscript);
    add(new MeetingQuietStyle(u"share"_s, m_theme, m_bar), u"talmora.meeting.share"_s,
        &MeetingNoteView::share);
    add(new MeetingQuietStyle(u"edit as text"_s, m_theme, m_bar), u"talmora.meeting.edit"_s,
        &MeetingNoteView::editAsText);
    row->addStretch(1);
    m_copiedLabel = label({}, TypeScale::font(TypeScale::callout), m_theme.muted, m_bar);
    m_copiedLabel->setWordWrap(false);
    m_copiedLabel->setObjectName(u"talmora.meeting.copied"_s);
    m_copiedOpacity = new QGraphicsOpacityEffect(m_copiedLabel);
    m_copiedOpacity->setOpacity(0);
    m_copiedLabel->setGraphicsEffect(m_copiedOpacity);
    m_copiedFade = new QVariantAnimation(this);
    m_copiedFade->setDuration(copiedFadeMilliseconds);
    m_copiedFade->setEasingCurve(QEasingCurve::OutQuad);
    connect(m_copiedFade, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { m_copiedOpacity->setOpacity(value.toDouble()); });
    // When a fade-out ends, `m_copied` is already empty and the animation no longer runs, so
    // `refreshBar()` hides the label. A fade stopped before its end does not emit `finished`, so a
    // newer confirmation is not hidden by the one it replaces.
    connect(m_copiedFade, &QVariantAnimation::finished, this, &MeetingNoteView::refreshBar);
    row->addWidget(m_copiedLabel);
    auto *done = new MeetingPillStyle(u"done"_s, m_theme, true, true, m_bar);
    add(done, u"talmora.meeting.done"_s, &QDialog::accept);
    // Return closes the view, as the default action.
    for (const QKeySequence &key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
        // The keypad's Enter has a key code of its own, hence two shortcuts. Both click the
        // button, so they take the same path as the mouse.
        auto *shortcut = new QShortcut(key, this);
        connect(shortcut, &QShortcut::activated, done, &QAbstractButton::click);
    }
    return m_bar;
}

// Copying notes needs written notes, while copying the transcript and sharing need only a meeting;
// "edit as text" and "done" stay for any note. It runs after each rebuild, each change of the
// confirmation and the end of its fade.
void MeetingNoteView::refreshBar()
{
    const bool meeting = m_document.has_value();
    button(u"talmora.meeting.copy"_s)->setVisible(meeting && m_document->hasNotes());
    button(u"talmora.meeting.copyTranscript"_s)->setVisible(meeting);
    button(u"talmora.meeting.share"_s)->setVisible(meeting);
    // A confirmation fading out stays until it has faded.
    m_copiedLabel->setVisible(m_copied.has_value() ||
                              m_copiedFade->state() == QAbstractAnimation::Running);
}

// The names set in `makeBar()` must match those that `refreshBar()` and `share()` ask for, since
// both use the result directly.
QAbstractButton *MeetingNoteView::button(const QString &identifier) const
{
    return findChild<QAbstractButton *>(identifier);
}

QList<QAbstractButton *> MeetingNoteView::actionButtons() const
{
    QList<QAbstractButton *> buttons;
    for (QAbstractButton *found : findChildren<QAbstractButton *>(u"talmora.meeting.action"_s)) {
        // `rebuild()` marks the widgets of the page it replaces, so that rows of the old page are
        // not handed out beside the new ones.
        if (!found->property("retired").toBool())
            buttons.append(found);
    }
    return buttons;
}

// The pointers into the old page are cleared first, because the transcript's animation handlers
// and `refreshTranscript()` test them to learn whether there is anything to change.
// `m_showTranscript` is kept on purpose: `makeTranscript()` reads it, so an open transcript is
// open again on the new page.
void MeetingNoteView::rebuild()
{
    m_actionRows.clear();
    m_transcriptFade->stop();
    m_transcriptToggle = nullptr;
    m_transcriptOpacity = nullptr;
    if (m_content) {
        // A button of the old content may be the one whose click led here.
        for (QWidget *child : m_content->findChildren<QWidget *>())
            child->setProperty("retired", true);
        m_content->hide();
        m_content->deleteLater();
    }
    m_transcriptList = nullptr;
    auto *page = new QWidget;
    auto *pageRow = new QHBoxLayout(page);
    pageRow->setContentsMargins(28, 26, 28, 40);
    auto *body = new QWidget(page);
    body->setMaximumWidth(620);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_strands = new StrandField(m_settled ? 1 : 0.35, 0, m_theme.ink, QPointF(0.5, 0.5), 0.46, 7,
                                0.12, 0.88, false, body);
    m_strands->setFixedHeight(54);
    auto *opacity = new QGraphicsOpacityEffect(m_strands);
    opacity->setOpacity(0.75);
    m_strands->setGraphicsEffect(opacity);
    column->addWidget(m_strands);
    column->addSpacing(22);
    if (m_document)
        addMeetingLayout(column);
    else
        addPlainLayout(column);
    column->addStretch(1);
    // At the opening width of 660 the margins leave at most 604, and the body fills the row. In a
    // wider window it stops at 620 and the stretches on both sides take the rest.
    pageRow->addStretch(0);
    pageRow->addWidget(body, 1);
    pageRow->addStretch(0);
    // Assigned only now: until here the methods that build the page use the previous `m_content`
    // as parent, and adding a widget to the new layout moves it to the new body. A widget made
    // that way and not added would stay with the old page.
    m_content = page;
    // A note changed elsewhere is shown anew where the reader was.
    const int scrolled = m_scroll->verticalScrollBar()->value();
    // `setWidget()` puts the scroll bar back to zero, which is why the position is read before it
    // and set after it.
    m_scroll->setWidget(page);
    // This has to follow `setWidget()`, which turns the automatic fill on.
    page->setAutoFillBackground(false);
    m_scroll->verticalScrollBar()->setValue(scrolled);
    refreshBar();
}

// A plain note has no document, action rows or transcript toggle; the methods that work on those
// return early when they find none.
void MeetingNoteView::addPlainLayout(QVBoxLayout *column)
{
    QLabel *title = label(m_note.title, TypeScale::font(plainTitlePixels, QFont::DemiBold),
                          m_theme.ink, m_content, true);
    title->setObjectName(u"talmora.note.shownTitle"_s);
    column->addWidget(title);
    column->addSpacing(16);
    QLabel *text =
        label(m_note.text, TypeScale::font(TypeScale::headline), m_theme.ink, m_content, true);
    text->setObjectName(u"talmora.note.shownText"_s);
    column->addWidget(text);
}

void MeetingNoteView::addMeetingLayout(QVBoxLayout *column)
{
    column->addWidget(makeHeader());
    // The notice does not end the layout: sections, where there are any, and the transcript still
    // follow it.
    if (!m_document->hasNotes()) {
        column->addSpacing(22);
        QLabel *notice =
            label(u"the transcript is saved. notes have not been written from it yet."_s,
                  TypeScale::font(TypeScale::emphasis), m_theme.muted, m_content);
        notice->setObjectName(u"talmora.meeting.notice"_s);
        notice->setContentsMargins(16, 12, 16, 12);
        notice->setStyleSheet(u"QLabel { background: %1; border: 1px solid %2; border-radius: "
                              u"14px; color: %3; }"_s.arg(m_theme.editor.name(),
                                                          m_theme.rule.name(),
                                                          m_theme.muted.name()));
        column->addWidget(notice);
    }
    for (const MeetingDocument::Section &section : m_document->sections) {
        column->addSpacing(30);
        column->addWidget(makeSection(section));
    }
    if (!m_document->transcript.isEmpty()) {
        column->addSpacing(34);
        column->addWidget(makeTranscript());
    }
}

QWidget *MeetingNoteView::makeHeader()
{
    auto *header = new QWidget(m_content);
    auto *column = new QVBoxLayout(header);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    // The facts are collected first and joined afterwards, so the separator stands only between
    // facts that exist. A note with neither a `recorded` value nor a transcript leaves this line
    // empty.
    QStringList facts;
    if (m_document->recorded && !m_document->recorded->isEmpty())
        facts.append(m_document->recorded->toLower());
    if (!m_document->transcript.isEmpty()) {
        facts.append(m_document->durationText());
        facts.append(QLocale().toString(m_document->wordCount()) + u" words"_s);
    }
    QLabel *meta = label(facts.join(u"  \u00B7  "_s), noteMonoFont(), m_theme.muted, header);
    meta->setObjectName(u"talmora.meeting.meta"_s);
    column->addWidget(meta);
    const QString title = m_note.title.isEmpty() ? u"untitled meeting"_s : m_note.title;
    auto *shownTitle = new QLabel(titleHtml(title, m_theme.ink), header);
    shownTitle->setTextFormat(Qt::RichText);
    shownTitle->setWordWrap(true);
    shownTitle->setObjectName(u"talmora.meeting.title"_s);
    // The label's text is markup, so assistive technologies are given the plain title.
    shownTitle->setAccessibleName(title);
    column->addWidget(shownTitle);
    return header;
}

QWidget *MeetingNoteView::makeSection(const MeetingDocument::Section &section)
{
    auto *box = new QWidget(m_content);
    box->setObjectName(u"talmora.meeting.section"_s);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    auto *heading = new QWidget(box);
    auto *headingRow = new QHBoxLayout(heading);
    headingRow->setContentsMargins(0, 0, 0, 0);
    headingRow->setSpacing(8);
    QLabel *name = label(section.heading.toLower(), noteMonoFont(), m_theme.muted, heading);
    name->setWordWrap(false);
    name->setAccessibleName(section.heading.toLower());
    headingRow->addWidget(name);
    if (!section.items.isEmpty()) {
        // Padded to two digits: 3 items show "03", 12 show "12", and 120 keep all three digits. A
        // section of prose alone gets no count.
        QLabel *count = label(QString::asprintf("%02d", int(section.items.size())), noteMonoFont(),
                              faded(m_theme.muted, 0.7), heading);
        count->setWordWrap(false);
        headingRow->addWidget(count);
    }
    headingRow->addWidget(ruleLine(m_theme.rule, heading), 1);
    column->addWidget(heading);

    const bool summary = section.kind == MeetingDocument::Kind::summary;
    for (const QString &prose : section.prose)
        column->addWidget(label(prose,
                                TypeScale::font(summary ? summaryPixels : TypeScale::headline),
                                m_theme.ink, box, true));
    for (qsizetype index = 0; index < section.items.size(); ++index) {
        const MeetingDocument::Item &item = section.items[index];
        // Action items become tickable rows with a mark instead of a number; the rest of the loop
        // serves the other kinds.
        if (section.kind == MeetingDocument::Kind::actions) {
            column->addWidget(makeActionRow(item));
            continue;
        }
        auto *row = new QWidget(box);
        auto *itemRow = new QHBoxLayout(row);
        itemRow->setContentsMargins(0, 0, 0, 0);
        itemRow->setSpacing(14);
        // Questions all carry "?", other items their position counted from one, so the third
        // decision shows "03". The width of 22 and the spacing of 14 repeat those of an action
        // row; changing one side alone would put the texts out of line.
        const QString marker = section.kind == MeetingDocument::Kind::questions
                                   ? u"?"_s
                                   : QString::asprintf("%02d", int(index + 1));
        QLabel *shownMarker = label(marker, noteMonoFont(), m_theme.muted, row);
        shownMarker->setFixedWidth(22);
        shownMarker->setWordWrap(false);
        itemRow->addWidget(shownMarker, 0, Qt::AlignTop);
        itemRow->addWidget(
            label(item.text, TypeScale::font(TypeScale::headline), m_theme.ink, row, true), 1);
        column->addWidget(row);
    }
    return box;
}

QWidget *MeetingNoteView::makeActionRow(const MeetingDocument::Item &item)
{
    auto *row = new ActionRow(m_content);
    row->setObjectName(u"talmora.meeting.action"_s);
    // Done or to do reaches assistive technologies as the button's checked state.
    row->setCheckable(true);
    // The button never draws this text, since its `paintEvent()` paints only the focus frame; the
    // label below shows it.
    row->setText(item.text);
    row->setAccessibleName(item.text);
    row->setAccessibleDescription(u"marks this action item"_s);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 2, 0, 2);
    line->setSpacing(14);
    line->addWidget(new ItemMark(row), 0, Qt::AlignTop);
    QLabel *text = label(item.text, TypeScale::font(TypeScale::headline), m_theme.ink, row);
    text->setAttribute(Qt::WA_TransparentForMouseEvents);
    line->addWidget(text, 1);
    showItem(row, item.done, false);
    // The row is known by its item's line in the note's text, not by its position in the section,
    // because that line is what `toggleItem()` edits. The number is copied because `item` belongs
    // to `m_document`, which is replaced after a successful tick.
    const int itemLine = item.line;
    connect(row, &QAbstractButton::clicked, this, [this, itemLine] { toggleItem(itemLine); });
    m_actionRows.insert(itemLine, row);
    return row;
}

// A tick on screen changes the mark with a motion; at once under reduced motion.
void MeetingNoteView::showItem(QAbstractButton *row, bool done, bool moving)
{
    // `setChecked()` does not emit `clicked`, so setting the state here cannot lead back into
    // `toggleItem()`.
    row->setChecked(done);
    // `ItemMark` declares no `Q_OBJECT`, so it is looked up as its base class. The cast and the
    // label lookup below rely on the row holding one symbol and one label; a second of either
    // could be found instead.
    static_cast<ItemMark *>(row->findChild<SymbolView *>())
        ->change(done ? u"checkmark.circle.fill"_s : u"circle"_s,
                 done ? m_theme.ink : m_theme.muted, moving);
    auto *text = row->findChild<QLabel *>();
    QFont font = text->font();
    font.setStrikeOut(done);
    text->setFont(font);
    QPalette palette = text->palette();
    const QColor colour = done ? m_theme.muted : m_theme.ink;
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    palette.setColor(QPalette::ButtonText, colour);
    text->setPalette(palette);
}

// Each row shows its item as the note now holds it: after a tick, and after a click whose
// save failed (the click has already flipped the button).
void MeetingNoteView::refreshActionRows()
{
    if (!m_document)
        return;
    // A view that is not on screen changes at once, as it does under reduced motion.
    const bool moving = isVisible() && !ReducedMotion::keepsStill(false);
    for (const MeetingDocument::Section &section : m_document->sections) {
        for (const MeetingDocument::Item &item : section.items) {
            // Only action items have rows. For the items of other sections `value()` gives null
            // and they are passed over.
            if (QAbstractButton *row = m_actionRows.value(item.line))
                showItem(row, item.done, moving);
        }
    }
}

QWidget *MeetingNoteView::makeTranscript()
{
    m_transcriptBox = new QWidget(m_content);
    auto *column = new QVBoxLayout(m_transcriptBox);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    // Shares the action rows' class for its focus frame and its layout-driven size, but is not
    // checkable: the state is in `m_showTranscript`. Its own object name keeps it out of
    // `actionButtons()`.
    auto *toggle = new ActionRow(m_transcriptBox);
    toggle->setObjectName(u"talmora.meeting.transcript.toggle"_s);
    toggle->setMinimumHeight(28);
    auto *row = new QHBoxLayout(toggle);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(label(u"transcript"_s, noteMonoFont(), m_theme.muted, toggle));
    row->addWidget(label(QString::asprintf("%02d", int(m_document->transcript.size())),
                         noteMonoFont(), faded(m_theme.muted, 0.7), toggle));
    row->addWidget(ruleLine(m_theme.rule, toggle), 1, Qt::AlignVCenter);
    m_transcriptWord = label({}, noteMonoFont(), m_theme.ink, toggle);
    row->addWidget(m_transcriptWord);
    m_chevron = new SymbolView(u"chevron.down"_s, 9, m_theme.ink, toggle);
    row->addWidget(m_chevron);
    // This covers the labels made above, so a label added to the toggle later has to be created
    // before this loop.
    for (QLabel *part : toggle->findChildren<QLabel *>()) {
        part->setWordWrap(false);
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    connect(toggle, &QAbstractButton::clicked, this,
            [this] { setShowTranscript(!m_showTranscript); });
    column->addWidget(toggle);
    m_transcriptToggle = toggle;
    // The toggle has to be stored first, because `refreshTranscript()` returns at once without it.
    // Without motion, a transcript that was open before a rebuild is simply there again.
    refreshTranscript(false);
    return m_transcriptBox;
}

// The transcript appears and goes with an ease-out of its opacity, as the chevron turns.
void MeetingNoteView::makeTranscriptFade()
{
    m_transcriptFade = new QVariantAnimation(this);
    m_transcriptFade->setDuration(transcriptFadeMilliseconds);
    m_transcriptFade->setEasingCurve(QEasingCurve::OutQuad);
    connect(m_transcriptFade, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) {
                if (m_transcriptOpacity)
                    m_transcriptOpacity->setOpacity(value.toDouble());
                if (m_transcriptToggle)
                    m_chevron->setRotation(180 * value.toDouble());
            });
    connect(m_transcriptFade, &QVariantAnimation::finished, this, [this] {
        // Hiding waits for the end of the fade, and only then does the list give its space back to
        // the layout. The flag is read at that moment, so a fade-in leaves the list visible.
        if (m_transcriptList)
            m_transcriptList->setVisible(m_showTranscript);
    });
}

// The toggle's words and the list follow `m_showTranscript` on the widgets already shown, so
// that the focus and the scroll position stay where they are. A list going stays until it has
// faded.
void MeetingNoteView::refreshTranscript(bool moving)
{
    if (!m_transcriptToggle)
        return;
    m_transcriptToggle->setAccessibleName(m_showTranscript ? u"hide transcript"_s
                                                           : u"show transcript"_s);
    m_transcriptWord->setText(m_showTranscript ? u"hide"_s : u"show"_s);
    if (m_showTranscript && !m_transcriptList)
        m_transcriptBox->layout()->addWidget(makeTranscriptList());
    const double shown = m_showTranscript ? 1 : 0;
    // Stopped in both cases, so that an earlier fade cannot overwrite the values set next.
    m_transcriptFade->stop();
    if (!moving) {
        m_chevron->setRotation(180 * shown);
        if (m_transcriptList) {
            m_transcriptOpacity->setOpacity(shown);
            m_transcriptList->setVisible(m_showTranscript);
        }
        return;
    }
    // The list exists here even when it is closing. Motion is asked for only by
    // `setShowTranscript()` after a real change, so the list was made when the transcript was
    // opened, or by `makeTranscript()` for one that was already open.
    m_transcriptList->setVisible(true);
    // Starting from the present opacity lets a click in the middle of a fade turn back without a
    // jump: opened as far as 0.6 and then closed, the list goes from 0.6 to 0.
    m_transcriptFade->setStartValue(m_transcriptOpacity->opacity());
    m_transcriptFade->setEndValue(shown);
    m_transcriptFade->start();
}

// Built on first showing, then kept.
QWidget *MeetingNoteView::makeTranscriptList()
{
    // Each paragraph costs a row widget and two labels, which a transcript that is never opened
    // does not pay for.
    m_transcriptList = new QWidget(m_transcriptBox);
    m_transcriptList->setObjectName(u"talmora.meeting.transcript"_s);
    m_transcriptOpacity = new QGraphicsOpacityEffect(m_transcriptList);
    // Starts transparent, so that the first opening fades in from nothing; without motion
    // `refreshTranscript()` sets the final opacity itself.
    m_transcriptOpacity->setOpacity(0);
    m_transcriptList->setGraphicsEffect(m_transcriptOpacity);
    auto *list = new QVBoxLayout(m_transcriptList);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(14);
    for (const MeetingDocument::Paragraph &paragraph : m_document->transcript) {
        auto *line = new QWidget(m_transcriptList);
        auto *lineRow = new QHBoxLayout(line);
        lineRow->setContentsMargins(0, 0, 0, 0);
        lineRow->setSpacing(14);
        QLabel *stamp = label(paragraph.stamp, noteMonoFont(), m_theme.muted, line);
        stamp->setFixedWidth(50);
        stamp->setWordWrap(false);
        lineRow->addWidget(stamp, 0, Qt::AlignTop);
        lineRow->addWidget(label(paragraph.text, TypeScale::font(TypeScale::emphasis),
                                 faded(m_theme.ink, 0.86), line, true),
                           1);
        list->addWidget(line);
    }
    return m_transcriptList;
}

void MeetingNoteView::setShowTranscript(bool shown)
{
    if (shown == m_showTranscript)
        return;
    m_showTranscript = shown;
    refreshTranscript(isVisible() && !ReducedMotion::keepsStill(false));
}

// More than a query: on a mismatch it also closes the view, so a caller has to return at once when
// it gets false. An empty `m_owner` counts as a mismatch.
bool MeetingNoteView::ownerStillCurrent()
{
    if (m_owner && *m_owner == m_store.accountData().currentContext())
        return true;
    reject();
    return false;
}

void MeetingNoteView::syncChanged()
{
    if (!ownerStillCurrent())
        return;
    // A note that is no longer found closes the view, as there is nothing left to show or save to.
    const std::optional<SyncedNote> found = StoredNotes::find(m_store.accountData(), m_note.id);
    if (!found) {
        reject();
        return;
    }
    // A sync change that leaves this title and text alike rebuilds nothing, so the page and the
    // focus are kept. This also holds for the view's own tick once `toggleItem()` has put the
    // saved text into `m_note`.
    if (found->title != m_note.title || found->text != m_note.text)
        replaceNote(*found);
}

// The new text may parse where the old one did not, or the other way round, so the rebuild can
// switch between the meeting layout and the plain one.
void MeetingNoteView::replaceNote(const SyncedNote &note)
{
    m_note = note;
    m_document = MeetingDocument::parse(note.text);
    rebuild();
}

// A tick is an edit of the note's text: the one line is toggled, the whole text is saved under the
// same id and title, and the result is parsed again. The owner check comes first, so a tick after
// an account switch closes the view instead of saving.
void MeetingNoteView::toggleItem(int line)
{
    if (!ownerStillCurrent())
        return;
    const QString text = MeetingDocument::toggleItem(line, m_note.text);
    if (text == m_note.text)
        return;
    const SyncedNote saved{m_note.id, m_note.title, text};
    AccountDataStore &data = m_store.accountData();
    // Taken before the save, so that the check after it sees only a failure of this save and not
    // an earlier one.
    const quint64 failures = data.failureCount();
    data.saveRecord(saved.toJson(), QString(RecordKind::note), saved.id,
                    QDateTime::currentDateTimeUtc(), std::nullopt);
    if (!data.errorTextSince(failures)) {
        // Ticking changes no line but that one: the rows stay, and only their look follows.
        m_note = saved;
        m_document = MeetingDocument::parse(saved.text);
    }
    refreshActionRows();
}

// Written notes take precedence, then the transcript, and a plain note gives its text unchanged.
// The share menu's copy and the saved file both use this, so they carry the same text.
QString MeetingNoteView::shareText() const
{
    if (!m_document)
        return m_note.text;
    return m_document->hasNotes() ? m_document->notesText(m_note.title)
                                  : m_document->transcriptText();
}

void MeetingNoteView::copyNotes()
{
    if (m_document)
        copy(m_document->notesText(m_note.title), u"notes copied"_s);
}

void MeetingNoteView::copyTranscript()
{
    if (m_document)
        copy(m_document->transcriptText(), u"transcript copied"_s);
}

void MeetingNoteView::copy(const QString &text, const QString &confirmation)
{
    if (!Pasteboard::general().write({{{u"text/plain"_s, text.toUtf8()}}})) {
        showCopied(u"couldn't copy. try again."_s);
        return;
    }
    showCopied(confirmation);
}

// Each confirmation lasts its full two seconds; a newer one replaces it and starts again.
void MeetingNoteView::showCopied(const QString &text)
{
    if (text.isEmpty()) {
        // The label keeps its old words while only the flag is cleared, so that they can still be
        // read as they fade.
        m_copied.reset();
    } else {
        m_copied = text;
        m_copiedTimer.start();
        m_copiedLabel->setText(text);
    }
    // The fade has to start before `refreshBar()`, which keeps the label visible while the
    // animation runs. The other way round, a confirmation would vanish before its fade-out began.
    fadeCopied(text.isEmpty() ? 0 : 1);
    refreshBar();
}

// The confirmation appears and goes with an ease-out of its opacity; under reduced motion it
// changes at once.
void MeetingNoteView::fadeCopied(double opacity)
{
    m_copiedFade->stop();
    if (ReducedMotion::keepsStill(false) || !isVisible()) {
        m_copiedOpacity->setOpacity(opacity);
        return;
    }
    // A confirmation that arrives while the last one has faded to 0.4 rises from 0.4 to 1, not
    // from zero.
    m_copiedFade->setStartValue(m_copiedOpacity->opacity());
    m_copiedFade->setEndValue(opacity);
    m_copiedFade->start();
}

void MeetingNoteView::share()
{
    auto *menu = new QMenu(this);
    // `popup()` returns at once, so the menu has to outlive this method and deletes itself when it
    // closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The text is taken when the entry is chosen, not when the menu opens, so a note replaced in
    // between is copied in its new form. The confirmation makes the same choice as `shareText()`.
    menu->addAction(u"copy"_s, this, [this] {
        copy(shareText(),
             m_document && m_document->hasNotes() ? u"notes copied"_s : u"transcript copied"_s);
    });
    menu->addAction(u"save as a text file\u2026"_s, this, &MeetingNoteView::saveAsTextFile);
    QAbstractButton *shareButton = button(u"talmora.meeting.share"_s);
    menu->popup(shareButton->mapToGlobal(QPoint(0, 0)), nullptr);
}

void MeetingNoteView::saveAsTextFile()
{
    // One dialog at a time: choosing the entry again while it is open does nothing.
    if (m_saveDialog)
        return;
    const QString base = m_note.title.isEmpty() ? u"meeting notes"_s : m_note.title;
    m_saveDialog =
        new QFileDialog(this, u"save as a text file"_s, base + u".txt"_s, u"text (*.txt)"_s);
    m_saveDialog->setObjectName(u"talmora.meeting.saveDialog"_s);
    m_saveDialog->setAcceptMode(QFileDialog::AcceptSave);
    m_saveDialog->setAttribute(Qt::WA_DeleteOnClose);
    // `open()` returns at once and the saving happens in this connection. A cancelled dialog emits
    // no `fileSelected`, so nothing is written.
    connect(m_saveDialog, &QFileDialog::fileSelected, this, &MeetingNoteView::saveSharedText);
    m_saveDialog->open();
}

bool MeetingNoteView::saveSharedText(const QString &path)
{
    // `QSaveFile` writes to a temporary file and puts it in place only in `commit()`, so a failed
    // write leaves an existing file at this path as it was. The condition stops at the first step
    // that fails, and `errorString()` then describes that step.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(shareText().toUtf8()) < 0 ||
        !file.commit()) {
        showCopied(u"couldn't save the file: "_s + file.errorString().toLower());
        return false;
    }
    showCopied(u"saved"_s);
    return true;
}

// Hands over `m_note`, which includes the ticks saved here and changes taken from the store, not
// the note the view was opened with. The handler is optional; without one the view just closes.
void MeetingNoteView::editAsText()
{
    // The opener learns of the edit before the view closes, so that it can open the editor
    // once the view is gone.
    if (m_onEdit)
        m_onEdit(m_note);
    accept();
}

} // namespace talmora
