#pragma once

#include <QObject>
#include <QPointer>
#include <QtGlobal>

namespace velmora {

// Tells a load that awaited the server whether its answer still belongs to the
// screen: it does while the owner lives and no later load began (nor was the
// running one dropped). A state holds one guard per kind of load, as a member,
// so the guard lives exactly as long as its owner:
//
//     const LoadGuard::Ticket ticket = _loads.begin();
//     QStringList rows = co_await ...;
//     if (!ticket)
//         co_return; // the state is gone or a newer load owns the screen
class LoadGuard {
public:
    // One load's claim on the screen; cheap to copy, safe to test after the
    // owner (and so the guard) is gone.
    class Ticket {
    public:
        // The owner lives and no later load began.
        bool current() const { return _owner && _guard->_generation == _generation; }
        explicit operator bool() const { return current(); }
        quint64 generation() const { return _generation; }

    private:
        friend class LoadGuard;
        Ticket(QObject *owner, const LoadGuard *guard, quint64 generation)
            : _owner(owner), _guard(guard), _generation(generation) {}

        QPointer<QObject> _owner;
        const LoadGuard *_guard;
        quint64 _generation;
    };

    // `owner` holds the guard (directly or through a member).
    explicit LoadGuard(QObject *owner) : _owner(owner) {}
    LoadGuard(const LoadGuard &) = delete;
    LoadGuard &operator=(const LoadGuard &) = delete;
    ~LoadGuard() = default;

    // A new load: every earlier ticket goes stale.
    Ticket begin() { return Ticket(_owner, this, ++_generation); }
    // A ticket for the load that owns the screen now, moving nothing: a step
    // that continues that load rather than replacing it.
    Ticket join() const { return Ticket(_owner, this, _generation); }
    // The running load's answer belongs to what was shown before (a change of
    // month, a reset of the list): it will be thrown away.
    void drop() { ++_generation; }
    // Moves at every begin and drop.
    quint64 generation() const { return _generation; }

private:
    QObject *_owner;
    quint64 _generation = 0;
};

} // namespace velmora
