#pragma once

#include <QWidget>

class QAbstractButton;
class QLabel;

namespace talmora {

class AppModel;
struct DictationRoute;

// Which way the next (or the running) dictation's words go: the app's saved choices, where
// speech is recognised, and whether the text is cleaned up here or rewritten by AI.
// Destination-aware, it speaks of the app in front (or of what the running dictation captured);
// otherwise of the default choices. A quiet view shows only what is worth saying.
class DictationRouteView : public QWidget
{
    Q_OBJECT

public:
    DictationRouteView(AppModel &model, bool destinationAware, bool showDetail, bool quiet,
                       QWidget *parent = nullptr);

    bool destinationAware() const { return m_destinationAware; }
    void setDestinationAware(bool destinationAware);

    static constexpr QStringView onlineSpeechText{
        u"Speech: OpenAI · audio uploaded · network wait"};
    static constexpr QStringView localSpeechText{u"Speech: on this computer · no network wait"};
    static constexpr QStringView aiWaitText{u"AI rewrite · adds network wait"};
    static constexpr QStringView localWaitText{u"local cleanup · no AI rewrite wait"};

    // The route the view speaks of.
    static DictationRoute route(AppModel &model, bool destinationAware);
    // The wait line of a route.
    static QString waitText(const DictationRoute &route);

private:
    void refresh();

    AppModel &m_model;
    bool m_destinationAware;
    bool m_showDetail;
    bool m_quiet;
    QWidget *m_destinationRow = nullptr;
    QLabel *m_destination = nullptr;
    QAbstractButton *m_useDefaults = nullptr;
    QLabel *m_speech = nullptr;
    QLabel *m_text = nullptr;
    QLabel *m_detail = nullptr;
};

} // namespace talmora
