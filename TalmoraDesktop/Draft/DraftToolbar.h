#pragma once

#include "Draft/DraftEnvironment.h"
#include "Model/AppModel.h"

#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace talmora {

class BrandButton;
class Spinner;

// The draft's toolbar: preview a rewrite, the other rewrites, cancel while an operation works,
// why a rewrite cannot run (with the way to fix it), copy and insert.
class DraftToolbar : public QWidget
{
    Q_OBJECT

public:
    DraftToolbar(AppModel &model, DraftEnvironment environment, QWidget *parent = nullptr);

    // Why the draft cannot be rewritten, and the way to the account settings where there is one.
    struct Blocker
    {
        QString message;
        std::optional<QString> actionTitle;
    };
    static std::optional<Blocker> blocker(AppModel::RewriteReadiness readiness);

    // Whether "improve…" can open the other rewrites; the draft menu's command follows it too.
    static bool canOpenRewrites(const AppModel &model);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    // The reason a rewrite cannot run goes beside the buttons, or on a line of its own below
    // them where the row cannot hold it.
    void placeBlocker();

    AppModel &m_model;
    DraftEnvironment m_environment;
    QVBoxLayout *m_column = nullptr;
    QHBoxLayout *m_row = nullptr;
    BrandButton *m_rewrite = nullptr;
    BrandButton *m_improve = nullptr;
    Spinner *m_progress = nullptr;
    BrandButton *m_cancel = nullptr;
    QWidget *m_blockerRow = nullptr;
    QLabel *m_blockerText = nullptr;
    BrandButton *m_blockerAction = nullptr;
    BrandButton *m_copy = nullptr;
    BrandButton *m_insert = nullptr;
};

} // namespace talmora
