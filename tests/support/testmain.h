#pragma once
// QTEST_MAIN and QTEST_GUILESS_MAIN for tests that play tones in their own process: the same
// set-up, but the process ends through processexit::exitSkippingLibraryTeardown, so that Qt's audio
// engine teardown at exit, which can abort inside libpulse (see app/processexit.h), never fails a test
// that passed. `Application` is the application class the test needs.

#include "app/processexit.h"

#include <QtTest>

#define ZARVEL_TEST_MAIN(TestObject, Application)                                                  \
    static int runTests(int argc, char* argv[]) {                                                  \
        QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>();                         \
        QTEST_QAPP_SETUP(Application)                                                              \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }                                                                                              \
    int main(int argc, char* argv[]) {                                                             \
        processexit::exitSkippingLibraryTeardown(runTests(argc, argv));                               \
    }
