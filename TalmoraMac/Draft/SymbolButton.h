#pragma once

#include "Brand/MacBrand.h"

namespace talmora {

// A button of the kit's capsule style with a symbol before its title: the start/stop button
// and the writing-options button.
class SymbolButton : public MacButton
{
    Q_OBJECT

public:
    SymbolButton(Kind kind, bool large, QWidget *parent = nullptr);

    const QString &symbol() const { return m_symbol; }
    void setSymbol(const QString &symbol);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
};

} // namespace talmora
