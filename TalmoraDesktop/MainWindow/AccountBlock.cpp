/*
 * Builds the sidebar's bottom block once and then keeps it in step with two sources, the sync
 * message and the session. A change in either leads to the same refresh, which reads both again
 * from the model and rewrites texts, tooltips and visibility. Clicks on the two rows leave through
 * the callback given at construction, while retry goes straight to the sync client.
 */
#include "MainWindow/AccountBlock.h"

#include "Brand/Brand.h"
#include "Brand/Symbol.h"
#include "Model/AppModel.h"
#include "Navigation/Navigation.h"
#include "Sync/AccountSync.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

namespace {

// Copies the application's font, so the family stays the desktop's and only the size is fixed, in
// pixels rather than points.
QFont systemFont(int pixels)
{
    QFont font = QApplication::font();
    font.setPixelSize(pixels);
    return font;
}

// A plain row button: a symbol 18 points wide, a title, flexible space and an optional key cap,
// the whole row its hit area.
class SidebarRow : public QAbstractButton
{
public:
    SidebarRow(const QString &symbol, const QString &keycap, QWidget *parent)
        : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setFont(systemFont(13));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 4, 0, 4);
        row->setSpacing(8);
        auto *icon = new SymbolView(symbol, 15, Brand::palette().secondaryText, this);
        icon->setFixedWidth(18);
        row->addWidget(icon);
        m_title = new QLabel(this);
        m_title->setTextFormat(Qt::PlainText);
        // Mouse events pass through the label to the row, so a click on the title is a click on
        // the button.
        m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
        QPalette titlePalette = m_title->palette();
        // Inside a button a label may draw with the button's text role.
        for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText})
            titlePalette.setColor(role, Brand::palette().ink);
        m_title->setPalette(titlePalette);
        row->addWidget(m_title);
        row->addStretch();
        if (!keycap.isEmpty()) {
            auto *cap = new Keycap(keycap, this);
            cap->setAttribute(Qt::WA_TransparentForMouseEvents);
            row->addWidget(cap);
        }
    }

    // Sets the text twice: the label is what is seen, as paintEvent draws no text, and the
    // button's own text is what Qt's accessibility falls back on when no accessible name is set.
    void setTitle(const QString &title)
    {
        setText(title);
        m_title->setText(title);
    }
    QSize sizeHint() const override { return layout()->sizeHint(); }

protected:
    // QAbstractButton leaves painting to its subclass. The icon, title and key cap are child
    // widgets that paint themselves, so only the focus ring is left to draw.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        Brand::paintFocusRing(painter, *this, rect());
    }

private:
    QLabel *m_title = nullptr;
};

} // namespace

// Keeps the model and the navigation by reference, so both must outlive the block. The callback is
// called without a check and must hold a function, and the model's sync client must already exist,
// since it is used here.
AccountBlock::AccountBlock(AppModel &model, Navigation &nav,
                           std::function<void(SettingsTab)> openSettings, QWidget *parent)
    : QWidget(parent), m_model(model), m_nav(nav), m_openSettings(std::move(openSettings))
{
    setObjectName(u"mac.account"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(18, 14, 18, 14);
    column->setSpacing(10);
    column->addWidget(makeSyncLine());

    // This row gets its title from refresh, because it depends on the session; the title of the
    // settings row is fixed.
    auto *account = new SidebarRow(u"person.crop.circle"_s, QString(), this);
    account->setObjectName(u"mac.account.row"_s);
    m_accountRow = account;
    column->addWidget(account);
    // The cap only displays the key sequence in the platform's own spelling; the row does not bind
    // the shortcut.
    auto *settings = new SidebarRow(
        u"gearshape"_s, QKeySequence(Qt::CTRL | Qt::Key_Comma).toString(QKeySequence::NativeText),
        this);
    settings->setObjectName(u"mac.account.settings"_s);
    settings->setTitle(u"settings"_s);
    m_settingsRow = settings;
    column->addWidget(settings);

    connect(m_accountRow, &QAbstractButton::clicked, this,
            [this] { m_openSettings(SettingsTab::account); });
    // Reads the tab at the click and not at construction, so the settings open on the tab the
    // navigation holds by then.
    connect(m_settingsRow, &QAbstractButton::clicked, this,
            [this] { m_openSettings(m_nav.settingsTab()); });
    connect(&m_model, &AppModel::sessionChanged, this, &AccountBlock::refresh);
    connect(m_model.sync(), &AccountSync::messageChanged, this, &AccountBlock::refresh);
    // Connecting reports no current state, so the first fill is done by hand. It comes last
    // because it uses the sync line and the account row.
    refresh();
}

// Builds the line without a message and sets the three sync members that refresh uses unchecked,
// so it must run before the first refresh.
QWidget *AccountBlock::makeSyncLine()
{
    m_syncLine = new QWidget(this);
    m_syncLine->setObjectName(u"mac.account.sync"_s);
    auto *row = new QHBoxLayout(m_syncLine);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto *symbol =
        new SymbolView(u"exclamationmark.circle"_s, 12, Brand::palette().secondaryText, m_syncLine);
    symbol->setFixedWidth(18);
    row->addWidget(symbol, 0, Qt::AlignTop);
    m_syncText = new QLabel(m_syncLine);
    m_syncText->setTextFormat(Qt::PlainText);
    m_syncText->setWordWrap(true);
    // The font must be set before the height limit below, which is counted in lines of this font.
    m_syncText->setFont(systemFont(11));
    QPalette textPalette = m_syncText->palette();
    textPalette.setColor(QPalette::WindowText, Brand::palette().secondaryText);
    m_syncText->setPalette(textPalette);
    // At most three lines.
    m_syncText->setMaximumHeight(3 * m_syncText->fontMetrics().lineSpacing());
    // The sidebar is narrow: the text takes the row's width and "retry" goes under it, so that
    // the three lines hold the message. Without an alignment the text gets the height of its
    // width.
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(m_syncText);
    m_syncRetry = new BrandButton(u"retry"_s, BrandButton::Kind::quiet, false, m_syncLine);
    m_syncRetry->setFont(systemFont(11));
    m_syncRetry->setObjectName(u"mac.account.sync.retry"_s);
    texts->addWidget(m_syncRetry, 0, Qt::AlignLeft);
    row->addLayout(texts, 1);
    connect(m_syncRetry, &QAbstractButton::clicked, this, [this] { m_model.sync()->syncNow(); });
    return m_syncLine;
}

// Compares whole messages, so an ordinary status line with anything added to it already counts as
// a problem.
bool AccountBlock::syncIsNormal(const QString &message)
{
    return message == AccountSync::savedOnDeviceText || message == AccountSync::syncedText ||
           message == AccountSync::syncingText();
}

// A case-sensitive search inside the message: "3 changes pending" matches, "Pending changes" does
// not. Rewording the status line can therefore hide the retry button.
bool AccountBlock::syncHasPending(const QString &message)
{
    return message.contains(u"pending"_s, Qt::CaseSensitive);
}

void AccountBlock::refresh()
{
    const QString message = m_model.sync()->message();
    m_syncLine->setVisible(!syncIsNormal(message));
    m_syncText->setText(message);
    // The label is cut at three lines, so the tooltip is built from the whole message.
    m_syncLine->setToolTip(Brand::exactText(message));
    // The button sits inside the sync line, so it is seen only when the message is both out of the
    // ordinary and pending.
    m_syncRetry->setVisible(syncHasPending(message));

    const std::optional<AuthSession> &session = m_model.session();
    // The member has the base type because SidebarRow is local to this file. The cast holds as
    // long as the constructor assigns nothing but a SidebarRow.
    static_cast<SidebarRow *>(m_accountRow)->setTitle(session ? u"account"_s : u"sign in"_s);
    m_accountRow->setToolTip(session ? Brand::exactText(session->email) : QString(signInHelp));
    // Screen readers get more than the visible title: the email of the session and what a click
    // does.
    m_accountRow->setAccessibleName(session ? u"account "_s + session->email +
                                                  u", opens account settings"_s
                                            : u"sign in, opens account settings"_s);
}

} // namespace talmora
