#pragma once

#include "Keychain.h"
#include "Model/AppModel.h"
#include "Navigation/Navigation.h"
#include "NotifyCenter.h"
#include "Paths.h"
#include "Shared/SharedStore.h"
#include "fake/FakeKeychain.h"
#include "fake/FakeNotifyCenter.h"
#include "fake/FakePaths.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QImage>
#include <QPainter>
#include <QStringList>
#include <QTemporaryDir>
#include <QUuid>
#include <QWidget>

#include <memory>

namespace talmora::bench {

// A model whose history holds the given results, a minute apart from now back, and the
// navigation the main window's sections take, in a folder of its own.
class HistoryFixture
{
public:
    explicit HistoryFixture(const QStringList &results)
    {
        Paths::install(&m_paths);
        NotifyCenter::install(&m_center);
        Keychain::install(&m_keychain);
        AppModel::Environment environment;
        environment.serviceURL = QUrl(QStringLiteral("http://127.0.0.1:9"));
        m_model = std::make_unique<AppModel>(environment);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        for (qsizetype index = 0; index < results.size(); ++index) {
            const QString &text = results[index];
            m_model->store()->appendHistory(DictationResult(
                QUuid::createUuid().toString(QUuid::WithoutBraces), QStringLiteral("clean"), text,
                text, now.addSecs(-60 * index), DictationResult::Source::app));
        }
        m_model->reloadHistory();
        // The store's notes of these writes reach the model now, not in the first measured show.
        QCoreApplication::sendPostedEvents();
    }
    ~HistoryFixture()
    {
        m_model.reset();
        Keychain::install(nullptr);
        NotifyCenter::install(nullptr);
        Paths::install(nullptr);
    }
    HistoryFixture(const HistoryFixture &) = delete;
    HistoryFixture &operator=(const HistoryFixture &) = delete;

    AppModel &model() { return *m_model; }
    Navigation &nav() { return m_nav; }

private:
    QTemporaryDir m_folder;
    FakePaths m_paths{m_folder.path()};
    FakeNotifyCenter m_center;
    FakeKeychain m_keychain;
    std::unique_ptr<AppModel> m_model;
    Navigation m_nav;
};

// Shows the widget, lays it out and draws it once, as a window's paint does.
inline void present(QWidget &widget, QImage &image)
{
    widget.show();
    // A view added to a shown window shows on the next turn of the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    image.fill(Qt::white);
    QPainter painter(&image);
    widget.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
}

} // namespace talmora::bench
