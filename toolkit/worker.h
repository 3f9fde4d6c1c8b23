// Work on a background worker: plain values in, plain values (or the exception) out.
#pragma once

#include <QCoroFuture>
#include <QCoroTask>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <type_traits>
#include <utility>
#include <variant>

namespace tk {

namespace detail {
template <typename R>
struct Outcome {
    std::conditional_t<std::is_void_v<R>, std::monostate, R> value{};
    std::exception_ptr error;
};
} // namespace detail

// Runs `fn` on Qt's global thread pool and resumes the caller on its own thread's event loop.
// Any exception `fn` throws is rethrown in the awaiting coroutine, whatever its type.
template <typename Fn>
auto background(Fn fn) -> QCoro::Task<std::invoke_result_t<Fn>>
{
    using R = std::invoke_result_t<Fn>;
    auto outcome = co_await QtConcurrent::run([fn = std::move(fn)]() mutable {
        detail::Outcome<R> o;
        try {
            if constexpr (std::is_void_v<R>)
                fn();
            else
                o.value = fn();
        } catch (...) {
            o.error = std::current_exception();
        }
        return o;
    });
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    if constexpr (!std::is_void_v<R>)
        co_return std::move(outcome.value);
}

} // namespace tk
