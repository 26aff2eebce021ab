// The stored session in the desktop's Secret Service, seen from this process and another.
#include "Service/AuthSession.h"
#include "Service/ProxyClient.h"

#include "fake/FakeNotifyCenter.h"
#include "fake/FakePaths.h"
#include "linux/SecretServiceKeychain.h"
#include "support/DesktopSession.h"
#include "support/LocalHttpService.h"
#include "support/RunTask.h"
#include "support/ServiceTestEnvironment.h"

#include <QDirIterator>
#include <QFile>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <QCoro/QCoroProcess>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using namespace talmora;
using talmora::test::LocalHttpService;
using talmora::test::ScriptedReply;

namespace {

// Distinctive enough that a search through files for these bytes gives no chance hits.
const QByteArray kToken = "tok-8f3a1c9e-session";

// The answer to GET /v1/me. A sign-in succeeds with it although the status is pending, whereas an
// empty object makes it fail, as the accountLoadUndecodable row expects.
QJsonObject pendingMeJson()
{
    return {{"userId"_L1, u"u-1"_s},
            {"email"_L1, u"ada@example.com"_s},
            {"name"_L1, u"Ada"_s},
            {"role"_L1, u"member"_s},
            {"status"_L1, u"pending"_s}};
}

// The token travels in the Set-Auth-Token header and the JSON body stays empty. The
// replyWithoutToken row is this reply without the header.
ScriptedReply signedIn()
{
    ScriptedReply reply = ScriptedReply::json(200, {});
    reply.headers.append({"Set-Auth-Token", kToken});
    return reply;
}

// Runs the probe built beside this test while this process keeps serving its local service,
// and gives the probe's output lines.
QCoro::Task<QStringList> runProbe(QStringList arguments, QProcessEnvironment environment)
{
    // Lives in the coroutine's frame across the waits below, as do the arguments and the
    // environment, which is why those are taken by value.
    QProcess process;
    process.setProcessEnvironment(environment);
    co_await qCoro(process).start(QStringLiteral(TALMORA_SESSION_PROBE), arguments);
    const bool finished = co_await qCoro(process).waitForFinished(20s);
    // EXPECT and not ASSERT, because ASSERT contains a plain return, which a coroutine may not
    // have.
    EXPECT_TRUE(finished) << qPrintable(process.errorString());
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().constData();
    // Skipping empty parts drops the one after the final newline: "none\n" gives a list with the
    // single entry "none".
    co_return QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

QStringList probe(const QStringList &arguments,
                  const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    // The 30 s are longer than the 20 s runProbe waits for the end, so a probe that hangs is
    // reported there with its error text. No result becomes an empty list, which matches none of
    // the expected outputs.
    return test::runTask(runProbe(arguments, environment), 30s).value_or(QStringList());
}

// Every file below the folder whose bytes contain the text.
QStringList filesContaining(const QString &folder, const QByteArray &text)
{
    QStringList found;
    // Without the Hidden flag, dot files and everything below dot folders would be passed over.
    QDirIterator files(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        // A file that cannot be opened counts as not containing the text.
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text))
            found.append(file.fileName());
    }
    return found;
}

// Puts a real Secret Service keychain in place for each test and starts and ends it without a
// stored session. The tests share one item per user with the probe process, so an item left behind
// would change the next result.
class SessionKeychain : public testing::Test, protected test::ServiceTestEnvironment
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(environmentReady());
        Keychain::install(&keychain);
        // The item is one per user: never touch a real sign-in outside the test session. In
        // it, an item left is an earlier program test's sign-in.
        if (AuthSessionStore::read(u"auth.session"_s)) {
            if (!test::desktopSessionComplete())
                GTEST_SKIP() << "an auth.session item exists already; run the tests through "
                                "scripts/test, which gives them a keyring of their own";
            AuthSessionStore::storeSession(std::nullopt);
        }
        // Replies for a sign-in that succeeds; FailedSignIn scripts the same two paths again with
        // its own.
        service.script("POST", u"/api/auth/sign-in/email"_s, signedIn());
        service.script("GET", u"/v1/me"_s, ScriptedReply::json(200, pendingMeJson()));
    }

    void TearDown() override
    {
        // TearDown runs after a skip too. The item found by SetUp is then the user's own sign-in,
        // and clearing it here would sign them out.
        if (!IsSkipped())
            AuthSessionStore::storeSession(std::nullopt);
        // SetUp handed over the address of a member, which is destroyed right after this.
        Keychain::install(nullptr);
    }

    // Leaves the storing to the caller. If the task gives no result, the failure is a
    // CancellationError, so a test sees a failed sign-in and not an empty optional.
    std::expected<AuthSession, ProxyFailure> signIn()
    {
        return test::runTask(ProxyClient::signIn(service.url(), u"api/auth/sign-in/email"_s,
                                                 {u"ada@example.com"_s, u"secret"_s}, session))
            .value_or(std::unexpected(CancellationError{}));
    }

    SecretServiceKeychain keychain;
};

TEST_F(SessionKeychain, ASignedInSessionIsReadByAnotherProcessUntilSignOut)
{
    const std::expected<AuthSession, ProxyFailure> result = signIn();
    ASSERT_TRUE(result);
    AuthSessionStore::storeSession(*result);
    // Read back in this process first, so that a missing keyring fails here with a hint and not as
    // a puzzling probe output.
    ASSERT_EQ(AuthSessionStore::loadStoredSession(), *result)
        << "is the Secret Service running? scripts/test starts one";

    // The probe shares no memory with this process, so the session can have reached it only
    // through the keyring. The comparison needs encoded() to give JSON on one line, since the
    // output is split at newlines.
    EXPECT_EQ(probe({u"stored"_s}), QStringList{QString::fromUtf8(*result->encoded())});

    AuthSessionStore::storeSession(std::nullopt);
    EXPECT_EQ(probe({u"stored"_s}), QStringList{u"none"_s});
    EXPECT_FALSE(AuthSessionStore::loadStoredSession());
}

struct FailedSignInCase
{
    const char *name;
    ScriptedReply signIn;
    ScriptedReply me;
};

// Without this, googletest would print a failing row as raw bytes.
void PrintTo(const FailedSignInCase &row, std::ostream *stream)
{
    *stream << row.name;
}

// Built at start-up, and signedIn() reads kToken. Objects of one file are initialised in the order
// of their definition, so kToken has to stay above this table.
const FailedSignInCase kFailedSignIns[] = {
    {"replyWithoutToken", ScriptedReply::json(200, {}), ScriptedReply::json(200, pendingMeJson())},
    {"accountLoadFails", signedIn(), ScriptedReply::text(403, "pending_approval")},
    {"accountLoadUndecodable", signedIn(), ScriptedReply::json(200, {})},
};

// SessionKeychain already brings testing::Test, so only the parameter interface is added;
// TestWithParam would bring a second Test base.
class FailedSignIn : public SessionKeychain, public testing::WithParamInterface<FailedSignInCase>
{
};

TEST_P(FailedSignIn, LeavesNoStoredSession)
{
    service.script("POST", u"/api/auth/sign-in/email"_s, GetParam().signIn);
    service.script("GET", u"/v1/me"_s, GetParam().me);

    const std::expected<AuthSession, ProxyFailure> result = signIn();
    ASSERT_FALSE(result);
    // Looks for the raw item, so that even one that does not decode to a session would be noticed.
    EXPECT_FALSE(AuthSessionStore::read(u"auth.session"_s));
    EXPECT_EQ(probe({u"stored"_s}), QStringList{u"none"_s});
}

INSTANTIATE_TEST_SUITE_P(SessionKeychain, FailedSignIn, testing::ValuesIn(kFailedSignIns),
                         [](const auto &info) { return info.param.name; });

TEST_F(SessionKeychain, ARefusedWriteKeepsTheSignInForThisRunAndWritesNoFile)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Only the probe gets this address, at which no bus listens, so its keychain cannot store;
    // this process keeps its own connection.
    environment.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, u"unix:path=/nonexistent/talmora-bus"_s);
    // Each variable gets a folder of its own below home, such as home/XDG_DATA_HOME, so a token
    // written to a file in one of these places would be found by the search below.
    for (const QString &variable : {u"HOME"_s, u"XDG_CONFIG_HOME"_s, u"XDG_DATA_HOME"_s,
                                    u"XDG_CACHE_HOME"_s, u"XDG_STATE_HOME"_s})
        environment.insert(variable, home.path() + u'/' + variable);

    const QStringList output = probe(
        {u"sign-in"_s, service.url().toString(), u"ada@example.com"_s, u"secret"_s}, environment);

    EXPECT_EQ(output, (QStringList{u"signed in ada@example.com"_s, u"not stored"_s}));
    EXPECT_EQ(filesContaining(home.path(), kToken), QStringList());
    // Run with the normal environment again, to show that nothing reached the real keyring either.
    EXPECT_EQ(probe({u"stored"_s}), QStringList{u"none"_s});
}

} // namespace
