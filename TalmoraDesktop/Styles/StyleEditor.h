#pragma once

#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QString>

#include <expected>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;

namespace talmora {

class ExactTextEdit;

class BrandButton;

// The sheet that creates or edits one tone or format: its name and its description, checked
// against the prompt budget while the user types. It knows nothing of tones or formats; the pane
// hands it the texts, the check and the save. Unsaved edits are guarded by a discard
// confirmation, and it closes itself only after a save the store took, a discard, or a cancel
// with nothing changed.
class StyleEditor : public QDialog
{
    Q_OBJECT

public:
    // The problem of a trimmed (name, description), or none when it fits.
    using Budget = std::function<std::optional<QString>(const QString &, const QString &)>;
    // Stores a trimmed (name, description); the store's message when it refused.
    using Save = std::function<std::expected<void, QString>(const QString &, const QString &)>;

    struct Setup
    {
        QString title;
        QString name;
        QString text;
        bool isNew = false;
        Budget budget;
        Save onSave;
    };

    static constexpr int width = 440;

    explicit StyleEditor(Setup setup, QWidget *parent = nullptr);

    QString title() const { return m_title; }
    QString name() const;
    QString text() const;
    bool isNew() const { return m_isNew; }
    bool hasChanges() const;
    bool canSave() const;
    // The problem line's text: the budget's problem, else the last refused save's.
    std::optional<QString> problem() const;
    // The discard confirmation while it is shown.
    QMessageBox *confirmation() const { return m_confirmation; }

    // The "save" button and Return.
    void save();
    // The "cancel" button, Escape and the window's close button.
    void cancel();
    // The confirmation's "discard".
    void discard();

    // Escape and the window's close button come here: with changes the sheet asks first.
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    std::optional<QString> budgetProblem() const;
    void refresh();
    void askToDiscard();
    void closeLater(bool saved);

    QString m_title;
    QString m_originalName;
    QString m_originalText;
    bool m_isNew;
    Budget m_budget;
    Save m_onSave;
    bool m_closing = false;
    std::optional<QString> m_saveProblem;
    QLineEdit *m_name = nullptr;
    ExactTextEdit *m_text = nullptr;
    QLabel *m_problem = nullptr;
    BrandButton *m_save = nullptr;
    QPointer<QMessageBox> m_confirmation;
};

} // namespace talmora
