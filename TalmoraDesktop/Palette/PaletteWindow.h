#pragma once

#include "Palette/TransformPalette.h"

#include <QUuid>
#include <QWidget>

#include <functional>
#include <memory>

namespace talmora {

class AppModel;
class TransformPaletteView;

// The floating "rewrite" window that hosts one palette per transform session. Closing it
// hides it and reports; the owner ends the session. Kept while hidden.
class PaletteWindow : public QWidget
{
    Q_OBJECT

public:
    static constexpr QSize initialSize{740, 650};
    static constexpr QSize smallestSize{700, 640};

    PaletteWindow(AppModel &model, TransformPalette::Environment environment, bool reduceMotion,
                  QWidget *parent = nullptr);
    ~PaletteWindow() override;

    // A fresh palette for the model's current transform session.
    void renew();
    // The session the palette shown belongs to.
    const QUuid &sessionID() const { return m_sessionID; }
    TransformPalette *palette() const { return m_palette.get(); }
    TransformPaletteView *view() const { return m_view; }

Q_SIGNALS:
    // The user closed the window (its close button or the window manager).
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    AppModel &m_model;
    TransformPalette::Environment m_environment;
    bool m_reduceMotion;
    QUuid m_sessionID;
    std::unique_ptr<TransformPalette> m_palette;
    TransformPaletteView *m_view = nullptr;
};

} // namespace talmora
