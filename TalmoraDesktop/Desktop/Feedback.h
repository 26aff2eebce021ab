#pragma once

#include "Desktop/FeedbackCue.h"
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
class Feedback final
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
    explicit Feedback(Sounds &sounds, std::function<double()> now = {});

    static CueParameters parameters(FeedbackCue cue);
    static std::vector<qint16> renderCue(FeedbackCue cue);
    static QByteArray wavData(FeedbackCue cue);

    void prepareSounds();
    void play(FeedbackCue cue);
    void stopAll();

    std::optional<FeedbackCue> lastCue() const { return m_lastCue; }
    std::optional<double> lastPlayed() const { return m_lastPlayed; }

private:
    bool throttled(FeedbackCue cue, double now) const;

    Sounds &m_soundFactory;
    std::shared_future<std::map<FeedbackCue, QByteArray>> m_rendered;
    std::function<double()> m_now;
    std::map<FeedbackCue, std::unique_ptr<Sounds::Sound>> m_sounds;
    std::optional<FeedbackCue> m_lastCue;
    std::optional<double> m_lastPlayed;
};

} // namespace talmora
