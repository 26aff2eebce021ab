// A second process for the stored-session tests, on the desktop's Secret Service.
//   session-probe stored                          prints the stored session's JSON, or none
//   session-probe sign-in URL EMAIL PASSWORD      signs in, stores the session, then prints
//                                                 "signed in <email>" or "failed <message>",
//                                                 and "stored" or "not stored"
// The token is never printed.
#include "Service/AuthSession.h"
#include "Service/ProxyClient.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QTextStream>

#include <QCoro/QCoroTask>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;

namespace {

QString failureText(const ProxyFailure &failure)
{
    return std::visit([](const auto &error) { return message(error); }, failure);
}

QCoro::Task<int> signIn(QStringList arguments, QTextStream &out)
{
    QNetworkAccessManager session;
    // Named rather than braced in the call: GCC 12 destroys an aggregate temporary of a
    // co_await expression twice.
    const EmailSignInBody body{arguments.at(3), arguments.at(4)};
    const std::expected<AuthSession, ProxyFailure> result = co_await ProxyClient::signIn(
        QUrl(arguments.at(2)), u"api/auth/sign-in/email"_s, body, session);
    if (!result) {
        out << "failed " << failureText(result.error()) << Qt::endl;
        co_return 0;
    }
    out << "signed in " << result->email << Qt::endl;
    AuthSessionStore::storeSession(*result);
    out << (AuthSessionStore::loadStoredSession() == result ? "stored" : "not stored") << Qt::endl;
    co_return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    QTextStream out(stdout);

    if (arguments.size() == 2 && arguments.at(1) == "stored"_L1) {
        const std::optional<AuthSession> session = AuthSessionStore::loadStoredSession();
        const std::optional<QByteArray> json = session ? session->encoded() : std::nullopt;
        out << (json ? QString::fromUtf8(*json) : u"none"_s) << Qt::endl;
        return 0;
    }
    if (arguments.size() == 5 && arguments.at(1) == "sign-in"_L1)
        return QCoro::waitFor(signIn(arguments, out));
    QTextStream(stderr) << "usage: session-probe stored | sign-in URL EMAIL PASSWORD" << Qt::endl;
    return 2;
}
