// The machine's name: hostnamed's pretty name on a private bus, else the kernel's name.

#include "platform/linux/LinuxHostName.h"
#include "support/PrivateBus.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QThread>

namespace {

// hostnamed's one property that the program reads, answered by hand (no meta-object needed).
class FakeHostnamed : public QDBusVirtualObject {
public:
    explicit FakeHostnamed(QString pretty) : pretty_(std::move(pretty)) {}
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() != QStringLiteral("org.freedesktop.DBus.Properties") ||
            message.member() != QStringLiteral("Get") ||
            message.arguments().value(1).toString() != QStringLiteral("PrettyHostname"))
            return false;
        connection.send(message.createReply(QVariant::fromValue(QDBusVariant(pretty_))));
        return true;
    }

private:
    QString pretty_;
};

// Serves hostnamed on the bus from a thread of its own, so a blocking call gets its answer.
class Hostnamed {
public:
    Hostnamed(const QString& address, const QString& pretty) {
        root_ = new QObject;
        root_->moveToThread(&thread_);
        thread_.start();
        QMetaObject::invokeMethod(
            root_,
            [&] {
                QDBusConnection bus = QDBusConnection::connectToBus(address, name_);
                auto* object = new FakeHostnamed(pretty);
                object->setParent(root_);
                ready_ = bus.isConnected() &&
                         bus.registerVirtualObject(QStringLiteral("/org/freedesktop/hostname1"),
                                                   object) &&
                         bus.registerService(QStringLiteral("org.freedesktop.hostname1"));
            },
            Qt::BlockingQueuedConnection);
    }
    ~Hostnamed() {
        QMetaObject::invokeMethod(
            root_,
            [&] {
                QDBusConnection::disconnectFromBus(name_);
                delete root_;
            },
            Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
    }
    bool ready() const { return ready_; }

private:
    QThread thread_;
    QObject* root_ = nullptr;
    QString name_ = QStringLiteral("test-hostnamed");
    bool ready_ = false;
};

} // namespace

TEST(HostName, PrettyNameFromHostnamedElseTheKernelName) {
    PrivateBus bus;
    if (!bus.running()) GTEST_SKIP() << "no private D-Bus daemon: " << bus.error().toStdString();
    QString kernel = QStringLiteral("devbox");
    platform::LinuxHostName name(bus.address(), [&] { return kernel; });

    // Nobody answers on the bus yet.
    EXPECT_EQ(name.localizedName(), QStringLiteral("devbox"));
    {
        // On the main thread the name comes from a reading in the background: the first
        // answers give the last known name, a later one the new name.
        Hostnamed hostnamed(bus.address(), QStringLiteral("Ada's Workstation"));
        ASSERT_TRUE(hostnamed.ready());
        EXPECT_TRUE(
            waitUntil([&] { return name.localizedName() == QStringLiteral("Ada's Workstation"); }));
    }
    {
        // hostnamed answers with an empty pretty name when none was set.
        Hostnamed hostnamed(bus.address(), QStringLiteral("  "));
        ASSERT_TRUE(hostnamed.ready());
        EXPECT_EQ(name.prettyName(), std::nullopt);
        EXPECT_TRUE(waitUntil([&] { return name.localizedName() == QStringLiteral("devbox"); }));
        kernel.clear();
        EXPECT_EQ(name.localizedName(), std::nullopt);
    }
}

TEST(HostName, WithoutAnyBus) {
    // The test process has no session or system bus at all.
    platform::LinuxHostName name({}, [] { return QStringLiteral("devbox"); });
    EXPECT_EQ(name.localizedName(), QStringLiteral("devbox"));
}
