#pragma once

#include "Pasteboard.h"

#include <QObject>

#include <memory>

namespace talmora {

// The desktop's clipboard through QClipboard (the CLIPBOARD selection on X11). X has no change
// count: ours counts the changes Qt reports (another owner, our own writes and clears).
class QtPasteboard final : public QObject, public Pasteboard
{
    Q_OBJECT

public:
    explicit QtPasteboard(QObject *parent = nullptr);

    QString name() const override;
    qint64 changeCount() override;
    QList<QStringList> types() override;
    std::optional<QByteArray> data(qsizetype item, const QString &type) override;
    bool write(const QList<Item> &items) override;
    void clear() override;
    bool contentsDelivered() override;

private:
    qint64 m_changeCount = 0;
    std::shared_ptr<bool> m_delivered = std::make_shared<bool>(false);
};

} // namespace talmora
