/*
 * Lays out a problem line with fix buttons below it and keeps both in step with the model. One
 * flag, set at construction, picks both the question asked of the model and the setter a button
 * calls: the destination-aware ones, or the plain processing mode. A click changes only the model;
 * the widget follows when a watched signal calls refresh().
 */
#include "ChoiceViews/DictationRouteProblem.h"

#include "Brand/Brand.h"
#include "Brand/Pieces.h"
#include "Brand/TypeScale.h"
#include "ChoiceViews/DictationRouteView.h"
#include "ChoiceViews/ModelWatch.h"
#include "Model/AppModel.h"
#include "WritingChoices/DictationRoute.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

DictationRouteProblem::DictationRouteProblem(AppModel &model, bool destinationAware,
                                             QWidget *parent)
    : QWidget(parent), m_model(model), m_destinationAware(destinationAware)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    m_problem = Pieces::label(QString(), TypeScale::font(TypeScale::callout),
                              Brand::palette().alert, true, this);
    m_problem->setObjectName(u"mac.route.problem"_s);
    column->addWidget(m_problem);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    m_useAI = new BrandButton(QString(), BrandButton::Kind::quiet, false, this);
    m_useAI->setObjectName(u"mac.route.useAI"_s);
    connect(m_useAI, &QAbstractButton::clicked, this, [this] { useAI(); });
    m_resolve = new BrandButton(Brand::literalAmpersands(u"account & privacy"_s),
                                BrandButton::Kind::quiet, false, this);
    m_resolve->setObjectName(u"mac.route.resolve"_s);
    connect(m_resolve, &QAbstractButton::clicked, this, [this] { m_model.showAccountSettings(); });
    m_useLocal = new BrandButton(QString(), BrandButton::Kind::quiet, false, this);
    m_useLocal->setObjectName(u"mac.route.useLocal"_s);
    connect(m_useLocal, &QAbstractButton::clicked, this, [this] { useLocal(); });
    buttons->addWidget(m_useAI);
    buttons->addWidget(m_resolve);
    buttons->addWidget(m_useLocal);
    buttons->addStretch();
    column->addLayout(buttons);

    // watchModel() does not connect to draftChanged, so a draft turning empty or non-empty needs
    // its own watch. Neither calls back at once, hence the direct refresh() that sets the first
    // state.
    watchModel(model, this, [this] { refresh(); });
    watchDraftEmptiness(model, this, [this] { refresh(); });
    refresh();
}

std::optional<QString> DictationRouteProblem::problem(AppModel &model, bool destinationAware)
{
    return destinationAware ? model.rewriteBlockedReason() : model.writingRouteProblem();
}

void DictationRouteProblem::refresh()
{
    const std::optional<QString> text = problem(m_model, m_destinationAware);
    // With no problem the function ends after hiding the widget, and the labels and buttons keep
    // their old texts until the next problem rewrites them.
    setVisible(text.has_value());
    if (!text)
        return;
    m_problem->setText(*text);
    const bool conflict =
        DictationRouteView::route(m_model, m_destinationAware).conflict.has_value();
    const std::optional<QString> destination =
        m_destinationAware ? m_model.routeDestinationName() : std::nullopt;
    // For a destination named Editor the button reads "use AI rewrite for Editor"; for the default
    // choices, or with no destination, the suffix is empty.
    const QString forApp = destination ? u" for "_s + *destination : QString();
    m_useAI->setVisible(conflict);
    m_useAI->setText(Brand::literalAmpersands(u"use AI rewrite"_s + forApp));
    m_resolve->setVisible(!conflict);
    m_useLocal->setText(Brand::literalAmpersands(u"use local cleanup"_s + forApp));
    setEnabled(!m_model.busy() && m_model.captureState() == AppModel::CaptureState::idle);
}

void DictationRouteProblem::useAI()
{
    // problem() branches on the same flag. The two must agree, or a click would change choices
    // other than those the problem text is about.
    if (m_destinationAware)
        m_model.useAIRewrite();
    else
        m_model.setProcessingMode(DictationProcessingMode::ai);
}

void DictationRouteProblem::useLocal()
{
    if (m_destinationAware)
        m_model.useLocalProcessing();
    else
        m_model.setProcessingMode(DictationProcessingMode::local);
}

} // namespace talmora
