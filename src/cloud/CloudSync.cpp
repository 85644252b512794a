/*
 * Keeps this machine's records in the user's private cloud database and reads the phone's records
 * from it. start() opens the container and starts two timers. Every 15 seconds, tick() checks the
 * account and then runs a chain of steps, each handing on to the next through its callback. Every
 * 4 seconds, pollCommand() looks only for a pending command. Callbacks are wrapped by guard() so
 * they are dropped once this object is gone, and the published properties emit their signals only
 * on real changes.
 */
#include "cloud/CloudSync.h"

#include "cloud/CloudErrorText.h"

#include "machine/AppIcons.h"
#include "platform/CloudDatabase.h"
#include "platform/CloudService.h"
#include "platform/Defaults.h"
#include "platform/DistantPast.h"
#include "platform/MachineIdentity.h"
#include "platform/Runtime.h"
#include "platform/SelfTestOutput.h"

#include <cmath>
#include <QJsonDocument>
#include <QPointer>
#include <QStringDecoder>
#include <QTimer>
#include <QUuid>

using platform::CloudDatabase;
using platform::CloudError;
using platform::CloudRecord;
using platform::CloudResult;
// This machine's name in the phone's records.
using MachineIdentity::machineID;

namespace {

// The bytes as text when they are valid UTF-8.
std::optional<QString> utf8(const QByteArray& bytes) {
    // Stateless, so each call decodes the whole array on its own. Any invalid sequence sets
    // hasError, and the caller gets no text instead of replacement characters.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    if (decoder.hasError()) return std::nullopt;
    return text;
}

// True only when the batch succeeded and holds a successful entry for `name`. A batch that leaves
// the record out counts as not saved.
bool saved(const CloudResult<CloudDatabase::PerRecord>& result, const QString& name) {
    if (!result.ok()) return false;
    const auto it = result.value().find(name);
    return it != result.value().end() && it->second.ok();
}

} // namespace

// What one tick carries from step to step.
struct CloudSync::TickRun {
    // Null until the account check succeeds; every later step of the tick uses this database.
    platform::CloudDatabase* db = nullptr;
    // Filled by the status step and reused by the icon and signal steps, so all three work from
    // the same snapshot.
    std::optional<MachineStatus> snapshot;
    Done done;
    // Safe to call when no done was given.
    void finish() const {
        if (done) done();
    }
};

// Example: disabled with the text "starting" reads "disabled: starting"; syncing ignores its text.
QString CloudSync::State::label() const {
    switch (kind) {
    case Kind::disabled:
        return QStringLiteral("disabled: ") + text;
    case Kind::error:
        return QStringLiteral("error: ") + text;
    case Kind::syncing:
        break;
    }
    return QStringLiteral("syncing");
}

// phoneCheckedAt_ and signaledAt_ start in the distant past, so the first phone refresh and the
// first change signal are not held back by their intervals.
CloudSync::CloudSync(StatusProvider statusProvider, CommandHandler commandHandler, QObject* parent)
    : QObject(parent), state_(State::disabled(QStringLiteral("starting"))),
      phoneCheckedAt_(distantPast()), statusProvider_(std::move(statusProvider)),
      extrasProvider_([] { return QJsonObject(); }), commandHandler_(std::move(commandHandler)),
      lastCommandTS_(distantPast()), signaledAt_(distantPast()), iconSource_(&AppIcons::png) {}

CloudSync::~CloudSync() = default;

template <typename F> auto CloudSync::guard(F f) {
    // The callback holds a QPointer, not a plain this. An answer that arrives after this object is
    // destroyed is dropped, and its done is never called.
    return [self = QPointer<CloudSync>(this), f = std::move(f)](auto&&... args) {
        if (self) f(std::forward<decltype(args)>(args)...);
    };
}

QDateTime CloudSync::now() const {
    // A test clock, when set, replaces the UTC wall clock for every timestamp and interval kept
    // here.
    return clock_ ? clock_() : QDateTime::currentDateTimeUtc();
}

// Each setter emits its signal only on a real change, so listeners never see repeats.
void CloudSync::setState(const State& state) {
    if (state_ == state) return;
    state_ = state;
    emit stateChanged();
}

void CloudSync::setLastPush(const QDateTime& at) {
    if (lastPush_ == at) return;
    lastPush_ = at;
    emit lastPushChanged();
}

void CloudSync::setAccountStatus(const std::optional<AccountStatus>& status) {
    if (accountStatus_ == status) return;
    accountStatus_ = status;
    emit accountStatusChanged();
}

void CloudSync::setEntitled(bool entitled) {
    if (entitled_ == entitled) return;
    entitled_ = entitled;
    emit entitledChanged();
}

void CloudSync::setPhone(PhoneLink phone) {
    if (phone_ == phone) return;
    phone_ = phone;
    emit phoneChanged();
}

void CloudSync::setExtrasProvider(ExtrasProvider provider) {
    extrasProvider_ = std::move(provider);
    emit extrasProviderChanged();
}

// ---- start and tick ----------------------------------------------------------------------

void CloudSync::start() {
    // Also when inert: a command saved before this moment is never carried out.
    lastCommandTS_ = now();
    // An inert process stops here with the state "disabled: starting" and no container, so tick()
    // finishes at once.
    if (Runtime::inert.load()) return;

    platform::CloudService& service = platform::CloudService::current();
    // A build without the entitlement never gets a container or timers.
    if (!service.entitled()) {
        setEntitled(false);
        setState(State::disabled(QStringLiteral("build not signed for iCloud")));
        return;
    }
    container_ = service.container(platform::CloudService::appContainer());
    // Remembered so that a later tick can tell when the database has been replaced.
    databaseResets_ = container_->databaseResets();
    emit containerChanged();

    timer_ = new QTimer(this);
    timer_->setInterval(15000);
    connect(timer_, &QTimer::timeout, this, [this] { tick(); });
    timer_->start();
    commandTimer_ = new QTimer(this);
    commandTimer_->setInterval(4000);
    connect(commandTimer_, &QTimer::timeout, this, [this] { pollCommand(); });
    commandTimer_->start();
    // Queued, so the first tick runs from the event loop after start() returns instead of waiting
    // 15 seconds.
    QMetaObject::invokeMethod(
        this, [this] { tick(); }, Qt::QueuedConnection);
}

void CloudSync::tick(Done done) {
    // Shared, so every step's callback keeps the run, with its database and snapshot, alive until
    // the last step finishes.
    auto run = std::make_shared<TickRun>();
    run->done = std::move(done);
    if (!container_) return run->finish();
    // Answers hold no share of the container: it must go with this object, never later inside
    // an answer that is being dropped.
    platform::CloudContainer* container = container_.get();
    container->accountStatus(
        guard([this, run, container](const CloudResult<AccountStatus>& status) {
            if (!status.ok()) {
                setState(State::error(CloudErrorText::describe(status.error())));
                return run->finish();
            }
            setAccountStatus(status.value());
            // Any status but available stops the tick as disabled; the status itself was still
            // published just above.
            if (status.value() != AccountStatus::available) {
                setState(State::disabled(QStringLiteral("iCloud not signed in on this Mac")));
                return run->finish();
            }
            run->db = &container->privateDatabase();
            // A database found to be another one than before (its store deleted or replaced)
            // has none of what was written into the old one: every record this machine
            // publishes is written again, the status by this tick itself, the rest once.
            if (const quint64 resets = container->databaseResets(); resets != databaseResets_) {
                databaseResets_ = resets;
                registered_ = false;
                publishedIcons_.clear();
                signaledKey_.reset();
                signaledAt_ = distantPast();
                relayKeyLost_ = true;
                // The changes record is marked for rewriting only if one was saved before.
                changesLost_ = lastChanges_.has_value();
            }
            tickSteps(run);
        }));
}

void CloudSync::tickSteps(const std::shared_ptr<TickRun>& run) {
    CloudDatabase* db = run->db;
    // Each step hands on to the next; a step that stops the tick finishes it instead.
    auto finishOK = [this, run] {
        // Only a tick that got through registration marks the state as syncing and stamps the last
        // push time.
        setState(State::syncing());
        setLastPush(now());
        run->finish();
    };
    auto registration = [this, db, run, finishOK] {
        // Registration runs once per database; a reset clears registered_ so that the new database
        // is joined again.
        if (registered_) return finishOK();
        registerMachine(db, [this, run, finishOK](const std::optional<CloudError>& error) {
            if (error) {
                setState(State::error(CloudErrorText::describe(*error)));
                return run->finish();
            }
            registered_ = true;
            finishOK();
        });
    };
    auto keepAlive = [this, db, registration] { widgetPusher_->keepAlive(db, registration); };
    // After a reset: the relay key this machine uses (the same key, never a new one) and the
    // last changes record go back into the new database.
    auto restored = [this, db, keepAlive] {
        auto changes = [this, db, keepAlive] {
            // With nothing lost, or no changes record ever saved, the tick goes straight on.
            if (!changesLost_ || !lastChanges_) return keepAlive();
            db->modify({*lastChanges_}, CloudDatabase::SavePolicy::allKeys, true,
                       guard([this, keepAlive](const CloudResult<CloudDatabase::PerRecord>& r) {
                           // On failure changesLost_ stays set, so the next tick tries again.
                           if (lastChanges_ && saved(r, lastChanges_->recordName()))
                               changesLost_ = false;
                           keepAlive();
                       }));
        };
        if (!relayKeyLost_) return changes();
        widgetPusher_->restoreKey(db, guard([this, changes](bool settled) {
                                      // A key that is not settled stays marked as lost and is
                                      // retried on the next tick; this tick goes on either way.
                                      if (settled) relayKeyLost_ = false;
                                      changes();
                                  }));
    };
    auto phoneLink = [this, db, restored] { refreshPhoneLink(db, false, restored); };
    auto prefs = [this, db, phoneLink] { refreshAlertPrefs(db, phoneLink); };
    auto signal = [this, db, run, prefs] { signalIfChanged(db, run->snapshot, false, prefs); };
    auto icons = [this, db, run, signal] { publishIcons(db, run->snapshot, signal); };
    auto status = [this, db, run, icons] {
        // With no provider the snapshot is empty: the pushed json then holds the extras alone, and
        // the icon and signal steps skip.
        run->snapshot = statusProvider_ ? statusProvider_() : std::nullopt;
        pushStatus(db, run->snapshot, [this, run, icons](const std::optional<CloudError>& error) {
            if (error) {
                setState(State::error(CloudErrorText::describe(*error)));
                return run->finish();
            }
            icons();
        });
    };
    // Order: pending command, status push, icons, change signal, alert prefs, phone link,
    // restoring lost records, widget keep-alive, registration, then finishOK. Within these steps,
    // only a failed status push or a failed registration ends the tick in error.
    applyPendingCommand(db, status);
}

// ---- status record and pushes --------------------------------------------------------------

void CloudSync::pushStatus(CloudDatabase* db, const std::optional<MachineStatus>& snapshot,
                           Failed done) {
    const QString name = QStringLiteral("mac-status-") + machineID();
    db->fetch(name, guard([this, db, name, snapshot, done](const CloudResult<CloudRecord>& got) {
                  // Whatever the fetch says, the all-keys save below replaces the server's copy.
                  CloudRecord record =
                      got.ok() ? got.value() : CloudRecord(QStringLiteral("MachineStatus"), name);
                  const QJsonObject extras = extrasProvider_ ? extrasProvider_() : QJsonObject();
                  // JSON that is not valid UTF-8 is written as "{}" instead.
                  record.set(QStringLiteral("json"),
                             utf8(statusJSON(snapshot, extras)).value_or(QStringLiteral("{}")));
                  record.set(QStringLiteral("ts"), now());
                  db->modify(
                      {record}, CloudDatabase::SavePolicy::allKeys, true,
                      guard([name, done](const CloudResult<CloudDatabase::PerRecord>& result) {
                          // A failed batch, or a failure of this record inside it, reports that
                          // error. A batch that is missing the record counts as success.
                          if (!result.ok()) return done(result.error());
                          const auto it = result.value().find(name);
                          if (it != result.value().end() && !it->second.ok())
                              return done(it->second.error());
                          done(std::nullopt);
                      }));
              }));
}

void CloudSync::pushNow(Done done) {
    if (!linked()) {
        if (done) done();
        return;
    }
    CloudDatabase* db = &container_->privateDatabase();
    const std::optional<MachineStatus> snapshot =
        statusProvider_ ? statusProvider_() : std::nullopt;
    // The push's error is ignored. The change signal is still tried, and it is marked urgent so it
    // skips the two-minute wait.
    pushStatus(db, snapshot, [this, db, snapshot, done](const std::optional<CloudError>&) {
        signalIfChanged(db, snapshot, true, [done] {
            if (done) done();
        });
    });
}

void CloudSync::pushLive(Done done) {
    if (!linked()) {
        if (done) done();
        return;
    }
    CloudDatabase* db = &container_->privateDatabase();
    // Writes the status alone, with no change signal, and ignores any error.
    pushStatus(db, statusProvider_ ? statusProvider_() : std::nullopt,
               [done](const std::optional<CloudError>&) {
                   if (done) done();
               });
}

QByteArray CloudSync::statusJSON(const std::optional<MachineStatus>& snapshot,
                                 const QJsonObject& extras) {
    // The extras join the snapshot's object before it is written out once (never written,
    // read back and written again): this runs on the main thread on every push.
    QJsonObject object = snapshot ? snapshot->toJson().value_or(QJsonObject()) : QJsonObject();
    for (auto it = extras.begin(); it != extras.end(); ++it)
        object.insert(it.key(), it.value());
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QString CloudSync::glanceKey(const MachineStatus& snapshot) {
    const auto flag = [](bool on) { return on ? QStringLiteral("true") : QStringLiteral("false"); };
    // Example: holding, load "high", memory not critical and no battery give "true;high;false;".
    // When there is a battery, its percent is divided by ten before it joins the key.
    QString battery;
    if (snapshot.battery)
        battery =
            QString::number(snapshot.battery->percent / 10) + u'|' + flag(snapshot.battery->onAC);
    return QStringList{flag(snapshot.holding), snapshot.load.value_or(QString()),
                       flag(snapshot.memoryCritical.value_or(false)), battery}
        .join(u';');
}

void CloudSync::signalIfChanged(CloudDatabase* db, const std::optional<MachineStatus>& snapshot,
                                bool urgent, Done done) {
    if (!snapshot) return done();
    const QJsonObject extras = extrasProvider_ ? extrasProvider_() : QJsonObject();
    const QJsonValue needsYou = extras.value(QStringLiteral("needsYou"));
    // A needsYou value that is missing or not a number counts as 0. It joins the key, so a change
    // in the waiting count also signals.
    const qint64 waiting = needsYou.isDouble() ? needsYou.toInteger(0) : 0;
    const QString key = glanceKey(*snapshot) + u';' + QString::number(waiting);
    if (signaledKey_ == key) return done();
    // A change is signalled at most every two minutes unless it is urgent; a later call
    // signals it once that time has passed, if the key still differs then.
    if (!urgent && signaledAt_.msecsTo(now()) <= 120 * 1000) return done();

    // The shared "fleet-changed" record names the machine that changed last, and saving it is the
    // signal.
    CloudRecord record(QStringLiteral("MachineStatus"), QStringLiteral("fleet-changed"));
    record.set(QStringLiteral("json"), machineID());
    record.set(QStringLiteral("ts"), now());
    db->modify({record}, CloudDatabase::SavePolicy::allKeys, true,
               guard([this, db, key, done](const CloudResult<CloudDatabase::PerRecord>& result) {
                   // A failed save leaves the key unrecorded, so a later call tries again.
                   if (!saved(result, QStringLiteral("fleet-changed"))) return done();
                   signaledKey_ = key;
                   signaledAt_ = now();
                   // The widgets reload what the phone reads; the lines are for people only.
                   widgetPusher_->push(db, [done](const QStringList&) { done(); });
               }));
}

// ---- phone channels ------------------------------------------------------------------------

void CloudSync::pollCommand(Done done) {
    if (!linked()) {
        if (done) done();
        return;
    }
    applyPendingCommand(&container_->privateDatabase(), [done] {
        if (done) done();
    });
}

void CloudSync::applyPendingCommand(CloudDatabase* db, Done done) {
    db->fetch(QStringLiteral("command-") + machineID(),
              guard([this, done](const CloudResult<CloudRecord>& got) {
                  // With no record, no action or no time there is nothing to do, and
                  // lastCommandTS_ is left alone.
                  if (!got.ok()) return done();
                  const auto action = got.value().string(QStringLiteral("action"));
                  const auto ts = got.value().date(QStringLiteral("ts"));
                  if (!action || !ts) return done();
                  // Test, update and hand over with no wait in between: two overlapping
                  // fetches of the same record carry the command out once.
                  if (*ts <= lastCommandTS_) return done();
                  lastCommandTS_ = *ts;
                  if (commandHandler_) commandHandler_(*action);
                  done();
              }));
}

void CloudSync::publishEvent(const QString& title, const QString& body, const QString& kind) {
    if (!linked()) return;
    // A test event always goes. Otherwise, a kind switched off in the phone's prefs is dropped,
    // while a kind missing from them, or having no prefs at all, lets it through.
    if (kind != QStringLiteral("test") && !alertPrefs_.empty()) {
        const auto it = alertPrefs_.find(kind);
        if (it != alertPrefs_.end() && !it->second) return;
    }
    // Each event gets its own record named by an upper-case UUID, so events never overwrite one
    // another.
    CloudRecord record(QStringLiteral("Event"),
                       QStringLiteral("event-") +
                           QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    record.set(QStringLiteral("title"), title);
    record.set(QStringLiteral("body"), body);
    record.set(QStringLiteral("kind"), kind);
    record.set(QStringLiteral("ts"), now());
    // A failed save is dropped: an event is news of the moment, not worth a retry.
    container_->privateDatabase().save(record, [](const CloudResult<CloudRecord>&) {});
}

void CloudSync::publishIcons(CloudDatabase* db, const std::optional<MachineStatus>& snapshot,
                             Done done) {
    if (!snapshot) return done();
    std::set<QString> wanted;
    if (snapshot->apps)
        for (const AppInfo& app : *snapshot->apps)
            if (app.icon) wanted.insert(*app.icon);
    for (const MachineStatus::RAM::Proc& proc : snapshot->ram.top)
        if (proc.icon) wanted.insert(*proc.icon);

    std::vector<CloudRecord> records;
    for (const QString& id : wanted) {
        // Icons already published, or known to have none, are skipped. Since `wanted` is a set,
        // two apps sharing one icon id make a single record.
        if (publishedIcons_.count(id)) continue;
        const std::optional<QByteArray> png = iconSource_ ? iconSource_(id, 64) : std::nullopt;
        if (!png) {
            // An app without a drawable icon is not asked again in this process.
            publishedIcons_.insert(id);
            continue;
        }
        CloudRecord record(QStringLiteral("AppIcon"), QStringLiteral("icon-") + id);
        record.set(QStringLiteral("png"), *png);
        records.push_back(std::move(record));
    }
    if (records.empty()) return done();
    db->modify(records, CloudDatabase::SavePolicy::allKeys, true,
               guard([this, done](const CloudResult<CloudDatabase::PerRecord>& result) {
                   if (!result.ok()) return done();
                   for (const auto& [name, each] : result.value())
                       if (each.ok()) publishedIcons_.insert(name.mid(5));
                   done();
               }));
}

void CloudSync::publishChanges(const QString& key, const std::vector<FileChangeInfo>& changes,
                               Done done) {
    if (!linked()) {
        if (done) done();
        return;
    }
    CloudRecord record(QStringLiteral("Changes"), QStringLiteral("changes-") + machineID());
    record.set(QStringLiteral("key"), key);
    const std::optional<QJsonArray> list = FileChangeInfo::listToJson(changes);
    // Changes that cannot be written as JSON are saved as an empty list; bytes that are not valid
    // UTF-8 leave the record without its json field.
    const QByteArray bytes =
        list ? QJsonDocument(*list).toJson(QJsonDocument::Compact) : QByteArray("[]");
    if (auto text = utf8(bytes)) record.set(QStringLiteral("json"), *text);
    record.set(QStringLiteral("ts"), now());
    container_->privateDatabase().modify(
        {record}, CloudDatabase::SavePolicy::allKeys, true,
        guard([this, record, done](const CloudResult<CloudDatabase::PerRecord>& result) {
            // Kept to be written again should the database lose it.
            if (saved(result, record.recordName())) lastChanges_ = record;
            if (done) done();
        }));
}

void CloudSync::refreshAlertPrefs(CloudDatabase* db, Done done) {
    db->fetch(QStringLiteral("alert-prefs"),
              guard([this, done](const CloudResult<CloudRecord>& got) {
                  if (!got.ok()) return done();
                  const auto json = got.value().string(QStringLiteral("json"));
                  if (!json) return done();
                  QJsonParseError error;
                  const QJsonDocument doc = QJsonDocument::fromJson(json->toUtf8(), &error);
                  // Bad JSON, or JSON that is not an object, keeps the previous prefs.
                  if (error.error != QJsonParseError::NoError || !doc.isObject()) return done();
                  std::map<QString, bool> prefs;
                  const QJsonObject object = doc.object();
                  for (auto it = object.begin(); it != object.end(); ++it) {
                      // One value that is not a switch spoils the whole record.
                      if (!it.value().isBool()) return done();
                      prefs[it.key()] = it.value().toBool();
                  }
                  // The prefs are swapped in whole, only after every value has been checked.
                  alertPrefs_ = std::move(prefs);
                  done();
              }));
}

void CloudSync::refreshPhoneLink(CloudDatabase* db, bool force, Done done) {
    const QDateTime started = now();
    // Without force, the phone link is checked at most every five minutes.
    if (!force && phoneCheckedAt_.msecsTo(started) <= 300 * 1000) return done();
    // Set before the fetches, so a failing refresh is not repeated sooner.
    phoneCheckedAt_ = started;
    // A missing record, or one without tokens, gives an empty list; it counts as no phone, not as
    // an error.
    const auto tokens = [](const CloudResult<CloudRecord>& got) {
        if (!got.ok()) return QStringList();
        return got.value().stringList(QStringLiteral("tokens")).value_or(QStringList());
    };
    db->fetch(QStringLiteral("phone-registry"),
              guard([this, db, done, tokens](const CloudResult<CloudRecord>& phones) {
                  const QStringList registry = tokens(phones);
                  db->fetch(QStringLiteral("widget-tokens"),
                            guard([this, done, tokens,
                                   registry](const CloudResult<CloudRecord>& widgets) {
                                setPhone(phoneConnected(registry, tokens(widgets), now())
                                             ? PhoneLink::connected
                                             : PhoneLink::notSeen);
                                done();
                            }));
              }));
}

void CloudSync::checkPhoneNow(Done done) {
    if (!linked()) {
        if (done) done();
        return;
    }
    refreshPhoneLink(&container_->privateDatabase(), true, [done] {
        if (done) done();
    });
}

void CloudSync::registerMachine(CloudDatabase* db, Failed done) {
    registerAttempt(db, 1, std::nullopt, std::move(done));
}

void CloudSync::registerAttempt(CloudDatabase* db, int attempt, std::optional<CloudRecord> known,
                                Failed done) {
    const QString name = QStringLiteral("machine-registry");
    auto withRecord = [this, db, attempt, name, done](CloudRecord record) {
        QStringList ids = record.stringList(QStringLiteral("machineIDs")).value_or(QStringList());
        // When this machine is already listed, nothing is written.
        if (ids.contains(machineID())) return done(std::nullopt);
        ids << machineID();
        record.set(QStringLiteral("machineIDs"), ids);
        record.set(QStringLiteral("ts"), now());
        // The registry is shared by every machine of the user: the save fails when another
        // one wrote since the copy was read, instead of dropping that machine's id.
        db->modify(
            {record}, CloudDatabase::SavePolicy::ifServerRecordUnchanged, true,
            guard([this, db, attempt, name,
                   done](const CloudResult<CloudDatabase::PerRecord>& result) {
                std::optional<CloudError> failure;
                if (!result.ok()) {
                    failure = result.error();
                } else if (const auto it = result.value().find(name); it == result.value().end()) {
                    failure = CloudError::other(
                        QStringLiteral("the machine registry save gave no answer"));
                } else if (!it->second.ok()) {
                    failure = it->second.error();
                }
                if (!failure) return done(std::nullopt);
                // On a conflict, the retry starts from the server's copy that came with the error,
                // so no fetch is needed, until registrationAttempts is reached.
                if (failure->is(CloudError::serverRecordChanged) && attempt < registrationAttempts)
                    return registerAttempt(db, attempt + 1, failure->serverRecord, done);
                done(failure);
            }));
    };
    if (known) return withRecord(*known);
    db->fetch(name, guard([name, done, withRecord](const CloudResult<CloudRecord>& got) {
                  if (got.ok()) return withRecord(got.value());
                  // A registry that does not exist yet is created with this machine as its first
                  // entry.
                  if (got.error().is(CloudError::unknownItem))
                      return withRecord(CloudRecord(QStringLiteral("Registry"), name));
                  // Any other failure: a fresh list would hold this machine's id alone.
                  done(got.error());
              }));
}

bool CloudSync::phoneConnected(const QStringList& registry, const QStringList& widgetTokens,
                               const QDateTime& now) {
    // Any widget token counts as a connected phone. Otherwise, a registry entry
    // "<id>|<seconds>|..." whose stamp is under 30 days (2592000 seconds) old does.
    if (!widgetTokens.isEmpty()) return true;
    const double nowSeconds = double(now.toMSecsSinceEpoch()) / 1000.0;
    for (const QString& entry : registry) {
        const QStringList pieces = entry.split(u'|', Qt::SkipEmptyParts);
        // Entries with fewer than two pieces, or with a stamp that is not a number, are skipped.
        if (pieces.size() < 2) continue;
        bool ok = false;
        const double stamp = pieces[1].toDouble(&ok);
        if (!ok) continue;
        // Example: at 2000000000, a stamp of 1999999000 is 1000 seconds old and connects; one
        // 3456000 seconds (40 days) old does not.
        if (nowSeconds - stamp < 2592000.0) return true;
    }
    return false;
}

bool CloudSync::selfTest() {
    // A fixed instant keeps the age cases independent of the real clock.
    const QDateTime now = QDateTime::fromSecsSinceEpoch(2000000000, Qt::UTC);
    const QString prefix = QStringLiteral("pairing");
    // Every case runs and reports even after a failure; the result is true only when all of them
    // passed.
    bool all = true;
    all &= SelfTestOutput::report(prefix, QStringLiteral("no records: not connected"),
                                  !phoneConnected({}, {}, now));
    all &= SelfTestOutput::report(prefix, QStringLiteral("fresh entry: connected"),
                                  phoneConnected({QStringLiteral("A|1999999000|ios")}, {}, now));
    all &= SelfTestOutput::report(
        prefix, QStringLiteral("40-day-old entry: not connected"),
        !phoneConnected({QStringLiteral("a|%1|ios").arg(2000000000 - 3456000)}, {}, now));
    all &= SelfTestOutput::report(prefix, QStringLiteral("garbage entry ignored"),
                                  !phoneConnected({QStringLiteral("nonsense")}, {}, now));
    all &= SelfTestOutput::report(prefix, QStringLiteral("a widget token counts"),
                                  phoneConnected({}, {QStringLiteral("i|production|ab")}, now));
    return all;
}
