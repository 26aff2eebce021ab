#pragma once

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace talmora {

// A sign-in page of another site shown to the user, which ends when the page sends the
// browser on to a URL of the application's own scheme.
class WebAuthSession
{
public:
    // Why a session ended without a callback URL, in the platform's words.
    struct Error
    {
        QString description;
        // The page could not be shown after all (the browser did not start): a refused start
        // that the platform learned of only once start() had returned.
        bool refusedStart = false;

        friend bool operator==(const Error &, const Error &) = default;
    };

    // Receives the callback URL or an error, at most once; may be called on any thread.
    using Completion =
        std::function<void(std::optional<QUrl> callbackURL, std::optional<Error> error)>;

    // Makes the sessions of the process; tests install a fake.
    class Factory
    {
    public:
        virtual ~Factory() = default;
        virtual std::unique_ptr<WebAuthSession> make(const QUrl &url, const QString &callbackScheme,
                                                     Completion completion) = 0;
    };

    virtual ~WebAuthSession() = default;

    // Shows the page; false when it cannot be shown.
    virtual bool start() = 0;
    // Stops waiting for the callback and closes the page where the platform can. The
    // completion is not called.
    virtual void cancel() = 0;

    // A session for the page at url that ends at a URL of callbackScheme: from the installed
    // factory, else in the desktop's web browser.
    static std::unique_ptr<WebAuthSession> make(const QUrl &url, const QString &callbackScheme,
                                                Completion completion);
    // Replaces the process's factory (nullptr restores the browser); the caller keeps
    // ownership.
    static void install(Factory *factory);
};

QString message(const WebAuthSession::Error &error);

} // namespace talmora
