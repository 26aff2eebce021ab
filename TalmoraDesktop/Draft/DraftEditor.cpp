#include "Draft/DraftEditor.h"

#include "Brand/Brand.h"
#include "Brand/Pieces.h"
#include "Brand/TypeScale.h"
#include "ChoiceViews/ModelWatch.h"
#include "Defaults.h"
#include "Desktop/Shortcuts.h"
#include "Model/AppModel.h"
#include "Model/AppModelKeys.h"
#include "Model/AppModelSupport.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

namespace {

using CaptureState = AppModel::CaptureState;
using ShortcutAction = Shortcuts::Action;

constexpr int footerHeight = 32;
// How far "got it" starts left of the hint's words, so that its title lines up with them.
constexpr int hintButtonShift = 12;
// The shortcut each row of the hint card shows, in the rows' order.
constexpr ShortcutAction hintRowActions[] = {ShortcutAction::dictate, ShortcutAction::dictate,
                                             ShortcutAction::transform};

qsizetype graphemeCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

// One row of the hint card: the key caps of a shortcut, read as one element and filled as the
// bindings change, and its text.
QLabel *hintRow(const QString &text, QList<QWidget *> &caps, QWidget *parent)
{
    auto *row = new QWidget(parent);
    QHBoxLayout *layout = Pieces::row(row, 10);
    auto *keys = new QWidget(row);
    keys->setFixedWidth(112);
    Pieces::row(keys, 3);
    caps.append(keys);
    layout->addWidget(keys, 0, Qt::AlignTop);
    QLabel *words = Pieces::label(text, TypeScale::font(TypeScale::callout),
                                  Brand::palette().secondaryText, true, row);
    layout->addWidget(words, 1);
    parent->layout()->addWidget(row);
    return words;
}

void fillKeycaps(QWidget &keys, const Shortcuts *shortcuts, ShortcutAction action)
{
    QLayout *row = keys.layout();
    while (QLayoutItem *item = row->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (shortcuts) {
        for (const QString &cap : shortcuts->keyCaps(action)) {
            auto *keycap = new Keycap(cap, &keys);
            keycap->setAccessibleName(QString());
            row->addWidget(keycap);
        }
        keys.setAccessibleName(shortcuts->spokenKeyCaps(action));
    }
    static_cast<QHBoxLayout *>(row)->addStretch();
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
        if (!m_editor->isEnabled())
            return QWidget::mousePressEvent(event);
        m_editor->setFocus(Qt::MouseFocusReason);
        event->accept();
    }

private:
    QPlainTextEdit *m_editor;
};

} // namespace

DraftEditor::DraftEditor(AppModel &model, DraftEnvironment environment, QWidget *parent)
    : QWidget(parent), m_model(model), m_environment(environment)
{
    const Brand::Palette colours = Brand::palette();

    m_editor = new QPlainTextEdit(this);
    m_editor->setObjectName(u"mac.draft"_s);
    m_editor->setAccessibleName(u"draft"_s);
    m_editor->setFrameShape(QFrame::NoFrame);
    m_editor->setFont(TypeScale::font(TypeScale::headline));
    m_editor->viewport()->setAutoFillBackground(false);
    m_editor->setAutoFillBackground(false);
    QPalette editorPalette = m_editor->palette();
    editorPalette.setColor(QPalette::Base, Qt::transparent);
    editorPalette.setColor(QPalette::Text, colours.ink);
    m_editor->setPalette(editorPalette);
    m_editor->installEventFilter(this);
    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = m_editor->toPlainText();
        if (text != m_model.draft())
            m_model.setDraft(text);
    });

    // The layers lie over the editor in the order they are made.
    m_placeholder =
        Pieces::label(u"say it, type it, or paste it. then shape it."_s,
                      TypeScale::font(TypeScale::headline), colours.secondaryText, true, this);
    m_placeholder->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_hint = makeHintCard();
    makeLiveTranscript();

    m_footer = new QWidget(this);
    QHBoxLayout *footer = Pieces::row(m_footer, 10, QMargins(12, 6, 12, 6));
    m_count = Pieces::label(QString(), TypeScale::monospaced(TypeScale::caption),
                            colours.secondaryText, false, m_footer);
    m_count->setObjectName(u"mac.draft.count"_s);
    footer->addWidget(m_count);
    auto *clear = new BrandButton(u"clear…"_s, BrandButton::Kind::quiet, false, m_footer);
    clear->setObjectName(u"mac.draft.clear"_s);
    clear->setFont(TypeScale::font(TypeScale::caption));
    connect(clear, &QAbstractButton::clicked, this, &DraftEditor::clearRequested);
    m_clear = clear;
    footer->addWidget(m_clear);

    watchModel(model, this, [this] { refresh(); });
    connect(&model, &AppModel::draftChanged, this, [this] { refreshDraft(); });
    connect(&model, &AppModel::liveTextChanged, this, [this] { refreshLive(); });
    if (environment.shortcuts)
        connect(environment.shortcuts, &Shortcuts::bindingsChanged, this,
                [this] { refreshHintKeys(); });
    refreshHintKeys();
    refresh();
}

void DraftEditor::makeLiveTranscript()
{
    const Brand::Palette colours = Brand::palette();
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
    m_live->viewport()->setAutoFillBackground(true);
    // The padding is the holder's: the scroll area sets the margins of the widget it holds.
    auto *liveHolder = new QWidget(m_live);
    QVBoxLayout *liveColumn = Pieces::column(liveHolder, 6, QMargins(15, 15, 15, 15));
    m_liveText = Pieces::label(QString(), TypeScale::font(TypeScale::headline), colours.ink, true,
                               liveHolder);
    m_liveText->setObjectName(u"mac.draft.liveText"_s);
    m_liveText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_liveText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    liveColumn->addWidget(m_liveText);
    liveColumn->addStretch();
    m_live->setWidget(liveHolder);
    styleLiveScrollBar();
}

void DraftEditor::styleLiveScrollBar()
{
    // The desktop's style draws the bar in the desktop's colours, light on the dark palette: it
    // takes the box's instead, and keeps clear of the box's rounded corners.
    const Brand::Palette colours = Brand::palette();
    const QColor handle = colours.fieldBorder;
    m_live->verticalScrollBar()->setStyleSheet(
        u"QScrollBar:vertical{background:%1;width:9px;margin:14px 3px 14px 0;}"
        "QScrollBar::handle:vertical{background:rgba(%2,%3,%4,50%);border-radius:3px;"
        "min-height:24px;}"
        "QScrollBar::add-line:vertical,QScrollBar::sub-line:vertical{height:0;}"
        "QScrollBar::add-page:vertical,QScrollBar::sub-page:vertical{background:none;}"_s.arg(
            colours.surface.name(), QString::number(handle.red()), QString::number(handle.green()),
            QString::number(handle.blue())));
}

QString DraftEditor::countText(const QString &draft)
{
    if (draft.size() > maxDraftLength)
        return tooLongText.toString();
    return QLocale().toString(graphemeCount(draft)) + u" characters"_s;
}

bool DraftEditor::hintDue(const AppModel &model)
{
    return !model.hintDismissed() && model.draft().isEmpty() &&
           model.draftCaptureState() == CaptureState::idle;
}

QString DraftEditor::privacyLine(const AppModel &model)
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
    return {200, hintDue(m_model) ? 216 : 110};
}

void DraftEditor::refreshDraft()
{
    // Only a different text goes in: setting the same one would reset the caret and the undo
    // history under the user's typing.
    if (m_editor->toPlainText() != m_model.draft())
        m_editor->setPlainText(m_model.draft());
    const QString &draft = m_model.draft();
    m_count->setText(countText(draft));
    const bool capturing = m_model.draftCaptureState() != CaptureState::idle;
    m_clear->setEnabled(!draft.isEmpty() && !m_model.busy() && !capturing &&
                        draft.size() <= maxDraftLength);
    placeFooter();
    refreshHint();
}

void DraftEditor::refresh()
{
    const bool capturing = m_model.draftCaptureState() != CaptureState::idle;
    enableEditor(!m_model.busy() && !capturing && !m_model.showingTransform());
    m_live->setVisible(capturing);
    refreshLive();
    refreshDraft();
}

void DraftEditor::enableEditor(bool enabled)
{
    // Its own setting, whatever the window around it says.
    if (enabled == !m_editor->testAttribute(Qt::WA_ForceDisabled))
        return;
    QWidget *window = m_editor->window();
    if (!enabled) {
        m_focusLent = window->focusWidget() == m_editor;
        m_editor->setEnabled(false);
        m_focusLentTo = window->focusWidget();
        return;
    }
    m_editor->setEnabled(true);
    // Back to the editor, caret and all, unless the user has put the focus elsewhere meanwhile.
    if (m_focusLent && window->focusWidget() == m_focusLentTo.data())
        m_editor->setFocus(Qt::OtherFocusReason);
    m_focusLent = false;
}

void DraftEditor::refreshLive()
{
    if (!m_live->isVisibleTo(this))
        return;
    const QString live = m_model.liveText();
    const Brand::Palette colours = Brand::palette();
    m_liveText->setText(live.isEmpty() ? u"listening…"_s : live);
    Pieces::setColour(*m_liveText, live.isEmpty() ? colours.secondaryText : colours.ink);
}

void DraftEditor::refreshHint()
{
    const bool due = hintDue(m_model);
    if (due) {
        m_hintHold->setText(m_model.automaticInsertion()
                                ? u"press and hold to talk. release to finish and insert."_s
                                : u"press and hold to talk. release to finish in the draft."_s);
        m_hintPrivacy->setText(privacyLine(m_model));
    }
    m_hint->setVisible(due);
    m_placeholder->setVisible(!due && m_model.draft().isEmpty() &&
                              m_model.draftCaptureState() == CaptureState::idle);
    if (due == m_hintShown)
        return;
    m_hintShown = due;
    // The box needs the card's height while the card shows.
    updateGeometry();
}

void DraftEditor::refreshHintKeys()
{
    for (qsizetype row = 0; row < m_hintCaps.size(); ++row)
        fillKeycaps(*m_hintCaps[row], m_environment.shortcuts, hintRowActions[row]);
}

QWidget *DraftEditor::makeHintCard()
{
    const Brand::Palette colours = Brand::palette();
    auto *card = new HintCard(m_editor, this);
    card->setObjectName(u"mac.draft.hint"_s);
    card->hide();
    QVBoxLayout *column = Pieces::column(card, 9);

    // Clicks on the words go to the card, which hands them to the editor.
    auto *words = new QWidget(card);
    words->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The card reaches further left than its words, where "got it" starts.
    QVBoxLayout *wordsColumn = Pieces::column(words, 9, QMargins(hintButtonShift, 0, 0, 0));
    wordsColumn->addWidget(Pieces::label(u"how this works"_s,
                                         TypeScale::font(TypeScale::body, QFont::DemiBold),
                                         colours.ink, true, words));
    m_hintHold = hintRow(QString(), m_hintCaps, words);
    hintRow(u"double-tap to start or stop hands-free."_s, m_hintCaps, words);
    hintRow(u"rewrite the text you have selected."_s, m_hintCaps, words);
    m_hintPrivacy = Pieces::label(QString(), TypeScale::font(TypeScale::callout),
                                  colours.secondaryText, true, words);
    m_hintPrivacy->setObjectName(u"mac.draft.hintPrivacy"_s);
    m_hintPrivacy->setContentsMargins(0, 2, 0, 0);
    wordsColumn->addWidget(m_hintPrivacy);
    column->addWidget(words);

    auto *gotIt = new BrandButton(u"got it"_s, BrandButton::Kind::quiet, false, card);
    gotIt->setObjectName(u"mac.draft.gotIt"_s);
    gotIt->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(gotIt, &QAbstractButton::clicked, this, [this] {
        // Once on this computer, whoever is signed in.
        m_model.defaults().setValue(QString(hintDismissedKey), true);
        m_model.setHintDismissed(true);
    });
    // It starts at the card's edge, left of the words, so that its title lines up with them.
    column->addWidget(gotIt, 0, Qt::AlignLeft);
    column->addStretch();
    return card;
}

void DraftEditor::layoutLayers()
{
    const QRect box = rect();
    m_editor->setGeometry(box.adjusted(10, 10, -10, -footerHeight));
    m_placeholder->setGeometry(15, 18, std::max(0, box.width() - 30),
                               m_placeholder->heightForWidth(std::max(0, box.width() - 30)));
    m_hint->setGeometry(box.adjusted(15 - hintButtonShift, 16, -15, -footerHeight));
    m_live->setGeometry(box.adjusted(1, 1, -1, -1));
    // Cut to the box's rounded shape, so that its fill and scroll bar keep the box's corners.
    m_live->setMask(QRegion(Brand::cardShape(QRectF(m_live->rect())).toFillPolygon().toPolygon()));
    placeFooter();
}

void DraftEditor::placeFooter()
{
    const QRect box = rect();
    const QSize footer = m_footer->sizeHint();
    m_footer->setGeometry(box.right() - footer.width() - 8, box.bottom() - footer.height() - 2,
                          footer.width(), footer.height());
}

void DraftEditor::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The window hears of the appearance's change; the palette's change reaches the box.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        styleLiveScrollBar();
}

void DraftEditor::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Brand::Palette colours = Brand::palette();
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.fillPath(Brand::cardShape(bounds), colours.surface);
    painter.setPen(QPen(colours.hairline, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(Brand::cardShape(bounds));
}

bool DraftEditor::eventFilter(QObject *watched, QEvent *event)
{
    // Tab is a character of the draft; Ctrl+Tab leaves it, so that the keyboard is never caught.
    if (watched == m_editor && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
            (key->modifiers() & Qt::ControlModifier)) {
            const bool forward =
                key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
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
