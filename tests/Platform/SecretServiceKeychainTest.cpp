/*
 * Exercises the Secret Service keychain across process boundaries. The fixture installs its
 * keychain for the program, the tests save credentials through KeyboardCredentialStore, and a
 * probe process reads them back and prints what it found. The access group is the link between the
 * two sides: it is random for each test and handed to the probe as an argument. A probe given a
 * broken bus address shows what callers get without the service.
 */
#include "linux/SecretServiceKeychain.h"
#include "Codec/JsonCodec.h"
#include "Shared/KeyboardCredential.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QUuid>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;

namespace {

// Runs the probe built beside this test and gives its trimmed output.
QString probe(const QStringList &arguments,
              const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    // Applies to the child only, so a test can spoil the probe's bus address while its own
    // connection stays as it is.
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(TALMORA_KEYCHAIN_PROBE), arguments);
    // This is also false when the program could not be started. The checks here do not stop the
    // test, as a fatal one cannot be used in a function that returns a value.
    EXPECT_TRUE(process.waitForFinished(30000)) << qPrintable(process.errorString());
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().constData();
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

class SecretServiceKeychainTest : public testing::Test
{
protected:
    void SetUp() override { Keychain::install(&m_keychain); }
    void TearDown() override
    {
        // The credential is removed first, while this keychain is still installed. Only a pointer
        // was handed over, so it is taken back before the fixture destroys the object.
        KeyboardCredentialStore::save(std::nullopt, m_group);
        Keychain::install(nullptr);
    }

    SecretServiceKeychain m_keychain;
    const QString m_group = u"test."_s + QUuid::createUuid().toString(QUuid::Id128);
};

TEST_F(SecretServiceKeychainTest, CredentialIsReadBackByAnotherProcessAndDeleted)
{
    const KeyboardCredential credential(
        QUrl(u"https://api.talmora.example"_s), u"session-token"_s,
        AccountContext(u"https://api.talmora.example|user-1"_s, QUuid::createUuid(), true));
    KeyboardCredentialStore::save(credential, m_group);
    ASSERT_EQ(KeyboardCredentialStore::load(m_group), credential)
        << "is the Secret Service running? scripts/test starts one";

    const std::optional<QJsonObject> seen =
        json::decodeObject(probe({u"credential"_s, m_group}).toUtf8());
    ASSERT_TRUE(seen);
    EXPECT_EQ(KeyboardCredential::fromJson(*seen), credential);

    // Only the token differs, so a probe that still saw the first credential would fail the
    // comparison below. Saving again under the same group has to replace it.
    KeyboardCredential replaced = credential;
    replaced.token = u"rotated-token"_s;
    KeyboardCredentialStore::save(replaced, m_group);
    const std::optional<QJsonObject> rotated =
        json::decodeObject(probe({u"credential"_s, m_group}).toUtf8());
    ASSERT_TRUE(rotated);
    EXPECT_EQ(KeyboardCredential::fromJson(*rotated), replaced);

    KeyboardCredentialStore::save(std::nullopt, m_group);
    EXPECT_EQ(probe({u"credential"_s, m_group}), u"none"_s);
    EXPECT_FALSE(KeyboardCredentialStore::load(m_group));
}

TEST_F(SecretServiceKeychainTest, WithoutASecretServiceCallsAreRefused)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, u"unix:path=/nonexistent/talmora-bus"_s);
    EXPECT_EQ(
        probe({u"status"_s, u"com.kelvanor.talmora.keyboard-proxy"_s, u"session"_s}, environment),
        QString::number(int(Keychain::Status::notAvailable)));
    // The probe also prints "none" and exits with 0 here, so through load an unreachable service
    // looks the same as a credential that was never saved.
    EXPECT_EQ(probe({u"credential"_s, m_group}, environment), u"none"_s);
}

} // namespace
