#pragma once

#include <QTest>

// A failed check inside a helper (QVERIFY, QCOMPARE, ...) returns from the
// helper only; CHECKED(helper(...)) also ends the test function that called it.
#define CHECKED(call)                                                                                                  \
    do {                                                                                                               \
        call;                                                                                                          \
        if (QTest::currentTestFailed())                                                                                \
            return;                                                                                                    \
    } while (false)
