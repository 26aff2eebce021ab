/*
 * Builds the widgets the stages have in common. Each function returns a new widget without giving
 * it a parent, so the caller must put it in a layout or parent it. The close hint and "another"
 * come with their clicks connected, while action() leaves the click to the caller. Text widgets
 * start empty and are filled by the stages' refresh().
 */
#include "QuickPanel/QuickStageParts.h"

#include "Brand/TypeScale.h"
#include "Model/AppModel.h"
#include "QuickPanel/QuickPieces.h"
#include "QuickPanel/QuickTransformController.h"

#include <QLayout>
#include <QPalette>
#include <QVBoxLayout>
#include <QWidget>

using namespace Qt::Literals::StringLiterals;

namespace talmora::QuickStageParts {

QWidget *hairline()
{
    auto *line = new QWidget;
    line->setFixedHeight(1);
    // A plain QWidget paints its Window colour only with this on; otherwise the line would be
    // invisible.
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, QuickKit::veil(0.08));
    line->setPalette(palette);
    return line;
}

QuickButton *closeHint(QuickTransformController &controller)
{
    auto *button = new QuickButton(QuickButton::Look::closeHint,
                                   QuickTransformController::closeHint, u"esc"_s, controller);
    button->setAccessibleName(u"close, press escape"_s);
    button->setObjectName(u"mac.quick.close"_s);
    AppModel *model = &controller.model();
    // Goes to the model rather than to the controller's close(), which runs only once the
    // transform has been closed.
    QObject::connect(button, &QAbstractButton::clicked, model,
                     [model] { model->closeTransform(); });
    return button;
}

QuickButton *anotherButton(QuickTransformController &controller)
{
    auto *another = new QuickButton(QuickButton::Look::keyed, QuickTransformController::another,
                                    u"another"_s, controller);
    another->setKey(u"delete.left"_s);
    another->setAccessibleName(u"choose another style, press Backspace"_s);
    another->setObjectName(u"mac.quick.another"_s);
    QuickTransformController *target = &controller;
    QObject::connect(another, &QAbstractButton::clicked, target,
                     [target] { target->chooseAnother(); });
    return another;
}

QuickButton *action(QuickTransformController &controller, int id, const QString &title,
                    const QString &objectName)
{
    // Prominent is only the starting look: the preview stage makes its copy button secondary while
    // replace is shown.
    auto *button = new QuickButton(QuickButton::Look::prominent, id, title, controller);
    button->setObjectName(objectName);
    return button;
}

ClampedText *text(const QFont &font, const QColor &colour, double leading, int maximumLines)
{
    auto *text = new ClampedText(QString(), font, colour, maximumLines);
    text->setLeading(leading);
    // Changing a copy of the present policy keeps its horizontal part and height-for-width flag,
    // which a newly built policy would reset.
    QSizePolicy policy = text->sizePolicy();
    policy.setVerticalPolicy(QSizePolicy::Fixed);
    text->setSizePolicy(policy);
    return text;
}

ClampedText *statusLine()
{
    ClampedText *line = text(TypeScale::font(TypeScale::callout), QuickKit::coral(), 1.5);
    line->setObjectName(u"mac.quick.status"_s);
    return line;
}

QWidget *padded(ClampedText *statusLine)
{
    auto *holder = new QWidget;
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(14, 0, 14, 10);
    // The alignment lets a long status wrap to its full height instead of being held to one line.
    column->addWidget(statusLine, 0, Qt::AlignTop);
    return holder;
}

QWidget *fixedHeight(QLayout *layout, int height)
{
    QWidget *row = holding(layout);
    row->setFixedHeight(height);
    return row;
}

QWidget *holding(QLayout *layout)
{
    auto *widget = new QWidget;
    // Rows are filled before they have a widget; installing the layout here gives their contents
    // this widget as parent.
    widget->setLayout(layout);
    return widget;
}

} // namespace talmora::QuickStageParts
