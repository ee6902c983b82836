#include "engine/infra/password.h"

#include "engine/logs/log.h"

#include <QCoro/QCoroFuture>
#include <QFuture>
#include <QPromise>
#include <QStringList>
#include <QtGlobal>
#include <memory>
#include <mutex>
#include <sodium.h>
#include <stdexcept>
#include <thread>

namespace velmora::password {

namespace {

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
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    std::thread([promise, work = std::move(work)]() mutable {
        try {
            promise->addResult(work());
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    }).detach();
    return future;
}

// Interactive limits: a sign-in verifies in a fraction of a second.
constexpr unsigned long long kOpsLimit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
constexpr size_t kMemLimit = crypto_pwhash_MEMLIMIT_INTERACTIVE;

// What a stored hash may ask of a verification. The program writes t=2 and
// 64 MiB; a hash beyond these caps is refused without being computed, so a
// planted row cannot make every sign-in take seconds and a gigabyte.
constexpr unsigned long long kMaxMemoryKiB = 256ull * 1024; // 256 MiB
constexpr unsigned long long kMaxPasses = 16;
constexpr unsigned long long kMaxCostKiBPasses = 4ull * 65536 * 2; // four times our own
constexpr unsigned long long kMaxLanes = 4;

// The m, t and p of "$argon2id$v=19$m=65536,t=2,p=1$salt$hash"; false when the
// text does not hold them.
bool parameters(const QString &stored, unsigned long long *m, unsigned long long *t, unsigned long long *p) {
    const QStringList parts = stored.split(u'$');
    // "", "argon2id", "v=19", "m=..,t=..,p=..", salt, hash
    if (parts.size() != 6)
        return false;
    bool haveM = false, haveT = false, haveP = false;
    for (const QString &field : parts[3].split(u',')) {
        const qsizetype eq = field.indexOf(u'=');
        if (eq != 1)
            return false;
        bool ok = false;
        const unsigned long long value = field.mid(2).toULongLong(&ok);
        if (!ok)
            return false;
        switch (field[0].unicode()) {
        case 'm':
            *m = value;
            haveM = true;
            break;
        case 't':
            *t = value;
            haveT = true;
            break;
        case 'p':
            *p = value;
            haveP = true;
            break;
        default: return false;
        }
    }
    return haveM && haveT && haveP;
}

} // namespace

bool hashWithinLimits(const QString &stored) {
    unsigned long long m = 0, t = 0, p = 0;
    if (!parameters(stored, &m, &t, &p))
        return false;
    return m <= kMaxMemoryKiB && t >= 1 && t <= kMaxPasses && p >= 1 && p <= kMaxLanes && m * t <= kMaxCostKiBPasses;
}

bool isHash(const QString &stored) {
    return stored.startsWith(QLatin1String("$argon2id$")) || stored.startsWith(QLatin1String("$argon2i$"));
}

QCoro::Task<QString> hash(QString plain) {
    initSodium();
    const QByteArray bytes = plain.toUtf8();
    const QString result = co_await runOffThread<QString>([bytes] {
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
    // An empty password, typed or stored, never signs anybody in.
    if (typed.isEmpty() || kept.isEmpty())
        co_return false;
    initSodium();
    if (!isHash(stored)) {
        // A legacy plain value: byte for byte, in constant time for equal lengths.
        co_return kept.size() == typed.size() &&
            sodium_memcmp(kept.constData(), typed.constData(), size_t(typed.size())) == 0;
    }
    if (!hashWithinLimits(stored)) {
        qCWarning(logs::signIn, "a stored password hash asks for more than a sign-in may cost (%s); refused",
                  qPrintable(stored.section(u'$', 1, 3)));
        co_return false;
    }
    const bool ok = co_await runOffThread<bool>([kept, typed] {
        return crypto_pwhash_str_verify(kept.constData(), typed.constData(),
                                        static_cast<unsigned long long>(typed.size())) == 0;
    });
    co_return ok;
}

} // namespace velmora::password
