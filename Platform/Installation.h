#pragma once

#include <QString>

#include <optional>

namespace talmora {

// How this copy of the program was installed, as far as the platform can tell. The client
// source that every service request carries is worked out from this.
class Installation
{
public:
    // The installing store's receipt of the application (for an extension, of the application
    // that contains it).
    struct Receipt
    {
        // Last path component of the receipt's location, when it has one.
        std::optional<QString> fileName;
        // Whether a file exists at the receipt's location.
        bool exists = false;
    };

    virtual ~Installation() = default;

    // Absent when the platform issues no store receipt for this application.
    virtual std::optional<Receipt> storeReceipt() const = 0;

    // The installed seam, or the platform's own answer when none is installed.
    static const Installation &shared();
    // Replaces the process's seam (tests install a fake; nullptr restores the platform's
    // own); the caller keeps ownership.
    static void install(const Installation *installation);
};

} // namespace talmora
