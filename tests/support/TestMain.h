// Lets a folder's test program hold several test classes in files of their own: each file
// registers its class with TOLVIK_TEST_CLASS, and the shared main runs them all.
#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <vector>

namespace testsupport {

using TestFactory = std::function<std::unique_ptr<QObject>()>;
bool registerTestClass(const char *name, TestFactory factory);

} // namespace testsupport

#define TOLVIK_TEST_CLASS(Class)                                                                   \
    static const bool tolvikRegistered##Class = testsupport::registerTestClass(                    \
        #Class, [] { return std::unique_ptr<QObject>(new Class); });
