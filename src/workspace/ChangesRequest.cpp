/*
 * Serves a changed-files request: `parse` splits the action into a project and a checkout and
 * percent-decodes each one. `handle` resolves the checkout's root through the scanner, asks git
 * off the main thread, and hands the list to `publish` back on the main thread.
 */
#include "workspace/ChangesRequest.h"

#include "platform/StrictJSON.h"
#include "platform/OffMainThread.h"
#include "workspace/AgentScanner.h"
#include "workspace/WorktreeGit.h"

#include <QCoreApplication>

namespace ChangesRequest {
namespace {

const QString kPrefix = QStringLiteral("/changes/");

// Gives the value 0–15 for either case of hex digit, or -1 for anything else.
int hexDigit(QChar c) {
    if (c >= u'0' && c <= u'9') return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f') return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c.unicode() - u'A' + 10;
    return -1;
}

} // namespace

std::optional<QString> percentDecoded(const QString& piece) {
    if (!piece.contains(u'%')) return piece;
    QByteArray bytes;
    const QByteArray utf8 = piece.toUtf8();
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        if (utf8[i] != '%') {
            bytes += utf8[i];
            continue;
        }
        // A "%" needs two more bytes: "a%4" has i=1 and size 3, so it fails.
        if (i + 2 >= utf8.size()) return std::nullopt;
        const int high = hexDigit(QChar(utf8[i + 1])), low = hexDigit(QChar(utf8[i + 2]));
        if (high < 0 || low < 0) return std::nullopt;
        // "%C3%A9" yields bytes 0xC3 0xA9, which the UTF-8 check below accepts as "é".
        bytes += char(high * 16 + low);
        i += 2;
    }
    // Escapes can spell invalid UTF-8, such as "%FF" alone, and that rejects the whole piece.
    if (!StrictJSON::isUtf8(bytes)) return std::nullopt;
    return QString::fromUtf8(bytes);
}

std::optional<CheckoutKey> parse(const QString& action) {
    if (!action.startsWith(kPrefix)) return std::nullopt;
    const QString rest = action.mid(kPrefix.size());
    qsizetype start = 0;
    // Extra slashes are skipped, so "/changes//shop/main" still gives project "shop".
    while (start < rest.size() && rest[start] == u'/')
        ++start;
    const qsizetype slash = rest.indexOf(u'/', start);
    // "/changes/shop" has no slash after the project, so it is absent.
    if (start == rest.size() || slash < 0) return std::nullopt;
    const QString project = rest.mid(start, slash - start);
    // Splitting happens before decoding, so "feat/x" stays whole in the checkout, and a "%2F" in
    // the project never splits it.
    const QString checkout = rest.mid(slash + 1);
    if (checkout.isEmpty()) return std::nullopt;
    return CheckoutKey{percentDecoded(project).value_or(project),
                       percentDecoded(checkout).value_or(checkout)};
}

bool handle(const QString& action, const AgentScanner& scanner,
            const std::vector<Workload>& workloads, Publish publish) {
    const std::optional<CheckoutKey> key = parse(action);
    if (!key) return false;
    const std::optional<QString> root = scanner.checkoutRoot(*key, workloads);
    if (!root) return false;
    const QString recordKey = key->project + u'/' + key->checkout;
    // The person is waiting for this answer: ahead of the regular scans.
    OffMainThread::run(
        QCoreApplication::instance(), OffMainThread::userInitiated,
        [root = *root] {
            // Runs on a worker thread, using only the captured root copy.
            std::vector<FileChangeInfo> changes;
            for (const WorktreeGit::FileChange& c : WorktreeGit::changes(root, limit)) {
                FileChangeInfo info{c.path, c.status};
                if (c.add) info.add = *c.add;
                if (c.del) info.del = *c.del;
                changes.push_back(std::move(info));
            }
            return changes;
        },
        [recordKey, publish = std::move(publish)](QCoreApplication*,
                                                  const std::vector<FileChangeInfo>& changes) {
            if (publish) publish(recordKey, changes);
        });
    return true;
}

} // namespace ChangesRequest
