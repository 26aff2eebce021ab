// The screenshot reply page's elements, top to bottom, and their colours.
#include "ScreenshotReply/ScreenshotReplyView.h"

#include "Brand/Brand.h"
#include "Brand/SettingsKit.h"
#include "Brand/TypeScale.h"
#include "ScreenshotReply/ScreenshotImageArea.h"
#include "ScreenshotReply/ScreenshotInstructionsField.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

namespace {

using Tone = SettingsKit::Tone;

// The layout installed here has to stay a QHBoxLayout: the builders below fetch it with layout()
// and static_cast it to that type without a check. Its margins are zeroed so that nested rows line
// up with the page's own padding.
QWidget *row(QWidget *parent)
{
    auto *holder = new QWidget(parent);
    auto *layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    return holder;
}

} // namespace

// Adds the sections to one vertical layout in the order they appear on screen. It is meant to run
// once per view, since a widget takes a single layout and a second run would create every child
// again.
void ScreenshotReplyView::build()
{
    setFixedWidth(pageWidth);
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(padding, padding, padding, padding);
    page->setSpacing(spacing);

    // AlignLeft keeps the title at its own width; without an alignment the layout would stretch it
    // over the whole page.
    page->addWidget(new StyledText(u"reply from a screenshot"_s, TypeScale::title, this), 0,
                    Qt::AlignLeft);
    page->addWidget(SettingsKit::label(u"pick a screenshot of the chat and talmora drafts your "
                                       u"reply. you send it yourself."_s,
                                       TypeScale::font(TypeScale::body), Tone::muted, this));
    m_imageArea = new ScreenshotImageArea(this);
    page->addWidget(m_imageArea);
    page->addWidget(buildImageButtons());
    page->addWidget(buildWindowRow());
    page->addWidget(buildIntentRow());
    page->addWidget(buildInstructions());
    page->addWidget(buildConsent());
    page->addWidget(SettingsKit::label(u"it needs the image to tell who said what."_s,
                                       TypeScale::font(TypeScale::caption), Tone::muted, this));
    // This line and the message line below start empty and are kept in members, because their
    // texts are not known while the page is being built.
    m_problemLine =
        SettingsKit::label(QString(), TypeScale::font(TypeScale::body), Tone::alarm, this);
    m_problemLine->setObjectName(u"mac.screenshot.problem"_s);
    page->addWidget(m_problemLine);
    m_messageLine =
        SettingsKit::label(QString(), TypeScale::font(TypeScale::caption), Tone::muted, this);
    m_messageLine->setObjectName(u"mac.screenshot.message"_s);
    page->addWidget(m_messageLine);
    page->addWidget(buildActions());
    // The page starts with an empty window list, handed over only now that buildImageButtons and
    // buildWindowRow have created the picker and its buttons.
    setWindows({});
    applyColours();
}

// Only the window button is kept in a member; the other two are reached through their connections
// alone and live as long as their parent row. The stretch at the end takes the spare width, so the
// buttons stay together on the left.
QWidget *ScreenshotReplyView::buildImageButtons()
{
    QWidget *buttons = row(this);
    auto *layout = static_cast<QHBoxLayout *>(buttons->layout());
    auto *choose = new BrandButton(u"choose image…"_s, BrandButton::Kind::outline, false, buttons);
    connect(choose, &QAbstractButton::clicked, this, &ScreenshotReplyView::chooseImage);
    auto *paste = new BrandButton(u"paste image"_s, BrandButton::Kind::outline, false, buttons);
    connect(paste, &QAbstractButton::clicked, this, &ScreenshotReplyView::pasteImage);
    m_chooseWindow =
        new BrandButton(u"choose a window…"_s, BrandButton::Kind::outline, false, buttons);
    connect(m_chooseWindow, &QAbstractButton::clicked, this, &ScreenshotReplyView::loadWindows);
    layout->addWidget(choose);
    layout->addWidget(paste);
    layout->addWidget(m_chooseWindow);
    layout->addStretch(1);
    return buttons;
}

QWidget *ScreenshotReplyView::buildWindowRow()
{
    m_windowRow = row(this);
    auto *layout = static_cast<QHBoxLayout *>(m_windowRow->layout());
    m_windowPicker = new QComboBox(m_windowRow);
    m_windowPicker->setAccessibleName(u"window"_s);
    m_windowPicker->setObjectName(u"mac.screenshot.window"_s);
    // The picker's width follows a fixed length of 24 characters instead of its longest entry, so
    // a long entry cannot push the row past the fixed page width. The stretch factor given to it
    // below still lets it fill what the button leaves.
    m_windowPicker->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_windowPicker->setMinimumContentsLength(24);
    // With nothing selected, currentData() is an invalid QVariant and value<quint64>() gives 0, so
    // 0 in m_selectedWindow means no window. The signal reports a change of index only: new data
    // set on the current item would not arrive here. The member is updated before refresh() runs.
    connect(m_windowPicker, &QComboBox::currentIndexChanged, this, [this] {
        m_selectedWindow = m_windowPicker->currentData().value<quint64>();
        refresh();
    });
    m_captureWindow = new BrandButton(u"capture selected window"_s, BrandButton::Kind::outline,
                                      false, m_windowRow);
    connect(m_captureWindow, &QAbstractButton::clicked, this,
            &ScreenshotReplyView::captureSelectedWindow);
    layout->addWidget(m_windowPicker, 1);
    layout->addWidget(m_captureWindow);
    return m_windowRow;
}

QWidget *ScreenshotReplyView::buildIntentRow()
{
    QWidget *picker = row(this);
    auto *layout = static_cast<QHBoxLayout *>(picker->layout());
    layout->addWidget(SettingsKit::label(u"kind of reply"_s, TypeScale::font(TypeScale::body),
                                         Tone::ink, picker));
    m_intentPicker = new QComboBox(picker);
    m_intentPicker->setAccessibleName(u"kind of reply"_s);
    m_intentPicker->setObjectName(u"mac.screenshot.intent"_s);
    // The picker is filled before its signal is connected. Adding the first item selects it, and
    // that automatic change must not reach the lambda, so m_intent keeps its earlier value until
    // the selection changes later.
    for (const ReplyIntent intent : ReplyIntent::allCases())
        m_intentPicker->addItem(intent.toRaw(), int(intent));
    // The case is read from the item's data and not from its index, so the order of allCases()
    // need not match the numeric values.
    connect(m_intentPicker, &QComboBox::currentIndexChanged, this,
            [this] { m_intent = ReplyIntent::Value(m_intentPicker->currentData().toInt()); });
    layout->addWidget(m_intentPicker);
    layout->addStretch(1);
    return picker;
}

QWidget *ScreenshotReplyView::buildInstructions()
{
    auto *block = new QWidget(this);
    auto *layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    const QFont labelFont = TypeScale::monospaced(TypeScale::caption, QFont::Medium);
    layout->addWidget(
        SettingsKit::label(u"reply instructions (optional)"_s, labelFont, Tone::muted, block));
    m_instructions = new ScreenshotInstructionsField(block);
    // textEdited is emitted for the user's typing but not for setText(), so code that fills or
    // clears the field has to update m_gist itself. The text is kept as typed, without trimming.
    connect(m_instructions->field(), &QLineEdit::textEdited, this,
            [this](const QString &text) { m_gist = text; });
    layout->addWidget(m_instructions);
    return block;
}

// One title serves as both the visible label and the switch's accessible name, so the two cannot
// drift apart. The label's stretch factor pushes the switch to the right edge.
QWidget *ScreenshotReplyView::buildConsent()
{
    QWidget *consent = row(this);
    auto *layout = static_cast<QHBoxLayout *>(consent->layout());
    const QString title = u"let talmora send this image to OpenAI"_s;
    layout->addWidget(
        SettingsKit::label(title, TypeScale::font(TypeScale::body), Tone::ink, consent), 1);
    m_consent = new Switch(consent);
    m_consent->setObjectName(u"mac.screenshot.consent"_s);
    m_consent->setAccessibleName(title);
    // clicked, unlike toggled, is not emitted by setChecked(), so setting the switch from code
    // does not run switchConsent as if the user had agreed.
    connect(m_consent, &QAbstractButton::clicked, this, &ScreenshotReplyView::switchConsent);
    layout->addWidget(m_consent, 0, Qt::AlignVCenter);
    return consent;
}

// The stretch between the two buttons holds cancel at the left edge and generate at the right.
QWidget *ScreenshotReplyView::buildActions()
{
    QWidget *actions = row(this);
    auto *layout = static_cast<QHBoxLayout *>(actions->layout());
    auto *cancelButton = new BrandButton(u"cancel"_s, BrandButton::Kind::outline, false, actions);
    cancelButton->setObjectName(u"mac.screenshot.cancel"_s);
    connect(cancelButton, &QAbstractButton::clicked, this, &ScreenshotReplyView::cancel);
    m_generate = new BrandButton(u"generate reply"_s, BrandButton::Kind::accent, false, actions);
    m_generate->setObjectName(u"mac.screenshot.generate"_s);
    connect(m_generate, &QAbstractButton::clicked, this, &ScreenshotReplyView::generate);
    layout->addWidget(cancelButton);
    layout->addStretch(1);
    layout->addWidget(m_generate);
    return actions;
}

// Dereferences m_instructions, so it can run only after buildInstructions has created the field;
// build() therefore calls it last.
void ScreenshotReplyView::applyColours()
{
    SettingsKit::applyAppearance(this);
    m_instructions->applyColours();
}

} // namespace talmora
