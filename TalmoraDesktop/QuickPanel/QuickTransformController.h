#pragma once

#include "Model/OperationResult.h"
#include "Model/Operations.h"
#include "QuickPanel/QuickPlacement.h"
#include "Transform/TransformAction.h"
#include "WritingChoices/OutputShape.h"

#include "ReducedMotion.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QTimer>
#include <QUuid>

#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace talmora {

class ClickMonitor;
class AppModel;
class Shortcuts;
class QuickPanel;
class Workspace;

// The quick panel over the selection: its state, derived from the model's transform
// operation; opening beside the pointer and closing; the keys it claims per stage; its rows,
// timers and pointer tracking. It never closes itself: it asks the model to close the
// transform, and the application shell then calls close. Main thread only.
class QuickTransformController : public QObject
{
    Q_OBJECT

public:
    enum class Stage
    {
        choosing,
        working,
        preview,
        problem,
        done
    };

    enum class Tab
    {
        formats,
        actions
    };
    static QString toRaw(Tab tab);

    // Control ids, shared with the views.
    enum Control : int
    {
        card = -1,
        closeHint = 100,
        moreOptions = 101,
        replace = 102,
        copy = 103,
        another = 104,
        retry = 105,
        accountPrivacy = 106,
        undoControl = 107,
        formatsTab = 108,
        actionsTab = 109
    };

    // Key codes, in the bindings' numbering.
    static constexpr std::array<quint16, 9> digitKeys{18, 19, 20, 21, 23, 22, 26, 28, 25};
    static constexpr quint16 zeroKey = 29;
    static constexpr quint16 returnKey = 36;
    static constexpr quint16 enterKey = 76;
    static constexpr quint16 tabKey = 48;
    static constexpr quint16 deleteKey = 51;
    // A PC keyboard's Delete deletes forward; it is claimed beside Backspace and goes the
    // same way, so that it never reaches the selection under the panel.
    static constexpr quint16 forwardDeleteKey = 117;
    static constexpr quint16 downKey = 125;
    static constexpr quint16 upKey = 126;

    static constexpr int maxFormats = 9;
    static constexpr QLatin1StringView tabKeyName{"quick.tab"};
    static constexpr QLatin1StringView previewReadyPrefix{"preview ready"};

    // The actions tab, in order.
    static const QList<TransformAction> &actions();

    struct Scroll
    {
        double offset = 0;
        double limit = 0;
    };

    struct Environment
    {
        // The pipeline's state, current operation and result.
        Operations *operations = nullptr;
        // Lends the claimed keys; none claims nothing.
        Shortcuts *shortcuts = nullptr;
        // Clicks anywhere on the desktop, and the application coming to the front.
        ClickMonitor *clicks = nullptr;
        Workspace *workspace = nullptr;
        // The screens in the placement's coordinates; the desktop's when none.
        std::function<QList<QuickScreen>()> screens;
        // Mirrors the placement's frame into Qt's coordinates; the desktop's when none.
        std::function<double()> primaryHeight;
        // The controller's retry and undo of an operation by id.
        std::function<void(const QUuid &)> retry;
        std::function<void(const QUuid &)> undo;
        // Keeps the panel still whatever the desktop says.
        bool reduceMotion = false;
    };

    QuickTransformController(AppModel &model, Environment environment, QObject *parent = nullptr);
    ~QuickTransformController() override;

    AppModel &model() const { return m_model; }
    // Read at each transition, so that the desktop's setting is followed as it changes.
    bool reduceMotion() const { return ReducedMotion::keepsStill(m_environment.reduceMotion); }
    // Whether the panel keeps still whatever the desktop says: for views that follow the
    // desktop's setting themselves.
    bool keepsStill() const { return m_environment.reduceMotion; }

    // Published.
    bool isOpen() const { return m_isOpen; }
    bool shown() const { return m_shown; }
    const QList<OutputShape> &formats() const { return m_formats; }
    Tab tab() const { return m_tab; }
    const QString &workingLabel() const { return m_workingLabel; }
    int highlighted() const { return m_highlighted; }
    // The card's corner inside the panel.
    bool alignedLeading() const { return m_leading; }
    bool alignedTop() const { return m_top; }
    bool copied() const { return m_copied; }
    bool undoing() const { return m_undoing; }
    std::optional<int> hot() const { return m_hot; }
    std::optional<int> fired() const { return m_fired; }
    int scrollSerial() const { return m_scrollSerial; }
    bool holdsEscape() const { return m_holdsEscape; }

    // Plain fields.
    double scrollTarget() const { return m_scrollTarget; }
    Scroll scroll() const { return m_scroll; }
    void setScroll(Scroll scroll) { m_scroll = scroll; }
    const QMap<int, QRectF> &frames() const { return m_frames; }
    // A view reports the frame of a control in the panel's top-left coordinates.
    void reportFrame(int id, const QRectF &frame);
    // In the placement's coordinates.
    QPointF anchor() const { return m_anchor; }
    void setAnchor(QPointF pointer) { m_anchor = pointer; }
    bool pointerInside() const { return m_pointerInside; }
    QuickPanel *panel() const { return m_panel.get(); }

    Stage stage() const;
    // The controller's result when it is the transform's.
    std::optional<OperationResult> currentResult() const;
    int initialHighlight() const;
    int rowCount() const;
    QList<quint16> keyCodes(Stage stage) const;
    static QList<int> pointerTargets(Stage stage);
    static QString workingLabel(TransformAction action);

    void open();
    void close();
    void claimKeys();
    void handleKey(quint16 key);
    void run(int row);
    void selectTab(Tab tab);
    void moveHighlight(int delta);
    void fireRow(int id, std::function<void()> action);
    void copyResult();
    void chooseAnother();
    void undo();
    bool statusLineShown() const;
    // The pointer in the panel's top-left coordinates, or none when it left the panel.
    void pointerMoved(const std::optional<QPointF> &point);
    // A mouse button went down somewhere on the desktop (global Qt coordinates).
    void clickedAt(QPoint global);
    // Replace and retry, each only while its stage (and for retry a retryable result) holds.
    void applyPreview();
    void retryProblem();
    // The pipeline is putting a result into the other application.
    bool inserting() const;

Q_SIGNALS:
    // Any published value changed.
    void changed();
    void holdsEscapeChanged();
    void shownChanged();

private:
    void makePanel();
    void place();
    void installMonitor();
    void removeMonitors();
    void orderOut();
    void startDoneTimer();
    void doneTimerFired();
    void flash();
    void openAccountSettings();
    bool transformBlocked() const;
    bool sourceBlocked() const;
    bool operationAtRest() const;
    void setHot(std::optional<int> id);
    void setHoldsEscape(bool holds);
    void publish();
    QTimer *makeTimer(const char *name, int milliseconds);

    AppModel &m_model;
    Environment m_environment;
    bool m_isOpen = false;
    bool m_shown = false;
    QList<OutputShape> m_formats;
    Tab m_tab = Tab::formats;
    QString m_workingLabel = QStringLiteral("rewriting");
    int m_highlighted = 0;
    bool m_leading = true;
    bool m_top = true;
    bool m_copied = false;
    bool m_undoing = false;
    std::optional<int> m_hot;
    std::optional<int> m_fired;
    double m_scrollTarget = 0;
    int m_scrollSerial = 0;
    Scroll m_scroll;
    bool m_holdsEscape = false;
    QMap<int, QRectF> m_frames;
    std::unique_ptr<QuickPanel> m_panel;
    QPointF m_anchor;
    bool m_pointerInside = false;
    std::optional<Stage> m_claimedStage;
    QList<QMetaObject::Connection> m_bag;
    std::optional<quint64> m_clickMonitor;
    QTimer *m_fireTask = nullptr;
    QTimer *m_doneTask = nullptr;
    QTimer *m_hideTask = nullptr;
    QTimer *m_copiedTask = nullptr;
    std::function<void()> m_fireAction;
};

} // namespace talmora
