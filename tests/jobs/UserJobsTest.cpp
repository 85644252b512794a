/*
 * Checks that a UserJobSpec holding one of three cases (a folder with a path and a quiet number, a
 * process name, or a command to run) survives a JSON round trip as an object with a single key. It
 * also checks that decoding reports an error naming the nested key or array index for each
 * malformed input. Last, it checks that a UserDefinedDetector built from such specs keeps its name
 * and exactness yet returns nothing from poll.
 */
#include "jobs/UserJobs.h"
#include "jobs/UserDefinedDetector.h"

#include <gtest/gtest.h>
#include <QJsonDocument>

namespace {

// QJsonDocument gives an empty object when the text is not a JSON object, so a mistyped literal
// shows up as a failed expectation rather than a crash.
QJsonObject parse(const char* text) {
    return QJsonDocument::fromJson(text).object();
}

} // namespace

TEST(UserJobSpec, RoundTripsEachCase) {
    const UserJobSpec specs[] = {
        {UserJobSpec::Folder{"/Users/x/renders", 30}},
        {UserJobSpec::Process{"ffmpeg"}},
        {UserJobSpec::Run{{"make", "-j8"}}},
    };
    for (const UserJobSpec& spec : specs) {
        const QJsonObject json = spec.toJson();
        // Each case is encoded under exactly one top-level key, the same count the decoder insists
        // on.
        EXPECT_EQ(json.size(), 1);
        EXPECT_EQ(UserJobSpec::fromJson(json), spec);
    }
    EXPECT_EQ(specs[0].toJson(), parse(R"({"folder":{"path":"/Users/x/renders","quiet":30}})"));
    EXPECT_EQ(specs[2].toJson(), parse(R"({"run":{"command":["make","-j8"]}})"));
}

TEST(UserJobSpec, DecodingErrors) {
    struct Case {
        const char* json;
        const char* error; // nullptr: decodes
    };
    // An unknown key beside a valid one still decodes. Two known keys, no key, or only an unknown
    // key all fail the one-key rule. In the command case, the 3 in ["ls",3] is reported as
    // run.command[1].
    const Case cases[] = {
        {R"({"folder":{"path":"/a","quiet":1},"run":{"command":[]}})",
         "Invalid number of keys found, expected one."},
        {R"({})", "Invalid number of keys found, expected one."},
        {R"({"note":"x"})", "Invalid number of keys found, expected one."},
        {R"({"run":{"command":["ls"]},"note":"x"})", nullptr},
        {R"({"folder":{"path":"/a"}})", "No value associated with key \"quiet\" at folder.quiet."},
        {R"({"folder":{"path":1,"quiet":2}})", "Expected to decode a string at folder.path."},
        {R"({"process":{}})", "No value associated with key \"name\" at process.name."},
        {R"({"run":{"command":["ls",3]}})", "Expected to decode a string at run.command[1]."},
        {R"({"run":[]})", "Expected to decode a dictionary at run."},
    };
    for (const Case& c : cases) {
        QString error;
        const auto spec = UserJobSpec::fromJson(parse(c.json), &error);
        if (c.error) {
            EXPECT_FALSE(spec.has_value()) << c.json;
            EXPECT_EQ(error, c.error) << c.json;
        } else {
            ASSERT_TRUE(spec.has_value()) << c.json;
            // The run of ls is the only case that decodes, so every success is compared against
            // that one spec.
            EXPECT_EQ(*spec, (UserJobSpec{UserJobSpec::Run{{"ls"}}}));
        }
    }
}

TEST(UserDefinedDetector, ReportsNothing) {
    UserDefinedDetector detector("facts:user", true,
                                 {{UserJobSpec::Process{"ffmpeg"}}, {UserJobSpec::Run{{"make"}}}});
    EXPECT_EQ(detector.name(), "facts:user");
    EXPECT_TRUE(detector.isExact());
    // Three polls in a row all stay empty, so nothing held between calls makes a later poll start
    // reporting.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(detector.poll(QDateTime::currentDateTimeUtc(), {}).empty());
}
