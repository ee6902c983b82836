/*
 * Hashes and checks passwords with libsodium's Argon2 text format, doing the slow work on a
 * detached thread whose outcome comes back through a QFuture that the coroutine awaits. initSodium
 * runs before any libsodium hashing call. hash makes a fresh string each time, and verify either
 * compares a plain stored value byte by byte or has libsodium check the hash.
 */
#include "infra/password.h"

#include <QCoro/QCoroFuture>
#include <QFuture>
#include <QPromise>
#include <memory>
#include <mutex>
#include <sodium.h>
#include <stdexcept>
#include <thread>

namespace velmora::password {

namespace {

// sodium_init must succeed before crypto_pwhash runs. call_once makes concurrent first callers
// wait, and if the lambda throws, the flag stays unset, so the next call tries again.
void initSodium() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (sodium_init() < 0)
            throw std::runtime_error("libsodium could not be initialised");
    });
}

// Runs `work` on a thread of its own; the future resolves on the caller's loop.
template <typename T, typename F>
QFuture<T> runOffThread(F work) {
    // The promise is shared so that the detached thread keeps it alive until finish. start comes
    // before the thread so the future already reports running when it is awaited.
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    std::thread([promise, work = std::move(work)]() mutable {
        try {
            promise->addResult(work());
        } catch (...) {
            promise->setException(std::current_exception());
        }
        // Reached after both a result and an exception, so an awaiting coroutine always resumes.
        promise->finish();
    }).detach();
    return future;
}

// Interactive limits: a sign-in verifies in a fraction of a second.
constexpr unsigned long long kOpsLimit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
constexpr size_t kMemLimit = crypto_pwhash_MEMLIMIT_INTERACTIVE;

} // namespace

bool isHash(const QString &stored) {
    return stored.startsWith(QLatin1String("$argon2id$")) || stored.startsWith(QLatin1String("$argon2i$"));
}

QCoro::Task<QString> hash(QString plain) {
    initSodium();
    const QByteArray bytes = plain.toUtf8();
    const QString result = co_await runOffThread<QString>([bytes] {
        // crypto_pwhash_STRBYTES leaves room for the NUL-terminated text with salt and limits
        // inside; that text is ASCII, so reading it as Latin-1 keeps it unchanged.
        char out[crypto_pwhash_STRBYTES];
        if (crypto_pwhash_str(out, bytes.constData(), static_cast<unsigned long long>(bytes.size()), kOpsLimit,
                              kMemLimit) != 0)
            throw std::runtime_error("the password could not be hashed (out of memory)");
        return QString::fromLatin1(out);
    });
    co_return result;
}

QCoro::Task<bool> verify(QString stored, QString plain) {
    const QByteArray typed = plain.toUtf8();
    const QByteArray kept = stored.toUtf8();
    // When both values are empty, the lengths match and the comparison is skipped, so an empty
    // stored plain value accepts an empty entry.
    if (!isHash(stored)) {
        // A legacy plain value: byte for byte, in constant time for equal lengths.
        co_return kept.size() == typed.size() &&
            (typed.isEmpty() || sodium_memcmp(kept.constData(), typed.constData(), size_t(typed.size())) == 0);
    }
    initSodium();
    // Both byte arrays are captured by value, so the thread holds its own references after this
    // coroutine suspends. crypto_pwhash_str_verify returns 0 only on a match.
    const bool ok = co_await runOffThread<bool>([kept, typed] {
        return crypto_pwhash_str_verify(kept.constData(), typed.constData(),
                                        static_cast<unsigned long long>(typed.size())) == 0;
    });
    co_return ok;
}

} // namespace velmora::password
