/*
 * Tests SessionFiles' listing helpers. jsonlFiles lists the files ending in lower-case .jsonl,
 * hidden ones and links to files included, each with its path and a UTC modification time. It
 * gives nothing for a missing path or a plain file. subfolders lists folder names, hidden ones and
 * links to folders included, and is empty for a missing path.
 */
#include "agents/SessionFiles.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <QFile>

TEST(SessionFiles, ListsTranscriptsAndFolders) {
    TempHome home;
    home.write("p/b.jsonl", "");
    home.write("p/a.jsonl", "");
    home.write("p/.hidden.jsonl", "");
    home.write("p/.jsonl", "");
    home.write("p/c.json", "");
    home.write("p/d.JSONL", "");
    home.write("p/dir.jsonl/x", "");
    home.write("target/t.jsonl", "");
    ASSERT_TRUE(QFile::link(home.file("target/t.jsonl"), home.file("p/linked.jsonl")));
    // A link to nothing resolves to no file and must not be listed.
    ASSERT_TRUE(QFile::link(home.file("nowhere"), home.file("p/dangling.jsonl")));

    const auto files = SessionFiles::jsonlFiles(home.file("p"));
    ASSERT_TRUE(files);
    QStringList names;
    for (const SessionFiles::File& f : *files) {
        names << f.name;
        EXPECT_EQ(f.path, home.file("p/" + f.name));
        EXPECT_TRUE(f.modified.isValid());
        EXPECT_EQ(f.modified.timeSpec(), Qt::UTC);
    }
    // Left out are the name that is only ".jsonl", c.json, upper-case d.JSONL, the folder
    // dir.jsonl and the dangling link; the rest come in name order.
    EXPECT_EQ(names, QStringList({".hidden.jsonl", "a.jsonl", "b.jsonl", "linked.jsonl"}));
    EXPECT_FALSE(SessionFiles::jsonlFiles(home.file("missing")));
    EXPECT_FALSE(SessionFiles::jsonlFiles(home.file("p/a.jsonl")));

    home.write("q/.h/x", "");
    home.write("q/b/x", "");
    home.write("q/file", "");
    ASSERT_TRUE(QFile::link(home.file("target"), home.file("q/a-link")));
    // The plain file is left out, while the link to a folder and the hidden folder are kept, in
    // name order.
    EXPECT_EQ(SessionFiles::subfolders(home.file("q")), QStringList({".h", "a-link", "b"}));
    EXPECT_TRUE(SessionFiles::subfolders(home.file("missing")).isEmpty());
}
