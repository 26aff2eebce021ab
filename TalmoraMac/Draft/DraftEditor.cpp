/*
 * Stacks the draft's layers in one box: the editor, a placeholder or the first-use card over it
 * while the draft is empty, and the live transcript over those during a capture, with the count
 * and clear button on top. Model signals lead to refresh(), which sets every layer from the model
 * and ends in layoutLayers(). Typing goes the other way, through textChanged to setDraft(), and a
 * comparison in each direction keeps the two from echoing each other.
 */
#include "Draft/DraftEditor.h"

#include "Brand/MacBrand.h"
#include "Brand/TypeScale.h"
#include "ChoiceViews/ModelWatch.h"
#include "Defaults.h"
#include "Desktop/MacShortcuts.h"
#include "Draft/DraftKit.h"
#include "Model/MacModel.h"
#include "Model/MacModelSupport.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

namespace {

using CaptureState = MacModel::CaptureState;

// The strip left free at the bottom of the editor and the hint card; the footer itself takes its
// height from its size hint.
constexpr int footerHeight = 32;
// How far "got it" starts left of the hint's words, so that its title lines up with them.
constexpr int hintButtonShift = 12;

// Steps from boundary to boundary until the finder returns -1, so the result is characters as
// read, not QString units: "e" followed by a combining accent has size 2 but counts as 1. Empty
// text gives 0.
qsizetype graphemeCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

void setTextColour(QWidget *widget, const QColor &colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    widget->setPalette(palette);
}

// One row of the hint card: the key caps of a shortcut, read as one element, and its text.
QWidget *hintRow(const MacShortcuts *shortcuts, MacShortcuts::Action action, const QString &text,
                 QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto *caps = new QWidget(row);
    // A fixed width makes the texts of all rows start at the same x, however many caps a shortcut
    // has. Without shortcuts the column stays, empty.
    caps->setFixedWidth(112);
    auto *capRow = new QHBoxLayout(caps);
    capRow->setContentsMargins(0, 0, 0, 0);
    capRow->setSpacing(3);
    if (shortcuts) {
        for (const QString &cap : shortcuts->keyCaps(action)) {
            auto *keycap = new Keycap(cap, caps);
            keycap->setAccessibleName(QString());
            capRow->addWidget(keycap);
        }
        caps->setAccessibleName(shortcuts->spokenKeyCaps(action));
    }
    capRow->addStretch();
    layout->addWidget(caps, 0, Qt::AlignTop);
    layout->addWidget(DraftKit::label(12, MacBrand::palette().secondaryText, row, text), 1);
    return row;
}

// The first-use card lies over the whole empty editor: a press anywhere but on its button is
// meant for the editor below.
class HintCard : public QWidget
{
public:
    HintCard(QPlainTextEdit *editor, QWidget *parent) : QWidget(parent), m_editor(editor) {}

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        // A disabled editor cannot take the focus; the base class ignores the press, so it goes on
        // to the parent.
        if (!m_editor->isEnabled())
            return QWidget::mousePressEvent(event);
        // Moving the focus is enough: the card shows only over an empty draft, so there is no
        // caret position to work out from the press.
        m_editor->setFocus(Qt::MouseFocusReason);
        event->accept();
    }

private:
    QPlainTextEdit *m_editor;
};

} // namespace

DraftEditor::DraftEditor(MacModel &model, DraftEnvironment environment, QWidget *parent)
    : QWidget(parent), m_model(model), m_environment(environment)
{
    const MacBrand::Palette colours = MacBrand::palette();

    m_editor = new QPlainTextEdit(this);
    m_editor->setObjectName(u"mac.draft"_s);
    m_editor->setAccessibleName(u"draft"_s);
    m_editor->setFrameShape(QFrame::NoFrame);
    m_editor->setFont(TypeScale::font(15));
    // The editor is kept see-through so that the card drawn in paintEvent() is its background.
    m_editor->viewport()->setAutoFillBackground(false);
    m_editor->setAutoFillBackground(false);
    QPalette editorPalette = m_editor->palette();
    editorPalette.setColor(QPalette::Base, Qt::transparent);
    editorPalette.setColor(QPalette::Text, colours.ink);
    m_editor->setPalette(editorPalette);
    m_editor->installEventFilter(this);
    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = m_editor->toPlainText();
        // When takeDraft() has just put the model's text in, the two are equal and nothing is
        // written back.
        if (text != m_model.draft())
            m_model.setDraft(text);
    });

    m_placeholder = DraftKit::label(15, colours.secondaryText, this,
                                    u"say it, type it, or paste it. then shape it."_s);
    // Presses on the words reach the editor underneath.
    m_placeholder->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_live = new QScrollArea(this);
    m_live->setObjectName(u"mac.draft.live"_s);
    m_live->setAccessibleName(u"live transcript"_s);
    // Its words are selectable with the pointer; a Tab stop on the area itself shows nothing.
    m_live->setFocusPolicy(Qt::NoFocus);
    m_live->setFrameShape(QFrame::NoFrame);
    m_live->setWidgetResizable(true);
    m_live->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPalette livePalette = m_live->palette();
    livePalette.setColor(QPalette::Window, colours.surface);
    m_live->setPalette(livePalette);
    m_live->viewport()->setPalette(livePalette);
    // The editor is not hidden during a capture, so this layer has to be opaque, or the draft
    // would show through the transcript.
    m_live->viewport()->setAutoFillBackground(true);
    // The padding is the holder's: the scroll area sets the margins of the widget it holds.
    auto *liveHolder = new QWidget(m_live);
    auto *liveColumn = new QVBoxLayout(liveHolder);
    liveColumn->setContentsMargins(15, 15, 15, 15);
    m_liveText = DraftKit::label(15, colours.ink, liveHolder);
    m_liveText->setObjectName(u"mac.draft.liveText"_s);
    m_liveText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_liveText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    liveColumn->addWidget(m_liveText);
    liveColumn->addStretch();
    m_live->setWidget(liveHolder);

    m_footer = new QWidget(this);
    auto *footer = new QHBoxLayout(m_footer);
    footer->setContentsMargins(12, 6, 12, 6);
    footer->setSpacing(10);
    m_count = DraftKit::label(11, colours.secondaryText, m_footer);
    m_count->setObjectName(u"mac.draft.count"_s);
    m_count->setWordWrap(false);
    m_count->setFont(TypeScale::monospaced(11));
    footer->addWidget(m_count);
    auto *clear = new MacButton(u"clear…"_s, MacButton::Kind::quiet, false, m_footer);
    clear->setObjectName(u"mac.draft.clear"_s);
    clear->setFont(TypeScale::font(11));
    connect(clear, &QAbstractButton::clicked, this, &DraftEditor::clearRequested);
    m_clear = clear;
    footer->addWidget(m_clear);

    watchModel(model, this, [this] { refresh(); });
    // These two signals are not in watchModel()'s list. They refresh at once, while the watched
    // ones wait for the next turn of the event loop.
    connect(&model, &MacModel::draftChanged, this, [this] { refresh(); });
    connect(&model, &MacModel::liveTextChanged, this, [this] { refresh(); });
    if (environment.shortcuts)
        connect(environment.shortcuts, &MacShortcuts::bindingsChanged, this, [this] {
            // The key does not include the shortcuts, so it is cleared here to make rebuildHint()
            // replace the card with one that has the new caps.
            m_hintKey.clear();
            refresh();
        });
    // The signals report only later changes; this takes in the state the model already has.
    refresh();
}

QString DraftEditor::countText(const QString &draft)
{
    // The limit is on the QString size and is tested first, so an overlong draft is never walked
    // for its graphemes.
    if (draft.size() > maxDraftLength)
        return tooLongText.toString();
    return QLocale().toString(graphemeCount(draft)) + u" characters"_s;
}

bool DraftEditor::hintDue(const MacModel &model)
{
    return !model.hintDismissed() && model.draft().isEmpty() &&
           model.draftCaptureState() == CaptureState::idle;
}

QString DraftEditor::privacyLine(const MacModel &model)
{
    return (model.cloudSpeech() ? u"online listening sends your audio to OpenAI."_s
                                : u"your audio stays on this computer."_s) +
           u' ' +
           (model.processingMode() == DictationProcessingMode::ai
                ? u"AI rewrite sends text and limited nearby field context to OpenAI and adds "
                  "network wait."_s
                : u"so does the text: it is cleaned up here."_s);
}

QSize DraftEditor::minimumSizeHint() const
{
    // The hint card needs more height than the plain editor, so the minimum depends on the model.
    // refresh() calls updateGeometry() to make the layout ask again when that changes.
    return {200, hintDue(m_model) ? 216 : 110};
}

void DraftEditor::takeDraft()
{
    // Only a different text goes in: setting the same one would reset the caret and the undo
    // history under the user's typing.
    if (m_editor->toPlainText() != m_model.draft())
        m_editor->setPlainText(m_model.draft());
}

void DraftEditor::refresh()
{
    takeDraft();
    const bool capturing = m_model.draftCaptureState() != CaptureState::idle;
    const QString draft = m_model.draft();
    // Locked while an operation, a capture or the transform view is on. The hint card's mouse
    // handling reads this state too.
    m_editor->setEnabled(!m_model.busy() && !capturing && !m_model.showingTransform());

    // Has to come before the placeholder's line, which reads m_hint: the card and the placeholder
    // share the same space and must not show together.
    rebuildHint();
    m_placeholder->setVisible(!m_hint && draft.isEmpty() && !capturing);

    m_live->setVisible(capturing);
    if (capturing) {
        const QString live = m_model.liveText();
        const MacBrand::Palette colours = MacBrand::palette();
        m_liveText->setText(live.isEmpty() ? u"listening…"_s : live);
        setTextColour(m_liveText, live.isEmpty() ? colours.secondaryText : colours.ink);
    }

    m_count->setText(countText(draft));
    m_clear->setEnabled(!draft.isEmpty() && !m_model.busy() && !capturing &&
                        draft.size() <= maxDraftLength);
    updateGeometry();
    // The positions depend on what was just set: a new hint card has no place yet, and the
    // footer's width follows the count text.
    layoutLayers();
}

void DraftEditor::rebuildHint()
{
    if (!hintDue(m_model)) {
        DraftKit::discard(m_hint);
        m_hint = nullptr;
        m_hintKey.clear();
        return;
    }
    // The key holds what can change the card's words: the privacy line, and 1 or 0 for automatic
    // insertion. With the same key the card stays, and so does any focus on its button; switching
    // automatic insertion turns the last character from 0 to 1 and builds a new card.
    const QString key = privacyLine(m_model) + (m_model.automaticInsertion() ? u"1"_s : u"0"_s);
    if (m_hint && key == m_hintKey)
        return;
    DraftKit::discard(m_hint);
    m_hintKey = key;
    m_hint = makeHintCard();
    // A child made after its parent is on screen stays hidden until it is shown.
    m_hint->show();
}

QWidget *DraftEditor::makeHintCard()
{
    const MacShortcuts *shortcuts = m_environment.shortcuts;
    const MacBrand::Palette colours = MacBrand::palette();
    auto *card = new HintCard(m_editor, this);
    card->setObjectName(u"mac.draft.hint"_s);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(9);

    // Clicks on the words go to the card, which hands them to the editor.
    auto *words = new QWidget(card);
    words->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *wordsColumn = new QVBoxLayout(words);
    // The card reaches further left than its words, where "got it" starts.
    wordsColumn->setContentsMargins(hintButtonShift, 0, 0, 0);
    wordsColumn->setSpacing(9);
    QLabel *title = DraftKit::label(13, colours.ink, words, u"how this works"_s);
    title->setFont(TypeScale::font(13, QFont::DemiBold));
    wordsColumn->addWidget(title);
    using Action = MacShortcuts::Action;
    wordsColumn->addWidget(hintRow(
        shortcuts, Action::dictate,
        m_model.automaticInsertion() ? u"press and hold to talk. release to finish and insert."_s
                                     : u"press and hold to talk. release to finish in the draft."_s,
        words));
    wordsColumn->addWidget(
        hintRow(shortcuts, Action::dictate, u"double-tap to start or stop hands-free."_s, words));
    wordsColumn->addWidget(
        hintRow(shortcuts, Action::transform, u"rewrite the text you have selected."_s, words));
    QLabel *privacy = DraftKit::label(12, colours.secondaryText, words, privacyLine(m_model));
    privacy->setObjectName(u"mac.draft.hintPrivacy"_s);
    privacy->setContentsMargins(0, 2, 0, 0);
    wordsColumn->addWidget(privacy);
    column->addWidget(words);

    auto *gotIt = new MacButton(u"got it"_s, MacButton::Kind::quiet, false, card);
    gotIt->setObjectName(u"mac.draft.gotIt"_s);
    gotIt->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(gotIt, &QAbstractButton::clicked, this, [this] {
        // Once on this computer, whoever is signed in.
        m_model.defaults().setValue(QString(MacModel::hintDismissedKey), true);
        // The stored value above is for later runs; this one makes the present card go.
        // hintDismissedChanged goes through watchModel(), which queues the refresh, so the card is
        // not discarded while its own button is still handling the click.
        m_model.setHintDismissed(true);
    });
    // It starts at the card's edge, left of the words, so that its title lines up with them.
    auto *buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->addWidget(gotIt);
    buttonRow->addStretch();
    column->addLayout(buttonRow);
    // Made after the window, it would come last in Tab order: it reads after the editor.
    setTabOrder(m_editor, gotIt);
    column->addStretch();
    return card;
}

// Places every layer by hand, since they overlap and no layout could hold them. It runs after each
// refresh and each resize.
void DraftEditor::layoutLayers()
{
    const QRect box = rect();
    m_editor->setGeometry(box.adjusted(10, 10, -10, -footerHeight));
    // The width is held at 0 or more for a box narrower than the two margins of 15. The height
    // follows from how the words wrap: a box 200 wide gives them 170.
    m_placeholder->setGeometry(15, 18, std::max(0, box.width() - 30),
                               m_placeholder->heightForWidth(std::max(0, box.width() - 30)));
    // The card starts at 15 - 12 = 3 and insets its words by 12, so they begin at 15, in line with
    // the placeholder.
    if (m_hint)
        m_hint->setGeometry(box.adjusted(15 - hintButtonShift, 16, -15, -footerHeight));
    // One pixel in on each side, so that the box's hairline stays visible round the transcript.
    m_live->setGeometry(box.adjusted(1, 1, -1, -1));
    // Cut to the box's rounded shape, so that its fill and scroll bar keep the box's corners.
    m_live->setMask(
        QRegion(MacBrand::cardShape(QRectF(m_live->rect())).toFillPolygon().toPolygon()));
    const QSize footer = m_footer->sizeHint();
    // QRect::right() is the last pixel inside, not the edge: in a box 400 wide, a footer 120 wide
    // starts at 399 - 120 - 8 = 271.
    m_footer->setGeometry(box.right() - footer.width() - 8, box.bottom() - footer.height() - 2,
                          footer.width(), footer.height());
    // The order of these calls is the stacking order, lowest first. A card built later would
    // otherwise lie above the transcript and the footer; the footer comes last so that the
    // transcript does not cover the count.
    m_placeholder->raise();
    if (m_hint)
        m_hint->raise();
    m_live->raise();
    m_footer->raise();
}

void DraftEditor::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const MacBrand::Palette colours = MacBrand::palette();
    // Half a pixel in, the one-pixel line falls on whole pixels and is not cut off at the widget's
    // edge.
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.fillPath(MacBrand::cardShape(bounds), colours.surface);
    painter.setPen(QPen(colours.hairline, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(MacBrand::cardShape(bounds));
}

bool DraftEditor::eventFilter(QObject *watched, QEvent *event)
{
    // Tab is a character of the draft; Ctrl+Tab leaves it, so that the keyboard is never caught.
    if (watched == m_editor && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
            (key->modifiers() & Qt::ControlModifier)) {
            // Shift+Tab can arrive as Backtab or as Tab with Shift held; both go backwards.
            const bool forward =
                key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
            // True when the focus moved, which stops the event before the editor sees it;
            // otherwise the key goes on to the editor.
            return forward ? focusNextChild() : focusPreviousChild();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void DraftEditor::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutLayers();
}

} // namespace talmora
