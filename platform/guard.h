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

// Calls a slot with the signal's arguments, or with none when it ignores them.
template <class F, class... Args>
void CallSlot(const F& f, Args&&... args)
{
    if constexpr (std::is_invocable_v<const F&, Args...>)
        f(std::forward<Args>(args)...);
    else
        f();
}

// Wraps a slot so that it runs guarded: connect(b, &QPushButton::clicked, Guarded(...)).
template <class F>
auto Guarded(F f)
{
    // Constrained, so that asking whether the wrapper takes fewer arguments
    // (Qt's connect does) answers "no" instead of failing to compile.
    return [f = std::move(f)](auto&&... args)
               requires(std::is_invocable_v<const F&, decltype(args)...> || std::is_invocable_v<const F&>)
    {
        RunGuarded([&] { CallSlot(f, std::forward<decltype(args)>(args)...); });
    };
}

} // namespace karvo
