/*
 * Reads a route from the model and spells it out in up to four lines: an app's saved choices,
 * speech, text and an optional detail. refresh() first settles whether the view shows at all, then
 * fills the lines from that route and the model's speech state. Model changes arrive through
 * watchModel(), while setDestinationAware() refreshes directly because it changes nothing in the
 * model. route() and waitText() are static, so they can be asked without a widget.
 */
#include "ChoiceViews/DictationRouteView.h"

#include "Brand/Brand.h"
#include "Brand/Pieces.h"
#include "Brand/TypeScale.h"
#include "ChoiceViews/ModelWatch.h"
#include "Model/AppModel.h"
#include "WritingChoices/DictationRoute.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

DictationRouteView::DictationRouteView(AppModel &model, bool destinationAware, bool showDetail,
                                       bool quiet, QWidget *parent)
    : QWidget(parent), m_model(model), m_destinationAware(destinationAware),
      m_showDetail(showDetail), m_quiet(quiet)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    const Brand::Palette colours = Brand::palette();

    m_destinationRow = new QWidget(this);
    auto *row = new QHBoxLayout(m_destinationRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    m_destination = Pieces::label(QString(), TypeScale::font(TypeScale::caption, QFont::DemiBold),
                                  colours.secondaryText, true, m_destinationRow);
    m_destination->setObjectName(u"mac.route.destination"_s);
    row->addWidget(m_destination);
    m_useDefaults = Pieces::textButton(u"use defaults"_s, m_destinationRow);
    m_useDefaults->setObjectName(u"mac.route.useDefaults"_s);
    connect(m_useDefaults, &QAbstractButton::clicked, this,
            [this] { m_model.clearWritingChoicesForApp(); });
    row->addWidget(m_useDefaults);
    row->addStretch();
    column->addWidget(m_destinationRow);

    const QFont caption = TypeScale::font(TypeScale::caption);
    m_speech = Pieces::label(QString(), caption, colours.secondaryText, true, this);
    m_speech->setObjectName(u"mac.route.speech"_s);
    column->addWidget(m_speech);
    m_text = Pieces::label(QString(), caption, colours.faintText, true, this);
    m_text->setObjectName(u"mac.route.text"_s);
    column->addWidget(m_text);
    m_detail = Pieces::label(QString(), caption, colours.secondaryText, true, this);
    column->addWidget(m_detail);

    watchModel(model, this, [this] { refresh(); });
    // watchModel() only queues later refreshes, so this call fills the empty labels for the first
    // time.
    refresh();
}

void DictationRouteView::setDestinationAware(bool destinationAware)
{
    if (m_destinationAware == destinationAware)
        return;
    m_destinationAware = destinationAware;
    refresh();
}

DictationRoute DictationRouteView::route(AppModel &model, bool destinationAware)
{
    return destinationAware ? model.dictationRoute() : model.currentWriting().route();
}

QString DictationRouteView::waitText(const DictationRoute &route)
{
    return route.processing == DictationProcessingMode::ai ? aiWaitText.toString()
                                                           : localWaitText.toString();
}

void DictationRouteView::refresh()
{
    // One copy serves the visibility test, the wait line and the detail, so these cannot describe
    // different routes.
    const DictationRoute shown = route(m_model, m_destinationAware);
    const std::optional<QString> destination =
        m_destinationAware ? m_model.routeDestinationName() : std::nullopt;
    // A quiet view with local processing, no conflict, no cloud speech and no destination has all
    // five terms false and hides; cloud speech alone is enough to show it. A view that is not
    // quiet stays visible whatever the route.
    const bool visible = !m_quiet || shown.processing == DictationProcessingMode::ai ||
                         shown.conflict || m_model.cloudSpeech() || destination;
    setVisible(visible);
    if (!visible)
        return;

    m_destinationRow->setVisible(destination.has_value());
    if (destination)
        m_destination->setText(m_model.formatSummary() + u" · saved for "_s + *destination);
    // This sets the button's own flag; while the row is hidden the button stays off screen too, as
    // Qt shows no child of a hidden parent.
    m_useDefaults->setVisible(m_model.captureState() == AppModel::CaptureState::idle);
    if (m_destinationAware)
        m_speech->setText(m_model.speechRouteSummary());
    else
        m_speech->setText(m_model.cloudSpeech() ? onlineSpeechText.toString()
                                                : localSpeechText.toString());
    m_text->setText(waitText(shown));
    m_detail->setVisible(m_showDetail);
    if (m_showDetail)
        m_detail->setText(DictationRoute::processingDetail(shown.processing, shown.requirements));
    // Built from the labels, so it has to follow both setText() calls, or a screen reader would
    // get the previous route.
    setAccessibleName(m_speech->text() + u". "_s + m_text->text());
}

} // namespace talmora
