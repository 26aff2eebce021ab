#include "fake/FakeSounds.h"

namespace talmora {

namespace {
class FakeSound final : public Sounds::Sound
{
public:
    explicit FakeSound(std::shared_ptr<FakeSounds::Record> record) : m_record(std::move(record)) {}

    void play() override
    {
        ++m_record->plays;
        m_record->playing = true;
    }

    void stop() override
    {
        ++m_record->stops;
        m_record->playing = false;
    }

    bool isPlaying() const override { return m_record->playing; }

private:
    std::shared_ptr<FakeSounds::Record> m_record;
};
} // namespace

std::unique_ptr<Sounds::Sound> FakeSounds::make(const QByteArray &wav)
{
    if (refused.contains(wav))
        return nullptr;
    auto record = std::make_shared<Record>();
    record->wav = wav;
    made.append(record);
    return std::make_unique<FakeSound>(record);
}

} // namespace talmora
