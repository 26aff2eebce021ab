#pragma once

#include <QString>

#include <optional>

namespace talmora {

// A running application as the model sees it: which one is in front, or was last.
struct MacApplication
{
    // The application's id (on X11 its window class); none when it has none.
    std::optional<QString> bundleID;
    std::optional<QString> localizedName;
    qint64 processID = 0;

    friend bool operator==(const MacApplication &, const MacApplication &) = default;
};

} // namespace talmora
