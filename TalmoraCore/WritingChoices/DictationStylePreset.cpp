/*
 * Ties the presets to a tone and a summary in one table and converts between presets and whole
 * snapshots. apply writes a preset into a copy of a snapshot. classify goes the other way, by tone
 * for AI snapshots and by the route's conflict for local ones.
 */
#include "WritingChoices/DictationStylePreset.h"

#include "Vocabulary/RawValue.h"

#include "WritingChoices/DictationRoute.h"
#include "WritingChoices/DictationWritingSnapshot.h"
#include "WritingChoices/WritingMode.h"

namespace talmora {

namespace {

struct PresetRow
{
    QStringView raw;
    // A function pointer lets the table be constexpr; the mode itself is fetched when mode() is
    // called.
    const WritingMode &(*mode)();
    QStringView summary;
};

// In case order.
constexpr PresetRow kPresets[] = {
    {u"natural", &WritingMode::clean, u"keep my wording and language \u00B7 local cleanup"},
    {u"casual", &WritingMode::casual, u"conversational wording \u00B7 AI \u00B7 network wait"},
    {u"professional", &WritingMode::formal, u"polished wording \u00B7 AI \u00B7 network wait"},
    {u"flirty", &WritingMode::flirty, u"playful and warm \u00B7 AI \u00B7 network wait"},
    {u"funny", &WritingMode::funny, u"a little wit \u00B7 AI \u00B7 network wait"},
};

constexpr QStringView kCustomAI = u"custom AI";
constexpr QStringView kReviewChoices = u"review choices";

// The AI presets that classification compares against, in order.
constexpr DictationStylePreset::Value kAIPresets[] = {
    DictationStylePreset::casual, DictationStylePreset::professional, DictationStylePreset::flirty,
    DictationStylePreset::funny};

} // namespace

QString DictationStylePreset::toRaw() const
{
    return kPresets[m_value].raw.toString();
}

std::optional<DictationStylePreset> DictationStylePreset::fromRaw(QStringView text)
{
    for (const DictationStylePreset preset : allCases()) {
        if (kPresets[preset].raw == text)
            return preset;
    }
    return std::nullopt;
}

QList<DictationStylePreset> DictationStylePreset::allCases()
{
    return raw::allCases<DictationStylePreset, std::size(kPresets)>();
}

const WritingMode &DictationStylePreset::mode() const
{
    return kPresets[m_value].mode();
}

QString DictationStylePreset::summary() const
{
    return kPresets[m_value].summary.toString();
}

DictationWritingSnapshot DictationStylePreset::apply(const DictationWritingSnapshot &base) const
{
    DictationWritingSnapshot snapshot = base;
    snapshot.mode = mode();
    // Shape, polish and target are reset along with the tone because each can make DictationRoute
    // report a conflict under local processing. Casing, punctuation, spoken language and speech
    // preference stay as in base.
    if (m_value == natural) {
        snapshot.processing = DictationProcessingMode::local;
        snapshot.shape = OutputShape::defaultShape();
        snapshot.polish = PolishLevel::light;
        snapshot.target = TargetLanguage::asTranscribed;
    } else {
        // Shape, polish and target stay as in base, since AI processing can serve them.
        snapshot.processing = DictationProcessingMode::ai;
    }
    return snapshot;
}

QString DictationStylePreset::classify(const DictationWritingSnapshot &snapshot)
{
    if (snapshot.processing.isAI()) {
        for (const DictationStylePreset preset : kAIPresets) {
            // Shape, polish and languages are not compared, so the casual tone with a special
            // format is still "casual". The natural preset is not tried here; a tone that matches
            // none of the four gives "custom AI".
            if (snapshot.mode == preset.mode())
                return preset.toRaw();
        }
        return kCustomAI.toString();
    }
    // Casing and punctuation play no part in the route, so a local snapshot in lowercase is still
    // "natural" if nothing else conflicts.
    const DictationRoute route =
        DictationRoute::resolve(DictationProcessingMode::local, snapshot.mode, snapshot.shape,
                                snapshot.polish, snapshot.spoken, snapshot.target);
    return route.conflict ? kReviewChoices.toString() : DictationStylePreset(natural).toRaw();
}

} // namespace talmora
