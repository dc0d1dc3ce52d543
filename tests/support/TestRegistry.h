#pragma once

// Many Qt Test classes in one program: each test file registers its class by name, and the
// program's main runs the class named first on its command line.
#include <QObject>

#include <functional>
#include <memory>

namespace testsupport {

using TestFactory = std::function<std::unique_ptr<QObject>()>;

// Returns true, so that a file-scope constant can call it before main.
bool registerTest(const char *className, TestFactory factory);

} // namespace testsupport

#define TEMBRIX_TEST(Class)                                                                                  \
    namespace {                                                                                              \
    const bool registered##Class                                                                             \
        = testsupport::registerTest(#Class, [] { return std::make_unique<Class>(); });                       \
    }
