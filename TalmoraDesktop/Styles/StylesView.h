#pragma once

#include "Styles/StyleEditor.h"
#include "WritingChoices/OutputShape.h"
#include "WritingChoices/WritingMode.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <expected>
#include <optional>

class QLabel;

namespace talmora {

class AppModel;
class StyleList;

// The settings' formats and tones pane: the formats, the current format's writing preferences
// and the tones, the one of each in use marked. It keeps working copies of both lists, writes
// them back to the shared store after every change and shows the store's lists afterwards; the
// selection itself is the model's. New and edited entries go through the style editor.
class StylesView : public QWidget
{
    Q_OBJECT

public:
    explicit StylesView(AppModel &model, QWidget *parent = nullptr);

    const QList<WritingMode> &modes() const { return m_modes; }
    const QList<OutputShape> &shapes() const { return m_shapes; }
    StyleList *formatList() const { return m_formatList; }
    StyleList *toneList() const { return m_toneList; }
    // The open editor, if any.
    StyleEditor *editor() const { return m_editor; }
    // The problem of the last list change the store refused, if any.
    std::optional<QString> problem() const;

    // The name a tone row shows: "natural" for the clean tone.
    static QString displayName(const WritingMode &tone);

    void reload();

    void newFormat();
    void newTone();
    void editFormat(const QString &id);
    void editTone(const QString &id);
    void duplicateFormat(const QString &id);
    void duplicateTone(const QString &id);
    void deleteFormat(const QString &id);
    void deleteTone(const QString &id);
    void moveFormat(int from, int to);
    void moveTone(int from, int to);

    // What the editors check and store, for an entry as it was opened.
    static std::optional<QString> toneBudget(const WritingMode &tone, const QString &description);
    static std::optional<QString> formatBudget(const OutputShape &format, const QString &name,
                                               const QString &description);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *makeFormatsSection();
    QWidget *makePreferencesSection();
    QWidget *makeTonesSection();
    void refresh();
    std::expected<void, QString> persist();
    void changeLists();
    std::expected<void, QString> saveFromEditor();
    std::expected<void, QString> saveTone(WritingMode tone, const QString &name,
                                          const QString &description);
    std::expected<void, QString> saveFormat(const OutputShape &format, const QString &name,
                                            const QString &description);
    void openToneEditor(const WritingMode &tone, bool isNew);
    void openFormatEditor(const OutputShape &format, bool isNew);
    void present(StyleEditor *editor);
    QString currentFormatName() const;

    AppModel &m_model;
    QList<WritingMode> m_modes;
    QList<OutputShape> m_shapes;
    bool m_shown = false;
    std::optional<QString> m_problem;
    QPointer<StyleEditor> m_editor;
    StyleList *m_formatList = nullptr;
    StyleList *m_toneList = nullptr;
    QLabel *m_problemLine = nullptr;
    QLabel *m_preferencesHeader = nullptr;
    QLabel *m_tonesFooter = nullptr;
};

} // namespace talmora
