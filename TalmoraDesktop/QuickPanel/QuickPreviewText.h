#pragma once

#include <QUuid>
#include <QWidget>

#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace talmora {

class ClampedText;
class QuickTransformController;

// The rewrite at its height up to 190, scrolling beyond that with the end faded until reached.
// Its place stays while the same operation is previewed; it writes the controller's scroll.
class QuickPreviewText : public QWidget
{
    Q_OBJECT

public:
    static constexpr int maxHeight = 190;

    explicit QuickPreviewText(QuickTransformController &controller, QWidget *parent = nullptr);

    QScrollArea *scrollArea() const { return m_scroll; }
    void refresh(const QString &text);

private:
    void follow();

    QuickTransformController &m_controller;
    ClampedText *m_body;
    QWidget *m_inner;
    QVBoxLayout *m_padded;
    QScrollArea *m_scroll;
    QWidget *m_fade;
    QVBoxLayout *m_column;
    // The operation previewed, whose place the scroll keeps.
    bool m_previewed = false;
    std::optional<QUuid> m_operation;
};

} // namespace talmora
