#pragma once
// QVERIFY, QCOMPARE and QTRY_* return from the function they are written in:
// inside a helper they end the helper, and the test that called it goes on
// past the failure. A call to such a helper goes through CHECKED, which ends
// the calling test at the helper's first failed check:
//     CHECKED(type(QStringLiteral("name"), QStringLiteral("Ana")));
//     ViewRecord *record = nullptr;
//     CHECKED(record = open());

#include <QTest>

#define CHECKED(...)                                                                                                   \
    do {                                                                                                               \
        __VA_ARGS__;                                                                                                   \
        if (QTest::currentTestFailed())                                                                                \
            return;                                                                                                    \
    } while (false)
