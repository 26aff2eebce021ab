#pragma once

#include "Meeting/MeetingSession.h"

#include <memory>

namespace talmora {

class AppModel;

// The meeting session of the running application: its collaborators are the model's.
namespace LiveMeetingSession {

// The application's collaborators, reaching the model without keeping it alive: its store,
// spoken language, chosen microphone, notes rewrite, sync and status line; the recorder on
// this machine's audio and recogniser.
MeetingSession::Environment environment(AppModel &model);
// The application's session, which the model keeps.
std::unique_ptr<MeetingSession> make(AppModel &model);

} // namespace LiveMeetingSession

} // namespace talmora
