// The snapshot's JSON form as the phone and the gallery's fixtures depend on it.

#include "record/MachineStatus.h"

#include "record/CPUUse.h"
#include "machine/ProcessRow.h"
#include <cmath>

#include <gtest/gtest.h>
#include <limits>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

namespace {

QByteArray fixture(const char* name) {
    // EXPECT rather than ASSERT: a missing file gives empty bytes and the test goes on, failing
    // later at decode.
    QFile f(QStringLiteral(TOLVENOR_TEST_FIXTURES "/") + QLatin1String(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

QJsonObject fixtureObject(const char* name) {
    // Text that is not a JSON object decodes to an empty object.
    return QJsonDocument::fromJson(fixture(name)).object();
}

using Edit = std::function<void(QJsonObject&, const QString&)>;

// `value` with `edit` applied to the last key of a path such as "ram.top[0].gb".
QJsonValue editAt(const QJsonValue& value, QStringList steps, const Edit& edit) {
    // A step such as "top[1]" names an array and an index. For "ram.top[0].gb" the steps are ram,
    // top[0] and gb, and the edit runs on the object holding gb.
    static const QRegularExpression indexed(QStringLiteral("^(\\w+)\\[(\\d+)\\]$"));
    const QString step = steps.takeFirst();
    QJsonObject object = value.toObject();
    if (const auto m = indexed.match(step); m.hasMatch()) {
        QJsonArray list = object.value(m.captured(1)).toArray();
        const int i = m.captured(2).toInt();
        // QJson values are copies, so each changed level is rebuilt and written back into its
        // parent on the way up.
        list[i] = editAt(list.at(i), steps, edit);
        object[m.captured(1)] = list;
    } else if (steps.isEmpty()) {
        edit(object, step);
    } else {
        object[step] = editAt(object.value(step), steps, edit);
    }
    return object;
}

QJsonObject edited(const QJsonObject& root, const QString& path, const Edit& edit) {
    // Splits the dotted path into steps for editAt and unwraps the rebuilt root.
    return editAt(root, path.split(u'.'), edit).toObject();
}

QJsonObject withValue(const QJsonObject& root, const QString& path, const QJsonValue& value) {
    return edited(root, path, [&](QJsonObject& o, const QString& key) { o[key] = value; });
}

QJsonObject without(const QJsonObject& root, const QString& path) {
    return edited(root, path, [](QJsonObject& o, const QString& key) { o.remove(key); });
}

// error is optional; when given, it receives the failing key path.
std::optional<MachineStatus> decode(const QJsonObject& o, QString* error = nullptr) {
    return MachineStatus::fromJson(o, error);
}

} // namespace

TEST(MachineStatusJSON, FixturesRoundTripToTheSameBytes) {
    for (const char* name : {"status-full.json", "status-required.json"}) {
        const QByteArray bytes = fixture(name);
        QString error;
        // The indented encoding must reproduce the fixture byte for byte, so the fixtures are kept
        // in the encoder's key order and layout.
        const auto status = MachineStatus::decode(bytes, &error);
        ASSERT_TRUE(status) << name << ": " << error.toStdString();
        EXPECT_EQ(status->encode(QJsonDocument::Indented), bytes) << name;
        // Value for value as well: decoding the compact form gives an equal record.
        EXPECT_EQ(MachineStatus::decode(*status->encode()), status) << name;
    }
}

TEST(MachineStatusJSON, FullFixtureKeepsEveryKindOfValue) {
    const auto s = MachineStatus::decode(fixture("status-full.json"));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->host, QStringLiteral("Émile’s MacBook Pro"));
    // 2^53 + 1 has no exact double, so the test expects the integer to survive decoding without
    // rounding to ...992.
    EXPECT_EQ(s->bundleBuild, 9007199254740993LL); // beyond a double's 53 bits
    ASSERT_TRUE(s->ramHistory);
    EXPECT_EQ(s->ramHistory->size(), 120u);
    ASSERT_TRUE(s->agentkit && s->agentkit->servers);
    EXPECT_EQ(s->agentkit->servers->at(0).ports, (std::vector<qint64>{5173, 24678}));
    EXPECT_EQ(s->agentkit->servers->at(1).paused, true);
    EXPECT_EQ(s->agentkit->servers->at(0).paused, std::nullopt);
    EXPECT_EQ(s->agentkit->runners->at(0).lastJob->result, QStringLiteral("Succeeded"));
    // An absent w and an empty w are kept apart, and the same holds for parts below.
    EXPECT_EQ(s->cpuTop->at(2).w, std::nullopt);
    EXPECT_EQ(s->cpuTop->at(1).w, std::vector<double>{});
    EXPECT_EQ(s->apps->at(0).parts->size(), 2u);
    EXPECT_EQ(s->apps->at(1).parts, std::vector<AppPart>{});
    EXPECT_EQ(s->why->at(QStringLiteral("load")), QStringLiteral("Safari keeps 1.4 cores busy."));
    EXPECT_EQ(s->memoryCritical, true);
}

TEST(MachineStatusJSON, RequiredKeysAloneEncodeToExactlyThoseKeys) {
    const auto s = MachineStatus::decode(fixture("status-required.json"));
    ASSERT_TRUE(s);
    EXPECT_FALSE(s->machineID || s->battery || s->temp || s->agentkit || s->memoryCritical ||
                 s->apps || s->ts || s->why);
    // Absent optionals are left out, and keys() comes back sorted, so the list shows exactly the
    // required keys; agents is still written as an empty list.
    const QJsonObject out = *s->toJson();
    QStringList keys = out.keys();
    EXPECT_EQ(keys, (QStringList{"agents", "holding", "host", "lidActive", "locked", "manual",
                                 "ram", "state", "watchEnabled"}));
    EXPECT_EQ(out.value("ram").toObject().keys(),
              (QStringList{"pressure", "top", "total", "used"}));
    EXPECT_TRUE(out.value("agents").toArray().isEmpty());
}

TEST(MachineStatusJSON, EmptyObjectFailsNamingHost) {
    QString error;
    // With every key missing, host is reported first.
    EXPECT_FALSE(MachineStatus::decode("{}", &error));
    EXPECT_EQ(error, QStringLiteral("host: missing"));
    EXPECT_FALSE(MachineStatus::decode("[]", &error));
    EXPECT_EQ(error, QStringLiteral("expected an object"));
    EXPECT_FALSE(MachineStatus::decode("{\"host\":", &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("not JSON")));
}

TEST(MachineStatusJSON, BrokenRequiredValuesFailWithTheirKeyPath) {
    const QJsonObject full = fixtureObject("status-full.json");
    struct Case {
        QString path;
        std::optional<QJsonValue> value; // none: remove the key
        QString error;
    };
    // Errors name the dotted path with [i] for list items, then the reason. 1e19 is beyond int64
    // and 2.5 is not whole, so both fail as 64-bit integers, and the string "41" fails as an
    // integer. A bad list item is named down to its own index, as with cpuTop[0].n[1].
    const Case cases[] = {
        {"agents", std::nullopt, "agents: missing"},
        {"host", QJsonValue::Null, "host: null"},
        {"holding", "true", "holding: expected true or false"},
        {"ram", QJsonArray(), "ram: expected an object"},
        {"ram.top[1].gb", std::nullopt, "ram.top[1].gb: missing"},
        {"apps[0].lead", std::nullopt, "apps[0].lead: missing"},
        {"apps[0].parts[1].n", 2.5, "apps[0].parts[1].n: expected a 64-bit integer"},
        {"battery.percent", 1e19, "battery.percent: expected a 64-bit integer"},
        {"cpuTop[0].c", std::nullopt, "cpuTop[0].c: missing"},
        {"cpuTop[0].n", QJsonArray{"a", 1}, "cpuTop[0].n[1]: expected a string"},
        {"cause.reasons", QJsonValue::Null, "cause.reasons: null"},
        {"usage.items[1].cpuMin", "41", "usage.items[1].cpuMin: expected an integer"},
        {"browserTabs[0].domains[1].host", std::nullopt, "browserTabs[0].domains[1].host: missing"},
        {"agentkit.canReap", std::nullopt, "agentkit.canReap: missing"},
        {"agentkit.servers[1].ports", std::nullopt, "agentkit.servers[1].ports: missing"},
        {"agentkit.runners[1].busy", std::nullopt, "agentkit.runners[1].busy: missing"},
        {"agentkit.runners[0].job.name", 7, "agentkit.runners[0].job.name: expected a string"},
        {"agentkit.worktrees[0].progress.steps[1].done", 1,
         "agentkit.worktrees[0].progress.steps[1].done: expected true or false"},
        {"agentkit.addr", QJsonObject{{"lan", 1}}, "agentkit.addr.lan: expected a string"},
        // Optional keys of the wrong type fail too.
        {"temp", "71.5", "temp: expected a number"},
        {"agentkit.servers[0].https", false, "agentkit.servers[0].https: expected a string"},
        {"apps", QJsonObject(), "apps: expected a list"},
    };
    for (const Case& c : cases) {
        const QJsonObject broken =
            c.value ? withValue(full, c.path, *c.value) : without(full, c.path);
        QString error;
        EXPECT_FALSE(decode(broken, &error)) << c.path.toStdString();
        EXPECT_EQ(error, c.error) << c.path.toStdString();
    }
}

TEST(MachineStatusJSON, NullOrMissingOptionalsAreAbsentAndUnknownKeysIgnored) {
    QJsonObject o = fixtureObject("status-full.json");
    o = withValue(o, "temp", QJsonValue::Null);
    o = withValue(o, "agentkit.servers[0].https", QJsonValue::Null);
    o = without(o, "agentkit.worktrees[0].progress.steps");
    o = withValue(o, "memoryCritical", false);
    // Unknown keys are read past without error and are not written back out.
    o["jobs"] = QJsonArray{QJsonObject{{"id", "x"}}};
    o["needsYou"] = 2;
    const auto s = decode(o);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->temp, std::nullopt);
    EXPECT_EQ(s->agentkit->servers->at(0).https, std::nullopt);
    EXPECT_EQ(s->agentkit->worktrees[0].progress->steps, std::nullopt);
    // false decodes to a present optional, so it is encoded again, unlike the null temp.
    EXPECT_EQ(s->memoryCritical, false); // a present false, not absent
    const QJsonObject out = *s->toJson();
    EXPECT_FALSE(out.contains("temp") || out.contains("jobs") || out.contains("needsYou"));
    EXPECT_EQ(out.value("memoryCritical"), QJsonValue(false));
}

TEST(MachineStatusJSON, WholeNumbersWrittenAsFractionsStillReadAsIntegers) {
    // 4.0 is accepted as the integer 4, while 2.5 elsewhere is rejected.
    const QJsonObject o = withValue(fixtureObject("status-required.json"), "ram.pressure", 4.0);
    const auto s = decode(o);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->ram.pressure, 4);
}

TEST(MachineStatusJSON, NonFiniteDoublesCannotBeEncoded) {
    auto s = *MachineStatus::decode(fixture("status-full.json"));
    QString error;
    // NaN has no JSON form, so encode fails and names the field's path.
    s.temp = std::nan("");
    EXPECT_FALSE(s.encode(QJsonDocument::Compact, &error));
    EXPECT_EQ(error, QStringLiteral("temp: not a finite number"));

    // temp is reset so the next failure comes from the server's gb; each step repairs the previous
    // field before breaking another.
    s.temp = 50;
    (*s.agentkit->servers)[2].gb = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(s.toJson(&error));
    EXPECT_EQ(error, QStringLiteral("agentkit.servers[2].gb: not a finite number"));

    (*s.agentkit->servers)[2].gb = 0.1;
    (*s.cpuHistory)[119] = -std::numeric_limits<double>::infinity();
    EXPECT_FALSE(s.toJson(&error));
    EXPECT_EQ(error, QStringLiteral("cpuHistory[119]: not a finite number"));
}

TEST(MachineStatusJSON, DoublesSurviveTheRoundTripExactly) {
    MachineStatus s = *MachineStatus::decode(fixture("status-required.json"));
    // The sum is not exactly 0.3; any loss of digits in the encoding would change it and fail the
    // comparisons below.
    s.temp = 0.1 + 0.2; // 0.30000000000000004
    s.diskFree = 1e-300;
    s.cpuHistory = std::vector<double>{123456789.123456789, -0.0, 5e300};
    const auto back = MachineStatus::decode(*s.encode());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->temp, s.temp);
    EXPECT_EQ(back->diskFree, s.diskFree);
    EXPECT_EQ(back->cpuHistory, s.cpuHistory);
    EXPECT_EQ(*back, s);
}

TEST(MachineStatusJSON, ProcessRowsAndCPUUseReadTheRealRecords) {
    const auto s = MachineStatus::decode(fixture("status-full.json"));
    ASSERT_TRUE(s && s->apps && !s->apps->empty());
    // rows() may merge several apps into one row, listing the others as members.
    const std::vector<ProcessRow> rows = ProcessRow::rows(*s);
    ASSERT_FALSE(rows.empty());
    // Every app of the snapshot is shown, as a row of its own or inside a merged one.
    for (const auto& app : *s->apps) {
        const bool shown = std::any_of(rows.begin(), rows.end(), [&](const ProcessRow& r) {
            return r.title == app.title ||
                   std::find(r.members.begin(), r.members.end(), app.title) != r.members.end();
        });
        EXPECT_TRUE(shown) << app.title.toStdString();
    }
    if (s->cpuTop && !s->cpuTop->empty()) {
        const auto uses = CPUUse::rows(s->cpuTop->front());
        // One CPU-use row is expected for each name in the first cpuTop entry.
        EXPECT_EQ(uses.size(), size_t(s->cpuTop->front().n.size()));
    }
}
