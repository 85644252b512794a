// The process picker: its rules by table, and the sheet over the real process table with a
// real, renamed child (and one run from an anonymous memory file, which it leaves out).

#include "awake/AgentWatcher.h"
#include "SettingsRig.h"
#include "support/ChildProcess.h"
#include "support/WaitUntil.h"
#include "ui/panel/FilledButton.h"
#include "ui/panel/SchemeFollower.h"
#include "ui/panel/Theme.h"
#include "ui/settings/model/ProcessPickerModel.h"
#include "ui/settings/ProcessPickerView.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QTest>
#include <QUuid>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// Colours are compared as "#AARRGGBB" strings, alpha included, so a failed expectation prints both
// values readably instead of two opaque QColor objects.
std::string hex(const QColor& colour) {
    return colour.name(QColor::HexArgb).toStdString();
}

// Lets the event loop run for a while.
void pause(int ms) {
    // The predicate never holds, so the wait always runs to its full timeout of ms; its result is
    // ignored.
    waitUntil([] { return false; }, ms);
}

// Only a KeyPress is sent, with no release, and sendEvent delivers it synchronously to target
// itself, whichever widget has focus.
void press(QWidget* target, int key) {
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

void pressReturn(QWidget* target) {
    press(target, Qt::Key_Return);
}

// Press then release at the same point, given in widget coordinates; the buttons state is
// LeftButton while pressed and NoButton on release, as a real click reports it.
void click(QWidget* widget, QPoint at) {
    for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                          Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    }
}

// Filtering is a case-insensitive substring match that keeps the input order and shows everything
// for an empty search: "sh" keeps "bash" and "zsh" in the order they were given.
TEST(ProcessPickerModel, SearchIgnoresCaseAndKeepsOrder) {
    const QStringList names = {"bash", "Code Helper", "node", "Xcode", "zsh"};
    struct Case {
        QString search;
        QStringList shown;
    } cases[] = {
        {"", names},
        {"code", {"Code Helper", "Xcode"}},
        {"CODE", {"Code Helper", "Xcode"}},
        {"sh", {"bash", "zsh"}},
        {"nothing", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProcessPickerModel::filtered(names, c.search), c.shown) << c.search.toStdString();
}

// Ticking appends at the end, even after names that no longer run. Unticking removes every exactly
// equal entry, case-sensitively, and leaves the list alone when the name is absent. The count text
// counts entries, duplicates and gone names included: {"a", "a", "gone"} gives "3 picked".
TEST(ProcessPickerModel, TickingAppendsAndUntickingRemovesEveryEqualEntry) {
    struct Case {
        QStringList picked;
        QString name;
        bool on;
        QStringList after;
    } cases[] = {
        {{}, "node", true, {"node"}},
        {{"zsh"}, "bash", true, {"zsh", "bash"}},
        {{"node", "zsh", "node"}, "node", false, {"zsh"}},
        {{"Node", "node"}, "node", false, {"Node"}}, // exact, case-sensitive
        {{"gone"}, "node", false, {"gone"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProcessPickerModel::toggled(c.picked, c.name, c.on), c.after);
    EXPECT_TRUE(ProcessPickerModel::isPicked({"node"}, "node"));
    EXPECT_FALSE(ProcessPickerModel::isPicked({"Node"}, "node"));
    EXPECT_EQ(ProcessPickerModel::countText({}), "0 picked");
    EXPECT_EQ(ProcessPickerModel::countText({"a", "a", "gone"}), "3 picked");
}

// Each test gets a fresh rig, a temporary folder holding a renamed copy of /bin/sleep, that copy
// running as a child, and a counter of the watcher's passes.
struct Picker : ::testing::Test {
    SettingsRig rig;
    QTemporaryDir tools;
    // "tolvenor-pick-" plus the first 8 characters of a UUID, so no other process or earlier run
    // shares the name.
    QString name = QStringLiteral("tolvenor-pick-") +
                   QUuid::createUuid().toString(QUuid::WithoutBraces).left(8);
    std::unique_ptr<ChildProcess> child;
    // Tests wait for exact values of this count to know that a change of picks has been applied
    // before they check the watcher.
    int passes = 0;

    void SetUp() override {
        // A real program under a name nothing else has.
        const QString path = tools.path() + "/" + name;
        // Copying /bin/sleep gives a real executable under the unique name; adding owner execute
        // makes sure it can be started, and "30" keeps it running for the length of a test.
        ASSERT_TRUE(QFile::copy("/bin/sleep", path));
        QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner);
        child = std::make_unique<ChildProcess>(path, QStringList{"30"});
        ASSERT_TRUE(child->started());
        // The watcher's own listing, as the system would give it, holds the child too.
        rig.listing.set(QStringLiteral("%1 %2 %2 30\n").arg(child->pid()).arg(path));
        QObject::connect(&rig.model().watcher(), &AgentWatcher::passApplied, [this] { ++passes; });
    }

    // Matches the shown text exactly and returns the first match, or null when the name is
    // filtered out or not listed.
    QListWidgetItem* row(ProcessPickerView& sheet, const QString& text) {
        const auto found = sheet.list()->findItems(text, Qt::MatchExactly);
        return found.isEmpty() ? nullptr : found.first();
    }
};

TEST_F(Picker, ListsTheRunningRenamedChildAndTicksIt) {
    AgentWatcher& watcher = rig.model().watcher();
    watcher.setPickedProcesses({"gone-program"});
    // setPickedProcesses sets off one pass; waiting for it fixes the base that the later counts of
    // 2 and 3 build on.
    ASSERT_TRUE(waitUntil([&] { return passes == 1; }));

    ProcessPickerView sheet(rig.model());
    // The count is read before the listing has loaded, so it comes from the picks, not from the
    // rows.
    EXPECT_EQ(sheet.countLabel()->text(), "1 picked");
    ASSERT_TRUE(waitUntil([&] { return sheet.loaded(); }));
    ASSERT_TRUE(sheet.names().contains(name));
    // A name picked earlier that does not run is not listed, yet counts.
    EXPECT_FALSE(sheet.names().contains("gone-program"));
    QStringList sorted = sheet.names();
    // A stable case-insensitive sort of the sheet's own names; equality holds only if the sheet
    // already lists them in that order.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const QString& a, const QString& b) { return a.toLower() < b.toLower(); });
    EXPECT_EQ(sheet.names(), sorted);

    // An upper-cased search still finds the lower-case name, so filtering ignores case.
    sheet.searchField()->setText(name.toUpper());
    ASSERT_EQ(sheet.list()->count(), 1);
    QListWidgetItem* item = row(sheet, name);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->checkState(), Qt::Unchecked);

    // Setting the check state alone updates the watcher, appends after the earlier pick and stores
    // the list under "watchPicked".
    item->setCheckState(Qt::Checked);
    EXPECT_EQ(watcher.pickedProcesses(), (QStringList{"gone-program", name}));
    EXPECT_EQ(rig.defaults.object("watchPicked")->toStringList(), watcher.pickedProcesses());
    EXPECT_EQ(sheet.countLabel()->text(), "2 picked");
    ASSERT_TRUE(waitUntil([&] { return passes == 2; }));
    // The pass that followed found the picked program and holds the machine awake.
    EXPECT_TRUE(watcher.matches().contains(name.toLower()))
        << watcher.matches().join(",").toStdString();
    EXPECT_TRUE(rig.model().engine().agentHold());

    row(sheet, name)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(watcher.pickedProcesses(), QStringList{"gone-program"});
    EXPECT_EQ(rig.defaults.object("watchPicked")->toStringList(), QStringList{"gone-program"});
    ASSERT_TRUE(waitUntil([&] { return passes == 3; }));
    // Unpicking the last running match starts the grace period.
    EXPECT_TRUE(watcher.graceDeadline().has_value());

    sheet.searchField()->setText("no-such-program-anywhere");
    EXPECT_EQ(sheet.list()->count(), 0);
    // The list is empty, yet the count stays at 1: "gone-program" is still picked.
    EXPECT_EQ(sheet.countLabel()->text(), "1 picked");
}

TEST_F(Picker, UntickingADuplicatedNameRemovesEveryCopy) {
    AgentWatcher& watcher = rig.model().watcher();
    // Written straight into the defaults, with duplicates, so a freshly built watcher shows the
    // list comes back as stored.
    rig.defaults.set("watchPicked", QStringList{name, "other", name});
    // The stored list as the watcher reads it at start.
    AgentWatcher fresh(rig.model().engine(), rig.model().notifier(), rig.defaults);
    ASSERT_EQ(fresh.pickedProcesses(), (QStringList{name, "other", name}));
    watcher.setPickedProcesses(fresh.pickedProcesses());
    ASSERT_TRUE(waitUntil([&] { return passes == 1; }));

    ProcessPickerView sheet(rig.model());
    ASSERT_TRUE(waitUntil([&] { return sheet.loaded(); }));
    EXPECT_EQ(sheet.countLabel()->text(), "3 picked");
    QListWidgetItem* item = row(sheet, name);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->checkState(), Qt::Checked);
    item->setCheckState(Qt::Unchecked);
    EXPECT_EQ(watcher.pickedProcesses(), QStringList{"other"});
    EXPECT_EQ(sheet.countLabel()->text(), "1 picked");
    // One change, one pass.
    ASSERT_TRUE(waitUntil([&] { return passes == 2; }));
    // Fifty more milliseconds with no further pass: removing both copies of the name made a single
    // change.
    pause(50);
    EXPECT_EQ(passes, 2);
}

TEST_F(Picker, ReturnClosesTheSheetAndAProgramStartedLaterWaitsForTheNextOpening) {
    auto sheet = std::make_unique<ProcessPickerView>(rig.model());
    sheet->show();
    ASSERT_TRUE(waitUntil([&] { return sheet->loaded(); }));
    const QString later = name + "-later";
    const QString path = tools.path() + "/" + later;
    ASSERT_TRUE(QFile::copy("/bin/sleep", path));
    ChildProcess laterChild(path, {"30"});
    ASSERT_TRUE(laterChild.started());
    // The sheet reads the process table once, on opening, so a program started later is not in its
    // names.
    pause(50);
    EXPECT_FALSE(sheet->names().contains(later));

    sheet->searchField()->setFocus();
    // Return in the search field accepts the sheet rather than only ending the edit.
    pressReturn(sheet->searchField());
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(sheet->result(), QDialog::Accepted);

    ProcessPickerView again(rig.model());
    ASSERT_TRUE(waitUntil([&] { return again.loaded(); }));
    EXPECT_TRUE(again.names().contains(later));
}

// A program whose name holds a right-to-left override would read as another name: its row
// shows the name without it, and ticking it picks the name as it runs.
TEST_F(Picker, ARowShowsNoDirectionControlsAndPicksTheNameAsItRuns) {
    // U+202E is the right-to-left override; the row drops it from its text, while the watcher is
    // given the name with it, as the process runs.
    const QString disguised = name + QStringLiteral("-\u202egnp.exe");
    const QString path = tools.path() + "/" + disguised;
    ASSERT_TRUE(QFile::copy("/bin/sleep", path));
    QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner);
    ChildProcess other(path, QStringList{"30"});
    ASSERT_TRUE(other.started());

    ProcessPickerView sheet(rig.model());
    ASSERT_TRUE(waitUntil([&] { return sheet.loaded(); }));
    ASSERT_TRUE(sheet.names().contains(disguised));
    QListWidgetItem* item = row(sheet, name + "-gnp.exe");
    ASSERT_NE(item, nullptr);
    item->setCheckState(Qt::Checked);
    EXPECT_EQ(rig.model().watcher().pickedProcesses(), QStringList{disguised});
    EXPECT_EQ(item->checkState(), Qt::Checked);
}

TEST_F(Picker, ARowTicksByAClickAnywhereOnItOrBySpace) {
    AgentWatcher& watcher = rig.model().watcher();
    ProcessPickerView sheet(rig.model());
    sheet.show();
    ASSERT_TRUE(waitUntil([&] { return sheet.loaded(); }));
    sheet.searchField()->setText(name);
    ASSERT_EQ(sheet.list()->count(), 1);
    QListWidget* list = sheet.list();
    const QRect rect = list->visualItemRect(list->item(0));
    ASSERT_FALSE(rect.isEmpty());

    // On the name, well clear of the box: a checkbox's label ticks it too.
    click(list->viewport(), QPoint(rect.right() - 20, rect.center().y()));
    EXPECT_EQ(watcher.pickedProcesses(), QStringList{name});
    EXPECT_EQ(list->item(0)->checkState(), Qt::Checked);
    click(list->viewport(), QPoint(rect.left() + 15, rect.center().y()));
    EXPECT_TRUE(watcher.pickedProcesses().isEmpty());

    list->setFocus();
    // Space acts on the current row, so a row is made current first.
    list->setCurrentRow(0);
    press(list, Qt::Key_Space);
    EXPECT_EQ(watcher.pickedProcesses(), QStringList{name});
    press(list, Qt::Key_Space);
    EXPECT_TRUE(watcher.pickedProcesses().isEmpty());
    EXPECT_EQ(sheet.countLabel()->text(), "0 picked");
}

// The reported case: a program run from a sealed memory file (as some runtimes re-execute
// themselves) showed in the list as "memfd:…".
TEST_F(Picker, LeavesOutAProgramRunFromAMemoryFile) {
    const QByteArray memfdName = (name + "-sealed").toUtf8();
    // Flags 0 leave out MFD_CLOEXEC, so the descriptor stays open across exec and the child can
    // run /proc/self/fd/N; the parent then closes its own copy.
    const int fd = ::memfd_create(memfdName.constData(), 0);
    ASSERT_GE(fd, 0);
    QFile sleep("/bin/sleep");
    ASSERT_TRUE(sleep.open(QIODevice::ReadOnly));
    const QByteArray bytes = sleep.readAll();
    ASSERT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
    // Run through the descriptor the child inherits, as fexecve would.
    ChildProcess anonymous(QStringLiteral("/proc/self/fd/%1").arg(fd), {"30"});
    ::close(fd);
    ASSERT_TRUE(anonymous.started());
    const QString exe = QStringLiteral("/proc/%1/exe").arg(anonymous.pid());
    // The exe link starting with "/memfd:" shows the child really runs from the memory file before
    // the sheet reads the table.
    ASSERT_TRUE(waitUntil([&] { return QFile::symLinkTarget(exe).startsWith("/memfd:"); }))
        << QFile::symLinkTarget(exe).toStdString();

    ProcessPickerView sheet(rig.model());
    ASSERT_TRUE(waitUntil([&] { return sheet.loaded(); }));
    // The fixture's child is still listed, so the loop below checks a real listing and not an
    // empty one.
    EXPECT_TRUE(sheet.names().contains(name));
    for (const QString& listed : sheet.names()) {
        EXPECT_FALSE(listed.contains(QString::fromUtf8(memfdName))) << listed.toStdString();
        EXPECT_FALSE(listed.startsWith("memfd:")) << listed.toStdString();
    }
}

TEST_F(Picker, EscapeClearsTheSearchFirstThenClosesTheSheet) {
    ProcessPickerView sheet(rig.model());
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
    ASSERT_TRUE(waitUntil([&] { return sheet.loaded(); }));
    QLineEdit* search = sheet.searchField();
    // The sheet opens ready to type.
    ASSERT_EQ(QApplication::focusWidget(), search);
    QTest::keyClicks(search, name);
    ASSERT_EQ(sheet.list()->count(), 1);

    // The first Escape only clears a non-empty search, bringing back every row; the second rejects
    // the sheet.
    QTest::keyClick(search, Qt::Key_Escape);
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(search->text(), "");
    EXPECT_EQ(sheet.list()->count(), sheet.names().size());
    QTest::keyClick(search, Qt::Key_Escape);
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(sheet.result(), QDialog::Rejected);

    // Elsewhere in the sheet (the list, or no focus at all) Escape closes it at once, a search
    // or not.
    for (bool onList : {true, false}) {
        sheet.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
        search->setText(name);
        QWidget* target = &sheet;
        if (onList) {
            sheet.list()->setFocus();
            target = sheet.list();
        } else if (QWidget* focus = sheet.focusWidget()) {
            // Clearing focus sends the key to the sheet with no focused child; in both cases the
            // search text is left as typed.
            focus->clearFocus();
        }
        QTest::keyClick(target, Qt::Key_Escape);
        EXPECT_FALSE(sheet.isVisible()) << onList;
        EXPECT_EQ(search->text(), name) << onList;
    }
}

TEST_F(Picker, OpensInThePersonsSchemeFollowsASwitchAndItsCountReadsInBoth) {
    SchemeFollower& follower = SchemeFollower::shared();
    const Scheme person = follower.scheme();
    ProcessPickerView sheet(rig.model());
    EXPECT_EQ(Theme::of(&sheet).scheme(), person);
    for (Scheme scheme : {Scheme::dark, Scheme::light, person}) {
        // Emitting on the shared follower stands in for a system switch; the loop ends on the
        // person's own scheme, which puts the shared follower back as it was for later tests.
        emit follower.schemeChanged(scheme);
        const Theme theme(scheme);
        const std::string which = theme.isDark() ? "dark" : "light";
        // The sheet, its field and its list all in the one scheme (the sheet once stayed light
        // under a dark caption).
        EXPECT_EQ(Theme::of(sheet.list()).scheme(), scheme) << which;
        const QColor sheetColour = sheet.palette().color(QPalette::Window);
        EXPECT_EQ(hex(sheetColour), hex(theme.windowBackground())) << which;
        EXPECT_EQ(hex(sheet.searchField()->palette().color(QPalette::Base)),
                  hex(theme.palette().color(QPalette::Base)))
            << which;
        EXPECT_EQ(hex(sheet.searchField()->palette().color(QPalette::Text)), hex(theme.text()))
            << which;
        // The label's text colour as FilledButton::over puts it over the sheet's background, which
        // is what the reader sees.
        const QColor count = FilledButton::over(
            sheet.countLabel()->palette().color(QPalette::WindowText), sheetColour);
        // 4.5:1 is the WCAG minimum contrast for normal text, checked in both schemes.
        EXPECT_GE(Theme::contrast(count, sheetColour), 4.5) << which;
    }
}

} // namespace
