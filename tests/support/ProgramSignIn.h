#pragma once

#include "support/LocalHttpService.h"

#include <QJsonObject>
#include <QString>

namespace talmora::test {

// The local service answers the e-mail sign-in of the program tests' user: a session token,
// then Ada's active account at that address.
inline void scriptSignIn(LocalHttpService &service, const QString &email)
{
    using namespace Qt::Literals::StringLiterals;
    ScriptedReply signedIn = ScriptedReply::json(200, {{u"user"_s, QJsonObject()}});
    signedIn.headers.append({QByteArray("set-auth-token"), QByteArray("tok-7")});
    service.script("POST", u"/api/auth/sign-in/email"_s, signedIn);
    service.script("GET", u"/v1/me"_s,
                   ScriptedReply::json(200, {{u"userId"_s, u"u-7"_s},
                                             {u"email"_s, email},
                                             {u"name"_s, u"Ada"_s},
                                             {u"role"_s, u"member"_s},
                                             {u"status"_s, u"active"_s},
                                             {u"appleLinked"_s, false}}));
}

} // namespace talmora::test
