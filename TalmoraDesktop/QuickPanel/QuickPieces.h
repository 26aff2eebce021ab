#pragma once

#include "Brand/TypeScale.h"

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QLabel>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace talmora {

class QuickTransformController;

// The always-dark quick panel's colours (its type is the windows' one type scale).
namespace QuickKit {

QColor paper();
QColor ink();
QColor grey();
QColor coral();
// The kit's pressed colour; the panel always has the dark appearance.
QColor pressed();
// White at an opacity: hairlines, unlit key caps, secondary buttons.
QColor veil(double opacity);
// A key glyph for a symbol name ("return", "delete.left") or the text itself.
QString keyGlyph(const QString &textOrSymbol);

} // namespace QuickKit

// A control of the panel: it paints its own look from the controller's hover (hot) and
// key-triggered (fired) ids, reports its frame under its id, and dims while held down.
class QuickButton : public QAbstractButton
{
    Q_OBJECT

public:
    enum class Look
    {
        // A numbered list row (the index is the id).
        row,
        // A list switcher tab.
        tab,
        // A capsule action: prominent (paper) or secondary (white veil).
        prominent,
        secondary,
        // A title with a key cap.
        keyed,
        // The "esc" key cap.
        closeHint,
        // A key cap alone, not a control.
        keyCap
    };

    QuickButton(Look look, int id, const QString &title, QuickTransformController &controller,
                QWidget *parent = nullptr);

    int controlId() const { return m_id; }
    Look look() const { return m_look; }
    // A stage built once gives its controls another title or look as the model changes.
    void setTitle(const QString &title);
    void setLook(Look look);
    // A row's detail, a tab's selection, the key or symbol shown beside the title.
    void setDetail(const QString &detail) { m_detail = detail; }
    void setSelected(bool selected) { m_selected = selected; }
    void setKey(const QString &key) { m_key = key; }
    // What assistive technology hears as selected: the current tab, the highlighted row.
    bool isSelected() const;

    // The fill of an action capsule for the controller's hot and fired ids (fired wins).
    static QColor actionFill(bool prominent, int id, std::optional<int> hot,
                             std::optional<int> fired);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QSizeF keyCapSize(const QString &glyph, const QFont &font) const;
    void paintKeyCap(QPainter &painter, const QPointF &topLeft, const QString &glyph,
                     const QFont &font, bool lit, double height) const;
    bool isHot() const;
    bool isFired() const;

    Look m_look;
    int m_id;
    QString m_title;
    QString m_detail;
    QString m_key;
    bool m_selected = false;
    QuickTransformController &m_controller;
};

// A glyph that repeats what the text beside it says (the done stage's ✓): assistive technology
// passes over it.
class QuickGlyph : public QLabel
{
    Q_OBJECT

public:
    QuickGlyph(const QString &glyph, const QFont &font, const QColor &colour,
               QWidget *parent = nullptr);
};

} // namespace talmora
