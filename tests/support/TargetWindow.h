#pragma once

#include <QProcess>
#include <QString>

#include <chrono>
#include <expected>
#include <memory>

namespace talmora::test {

// A window of another process with one text field, on the session's X server and
// accessibility bus: GTK 3 or Qt. It reports its focus and text on a pipe, read whenever the
// event loop runs, so a test can wait for what the field shows after typing, pasting or
// inserting into it.
class TargetWindow
{
public:
    enum class Toolkit
    {
        Gtk,
        Qt,
    };

    // What kind of text field the window shows.
    enum class Field
    {
        Plain,
        Password,
        ReadOnly,
        // Two plain fields, the first one focused; see focusSecondField.
        Two,
    };

    // Starts the window and returns once it is the active window and its field has the
    // keyboard focus.
    static std::expected<std::unique_ptr<TargetWindow>, QString>
    start(Toolkit toolkit, const QString &title, const QString &text = {},
          std::chrono::milliseconds timeout = std::chrono::seconds(20), Field field = Field::Plain);

    ~TargetWindow();
    TargetWindow(const TargetWindow &) = delete;
    TargetWindow &operator=(const TargetWindow &) = delete;

    Toolkit toolkit() const { return m_toolkit; }
    QString title() const { return m_title; }
    qint64 processId() const { return m_process.processId(); }
    unsigned long windowId() const { return m_windowId; }

    // Whether the window is the active one and its field reported the focus last.
    bool hasFocus();
    // Asks the window manager to bring the window back to the front and waits for the focus.
    bool activate(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    bool waitForFocus(std::chrono::milliseconds timeout = std::chrono::seconds(10));

    // The field's text as last reported.
    QString text();
    bool waitForText(const QString &expected,
                     std::chrono::milliseconds timeout = std::chrono::seconds(10));

    // With Field::Two: moves the keyboard focus to the second field, within the window, and
    // waits until it has it.
    bool focusSecondField(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    QString secondText();

private:
    TargetWindow(Toolkit toolkit, const QString &title);
    void readReports();

    Toolkit m_toolkit;
    QString m_title;
    QProcess m_process;
    QByteArray m_pending;
    bool m_fieldFocused = false;
    bool m_secondFocused = false;
    QString m_text;
    QString m_secondText;
    unsigned long m_windowId = 0;
};

} // namespace talmora::test
