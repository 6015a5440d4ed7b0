// Qt Test classes register themselves here; one program runs them all.
#pragma once

#include <QObject>
#include <functional>
#include <vector>

namespace mervo::test {

using UiTestFactory = std::function<QObject*()>;
std::vector<std::pair<const char*, UiTestFactory>>& uiTests();

struct UiTestRegistrar {
    UiTestRegistrar(const char* name, UiTestFactory f) {
        uiTests().emplace_back(name, std::move(f));
    }
};

} // namespace mervo::test

#define MERVO_UI_TEST(Class)                                                                       \
    static ::mervo::test::UiTestRegistrar registrar_##Class(#Class, [] { return new Class; });
