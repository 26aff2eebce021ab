#pragma once

#include "WritingChoices/DictionaryEntry.h"
#include "WritingChoices/TextSnippet.h"

#include <QHash>
#include <QLatin1StringView>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <QWidget>

#include <optional>

class QButtonGroup;
class QLabel;
class QLineEdit;

class QStackedWidget;
class QVBoxLayout;

namespace talmora {

class ExactTextEdit;

class BrandButton;
class AppModel;
class PersonalizationRow;

// The words and snippets page: the account's dictionary entries and snippets as rows with
// edit and delete, a form that adds or changes one, the limits, and the last save's problem.
// The page owns no list: it reads the model's, writes through the shared store and hands the
// store's answer back to the model. A step that would lose typed text or delete an item asks
// first, in one dialog at a time.
class PersonalizationView : public QWidget
{
    Q_OBJECT

public:
    enum class Field
    {
        word,
        alias,
        cue,
        text
    };

    // A change of the form that may need a discard confirmation first.
    struct FormAction
    {
        enum class Kind
        {
            changeKind,
            editWord,
            editSnippet,
            reset
        };

        Kind kind = Kind::reset;
        // The new kind of changeKind.
        int newKind = 0;
        // The item of editWord and editSnippet.
        QUuid id;
    };

    // The dialog in progress; deletions carry a copy of their item.
    struct Confirmation
    {
        enum class Kind
        {
            discard,
            deleteWord,
            deleteSnippet
        };

        Kind kind = Kind::discard;
        FormAction action;
        DictionaryEntry entry;
        TextSnippet snippet;
    };

    static constexpr QLatin1StringView tooLongText{"that is too long to save. shorten it."};
    static constexpr QLatin1StringView wordRefusedText{
        "that word is already saved, or the list is full."};
    static constexpr QLatin1StringView snippetRefusedText{
        "that name is already used, or the text is empty or too long."};
    // The page's own check of a word and its spoken form, in user-perceived characters.
    static constexpr qsizetype maxTypedLength = 120;

    explicit PersonalizationView(AppModel &model, QWidget *parent = nullptr);
    ~PersonalizationView() override;

    int kind() const { return m_kind; }
    const std::optional<QUuid> &editingID() const { return m_editingID; }
    QString word() const;
    QString alias() const;
    QString cue() const;
    QString text() const;
    const std::optional<QString> &problem() const { return m_problem; }
    const std::optional<Confirmation> &confirmation() const { return m_confirmation; }
    std::optional<Field> focusedField() const;
    QMessageBox *dialog() const { return m_dialog; }
    // The search that narrows the rows shown; the counter still counts every item.
    QString search() const;
    void setSearch(const QString &text);

    bool hasUnsavedChanges() const;
    void request(const FormAction &action);
    void perform(const FormAction &action);
    void resetForm();
    void save();
    void deleteEntry(const DictionaryEntry &entry);
    void deleteSnippet(const TextSnippet &snippet);
    // The message of a delete dialog for the item.
    QString deleteMessage(const QUuid &id) const;

private:
    QWidget *makeWordsForm();
    QWidget *makeSnippetsForm();
    QWidget *makeButtonRow();
    void showRows();
    bool matchesSearch(const QString &first, const QString &second) const;
    PersonalizationRow *makeRow(const QUuid &id, int detailLines);
    void askToDelete(const QUuid &id, bool word);
    void refresh();
    void chooseKind(int value);
    void focus(Field field);
    void saveWord();
    void saveSnippet();
    // The store's message when the write just made failed.
    std::optional<QString> storeFailureSince(quint64 failures, bool kept) const;
    void setConfirmation(std::optional<Confirmation> confirmation);
    void showDialog();

    AppModel &m_model;
    int m_kind = 0;
    std::optional<QUuid> m_editingID;
    std::optional<QString> m_problem;
    std::optional<Confirmation> m_confirmation;

    QButtonGroup *m_segments = nullptr;
    QLabel *m_guidance = nullptr;
    QLineEdit *m_search = nullptr;
    QStackedWidget *m_listStack = nullptr;
    QWidget *m_rows = nullptr;
    QVBoxLayout *m_rowsLayout = nullptr;
    QHash<QUuid, PersonalizationRow *> m_rowsByID;
    QWidget *m_wordsEmpty = nullptr;
    QWidget *m_snippetsEmpty = nullptr;
    QWidget *m_wordsForm = nullptr;
    QWidget *m_snippetsForm = nullptr;
    QLineEdit *m_word = nullptr;
    QLineEdit *m_alias = nullptr;
    QLineEdit *m_cue = nullptr;
    ExactTextEdit *m_text = nullptr;
    QLabel *m_counter = nullptr;
    BrandButton *m_primary = nullptr;
    BrandButton *m_secondary = nullptr;
    QLabel *m_problemLabel = nullptr;
    QPointer<QMessageBox> m_dialog;
};

} // namespace talmora
