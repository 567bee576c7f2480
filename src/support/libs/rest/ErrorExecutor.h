#pragma once

#include <functional>
#include <optional>

// One error handler of a request: for one HTTP status code or any (no code), registered
// by the caller or as the framework's default.
template<class E> struct ErrorExecutor
{
    std::optional<int> forCode;
    bool isDefault = false;
    std::function<void(const E &)> handler;
};
