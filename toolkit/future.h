// A future that many may await: it starts its work at once, keeps the value or the failure,
// and hands the same outcome to every waiter, also to those that come after it has finished.
#pragma once

#include <QCoroTask>

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <variant>
#include <vector>

namespace tk {

template <typename T>
class SharedFuture {
public:
    // An already completed future (T = void, or T default-made).
    SharedFuture();
    // Starts `task` now.
    explicit SharedFuture(QCoro::Task<T> task);
    static SharedFuture failed(std::exception_ptr error);

    bool isDone() const;
    bool isFailed() const;
    // Awaits the outcome: the value, or the failure rethrown.
    QCoro::Task<T> get() const;

private:
    struct State;
    std::shared_ptr<State> s_;
};

} // namespace tk

// The definitions follow below (templates).
