#pragma once

// Shared pieces of the benchmarks: the local database's connection facts and a
// bare connector connection with the program's TLS settings.

#include "infra/settings.h"

#include <QString>
#include <cstdio>
#include <cstdlib>

#include <mysql.h>

namespace velmora::bench {

inline MYSQL *bareConnect(const DbSettings &s) {
    MYSQL *m = mysql_init(nullptr);
    my_bool on = 1;
    const QByteArray ca = s.caFile.toUtf8();
    mysql_optionsv(m, MYSQL_OPT_SSL_ENFORCE, &on);
    mysql_optionsv(m, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &on);
    mysql_optionsv(m, MYSQL_OPT_SSL_CA, ca.constData());
    mysql_optionsv(m, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    if (!mysql_real_connect(m, s.host.toUtf8().constData(), s.user.toUtf8().constData(),
                            s.password.toUtf8().constData(), s.database.toUtf8().constData(), unsigned(s.port), nullptr,
                            0)) {
        std::fprintf(stderr, "bare connection failed: %s\n", mysql_error(m));
        std::exit(1);
    }
    return m;
}

} // namespace velmora::bench
