// Test main of the engine service's programs: an event loop for the coroutines, and a
// private per-user data folder so that the model path never touches the real one.
#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("engine-tests"));
    QCoreApplication::setOrganizationName(QStringLiteral("sorvella-tests"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
