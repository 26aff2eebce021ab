/*
 * Lays out the draft's buttons in one row, with a spinner and "cancel" while the model is busy,
 * and a message saying what stands in the way of a rewrite. Button presses go to the model, or to
 * the operation controller for "cancel"; changes come back through the two watchers into
 * refresh(), which sets states and texts from the model. refresh() and a resize both end in
 * placeBlocker(), which moves the message under the row when the toolbar is too narrow for both.
 */
#include "Draft/DraftToolbar.h"

#include "Brand/Brand.h"
#include "Brand/Pieces.h"
#include "Brand/Spinner.h"
#include "Brand/TypeScale.h"
#include "ChoiceViews/ModelWatch.h"
#include "Model/OperationControls.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

namespace {

using Readiness = AppModel::RewriteReadiness;

BrandButton *toolButton(const QString &title, BrandButton::Kind kind, const QString &name,
                        const QString &help, QWidget *parent)
{
    auto *button = new BrandButton(title, kind, false, parent);
    button->setObjectName(name);
    button->setToolTip(help);
    // Fixed to the size hint, so spare width goes to the row's stretch instead of widening the
    // buttons.
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return button;
}

} // namespace

DraftToolbar::DraftToolbar(AppModel &model, DraftEnvironment environment, QWidget *parent)
    : QWidget(parent), m_model(model), m_environment(environment)
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(6);
    m_row = new QHBoxLayout;
    m_row->setSpacing(10);
    m_column->addLayout(m_row);
    using Kind = BrandButton::Kind;

    m_rewrite = toolButton(u"preview rewrite"_s, Kind::quiet, u"mac.rewrite"_s,
                           u"preview this draft in the active format before applying it. sends "
                           "text to OpenAI and adds network wait. Ctrl+R"_s,
                           this);
    connect(m_rewrite, &QAbstractButton::clicked, this, [this] { m_model.transformDraft(); });
    m_row->addWidget(m_rewrite);
    m_improve = toolButton(u"improve…"_s, Kind::quiet, u"mac.transform.open"_s,
                           u"other ways to rewrite this draft Ctrl+Shift+T"_s, this);
    connect(m_improve, &QAbstractButton::clicked, this,
            [this] { m_model.prepareDraftTransform(); });
    m_row->addWidget(m_improve);

    m_progress = new Spinner(this);
    m_progress->setObjectName(u"mac.draft.progress"_s);
    m_progress->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_row->addWidget(m_progress);
    m_cancel = toolButton(u"cancel"_s, Kind::quiet, u"mac.draft.cancel"_s, QString(), this);
    connect(m_cancel, &QAbstractButton::clicked, this, [this] {
        // The environment may carry no controller; a press then does nothing.
        if (m_environment.operations)
            m_environment.operations->cancel(false);
    });
    m_row->addWidget(m_cancel);

    m_blockerRow = new QWidget(this);
    auto *blockerLayout = new QHBoxLayout(m_blockerRow);
    blockerLayout->setContentsMargins(0, 0, 0, 0);
    blockerLayout->setSpacing(6);
    m_blockerText = Pieces::label(QString(), TypeScale::font(TypeScale::callout),
                                  Brand::palette().secondaryText, false, m_blockerRow);
    m_blockerText->setObjectName(u"mac.draft.blocker"_s);
    blockerLayout->addWidget(m_blockerText);
    m_blockerAction =
        toolButton(QString(), Kind::quiet, u"mac.draft.blockerAction"_s, QString(), m_blockerRow);
    m_blockerAction->setFont(TypeScale::font(TypeScale::callout));
    // One handler serves both titles that blocker() can give, "privacy" and "account".
    connect(m_blockerAction, &QAbstractButton::clicked, this,
            [this] { m_model.showAccountSettings(); });
    blockerLayout->addWidget(m_blockerAction);
    m_row->addWidget(m_blockerRow);

    // The stretch takes the spare width, which keeps copy and insert at the far end of the row.
    m_row->addStretch();
    m_copy =
        toolButton(u"copy"_s, Kind::outline, u"mac.copy"_s, u"copy the draft Ctrl+Shift+C"_s, this);
    connect(m_copy, &QAbstractButton::clicked, this, [this] { m_model.copyResult(); });
    m_row->addWidget(m_copy);
    // One button whose kind follows whether an insertion can run.
    m_insert = toolButton(u"insert"_s, Kind::outline, u"mac.insert"_s, QString(), this);
    connect(m_insert, &QAbstractButton::clicked, this, [this] { m_model.insertDraft(); });
    m_row->addWidget(m_insert);

    watchModel(model, this, [this] { refresh(); });
    watchDraftEmptiness(model, this, [this] { refresh(); });
    refresh();
}

// Pairs the model's text for a readiness with the title of the button that helps. No text means no
// blocker at all; a text without a title shows as a message alone. For example, noConsent with a
// text gives that text and "privacy", while signedOut gives its text and "account".
std::optional<DraftToolbar::Blocker> DraftToolbar::blocker(AppModel::RewriteReadiness readiness)
{
    const std::optional<QString> text = AppModel::readinessText(readiness);
    if (!text)
        return std::nullopt;
    switch (readiness) {
    case Readiness::empty:
    case Readiness::ready:
        return Blocker{*text, std::nullopt};
    case Readiness::noConsent:
        return Blocker{*text, u"privacy"_s};
    // These three leave the switch for the shared "account" result below it.
    case Readiness::signedOut:
    case Readiness::unverified:
    case Readiness::inactive:
        break;
    }
    return Blocker{*text, u"account"_s};
}

bool DraftToolbar::canOpenRewrites(const AppModel &model)
{
    return !model.busy() && model.captureState() == AppModel::CaptureState::idle &&
           !model.draft().isEmpty() && !model.showingTransform();
}

void DraftToolbar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeBlocker();
}

// Decides whether the message fits beside the buttons. With a spacing of 10, a message 150 wide
// needs 160; if the row holding it asks for 500, the buttons alone take 340. At a toolbar width of
// 450 the message moves below. The row then asks for 340, the sum is 500 again, and the message
// stays below until the width reaches 500, so the two places do not alternate.
void DraftToolbar::placeBlocker()
{
    const bool inRow = m_row->indexOf(m_blockerRow) >= 0;
    // Asks about visibility relative to the toolbar, so the answer also holds before the toolbar
    // itself is on screen.
    const bool shown = m_blockerRow->isVisibleTo(this);
    const int blockerWidth = m_blockerRow->sizeHint().width() + m_row->spacing();
    // A hidden message adds nothing to the row's size hint, so its width is subtracted only when
    // it is both in the row and shown.
    const int buttonsWidth = m_row->sizeHint().width() - (inRow && shown ? blockerWidth : 0);
    const bool fits = buttonsWidth + blockerWidth <= width();
    if (fits == inRow)
        return;
    if (fits) {
        m_column->removeWidget(m_blockerRow);
        // Directly after "cancel" and so ahead of the stretch, where the constructor first put it.
        m_row->insertWidget(m_row->indexOf(m_cancel) + 1, m_blockerRow);
    } else {
        m_row->removeWidget(m_blockerRow);
        m_column->addWidget(m_blockerRow);
    }
}

void DraftToolbar::refresh()
{
    const bool capturing = m_model.draftCaptureState() != AppModel::CaptureState::idle;
    const bool busy = m_model.busy();
    m_rewrite->setEnabled(m_model.canTransformDraft());
    m_improve->setEnabled(canOpenRewrites(m_model));
    m_progress->setVisible(busy);
    m_cancel->setVisible(busy);

    // While busy or capturing, no reason is given, whatever the model's readiness.
    const std::optional<Blocker> shown =
        busy || capturing ? std::nullopt : blocker(m_model.draftTransformBlocker());
    m_blockerRow->setVisible(shown.has_value());
    if (shown) {
        m_blockerText->setText(shown->message);
        m_blockerAction->setVisible(shown->actionTitle.has_value());
        m_blockerAction->setText(shown->actionTitle.value_or(QString()));
    }

    m_copy->setEnabled(!m_model.draft().isEmpty());
    const bool canInsert = m_model.canInsertDraft();
    m_insert->setKind(canInsert ? BrandButton::Kind::accent : BrandButton::Kind::outline);
    m_insert->setEnabled(canInsert);
    const std::optional<QString> &target = m_model.targetName();
    // With a target named Notes the text handed on is "insert into Notes Ctrl+Return"; without a
    // target it speaks of the app dictated from.
    m_insert->setToolTip(Brand::exactText(
        (target ? u"insert into "_s + *target : u"insert into the app you dictated from"_s) +
        u" Ctrl+Return"_s));
    // Comes last because the fit depends on the visibility and texts set above.
    placeBlocker();
}

} // namespace talmora
