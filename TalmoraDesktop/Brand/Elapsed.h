#pragma once

#include <QDateTime>
#include <QFont>
#include <QTimer>
#include <QWidget>

#include <optional>

namespace talmora {

// A minutes-and-seconds clock since a moment, ticking once a second.
class Elapsed : public QWidget
{
    Q_OBJECT

public:
    Elapsed(std::optional<QDateTime> since, const QFont &font, QWidget *parent = nullptr);

    // "%d:%02d" of the whole seconds from the start (or now) to now, never below 0.
    static QString text(const std::optional<QDateTime> &since, const QDateTime &now);

    QString currentText() const { return m_text; }
    // The clock counts from another moment from now on.
    void setSince(const std::optional<QDateTime> &since);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void tick();

    std::optional<QDateTime> m_since;
    QString m_text;
    QTimer m_tickTimer;
};

} // namespace talmora
