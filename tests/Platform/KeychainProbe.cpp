// A second process for the keychain tests: reads what the test process wrote through the
// desktop's Secret Service.
//   keychain-probe credential <access group>   prints the keyboard credential's JSON, or none
//   keychain-probe status <service> <account>  prints the status number of a read
#include "Codec/JsonCodec.h"
#include "Keychain.h"
#include "Shared/KeyboardCredential.h"

#include <QCoreApplication>
#include <QTextStream>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    Keychain &keychain = Keychain::shared();
    QTextStream out(stdout);

    if (arguments.size() == 3 && arguments.at(1) == "credential"_L1) {
        const std::optional<KeyboardCredential> credential =
            KeyboardCredentialStore::load(arguments.at(2));
        out << (credential ? QString::fromUtf8(json::encode(credential->toJson())) : u"none"_s)
            << Qt::endl;
        return 0;
    }
    if (arguments.size() == 4 && arguments.at(1) == "status"_L1) {
        const auto value = keychain.read({arguments.at(2), arguments.at(3), std::nullopt});
        out << int(value ? Keychain::Status::success : value.error()) << Qt::endl;
        return 0;
    }
    QTextStream(stderr) << "usage: keychain-probe credential GROUP | status SERVICE ACCOUNT"
                        << Qt::endl;
    return 2;
}
