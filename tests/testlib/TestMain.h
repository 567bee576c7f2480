#pragma once

#include "TestHome.h"

#include <QGuiApplication>
#include <QTest>

// Like QTEST_MAIN, with a temporary HOME made before the application object exists.
#define GS_TEST_MAIN(TestClass)                                                                    \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        TestHome testHome;                                                                         \
        QGuiApplication app(argc, argv);                                                           \
        app.setOrganizationName(QStringLiteral("GuestScreenTests"));                               \
        app.setApplicationName(QStringLiteral(#TestClass));                                        \
        TestClass tc;                                                                              \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }
