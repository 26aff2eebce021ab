#pragma once

#include <QWidget>

class QComboBox;
class QLabel;

namespace talmora {

class AppModel;

// The writing-options panel: the current format's tone, capitals and punctuation, which each
// format remembers, and what its punctuation does.
class FormatPreferencesView : public QWidget
{
    Q_OBJECT

public:
    explicit FormatPreferencesView(AppModel &model, QWidget *parent = nullptr);

    // The format's subtitle and what its punctuation choice means.
    static QString detailText(AppModel &model);

private:
    void refresh();

    AppModel &m_model;
    QLabel *m_title = nullptr;
    QComboBox *m_casing = nullptr;
    QComboBox *m_punctuation = nullptr;
    QLabel *m_detail = nullptr;
};

} // namespace talmora
