#pragma once

#include <QWidget>

class QLabel;

namespace talmora {

class MacButton;
class MacModel;

// Why the chosen writing choices cannot run, with the fixes: AI rewrite for a conflict (else
// the account settings), and local clean-up. Shows nothing without a problem; unusable while a
// dictation or an operation runs.
class DictationRouteProblem : public QWidget
{
    Q_OBJECT

public:
    DictationRouteProblem(MacModel &model, bool destinationAware, QWidget *parent = nullptr);

    // The problem text, or none.
    static std::optional<QString> problem(MacModel &model, bool destinationAware);

private:
    void refresh();
    void useAI();
    void useLocal();

    MacModel &m_model;
    bool m_destinationAware;
    QLabel *m_problem = nullptr;
    MacButton *m_useAI = nullptr;
    MacButton *m_resolve = nullptr;
    MacButton *m_useLocal = nullptr;
};

} // namespace talmora
