/*
 * Tests the generic Store. setState applies a mutating function to the state, then calls each
 * current subscriber with the new and previous values. subscribe returns a Subscription whose
 * reset ends delivery, even when called from inside a listener or after the store is gone.
 */
#include "ui/foundation/Store.h"

#include <QTest>

using velmora::Store;
using velmora::Subscription;

namespace {
struct Counter {
    int value = 0;
    bool flag = false;
};
} // namespace

class TestStore : public QObject {
    Q_OBJECT
private slots:
    void reportsNewAndPreviousStateEvenWithoutChange()
    {
        Store<Counter> store;
        QList<std::pair<int, int>> seen;
        auto sub = store.subscribe([&](const Counter& next, const Counter& prev) {
            seen.append({next.value, prev.value});
        });
        store.setState([](Counter& s) { s.value = 2; });
        // A no-op update still notifies, with equal new and previous values.
        store.setState([](Counter&) {});
        QCOMPARE(seen, (QList<std::pair<int, int>>{{2, 0}, {2, 2}}));
        QCOMPARE(store.state().value, 2);
    }

    void patchIsAShallowMergeOfTheGivenFields()
    {
        Store<Counter> store(Counter{1, true});
        store.setState([](Counter& s) { s.value = 5; });
        // Fields the updater leaves alone keep their values.
        QCOMPARE(store.state().flag, true);
    }

    void unsubscribeStopsDeliveryAlsoFromInsideAListener()
    {
        Store<Counter> store;
        int first = 0, second = 0;
        Subscription a;
        a = store.subscribe([&](const Counter&, const Counter&) {
            ++first;
            // Resetting its own subscription during the first notification stops later calls to
            // this listener without disturbing the other one.
            a.reset();
        });
        auto b = store.subscribe([&](const Counter&, const Counter&) { ++second; });
        store.setState([](Counter& s) { s.value = 1; });
        store.setState([](Counter& s) { s.value = 2; });
        QCOMPARE(first, 1);
        QCOMPARE(second, 2);
        b.reset();
        store.setState([](Counter& s) { s.value = 3; });
        QCOMPARE(second, 2);
    }

    void listenerSeesTheNewStateThroughTheStore()
    {
        Store<Counter> store;
        int observed = -1;
        // The store's state is already updated by the time listeners run.
        auto sub = store.subscribe([&](const Counter&, const Counter&) { observed = store.state().value; });
        store.setState([](Counter& s) { s.value = 7; });
        QCOMPARE(observed, 7);
    }

    void subscriptionOutlivingTheStoreIsHarmless()
    {
        Subscription sub;
        {
            Store<Counter> store;
            sub = store.subscribe([](const Counter&, const Counter&) {});
        }
        // Resetting after the store is destroyed must not touch the destroyed store.
        sub.reset();
        QVERIFY(!sub);
    }
};

QTEST_GUILESS_MAIN(TestStore)
#include "test_store.moc"
