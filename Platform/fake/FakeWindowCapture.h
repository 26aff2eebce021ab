#pragma once

#include "WindowCapture.h"

#include <QList>

namespace talmora {

// Window capture in memory: every request waits until the test answers it, so a test can
// close the page or switch a setting while a listing or a capture is running.
class FakeWindowCapture : public WindowCapture
{
public:
    struct CaptureRequest
    {
        quint64 windowID = 0;
        QSize size;
    };

    void shareableWindows(std::function<void(Listing)> completion) override;
    void captureWindow(quint64 windowID, QSize size,
                       std::function<void(Capture)> completion) override;

    // Answers the oldest waiting request; false when none waits.
    bool answerListing(const Listing &listing);
    bool answerCapture(const Capture &capture);

    qsizetype waitingListings() const { return m_listings.size(); }
    qsizetype waitingCaptures() const { return m_captures.size(); }
    // Every capture asked for, in order.
    const QList<CaptureRequest> &captureRequests() const { return m_captureRequests; }

private:
    QList<std::function<void(Listing)>> m_listings;
    QList<std::function<void(Capture)>> m_captures;
    QList<CaptureRequest> m_captureRequests;
};

} // namespace talmora
