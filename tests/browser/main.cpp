// The browser tests run inside a QCoreApplication: the tracker posts its login-captured event there.
#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Names and fixture texts are written for the shipped Korean code page.
    qputenv("VORKEY_CODEPAGE", "949");
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
