#pragma once

#include "Model/Operations.h"

#include <QLatin1StringView>
#include <QString>

namespace talmora {

// The operation controller's published state; `processing` carries a status text for the user.
class OperationState
{
public:
    enum Case
    {
        idle,
        preparing,
        listening,
        processing,
        inserting,
        completed,
        recoverable,
        cancelled
    };

    // The status texts of `processing`.
    static constexpr QLatin1StringView transcribing{"transcribing"};
    static constexpr QLatin1StringView transforming{"transforming"};
    static constexpr QLatin1StringView draftingReply{"drafting reply"};
    static constexpr QLatin1StringView retrying{"retrying"};
    static constexpr QLatin1StringView rewritingDictation{"rewriting with OpenAI"};
    static constexpr QLatin1StringView followingInstruction{"following your instruction"};

    OperationState() = default;
    // Any case but `processing`, which needs its status text.
    OperationState(Case value);
    static OperationState processingWith(QString status);

    Case value() const { return m_case; }
    // Empty for every case but `processing`.
    const QString &status() const { return m_status; }

    // Only a controller at rest accepts new work.
    bool isAtRest() const;
    bool isBusy() const { return !isAtRest(); }
    // The state as the model mirrors it.
    Operations::Phase phase() const;

    friend bool operator==(const OperationState &, const OperationState &) = default;

private:
    Case m_case = idle;
    QString m_status;
};

} // namespace talmora
