#include "StylesTestEnvironment.h"

#include "Settings/SettingsView.h"

#include "Navigation/Navigation.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;

namespace {

// The pane in the settings window and the editor, light and dark: no text cut or too faint to
// read (scripts/pictures keeps the pictures).
using RenderStyles = test::StylesPane;

TEST_F(RenderStyles, ThePaneInTheSettingsWindow)
{
    OutputShape qa = OutputShape::makeCustom();
    qa.name = u"Q&A notes with a name long enough to reach the end of its row and then some"_s;
    qa.customInstructions = u"questions and answers"_s;
    model->store()->saveShapes(model->store()->shapes() + QList{qa});
    model->setShapeID(u"email"_s);
    model->setStyleID(u"formal"_s);
    Navigation nav;
    nav.setSettingsTab(SettingsTab::styles);
    test::renderBothAppearances(u"styles"_s, [&]() -> std::unique_ptr<QWidget> {
        return std::make_unique<SettingsView>(*model, nav);
    });
    // The whole pane at once: the preferences and the tones below the formats.
    test::renderBothAppearances(u"styles-whole"_s, [&]() -> std::unique_ptr<QWidget> {
        auto whole = std::make_unique<StylesView>(*model);
        whole->resize(SettingsView::width - 24, 1500);
        return whole;
    });
}

TEST_F(RenderStyles, TheEditor)
{
    const auto renderEditor = [this](const QString &name, auto prepare) {
        test::renderBothAppearances(name, [&]() -> std::unique_ptr<QWidget> {
            m_pane.reset();
            pane();
            prepare();
            // The sheet is drawn on its own; the pane keeps owning it.
            StyleEditor *sheet = editor();
            sheet->setParent(nullptr);
            return std::unique_ptr<QWidget>(sheet);
        });
    };
    renderEditor(u"style-editor-new"_s, [this] {
        clickNew(StyleList::Kind::format);
        nameField()->setText(u"Minutes"_s);
        descriptionField()->setPlainText(u"one line per decision, then who does what."_s);
    });
    renderEditor(u"style-editor-over"_s, [this] {
        chooseOption(StyleList::Kind::tone, 1, u"edit"_s);
        descriptionField()->setPlainText(QString(9000, u'x'));
    });
}

} // namespace
