#include "fake/FakeWindowCapture.h"

namespace talmora {

void FakeWindowCapture::shareableWindows(std::function<void(Listing)> completion)
{
    m_listings.append(std::move(completion));
}

void FakeWindowCapture::captureWindow(quint64 windowID, QSize size,
                                      std::function<void(Capture)> completion)
{
    m_captureRequests.append({windowID, size});
    m_captures.append(std::move(completion));
}

bool FakeWindowCapture::answerListing(const Listing &listing)
{
    if (m_listings.isEmpty())
        return false;
    m_listings.takeFirst()(listing);
    return true;
}

bool FakeWindowCapture::answerCapture(const Capture &capture)
{
    if (m_captures.isEmpty())
        return false;
    m_captures.takeFirst()(capture);
    return true;
}

} // namespace talmora
