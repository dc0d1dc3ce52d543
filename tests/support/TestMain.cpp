#include "TestRegistry.h"

#include <QApplication>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <vector>

namespace testsupport {
namespace {

QMap<QByteArray, TestFactory> &tests()
{
    static QMap<QByteArray, TestFactory> registry;
    return registry;
}

} // namespace

bool registerTest(const char *className, TestFactory factory)
{
    tests().insert(QByteArray(className), std::move(factory));
    return true;
}

} // namespace testsupport

// Usage: <program> <TestClass> [Qt Test arguments]
int main(int argc, char *argv[])
{
    const auto &tests = testsupport::tests();
    const auto found = argc > 1 ? tests.constFind(QByteArray(argv[1])) : tests.constEnd();
    if (found == tests.constEnd()) {
        std::fprintf(stderr, "usage: %s <test class> [test arguments]\ntest classes:\n", argv[0]);
        for (auto it = tests.constBegin(); it != tests.constEnd(); ++it)
            std::fprintf(stderr, "  %s\n", it.key().constData());
        return 2;
    }

    // Settings written by a test land in a throwaway home, never in the user's.
    QTemporaryDir home;
    if (!home.isValid())
        return 2;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path()));

    // The class name is the program's to read; Qt Test sees the rest.
    std::vector<char *> arguments {argv[0]};
    for (int i = 2; i < argc; ++i)
        arguments.push_back(argv[i]);
    int count = static_cast<int>(arguments.size());
    QApplication app(count, arguments.data());
    app.setAttribute(Qt::AA_Use96Dpi, true);
    const std::unique_ptr<QObject> test = found.value()();
    return QTest::qExec(test.get(), count, arguments.data());
}
