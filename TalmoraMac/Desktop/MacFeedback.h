#pragma once

#include "Desktop/MacFeedbackCue.h"
#include "Sounds.h"

#include <QByteArray>

#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace talmora {

// The four sound cues, synthesised as short frequency sweeps and played from memory. One per
// application, used on the main thread; the sweeps are rendered on a thread of their own from
// construction, and a cue asked for before they are ready waits for them.
class MacFeedback final
{
public:
    struct CueParameters
    {
        double gain;
        double startFrequency;
        double endFrequency;
        double duration;
    };

    static constexpr int sampleRate = 44'100;

    // `now` reads the continuous clock in seconds (the boot clock unless a test gives one).
    explicit MacFeedback(Sounds &sounds, std::function<double()> now = {});

    static CueParameters parameters(MacFeedbackCue cue);
    static std::vector<qint16> renderCue(MacFeedbackCue cue);
    static QByteArray wavData(MacFeedbackCue cue);

    void prepareSounds();
    void play(MacFeedbackCue cue);
    void stopAll();

    std::optional<MacFeedbackCue> lastCue() const { return m_lastCue; }
    std::optional<double> lastPlayed() const { return m_lastPlayed; }

private:
    bool throttled(MacFeedbackCue cue, double now) const;

    Sounds &m_soundFactory;
    std::shared_future<std::map<MacFeedbackCue, QByteArray>> m_rendered;
    std::function<double()> m_now;
    std::map<MacFeedbackCue, std::unique_ptr<Sounds::Sound>> m_sounds;
    std::optional<MacFeedbackCue> m_lastCue;
    std::optional<double> m_lastPlayed;
};

} // namespace talmora
