/*
 * Runs the dialog that edits one style's name and description. Each edit in either field goes
 * through refresh, which asks the budget callback again and updates the problem line and the save
 * button. Saving hands trimmed texts to the save callback, and the dialog closes only when that
 * succeeds; cancelling with changes asks first. Both ways out end in closeLater, and m_closing
 * marks that saving or discarding has settled the matter, so that no further question is asked.
 */
#include "Styles/StyleEditor.h"

#include "Brand/Brand.h"
#include "Brand/ExactTextEdit.h"
#include "Brand/Pieces.h"
#include "Brand/TypeScale.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace talmora {

namespace {

// The description's frame: a 1-point separator line around a field fill, with 5-point corners.
class OutlineFrame : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Brand::Palette colours = Brand::palette();
        painter.setPen(QPen(colours.hairline, 1));
        painter.setBrush(colours.surface);
        // A 1-point pen is centred on its path, so the half-point inset keeps the whole line
        // inside the widget: at a width of 100 the path runs from 0.5 to 99.5 and the line covers
        // 0 to 100.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    }
};

} // namespace

// The title and both callbacks are moved out of setup here, so the body must use the members for
// them. The name and text are copied, because the fields below still read them from setup. The
// budget callback must be callable already, since the constructor ends by calling refresh.
StyleEditor::StyleEditor(Setup setup, QWidget *parent)
    : QDialog(parent), m_title(std::move(setup.title)), m_originalName(setup.name),
      m_originalText(setup.text), m_isNew(setup.isNew), m_budget(std::move(setup.budget)),
      m_onSave(std::move(setup.onSave))
{
    setObjectName(u"mac.styles.editor"_s);
    setWindowTitle(m_title);
    setWindowModality(Qt::WindowModal);
    setFixedWidth(width);
    const Brand::Palette colours = Brand::palette();
    QPalette background = palette();
    background.setColor(QPalette::Window, colours.canvas);
    background.setColor(QPalette::WindowText, colours.ink);
    background.setColor(QPalette::Base, colours.surface);
    background.setColor(QPalette::Text, colours.ink);
    setPalette(background);
    setAutoFillBackground(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);
    layout->addWidget(Pieces::label(m_title, TypeScale::font(TypeScale::headline, QFont::DemiBold),
                                    colours.ink, true, this));

    m_name = new QLineEdit(setup.name, this);
    m_name->setObjectName(u"mac.styles.name"_s);
    m_name->setPlaceholderText(u"name"_s);
    m_name->setAccessibleName(u"name"_s);
    layout->addWidget(m_name);

    layout->addWidget(Pieces::label(m_isNew ? u"how it writes"_s : u"make it yours"_s,
                                    TypeScale::font(TypeScale::caption), colours.secondaryText,
                                    true, this));
    auto *frame = new OutlineFrame(this);
    auto *frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(4, 4, 4, 4);
    m_text = new ExactTextEdit(setup.text, frame);
    m_text->setObjectName(u"mac.styles.description"_s);
    m_text->setAccessibleName(m_isNew ? u"how it writes"_s : u"make it yours"_s);
    m_text->setFrameShape(QFrame::NoFrame);
    // Tab moves on to the next control instead of entering a tab character in the description.
    m_text->setTabChangesFocus(true);
    m_text->setMinimumHeight(120);
    frameLayout->addWidget(m_text);
    layout->addWidget(frame);

    layout->addWidget(Pieces::label(m_isNew ? u"describe it in your own words."_s
                                            : u"describe it in your own words, or leave blank to "
                                              "keep the original."_s,
                                    TypeScale::font(TypeScale::caption), colours.secondaryText,
                                    true, this));
    m_problem =
        Pieces::label(QString(), TypeScale::font(TypeScale::callout), colours.alert, true, this);
    m_problem->setObjectName(u"mac.styles.problem"_s);
    layout->addWidget(m_problem);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancelButton = new BrandButton(u"cancel"_s, BrandButton::Kind::outline, false, this);
    cancelButton->setObjectName(u"mac.styles.cancel"_s);
    connect(cancelButton, &QAbstractButton::clicked, this, &StyleEditor::cancel);
    buttons->addWidget(cancelButton);
    m_save = new BrandButton(u"save"_s, BrandButton::Kind::accent, false, this);
    m_save->setObjectName(u"mac.styles.save"_s);
    connect(m_save, &QAbstractButton::clicked, this, &StyleEditor::save);
    buttons->addWidget(m_save);
    layout->addLayout(buttons);

    // Connected last, because refresh uses both fields, the problem line and the save button, and
    // all of them must exist. The direct call afterwards sets the state for the texts the dialog
    // opens with.
    connect(m_name, &QLineEdit::textChanged, this, &StyleEditor::refresh);
    connect(m_text, &QPlainTextEdit::textChanged, this, &StyleEditor::refresh);
    refresh();
}

QString StyleEditor::name() const
{
    return m_name->text();
}

QString StyleEditor::text() const
{
    return m_text->exactText();
}

// Exact comparisons: trailing spaces and a change of case count.
bool StyleEditor::hasChanges() const
{
    // After a save or a discard m_closing makes this false, whatever the fields hold.
    return !m_closing && (name() != m_originalName || text() != m_originalText);
}

// Measures the trimmed texts, the same ones save hands over, so spaces around them never count
// against the budget.
std::optional<QString> StyleEditor::budgetProblem() const
{
    return m_budget(name().trimmed(), text().trimmed());
}

bool StyleEditor::canSave() const
{
    if (name().trimmed().isEmpty())
        return false;
    // Only a new style needs a description; for an existing one a blank text is a valid choice
    // that keeps the original.
    if (m_isNew && text().trimmed().isEmpty())
        return false;
    return !budgetProblem();
}

std::optional<QString> StyleEditor::problem() const
{
    // The budget's reason goes first because it is the one that disables saving. A reason left by
    // a refused write does not, so the user can try again.
    if (std::optional<QString> problem = budgetProblem())
        return problem;
    return m_saveProblem;
}

void StyleEditor::refresh()
{
    const std::optional<QString> shown = problem();
    m_problem->setText(shown.value_or(QString()));
    m_problem->setVisible(shown.has_value());
    m_save->setEnabled(canSave());
}

// Tests canSave itself, because Return in the name field arrives here without passing through the
// button, enabled or not.
void StyleEditor::save()
{
    // A blank name, a blank new description or a description over the budget: nothing to do.
    if (!canSave())
        return;
    // A refused write keeps the sheet open with the user's text and the store's reason.
    if (std::expected<void, QString> saved = m_onSave(name().trimmed(), text().trimmed()); !saved) {
        m_saveProblem = saved.error();
        refresh();
        return;
    }
    // Set before the queued close, so that an Escape arriving in between is ignored by reject.
    m_closing = true;
    closeLater(true);
}

void StyleEditor::cancel()
{
    if (hasChanges()) {
        askToDiscard();
        return;
    }
    closeLater(false);
}

void StyleEditor::discard()
{
    m_closing = true;
    closeLater(false);
}

// Qt calls this for Escape and for the window's close button, so both get the same question about
// changes as the cancel button. The real closing in closeLater names QDialog::reject explicitly to
// get past this override.
void StyleEditor::reject()
{
    if (!m_closing)
        cancel();
}

void StyleEditor::keyPressEvent(QKeyEvent *event)
{
    // Return in the name field saves; the description takes it as a new line.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        save();
        // Returns without calling the base class, whose handling of Return would click the
        // dialog's default button.
        return;
    }
    QDialog::keyPressEvent(event);
}

void StyleEditor::askToDiscard()
{
    // One question at a time: a further request to cancel does not stack a second box.
    if (m_confirmation)
        return;
    auto *dialog = new QMessageBox(this);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setTextFormat(Qt::PlainText);
    dialog->setIcon(QMessageBox::Warning);
    dialog->setText(u"discard these changes?"_s);
    dialog->setInformativeText(u"what you wrote here won't be saved."_s);
    QPushButton *keep = dialog->addButton(u"keep editing"_s, QMessageBox::RejectRole);
    keep->setObjectName(u"mac.styles.keepEditing"_s);
    QPushButton *discardButton = dialog->addButton(u"discard"_s, QMessageBox::DestructiveRole);
    discardButton->setObjectName(u"mac.styles.discard"_s);
    // Return and Escape both land on the button that keeps the text, so losing it takes a
    // deliberate choice.
    dialog->setDefaultButton(keep);
    dialog->setEscapeButton(keep);
    connect(discardButton, &QAbstractButton::clicked, this, &StyleEditor::discard);
    connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    m_confirmation = dialog;
    // Does not block: the call returns at once and the answer arrives through the connections
    // above, which is why the box deletes itself when finished.
    dialog->open();
}

// The sheet closes from the event loop, once the call that decided it has returned.
void StyleEditor::closeLater(bool saved)
{
    // Passing this as the context drops the queued call if the editor is destroyed before the
    // event loop reaches it.
    QMetaObject::invokeMethod(
        this, [this, saved] { saved ? QDialog::accept() : QDialog::reject(); },
        Qt::QueuedConnection);
}

} // namespace talmora
