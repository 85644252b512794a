#include "jobs/JobRegistry.h"

#include "app/Runtime.h"

#include <QTimer>
#include <algorithm>

namespace {

// This machine's identifier, given to every job a detector leaves without one.
QString thisMachine() { return {}; }

bool isFinished(const Job& job) {
    if (!job.state) return job.endedAt.has_value();
    return std::holds_alternative<Job::Done>(*job.state) ||
           std::holds_alternative<Job::Failed>(*job.state) ||
           std::holds_alternative<Job::Cancelled>(*job.state);
}

bool isOngoingState(const Job::State& state) {
    return std::holds_alternative<Job::NeedsYou>(state) ||
           std::holds_alternative<Job::Running>(state) ||
           std::holds_alternative<Job::Stuck>(state);
}

// True when `inner` lies inside `outer`: it begins with `outer` followed by "/".
bool liesInside(QStringView inner, QStringView outer) {
    return inner.size() > outer.size() && inner.startsWith(outer) &&
           inner[outer.size()] == u'/';
}

} // namespace

JobRegistry::JobRegistry(QObject* parent) : QObject(parent) {}

JobRegistry::JobRegistry(std::vector<std::shared_ptr<JobDetector>> detectors, QObject* parent)
    : QObject(parent), detectors_(std::move(detectors)) {}

JobRegistry::~JobRegistry() = default;

void JobRegistry::setJobs(JobTable jobs) {
    if (jobs == jobs_) return;
    jobs_ = std::move(jobs);
    emit jobsChanged();
}

void JobRegistry::add(std::shared_ptr<JobDetector> detector) {
    if (detector) detectors_.push_back(std::move(detector));
}

void JobRegistry::start(double seconds) {
    if (Runtime::inert) return;
    if (!timer_) {
        timer_ = new QTimer(this);
        connect(timer_, &QTimer::timeout, this,
                [this] { tick(QDateTime::currentDateTimeUtc()); });
    }
    timer_->start(std::max(1, static_cast<int>(seconds * 1000)));
    tick(QDateTime::currentDateTimeUtc());
}

void JobRegistry::tick(const QDateTime& now) {
    // Copy the list: a callback may add a detector while a pass runs.
    const auto detectors = detectors_;
    for (const auto& detector : detectors) {
        const std::vector<JobUpdate> updates = detector->poll(now, jobs_);
        apply(updates, detector->isExact());
    }
    prune(now);
}

void JobRegistry::prune(const QDateTime& now) {
    JobTable kept = jobs_;
    std::erase_if(kept, [&](const auto& entry) {
        const Job& job = entry.second;
        if (!isFinished(job)) return false;
        const QDateTime& end = job.endedAt ? *job.endedAt : job.since;
        return end.msecsTo(now) > pruneAfterSeconds * 1000;
    });
    setJobs(std::move(kept));
}

void JobRegistry::apply(const std::vector<JobUpdate>& updates, bool exact) {
    for (const JobUpdate& update : updates) {
        if (const QString* id = update.removed()) {
            if (jobs_.erase(*id) > 0) emit jobsChanged();
            continue;
        }
        Job job = *update.upserted();
        if (!exact) {
            job.state.reset();
            job.personAway = false;
        }
        std::optional<Job> before;
        if (auto it = jobs_.find(job.id); it != jobs_.end()) before = it->second;
        if (job.machine.isEmpty()) job.machine = thisMachine();
        if (before && before->state == job.state && before->facts == job.facts)
            job.since = before->since;
        jobs_.insert_or_assign(job.id, job);
        emit jobsChanged();

        if (!onChange_ || !job.state) continue;
        const bool stateNews = !before || !before->state || before->state != job.state;
        const bool nowAway = before && before->state == job.state && !before->personAway &&
                             job.personAway;
        if ((stateNews || nowAway) && !isHidden(job)) onChange_(before, job);
    }
}

bool JobRegistry::sameWork(const QString& a, const QString& b) {
    if (a == b) return true;
    static const QString prefix = QStringLiteral("path:");
    if (!a.startsWith(prefix) || !b.startsWith(prefix)) return false;
    const QStringView pa = QStringView(a).mid(prefix.size());
    const QStringView pb = QStringView(b).mid(prefix.size());
    // A job whose folder is unknown ("path:") names no folder, so it contains nothing; read
    // literally, the empty folder followed by "/" would be the start of every absolute path.
    if (pa.isEmpty() || pb.isEmpty()) return false;
    return liesInside(pa, pb) || liesInside(pb, pa);
}

bool JobRegistry::isHidden(const Job& job) const {
    for (const auto& [id, other] : jobs_) {
        if (other.priority <= job.priority || id == job.id) continue;
        if (!sameWork(other.dedupeKey, job.dedupeKey)) continue;
        if (!other.state) {
            if (!other.endedAt) return true;
        } else if (isOngoingState(*other.state)) {
            return true;
        }
        const QDateTime& end = other.endedAt ? *other.endedAt : other.since;
        if (end >= job.startedAt) return true;
    }
    return false;
}

std::vector<Job> JobRegistry::visible() const {
    std::vector<Job> shown;
    shown.reserve(jobs_.size());
    for (const auto& [id, job] : jobs_)
        if (!isHidden(job)) shown.push_back(job);
    std::stable_sort(shown.begin(), shown.end(), [](const Job& a, const Job& b) {
        const int ra = a.displayRank(), rb = b.displayRank();
        if (ra != rb) return ra < rb;
        return a.since > b.since;
    });
    return shown;
}

int JobRegistry::needingYou() const {
    int count = 0;
    for (const Job& job : visible())
        if (Job::isNeedsYou(job.state)) ++count;
    return count;
}

QJsonArray JobRegistry::wire() const {
    QJsonArray list;
    for (const Job& job : visible()) {
        if (list.size() >= wireLimit) break;
        list.append(job.wire());
    }
    return list;
}

void JobRegistry::fixture(const std::vector<Job>& jobs) {
    JobTable table;
    for (const Job& job : jobs) table.try_emplace(job.id, job);
    setJobs(std::move(table));
}
