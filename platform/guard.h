#pragma once

#include <QString>

#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

namespace karvo {

// The default error display: the error text in a box captioned with the
// application's title; the action stops, the program goes on.
void ShowDefaultError(const QString& text);
QString ExceptionText(std::exception_ptr error);
// Whether the error's message has already been shown to the operator.
bool AlreadyReported(std::exception_ptr error);

// Runs `action`; any exception is shown by the default error display and goes
// no further. Every slot, timer and event handler that can throw runs in here.
void RunGuarded(const std::function<void()>& action);

// Wraps a slot so that it runs guarded: connect(b, &QPushButton::clicked, Guarded(...)).
template <class F>
auto Guarded(F f)
{
    return [f = std::move(f)](auto&&... args) {
        RunGuarded([&] {
            if constexpr (std::is_invocable_v<const F&, decltype(args)...>)
                f(std::forward<decltype(args)>(args)...);
            else
                f(); // a slot that ignores the signal's arguments
        });
    };
}

} // namespace karvo
