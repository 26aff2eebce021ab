#pragma once

#include <QWidget>

class QLabel;

namespace talmora {

class BrandButton;
class AppModel;

// Why the chosen writing choices cannot run, with the fixes: AI rewrite for a conflict (else
// the account settings), and local clean-up. Shows nothing without a problem; unusable while a
// dictation or an operation runs.
class DictationRouteProblem : public QWidget
{
    Q_OBJECT

public:
    DictationRouteProblem(AppModel &model, bool destinationAware, QWidget *parent = nullptr);

    // The problem text, or none.
    static std::optional<QString> problem(AppModel &model, bool destinationAware);

private:
    void refresh();
    void useAI();
    void useLocal();

    AppModel &m_model;
    bool m_destinationAware;
    QLabel *m_problem = nullptr;
    BrandButton *m_useAI = nullptr;
    BrandButton *m_resolve = nullptr;
    BrandButton *m_useLocal = nullptr;
};

} // namespace talmora
