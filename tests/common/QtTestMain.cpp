// Test entry for the areas with widgets: a QApplication named as the program, on the offscreen
// platform unless another is asked for, with the shipped Korean code page.
#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("VORKEY_CODEPAGE", "949", 1);
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Vorkey"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
