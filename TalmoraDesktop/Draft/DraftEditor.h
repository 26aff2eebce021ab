#pragma once

#include "Draft/DraftEnvironment.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class QAbstractButton;
class QLabel;
class QPlainTextEdit;
class QScrollArea;

namespace talmora {

class AppModel;

// The draft's box: the editor of the model's draft, the first-use hint card or the placeholder
// over an empty draft, the live transcript over everything while the microphone is open, and
// the character count with "clear…" in its corner. The editor takes the model's draft only
// when the two differ, so the caret and the undo history survive the user's own typing.
class DraftEditor : public QWidget
{
    Q_OBJECT

public:
    DraftEditor(AppModel &model, DraftEnvironment environment, QWidget *parent = nullptr);

    static constexpr QStringView tooLongText{u"too long to save · copy before closing"};

    // The count of user-perceived characters, in the locale's grouping, and " characters"; or
    // the too-long text over the storage limit.
    static QString countText(const QString &draft);
    // Whether the first-use card shows: not dismissed, an empty draft, nothing being captured.
    static bool hintDue(const AppModel &model);
    // The two sentences on what leaves this computer.
    static QString privacyLine(const AppModel &model);

    QPlainTextEdit *editor() const { return m_editor; }
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // "clear…" was pressed.
    void clearRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // What follows the capture and busy states; the draft's text and the live words each have
    // their own, as the model announces them.
    void refresh();
    // While capturing or busy the editor takes no input; the focus it had comes back after.
    void enableEditor(bool enabled);
    void refreshDraft();
    void refreshLive();
    // The hint card, the placeholder and the box's minimum height, which follows the card.
    void refreshHint();
    void refreshHintKeys();
    void layoutLayers();
    // The count's corner, as wide as the count.
    void placeFooter();
    QWidget *makeHintCard();
    void makeLiveTranscript();
    void styleLiveScrollBar();

    AppModel &m_model;
    DraftEnvironment m_environment;
    QPlainTextEdit *m_editor = nullptr;
    // Where the focus went when the editor was disabled under it, while the user leaves it there.
    QPointer<QWidget> m_focusLentTo;
    bool m_focusLent = false;
    QLabel *m_placeholder = nullptr;
    QWidget *m_hint = nullptr;
    QLabel *m_hintHold = nullptr;
    QLabel *m_hintPrivacy = nullptr;
    // The key caps of the card's rows, each row's caps in one element.
    QList<QWidget *> m_hintCaps;
    bool m_hintShown = false;
    QScrollArea *m_live = nullptr;
    QLabel *m_liveText = nullptr;
    QWidget *m_footer = nullptr;
    QLabel *m_count = nullptr;
    QAbstractButton *m_clear = nullptr;
};

} // namespace talmora
