/*
 * Builds the stage where a rewrite is picked: a header, then either a notice or two switchable
 * lists of rows, then a way to more options. Apart from the format rows, the widgets are made
 * once, and their clicks go straight to the controller or the model. Values come back through
 * refresh(), which reads both and sets texts, marks and visibility. The format rows exist only
 * after a refresh, since they are made from the controller's current formats.
 */
#include "QuickPanel/QuickChoosingStage.h"

#include "Brand/Pieces.h"
#include "Brand/TypeScale.h"
#include "Model/AppModel.h"
#include "QuickPanel/QuickHeader.h"
#include "QuickPanel/QuickPieces.h"
#include "QuickPanel/QuickStageParts.h"
#include "QuickPanel/QuickTransformController.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

using Look = QuickButton::Look;
using Tab = QuickTransformController::Tab;

QuickChoosingStage::QuickChoosingStage(QuickTransformController &controller, QWidget *parent)
    : QuickStage(controller, parent), m_header(new QuickHeader(controller))
{
    QVBoxLayout *column = Pieces::column(this, 0);
    column->addWidget(m_header);
    column->addWidget(QuickStageParts::hairline());
    // The notice and the lists share this place: refresh() shows exactly one of them. The header
    // and more options are not switched, so they stay in reach while a problem is shown.
    column->addWidget(buildNotice());
    column->addWidget(buildLists());
    column->addWidget(QuickStageParts::hairline());
    column->addWidget(buildMoreOptions());
}

// Why the rewrite cannot run, and for an account's problem the way to the account settings.
QWidget *QuickChoosingStage::buildNotice()
{
    m_notice = new QWidget;
    QVBoxLayout *notice = Pieces::column(m_notice, 10, {14, 14, 14, 14});
    m_noticeMessage =
        QuickStageParts::text(TypeScale::font(TypeScale::body), QuickKit::paper(), 1.5);
    m_noticeMessage->setObjectName(u"mac.quick.notice"_s);
    notice->addWidget(m_noticeMessage, 0, Qt::AlignTop);
    m_account = QuickStageParts::action(controller(), QuickTransformController::accountPrivacy,
                                        u"account & privacy"_s, u"mac.quick.account"_s);
    m_account->setKey(u"return"_s);
    m_account->setAccessibleName(u"account and privacy settings, press return"_s);
    AppModel *model = &controller().model();
    // The lambda captures the model and not the stage, so its second call does not depend on the
    // stage outliving closeTransform().
    connect(m_account, &QAbstractButton::clicked, model, [model] {
        model->closeTransform();
        model->showAccountSettings();
    });
    notice->addWidget(m_account, 0, Qt::AlignLeft);
    return m_notice;
}

// The two numbers differ in use: tab is the list that a click selects and also names the object,
// while id is handed to the button together with the controller.
QuickButton *QuickChoosingStage::addTab(QLayout *switcher, int tab, int id, const QString &title)
{
    auto *button = new QuickButton(Look::tab, id, title, controller());
    button->setAccessibleName(title + u", press tab to switch lists"_s);
    button->setObjectName(u"mac.quick.tab."_s + QuickTransformController::toRaw(Tab(tab)));
    QuickTransformController *target = &controller();
    connect(button, &QAbstractButton::clicked, target,
            [target, tab] { target->selectTab(Tab(tab)); });
    switcher->addWidget(button);
    return button;
}

// One index does three jobs: it is the button's id, the argument of run(), and one less than the
// number in the accessible name. The third row has index 2, is announced with "press 3" and calls
// run(2). Rows must therefore be added in the order of the list they come from. Both lists count
// from 0, so an index alone does not tell which list it belongs to.
QuickButton *QuickChoosingStage::addRow(QVBoxLayout *list, int index, const QString &title,
                                        const QString &identifier)
{
    auto *row = new QuickButton(Look::row, index, title, controller());
    row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    row->setAccessibleName(title + u", press "_s + QString::number(index + 1));
    row->setObjectName(identifier);
    QuickTransformController *target = &controller();
    connect(row, &QAbstractButton::clicked, target, [target, index] { target->run(index); });
    list->addWidget(row);
    return row;
}

// The switcher, the two lists (the formats' rows follow the formats offered) and the status.
QWidget *QuickChoosingStage::buildLists()
{
    m_lists = new QWidget;
    QVBoxLayout *column = Pieces::column(m_lists, 0);
    auto *switcher = new QHBoxLayout;
    switcher->setSpacing(2);
    switcher->setContentsMargins(6, 8, 10, 0);
    m_formatsTab =
        addTab(switcher, int(Tab::formats), QuickTransformController::formatsTab, u"turn into"_s);
    m_actionsTab =
        addTab(switcher, int(Tab::actions), QuickTransformController::actionsTab, u"edit"_s);
    switcher->addStretch(1);
    switcher->addSpacing(8);
    auto *tabCap = new QuickButton(Look::keyCap, 0, u"tab"_s, controller());
    tabCap->setObjectName(u"mac.quick.tabCap"_s);
    switcher->addWidget(tabCap);
    column->addLayout(switcher);

    m_formatList = new QWidget;
    m_formatRows = Pieces::column(m_formatList, 0, {6, 4, 6, 6});
    column->addWidget(m_formatList);
    m_actionList = new QWidget;
    QVBoxLayout *actionRows = Pieces::column(m_actionList, 0, {6, 4, 6, 6});
    const QList<TransformAction> &actions = QuickTransformController::actions();
    for (qsizetype i = 0; i < actions.size(); ++i) {
        QuickButton *row = addRow(actionRows, int(i), actions[i].title(),
                                  u"mac.quick.action."_s + actions[i].toRaw());
        if (actions[i] == TransformAction::translate)
            row->setDetail(u"choose language\u2026"_s);
    }
    column->addWidget(m_actionList);

    m_status = QuickStageParts::statusLine();
    column->addWidget(QuickStageParts::padded(m_status));
    return m_lists;
}

QWidget *QuickChoosingStage::buildMoreOptions()
{
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    row->setContentsMargins(14, 0, 4, 0);
    // One line that ends in "…" where "more options" leaves it too little room.
    m_hint = QuickStageParts::text(TypeScale::font(TypeScale::caption), QuickKit::grey(), 0, 1);
    m_hint->setObjectName(u"mac.quick.hint"_s);
    row->addWidget(m_hint, 1);
    row->addSpacing(8);
    auto *more = new QuickButton(Look::keyed, QuickTransformController::moreOptions,
                                 u"more options"_s, controller());
    more->setKey(u"0"_s);
    more->setAccessibleName(u"more options, press 0"_s);
    more->setObjectName(u"mac.quick.more"_s);
    AppModel *model = &controller().model();
    connect(more, &QAbstractButton::clicked, model,
            [model] { model->resetTransformSession(TransformAction::writingChoices); });
    row->addWidget(more);
    return QuickStageParts::fixedHeight(row, 38);
}

// The formats' rows are made again only when the formats offered change (once per opening at
// most); the current format's mark moves in place.
void QuickChoosingStage::refreshFormats()
{
    const QList<OutputShape> &formats = controller().formats();
    QStringList shown;
    // Ids and names go into one flat list, so a rename or a new order counts as a change just as
    // an added format does: a "Mail" and b "Notes" give a, Mail, b, Notes.
    for (const OutputShape &format : formats)
        shown << format.id << format.name;
    if (shown != m_formatsShown) {
        m_formatsShown = shown;
        // Deleting a button also takes it out of m_formatRows and ends its click connection, so
        // only the list of pointers is left to clear before the new rows are added.
        qDeleteAll(m_formatButtons);
        m_formatButtons.clear();
        for (qsizetype i = 0; i < formats.size(); ++i)
            m_formatButtons.append(addRow(m_formatRows, int(i), formats[i].name,
                                          u"mac.quick.format."_s + formats[i].id));
    }
    const QString current = controller().model().shapeID();
    // Buttons and formats match index for index, because a difference in ids or names has just led
    // to new rows. The empty detail clears the mark from the format that was current before.
    for (qsizetype i = 0; i < formats.size(); ++i)
        m_formatButtons[i]->setDetail(formats[i].id == current ? u"current"_s : QString());
}

void QuickChoosingStage::refresh()
{
    const AppModel &model = controller().model();
    m_header->refresh();
    // Only polish is asked about, without a second argument's value, and its answer decides for
    // both lists whether they show.
    const std::optional<QString> problem =
        model.transformProblem(TransformAction::polish, std::nullopt);
    m_notice->setVisible(bool(problem));
    m_lists->setVisible(!problem);
    m_noticeMessage->showText(problem.value_or(QString()));
    m_account->setVisible(problem && !model.trimmedTransformSource());
    const bool formats = controller().tab() == Tab::formats;
    m_formatsTab->setSelected(formats);
    m_actionsTab->setSelected(!formats);
    // Runs whichever tab is open, so the format rows are already up to date when their tab is
    // selected.
    refreshFormats();
    m_formatList->setVisible(formats);
    m_actionList->setVisible(!formats);
    const std::optional<QString> &status = model.transformStatus();
    m_status->showText(status.value_or(QString()));
    // The parent is the padded wrapper from buildLists(); hiding it and not just the label removes
    // the padding too when there is no status.
    m_status->parentWidget()->setVisible(bool(status));
    m_hint->showText(formats ? u"uses each format\u2019s preferences"_s : u"keeps the rest"_s);
}

} // namespace talmora
