/*
 * Covers the content with a retry and a sign-out button while the session has no user id; it never
 * hides itself but leaves that to its owner, which asks isNeeded.
 */
#include "MainWindow/VerifyAccountPanel.h"

#include "Brand/Brand.h"
#include "Model/AppModel.h"
#include "Views/StrandField.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <QCoro/QCoroTask>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

VerifyAccountPanel::VerifyAccountPanel(AppModel &model, QWidget *parent)
    : QWidget(parent), m_model(model)
{
    setObjectName(u"mac.verify"_s);
    const Brand::Palette colours = Brand::palette();
    auto *column = new QVBoxLayout(this);
    // With equal stretches above and below, the bottom margin of 60 lifts the block 30 above the
    // centre.
    column->setContentsMargins(0, 0, 0, 60);
    column->setSpacing(12);
    column->addStretch();
    auto *strands =
        new StrandField(0.3, 0, colours.ink, {0.5, 0.5}, 0.4, 24, 0.2, 0.8, false, this);
    strands->setFixedHeight(190);
    column->addWidget(strands);
    column->addWidget(new StyledText(u"verify your account"_s, 28, this), 0, Qt::AlignHCenter);
    auto *detail = new QLabel(u"connect to load your saved content."_s, this);
    detail->setTextFormat(Qt::PlainText);
    QPalette detailPalette = detail->palette();
    detailPalette.setColor(QPalette::WindowText, colours.secondaryText);
    detail->setPalette(detailPalette);
    column->addWidget(detail, 0, Qt::AlignHCenter);
    auto *buttons = new QHBoxLayout;
    m_retry = new BrandButton(u"retry"_s, BrandButton::Kind::accent, false, this);
    m_signOut = new BrandButton(u"sign out"_s, BrandButton::Kind::outline, false, this);
    buttons->addStretch();
    buttons->addWidget(m_retry);
    buttons->addWidget(m_signOut);
    buttons->addStretch();
    column->addSpacing(6);
    column->addLayout(buttons);
    column->addStretch();

    connect(m_retry, &QAbstractButton::clicked, this, &VerifyAccountPanel::retry);
    connect(m_signOut, &QAbstractButton::clicked, this, [this] { m_model.signOut(); });
    connect(&m_model, &AppModel::deletingChanged, this, &VerifyAccountPanel::refresh);
    refresh();
}

bool VerifyAccountPanel::isNeeded(const AppModel &model)
{
    // Without a session there is nothing to verify, so both a session and a missing id are
    // required.
    return model.session() && !model.session()->userId;
}

void VerifyAccountPanel::retry()
{
    // The result is not handled here; a successful refresh shows through the model's session.
    QCoro::connect(m_model.refreshAccount(), this, [] {});
}

void VerifyAccountPanel::refresh()
{
    // Signing out is blocked while the model is deleting, and deletingChanged brings the button
    // back; retry is unaffected.
    m_signOut->setEnabled(!m_model.deleting());
}

void VerifyAccountPanel::paintEvent(QPaintEvent *)
{
    // A plain child widget paints no background of its own, so without this fill the section
    // beneath would show through.
    QPainter(this).fillRect(rect(), Brand::palette().canvas);
}

} // namespace talmora
