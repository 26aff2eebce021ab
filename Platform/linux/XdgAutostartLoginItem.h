#pragma once

#include "LoginItem.h"

#include <QString>

namespace talmora {

// The program's XDG autostart entry: a .desktop file in the user's autostart folder. It is on
// while the file exists and is marked neither Hidden=true nor X-GNOME-Autostart-enabled=false
// (the desktops' own ways to turn an entry off); turning it on writes the file afresh, turning
// it off removes it. A program at a path the desktop cannot start is refused.
class XdgAutostartLoginItem final : public LoginItem
{
public:
    // The user's autostart folder and this program, named after the application's desktop id.
    XdgAutostartLoginItem();
    // An entry in the given folder that starts the given program.
    XdgAutostartLoginItem(QString folder, QString fileName, QString program);

    bool isEnabled() const override;
    std::expected<void, QString> setEnabled(bool enabled) override;

    QString filePath() const;
    // The entry's text for the program.
    static QByteArray entryText(const QString &program);

private:
    std::expected<void, QString> writeEntry();
    std::expected<void, QString> removeEntry();

    QString m_folder;
    QString m_fileName;
    QString m_program;
};

} // namespace talmora
