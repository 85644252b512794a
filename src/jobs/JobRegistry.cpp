#include "jobs/JobRegistry.h"

#include "platform/MachineIdentity.h"
#include "platform/Runtime.h"
#include "platform/ShownText.h"

#include <algorithm>
#include <limits>
#include <QTimer>

namespace {

// This machine's identifier, given to every job a detector leaves without one.
QString thisMachine() {
    return MachineIdentity::machineID();
}

bool isFinished(const Job& job) {
    if (!job.state) return job.endedAt.has_value();
    return std::holds_alternative<Job::Done>(*job.state) ||
           std::holds_alternative<Job::Failed>(*job.state) ||
           std::holds_alternative<Job::Cancelled>(*job.state);
}

bool isOngoingState(const Job::State& state) {
    return std::holds_alternative<Job::NeedsYou>(state) ||
           std::holds_alternative<Job::Running>(state) || std::holds_alternative<Job::Stuck>(state);
}

// A job's texts come from outside (a folder's name, a tool's name from an agent's event, another
// program's reason for holding the machine awake) and are shown, sent to the phone and notified:
// none may steer how the text around it reads. What names the job's work (its id, its dedupe
// key, its output file) is matched and opened, and stays as it came.
void cleanShownTexts(Job& job) {
    job.source = ShownText::clean(job.source);
    job.title = ShownText::clean(job.title);
    if (job.detail) job.detail = ShownText::clean(*job.detail);
    if (job.note) job.note = ShownText::clean(*job.note);
    for (Job::Fact& fact : job.facts)
        fact.text = ShownText::clean(fact.text);
}

// True when `inner` lies inside `outer`: it begins with `outer` followed by "/".
bool liesInside(QStringView inner, QStringView outer) {
    return inner.size() > outer.size() && inner.startsWith(outer) && inner[outer.size()] == u'/';
}

} // namespace

class JobRegistry::Batch {
public:
    explicit Batch(JobRegistry& registry) : registry_(registry) { ++registry_.batchDepth_; }
    ~Batch() {
        if (--registry_.batchDepth_ > 0 || !registry_.changedInBatch_) return;
        registry_.changedInBatch_ = false;
        emit registry_.jobsChanged();
    }
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

private:
    JobRegistry& registry_;
};

void JobRegistry::changed() {
    if (batchDepth_ > 0)
        changedInBatch_ = true;
    else
        emit jobsChanged();
}

JobRegistry::JobRegistry(QObject* parent) : QObject(parent) {}

JobRegistry::JobRegistry(std::vector<std::shared_ptr<JobDetector>> detectors, QObject* parent)
    : QObject(parent), detectors_(std::move(detectors)) {}

JobRegistry::~JobRegistry() = default;

void JobRegistry::setJobs(JobTable jobs) {
    if (jobs == jobs_) return;
    jobs_ = std::move(jobs);
    changed();
}

void JobRegistry::add(std::shared_ptr<JobDetector> detector) {
    if (!detector) return;
    if (timer_) detector->started();
    detectors_.push_back(std::move(detector));
}

void JobRegistry::start(double seconds) {
    if (Runtime::inert) return;
    if (!timer_) {
        timer_ = new QTimer(this);
        connect(timer_, &QTimer::timeout, this, [this] { tick(QDateTime::currentDateTimeUtc()); });
        for (const auto& detector : detectors_)
            detector->started();
    }
    // Whole milliseconds, at least one; a value that is not a number counts as the least.
    double ms = seconds * 1000;
    if (!(ms >= 1)) ms = 1;
    ms = std::min(ms, double(std::numeric_limits<int>::max()));
    timer_->start(static_cast<int>(ms));
    tick(QDateTime::currentDateTimeUtc());
}

void JobRegistry::tick(const QDateTime& now) {
    const Batch batch(*this);
    // Copy the list: a callback may add a detector while a pass runs.
    const auto detectors = detectors_;
    for (const auto& detector : detectors) {
        const std::vector<JobUpdate> updates = detector->poll(now, jobs_);
        apply(updates, detector->isExact());
    }
    prune(now);
}

void JobRegistry::prune(const QDateTime& now) {
    const auto dropped = std::erase_if(jobs_, [&](const auto& entry) {
        const Job& job = entry.second;
        if (!isFinished(job)) return false;
        const QDateTime& end = job.endedAt ? *job.endedAt : job.since;
        return end.msecsTo(now) > pruneAfterSeconds * 1000;
    });
    if (dropped > 0) changed();
}

void JobRegistry::apply(const std::vector<JobUpdate>& updates, bool exact) {
    const Batch batch(*this);
    for (const JobUpdate& update : updates) {
        if (const QString* id = update.removed()) {
            if (jobs_.erase(*id) > 0) changed();
            continue;
        }
        Job job = *update.upserted();
        cleanShownTexts(job);
        if (!exact) {
            job.state.reset();
            job.personAway = false;
        }
        std::optional<Job> before;
        if (auto it = jobs_.find(job.id); it != jobs_.end()) before = it->second;
        if (job.machine.isEmpty()) job.machine = machine_ ? machine_() : thisMachine();
        if (before && before->state == job.state && before->facts == job.facts)
            job.since = before->since;
        // A report that changes nothing tells the views nothing.
        if (!before || *before != job) changed();
        jobs_.insert_or_assign(job.id, job);

        if (!onChange_ || !job.state) continue;
        const bool stateNews = !before || !before->state || before->state != job.state;
        const bool nowAway =
            before && before->state == job.state && !before->personAway && job.personAway;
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

bool JobRegistry::covers(const Job& other, const Job& job) {
    if (other.priority <= job.priority || other.id == job.id) return false;
    if (!sameWork(other.dedupeKey, job.dedupeKey)) return false;
    if (!other.state) {
        if (!other.endedAt) return true;
    } else if (isOngoingState(*other.state)) {
        return true;
    }
    const QDateTime& end = other.endedAt ? *other.endedAt : other.since;
    return end >= job.startedAt;
}

bool JobRegistry::isHidden(const Job& job) const {
    return std::any_of(jobs_.begin(), jobs_.end(),
                       [&](const auto& entry) { return covers(entry.second, job); });
}

std::vector<Job> JobRegistry::visible() const {
    // The same rule as isHidden, over a flat list, and skipped for jobs of the top priority,
    // which nothing can outrank.
    std::vector<const Job*> all;
    all.reserve(jobs_.size());
    int64_t top = std::numeric_limits<int64_t>::min();
    for (const auto& entry : jobs_) {
        all.push_back(&entry.second);
        top = std::max(top, entry.second.priority);
    }
    std::vector<const Job*> shown;
    shown.reserve(all.size());
    for (const Job* job : all) {
        const bool hidden = job->priority < top &&
                            std::any_of(all.begin(), all.end(),
                                        [&](const Job* other) { return covers(*other, *job); });
        if (!hidden) shown.push_back(job);
    }
    std::stable_sort(shown.begin(), shown.end(), [](const Job* a, const Job* b) {
        const int ra = a->displayRank(), rb = b->displayRank();
        if (ra != rb) return ra < rb;
        if (a->since != b->since) return a->since > b->since;
        // The table is a hash: without a last word the rows of jobs found together would trade
        // places from run to run.
        return a->id < b->id;
    });
    std::vector<Job> out;
    out.reserve(shown.size());
    for (const Job* job : shown)
        out.push_back(*job);
    return out;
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
    for (const Job& job : jobs)
        table.try_emplace(job.id, job);
    setJobs(std::move(table));
}
